#pragma once

#include "monitor/mailer.h"

#include <QString>
#include <QStringList>

struct Settings;
class SmtpTrust;

// What the window does for a changed favorite; the scheduler calls it on the UI thread.
class NoticeSink
{
public:
    virtual ~NoticeSink() = default;
    // The notice sound, once per run at most; returns at once.
    virtual void PlayNoticeSound() = 0;
    // One desktop alert "\"Title\" has been changed!"; `groupPosition` is the group's place in the group names,
    // which a click on the alert shows (LastAlertGroup).
    virtual void ShowNoticeAlert(const QString& title, int groupPosition) = 0;
};

// The alert's text.
QString NoticeAlertText(const QString& title);

inline const QString kMailSubject = QStringLiteral("Ostrilo: notice");
inline const QString kMailConnectError =
    QStringLiteral("E-mail notification - Error: didn`t connect! Check SMTP settings.");
inline const QString kMailSendError = QStringLiteral("E-mail notification - Error: didn`t send! Check SMTP settings.");

enum class NoticeMailPlan
{
    Skip,  // no network, or a required setting empty: nothing is sent and no notice added
    Send,  // `message` is ready
    Error, // a setting cannot be used (a port that is not a number); `error` says why
};

// The notice e-mail for a changed favorite from the settings as they are now: server, port (25 when "25" or
// empty), login and password; sender "Ostrilo <login>"; the recipients as an address list; subject
// "Ostrilo: notice"; the body "\"Title\" has been changed!", "", "New files:", "", the entries, "".
// `localAddress` "127.0.0.1" means no network.
NoticeMailPlan PrepareNoticeMail(const Settings& settings, const QString& localAddress, const QString& title,
                                 const QStringList& foundFiles, MailMessage* message, QString* error = nullptr);

// The user's decisions for the message's server and port: a trusted certificate, a plain login allowed.
void ApplySmtpTrust(const SmtpTrust& trust, MailMessage* message);

// The notice added before sending: "Send e-mail message to " and the recipients joined by ", ".
QString MailSendingNotice(const MailMessage& message);

// What one send gives: sent or not, and whether the server was reached.
struct NoticeMailOutcome
{
    bool sent = false;
    MailResult result;
    QString server;
    int port = 0;
};

// Sends the message (blocking: call it on a worker thread).
NoticeMailOutcome SendNoticeMail(Mailer& mailer, const MailMessage& message);

// The notices after a send: the connect error when the server was not reached, or when it was not proven and so got
// no login (then a second line says why); the send error when it was reached but the message was not taken; none
// when sent.
QStringList MailResultNotices(const NoticeMailOutcome& outcome);
