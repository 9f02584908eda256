// The scan's parts one by one: ranges, node texts, the probe of a host, the sweep of a range and its stop.

#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "scanfixture.h"

#include <QMap>
#include <QMutex>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace scantest;

// SplitRange cuts a range into at most ten adjacent parts whose sizes differ by at most one,
// larger parts first. For example, 254 addresses are 25 each with 4 left over, giving four parts
// of 26 and six of 25, and 23 gives three of 3 and seven of 2. A range of fewer than ten addresses
// gets one part per address, and an inverted range gets none.
TEST(Scan, SplitRange)
{
    struct Case
    {
        const char* range;
        std::vector<int> sizes;
    };
    // The last case holds 2^32 addresses, more than quint32 can count: that is 429496729 per part
    // with 6 left over, so six parts of 429496730.
    const Case cases[] = {
        {"192.168.0.1-192.168.0.254", {26, 26, 26, 26, 25, 25, 25, 25, 25, 25}},
        {"10.0.0.1-10.0.0.23", {3, 3, 3, 2, 2, 2, 2, 2, 2, 2}},
        {"10.0.0.1-10.0.0.10", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"10.0.0.1-10.0.0.5", {1, 1, 1, 1, 1}},
        {"10.0.0.7-10.0.0.7", {1}},
        {"10.0.0.20-10.0.0.10", {}},
        {"0.0.0.0-255.255.255.255",
         {429496730, 429496730, 429496730, 429496730, 429496730, 429496730, 429496729, 429496729, 429496729,
          429496729}},
    };
    for (const Case& c : cases) {
        const AddressRange range = ParseRange(QString::fromLatin1(c.range)).value();
        const std::vector<AddressRange> parts = SplitRange(range);
        ASSERT_EQ(parts.size(), c.sizes.size()) << c.range;
        quint64 next = range.first;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].first, next) << c.range << " part " << i;
            EXPECT_EQ(quint64(parts[i].last) - parts[i].first + 1, quint64(c.sizes[i])) << c.range << " part " << i;
            next = quint64(parts[i].last) + 1;
        }
        // An inverted range has no parts, so there is no last part to compare.
        if (!parts.empty()) {
            EXPECT_EQ(parts.back().last, range.last) << c.range;
        }
    }
    const std::vector<AddressRange> parts = SplitRange(ParseRange(u"192.168.0.1-192.168.0.254"_s).value());
    // Parts 0 to 2 cover .1-.78 at 26 each, so part 3 is .79-.104. Parts 4 to 8 take 25 each from
    // .105, which puts part 9 at .230.
    EXPECT_EQ(AddressToText(parts[3].first) + u'-' + AddressToText(parts[3].last), u"192.168.0.79-192.168.0.104"_s);
    EXPECT_EQ(AddressToText(parts[4].first), u"192.168.0.105"_s);
    EXPECT_EQ(AddressToText(parts[9].first), u"192.168.0.230"_s);
}

TEST(Scan, HostAndNodeTexts)
{
    // The name "unknown", which ResolveHostName gives for an unnamed address, is left out of the
    // host text. HostTextAddress takes what comes before " - ", or the whole text if there is no
    // separator.
    EXPECT_EQ(HostText(u"192.168.0.10"_s, u"unknown"_s), u"192.168.0.10"_s);
    EXPECT_EQ(HostText(u"192.168.0.10"_s, u"FILESRV"_s), u"192.168.0.10 - FILESRV"_s);
    EXPECT_EQ(HostTextAddress(u"192.168.0.10 - FILESRV"_s), u"192.168.0.10"_s);
    EXPECT_EQ(HostTextAddress(u"192.168.0.10"_s), u"192.168.0.10"_s);
    EXPECT_EQ(OnlineStatusText(3, 57), u"Online 3 of 57"_s);
    // Zero cut walks add nothing to the status, and one cut walk takes the singular form.
    EXPECT_EQ(CutWalksText(0), QString());
    EXPECT_EQ(CutWalksText(1), u"; 1 folder walk cut short (too deep or too large)"_s);
    EXPECT_EQ(CutWalksText(3), u"; 3 folder walks cut short (too deep or too large)"_s);

    struct Case
    {
        QString name;
        QString text;
    };
    // Leading spaces and tabs become control-picture symbols (U+2420, U+2409), as do CR and LF
    // anywhere in the name. Blanks inside or after the name stay as they are.
    const Case cases[] = {
        {u"Public"_s, u"Public"_s},
        {u" Intro"_s, u"\u2420Intro"_s},
        {u"\t \tx y "_s, u"\u2409\u2420\u2409x y "_s},
        {u"a\r\nb"_s, u"a\u240D\u240Ab"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeTextFromName(c.name), c.text) << c.name.toStdString();
    EXPECT_EQ(NameFromNodeText(u"\u2409\u2420\u2409x y "_s), u"\t \tx y "_s);

    // Leading blanks would be read back as levels; the node texts keep the saved tree's shape.
    const TreeNodes tree{{u"10.0.0.2"_s, {{NodeTextFromName(u" Music"_s), {{NodeTextFromName(u"\tx"_s), {}}}}}}};
    TreeNodes loaded;
    ASSERT_TRUE(ParseTreeText(FormatTreeText(tree), &loaded));
    EXPECT_EQ(Shape(loaded), Shape(tree));
}

TEST(Scan, NodeResourceAndProposedTitle)
{
    struct Case
    {
        QStringList path;
        QString resource;
        QString title;
    };
    const QString named = u"192.168.0.10 - FILESRV"_s;
    const QString bare = u"192.168.0.10"_s;
    const Case cases[] = {
        {{named, u"Public"_s}, u"\\\\192.168.0.10\\Public\\"_s, u"Public"_s},
        {{named, u"Public"_s, u"docs"_s}, u"\\\\192.168.0.10\\Public\\docs\\"_s, u"docs"_s},
        {{bare, u"Public"_s, u"docs"_s}, u"\\\\192.168.0.10\\Public\\docs\\"_s, u"docs"_s},
        {{named}, u"\\\\192.168.0.10\\"_s, named},
        {{named, u"ftp://"_s}, u"ftp://192.168.0.10/"_s, u"ftp on 192.168.0.10"_s},
        {{bare, u"ftp://"_s, u"pub"_s, u"incoming"_s}, u"ftp://192.168.0.10/pub/incoming/"_s, u"incoming"_s},
        // A name with leading blanks is shown with stand-ins; the path holds the real name.
        {{bare, u"Public"_s, NodeTextFromName(u" old"_s)},
         u"\\\\192.168.0.10\\Public\\ old\\"_s,
         NodeTextFromName(u" old"_s)},
        {{bare, u"ftp://"_s, NodeTextFromName(u"\tin"_s)}, u"ftp://192.168.0.10/\tin/"_s, NodeTextFromName(u"\tin"_s)},
        {{}, QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NodeResource(c.path), c.resource) << c.path.join(u'|').toStdString();
        EXPECT_EQ(NodeFavoriteTitle(c.path), c.title) << c.path.join(u'|').toStdString();
    }
}

TEST(Scan, ProbeHostTree)
{
    struct Case
    {
        bool netBios;
        bool ftp;
        QStringList shape;
    };
    // Music's " Intro" is shown with its leading space as U+2420.
    const QStringList shares = {u"  Public"_s, u"    a"_s,   u"      b"_s,        u"    c"_s,
                                u"  CDROM"_s,  u"  Music"_s, u"    \u2420Intro"_s};
    const QStringList ftpRoot = {u"  ftp://"_s,  u"    pub"_s, u"      a"_s,
                                 u"        b"_s, u"      c"_s, u"    incoming"_s};
    const Case cases[] = {
        {false, false, {u"10.0.0.2 - FILESRV"_s}},
        {true, false, QStringList{u"10.0.0.2 - FILESRV"_s} + shares},
        {false, true, QStringList{u"10.0.0.2 - FILESRV"_s} + ftpRoot},
        {true, true, QStringList{u"10.0.0.2 - FILESRV"_s} + shares + ftpRoot},
    };
    for (const Case& c : cases) {
        Lan lan;
        ScanOptions options;
        options.scanNetBios = c.netBios;
        options.scanFtp = c.ftp;
        // The stop query always answers no, so each walk runs to its end.
        const TreeNode host = ProbeHost(lan.services, Ip("10.0.0.2"), options, [] { return false; });
        EXPECT_EQ(Shape({host}), c.shape) << c.netBios << c.ftp;
        EXPECT_FALSE(lan.shares.Listed().contains(u"\\\\10.0.0.2\\Public\\Hidden\\"_s));
        if (!c.netBios) {
            // With shares off, no folder is listed at all.
            EXPECT_TRUE(lan.shares.Listed().isEmpty());
        }
        EXPECT_EQ(lan.ftp.Sessions(), c.ftp ? 3 : 0); // the root, then one per first-level folder
    }
}

TEST(Scan, FtpRootEdgeCases)
{
    Lan lan;
    lan.network.ForgetsNames();
    lan.ftp.Server(u"10.0.0.2"_s).ClearFolders().Folder(u"/"_s);
    ScanOptions options;
    options.scanNetBios = false;
    options.scanFtp = true;
    options.ftpLogin.user = u"someone"_s;
    EXPECT_EQ(Shape({ProbeHost(lan.services, Ip("10.0.0.2"), options, [] { return false; })}),
              (QStringList{u"10.0.0.2"_s, u"  ftp://"_s}));
    EXPECT_EQ(lan.ftp.LastLogin().user, u"someone"_s);

    lan.ftp.Server(u"10.0.0.2"_s).RefusesLogin();
    EXPECT_EQ(Shape({ProbeHost(lan.services, Ip("10.0.0.2"), options, [] { return false; })}),
              QStringList{u"10.0.0.2"_s});
}

// PublishHost drops a host node whose text matches the host node last added at the top level, even
// when one of the two has shares, and only the first is kept. Folders of the previous host are not
// compared, and a repeat that comes after a different host is kept.
TEST(Scan, PublishHostRepeatRule)
{
    const TreeNode router{u"10.0.0.1"_s, {}};
    const TreeNode withShare{u"10.0.0.1"_s, {{u"Public"_s, {}}}};
    const TreeNode other{u"10.0.0.9"_s, {}};
    struct Case
    {
        std::vector<TreeNode> published;
        QStringList shape;
    };
    const Case cases[] = {
        {{router, router, router}, {u"10.0.0.1"_s}},
        {{router, other, router}, {u"10.0.0.1"_s, u"10.0.0.9"_s, u"10.0.0.1"_s}},
        // A repeated host with shares is shown once too.
        {{withShare, withShare}, {u"10.0.0.1"_s, u"  Public"_s}},
        {{withShare, router}, {u"10.0.0.1"_s, u"  Public"_s}},
        // The previous host node decides, not a folder of it that bears the new host's text.
        {{TreeNode{u"10.0.0.9"_s, {{u"10.0.0.1"_s, {}}}}, router}, {u"10.0.0.9"_s, u"  10.0.0.1"_s, u"10.0.0.1"_s}},
        {{TreeNode{u"10.0.0.9"_s, {{u"Docs"_s, {{u"10.0.0.1"_s, {}}}}}}, router},
         {u"10.0.0.9"_s, u"  Docs"_s, u"    10.0.0.1"_s, u"10.0.0.1"_s}},
    };
    for (const Case& c : cases) {
        TreeNodes tree;
        for (const TreeNode& host : c.published)
            PublishHost(tree, host);
        EXPECT_EQ(Shape(tree), c.shape);
    }
}

// 254 addresses run in ten threads: .3 and .4 fall in part 0 (.1-.26), .30 in part 1 (.27-.52) and
// .200 in part 7 (.180-.204).
TEST(Scan, RunScanSweepsEveryAddressOnceAndPublishesInAscendingOrderPerThread)
{
    Lan lan;
    lan.network.Answers({u"10.0.0.3"_s, u"10.0.0.4"_s, u"10.0.0.30"_s, u"10.0.0.200"_s});
    ScanOptions options;
    options.scanNetBios = false;
    std::atomic<bool> stop{false};
    ScanCounters counters;
    QMutex mutex;
    QMap<quint32, QStringList> byThread; // keyed by the first address of the host's sub-range
    const std::vector<AddressRange> parts = SplitRange({Ip("10.0.0.1"), Ip("10.0.0.254")});
    ScanCallbacks callbacks;
    // The callback is guarded by the mutex because several scan threads may call it at once.
    callbacks.host = [&](TreeNode host) {
        const quint32 address = AddressFromText(HostTextAddress(host.text)).value();
        // Each host is filed under the part that holds its address, so the order within each part
        // shows the order of publication within one thread.
        for (const AddressRange& part : parts) {
            if (address >= part.first && address <= part.last) {
                QMutexLocker lock(&mutex);
                byThread[part.first].append(host.text);
            }
        }
    };
    RunScan(lan.services, {Ip("10.0.0.1"), Ip("10.0.0.254")}, options, stop, counters, callbacks);

    EXPECT_EQ(counters.probed, 254);
    EXPECT_EQ(counters.online, 4);
    EXPECT_EQ(byThread.value(parts[0].first), (QStringList{u"10.0.0.3"_s, u"10.0.0.4"_s}));
    EXPECT_EQ(byThread.value(parts[1].first), QStringList{u"10.0.0.30"_s});
    EXPECT_EQ(byThread.value(parts[7].first), QStringList{u"10.0.0.200"_s});

    // One echo per address with the scan's time-out, each sub-range's echoes sent together.
    std::vector<quint32> echoed;
    for (const auto& batch : lan.network.Batches())
        echoed.insert(echoed.end(), batch.begin(), batch.end());
    std::sort(echoed.begin(), echoed.end());
    ASSERT_EQ(echoed.size(), 254u);
    for (quint32 i = 0; i < 254; ++i)
        EXPECT_EQ(echoed[i], Ip("10.0.0.1") + i);
    // Ten batches: each part of 25 or 26 addresses goes out whole.
    EXPECT_EQ(lan.network.Batches().size(), 10u);
    for (int timeout : lan.network.BatchTimeouts())
        EXPECT_EQ(timeout, 200);
}

// The largest batch and the batch count together bound a slice at 2048 addresses: parts below that
// go out whole, and larger ones go out in two slices.
TEST(Scan, RunScanSlicesLargeSubRanges)
{
    struct Case
    {
        const char* first;
        const char* last;
        int addresses;
        size_t batches;
        size_t largest;
    };
    const Case cases[] = {
        {"10.0.0.0", "10.0.31.255", 8192, 10, 820},    // 820 or 819 per thread: one slice each
        {"10.0.0.0", "10.0.127.255", 32768, 20, 2048}, // 3277 or 3276 per thread: 2048, then the rest
    };
    for (const Case& c : cases) {
        Lan lan;
        std::atomic<bool> stop{false};
        ScanCounters counters;
        // Default options and empty callbacks: the run needs no host callback.
        RunScan(lan.services, {Ip(c.first), Ip(c.last)}, {}, stop, counters, {});
        EXPECT_EQ(counters.probed, c.addresses);
        size_t largest = 0;
        for (const auto& batch : lan.network.Batches())
            largest = std::max(largest, batch.size());
        EXPECT_EQ(largest, c.largest);
        EXPECT_EQ(lan.network.Batches().size(), c.batches);
    }
}

// Stop is set as soon as echoes are sent. Even though two addresses answer, no thread then counts,
// names or publishes a host.
TEST(Scan, StopDuringEchoesPublishesNoAnswer)
{
    Lan lan;
    lan.network.Answers({u"10.0.0.3"_s, u"10.0.0.200"_s});
    std::atomic<bool> stop{false};
    lan.network.OnEchoMany([&](const std::vector<quint32>&) { stop = true; });
    ScanCounters counters;
    std::atomic<int> published{0};
    ScanCallbacks callbacks;
    callbacks.host = [&](TreeNode) { ++published; };
    RunScan(lan.services, {Ip("10.0.0.1"), Ip("10.0.0.254")}, {}, stop, counters, callbacks);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(counters.probed, 0);
    EXPECT_TRUE(lan.network.Reversed().isEmpty());
}

// Stop comes while Public\\a is being listed. The one host published keeps what had been added up
// to that point.
TEST(Scan, StopDuringShareWalkEndsAfterCurrentEntry)
{
    Lan lan;
    lan.network.Answers({u"10.0.0.2"_s, u"10.0.0.3"_s});
    std::atomic<bool> stop{false};
    lan.shares.OnList([&](const QString& folder) {
        if (folder == u"\\\\10.0.0.2\\Public\\a\\"_s)
            stop = true;
    });
    ScanOptions options;
    options.scanFtp = true;
    ScanCounters counters;
    std::vector<TreeNode> hosts;
    ScanCallbacks callbacks;
    callbacks.host = [&](TreeNode host) { hosts.push_back(std::move(host)); };
    RunScan(lan.services, {Ip("10.0.0.2"), Ip("10.0.0.2")}, options, stop, counters, callbacks);

    // The walk of "a" ends at its first entry; "c", the other shares and the FTP folders are skipped; the
    // "ftp://" node of the already probed root stays, empty.
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(Shape(hosts), (QStringList{u"10.0.0.2 - FILESRV"_s, u"  Public"_s, u"    a"_s, u"  ftp://"_s}));
    // Only one FTP session is opened, and none for the FTP folders.
    EXPECT_EQ(lan.ftp.Sessions(), 1);

    // A second live address of the same thread (10.0.0.2-10.0.0.3 of 20 addresses) is no longer probed.
    hosts.clear();
    stop = false;
    lan.network.ClearRecords();
    // Twenty addresses make ten parts of two, so .2 and .3 share a thread. After the stop inside
    // .2's walk, .3 is never reverse-looked-up, although it answers.
    RunScan(lan.services, {Ip("10.0.0.2"), Ip("10.0.0.21")}, options, stop, counters, callbacks);
    EXPECT_EQ(lan.network.Reversed(), QList<quint32>{Ip("10.0.0.2")});
}

// An FTP folder carrying the id of one of its ancestors is added as a node but not entered. So the
// loop "again" inside /pub/a/ stops one level down, and no walk is counted as cut.
TEST(Scan, LinksBackAreNotWalkedAgainAndCappedWalksAreCounted)
{
    Lan lan;
    ScanOptions options;
    options.scanNetBios = true;
    options.scanFtp = true;
    // "/pub/a/again/" is "/pub/a/" again (same id): added, not walked.
    const FtpEntry again = FtpFolder(u"again"_s).Id("A");
    lan.ftp.Server(u"10.0.0.2"_s)
        .Folder(u"/pub/"_s, {FtpFolder(u"a"_s).Id("A"), FtpFolder(u"c"_s)})
        .Folder(u"/pub/a/"_s, {FtpFolder(u"b"_s), again})
        .Folder(u"/pub/a/again/"_s, {FtpFolder(u"b"_s), again});
    int cut = 0;
    const TreeNode host = ProbeHost(
        lan.services, Ip("10.0.0.2"), options, [] { return false; }, &cut);
    const QStringList shape = Shape({host});
    const qsizetype ftpAt = shape.indexOf(u"  ftp://"_s);
    ASSERT_GE(ftpAt, 0);
    EXPECT_EQ(shape.mid(ftpAt), (QStringList{u"  ftp://"_s, u"    pub"_s, u"      a"_s, u"        b"_s,
                                             u"        again"_s, u"      c"_s, u"    incoming"_s}));
    EXPECT_EQ(cut, 0);

    // Folders without ids that hold a folder without end: the share walks (Public, CDROM, Music) end at the depth cap,
    // each counted once.
    Lan endless;
    endless.shares.EveryOtherFolderHolds(u"a"_s);
    options.scanFtp = false;
    ProbeHost(
        endless.services, Ip("10.0.0.2"), options, [] { return false; }, &cut);
    EXPECT_EQ(cut, 3);
}

// The FTP walk of a scan lists ahead on several sessions where the server takes them: the same tree, also under the
// depth cap, where the server takes fewer, and where a session is lost midway (the folders after it stay empty, as on
// one session).
TEST(Scan, FtpWalkOverSeveralSessionsBuildsTheSameTree)
{
    // Each case walks the same server once on one session and once on four, and the two trees and
    // results must match.
    struct Case
    {
        const char* name;
        int serverTakes;
        int maxDepth;
        QString losesConnection;
        qsizetype folders; // as one session sees them
    };
    const Case cases[] = {
        {"four", 4, kMaxWalkDepth, {}, 40},
        {"server takes two", 2, kMaxWalkDepth, {}, 40},
        {"depth cap", 4, 2, {}, 3}, // the first folder at the cap ends the walk
        // d0/fé1 and all after it stay empty: pub, d0, fé0 with its three, fé1, fé2, d1, d2.
        {"session lost", 4, kMaxWalkDepth, u"/pub/d0/f\u00E91/"_s, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each walk gets its own FakeFtp, so session counts and connection loss start afresh.
        const auto walk = [&](int walkSessions, WalkResult* result) {
            FakeFtp ftp;
            ftp.WalkOnSessions(walkSessions);
            FakeFtpServer& server = ftp.Server(u"10.0.0.2"_s).Tree(u"/pub/"_s, 3, 3, 1).TakesSessions(c.serverTakes);
            if (!c.losesConnection.isEmpty())
                server.LosesConnectionAt(c.losesConnection);
            TreeNode node{u"pub"_s, {}};
            *result = WalkFtpFolders(
                ftp, u"10.0.0.2"_s, u"pub"_s, {}, &node, [] { return false; },
                WalkLimits{.maxDepth = c.maxDepth, .maxEntries = kMaxWalkEntries});
            // No session is left open when the walk returns, including after a lost connection.
            EXPECT_EQ(server.Live(), 0);
            return Shape({node});
        };
        // Failed is only a starting value, and the walk's own result overwrites it.
        WalkResult expectedResult = WalkResult::Failed;
        const QStringList expected = walk(1, &expectedResult);
        WalkResult result = WalkResult::Failed;
        EXPECT_EQ(walk(4, &result), expected);
        EXPECT_EQ(result, expectedResult);
        // The folder count of the one-session walk fixes the expected tree size, so the two walks
        // cannot agree on a wrong tree.
        EXPECT_EQ(expected.size(), c.folders);
    }
}

TEST(Scan, StopDuringFtpWalkEndsAfterCurrentEntry)
{
    Lan lan;
    ScanOptions options;
    options.scanNetBios = false;
    options.scanFtp = true;
    // Counts how often the walk asks whether to stop.
    int asked = 0;
    // The stop query is asked before every folder entry: the fifth question, before "b", finds Stop pressed.
    const TreeNode host = ProbeHost(lan.services, Ip("10.0.0.2"), options, [&] { return ++asked > 4; });
    EXPECT_EQ(Shape({host}), (QStringList{u"10.0.0.2 - FILESRV"_s, u"  ftp://"_s, u"    pub"_s, u"      a"_s}));
}
