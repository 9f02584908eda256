/*
 * Builds one scheduler world per test. SetUp pins the process to Berlin time and creates a
 * ProgramState in a temporary folder with two groups and two tasks. It then scripts the fake
 * network, shares and FTP server, and wires a Scheduler to those fakes and to a clock the test
 * sets. The scheduler's signals feed the errors, finished and timerStops counters. Tests add
 * favorites with Add, drive a run with Tick or the scheduler's start calls, and read the outcome
 * back through HistoryEntry and Due.
 */
#pragma once

// The scheduler tests' clock (Europe/Berlin, a Wednesday in May), their tasks, and a scheduler over fake servers with
// what it reported.

#include "app/textlist.h"
#include "eventloop.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets gtest print QString values as quoted text in failed expectations.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace schedulertest {

using namespace Qt::StringLiterals;
using namespace testsupport;

// Runs at static initialization in each translation unit that includes this header, so local times
// built by At follow Berlin rules before any test body runs; SetUp asserts it so no test runs
// without it.
const bool zoneFixed = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

// Local wall-clock time on the fixed date; At(10, 0, 0) shows up in task and history text as
// "2026-05-06 10:00:00".
inline QDateTime At(int h, int m, int s)
{
    return QDateTime(QDate(2026, 5, 6), QTime(h, m, s)); // a Wednesday
}

// A task due every interval minutes on all seven days, last checked at 09:00; passing "Manually"
// as nextCheck gives the manual task.
inline TTask Task(const QString& name, const QString& nextCheck, const QString& interval = u"15"_s)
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
        // Ends with a slash so file names append directly, as in data + "ostrilo.grp".
        data = dir.path() + u'/';
        state = std::make_unique<ProgramState>(data);
        // Groups are loaded and their views created before any Add, which looks a view up by group
        // name.
        ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s}));
        ASSERT_TRUE(state->Groups.LoadGroups());
        ASSERT_TRUE(state->Groups.CreateGroupViews());
        // Index 0 is the manual task; index 1, the one Due returns, is overdue at any tick after
        // 09:15.
        state->Tasks.Append(Task(u"Manually"_s, u"Manually"_s));
        state->Tasks.Append(Task(u"Every 15 min"_s, u"2026-05-06 09:15:00"_s));
        state->settings.HistoryMaximum = u"50"_s;

        // 10.0.0.3 answers but has no FTP server.
        net.Answers({u"10.0.0.1"_s, u"10.0.0.2"_s, u"10.0.0.3"_s}).SetLocalAddress(u"192.168.1.10"_s);
        // Public holds a file written at 09:30, after the favorites' 09:00 time, and one from
        // 08:00; Quiet holds only the older one.
        shares
            .Folder(u"\\\\10.0.0.1\\Public\\"_s,
                    {ShareFile(u"a.doc"_s).WrittenAt(At(9, 30, 0)), ShareFile(u"old.doc"_s).WrittenAt(At(8, 0, 0))})
            .Folder(u"\\\\10.0.0.1\\Quiet\\"_s, {ShareFile(u"old.doc"_s).WrittenAt(At(8, 0, 0))});
        ftp.Server(u"10.0.0.2"_s).Folder(u"/pub/"_s, {FtpFile(u"n.txt"_s).WrittenAt(At(9, 30, 0))});

        // The fakes and state are declared before scheduler, so they are destroyed after it and
        // outlive every pointer it holds.
        scheduler = std::make_unique<Scheduler>(*state, Scheduler::Services{&net, &shares, &ftp, &mail}, &sink);
        // The clock stays at 10:00:05 while ticks pass 10:00:00, so a run's heading takes the
        // tick's time while LastCheck and NextCheck take the clock's, e.g. 10:00:05 and 10:15:05
        // for a 15-minute task.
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
        // The item just appended is the last one, so this Id is that favorite's.
        return view->Item(view->Count() - 1).Id;
    }

    // One tick at 10:00:00, then the run to its end.
    void Tick(const QDateTime& now = At(10, 0, 0))
    {
        // Counting from the runs already finished lets Tick be called more than once; a tick that
        // starts nothing ends the wait at once because IsRunning is false.
        const int before = finished;
        scheduler->schedulerTick(now);
        ASSERT_TRUE(WaitFor([&] { return finished > before || !scheduler->IsRunning(); }));
    }

    // Empty for an index past the history; otherwise the entry's own line followed by its direct
    // children's lines.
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

} // namespace schedulertest
