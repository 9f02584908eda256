// The SMB worker processes: stalled calls end at their deadline or at Stop and hold no other server, a killed
// worker is replaced, the login stays off the command line, names are resolved first, and walks go over several.

#include "discovery/shareaccess.h"
#include "discovery/stopscope.h"
#include "monitor/foldercheck.h"
#include "platform/smbaccess.h"
#include "silentserver.h"
#include "smbfixture.h"
#include "testnet.h"

#include <QDir>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace smbtest;

namespace {

// Waits, bounded, until `done` holds.
bool Eventually(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool ProcessExists(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

// libsmbclient gives each request its own time-out and cannot be interrupted inside one; the worker holding a
// stalled call is killed at the call's deadline or at Stop, whichever comes first, and nothing of it is left.
// Needs only loopback.
TEST(SmbWorkers, AStalledCallEndsAtItsDeadlineOrAtStop)
{
    struct Case
    {
        const char* name;
        int listingMs;
        bool stop;
        qint64 atMostMs; // from the deadline's start, or from Stop
    };
    const Case cases[] = {
        {"deadline", 1500, false, 1500 + 1500},
        {"stop", 60000, true, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentServer server;
        ASSERT_NE(server.port(), 0);
        SmbOptions options = Guest(30000); // libsmbclient alone would wait 30 s for the server's answer
        options.port = server.port();
        options.listingMs = c.listingMs;
        SmbShareAccess access(options);
        std::atomic<bool> stop{false};
        std::atomic<qint64> endedAfterMs{-1};
        ListStatus status = ListStatus::Ok;
        QElapsedTimer clock;
        clock.start();
        std::thread call([&] {
            const StopScope scope(&stop);
            QList<ShareEntry> entries;
            status = access.ListFolder(u"\\\\127.0.0.1\\share\\"_s, &entries);
            endedAfterMs = clock.elapsed();
        });
        ASSERT_TRUE(Eventually([&] { return !access.WorkerIds().isEmpty() && server.accepted() >= 2; }));
        const QList<pid_t> workers = access.WorkerIds();
        qint64 from = 0;
        if (c.stop) {
            from = clock.elapsed();
            stop = true;
        }
        call.join();
        EXPECT_EQ(status, ListStatus::Failed);
        EXPECT_LE(endedAfterMs - from, c.atMostMs);
        EXPECT_TRUE(access.WorkerIds().isEmpty());
        for (pid_t pid : workers)
            EXPECT_FALSE(ProcessExists(pid)) << pid;
    }
}

// Calls stalled on one server hold only their own workers: a listing of srv1 and a check of a favorite there
// take their normal time, and end well before the stalled calls, which then end at Stop.
TEST(SmbWorkers, CallsStalledOnOneServerDoNotHoldAnother)
{
    RequireTestNet();
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    SmbOptions stalledOptions = Guest(30000);
    stalledOptions.port = server.port();
    SmbShareAccess stalled(stalledOptions);
    SmbShareAccess access(Guest());
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::vector<std::thread> hung;
    for (int i = 0; i < kMaxSmbWorkers; ++i) {
        hung.emplace_back([&] {
            const StopScope scope(&stop);
            QList<ShareEntry> entries;
            stalled.ListFolder(u"\\\\127.0.0.1\\share\\"_s, &entries);
            ++ended;
        });
    }
    ASSERT_TRUE(Eventually([&] { return stalled.WorkerIds().size() == kMaxSmbWorkers; }));

    QElapsedTimer clock;
    clock.start();
    QList<ShareEntry> entries;
    EXPECT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    EXPECT_TRUE(Find(entries, u"readme.txt"_s));
    QStringList found;
    EXPECT_TRUE(SearchNewShareFiles(access, kPublic, u"*.txt"_s, QDateTime::fromSecsSinceEpoch(0), &found));
    EXPECT_TRUE(found.contains(kPublic + u"readme.txt"_s));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(ended, 0);

    clock.restart();
    stop = true;
    for (std::thread& t : hung)
        t.join();
    EXPECT_LE(clock.elapsed(), 2000);
}

// A worker that dies, idle or in the middle of a call, fails at most that call; the next call gets a new worker.
// Killing every worker at once (as the program's end does) ends the calls in flight at once.
TEST(SmbWorkers, AKilledWorkerIsReplacedAndTheNextCallSucceeds)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    const QList<pid_t> first = access.WorkerIds();
    ASSERT_EQ(first.size(), 1);
    ::kill(first.front(), SIGKILL);
    EXPECT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    EXPECT_TRUE(Find(entries, u"readme.txt"_s));
    EXPECT_FALSE(access.WorkerIds().contains(first.front()));

    SilentServer server;
    ASSERT_NE(server.port(), 0);
    SmbOptions stalledOptions = Guest(30000);
    stalledOptions.port = server.port();
    SmbShareAccess stalled(stalledOptions);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all killed" : "its worker killed");
        ListStatus status = ListStatus::Ok;
        std::thread call([&] {
            QList<ShareEntry> none;
            status = stalled.ListFolder(u"\\\\127.0.0.1\\share\\"_s, &none);
        });
        ASSERT_TRUE(Eventually([&] { return stalled.WorkerIds().size() == 1; }));
        QElapsedTimer clock;
        clock.start();
        if (all)
            SmbShareAccess::KillAllWorkers();
        else
            ::kill(stalled.WorkerIds().front(), SIGKILL);
        call.join();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(status, ListStatus::Failed);
        EXPECT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    }
}

// The login goes to a worker over its socket only, never on its command line or in its environment.
TEST(SmbWorkers, TheLoginIsNeitherOnTheCommandLineNorInTheEnvironment)
{
    RequireTestNet();
    SmbShareAccess access(WithLogin());
    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(u"\\\\198.18.0.2\\Private\\"_s, &entries), ListStatus::Ok);
    const QList<pid_t> workers = access.WorkerIds();
    ASSERT_EQ(workers.size(), 1);
    for (const char* what : {"cmdline", "environ"}) {
        const QByteArray seen = ReadDiskFile(u"/proc/%1/%2"_s.arg(workers.front()).arg(QLatin1StringView(what)));
        EXPECT_FALSE(seen.isEmpty()) << what;
        EXPECT_FALSE(seen.contains(testnet::kSmbPassword.toUtf8())) << what;
    }
}

// Names are resolved by the program (hosts file, DNS, then NetBIOS) and libsmbclient is handed the address: a name
// known only to NetBIOS reaches its host, one that nobody knows fails at once instead of after libsmbclient's own
// lookups.
TEST(SmbWorkers, NamesAreResolvedBeforeAWorkerIsAsked)
{
    RequireTestNet();
    SmbShareAccess access(WithLogin());
    for (const QString& name : {testnet::kSrv1HostName, testnet::kSrv1NetbiosName}) {
        QList<ShareEntry> entries;
        EXPECT_EQ(access.ListFolder(u"\\\\"_s + name + u"\\Private\\"_s, &entries), ListStatus::Ok)
            << name.toStdString();
    }
    SmbShareAccess fresh(Guest());
    QElapsedTimer clock;
    clock.start();
    QList<ShareEntry> entries;
    EXPECT_EQ(fresh.ListFolder(u"\\\\NOSUCHHOST\\Public\\"_s, &entries), ListStatus::NotFound);
    EXPECT_TRUE(fresh.EnumerateShares(u"NOSUCHHOST"_s).isEmpty());
    EXPECT_LT(clock.elapsed(), 2 * 1000 + 1000);
    EXPECT_TRUE(fresh.WorkerIds().isEmpty());
}

// A walk over several workers lists folders ahead of it in parallel and gives exactly what a walk over one gives:
// the same files and folders, in the same order.
TEST(SmbWorkers, WalksOverSeveralWorkersGiveWhatOneGives)
{
    RequireTestNet();
    ScratchFolder scratch(u"Public"_s, u"tree"_s);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 4; ++j) {
            const QString dir = scratch.disk + u"/d%1/e%2"_s.arg(i).arg(j);
            ASSERT_TRUE(QDir().mkpath(dir));
            WriteDiskFile(dir + u"/f.txt"_s, "x");
        }
        WriteDiskFile(scratch.disk + u"/d%1/top.txt"_s.arg(i), "y");
    }
    const QString root = kPublic + scratch.name + u'\\';
    auto walk = [&](SmbShareAccess& access) {
        QStringList lines;
        EXPECT_EQ(WalkShareFiles(access, root, [&](const QString& path, const ShareEntry&) { lines.append(path); }),
                  WalkResult::Complete);
        EXPECT_EQ(WalkShareFolders(
                      access, root, QString(),
                      [&](const QString& parent, const QString& name) {
                          const QString path = parent + u'\\' + name;
                          lines.append(u"folder "_s + path);
                          return path;
                      },
                      [] { return false; }),
                  WalkResult::Complete);
        return lines;
    };
    SmbShareAccess one(Guest(), 1);
    SmbShareAccess several(Guest());
    const QStringList sequential = walk(one);
    EXPECT_EQ(sequential.size(), 6 * 4 + 6 + 6 * 5);
    EXPECT_EQ(walk(several), sequential);
    EXPECT_EQ(one.WorkerIds().size(), 1);
    EXPECT_GT(several.WorkerIds().size(), 1);
}
