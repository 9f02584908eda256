// The scan session: a run on its threads, the tree it builds and saves, its start, stop, clear and end.

#include "discovery/scan.h"
#include "eventloop.h"
#include "scanfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace scantest;

class ScanSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
    }

    QString FilePath() const { return data + ScanSession::FileName; }
    QByteArray FileBytes() const
    {
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString data;
    Lan lan;
    TreeNodes tree;
};

TEST_F(ScanSessionTest, ScanBuildsTreeAndSavesIt)
{
    lan.network.Answers({u"10.0.0.2"_s, u"10.0.0.7"_s});
    ScanSession session(&tree, data, lan.services);
    QStringList statuses;
    int finished = 0;
    bool saved = false;
    QObject::connect(&session, &ScanSession::StatusChanged, [&](const QString& text) { statuses.append(text); });
    QObject::connect(&session, &ScanSession::Finished, [&](bool s, const QString&) {
        ++finished;
        saved = s;
    });
    ScanOptions options;
    options.scanNetBios = false;
    ASSERT_TRUE(session.Start(u"10.0.0.1-10.0.0.20"_s, options));
    EXPECT_TRUE(session.Running());
    EXPECT_FALSE(session.Start(u"10.0.0.1-10.0.0.20"_s, options)); // one run at a time
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_FALSE(session.Running());
    EXPECT_TRUE(saved);

    QStringList roots = Shape(tree);
    roots.sort();
    EXPECT_EQ(roots, (QStringList{u"10.0.0.2 - FILESRV"_s, u"10.0.0.7"_s}));
    TreeNodes reloaded;
    ASSERT_TRUE(LoadTreeFile(&reloaded, FilePath()));
    EXPECT_EQ(Shape(reloaded), Shape(tree));
    EXPECT_EQ(session.ProbedCount(), 20);
    EXPECT_EQ(session.OnlineCount(), 2);
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_TRUE(statuses.filter(u"Online 2 of "_s).size() == 1) << statuses.join(u',').toStdString();
}

TEST_F(ScanSessionTest, NothingFoundKeepsTheFile)
{
    const TreeNodes old{{u"10.9.9.9"_s, {}}};
    ASSERT_TRUE(SaveTreeFile(old, FilePath()));
    const QByteArray before = FileBytes();
    tree = old;
    ScanSession session(&tree, data, lan.services);
    int finished = 0;
    bool saved = true;
    QObject::connect(&session, &ScanSession::Finished, [&](bool s, const QString&) {
        ++finished;
        saved = s;
    });
    ASSERT_TRUE(session.Start(u"10.0.0.100-10.0.0.120"_s, {}));
    EXPECT_TRUE(tree.empty());
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_FALSE(saved);
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(FileBytes(), before);

    // An inverted or unreadable range runs and ends with nothing probed.
    for (const QString& range : {u"10.0.0.20-10.0.0.10"_s, u"nonsense"_s}) {
        ASSERT_TRUE(session.Start(range, {}));
        ASSERT_TRUE(WaitFor([&] { return finished == 2; }));
        EXPECT_EQ(session.ProbedCount(), 0);
        EXPECT_EQ(FileBytes(), before);
        finished = 1;
    }
}

TEST_F(ScanSessionTest, ProbingByTcpShowsNoticeAndSendsSmallSlices)
{
    const QString notice = u"ICMP not permitted: probing by TCP"_s;
    lan.network.SetEchoNotice(notice).Answers({u"10.0.1.7"_s});
    ScanSession session(&tree, data, lan.services);
    QStringList statuses;
    int finished = 0;
    QObject::connect(&session, &ScanSession::StatusChanged, [&](const QString& text) { statuses.append(text); });
    QObject::connect(&session, &ScanSession::Finished, [&](bool, const QString&) { ++finished; });
    ScanOptions options;
    options.scanNetBios = false;
    ASSERT_TRUE(session.Start(u"10.0.0.0-10.0.3.255"_s, options));
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0], notice);
    EXPECT_TRUE(statuses[1].startsWith(u"Online 1 of "_s)) << statuses[1].toStdString();
    size_t total = 0;
    for (const auto& batch : lan.network.Batches()) {
        EXPECT_LE(batch.size(), size_t(kTcpEchoBatch));
        total += batch.size();
    }
    EXPECT_EQ(total, 1024u);
    EXPECT_EQ(Shape(tree), QStringList{u"10.0.1.7"_s});
}

TEST_F(ScanSessionTest, StartRefusedWithoutNetworkOrRange)
{
    ScanSession session(&tree, data, lan.services);
    tree = {{u"kept"_s, {}}};
    EXPECT_FALSE(session.Start(QString(), {}));
    lan.network.SetLocalAddress({}); // no address: "127.0.0.1"
    EXPECT_FALSE(session.Start(u"10.0.0.1-10.0.0.2"_s, {}));
    lan.network.SetLocalAddress(u"127.0.0.1"_s);
    EXPECT_FALSE(session.Start(u"10.0.0.1-10.0.0.2"_s, {}));
    EXPECT_EQ(Shape(tree), QStringList{u"kept"_s});
    EXPECT_TRUE(lan.network.Batches().empty());
}

TEST_F(ScanSessionTest, ClearDuringRunDropsHostsHandedOverBefore)
{
    // Two threads, one address each: 10.0.0.2 is handed over at once, 10.0.0.3 is held inside its name lookup.
    lan.network.Answers({u"10.0.0.2"_s, u"10.0.0.3"_s});
    lan.network.Named(u"10.0.0.3"_s, u"LATE"_s);
    QSemaphore release;
    lan.network.OnReverseName([&](quint32 address) {
        if (address == Ip("10.0.0.3"))
            release.tryAcquire(1, 5000);
    });
    ScanSession session(&tree, data, lan.services);
    int finished = 0;
    QObject::connect(&session, &ScanSession::Finished, [&](bool, const QString&) { ++finished; });
    ScanOptions options;
    ASSERT_TRUE(session.Start(u"10.0.0.2-10.0.0.3"_s, options));

    // 10.0.0.2 is on its way to the UI thread, not yet added: Clear comes first.
    const QDeadlineTimer deadline(5000);
    while (session.OnlineCount() < 1 && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_EQ(session.OnlineCount(), 1);
    ASSERT_TRUE(session.Clear());
    EXPECT_EQ(FileBytes(), QByteArray());
    release.release();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));

    EXPECT_EQ(Shape(tree), QStringList{u"10.0.0.3 - LATE"_s});
    TreeNodes reloaded;
    ASSERT_TRUE(LoadTreeFile(&reloaded, FilePath()));
    EXPECT_EQ(Shape(reloaded), QStringList{u"10.0.0.3 - LATE"_s});
}

TEST_F(ScanSessionTest, StopEndsRunAndSavesPartialTree)
{
    lan.network.Answers({u"10.0.0.2"_s});
    ScanSession* session = new ScanSession(&tree, data, lan.services);
    int finished = 0;
    QObject::connect(session, &ScanSession::Finished, [&](bool, const QString&) { ++finished; });
    const QString held = u"\\\\10.0.0.2\\Public\\a\\"_s;
    QSemaphore stopped;
    lan.shares.OnList([&](const QString& folder) {
        if (folder == held) {
            // Stop is pressed (on the UI thread) while the walk lists "a"; the listing answers once it was.
            QMetaObject::invokeMethod(
                session,
                [&stopped, session] {
                    session->Stop();
                    stopped.release();
                },
                Qt::QueuedConnection);
            stopped.tryAcquire(1, 5000);
        }
    });
    ASSERT_TRUE(session->Start(u"10.0.0.1-10.0.0.50"_s, {}));
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    // The walk had reached "a" when Stop came, and listed nothing after it: not "a\b", not "c", not "Music".
    const QStringList listed = lan.shares.Listed();
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.last(), held);
    EXPECT_EQ(Shape(tree), (QStringList{u"10.0.0.2 - FILESRV"_s, u"  Public"_s, u"    a"_s}));
    TreeNodes reloaded;
    ASSERT_TRUE(LoadTreeFile(&reloaded, FilePath()));
    EXPECT_EQ(Shape(reloaded), Shape(tree));
    delete session;
}

TEST_F(ScanSessionTest, DestroyingSessionStopsTheRun)
{
    lan.network.Answers({u"10.0.0.2"_s});
    auto session = std::make_unique<ScanSession>(&tree, data, lan.services);
    // From the third listing on, each waits for a step the test gives (2 s at most, then it goes on without
    // one), so the walk is deep in its share when the session goes, and can go only a few folders deeper by itself.
    std::atomic<int> lists{0};
    QSemaphore listed;
    QSemaphore steps;
    lan.shares.OnList([&](const QString&) {
        const int n = ++lists;
        listed.release();
        if (n >= 3)
            steps.tryAcquire(1, 2000);
    });
    lan.shares.EveryOtherFolderHolds(u"a"_s); // a walk down a\a\a\... that only the depth bound would end
    ASSERT_TRUE(session->Start(u"10.0.0.2-10.0.0.2"_s, {}));
    ASSERT_TRUE(listed.tryAcquire(3, 5000)); // the walk has begun: Public, a, a\a
    steps.release(4);
    session.reset();
    // The destructor waited for the walk, which ended within its steps instead of going on to the depth bound.
    EXPECT_GE(lists, 3);
    EXPECT_LE(lists, 3 + 4 + 1);
}
