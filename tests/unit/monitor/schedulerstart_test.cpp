// Runs started by a caller rather than the tick (the command line's check): a task now, some favorites of a task,
// the next due task but for some; and the report of each favorite they give.

#include "app/textlist.h"
#include "schedulerfixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace schedulertest;

namespace {

// Shortens a report for comparison: skipped takes precedence over the outcome, Changed lists the
// new file paths joined by commas, and an outcome outside the four cases gives an empty string.
QString Result(const FavoriteReport& r)
{
    if (r.skipped)
        return u"skipped"_s;
    switch (r.outcome) {
    case CheckOutcome::HostDown:
        return u"down"_s;
    case CheckOutcome::NotAccessible:
        return u"inaccessible"_s;
    case CheckOutcome::NotChanged:
        return u"same"_s;
    case CheckOutcome::Changed:
        return u"new:"_s + r.newFiles.join(u',');
    }
    return {};
}

} // namespace

class StartedRunTest : public SchedulerTest
{
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        // Each checked favorite becomes one line in emission order, e.g. "Music/Quiet@Every 15 min
        // same", with " mail: " and the error appended only when mailing failed.
        QObject::connect(scheduler.get(), &Scheduler::favoriteChecked, [this](const FavoriteReport& r) {
            reports.append(r.group + u'/' + r.title + u'@' + r.task + u' ' + Result(r) +
                           (r.mailError.isEmpty() ? QString() : u" mail: "_s + r.mailError));
        });
        // One list of notices per recorded run.
        QObject::connect(scheduler.get(), &Scheduler::runRecorded,
                         [this](quint64, const QStringList& notices) { recorded.append(notices); });
    }

    // before is how many runs had finished already: 0 for a test's first run, 1 for its second.
    void WaitForEnd(int before)
    {
        ASSERT_TRUE(WaitFor([&] { return finished > before; }));
    }

    QStringList reports;
    QList<QStringList> recorded;
};

TEST_F(StartedRunTest, ATaskRunNowReportsEachFavoriteAsItsHistoryEntrySays)
{
    // Mail is turned on against a mailer that cannot connect, so the changed favorite's report
    // carries the mail error.
    state->settings.NotifyEmail = true;
    state->settings.MailRecipient = u"a@example.org"_s;
    state->settings.SmtpServer = u"mail.example.org"_s;
    state->settings.SmtpLogin = u"ostrilo"_s;
    state->settings.SmtpPassword = u"pw"_s;
    mail.CannotConnect();
    Add(u"Documents"_s, u"Dead"_s, u"\\\\10.0.0.9\\Public\\"_s);
    Add(u"Documents"_s, u"Skipped"_s, u"\\\\10.0.0.1\\Public\\"_s);
    // Bound to the manual task, this favorite is absent from the reports of the 15-minute task's
    // run.
    Add(u"Documents"_s, u"Other task"_s, u"\\\\10.0.0.1\\Public\\"_s, u"Manually"_s);
    Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    Add(u"Music"_s, u"Ftp gone"_s, u"ftp://10.0.0.3/pub/"_s);

    // Not due before 10:15: run all the same, and the schedule moves on from its end.
    state->Tasks.At(1).NextCheck = u"2026-05-06 10:15:00"_s;
    ASSERT_TRUE(scheduler->StartTask(Due().Id(), At(10, 0, 0)));
    EXPECT_FALSE(scheduler->StartTask(Due().Id(), At(10, 0, 0))) << "a second run while one is in progress";
    WaitForEnd(0);
    const QString mailError = u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s;
    // Reports come in group order, and within a group in the order the favorites were added.
    EXPECT_EQ(reports, (QStringList{
                           u"Documents/Dead@Every 15 min down"_s,
                           u"Documents/Skipped@Every 15 min skipped"_s,
                           u"Music/Pub@Every 15 min new:\\\\10.0.0.1\\Public\\a.doc mail: "_s + mailError,
                           u"Music/Quiet@Every 15 min same"_s,
                           u"Music/Ftp gone@Every 15 min inaccessible"_s,
                       }));
    ASSERT_EQ(recorded.size(), 1);
    // The notices sent with runRecorded match the stored history entry line for line, headed by
    // the start time given to StartTask rather than the clock's time.
    EXPECT_EQ(recorded[0], HistoryEntry());
    EXPECT_EQ(recorded[0].value(0), u"2026-05-06 10:00:00 - [Every 15 min]"_s);
    // The next check counts from the clock at the run's end, 10:00:05 plus 15 minutes, replacing
    // the earlier 10:15:00.
    EXPECT_EQ(Due().NextCheck, u"2026-05-06 10:15:05"_s);
    EXPECT_EQ(Due().LastCheck, u"2026-05-06 10:00:05"_s);
}

TEST_F(StartedRunTest, AManualTaskRunByNameStaysManual)
{
    Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s, u"Manually"_s);
    const TTask& manual = state->Tasks.At(0);
    ASSERT_TRUE(scheduler->StartTask(manual.Id(), At(10, 0, 0)));
    WaitForEnd(0);
    EXPECT_EQ(reports, QStringList{u"Music/Pub@Manually new:\\\\10.0.0.1\\Public\\a.doc"_s});
    // A manual task keeps "Manually" as its next check after running; only LastCheck changes, and
    // Run is back to No.
    EXPECT_EQ(manual.NextCheck, u"Manually"_s);
    EXPECT_EQ(manual.LastCheck, u"2026-05-06 10:00:05"_s);
    EXPECT_EQ(manual.Run, u"No"_s);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
    // The next tick does not take it for a due task.
    QList<quint64> started;
    QObject::connect(scheduler.get(), &Scheduler::runStarted, [&started](quint64 id) { started.append(id); });
    // The 15-minute task, due since 09:15, is the only one started; the manual task that just ran
    // is not.
    scheduler->schedulerTick(At(10, 0, 10));
    EXPECT_EQ(started, QList<quint64>{Due().Id()});
}

TEST_F(StartedRunTest, SomeFavoritesOfATaskLeaveItsScheduleAsItWas)
{
    Add(u"Music"_s, u"Pub"_s, u"\\\\10.0.0.1\\Public\\"_s);
    const quint64 quiet = Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    const quint64 elsewhere = Add(u"Documents"_s, u"Bound elsewhere"_s, u"\\\\10.0.0.1\\Quiet\\"_s, u"Manually"_s);
    const TTask before = Due();

    // An unknown task name and an empty favorite list both start nothing.
    EXPECT_FALSE(scheduler->StartFavorites({quiet}, u"No such task"_s, At(10, 0, 0)));
    EXPECT_FALSE(scheduler->StartFavorites({}, Due().Name, At(10, 0, 0)));
    // A favorite of another task is not checked by this task's run.
    ASSERT_TRUE(scheduler->StartFavorites({quiet, elsewhere}, Due().Name, At(10, 0, 0)));
    WaitForEnd(0);
    // Only the listed favorite of this task is checked: Pub, though bound to the same task, is
    // neither reported nor listed on the shares.
    EXPECT_EQ(reports, QStringList{u"Music/Quiet@Every 15 min same"_s});
    EXPECT_EQ(HistoryEntry(), (QStringList{u"2026-05-06 10:00:00 - [Every 15 min]"_s, u"\"Quiet\" is not changed"_s}));
    EXPECT_EQ(shares.Listed(), QStringList{u"\\\\10.0.0.1\\Quiet\\"_s});
    // Checking some favorites leaves the task's NextCheck, LastCheck and Run as they were and
    // writes no task file.
    EXPECT_EQ(Due().NextCheck, before.NextCheck);
    EXPECT_EQ(Due().LastCheck, before.LastCheck);
    EXPECT_EQ(Due().Run, u"No"_s);
    EXPECT_FALSE(QFile::exists(data + u"ostrilo.tsk"_s)) << "the task file was written for a run of some favorites";
}

TEST_F(StartedRunTest, TheNextDueTaskLeavesOutTheGivenOnes)
{
    // Due at 09:05, this five-minute task is overdue at 10:00 along with the 15-minute one.
    state->Tasks.Append(Task(u"Every 5 min"_s, u"2026-05-06 09:05:00"_s, u"5"_s));
    Add(u"Music"_s, u"Quiet"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    Add(u"Music"_s, u"Five"_s, u"\\\\10.0.0.1\\Quiet\\"_s, u"Every 5 min"_s);
    const quint64 fifteen = Due().Id();
    const quint64 five = state->Tasks.At(2).Id();

    // Leaving out the 15-minute task makes the five-minute one the run; the next call leaves out
    // that one in turn.
    ASSERT_TRUE(scheduler->StartDueTask(At(10, 0, 0), {fifteen}));
    EXPECT_EQ(scheduler->RunningTaskId(), five);
    WaitForEnd(0);
    ASSERT_TRUE(scheduler->StartDueTask(At(10, 0, 0), {five}));
    EXPECT_EQ(scheduler->RunningTaskId(), fifteen);
    WaitForEnd(1);
    // Both ran and moved on: nothing is due now.
    EXPECT_FALSE(scheduler->StartDueTask(At(10, 0, 10)));
    // Each run reports only its own task's favorite, in the order the runs happened.
    EXPECT_EQ(reports, (QStringList{u"Music/Five@Every 5 min same"_s, u"Music/Quiet@Every 15 min same"_s}));
}
