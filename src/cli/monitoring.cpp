#include "cli/monitoring.h"

#include "discovery/shareaccess.h"
#include "platform/systemservices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
// A notification server that does not answer must not hold a check.
constexpr int kNotifyMs = 2000;

} // namespace

void DesktopNotices::ShowNoticeAlert(const QString& title, int groupPosition)
{
    Q_UNUSED(groupPosition);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value())
        return;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kService, u"GetCapabilities"_s);
    const QDBusReply<QStringList> capabilities = bus.call(ask, QDBus::Block, kNotifyMs);
    QString body = NoticeAlertText(title);
    // A Title may hold "<" or "&"; a server that reads markup must see them as text.
    if (capabilities.isValid() && capabilities.value().contains(u"body-markup"_s))
        body.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, u"Notify"_s);
    QVariantMap hints;
    hints.insert(u"desktop-entry"_s, QStringLiteral(OSTRILO_APP_ID));
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(1)));
    call << u"Ostrilo"_s << QVariant::fromValue(uint(0)) << u"folder-remote"_s << u"Ostrilo"_s << body << QStringList{}
         << hints << QVariant::fromValue(int(-1));
    bus.call(call, QDBus::Block, kNotifyMs);
}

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
