#include "app/textlist.h"
#include "app/texts.h"
#include "eventloop.h"
#include "favorites/newfilename.h"
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace testsupport;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const bool zoneFixed = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

QDateTime At(int h, int m, int s)
{
    return QDateTime(QDate(2026, 5, 6), QTime(h, m, s)); // a Wednesday
}

TTask Task(const QString& name, const QString& nextCheck, const QString& interval = u"15"_s)
{
    TTask t;
    t.Name = name;
    t.Interval = interval;
    t.IntType = u"Minutes"_s;
    t.Manually = u"0"_s;
    t.LastCheck = u"2026-05-06 09:00:00"_s;
    t.NextCheck = nextCheck;
    t.Mon = t.Tue = t.Wed = t.Thu = t.Fri = t.Sat = t.Sun = u"1"_s;
    return t;
}

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(zoneFixed);
        App();
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
        state = std::make_unique<ProgramState>(data);
        ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s}));
        ASSERT_TRUE(state->Groups.LoadGroups());
        ASSERT_TRUE(state->Groups.CreateGroupViews());
        state->Tasks.Append(Task(u"Manually"_s, u"Manually"_s));
        state->Tasks.Append(Task(u"Every 15 min"_s, u"2026-05-06 09:15:00"_s));
        state->settings.HistoryMaximum = u"50"_s;

        // 10.0.0.3 answers but has no FTP server.
        net.Answers({u"10.0.0.1"_s, u"10.0.0.2"_s, u"10.0.0.3"_s}).SetLocalAddress(u"192.168.1.10"_s);
        shares
            .Folder(u"\\\\10.0.0.1\\Public\\"_s,
                    {ShareFile(u"a.doc"_s).WrittenAt(At(9, 30, 0)), ShareFile(u"old.doc"_s).WrittenAt(At(8, 0, 0))})
            .Folder(u"\\\\10.0.0.1\\Quiet\\"_s, {ShareFile(u"old.doc"_s).WrittenAt(At(8, 0, 0))});
        ftp.Server(u"10.0.0.2"_s).Folder(u"/pub/"_s, {FtpFile(u"n.txt"_s).WrittenAt(At(9, 30, 0))});

        scheduler = std::make_unique<Scheduler>(*state, Scheduler::Services{&net, &shares, &ftp, &mail}, &sink);
        scheduler->SetClock([this] { return clock; });
        QObject::connect(scheduler.get(), &Scheduler::runError, [this](const QString& e) { errors.append(e); });
        QObject::connect(scheduler.get(), &Scheduler::runFinished, [this](quint64) { ++finished; });
        QObject::connect(scheduler.get(), &Scheduler::schedulerTimerStopped, [this] { ++timerStops; });
    }

    quint64 Add(const QString& group, const QString& title, const QString& folder,
                const QString& task = u"Every 15 min"_s, const QString& newCount = u"0"_s)
    {
        TMyListView* view = state->Groups.GroupView(group);
        view->Append(Favorite::Make(title, folder, group, task, newCount, u"*"_s, u"2026-05-06 09:00:00"_s));
        return view->Item(view->Count() - 1).Id;
    }

    // One tick at 10:00:00, then the run to its end.
    void Tick(const QDateTime& now = At(10, 0, 0))
    {
        const int before = finished;
        scheduler->schedulerTick(now);
        ASSERT_TRUE(WaitFor([&] { return finished > before || !scheduler->IsRunning(); }));
    }

    QStringList HistoryEntry(size_t i = 0) const
    {
        QStringList lines;
        if (i >= state->History.size())
            return lines;
        lines.append(state->History[i].text);
        for (const TreeNode& child : state->History[i].children)
            lines.append(child.text);
        return lines;
    }

    const TTask& Due() const { return state->Tasks.At(1); }

    QTemporaryDir dir;
    QString data;
    std::unique_ptr<ProgramState> state;
    FakeNetwork net;
    FakeShares shares;
    FakeFtp ftp;
    FakeMailer mail;
    FakeNoticeSink sink;
    std::unique_ptr<Scheduler> scheduler;
    QDateTime clock = At(10, 0, 5);
    QStringList errors;
    int finished = 0;
    int timerStops = 0;
};

} // namespace

TEST_F(SchedulerTest, RoadWithNoticesSkipsHistoryTasksAndMail)
{
    state->settings.NotifyEmail = true;
    state->settings.MailRecipient = u"a@example.org, Bob <b@example.org>"_s;
    state->settings.SmtpServer = u"mail.example.org"_s;
    state->settings.SmtpLogin = u"ostrilo"_s;
    state->settings.SmtpPassword = u"pw"_s;
    state->settings.SmtpPort = u""_s;

    Add(u"Documents"_s, u"Dead"_s, u"\\\\10.0.0.9\\Public\\"_s);
    Add(u"Documents"_s, u"Skipped"_s, u"\\\\10.0.0.1\\Public\\"_s); // same group as the dead host
    Add(u"Documents"_s, u"Other task"_s, u"\\\\10.0.0.1\\Public\\"_s, u"Every day"_s);
    const quint64 ftpGone = Add(u"Music"_s, u"Ftp gone"_s, u"ftp://10.0.0.3/pub/"_s);
    const quint64 changed = Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    const quint64 quiet = Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    const quint64 ftpChanged = Add(u"Music"_s, u"Ftp"_s, u"ftp://10.0.0.2/pub/"_s);
    Add(u"Music"_s, u"Gone share"_s, u"\\\\10.0.0.1\\Gone\\"_s);
    Add(u"Music"_s, u"After gone"_s, u"\\\\10.0.0.1\\Quiet\\"_s); // skipped: same group as the missing share
    const QByteArray tasksBefore = state->Tasks.FormatTaskFile();

    Tick();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_EQ(HistoryEntry(), (QStringList{
                                  u"2026-05-06 10:00:00 - [Every 15 min]"_s,
                                  u"10.0.0.9 not found!"_s,
                                  u"Ftp gone is not accessible"_s,
                                  u"\"Pub\" has been changed! 1 new file(s)"_s,
                                  u"\\\\10.0.0.1\\Public\\a.doc"_s,
                                  u"Send e-mail message to a@example.org, b@example.org"_s,
                                  u"\"Quiet\" is not changed"_s,
                                  u"\"Ftp\" has been changed! 1 new file(s)"_s,
                                  u"ftp://10.0.0.2/pub/n.txt"_s,
                                  u"Send e-mail message to a@example.org, b@example.org"_s,
                                  u"Gone share is not accessible"_s,
                              }));
    // The history file holds the same tree.
    TreeNodes onDisk;
    ASSERT_TRUE(LoadTreeFile(&onDisk, data + u"ostrilo.log"_s));
    ASSERT_EQ(onDisk.size(), 1u);
    EXPECT_EQ(onDisk[0].children.size(), 10u);

    // Task: LastCheck/NextCheck from the end of the run, saved, Run back to "No".
    EXPECT_EQ(Due().LastCheck, u"2026-05-06 10:00:05"_s);
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 10:15:05"_s);
    EXPECT_EQ(Due().Run, u"No"_s);
    QByteArray tasks;
    ASSERT_TRUE(ReadWholeFile(data + u"ostrilo.tsk"_s, &tasks));
    EXPECT_EQ(tasks, state->Tasks.FormatTaskFile());
    EXPECT_NE(tasks, tasksBefore);

    // Favorites: counts, CheckedAt (the check's start), lists.
    const auto field = [&](quint64 id) { return state->Groups.FindFavorite(id); };
    const Favorite& pub = field(changed)->view->Item(field(changed)->row);
    EXPECT_EQ(pub.NewCount(), u"1"_s);
    EXPECT_EQ(pub.CheckedAt(), u"2026-05-06 10:00:05"_s);
    QStringList list;
    ASSERT_TRUE(ReadTextListFile(NewFilePath(data, u"Pub"_s), &list));
    EXPECT_EQ(list, QStringList{u"\\\\10.0.0.1\\Public\\a.doc"_s});
    const Favorite& q = field(quiet)->view->Item(field(quiet)->row);
    EXPECT_EQ(q.CheckedAt(), u"2026-05-06 10:00:05"_s); // a share not changed moves on
    EXPECT_EQ(field(ftpGone)->view->Item(field(ftpGone)->row).CheckedAt(), u"2026-05-06 09:00:00"_s);
    EXPECT_EQ(field(ftpChanged)->view->Item(field(ftpChanged)->row).NewCount(), u"1"_s);
    QByteArray music;
    ASSERT_TRUE(ReadWholeFile(data + u"Music.grp"_s, &music));
    EXPECT_EQ(ParseGroupFile(music).size(), 6);
    EXPECT_EQ(ParseGroupFile(music)[1].NewCount(), u"1"_s);

    // The dead host's group: no other favorite of it was asked.
    EXPECT_EQ(shares.Listed(), (QStringList{u"\\\\10.0.0.1\\Public\\"_s, u"\\\\10.0.0.1\\Quiet\\"_s}));
    EXPECT_EQ(net.Echoed().count(u"10.0.0.9"_s), 1);

    // Notifications: two mails, one sound, two alerts with their group position.
    const QList<MailMessage> sent = mail.Sent();
    ASSERT_EQ(sent.size(), 2);
    const MailMessage& m = sent[0];
    EXPECT_EQ(m.server, u"mail.example.org"_s);
    EXPECT_EQ(m.port, 25);
    EXPECT_EQ(m.senderName, u"Ostrilo"_s);
    EXPECT_EQ(m.senderAddress, u"ostrilo"_s);
    EXPECT_EQ(m.subject, u"Ostrilo: notice"_s);
    EXPECT_EQ(m.recipients, (QStringList{u"a@example.org"_s, u"b@example.org"_s}));
    EXPECT_EQ(m.bodyLines, (QStringList{u"\"Pub\" has been changed!"_s, QString(), u"New files:"_s, QString(),
                                        u"\\\\10.0.0.1\\Public\\a.doc"_s, QString()}));
    EXPECT_EQ(sink.Sounds(), 1);
    EXPECT_EQ(sink.Alerts(), (QStringList{u"Pub@1"_s, u"Ftp@1"_s}));
    EXPECT_EQ(state->LastAlertGroup, 1);
}

TEST_F(SchedulerTest, MailFailuresAreNoticesAndTheRunGoesOn)
{
    state->settings.NotifyEmail = true;
    state->settings.NotifySound = false;
    state->settings.NotifyMessageBox = false;
    state->settings.MailRecipient = u"a@example.org"_s;
    state->settings.SmtpServer = u"mail.example.org"_s;
    state->settings.SmtpLogin = u"ostrilo"_s;
    state->settings.SmtpPassword = u"pw"_s;
    state->settings.SmtpPort = u"587"_s;
    Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    Add(u"Music"_s, u"Ftp"_s, u"ftp://10.0.0.2/pub/"_s);

    struct Case
    {
        FakeMailer& (FakeMailer::*answer)();
        QString notice;
    };
    const Case cases[] = {
        {&FakeMailer::CannotConnect, u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s},
        {&FakeMailer::Refuses, u"E-mail notification - Error: didn`t send! Check SMTP settings."_s},
    };
    for (const Case& c : cases) {
        (mail.*c.answer)();
        state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
        for (int i = 0; i < state->Groups.GroupView(u"Music"_s)->Count(); ++i)
            state->Groups.GroupView(u"Music"_s)->Item(i).SetCheckedAt(u"2026-05-06 09:00:00"_s);
        Tick();
        const QStringList entry = HistoryEntry();
        ASSERT_EQ(entry.size(), 9) << entry.join(u'|').toStdString();
        EXPECT_EQ(entry[3], u"Send e-mail message to a@example.org"_s);
        EXPECT_EQ(entry[4], c.notice);
        EXPECT_EQ(entry[7], u"Send e-mail message to a@example.org"_s);
        EXPECT_EQ(entry[8], c.notice);
        EXPECT_EQ(Due().Run, u"No"_s);
        EXPECT_TRUE(errors.isEmpty());
    }
    EXPECT_EQ(mail.Sent().value(0).port, 587);
    EXPECT_EQ(sink.Sounds(), 0);
    EXPECT_TRUE(sink.Alerts().isEmpty());
}

TEST_F(SchedulerTest, DueRules)
{
    const quint64 id = Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    Q_UNUSED(id);
    // Exactly at NextCheck: not yet due.
    scheduler->schedulerTick(At(9, 15, 0));
    EXPECT_FALSE(scheduler->IsRunning());
    EXPECT_EQ(finished, 0);
    // No network: nothing, however overdue.
    int started = 0;
    QObject::connect(scheduler.get(), &Scheduler::runStarted, [&](quint64) { ++started; });
    net.SetLocalAddress({});
    scheduler->schedulerTick(At(12, 0, 0));
    EXPECT_FALSE(scheduler->IsRunning());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Due().Run, u"No"_s);
    net.SetLocalAddress(u"192.168.1.10"_s);
    // "Manually" is never run; the due task runs, and a tick during the run starts nothing else.
    state->Tasks.Append(Task(u"Second"_s, u"2026-05-06 09:00:00"_s));
    scheduler->schedulerTick(At(9, 15, 1));
    EXPECT_TRUE(scheduler->IsRunning());
    EXPECT_EQ(Due().Run, u"Yes"_s);
    EXPECT_TRUE(scheduler->IsChecking(id));
    scheduler->schedulerTick(At(9, 15, 2));
    EXPECT_EQ(state->Tasks.At(2).Run, u"No"_s);
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_FALSE(scheduler->IsChecking(id));
    EXPECT_EQ(state->Tasks.At(0).LastCheck, u"2026-05-06 09:00:00"_s);
    // The next tick runs the other due task; it has no favorites: saved, no history entry.
    scheduler->schedulerTick(At(9, 15, 3));
    ASSERT_TRUE(WaitFor([&] { return finished == 2; }));
    EXPECT_EQ(state->Tasks.At(2).LastCheck, u"2026-05-06 10:00:05"_s);
    EXPECT_EQ(state->History.size(), 1u);
}

TEST_F(SchedulerTest, ExitBeforeTheNextFavoriteEndsTheRunAtOnce)
{
    Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    QObject::connect(scheduler.get(), &Scheduler::checkFinished, [this](quint64) { state->ExitRequested = true; });
    Tick();
    EXPECT_EQ(timerStops, 1);
    EXPECT_EQ(shares.Listed(), QStringList{u"\\\\10.0.0.1\\Quiet\\"_s});
    EXPECT_TRUE(state->History.empty());
    EXPECT_FALSE(QFile::exists(data + u"ostrilo.log"_s));
    EXPECT_FALSE(QFile::exists(data + u"ostrilo.tsk"_s));
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 09:15:00"_s);
    scheduler->schedulerTick(At(11, 0, 0));
    EXPECT_EQ(timerStops, 2);
    EXPECT_FALSE(scheduler->IsRunning());
}

TEST_F(SchedulerTest, ResultOfADeletedFavoriteIsDropped)
{
    const quint64 doomed = Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    const quint64 next = Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s); // same Title, same list file
    QObject::connect(scheduler.get(), &Scheduler::checkStarted, [&](quint64 id) {
        if (id == doomed)
            state->Groups.GroupView(u"Music"_s)->Delete(0);
    });
    Tick();
    EXPECT_EQ(HistoryEntry(),
              (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Pub\" has been changed! 1 new file(s)"_s,
                           u"\\\\10.0.0.1\\Public\\a.doc"_s}));
    const auto place = state->Groups.FindFavorite(next);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->view->Count(), 1);
    EXPECT_EQ(place->view->Item(0).NewCount(), u"1"_s);
    EXPECT_EQ(sink.Alerts(), QStringList{u"Pub@1"_s});
}

TEST_F(SchedulerTest, ManualCheckOfTheSameFavoriteIsWaitedFor)
{
    const quint64 id = Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    bool manualBusy = true;
    scheduler->SetManualCheckQuery([&](quint64 f) { return manualBusy && f == id; });
    scheduler->schedulerTick(At(10, 0, 0));
    EXPECT_TRUE(scheduler->IsRunning());
    EXPECT_FALSE(scheduler->IsChecking(id));
    EXPECT_TRUE(shares.Listed().isEmpty());
    manualBusy = false;
    scheduler->ManualCheckFinished();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_EQ(shares.Listed(), QStringList{u"\\\\10.0.0.1\\Quiet\\"_s});
}

TEST_F(SchedulerTest, MalformedValuesAreReportedOnceAndTheRunEndsCleanly)
{
    // A malformed CheckedAt: the run stops there, what was done is recorded, the task waits for its next time.
    Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    const quint64 bad = Add(u"Music"_s, u"Bad"_s, u"\\\\10.0.0.1\\Public\\"_s);
    Add(u"Music"_s, u"Never"_s, u"\\\\10.0.0.1\\Public\\"_s);
    state->Groups.FindFavorite(bad)->view->Item(1).SetCheckedAt(u"yesterday"_s);
    Tick();
    EXPECT_EQ(errors, QStringList{u"Bad: CheckedAt: 'yesterday' is not a valid date and time"_s});
    EXPECT_EQ(HistoryEntry(), (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Quiet\" is not changed"_s}));
    EXPECT_EQ(Due().Run, u"No"_s);
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 10:15:05"_s);
    EXPECT_EQ(shares.Listed(), QStringList{u"\\\\10.0.0.1\\Quiet\\"_s});

    // A malformed Interval: reported once; not run again every second, but again once the schedule changes.
    errors.clear();
    state->Groups.FindFavorite(bad)->view->Item(1).SetCheckedAt(u"2026-05-06 09:00:00"_s);
    state->Tasks.At(1).Interval = u"x"_s;
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
    Tick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"Interval: \"x\" is not a valid integer value"_s)) << errors[0].toStdString();
    EXPECT_EQ(Due().Run, u"No"_s);
    const int runs = finished;
    scheduler->schedulerTick(At(10, 0, 1));
    scheduler->schedulerTick(At(10, 0, 2));
    EXPECT_EQ(finished, runs);
    EXPECT_EQ(errors.size(), 1);
    state->Tasks.At(1).Interval = u"15"_s;
    Tick(At(10, 0, 3));
    EXPECT_EQ(finished, runs + 1);

    // A malformed HistoryMaximum: the entry is kept and saved, the error reported once.
    errors.clear();
    state->settings.HistoryMaximum = QString();
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
    Tick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"Maximum entries"_s)) << errors[0].toStdString();
    TreeNodes onDisk;
    ASSERT_TRUE(LoadTreeFile(&onDisk, data + u"ostrilo.log"_s));
    EXPECT_EQ(onDisk.size(), state->History.size());
    EXPECT_EQ(Due().Run, u"No"_s);

    // An SMTP port that is not a number: reported, the run ends after recording what it found.
    errors.clear();
    state->settings.HistoryMaximum = u"50"_s;
    state->settings.NotifyEmail = true;
    state->settings.MailRecipient = u"a@example.org"_s;
    state->settings.SmtpServer = u"mail.example.org"_s;
    state->settings.SmtpLogin = u"ostrilo"_s;
    state->settings.SmtpPassword = u"pw"_s;
    state->settings.SmtpPort = u"smtp"_s;
    state->Groups.FindFavorite(bad)->view->Item(1).SetCheckedAt(u"2026-05-06 09:00:00"_s);
    state->Groups.FindFavorite(bad)->view->Item(1).SetNewCount(u"0"_s);
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
    Tick();
    EXPECT_EQ(errors, QStringList{u"SMTP port: 'smtp' is not a valid integer value"_s});
    EXPECT_EQ(HistoryEntry(),
              (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Quiet\" is not changed"_s,
                           u"\"Bad\" has been changed! 1 new file(s)"_s, u"\\\\10.0.0.1\\Public\\a.doc"_s}));
    EXPECT_TRUE(mail.Sent().isEmpty());
    EXPECT_EQ(Due().Run, u"No"_s);

    // An unreadable NextCheck is reported once, not every tick.
    errors.clear();
    state->Tasks.At(1).NextCheck = u"soon"_s;
    scheduler->schedulerTick(At(10, 0, 4));
    scheduler->schedulerTick(At(10, 0, 5));
    EXPECT_EQ(errors.size(), 1);
}

// The built-in tasks made at `made`, with a scheduler whose clock is `now` and which counts the runs of each task.
struct BuiltInScheduler
{
    explicit BuiltInScheduler(const QDateTime& made) : now(made)
    {
        for (TTask& task : BuiltInTasks(made))
            state.Tasks.Append(std::move(task));
        net.SetLocalAddress(u"192.168.1.10"_s);
        scheduler.SetClock([this] { return now; });
        QObject::connect(&scheduler, &Scheduler::runStarted, [this](quint64 id) { ++runs[id]; });
        QObject::connect(&scheduler, &Scheduler::runError, [this](const QString& e) { errors.append(e); });
    }
    int Runs() const { return std::accumulate(runs.cbegin(), runs.cend(), 0); }

    QTemporaryDir dir;
    ProgramState state{dir.path() + u'/'};
    FakeNetwork net;
    FakeShares shares;
    FakeFtp ftp;
    FakeMailer mail;
    Scheduler scheduler{state, Scheduler::Services{&net, &shares, &ftp, &mail}, nullptr};
    QDateTime now;
    QHash<quint64, int> runs;
    QStringList errors;
};

// Ticked once a second through both clock changes of 2026 with the built-in tasks: no task runs more often than
// once per interval (plus one), and tasks made inside the repeated hour are not due at once.
TEST(SchedulerClock, ClockChangesRunEachTaskAtMostOncePerInterval)
{
    ASSERT_TRUE(zoneFixed);
    App();
    struct Case
    {
        const char* what;
        QDate day;
    };
    const Case cases[] = {{"autumn: 03:00 summer time becomes 02:00", QDate(2026, 10, 25)},
                          {"spring: 02:00 becomes 03:00 summer time", QDate(2026, 3, 29)}};
    for (const Case& c : cases) {
        const QDateTime start(c.day, QTime(0, 0));
        const QDateTime end(c.day, QTime(4, 0));
        BuiltInScheduler b(start);
        ASSERT_TRUE(b.dir.isValid());
        // A task with no favorites runs to its end inside the tick.
        for (; b.now <= end; b.now = b.now.addSecs(1))
            b.scheduler.schedulerTick(b.now);
        EXPECT_TRUE(b.errors.isEmpty()) << c.what << ": " << b.errors.join(u'\n').toStdString();
        // The shorter of the elapsed and the wall-clock span: 3 hours in spring, 4 in autumn.
        const qint64 span = std::min(start.secsTo(end), qint64(4 * 3600));
        for (const TTask& task : b.state.Tasks.Rows()) {
            const qint64 unit = task.IntType == u"Minutes"_s ? 60 : task.IntType == u"Hours"_s ? 3600 : 86400;
            const qint64 interval = task.Interval.toLongLong() * unit;
            EXPECT_LE(b.runs.value(task.Id()), span / interval + 1) << c.what << ": " << task.Name.toStdString();
        }
        // The minute tasks did run: the rule holds the tasks back, it does not stop them.
        EXPECT_GE(b.runs.value(b.state.Tasks.At(1).Id()), 30) << c.what;
    }

    // Made at 02:30 of the second pass through the repeated hour: nothing is due a second later.
    const QDateTime secondPass = QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC).toLocalTime();
    ASSERT_EQ(secondPass.time(), QTime(2, 30));
    BuiltInScheduler b(secondPass);
    b.scheduler.schedulerTick(secondPass.addSecs(1));
    b.scheduler.schedulerTick(secondPass.addSecs(4 * 60));
    EXPECT_EQ(b.Runs(), 0);
    b.scheduler.schedulerTick(secondPass.addSecs(5 * 60 + 1));
    EXPECT_EQ(b.Runs(), 1);
}

// A schedule that cannot move NextCheck past the run's end (an Interval of 0, an unknown unit) is run once,
// reported once and held back until it changes; the other due tasks still run.
TEST_F(SchedulerTest, TasksThatCannotAdvanceAreHeldBackAndOthersStillRun)
{
    state->Tasks.At(1).Name = u"Zero"_s;
    state->Tasks.At(1).Interval = u"0"_s;
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:00:00"_s;
    TTask unknown = Task(u"Fortnightly"_s, u"2026-05-06 09:00:00"_s, u"1"_s);
    unknown.IntType = u"Fortnights"_s;
    state->Tasks.Append(unknown);
    state->Tasks.Append(Task(u"Every 15 min"_s, u"2026-05-06 09:15:00"_s));
    QStringList order;
    QObject::connect(scheduler.get(), &Scheduler::runStarted,
                     [&](quint64 id) { order.append(state->Tasks.FindById(id)->Name); });
    for (int s = 0; s < 10; ++s) {
        clock = At(10, 0, s);
        scheduler->schedulerTick(clock);
    }
    EXPECT_EQ(order, (QStringList{u"Zero"_s, u"Fortnightly"_s, u"Every 15 min"_s}));
    ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(u"Zero: "_s)) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(u"Fortnightly: "_s)) << errors[1].toStdString();

    // A new schedule lets it run again.
    state->Tasks.At(1).Interval = u"5"_s;
    clock = At(10, 0, 20);
    scheduler->schedulerTick(clock);
    EXPECT_EQ(order.size(), 4);
    EXPECT_EQ(state->Tasks.At(1).NextCheck, u"2026-05-06 10:05:20"_s);
}

// A task that is due again as soon as its run ends does not run twice while another due task waits.
TEST_F(SchedulerTest, ADueTaskNeverWaitsBehindATaskThatRunsTwice)
{
    state->Tasks.Append(Task(u"Second"_s, u"2026-05-06 09:00:00"_s));
    QStringList order;
    QObject::connect(scheduler.get(), &Scheduler::runStarted,
                     [&](quint64 id) { order.append(state->Tasks.FindById(id)->Name); });
    scheduler->schedulerTick(At(10, 0, 0));
    // Its run took longer than its interval: due again at once.
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:30:00"_s;
    scheduler->schedulerTick(At(10, 0, 1));
    scheduler->schedulerTick(At(10, 0, 2));
    EXPECT_EQ(order, (QStringList{u"Every 15 min"_s, u"Second"_s, u"Every 15 min"_s}));
}

// The editor's Apply during a run stands: "Manually" stays manual, a new schedule keeps the NextCheck it gave.
TEST_F(SchedulerTest, TheEditorsChangeDuringARunStands)
{
    Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    struct Case
    {
        const char* what;
        QString manually;
        QString interval;
        QString nextCheck;
    };
    const Case cases[] = {{"set to Manually", u"-1"_s, u"15"_s, u"Manually"_s},
                          {"a new schedule", u"0"_s, u"30"_s, u"2026-05-06 09:30:00"_s}};
    for (const Case& c : cases) {
        state->Tasks.At(1).Manually = u"0"_s;
        state->Tasks.At(1).Interval = u"15"_s;
        state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
        const auto apply = QObject::connect(scheduler.get(), &Scheduler::checkStarted, [&](quint64) {
            TTask& task = state->Tasks.At(1);
            task.Manually = c.manually;
            task.Interval = c.interval;
            task.NextCheck = c.nextCheck;
        });
        Tick();
        QObject::disconnect(apply);
        EXPECT_EQ(Due().NextCheck, c.nextCheck) << c.what;
        EXPECT_EQ(Due().LastCheck, u"2026-05-06 10:00:05"_s) << c.what;
        EXPECT_EQ(Due().Run, u"No"_s) << c.what;
        TTasks onDisk;
        onDisk.LoadTasks(data);
        ASSERT_EQ(onDisk.Count(), 2) << c.what;
        EXPECT_EQ(onDisk.At(1).NextCheck, c.nextCheck) << c.what;
    }
}
