/*
 * Checks how notice mail is planned and reported. PrepareNoticeMail turns Settings, the local
 * address, a favorite title and the new files into a MailMessage and a plan of Send, Skip or
 * Error. MailResultNotices turns an outcome into the lines shown to the user. ApplySmtpTrust
 * copies the certificate and plain-login decisions stored for a server and port onto a message.
 */
#include "app/settings.h"
#include "app/smtptrust.h"
#include "monitor/notifications.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Sets every field a Send needs, but leaves the port at its default.
Settings MailSettings()
{
    Settings s;
    s.NotifyEmail = true;
    s.MailRecipient = u"a@x.org,b@y.org"_s;
    s.SmtpServer = u"smtp.x.org"_s;
    s.SmtpLogin = u"watcher"_s;
    s.SmtpPassword = u"pw"_s;
    return s;
}

} // namespace

// The body is a headline, a blank line, "New files:", a blank line, one line per file and a
// closing blank line, so 4 + 3 + 1 = 8 lines.
TEST(NoticeMail, ThreeFilesGiveEightBodyLines)
{
    MailMessage m;
    ASSERT_EQ(PrepareNoticeMail(MailSettings(), u"10.0.0.5"_s, u"Docs"_s, {u"f1"_s, u"f2"_s, u"f3"_s}, &m),
              NoticeMailPlan::Send);
    EXPECT_EQ(m.bodyLines, (QStringList{u"\"Docs\" has been changed!"_s, QString(), u"New files:"_s, QString(), u"f1"_s,
                                        u"f2"_s, u"f3"_s, QString()}));
    EXPECT_EQ(m.senderName, u"Ostrilo"_s);
    EXPECT_EQ(m.senderAddress, u"watcher"_s); // the login, also when it is no address
    EXPECT_EQ(m.login, u"watcher"_s);
    EXPECT_EQ(m.subject, u"Ostrilo: notice"_s);
    // The recipients are listed joined by ", ".
    EXPECT_EQ(MailSendingNotice(m), u"Send e-mail message to a@x.org, b@y.org"_s);
}

TEST(NoticeMail, PlanBySettingsTable)
{
    struct Case
    {
        const char* what;
        std::function<void(Settings&)> change;
        QString localAddress;
        NoticeMailPlan plan;
        int port;
    };
    const Case cases[] = {
        {"port 25", [](Settings& s) { s.SmtpPort = u"25"_s; }, u"10.0.0.5"_s, NoticeMailPlan::Send, 25},
        {"port empty", [](Settings& s) { s.SmtpPort.clear(); }, u"10.0.0.5"_s, NoticeMailPlan::Send, 25},
        {"port 2525", [](Settings& s) { s.SmtpPort = u"2525"_s; }, u"10.0.0.5"_s, NoticeMailPlan::Send, 2525},
        {"port text", [](Settings& s) { s.SmtpPort = u"smtp"_s; }, u"10.0.0.5"_s, NoticeMailPlan::Error, 0},
        {"no network", [](Settings&) {}, u"127.0.0.1"_s, NoticeMailPlan::Skip, 0},
        {"no recipient", [](Settings& s) { s.MailRecipient.clear(); }, u"10.0.0.5"_s, NoticeMailPlan::Skip, 0},
        {"no server", [](Settings& s) { s.SmtpServer.clear(); }, u"10.0.0.5"_s, NoticeMailPlan::Skip, 0},
        {"no login", [](Settings& s) { s.SmtpLogin.clear(); }, u"10.0.0.5"_s, NoticeMailPlan::Skip, 0},
        {"no password", [](Settings& s) { s.SmtpPassword.clear(); }, u"10.0.0.5"_s, NoticeMailPlan::Skip, 0},
    };
    for (const Case& c : cases) {
        Settings s = MailSettings();
        c.change(s);
        MailMessage m;
        QString error;
        EXPECT_EQ(PrepareNoticeMail(s, c.localAddress, u"T"_s, {u"f"_s}, &m, &error), c.plan) << c.what;
        if (c.plan == NoticeMailPlan::Send) {
            // The port is checked only when the plan is Send.
            EXPECT_EQ(m.port, c.port) << c.what;
        }
        // An error text is set only for the Error plan.
        EXPECT_EQ(error.isEmpty(), c.plan != NoticeMailPlan::Error) << c.what;
    }
}

TEST(NoticeMail, ResultNotices)
{
    NoticeMailOutcome sent{true, {true, {}, {}}};
    NoticeMailOutcome noConnect{false, {false, u"timeout"_s, {}}};
    NoticeMailOutcome refused{false, {true, u"535"_s, {}}};
    // Success gives no notice. Without a connection the notice says "didn`t connect"; connected
    // but failed, it says "didn`t send".
    EXPECT_TRUE(MailResultNotices(sent).isEmpty());
    EXPECT_EQ(MailResultNotices(noConnect),
              QStringList{u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s});
    EXPECT_EQ(MailResultNotices(refused),
              QStringList{u"E-mail notification - Error: didn`t send! Check SMTP settings."_s});
    EXPECT_EQ(NoticeAlertText(u"Docs"_s), u"\"Docs\" has been changed!"_s);
}

TEST(NoticeMail, RefusedServerGetsTheConnectNoticeAndWhy)
{
    // Fingerprints are passed through as given.
    const QString print =
        u"AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89"_s;
    const QString old =
        u"00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"_s;
    struct Case
    {
        MailRefusal refusal;
        QString why;
    };
    const Case cases[] = {
        {MailRefusal::NotVerified,
         u"The certificate of mail.x.org:587 is not verified (self-signed certificate). SHA-256: "_s + print},
        {MailRefusal::Expired,
         u"The certificate of mail.x.org:587 has expired or is not yet valid. SHA-256: "_s + print},
        {MailRefusal::NameMismatch,
         u"The certificate of mail.x.org:587 is not made out to mail.x.org. SHA-256: "_s + print},
        {MailRefusal::Changed,
         u"The certificate of mail.x.org:587 has changed since it was trusted. Trusted SHA-256: "_s + old +
             u", now SHA-256: "_s + print},
        {MailRefusal::NoStartTls, u"mail.x.org:587 offers no STARTTLS: the login is not sent without encryption."_s},
    };
    for (const Case& c : cases) {
        NoticeMailOutcome outcome;
        // The padded server name is trimmed in the text, which names it as "mail.x.org:587".
        outcome.server = u" mail.x.org "_s;
        outcome.port = 587;
        outcome.result.refusal = c.refusal;
        outcome.result.certificate.fingerprint = print;
        // The certificate problem text appears only for NotVerified.
        outcome.result.certificate.problem = u"self-signed certificate"_s;
        outcome.result.trustedFingerprint = old;
        // Every refusal gets the connect notice, and then one line explaining why. Changed names
        // both the trusted and the current fingerprint, while NoStartTls names none.
        EXPECT_EQ(MailResultNotices(outcome),
                  (QStringList{u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s, c.why}));
    }
}

TEST(NoticeMail, TheUsersDecisionsForTheServerAndPortGoWithTheMessage)
{
    SmtpTrust trust;
    trust.SetTrustedFingerprint(u"smtp.x.org"_s, 587, u"AA:BB"_s);
    trust.SetPlainLoginAllowed(u"smtp.x.org"_s, 25, true);
    MailMessage m;
    // The server name matches the stored "smtp.x.org" regardless of case.
    m.server = u"SMTP.x.org"_s;
    m.port = 587;
    ApplySmtpTrust(trust, &m);
    EXPECT_EQ(m.trustedFingerprint, u"AA:BB"_s);
    EXPECT_FALSE(m.allowPlainLogin);
    m.port = 25;
    ApplySmtpTrust(trust, &m);
    // The decisions depend on the port: moving to 25 clears the fingerprint trusted for 587 and
    // picks up 25's plain-login permission.
    EXPECT_EQ(m.trustedFingerprint, QString());
    EXPECT_TRUE(m.allowPlainLogin);
}
