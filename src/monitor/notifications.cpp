/*
 * Turns a changed favorite into its notice e-mail and the notice lines about it. The steps come in
 * order: PrepareNoticeMail decides whether to send and fills the message, ApplySmtpTrust adds the
 * user's stored decisions for that server and port, MailSendingNotice gives the line shown before
 * sending, SendNoticeMail sends on a worker thread, and MailResultNotices turns the outcome into
 * lines.
 */
#include "monitor/notifications.h"

#include "app/settings.h"
#include "app/smtptrust.h"
#include "app/texts.h"
#include "discovery/reachability.h"

using namespace Qt::StringLiterals;

QString NoticeAlertText(const QString& title)
{
    return u"\""_s + title + u"\" has been changed!"_s;
}

NoticeMailPlan PrepareNoticeMail(const Settings& settings, const QString& localAddress, const QString& title,
                                 const QStringList& foundFiles, MailMessage* message, QString* error)
{
    // Without a network address nothing is sent and no notice is added.
    if (!IsNetworkAddress(localAddress))
        return NoticeMailPlan::Skip;
    if (settings.MailRecipient.isEmpty() || settings.SmtpServer.isEmpty() || settings.SmtpLogin.isEmpty() ||
        settings.SmtpPassword.isEmpty())
        return NoticeMailPlan::Skip;
    int port = 25;
    // "25" and an empty port skip parsing; e.g. "587" gives 587, while "abc" returns Error and
    // leaves the message untouched.
    if (!settings.SmtpPort.isEmpty() && settings.SmtpPort != u"25"_s) {
        const std::optional<int> value = TextToInt(settings.SmtpPort);
        if (!value) {
            if (error)
                *error = u"SMTP port: '"_s + settings.SmtpPort + u"' is not a valid integer value"_s;
            return NoticeMailPlan::Error;
        }
        port = *value;
    }
    *message = MailMessage();
    message->server = settings.SmtpServer;
    message->port = port;
    message->login = settings.SmtpLogin;
    message->password = settings.SmtpPassword;
    message->senderName = u"Ostrilo"_s;
    // The SMTP login doubles as the From and envelope address.
    message->senderAddress = settings.SmtpLogin;
    message->recipients = ParseMailAddressList(settings.MailRecipient);
    message->subject = kMailSubject;
    message->bodyLines = QStringList{NoticeAlertText(title), QString(), u"New files:"_s, QString()} + foundFiles;
    message->bodyLines.append(QString());
    return NoticeMailPlan::Send;
}

void ApplySmtpTrust(const SmtpTrust& trust, MailMessage* message)
{
    message->trustedFingerprint = trust.TrustedFingerprint(message->server, message->port);
    message->allowPlainLogin = trust.PlainLoginAllowed(message->server, message->port);
}

QString MailSendingNotice(const MailMessage& message)
{
    return u"Send e-mail message to "_s + message.recipients.join(u", "_s);
}

NoticeMailOutcome SendNoticeMail(Mailer& mailer, const MailMessage& message)
{
    NoticeMailOutcome outcome;
    outcome.sent = mailer.SendMail(message, &outcome.result);
    // Server and port are kept so MailResultNotices can name them without the message.
    outcome.server = message.server;
    outcome.port = message.port;
    return outcome;
}

QStringList MailResultNotices(const NoticeMailOutcome& outcome)
{
    if (outcome.sent)
        return {};
    // A refusal is checked before connected: the server answered, but the login was kept back, so
    // two lines explain it.
    if (outcome.result.refusal != MailRefusal::None)
        return {kMailConnectError, MailRefusalText(outcome.server, outcome.port, outcome.result)};
    if (!outcome.result.connected)
        return {kMailConnectError};
    return {kMailSendError};
}
