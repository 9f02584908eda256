#include "cli/monitoring.h"

#include "discovery/shareaccess.h"
#include "platform/systemservices.h"

using namespace Qt::StringLiterals;

namespace cli {

Monitoring::Monitoring(const QString& dataDir) : state(dataDir)
{
    loadErrors = state.Load(QDateTime::currentDateTime());
    services = SystemNetworkServices();
    const Settings& s = state.settings;
    services.shares->SetLogin({s.SmbUser, s.SmbPassword, s.SmbWorkgroup});
    scheduler = std::make_unique<Scheduler>(
        state,
        Scheduler::Services{services.network.get(), services.shares.get(), services.ftp.get(), services.mailer.get()},
        &notices);
}

// The scheduler first: it waits for its job in flight, which uses the services.
Monitoring::~Monitoring()
{
    scheduler.reset();
}

QString OwnedBy(const QString& holder)
{
    return holder + u" runs and owns the data folder"_s;
}

} // namespace cli
