/*
 * Builds the data folder's monitoring in a fixed order. The state is loaded first, the services
 * are made from its settings, and the scheduler gets raw pointers to those services and to the
 * notices, so it must be destroyed before them. RunUntilQuitOrStopped runs the Qt event loop and
 * polls the stop flag so that a signal turns into a quit.
 */
#include "cli/monitoring.h"

#include "cli/commandrun.h"
#include "platform/deadlines.h"

#include <QCoreApplication>
#include <QTimer>
using namespace Qt::StringLiterals;

namespace cli {

Monitoring::Monitoring(const QString& dataDir) : state(dataDir)
{
    // Load failures are kept as texts rather than ending construction, so the caller can report
    // them and still run.
    loadErrors = state.Load(QDateTime::currentDateTime());
    services = ServicesWithLogin(state.settings);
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

bool Monitoring::RunUntilQuitOrStopped()
{
    bool stopped = false;
    QTimer stopPoll;
    // The flag is read on each timer tick in the loop's thread. Once it is set, ExitRequested is
    // raised on the state before quit() ends exec().
    QObject::connect(&stopPoll, &QTimer::timeout, [this, &stopped] {
        if (!StopFlag())
            return;
        stopped = true;
        state.ExitRequested = true;
        QCoreApplication::quit();
    });
    stopPoll.start(deadlines::kStopPollMs);
    QCoreApplication::exec();
    // False when something other than the stop flag called quit().
    return stopped;
}

QString OwnedBy(const QString& holder)
{
    return holder + u" runs and owns the data folder"_s;
}

} // namespace cli
