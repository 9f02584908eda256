#include "app/settings.h"
#include "monitor/notifications.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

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

TEST(NoticeMail, ThreeFilesGiveEightBodyLines)
{
    MailMessage m;
    ASSERT_EQ(PrepareNoticeMail(MailSettings(), u"10.0.0.5"_s, u"Docs"_s, {u"f1"_s, u"f2"_s, u"f3"_s}, &m),
              NoticeMailPlan::Send);
    EXPECT_EQ(m.bodyLines, (QStringList{u"\"Docs\" has been changed!"_s, QString(), u"New files:"_s, QString(),
                                        u"f1"_s, u"f2"_s, u"f3"_s, QString()}));
    EXPECT_EQ(m.senderName, u"Ostrilo"_s);
    EXPECT_EQ(m.senderAddress, u"watcher"_s); // the login, also when it is no address
    EXPECT_EQ(m.login, u"watcher"_s);
    EXPECT_EQ(m.subject, u"Ostrilo: notice"_s);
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
            EXPECT_EQ(m.port, c.port) << c.what;
        }
        EXPECT_EQ(error.isEmpty(), c.plan != NoticeMailPlan::Error) << c.what;
    }
}

TEST(NoticeMail, ResultNotices)
{
    NoticeMailOutcome sent{true, {true, {}, {}}};
    NoticeMailOutcome noConnect{false, {false, u"timeout"_s, {}}};
    NoticeMailOutcome refused{false, {true, u"535"_s, {}}};
    EXPECT_TRUE(MailResultNotices(sent).isEmpty());
    EXPECT_EQ(MailResultNotices(noConnect),
              QStringList{u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s});
    EXPECT_EQ(MailResultNotices(refused),
              QStringList{u"E-mail notification - Error: didn`t send! Check SMTP settings."_s});
    EXPECT_EQ(NoticeAlertText(u"Docs"_s), u"\"Docs\" has been changed!"_s);
}
