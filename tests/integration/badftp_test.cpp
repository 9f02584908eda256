// The program's FTP client and walks against the bad FTP servers of the test network (see testnet.h): one that
// drips a byte every 2 s, one that invents folders without end. Stop ends whatever they hold within 2 s, the deadlines
// of a listing or a reply as a whole end what nobody stops, the walk caps end an endless tree, and a check of another
// server is not held up by any of them.

#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"
#include "monitor/foldercheck.h"
#include "platform/ftpclient.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "testnet.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;
using testsupport::FakeNetwork;
using testsupport::FakeShares;

namespace {

constexpr int kStopWithinMs = 2000;

FtpLogin Anonymous()
{
    return FtpLogin();
}

// Below, every host answers the echo and has no name (a FakeNetwork): the walks are under test here, not the probes.

// What a walk under test has done so far, for the test thread to wait on instead of sleeping: the folders it has
// listed, and whether it was seen waiting on the server, asking Stop, a second after a step (a connection and
// login, or a listing) began.
class Progress
{
public:
    void BeginStep()
    {
        const std::lock_guard lock(mutex_);
        stepStarted_ = std::chrono::steady_clock::now();
    }
    void Listed()
    {
        const std::lock_guard lock(mutex_);
        ++listings_;
        changed_.notify_all();
    }
    std::function<bool()> Watch(std::function<bool()> stop)
    {
        return [this, stop = std::move(stop)] {
            {
                const std::lock_guard lock(mutex_);
                if (stepStarted_ && std::chrono::steady_clock::now() - *stepStarted_ >= std::chrono::seconds(1))
                    stalled_ = true;
                changed_.notify_all();
            }
            return stop && stop();
        };
    }
    bool WaitUntilStalled(int ms)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stalled_; });
    }
    bool WaitUntilListed(int count, int ms)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return listings_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> stepStarted_;
    int listings_ = 0;
    bool stalled_ = false;
};

// The platform's FTP session, reporting to a Progress.
class WatchedSession : public FtpSession
{
public:
    WatchedSession(std::unique_ptr<FtpSession> inner, Progress& progress)
        : inner_(std::move(inner)), progress_(progress)
    {
    }
    bool ListFolder(const QString& path, QList<FtpEntry>* entries, QString* error) override
    {
        progress_.BeginStep();
        const bool listed = inner_->ListFolder(path, entries, error);
        progress_.Listed();
        return listed;
    }
    bool ListFolderAndId(const QString& path, QList<FtpEntry>* entries, QByteArray* folderId, QString* error) override
    {
        progress_.BeginStep();
        const bool listed = inner_->ListFolderAndId(path, entries, folderId, error);
        progress_.Listed();
        return listed;
    }
    QByteArray FolderId(const QString& path) override { return inner_->FolderId(path); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool Download(const QString& path, const QString& target, const FtpProgress& progress, QString* error) override
    {
        return inner_->Download(path, target, progress, error);
    }
    void SetStop(std::function<bool()> stop) override { inner_->SetStop(progress_.Watch(std::move(stop))); }

private:
    std::unique_ptr<FtpSession> inner_;
    Progress& progress_;
};

class WatchedConnector : public FtpConnector
{
public:
    WatchedConnector(Progress& progress, quint16 port, FtpTimeouts timeouts = {})
        : inner_(timeouts, port), progress_(progress)
    {
    }
    std::unique_ptr<FtpSession> ConnectFtp(const QString& server, const FtpLogin& login, QString* error,
                                           const std::function<bool()>& stop) override
    {
        progress_.BeginStep();
        std::unique_ptr<FtpSession> session = inner_.ConnectFtp(server, login, error, progress_.Watch(stop));
        if (!session)
            return nullptr;
        return std::make_unique<WatchedSession>(std::move(session), progress_);
    }

private:
    PlatformFtpConnector inner_;
    Progress& progress_;
};

CheckRequest FtpCheck(const QString& folder)
{
    CheckRequest request;
    request.favoriteId = 1;
    request.title = u"Bad server"_s;
    request.folder = folder;
    request.checkedAt = QDateTime::fromSecsSinceEpoch(0); // every file is new
    request.startedAt = QDateTime::currentDateTime();
    request.ftpLogin = Anonymous();
    return request;
}

// A walk, a check or a probe of the scan on `connector`, ended by `stop`.
using Operation = std::function<void(FtpConnector& connector, const QString& address, const std::atomic<bool>& stop)>;

void Check(FtpConnector& connector, const QString& address, const std::atomic<bool>& stop)
{
    FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
    const CheckResult result =
        CheckFavorite(FtpCheck(u"ftp://"_s + address + u'/'), CheckServices{&network, nullptr, &connector, &stop});
    EXPECT_EQ(result.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(result.foundFiles.isEmpty());
}

void ProbeRoot(FtpConnector& connector, const QString& address, const std::atomic<bool>& stop)
{
    const QStringList root = ProbeFtpRoot(connector, address, Anonymous(), [&stop] { return stop.load(); });
    EXPECT_LE(root.size(), 1) << root.join(u", "_s).toStdString();
}

// Below the first folder the server lists, as deep as the tree goes.
void DiscoveryWalk(FtpConnector& connector, const QString& address, const std::atomic<bool>& stop)
{
    TreeNode node;
    const WalkResult result = WalkFtpFolders(
        connector, address, testnet::kInventedFolders[0], Anonymous(), &node, [&stop] { return stop.load(); },
        WalkLimits{1'000'000, 1'000'000'000});
    EXPECT_NE(result, WalkResult::Capped);
}

struct StopCase
{
    const char* name;
    QString address;
    quint16 port;
    bool stalls; // Stop comes once the operation waits on the server; else once it has listed 20 folders
    Operation operation;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadServerFtpStop : public ::testing::TestWithParam<StopCase>
{
protected:
    void SetUp() override { RequireTestNet(); }
};

} // namespace

// Stop from another thread, once the operation is seen under way with default deadlines (20 s a reply, 60 s a
// listing) far off: only Stop can end it within 2 s.
TEST_P(BadServerFtpStop, StopEndsTheOperationWithin2s)
{
    const StopCase& c = GetParam();
    Progress progress;
    WatchedConnector connector(progress, c.port);
    std::atomic<bool> stop{false};
    auto done = std::async(std::launch::async, [&] { c.operation(connector, c.address, stop); });
    const bool underWay = c.stalls ? progress.WaitUntilStalled(15000) : progress.WaitUntilListed(20, 15000);
    EXPECT_TRUE(underWay) << (c.stalls ? "never seen waiting on the server and asking Stop"
                                       : "never seen listing 20 folders");
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "ended before Stop";
    QElapsedTimer sinceStop;
    sinceStop.start();
    stop = true;
    const bool ended = done.wait_for(std::chrono::milliseconds(kStopWithinMs)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "still running " << kStopWithinMs << " ms after Stop";
    done.wait(); // the deadlines end it in any case
    RecordProperty("ms_after_stop", int(sinceStop.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(
    Walks, BadServerFtpStop,
    ::testing::Values(
        StopCase{"CheckOfADrippingListing", testnet::kStallAddress, testnet::kDripFtpPort, true, Check},
        StopCase{"CheckOfADrippingGreeting", testnet::kStallAddress, testnet::kDripGreetingFtpPort, true, Check},
        StopCase{"ScanRootOfADrippingListing", testnet::kStallAddress, testnet::kDripFtpPort, true, ProbeRoot},
        StopCase{"ScanRootOfADrippingGreeting", testnet::kStallAddress, testnet::kDripGreetingFtpPort, true, ProbeRoot},
        StopCase{"ScanWalkOfADrippingListing", testnet::kStallAddress, testnet::kDripFtpPort, true, DiscoveryWalk},
        StopCase{"ScanWalkOfInventedFolders", testnet::kEndlessAddress, 21, false, DiscoveryWalk}),
    [](const auto& info) { return std::string(info.param.name); });

// Each byte comes well inside the time-out of one reply; only the deadline of the listing, or of the reply, as a whole
// ends the wait.
TEST(BadServerFtp, DrippingListingAndGreetingEndAtTheirWholeDeadlines)
{
    RequireTestNet();
    FtpTimeouts timeouts;
    timeouts.connectMs = 5000;
    timeouts.replyMs = 4000;
    timeouts.listingMs = 3000;
    ASSERT_LT(testnet::kDripIntervalMs, timeouts.replyMs);
    constexpr int kSlackMs = 1500;

    QString error;
    auto session = FtpClient::Open(testnet::kStallAddress, testnet::kDripFtpPort, Anonymous(), timeouts, &error);
    ASSERT_TRUE(session) << error.toStdString();
    QList<FtpEntry> entries;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(session->ListFolder(u"/pub/"_s, &entries, &error));
    EXPECT_GE(elapsed.elapsed(), timeouts.listingMs - 100);
    EXPECT_LT(elapsed.elapsed(), timeouts.listingMs + kSlackMs);
    EXPECT_EQ(error, u"the listing of /pub/ took longer than 3 s"_s);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_FALSE(session->IsOpen());

    // The check of a favorite there: not accessible, nothing found.
    PlatformFtpConnector connector(timeouts, quint16(testnet::kDripFtpPort));
    FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
    elapsed.restart();
    const CheckResult result = CheckFavorite(FtpCheck(u"ftp://"_s + testnet::kStallAddress + u"/pub/"_s),
                                             CheckServices{&network, nullptr, &connector, nullptr});
    EXPECT_LT(elapsed.elapsed(), timeouts.listingMs + kSlackMs);
    EXPECT_EQ(result.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(result.foundFiles.isEmpty());

    // A greeting that drips ends at the deadline of one reply.
    elapsed.restart();
    EXPECT_FALSE(FtpClient::Open(testnet::kStallAddress, testnet::kDripGreetingFtpPort, Anonymous(), timeouts, &error));
    EXPECT_GE(elapsed.elapsed(), timeouts.replyMs - 100);
    EXPECT_LT(elapsed.elapsed(), timeouts.replyMs + kSlackMs);
    EXPECT_EQ(error, u"the server did not answer in time"_s);
}

namespace {

// The files a check of srv1's "/pub/" found, without what other tests add there for a while.
QStringList WithoutScratch(QStringList files)
{
    files.removeIf([](const QString& f) { return f.contains(u"/scratch-"_s); });
    return files;
}

} // namespace

TEST(BadServerFtp, CheckOnSrv1TakesItsNormalTimeWhileOthersHangOnTheBadServers)
{
    RequireTestNet();
    PlatformFtpConnector srv1;
    FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
    const CheckRequest good = FtpCheck(u"ftp://"_s + testnet::kSrv1Address + u"/pub/"_s);
    QElapsedTimer elapsed;
    elapsed.start();
    const CheckResult alone = CheckFavorite(good, CheckServices{&network, nullptr, &srv1, nullptr});
    const qint64 aloneMs = elapsed.elapsed();
    ASSERT_EQ(alone.outcome, CheckOutcome::Changed);

    // One hanging operation on each bad FTP server, with the default deadlines.
    struct Hang
    {
        const char* what;
        QString address;
        quint16 port;
        bool stalls;
        Operation operation;
    };
    const Hang hangs[] = {
        {"check of a dripping listing", testnet::kStallAddress, quint16(testnet::kDripFtpPort), true, Check},
        {"check of a dripping greeting", testnet::kStallAddress, quint16(testnet::kDripGreetingFtpPort), true, Check},
        {"scan walk of invented folders", testnet::kEndlessAddress, 21, false, DiscoveryWalk},
    };
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Progress>> progress;
    std::vector<std::unique_ptr<WatchedConnector>> connectors;
    std::vector<std::future<void>> running;
    for (const Hang& h : hangs) {
        progress.push_back(std::make_unique<Progress>());
        connectors.push_back(std::make_unique<WatchedConnector>(*progress.back(), h.port));
        running.push_back(std::async(std::launch::async, [&h, &connector = *connectors.back(), &stop] {
            h.operation(connector, h.address, stop);
        }));
    }
    // Stop comes however the test ends, and every operation has ended before the locals go.
    const auto stopAll = qScopeGuard([&] {
        stop = true;
        for (auto& r : running)
            r.wait();
    });
    for (size_t i = 0; i < std::size(hangs); ++i) {
        const bool underWay =
            hangs[i].stalls ? progress[i]->WaitUntilStalled(15000) : progress[i]->WaitUntilListed(20, 15000);
        ASSERT_TRUE(underWay) << hangs[i].what << " never got under way";
    }

    elapsed.restart();
    const CheckResult meanwhile = CheckFavorite(good, CheckServices{&network, nullptr, &srv1, nullptr});
    const qint64 meanwhileMs = elapsed.elapsed();
    EXPECT_EQ(meanwhile.outcome, CheckOutcome::Changed);
    EXPECT_EQ(WithoutScratch(meanwhile.foundFiles), WithoutScratch(alone.foundFiles));
    // Its normal time, with room for a machine kept busy by the endless walk: nothing waits for the bad servers.
    EXPECT_LT(meanwhileMs, 3 * aloneMs + 1000) << "alone " << aloneMs << " ms";
    for (size_t i = 0; i < std::size(hangs); ++i) {
        EXPECT_EQ(running[i].wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << hangs[i].what << " ended before the check of srv1 did";
    }

    QElapsedTimer sinceStop;
    sinceStop.start();
    stop = true;
    for (size_t i = 0; i < std::size(hangs); ++i) {
        EXPECT_EQ(running[i].wait_until(std::chrono::steady_clock::now() +
                                        std::chrono::milliseconds(kStopWithinMs - sinceStop.elapsed())),
                  std::future_status::ready)
            << hangs[i].what << " still running " << kStopWithinMs << " ms after Stop";
    }
}

namespace {

// The first child of each level below `node`, as a path ("sub1/sub1"), and whether every level held just that one.
QString FirstChildPath(const TreeNode& node, bool* single)
{
    QStringList path;
    *single = true;
    for (const TreeNode* n = &node; !n->children.empty(); n = &n->children.front()) {
        *single = *single && n->children.size() == 1;
        path.append(n->children.front().text);
    }
    return path.join(u'/');
}

} // namespace

// A walk of folders that never end ends at its caps, Capped, and the tree it made stops exactly where the cap was.
TEST(BadServerFtp, WalksOfInventedFoldersEndAtTheirCapsAndSaySo)
{
    RequireTestNet();
    PlatformFtpConnector connector;
    const std::atomic<bool> never{false};
    const StopQuery noStop = [] { return false; };
    const QString sub1 = testnet::kInventedFolders[0];

    struct Case
    {
        const char* what;
        WalkLimits limits;
        int levels; // levels of subfolders below the walked folder in the tree
    };
    // Depth 4: the fourth level is added as a node but not listed. 10 entries: the third listing (4 entries each)
    // passes the cap, so its folder is added without its subfolders.
    const Case cases[] = {{"depth cap", WalkLimits{4, 1'000'000}, 4}, {"entry cap", WalkLimits{64, 10}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeNode node;
        EXPECT_EQ(WalkFtpFolders(connector, testnet::kEndlessAddress, sub1, Anonymous(), &node, noStop, c.limits),
                  WalkResult::Capped);
        bool single = false;
        QStringList expected;
        for (int i = 0; i < c.levels; ++i)
            expected.append(sub1);
        EXPECT_EQ(FirstChildPath(node, &single), expected.join(u'/'));
        // Cut where the cap was: no sibling of the path down was walked after it.
        EXPECT_TRUE(single);
    }

    // A whole host, as the scan probes it: each of its three first-level folders is walked down to the depth cap.
    FakeShares shares;
    FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
    ScanOptions options;
    options.scanNetBios = false;
    options.scanFtp = true;
    int cutWalks = 0;
    const TreeNode host = ProbeHost(ScanServices{network, shares, connector},
                                    *AddressFromText(testnet::kEndlessAddress), options, noStop, &cutWalks);
    EXPECT_EQ(shares.Calls(), 0) << "no share was to be asked (ScanNetBios off)";
    EXPECT_EQ(cutWalks, 3);
    ASSERT_EQ(host.children.size(), 1u);
    const TreeNode& ftpRoot = host.children.front();
    EXPECT_EQ(ftpRoot.text, u"ftp://"_s);
    ASSERT_EQ(ftpRoot.children.size(), 3u);
    for (const TreeNode& folder : ftpRoot.children) {
        bool single = false;
        EXPECT_EQ(FirstChildPath(folder, &single).count(u'/') + 1, kMaxWalkDepth) << folder.text.toStdString();
    }

    // The check of a favorite there ends at the caps too, and counts as not accessible: it writes nothing.
    FakeNetwork echo;
    echo.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
    const CheckResult result = CheckFavorite(FtpCheck(u"ftp://"_s + testnet::kEndlessAddress + u"/sub2/"_s),
                                             CheckServices{&echo, nullptr, &connector, &never});
    EXPECT_EQ(result.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(result.foundFiles.isEmpty());
}
