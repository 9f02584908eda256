// A scheduler's run: what it checks and skips, the history, tasks, favorites and notices it leaves, and how it
// ends on an exit, a deleted favorite, a manual check or a malformed value.

#include "app/textlist.h"
#include "app/texts.h"
#include "eventloop.h"
#include "favorites/newfilename.h"
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "schedulerfixture.h"
#include "support/fakemailer.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace schedulertest;

TEST_F(SchedulerTest, RoadWithNoticesSkipsHistoryTasksAndMail)
{
    state->settings.NotifyEmail = true;
    // Display names are dropped: both the history line and the message's recipient list show only
    // the bare addresses.
    state->settings.MailRecipient = u"a@example.org, Bob <b@example.org>"_s;
    state->settings.SmtpServer = u"mail.example.org"_s;
    state->settings.SmtpLogin = u"ostrilo"_s;
    state->settings.SmtpPassword = u"pw"_s;
    // An empty port is expected to mean 25, which the sent message is checked for below.
    state->settings.SmtpPort = u""_s;

    // The unreachable host comes first in its group, and the expected history has no line for
    // either favorite after it.
    Add(u"Documents"_s, u"Dead"_s, u"\\\\10.0.0.9\\Public\\"_s);
    Add(u"Documents"_s, u"Skipped"_s, u"\\\\10.0.0.1\\Public\\"_s); // same group as the dead host
    Add(u"Documents"_s, u"Other task"_s, u"\\\\10.0.0.1\\Public\\"_s, u"Every day"_s);
    // An inaccessible FTP favorite does not end its group: the favorites after it are still
    // checked.
    const quint64 ftpGone = Add(u"Music"_s, u"Ftp gone"_s, u"ftp://10.0.0.3/pub/"_s);
    const quint64 changed = Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    const quint64 quiet = Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    const quint64 ftpChanged = Add(u"Music"_s, u"Ftp"_s, u"ftp://10.0.0.2/pub/"_s);
    Add(u"Music"_s, u"Gone share"_s, u"\\\\10.0.0.1\\Gone\\"_s);
    Add(u"Music"_s, u"After gone"_s, u"\\\\10.0.0.1\\Quiet\\"_s); // skipped: same group as the missing share
    // Kept to show that the run rewrites the task file.
    const QByteArray tasksBefore = state->Tasks.FormatTaskFile();

    Tick();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    // The first line carries the run's start, 10:00:00, while LastCheck below holds its end,
    // 10:00:05. Each changed favorite adds its new paths and a mail line.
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
    // The header is the node, and the ten lines under it are its children.
    EXPECT_EQ(onDisk[0].children.size(), 10u);

    // Task: LastCheck/NextCheck from the end of the run, saved, Run back to "No".
    EXPECT_EQ(Due().LastCheck, u"2026-05-06 10:00:05"_s);
    // Fifteen minutes after the end, not after the start.
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 10:15:05"_s);
    EXPECT_EQ(Due().Run, u"No"_s);
    QByteArray tasks;
    ASSERT_TRUE(ReadWholeFile(data + u"ostrilo.tsk"_s, &tasks));
    EXPECT_EQ(tasks, state->Tasks.FormatTaskFile());
    // The file matches memory and differs from the snapshot taken before the run.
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
    // An inaccessible favorite keeps the CheckedAt it had before the run.
    EXPECT_EQ(field(ftpGone)->view->Item(field(ftpGone)->row).CheckedAt(), u"2026-05-06 09:00:00"_s);
    EXPECT_EQ(field(ftpChanged)->view->Item(field(ftpChanged)->row).NewCount(), u"1"_s);
    QByteArray music;
    ASSERT_TRUE(ReadWholeFile(data + u"Music.grp"_s, &music));
    // All six favorites of the group are saved, and the second, Pub, carries its count of one.
    EXPECT_EQ(ParseGroupFile(music).size(), 6);
    EXPECT_EQ(ParseGroupFile(music)[1].NewCount(), u"1"_s);

    // The dead host's group: no other favorite of it was asked.
    EXPECT_EQ(shares.Listed(), (QStringList{u"\\\\10.0.0.1\\Public\\"_s, u"\\\\10.0.0.1\\Quiet\\"_s}));
    // The dead host is asked once, not once for each favorite of its group.
    EXPECT_EQ(net.Echoed().count(u"10.0.0.9"_s), 1);

    // Notifications: two mails, one sound, two alerts with their group position.
    const QList<MailMessage> sent = mail.Sent();
    // One message for each changed favorite.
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
    // One sound for the whole run, although two favorites changed.
    EXPECT_EQ(sink.Sounds(), 1);
    // The number after @ matches LastAlertGroup, checked next.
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
        // Each case picks the fake mailer's failure through a pointer to one of its members,
        // called before the tick.
        FakeMailer& (FakeMailer::*answer)();
        QString notice;
    };
    const Case cases[] = {
        {&FakeMailer::CannotConnect, u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s},
        {&FakeMailer::Refuses, u"E-mail notification - Error: didn`t send! Check SMTP settings."_s},
    };
    for (const Case& c : cases) {
        (mail.*c.answer)();
        // Makes the task due again and restores the favorites' CheckedAt, so the second pass finds
        // the same two changes.
        state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
        for (int i = 0; i < state->Groups.GroupView(u"Music"_s)->Count(); ++i)
            state->Groups.GroupView(u"Music"_s)->Item(i).SetCheckedAt(u"2026-05-06 09:00:00"_s);
        Tick();
        const QStringList entry = HistoryEntry();
        // The header plus four lines for each changed favorite (change, path, mail line, notice)
        // gives 1 + 4 + 4 = 9, which puts the notices at 4 and 8.
        ASSERT_EQ(entry.size(), 9) << entry.join(u'|').toStdString();
        EXPECT_EQ(entry[3], u"Send e-mail message to a@example.org"_s);
        EXPECT_EQ(entry[4], c.notice);
        EXPECT_EQ(entry[7], u"Send e-mail message to a@example.org"_s);
        EXPECT_EQ(entry[8], c.notice);
        // A failed mail does not stop the second favorite's check, does not leave Run set and is
        // not reported as an error.
        EXPECT_EQ(Due().Run, u"No"_s);
        EXPECT_TRUE(errors.isEmpty());
    }
    // The configured port is used instead of 25; value(0) yields a default message if none was
    // recorded, so the check fails instead of reading past the end.
    EXPECT_EQ(mail.Sent().value(0).port, 587);
    // Sound and message box were turned off above.
    EXPECT_EQ(sink.Sounds(), 0);
    EXPECT_TRUE(sink.Alerts().isEmpty());
}

TEST_F(SchedulerTest, ExitBeforeTheNextFavoriteEndsTheRunAtOnce)
{
    Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    // Asks to exit once the first check has finished, before Pub would start.
    QObject::connect(scheduler.get(), &Scheduler::checkFinished, [this](quint64) { state->ExitRequested = true; });
    Tick();
    // The timer is stopped once, and only Quiet was listed.
    EXPECT_EQ(timerStops, 1);
    EXPECT_EQ(shares.Listed(), QStringList{u"\\\\10.0.0.1\\Quiet\\"_s});
    // Nothing is recorded or saved, and NextCheck stays at the fixture's 09:15:00.
    EXPECT_TRUE(state->History.empty());
    EXPECT_FALSE(QFile::exists(data + u"ostrilo.log"_s));
    EXPECT_FALSE(QFile::exists(data + u"ostrilo.tsk"_s));
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 09:15:00"_s);
    // A later tick stops the timer again and starts no run.
    scheduler->schedulerTick(At(11, 0, 0));
    EXPECT_EQ(timerStops, 2);
    EXPECT_FALSE(scheduler->IsRunning());
}

TEST_F(SchedulerTest, ResultOfADeletedFavoriteIsDropped)
{
    const quint64 doomed = Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    // The same title means the same list file, so only the id tells the two apart.
    const quint64 next = Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s); // same Title, same list file
    QObject::connect(scheduler.get(), &Scheduler::checkStarted, [&](quint64 id) {
        // Removes row 0, the favorite whose check has just started.
        if (id == doomed)
            state->Groups.GroupView(u"Music"_s)->Delete(0);
    });
    Tick();
    // Only the survivor's change is recorded.
    EXPECT_EQ(HistoryEntry(),
              (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Pub\" has been changed! 1 new file(s)"_s,
                           u"\\\\10.0.0.1\\Public\\a.doc"_s}));
    const auto place = state->Groups.FindFavorite(next);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->view->Count(), 1);
    // The survivor keeps its own count, and only its alert is raised.
    EXPECT_EQ(place->view->Item(0).NewCount(), u"1"_s);
    EXPECT_EQ(sink.Alerts(), QStringList{u"Pub@1"_s});
}

TEST_F(SchedulerTest, ManualCheckOfTheSameFavoriteIsWaitedFor)
{
    const quint64 id = Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    bool manualBusy = true;
    // Reports a manual check of this favorite as busy until the flag is cleared.
    scheduler->SetManualCheckQuery([&](quint64 f) { return manualBusy && f == id; });
    scheduler->schedulerTick(At(10, 0, 0));
    // The run has started but waits: no favorite is being checked and nothing was listed.
    EXPECT_TRUE(scheduler->IsRunning());
    EXPECT_FALSE(scheduler->IsChecking(id));
    EXPECT_TRUE(shares.Listed().isEmpty());
    manualBusy = false;
    // Clearing the flag and announcing the end of the manual check lets the run go on; WaitFor
    // then waits for the first finished run.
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
    // Row 1 is Bad, the second favorite added.
    state->Groups.FindFavorite(bad)->view->Item(1).SetCheckedAt(u"yesterday"_s);
    Tick();
    // The message names the favorite, the field and the value.
    EXPECT_EQ(errors, QStringList{u"Bad: CheckedAt: 'yesterday' is not a valid date and time"_s});
    EXPECT_EQ(HistoryEntry(), (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Quiet\" is not changed"_s}));
    EXPECT_EQ(Due().Run, u"No"_s);
    // NextCheck is still set from the end: 10:00:05 plus 15 minutes.
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 10:15:05"_s);
    // Neither Bad's share nor the one after it was listed.
    EXPECT_EQ(shares.Listed(), QStringList{u"\\\\10.0.0.1\\Quiet\\"_s});

    // A malformed Interval: reported once; not run again every second, but again once the schedule changes.
    errors.clear();
    state->Groups.FindFavorite(bad)->view->Item(1).SetCheckedAt(u"2026-05-06 09:00:00"_s);
    state->Tasks.At(1).Interval = u"x"_s;
    // Due again, with an Interval that cannot be read.
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
    Tick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"Interval: \"x\" is not a valid integer value"_s)) << errors[0].toStdString();
    EXPECT_EQ(Due().Run, u"No"_s);
    const int runs = finished;
    // NextCheck is still in the past, yet these ticks start no run and add no error.
    scheduler->schedulerTick(At(10, 0, 1));
    scheduler->schedulerTick(At(10, 0, 2));
    EXPECT_EQ(finished, runs);
    EXPECT_EQ(errors.size(), 1);
    state->Tasks.At(1).Interval = u"15"_s;
    // Changing Interval lets the task run again.
    Tick(At(10, 0, 3));
    EXPECT_EQ(finished, runs + 1);

    // A malformed HistoryMaximum: the entry is kept and saved, the error reported once.
    errors.clear();
    // An empty Maximum entries setting.
    state->settings.HistoryMaximum = QString();
    state->Tasks.At(1).NextCheck = u"2026-05-06 09:15:00"_s;
    Tick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(u"Maximum entries"_s)) << errors[0].toStdString();
    TreeNodes onDisk;
    ASSERT_TRUE(LoadTreeFile(&onDisk, data + u"ostrilo.log"_s));
    // The entry is not dropped: the file holds as many entries as memory.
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
    // The port error is the only error; no mail line follows Bad's change, and no message is sent.
    EXPECT_EQ(errors, QStringList{u"SMTP port: 'smtp' is not a valid integer value"_s});
    EXPECT_EQ(HistoryEntry(),
              (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Quiet\" is not changed"_s,
                           u"\"Bad\" has been changed! 1 new file(s)"_s, u"\\\\10.0.0.1\\Public\\a.doc"_s}));
    EXPECT_TRUE(mail.Sent().isEmpty());
    EXPECT_EQ(Due().Run, u"No"_s);

    // An unreadable NextCheck is reported once, not every tick.
    errors.clear();
    state->Tasks.At(1).NextCheck = u"soon"_s;
    // Two ticks with the same unreadable NextCheck add only one error between them.
    scheduler->schedulerTick(At(10, 0, 4));
    scheduler->schedulerTick(At(10, 0, 5));
    EXPECT_EQ(errors.size(), 1);
}
