#include "discovery/ftpaccess.h"
#include "support/fakeftp.h"

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeFtpServer;

namespace {

// What a walk handed over, a line per folder and entry, and how it ended.
QStringList Walked(FtpSession& session, const FtpWalkSessions& more, WalkLimits limits = {}, const QString& stopAt = {})
{
    QStringList lines;
    const WalkResult result = WalkFtpTree(
        session, u"/pub/"_s,
        [&](const QString& path, const QList<FtpEntry>& entries, bool listed) {
            lines.append((listed ? u"D "_s : u"X "_s) + path);
            for (const FtpEntry& entry : entries)
                lines.append((entry.isFolder ? u"  d "_s : u"  f "_s) + entry.name);
            return path != stopAt;
        },
        limits, more);
    lines.append(u"end "_s + QString::number(int(result)));
    return lines;
}

::testing::AssertionResult SameLines(const QStringList& actual, const QStringList& expected)
{
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i, u"<none>"_s);
        const QString e = expected.value(i, u"<none>"_s);
        if (a != e)
            return ::testing::AssertionFailure()
                   << "line " << i << ": " << a.toStdString() << " instead of " << e.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// 40 folders in three levels below /pub/ (the third named in Latin-1), four files each.
void MakeTree(FakeFtpServer& server)
{
    server.Tree(u"/pub/"_s, 3, 3, 4);
}

} // namespace

// Walks that list ahead on several sessions hand over what a walk on its one session does, also where the server
// takes fewer sessions (refused at login, or at the first listing), under caps, a stop, and a session lost midway.
TEST(FtpWalkSessionsTest, SeveralSessionsHandOverWhatOneSessionDoes)
{
    struct Case
    {
        const char* name;
        int walkSessions;
        int serverTakes;
        bool refusesAtFirstListing;
        WalkLimits limits;
        QString stopAt;
        QString losesConnection;
        QString losesConnectionOnce; // the walk lists it again on a fresh session: as if nothing happened
    };
    const Case cases[] = {
        {"four", 4, 4, false, {}, {}, {}},
        {"server takes two", 4, 2, false, {}, {}, {}},
        {"server takes one", 4, 1, false, {}, {}, {}},
        {"server loses the extra ones at their first listing", 4, 1, true, {}, {}, {}},
        {"connector allows one", 1, 4, false, {}, {}, {}},
        {"depth cap", 4, 4, false, {.maxDepth = 2, .maxEntries = kMaxWalkEntries}, {}, {}},
        {"entry cap", 4, 4, false, {.maxDepth = kMaxWalkDepth, .maxEntries = 50}, {}, {}},
        {"stop", 4, 4, false, {}, u"/pub/d1/"_s, {}},
        {"session lost", 4, 4, false, {}, {}, u"/pub/d1/f\u00E92/"_s},
        {"session dropped once", 4, 4, false, {}, {}, {}, u"/pub/d1/f\u00E92/"_s},
        {"first folder dropped once", 4, 4, false, {}, {}, {}, u"/pub/"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFtp one;
        FakeFtpServer& alone = one.Server(u"srv"_s);
        MakeTree(alone);
        if (!c.losesConnection.isEmpty())
            alone.LosesConnectionAt(c.losesConnection);
        const QStringList expected = Walked(*one.ConnectFtp(u"srv"_s, FtpLogin{}), {}, c.limits, c.stopAt);
        ASSERT_GT(expected.size(), 20);
        if (!c.losesConnection.isEmpty()) {
            EXPECT_TRUE(expected.contains(u"X "_s + c.losesConnection));
            EXPECT_EQ(expected.last(), u"end "_s + QString::number(int(WalkResult::Failed)));
        }

        FakeFtp ftp;
        ftp.WalkOnSessions(c.walkSessions);
        FakeFtpServer& server = ftp.Server(u"srv"_s);
        MakeTree(server);
        server.TakesSessions(c.serverTakes);
        if (!c.losesConnection.isEmpty())
            server.LosesConnectionAt(c.losesConnection);
        if (!c.losesConnectionOnce.isEmpty())
            server.LosesConnectionOnceAt(c.losesConnectionOnce);
        if (c.refusesAtFirstListing)
            server.LosesExtraSessionsAtFirstListing();
        const FtpLogin login{u"ftpuser"_s, u"pw"_s, true};
        const std::unique_ptr<FtpSession> session = ftp.ConnectFtp(u"srv"_s, login);
        EXPECT_TRUE(SameLines(Walked(*session, {&ftp, u"srv"_s, login, {}}, c.limits, c.stopAt), expected));

        const bool ownOpen = session->IsOpen();
        EXPECT_EQ(server.OnceLossesPending(), 0);  // the fault did happen
        EXPECT_EQ(server.Live(), ownOpen ? 1 : 0); // the extra sessions are closed at the end of the walk
        EXPECT_LE(server.MostLive(), std::min(c.walkSessions, kMaxFtpWalkSessions));
        const QStringList logins = ftp.Logins();
        for (const QString& user : logins)
            EXPECT_EQ(user, login.user);
        if (c.walkSessions == 1) {
            EXPECT_EQ(logins.size(), 1);
        } else {
            EXPECT_GE(logins.size(), 2); // more sessions were asked for
            if (c.serverTakes >= 2) {
                EXPECT_GE(server.MostLive(), 2);
            }
        }
        if (c.refusesAtFirstListing) {
            const QHash<int, QStringList> listedBy = server.ListedBy();
            for (auto it = listedBy.cbegin(); it != listedBy.cend(); ++it) {
                if (it.key() > 1) {
                    EXPECT_EQ(it->size(), 1) << "session " << it.key();
                }
            }
        }
    }
}

// Several sessions do list at once when the server takes them.
TEST(FtpWalkSessionsTest, FoldersAreListedOnSeveralSessions)
{
    FakeFtp ftp;
    ftp.WalkOnSessions(4);
    FakeFtpServer& server = ftp.Server(u"srv"_s).Tree(u"/pub/"_s, 6, 2, 2);
    // The first session lists the first-level folders only once another session has listed a folder.
    for (int w = 0; w < 6; ++w)
        server.HoldsFirstSessionAt(u"/pub/d"_s + QString::number(w) + u'/');
    const std::unique_ptr<FtpSession> session = ftp.ConnectFtp(u"srv"_s, FtpLogin{});
    int handedOver = 0;
    EXPECT_EQ(WalkFtpTree(*session, u"/pub/"_s,
                          [&](const QString&, const QList<FtpEntry>&, bool listed) {
                              handedOver += listed ? 1 : 0;
                              return true;
                          },
                          {}, {&ftp, u"srv"_s, {}, {}}),
              WalkResult::Complete);
    EXPECT_EQ(handedOver, 1 + 6 + 36);
    EXPECT_GT(server.OthersListed(), 0);
}

// Stop while every session waits on the server: the walk ends at once, and the extra sessions are closed.
TEST(FtpWalkSessionsTest, StopEndsAWalkWhoseSessionsAllWait)
{
    FakeFtp ftp;
    ftp.WalkOnSessions(4);
    FakeFtpServer& server = ftp.Server(u"srv"_s).Tree(u"/pub/"_s, 8, 1, 1);
    for (int w = 0; w < 8; ++w)
        server.StallsAt(u"/pub/d"_s + QString::number(w) + u'/');
    std::atomic<bool> stop{false};
    const std::function<bool()> stopped = [&] { return stop.load(); };
    const std::unique_ptr<FtpSession> session = ftp.ConnectFtp(u"srv"_s, FtpLogin{});
    session->SetStop(stopped);
    QElapsedTimer sinceStop;
    std::thread stopper([&] {
        server.WaitUntilStalled(3, 10000);
        EXPECT_GE(server.Stalled(), 3);
        sinceStop.start();
        stop = true;
    });
    const WalkResult result =
        WalkFtpTree(*session, u"/pub/"_s, [&](const QString&, const QList<FtpEntry>&, bool) { return !stopped(); }, {},
                    {&ftp, u"srv"_s, {}, stopped});
    stopper.join();
    EXPECT_EQ(result, WalkResult::Stopped);
    EXPECT_LT(sinceStop.elapsed(), 2000);
    EXPECT_FALSE(session->IsOpen()); // stopped in a listing
    EXPECT_EQ(server.Live(), 0);     // the extra sessions are closed too
    EXPECT_EQ(server.Stalled(), 0);
}
