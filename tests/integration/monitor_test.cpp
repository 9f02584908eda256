// The scheduled road on the test network: favorites on srv1's share and on the FTP servers, files written on the
// servers' disks after CheckedAt, one due task; then the new-file lists, group files, history, task file and the
// mail that reached the SMTP server. The test turns its own event loop (bounded) while the run goes on.

#include "../eventloop.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "favorites/newfilename.h"
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "platform/ftpclient.h"
#include "platform/smbaccess.h"
#include "platform/smtpmailer.h"
#include "platform/systemhostnetwork.h"
#include "testnet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// gtest finds this overload and prints QString operands of failed assertions as quoted UTF-8 text
// rather than as raw bytes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Writes a one-byte file and creates its folders first. Without lastWrite the file keeps the
// current time, which is after start (30 s ago), so the run counts it as new. Passing start minus
// 3600 s makes it older than CheckedAt, so it is not new. Returns false at the first failed step.
bool WriteFile(const QString& path, const QDateTime& lastWrite = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    // Flushed first: a write after the time was set would move it again.
    if (lastWrite.isValid() && (!file.flush() || !file.setFileTime(lastWrite, QFileDevice::FileModificationTime)))
        return false;
    file.close();
    // Owner read/write plus group and other read, so the file is readable beyond its owner.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// One received message: the JSON sidecar the SMTP server writes next to each .eml file, and the
// message bytes.
struct Mail
{
    QJsonObject envelope;
    QByteArray raw;
};

// Messages that arrived since `before` and name `marker` (other tests send mail at the same time).
QList<Mail> MailsSince(const QStringList& before, const QByteArray& marker)
{
    QList<Mail> mails;
    const QStringList names = QDir(testnet::MailDir()).entryList({u"*.eml"_s}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        // Files that were already there before the run belong to earlier sends and are skipped.
        if (before.contains(name))
            continue;
        QFile eml(testnet::MailDir() + u'/' + name);
        // chopped(4) drops ".eml", so "m1.eml" pairs with "m1.json".
        QFile json(testnet::MailDir() + u'/' + name.chopped(4) + u".json"_s);
        // A pair that cannot be opened yet is skipped on this pass; the caller polls, so a later
        // pass picks it up.
        if (!eml.open(QIODevice::ReadOnly) || !json.open(QIODevice::ReadOnly))
            continue;
        Mail mail{QJsonDocument::fromJson(json.readAll()).object(), eml.readAll()};
        // The marker is the test's tag, which appears in every listed file path of the body.
        if (mail.raw.contains(marker))
            mails.append(mail);
    }
    return mails;
}

QStringList MailNames()
{
    return QDir(testnet::MailDir()).entryList({u"*.eml"_s}, QDir::Files, QDir::Name);
}

// Searches only the header block, up to the first blank line. If there is no blank line, left(-1)
// keeps the whole message. Lines are split on '\n', so each keeps its '\r', which trimmed()
// removes. Only the first exact, case-sensitive match is returned. Returns empty if the header is
// absent.
QByteArray Header(const QByteArray& raw, const QByteArray& name)
{
    for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
        if (line.startsWith(QByteArray(name + ": ")))
            return line.mid(name.size() + 2).trimmed();
    }
    return {};
}

QByteArray Body(const QByteArray& raw)
{
    return raw.mid(raw.indexOf("\r\n\r\n") + 4);
}

class MonitorNet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RequireTestNet();
        App();
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
        // The tag is unique per test. It names the scratch folders and serves as the mail marker.
        tag = testnet::ScratchName(u"monitor-"_s +
                                   QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // shareDir and ftpDir are the disk folders behind the share path and the FTP path that the
        // tests build from the tag.
        shareDir = testnet::ShareDir(u"Public"_s) + u'/' + tag;
        ftpDir = testnet::FtpAnonymousHome(1) + u"/pub/"_s + tag;

        state = std::make_unique<ProgramState>(data);
        // One group per line. LoadGroups reads the file, and CreateGroupViews makes the views that
        // Add appends to.
        ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s, u"Video"_s}));
        ASSERT_TRUE(state->Groups.LoadGroups());
        ASSERT_TRUE(state->Groups.CreateGroupViews());
        TTask task;
        task.Name = u"Every 15 min"_s;
        task.Interval = u"15"_s;
        task.IntType = u"Minutes"_s;
        task.Manually = u"0"_s;
        task.Mon = task.Tue = task.Wed = task.Thu = task.Fri = task.Sat = task.Sun = u"1"_s;
        // Milliseconds are dropped, so start has the same precision as the times the test compares
        // as text.
        start = QDateTime::currentDateTime().addSecs(-30);
        start.setTime(QTime(start.time().hour(), start.time().minute(), start.time().second()));
        task.LastCheck = DateTimeToText(start);
        // NextCheck lies 30 s in the past, so the first tick finds the task due.
        task.NextCheck = DateTimeToText(start);
        state->Tasks.Append(task);
        // E-mail is the only notification left on.
        state->settings.NotifySound = false;
        state->settings.NotifyMessageBox = false;
        state->settings.NotifyEmail = true;
        state->settings.MailRecipient = u"watcher@example.org"_s;
        state->settings.SmtpServer = testnet::kSrv1Address;
        state->settings.SmtpLogin = testnet::kSmtpUser;
        state->settings.SmtpPassword = testnet::kSmtpPassword;
        state->settings.SmtpPort = u"25"_s;
        // Port 25 of the test server offers no TLS: the user allowed the plain login there.
        state->SmtpTrusts.SetPlainLoginAllowed(testnet::kSrv1Address, 25, true);
    }

    void TearDown() override
    {
        // The scheduler goes first, so no run still touches the folders being removed.
        scheduler.reset();
        // If SetUp stopped before the tag was set, shareDir is empty. QDir("") means the current
        // directory, which would then be removed.
        if (!tag.isEmpty()) {
            QDir(shareDir).removeRecursively();
            QDir(ftpDir).removeRecursively();
        }
    }

    // The task name must match the task's Name, or the run ignores the favorite. CheckedAt starts
    // at start, so only files newer than start are new. Returns the Id of the row just appended.
    quint64 Add(const QString& group, const QString& title, const QString& folder, const QString& mask = u"*"_s)
    {
        TMyListView* view = state->Groups.GroupView(group);
        view->Append(Favorite::Make(title, folder, group, u"Every 15 min"_s, u"0"_s, mask, DateTimeToText(start)));
        return view->Item(view->Count() - 1).Id;
    }

    // One tick and the whole run, with the clock of the run fixed at `runAt`.
    bool Run(Mailer& mailer)
    {
        // A fresh scheduler per run, using the real network, share and FTP services with the given
        // mailer.
        scheduler = std::make_unique<Scheduler>(*state, Scheduler::Services{&network, &shares, &ftp, &mailer}, nullptr);
        runAt = QDateTime::currentDateTime();
        runAt.setTime(QTime(runAt.time().hour(), runAt.time().minute(), runAt.time().second()));
        // With the clock fixed, every time the run writes equals the texts the test builds from
        // runAt.
        scheduler->SetClock([this] { return runAt; });
        // runError signals are collected; the tests expect none, because failures of single
        // favorites become notices.
        QObject::connect(scheduler.get(), &Scheduler::runError, [this](const QString& e) { errors.append(e); });
        bool finished = false;
        QObject::connect(scheduler.get(), &Scheduler::runFinished, [&] { finished = true; });
        scheduler->schedulerTick(runAt);
        // Turns the event loop until runFinished arrives. Returns false after 120 s.
        return WaitFor([&] { return finished; }, 120000);
    }

    // Reads the group file from disk, not the in-memory view. QList::value gives a default
    // Favorite with an empty Title when the row does not exist.
    Favorite Stored(const QString& group, int row) const
    {
        QByteArray bytes;
        ReadWholeFile(data + group + u".grp"_s, &bytes);
        return ParseGroupFile(bytes).value(row);
    }

    QStringList NewList(const QString& title) const
    {
        QStringList lines;
        ReadTextListFile(NewFilePath(data, title), &lines);
        return lines;
    }

    QTemporaryDir dir;
    QString data;
    QString tag;
    QString shareDir;
    QString ftpDir;
    QDateTime start;
    QDateTime runAt;
    std::unique_ptr<ProgramState> state;
    SystemHostNetwork network;
    SmbShareAccess shares{SmbOptions{{}, 5000, 0}};
    PlatformFtpConnector ftp{FtpTimeouts{5000, 10000}};
    std::unique_ptr<Scheduler> scheduler;
    QStringList errors;
};

} // namespace

TEST_F(MonitorNet, ScheduledRoadOverShareFtpAndMail)
{
    // A UNC path to srv1's Public share, the same folder as shareDir on disk. pub is the FTP path
    // of ftpDir.
    const QString share = u"\\\\198.18.0.2\\Public\\"_s + tag + u'\\';
    const QString pub = u"ftp://198.18.0.2/pub/"_s + tag + u'/';
    ASSERT_TRUE(WriteFile(shareDir + u"/old.txt"_s, start.addSecs(-3600)));
    ASSERT_TRUE(WriteFile(shareDir + u"/new.txt"_s));
    ASSERT_TRUE(WriteFile(shareDir + u"/new.doc"_s)); // not in the mask
    // A subfolder file shows that the share walk goes into subfolders; it is listed as share plus
    // "sub\\deep.txt".
    ASSERT_TRUE(WriteFile(shareDir + u"/sub/deep.txt"_s));
    ASSERT_TRUE(WriteFile(ftpDir + u"/old.doc"_s, start.addSecs(-3600)));
    ASSERT_TRUE(WriteFile(ftpDir + u"/a.doc"_s)); // FTP takes no mask
    ASSERT_TRUE(WriteFile(ftpDir + u"/in/b.txt"_s));

    Add(u"Documents"_s, u"Share docs"_s, share, u"*.txt"_s);
    Add(u"Documents"_s, u"Ftp pub"_s, pub, u"*.txt"_s);
    // An existing host with no such folder: "is not changed", no new-file list and an unchanged
    // CheckedAt.
    Add(u"Documents"_s, u"Ftp missing"_s, u"ftp://198.18.0.3/pub/"_s + tag + u"/"_s);
    // An unreachable host. "After dead" and "After missing" point at a share with new files, yet
    // the expected log has no line for them and their groups store no rows. The run leaves a group
    // at its first failing favorite.
    Add(u"Music"_s, u"Dead"_s, u"\\\\198.18.0.50\\Public\\"_s);
    Add(u"Music"_s, u"After dead"_s, share);
    Add(u"Video"_s, u"Missing share"_s, u"\\\\198.18.0.2\\Public\\"_s + tag + u"-none\\"_s);
    Add(u"Video"_s, u"After missing"_s, share);

    // Snapshot of the mail folder, so MailsSince sees only this run's messages.
    const QStringList before = MailNames();
    SmtpMailer mailer(SmtpTimeouts{5000, 30000});
    ASSERT_TRUE(Run(mailer));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Share paths join with backslashes, FTP paths with slashes.
    const QStringList shareFiles = {share + u"new.txt"_s, share + u"sub\\deep.txt"_s};
    const QStringList ftpFiles = {pub + u"a.doc"_s, pub + u"in/b.txt"_s};
    const QString mailNotice = u"Send e-mail message to watcher@example.org"_s;
    // The log is one tree. Its root is the run time plus the task name. Below it come lines in
    // favorite order, and each changed favorite is followed by its files and its mail notice.
    TreeNode expected{DateTimeToText(runAt) + u" - [Every 15 min]"_s, {}};
    for (const QString& line : QStringList{u"\"Share docs\" has been changed! 2 new file(s)"_s} + shareFiles +
                                   QStringList{mailNotice, u"\"Ftp pub\" has been changed! 2 new file(s)"_s} +
                                   ftpFiles +
                                   QStringList{mailNotice, u"\"Ftp missing\" is not changed"_s,
                                               u"198.18.0.50 not found!"_s, u"Missing share is not accessible"_s})
        expected.children.push_back({line, {}});
    QByteArray log;
    ASSERT_TRUE(ReadWholeFile(data + u"ostrilo.log"_s, &log));
    EXPECT_EQ(log, FormatTreeText({expected}));

    // New-file lists and group files.
    EXPECT_EQ(NewList(u"Share docs"_s), shareFiles);
    EXPECT_EQ(NewList(u"Ftp pub"_s), ftpFiles);
    EXPECT_FALSE(QFile::exists(NewFilePath(data, u"Ftp missing"_s)));
    const QString checkedAt = DateTimeToText(runAt);
    EXPECT_EQ(Stored(u"Documents"_s, 0).NewCount(), u"2"_s);
    EXPECT_EQ(Stored(u"Documents"_s, 0).CheckedAt(), checkedAt);
    EXPECT_EQ(Stored(u"Documents"_s, 1).NewCount(), u"2"_s);
    EXPECT_EQ(Stored(u"Documents"_s, 1).CheckedAt(), checkedAt);
    EXPECT_EQ(Stored(u"Documents"_s, 2).NewCount(), u"0"_s);
    // NewCount is stored as text.
    EXPECT_EQ(Stored(u"Documents"_s, 2).CheckedAt(), DateTimeToText(start)); // FTP not changed: nothing written
    EXPECT_EQ(Stored(u"Music"_s, 0).Title, QString());                       // a dead host writes nothing
    EXPECT_EQ(Stored(u"Video"_s, 0).Title, QString());

    // The task file.
    const TTask& task = state->Tasks.At(0);
    EXPECT_EQ(task.LastCheck, checkedAt);
    // Interval 15, IntType Minutes: 15 * 60 = 900 s after the run.
    EXPECT_EQ(task.NextCheck, DateTimeToText(runAt.addSecs(15 * 60)));
    EXPECT_EQ(task.Run, u"No"_s);
    QByteArray tsk;
    ASSERT_TRUE(ReadWholeFile(data + u"ostrilo.tsk"_s, &tsk));
    // A leading 1, then name, Manually, interval, type, seven day flags, LastCheck, NextCheck and
    // Run, each ending in CRLF and stored as Latin-1.
    EXPECT_EQ(tsk, (u"1\r\nEvery 15 min\r\n0\r\n15\r\nMinutes\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"_s + checkedAt +
                    u"\r\n"_s + DateTimeToText(runAt.addSecs(15 * 60)) + u"\r\nNo\r\n"_s)
                       .toLatin1());

    // The two messages as the SMTP server received them.
    QList<Mail> mails;
    // Mail reaches the server's folder after the run ends, so the test polls until exactly two
    // tagged messages are there. mails[i] relies on sorted file names following the order of
    // sending: share first.
    ASSERT_TRUE(WaitFor([&] { return (mails = MailsSince(before, tag.toUtf8())).size() == 2; }, 10000));
    const QList<QStringList> files = {shareFiles, ftpFiles};
    const QStringList titles = {u"Share docs"_s, u"Ftp pub"_s};
    for (int i = 0; i < 2; ++i) {
        const Mail& mail = mails[i];
        EXPECT_EQ(mail.envelope.value(u"mail_from"_s).toString(), testnet::kSmtpUser);
        // The envelope sender and the login are both the SMTP user, with one recipient.
        EXPECT_EQ(mail.envelope.value(u"rcpt_tos"_s).toArray().toVariantList(), QVariantList{u"watcher@example.org"_s});
        EXPECT_EQ(mail.envelope.value(u"login"_s).toString(), testnet::kSmtpUser);
        EXPECT_EQ(Header(mail.raw, "From"), "Ostrilo <mailer>");
        EXPECT_EQ(Header(mail.raw, "To"), "watcher@example.org");
        EXPECT_EQ(Header(mail.raw, "Subject"), "Ostrilo: notice");
        EXPECT_TRUE(Header(mail.raw, "Content-Type").contains("charset=UTF-8")) << mail.raw.constData();
        const QString body = u"\""_s + titles[i] + u"\" has been changed!\r\n\r\nNew files:\r\n\r\n"_s +
                             files[i].join(u"\r\n"_s) + u"\r\n\r\n"_s;
        EXPECT_EQ(Body(mail.raw), body.toUtf8());
    }
}

TEST_F(MonitorNet, RefusedLoginAndStallingServerAreNotices)
{
    const QString share = u"\\\\198.18.0.2\\Public\\"_s + tag + u'\\';
    ASSERT_TRUE(WriteFile(shareDir + u"/one.txt"_s));
    Add(u"Documents"_s, u"Refused"_s, share);

    // A refused login: the server was reached, the message not taken; the run goes on to its end.
    state->settings.SmtpPassword = u"wrong"_s;
    SmtpMailer mailer(SmtpTimeouts{5000, 20000});
    ASSERT_TRUE(Run(mailer));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(state->History.size(), 1u);
    QStringList notices;
    for (const TreeNode& n : state->History[0].children)
        notices.append(n.text);
    EXPECT_EQ(notices, (QStringList{u"\"Refused\" has been changed! 1 new file(s)"_s, share + u"one.txt"_s,
                                    u"Send e-mail message to watcher@example.org"_s,
                                    u"E-mail notification - Error: didn`t send! Check SMTP settings."_s}));
    EXPECT_EQ(state->Tasks.At(0).Run, u"No"_s);

    // A server that accepts and never speaks (a silent listener on loopback): bounded, a connect notice.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    state->settings.SmtpServer = u"127.0.0.1"_s;
    state->settings.SmtpPort = QString::number(ntohs(address.sin_port));
    state->settings.SmtpPassword = testnet::kSmtpPassword;
    ASSERT_TRUE(WriteFile(shareDir + u"/two.txt"_s));
    // Setting NextCheck back to start makes the task due again for the next tick.
    state->Tasks.At(0).NextCheck = DateTimeToText(start);
    SmtpMailer stalled(SmtpTimeouts{2000, 4000});
    const bool ran = Run(stalled);
    ::close(listener);
    ASSERT_TRUE(ran);
    ASSERT_EQ(state->History.size(), 2u);
    notices.clear();
    // History[0] holds the newest run: it now shows two files after the count rose to 2.
    for (const TreeNode& n : state->History[0].children)
        notices.append(n.text);
    EXPECT_EQ(notices, (QStringList{u"\"Refused\" has been changed! 2 new file(s)"_s, share + u"one.txt"_s,
                                    share + u"two.txt"_s, u"Send e-mail message to watcher@example.org"_s,
                                    u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s}));
    EXPECT_EQ(NewList(u"Refused"_s), (QStringList{share + u"one.txt"_s, share + u"two.txt"_s}));

    // A certificate that does not verify and was not trusted: no login, the connect notice and why.
    state->settings.SmtpServer = testnet::kSrv1Address;
    state->settings.SmtpPort = QString::number(testnet::kSmtpStartTlsPort);
    ASSERT_TRUE(WriteFile(shareDir + u"/three.txt"_s));
    state->Tasks.At(0).NextCheck = DateTimeToText(start);
    ASSERT_TRUE(Run(mailer));
    ASSERT_EQ(state->History.size(), 3u);
    notices.clear();
    for (const TreeNode& n : state->History[0].children)
        notices.append(n.text);
    // There are 7 lines: the change line, three files, the send notice, the error at 5 and the
    // certificate line at 6.
    ASSERT_EQ(notices.size(), 7);
    EXPECT_EQ(notices[5], u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s);
    EXPECT_TRUE(notices[6].startsWith(u"The certificate of 198.18.0.2:587 is not verified ("_s))
        << notices[6].toStdString();
    // A fingerprint of 32 uppercase hex pairs joined by colons ends the line.
    EXPECT_TRUE(notices[6].contains(QRegularExpression(u"SHA-256: ([0-9A-F]{2}:){31}[0-9A-F]{2}$"_s)))
        << notices[6].toStdString();
}
