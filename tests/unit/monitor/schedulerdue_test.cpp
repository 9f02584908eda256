// When the scheduler runs a task: the due rules, clock changes, schedules that cannot advance, and the editor's
// changes during a run.

#include "app/texts.h"
#include "eventloop.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "schedulerfixture.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace schedulertest;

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
