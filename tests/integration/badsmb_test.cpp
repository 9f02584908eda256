// The program's SMB access (worker processes) against the bad SMB servers of the test network (see testnet.h): one
// that takes connections and never answers, one whose folder listing never ends. Stop ends whatever they hold within
// 2 s, a listing's deadline as a whole ends what nobody stops, and a check of srv1 is not held up by them. Also the
// discovery walk and the file search of srv1's link loop.

#include "discovery/addresses.h"
#include "discovery/filesearch.h"
#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"
#include "discovery/stopscope.h"
#include "monitor/foldercheck.h"
#include "platform/smbaccess.h"
#include "support/fakeftp.h"
#include "support/fakenetwork.h"
#include "testnet.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeNetwork;

namespace {

constexpr int kStopWithinMs = 2000;

QString Unc(const QString& address, const QString& path)
{
    return u"\\\\"_s + address + u'\\' + path;
}

// The stop an operation asks; it counts as waiting on the server once it was still asked a second after it began.
class WatchedStop
{
public:
    std::function<bool()> Query()
    {
        return [this] {
            if (std::chrono::steady_clock::now() - started_ >= std::chrono::seconds(1)) {
                const std::lock_guard lock(mutex_);
                waiting_ = true;
                changed_.notify_all();
            }
            return stop_.load();
        };
    }
    bool WaitUntilWaiting(int ms)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return waiting_; });
    }
    void Stop() { stop_ = true; }
    const std::atomic<bool>* Flag() const { return &stop_; }

private:
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
};

using Operation = std::function<void(SmbShareAccess& access, WatchedStop& stop)>;

CheckResult CheckShareFolder(SmbShareAccess& access, const QString& folder, const std::atomic<bool>* stop)
{
    // Every host answers the echo and has no name, and none serves FTP: the SMB side is under test here.
    FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
    FakeFtp ftp;
    CheckRequest request;
    request.title = u"bad"_s;
    request.folder = folder;
    request.mask = u"*"_s;
    request.checkedAt = QDateTime::fromSecsSinceEpoch(0);
    request.startedAt = QDateTime::currentDateTime();
    return CheckFavorite(request, CheckServices{&network, &access, &ftp, stop});
}

Operation Check(const QString& folder)
{
    return [folder](SmbShareAccess& access, WatchedStop& stop) {
        const std::function<bool()> query = stop.Query();
        // CheckFavorite reads the flag; the watched query runs beside it on the same stop.
        const StopScope scope(query);
        EXPECT_EQ(CheckShareFolder(access, folder, stop.Flag()).outcome, CheckOutcome::NotAccessible);
    };
}

Operation Discovery(const QString& address)
{
    return [address](SmbShareAccess& access, WatchedStop& stop) {
        FakeNetwork network;
        network.AnswersEveryHost().SetLocalAddress(testnet::kClientAddress);
        FakeFtp ftp;
        ScanOptions options;
        options.scanNetBios = true;
        int cut = 0;
        ProbeHost(ScanServices{network, access, ftp}, *AddressFromText(address), options, stop.Query(), &cut);
    };
}

Operation FileSearch(const QString& share)
{
    return [share](SmbShareAccess& access, WatchedStop& stop) {
        QStringList found;
        SearchShare(access, share, NameMasks(QStringList{u"*"_s}), &found, stop.Query());
    };
}

struct StopCase
{
    const char* name;
    Operation operation;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadServerSmbStop : public ::testing::TestWithParam<StopCase>
{
protected:
    void SetUp() override { RequireTestNet(); }
};

} // namespace

// Stop from another thread once the operation waits on the server, with the default deadlines (60 s a listing)
// far off: only Stop can end it within 2 s.
TEST_P(BadServerSmbStop, StopEndsTheOperationWithin2s)
{
    SmbShareAccess access;
    WatchedStop stop;
    auto done = std::async(std::launch::async, [&] { GetParam().operation(access, stop); });
    EXPECT_TRUE(stop.WaitUntilWaiting(15000)) << "never seen waiting on the server";
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "ended before Stop";
    EXPECT_FALSE(access.WorkerIds().isEmpty());
    QElapsedTimer sinceStop;
    sinceStop.start();
    stop.Stop();
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(kStopWithinMs)), std::future_status::ready)
        << "still running " << kStopWithinMs << " ms after Stop";
    done.wait();
    // The worker that held the stalled call was killed; none is left busy.
    EXPECT_LE(access.WorkerIds().size(), 1);
    RecordProperty("ms_after_stop", int(sinceStop.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(
    Walks, BadServerSmbStop,
    ::testing::Values(StopCase{"CheckOfAStalledServer", Check(Unc(testnet::kStallAddress, u"share\\"_s))},
                      StopCase{"CheckOfADrippingListing", Check(Unc(testnet::kEndlessAddress, u"Drip\\"_s))},
                      StopCase{"DiscoveryOfAStalledServer", Discovery(testnet::kStallAddress)},
                      StopCase{"DiscoveryOfADrippingShare", Discovery(testnet::kEndlessAddress)},
                      StopCase{"FileSearchOfADrippingShare", FileSearch(Unc(testnet::kEndlessAddress, u"Drip\\"_s))}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A listing that never ends, each reply in time, ends at its deadline as a whole: the check is not accessible.
TEST(BadServerSmb, ADrippingListingEndsAtItsWholeDeadline)
{
    RequireTestNet();
    SmbOptions options;
    options.listingMs = 3000;
    SmbShareAccess access(options);
    QElapsedTimer clock;
    clock.start();
    const CheckResult result = CheckShareFolder(access, Unc(testnet::kEndlessAddress, u"Drip\\"_s), nullptr);
    EXPECT_EQ(result.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(result.foundFiles.isEmpty());
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_LE(clock.elapsed(), 3000 + 2000);
}

qsizetype StallConnections()
{
    QFile log(testnet::StallLog());
    return log.open(QIODevice::ReadOnly) ? log.readAll().count("held ") : -1;
}

bool Lists(const QList<ShareEntry>& entries, const QString& name)
{
    return std::any_of(entries.begin(), entries.end(), [&](const ShareEntry& e) { return e.name == name; });
}

// libsmbclient follows a DFS referral inside one call, to whatever host the server names. Without a login the
// referral is followed, but only to a host that takes a connection within the time-out; with the login of the host
// asked, no other host is connected at all, since libsmbclient would hand it that login.
TEST(BadServerSmb, AReferralIsFollowedAnonymouslyToAnAnsweringHostAndNeverWithTheLogin)
{
    RequireTestNet();
    const QString root = Unc(testnet::kEndlessAddress, testnet::kDfsShare + u'\\');
    SmbOptions anonymous;
    anonymous.timeoutMs = 1000;
    anonymous.listingMs = 3000;
    SmbShareAccess open(anonymous);
    QList<ShareEntry> entries;

    ASSERT_EQ(open.ListFolder(root + testnet::kDfsLinkToSrv1 + u'\\', &entries), ListStatus::Ok);
    EXPECT_TRUE(Lists(entries, u"readme.txt"_s)) << "the link lists srv1's Public";

    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(open.ListFolder(root + testnet::kDfsLinkToNowhere + u'\\', &entries), ListStatus::Ok);
    EXPECT_LT(clock.elapsed(), 2500) << "a referral to an address that drops ends at the 1 s reachability check";

    SmbOptions withLogin = anonymous;
    withLogin.login = {testnet::kSmbUser, testnet::kSmbPassword, {}};
    SmbShareAccess logged(withLogin);
    ASSERT_EQ(logged.ListFolder(root, &entries), ListStatus::Ok) << "the DFS root itself is the asked host's";
    EXPECT_TRUE(Lists(entries, testnet::kDfsLinkToSrv1));
    const qsizetype before = StallConnections();
    ASSERT_GE(before, 0);
    EXPECT_NE(logged.ListFolder(root + testnet::kDfsLinkToSrv1 + u'\\', &entries), ListStatus::Ok)
        << "srv1 knows this login: a followed referral would have listed its Public";
    EXPECT_NE(logged.ListFolder(root + testnet::kDfsLinkToStall + u'\\', &entries), ListStatus::Ok);
    EXPECT_EQ(StallConnections(), before) << "the referral's host was connected with the login at hand";

    // The same referral without a login does reach the stalling endpoint, which the count above would have seen.
    EXPECT_NE(open.ListFolder(root + testnet::kDfsLinkToStall + u'\\', &entries), ListStatus::Ok);
    EXPECT_GT(StallConnections(), before);
}

// With calls hanging on each bad server through the same access object, a check of srv1 takes its normal time.
TEST(BadServerSmb, ACheckOfSrv1TakesItsNormalTimeWhileOthersHangOnTheBadServers)
{
    RequireTestNet();
    SmbShareAccess access;
    const QString srv1 = Unc(testnet::kSrv1Address, u"Public\\"_s);
    QElapsedTimer clock;
    clock.start();
    const CheckResult alone = CheckShareFolder(access, srv1, nullptr);
    const qint64 aloneMs = clock.elapsed();
    ASSERT_EQ(alone.outcome, CheckOutcome::Changed);

    WatchedStop stalled, dripping;
    auto hung1 =
        std::async(std::launch::async, [&] { Check(Unc(testnet::kStallAddress, u"share\\"_s))(access, stalled); });
    auto hung2 =
        std::async(std::launch::async, [&] { Check(Unc(testnet::kEndlessAddress, u"Drip\\"_s))(access, dripping); });
    ASSERT_TRUE(stalled.WaitUntilWaiting(15000));
    ASSERT_TRUE(dripping.WaitUntilWaiting(15000));

    clock.restart();
    const CheckResult beside = CheckShareFolder(access, srv1, nullptr);
    const qint64 besideMs = clock.elapsed();
    EXPECT_EQ(beside.outcome, CheckOutcome::Changed);
    EXPECT_EQ(beside.foundFiles, alone.foundFiles);
    EXPECT_LE(besideMs, 3 * aloneMs + 1000) << "alone " << aloneMs << " ms";
    EXPECT_EQ(hung1.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(hung2.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    stalled.Stop();
    dripping.Stop();
    EXPECT_EQ(hung1.wait_for(std::chrono::milliseconds(kStopWithinMs)), std::future_status::ready);
    EXPECT_EQ(hung2.wait_for(std::chrono::milliseconds(kStopWithinMs)), std::future_status::ready);
}

// srv1's Admin$ holds loop\sub\up (back to loop) and loop\sub\again (back to sub): the discovery walk reports the
// links but walks each folder once, and the file search finds each file once.
TEST(BadServerSmb, TheDiscoveryWalkAndTheFileSearchOfALinkLoopEnd)
{
    RequireTestNet();
    SmbShareAccess access;
    const QString root = Unc(testnet::kSrv1Address, u"Admin$\\loop\\"_s);

    QStringList reported;
    const WalkResult walked = WalkShareFolders(
        access, root, QString(),
        [&](const QString& parent, const QString& name) {
            const QString path = parent.isEmpty() ? name : parent + u'\\' + name;
            reported.append(path);
            return path;
        },
        [] { return false; });
    EXPECT_EQ(walked, WalkResult::Complete);
    reported.sort();
    EXPECT_EQ(reported, (QStringList{u"sub"_s, u"sub\\again"_s, u"sub\\up"_s}));

    QStringList found;
    EXPECT_EQ(SearchShare(access, root, NameMasks(QStringList{u"*"_s}), &found), WalkResult::Complete);
    EXPECT_EQ(found, (QStringList{root + u"a.txt"_s, root + u"sub\\b.txt"_s}));
}
