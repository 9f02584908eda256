/*
 * Sends freedesktop Notify calls over the session bus for the alerts of the commands.
 * ShowNoticeAlert first asks the server's capabilities, to decide whether the body must be
 * escaped. It then sends the notice; each call blocks for at most kNotifyMs.
 */
#include "cli/desktopnotices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace notifications {

bool ServerRuns()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // A failed isServiceRegistered reply gives false through value(), so a broken bus reads as no
    // server.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

QDBusMessage NoticeCall(const QString& text, bool markup, const QStringList& actions, int durationMs)
{
    QString body = text;
    if (markup)
        body.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, u"Notify"_s);
    QVariantMap hints;
    hints.insert(u"desktop-entry"_s, QStringLiteral(OSTRILO_APP_ID));
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(1)));
    // These are the Notify arguments in the specification's order: app name, replaced id (0 for a
    // new notice), icon, summary, body, actions, hints and expire timeout.
    call << u"Ostrilo"_s << QVariant::fromValue(uint(0)) << u"folder-remote"_s << u"Ostrilo"_s << body << actions
         << hints << QVariant::fromValue(int(durationMs));
    return call;
}

} // namespace notifications

namespace cli {

namespace {

// A notification server that does not answer must not hold a check.
constexpr int kNotifyMs = 2000;

} // namespace

void DesktopNotices::ShowNoticeAlert(const QString& title, int groupPosition)
{
    Q_UNUSED(groupPosition);
    if (!notifications::ServerRuns())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage ask = QDBusMessage::createMethodCall(notifications::kService, notifications::kPath,
                                                            notifications::kService, u"GetCapabilities"_s);
    const QDBusReply<QStringList> capabilities = bus.call(ask, QDBus::Block, kNotifyMs);
    // A failed or late capabilities reply means no markup, and the text is then sent unescaped.
    const bool markup = capabilities.isValid() && capabilities.value().contains(u"body-markup"_s);
    // A timeout of −1 leaves the notice's lifetime to the server.
    bus.call(notifications::NoticeCall(NoticeAlertText(title), markup, {}, -1), QDBus::Block, kNotifyMs);
}

} // namespace cli
