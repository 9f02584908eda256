#include "discovery/prefetch.h"
#include "discovery/walkguard.h"

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Equal line lists, or where they first differ.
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

// A server's folders: each has files and subfolders; a subfolder may be a link to another folder (an ancestor makes
// a loop). A folder's id is its index. Folders marked failing cannot be listed.
struct Tree
{
    struct Folder
    {
        QStringList files;
        QList<QPair<QString, int>> subfolders; // name, folder index
        bool fails = false;
    };
    std::vector<Folder> folders{Folder{}};

    // The folder a path names ("/" the root, "/a/b/"), or -1.
    int Resolve(const QString& path) const
    {
        int at = 0;
        for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
            int next = -1;
            for (const auto& [sub, index] : folders[size_t(at)].subfolders) {
                if (sub == name) {
                    next = index;
                    break;
                }
            }
            if (next < 0)
                return -1;
            at = next;
        }
        return at;
    }
};

// A random tree of up to `size` folders, with failing folders and links (to ancestors, and across).
Tree RandomTree(std::mt19937& random, int size)
{
    Tree tree;
    std::uniform_int_distribution<int> percent(0, 99);
    for (int made = 1; made < size;) {
        const int parent = std::uniform_int_distribution<int>(0, int(tree.folders.size()) - 1)(random);
        tree.folders.push_back({});
        tree.folders[size_t(parent)].subfolders.append({u"d"_s + QString::number(made), made});
        ++made;
    }
    for (size_t i = 0; i < tree.folders.size(); ++i) {
        Tree::Folder& folder = tree.folders[i];
        for (int f = std::uniform_int_distribution<int>(0, 4)(random); f > 0; --f)
            folder.files.append(u"f"_s + QString::number(f));
        folder.fails = percent(random) < 5;
        if (percent(random) < 8) {
            const int target = std::uniform_int_distribution<int>(0, int(tree.folders.size()) - 1)(random);
            folder.subfolders.insert(std::uniform_int_distribution<int>(0, int(folder.subfolders.size()))(random),
                                     {u"link"_s + QString::number(i), target});
        }
    }
    return tree;
}

struct Request
{
    QString path;
    int id = -1; // of the entry it was reached through
};

struct Listing
{
    bool listed = false;
    int id = -1;
    QStringList files;
    QList<QPair<QString, int>> subfolders;
};

Listing List(const Tree& tree, const QString& path)
{
    Listing listing;
    const int at = tree.Resolve(path);
    if (at < 0 || tree.folders[size_t(at)].fails)
        return listing;
    listing.listed = true;
    listing.id = at;
    listing.files = tree.folders[size_t(at)].files;
    listing.subfolders = tree.folders[size_t(at)].subfolders;
    return listing;
}

// A depth-first walk as the program's walks are: a folder's files, then its subfolders; the loop guard, the caps and
// a stop at one folder. What it saw goes into `lines`, ending with how it ended.
QStringList Walk(const std::function<Listing(const QString&, int)>& take, WalkLimits limits, const QString& stopAt = {})
{
    QStringList lines;
    WalkGuard guard(limits, false);
    std::function<WalkResult(const QString&, int, int)> walk = [&](const QString& path, int id, int depth) {
        if (!guard.Enter(id < 0 ? QByteArray() : QByteArray::number(id), path))
            return WalkResult::Complete;
        const Listing listing = take(path, depth);
        if (!guard.Count(listing.files.size() + listing.subfolders.size()))
            return WalkResult::Capped;
        if (id < 0 && listing.id >= 0 && !guard.Identify(QByteArray::number(listing.id)))
            return WalkResult::Complete;
        lines.append((listing.listed ? u"D "_s : u"X "_s) + path);
        if (path == stopAt)
            return WalkResult::Stopped;
        for (const QString& file : listing.files)
            lines.append(u"F "_s + path + file);
        if (!listing.subfolders.isEmpty() && depth >= guard.MaxDepth())
            return WalkResult::Capped;
        for (const auto& [name, sub] : listing.subfolders) {
            const WalkResult result = walk(path + name + u'/', sub, depth + 1);
            if (result != WalkResult::Complete)
                return result;
        }
        return WalkResult::Complete;
    };
    const WalkResult result = walk(u"/"_s, -1, 0);
    lines.append(u"end "_s + QString::number(int(result)));
    return lines;
}

using Prefetcher = FolderPrefetcher<Request, Listing>;

// Where a folder comes in walk order: the places of the names on its path among their folders' subfolders. A folder
// comes before another when its place sorts first (an ancestor before what is below it).
QList<int> WalkPlace(const Tree& tree, const QString& path)
{
    QList<int> place;
    int at = 0;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        const auto& subfolders = tree.folders[size_t(at)].subfolders;
        qsizetype i = 0;
        while (i < subfolders.size() && subfolders[i].first != name)
            ++i;
        if (i == subfolders.size())
            break;
        place.append(int(i));
        at = subfolders[i].second;
    }
    return place;
}

// What the listers of one walk did.
struct Record
{
    std::mutex mutex;
    int listings = 0;
    int taken = 0;
    QList<QList<int>> started; // the walk places of the folders listed
    QList<int> lastAsked{-1};  // of the folder the walk asked for last
    int mostAhead = 0;         // listings of folders the walk had not reached yet, at most
    int deepest = 0;
    std::set<int> listers;
};

Prefetcher::Callbacks Callbacks(const Tree& tree, Record& record, unsigned seed)
{
    Prefetcher::Callbacks callbacks;
    callbacks.key = [](const Request& r) { return r.path; };
    callbacks.list = [&tree, &record, seed](int lister, const Request& r, Listing* listing) {
        {
            std::lock_guard lock(record.mutex);
            ++record.listings;
            record.started.append(WalkPlace(tree, r.path));
            const auto ahead = std::count_if(record.started.cbegin(), record.started.cend(),
                                             [&](const QList<int>& place) { return record.lastAsked < place; });
            record.mostAhead = std::max(record.mostAhead, int(ahead));
            record.deepest = std::max(record.deepest, int(r.path.count(u'/')) - 1);
            record.listers.insert(lister);
        }
        // A random while on the server, so listings end out of order.
        std::minstd_rand random(seed ^ unsigned(qHash(r.path)));
        for (int i = std::uniform_int_distribution<int>(0, 300)(random); i > 0; --i)
            std::this_thread::yield();
        *listing = List(tree, r.path);
        return true;
    };
    callbacks.children = [](const Request& r, const Listing& listing) {
        std::vector<Prefetcher::Child> children;
        for (const auto& [name, id] : listing.subfolders)
            children.push_back({Request{r.path + name + u'/', id}, true});
        return children;
    };
    return callbacks;
}

QStringList PrefetchedWalk(const Tree& tree, Prefetcher::Callbacks callbacks, Prefetcher::Options options,
                           WalkLimits limits, Record& record, const QString& stopAt = {})
{
    Prefetcher prefetcher(std::move(callbacks), options);
    return Walk(
        [&](const QString& path, int depth) {
            {
                std::lock_guard lock(record.mutex);
                record.lastAsked = WalkPlace(tree, path);
            }
            std::optional<Listing> listing = prefetcher.Take(Request{path, -1}, depth);
            EXPECT_TRUE(listing.has_value());
            std::lock_guard lock(record.mutex);
            ++record.taken;
            return listing.value_or(Listing{});
        },
        limits, stopAt);
}

QStringList SequentialWalk(const Tree& tree, WalkLimits limits, const QString& stopAt = {})
{
    return Walk([&](const QString& path, int) { return List(tree, path); }, limits, stopAt);
}

} // namespace

// Random trees with failing folders and links, listed ahead on 1 to 4 listers with several windows, under caps and
// stops: the walk sees exactly what it sees when it lists each folder itself.
TEST(FolderPrefetcher, WalksSeeWhatASequentialWalkSees)
{
    std::mt19937 random(20260316);
    int parallelRuns = 0;
    for (int round = 0; round < 25; ++round) {
        const Tree tree = RandomTree(random, std::uniform_int_distribution<int>(1, 120)(random));
        struct Variant
        {
            WalkLimits limits;
            QString stopAt;
        };
        const Variant variants[] = {
            {{}, {}},
            {{.maxDepth = 3, .maxEntries = kMaxWalkEntries}, {}},
            {{.maxDepth = 64, .maxEntries = 60}, {}},
            {{}, u"/d1/"_s},
        };
        for (const Variant& v : variants) {
            const QStringList expected = SequentialWalk(tree, v.limits, v.stopAt);
            for (const int listers : {1, 2, 4}) {
                for (const int window : {1, 3, kPrefetchWindow}) {
                    SCOPED_TRACE(QStringLiteral("round %1 listers %2 window %3 depth %4 entries %5 stop %6")
                                     .arg(round)
                                     .arg(listers)
                                     .arg(window)
                                     .arg(v.limits.maxDepth)
                                     .arg(v.limits.maxEntries)
                                     .arg(v.stopAt)
                                     .toStdString());
                    Record record;
                    const unsigned seed = unsigned(random());
                    EXPECT_TRUE(SameLines(PrefetchedWalk(tree, Callbacks(tree, record, seed),
                                                         {listers, window, v.limits.maxDepth, false}, v.limits, record,
                                                         v.stopAt),
                                          expected));
                    EXPECT_LE(record.mostAhead, window);
                    EXPECT_LE(record.deepest, v.limits.maxDepth);
                    EXPECT_LE(int(record.listers.size()), listers);
                    if (record.listers.size() > 1)
                        ++parallelRuns;
                }
            }
        }
    }
    EXPECT_GT(parallelRuns, 50); // the listings did run on several listers at once
}

// A listing held back until a later folder is listed: the walk still takes them in its order.
TEST(FolderPrefetcher, ListingsThatEndOutOfOrderAreTakenInWalkOrder)
{
    Tree tree;
    tree.folders.resize(4);
    tree.folders[0].subfolders = {{u"a"_s, 1}, {u"b"_s, 2}, {u"c"_s, 3}};
    tree.folders[1].files = {u"1"_s};
    tree.folders[2].files = {u"2"_s};
    tree.folders[3].files = {u"3"_s};
    Record record;
    std::mutex mutex;
    std::condition_variable changed;
    QStringList finished;
    Prefetcher::Callbacks callbacks = Callbacks(tree, record, 1);
    const auto list = callbacks.list;
    callbacks.list = [&](int lister, const Request& r, Listing* listing) {
        std::unique_lock lock(mutex);
        if (r.path == u"/a/"_s)
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished.contains(u"/c/"_s); });
        lock.unlock();
        list(lister, r, listing);
        lock.lock();
        finished.append(r.path);
        changed.notify_all();
        return true;
    };
    EXPECT_TRUE(SameLines(PrefetchedWalk(tree, callbacks, {4, kPrefetchWindow, 64, false}, {}, record),
                          SequentialWalk(tree, {})));
    const qsizetype a = finished.indexOf(u"/a/"_s);
    const qsizetype c = finished.indexOf(u"/c/"_s);
    ASSERT_GE(a, 0);
    ASSERT_GE(c, 0);
    EXPECT_LT(c, a);
}

// A folder that holds a link to itself without end: the walk's guard skips the link; the listers, which cannot
// tell, list at most a window ahead and never past the depth cap, and the walk ends.
TEST(FolderPrefetcher, ALinkLoopStaysBounded)
{
    Tree tree;
    tree.folders.resize(2);
    tree.folders[0].subfolders = {{u"loop"_s, 1}, {u"after"_s, 0}};
    tree.folders[1].subfolders = {{u"again"_s, 1}, {u"back"_s, 0}};
    tree.folders[1].files = {u"x"_s};
    for (const int window : {2, kPrefetchWindow}) {
        Record record;
        const WalkLimits limits{.maxDepth = 40, .maxEntries = kMaxWalkEntries};
        EXPECT_TRUE(SameLines(
            PrefetchedWalk(tree, Callbacks(tree, record, 2), {4, window, limits.maxDepth, false}, limits, record),
            SequentialWalk(tree, limits)));
        EXPECT_LE(record.mostAhead, window);
        EXPECT_LE(record.listings, record.taken + window + 1);
        EXPECT_LE(record.deepest, limits.maxDepth);
    }
}

// Listers that cannot be opened, or give up on their first folder: the walk goes on with those it has.
TEST(FolderPrefetcher, ListersThatCannotBeHadAreDoneWithout)
{
    std::mt19937 random(7);
    const Tree tree = RandomTree(random, 80);
    const QStringList expected = SequentialWalk(tree, {});
    for (const int refusedFrom : {1, 2, 3}) {
        Record record;
        std::atomic<int> opened{0};
        std::atomic<int> closed{0};
        Prefetcher::Callbacks callbacks = Callbacks(tree, record, 3);
        callbacks.open = [&](int lister) {
            if (lister >= refusedFrom)
                return false;
            ++opened;
            return true;
        };
        callbacks.close = [&](int) { ++closed; };
        int started = 0;
        {
            Prefetcher prefetcher(callbacks, {4, kPrefetchWindow, 64, false});
            EXPECT_TRUE(SameLines(Walk(
                                      [&](const QString& path, int depth) {
                                          return prefetcher.Take(Request{path, -1}, depth).value_or(Listing{});
                                      },
                                      {}),
                                  expected));
            started = prefetcher.StartedListers();
        }
        // Every lister started is ended; none refused lists.
        EXPECT_EQ(closed, started - 1);
        EXPECT_LT(*std::max_element(record.listers.begin(), record.listers.end()), refusedFrom);
    }

    // A lister that cannot list its first folder (the server took the session, then refused it): the folder is
    // listed by another, and the lister is done.
    Record record;
    std::mutex mutex;
    QStringList givenUp;
    Prefetcher::Callbacks callbacks = Callbacks(tree, record, 4);
    const auto list = callbacks.list;
    callbacks.list = [&](int lister, const Request& r, Listing* listing) {
        if (lister > 0) {
            std::lock_guard lock(mutex);
            givenUp.append(r.path);
            *listing = Listing{}; // not listed: used only if no other lister were left
            return false;
        }
        return list(lister, r, listing);
    };
    EXPECT_TRUE(SameLines(PrefetchedWalk(tree, callbacks, {4, kPrefetchWindow, 64, false}, {}, record), expected));
    EXPECT_EQ(record.listers, std::set<int>{0});
    EXPECT_LE(givenUp.size(), 3); // each gave up once, and ended
}

// Listers are added while they raise the rate of listings: on a server that takes several listings at once (each
// waits 3 ms on the network, say) up to four work; on one that serves one listing at a time (one process for all,
// 2 ms each) a lister soon does not pay and ends, and none more is tried. Listings slower than the timing window
// (300 ms each) are not timed: more listers are added at once. (On a busy machine a second lister may pay on the
// serial server too, as it hides the scheduling of the first; never all four.)
TEST(FolderPrefetcher, ListersAreAddedWhileTheyPay)
{
    Tree wide;
    for (int i = 1; i <= 150; ++i) {
        wide.folders.push_back({});
        wide.folders[size_t((i - 1) / 8)].subfolders.append({u"d"_s + QString::number(i), i});
    }
    const QStringList expected = SequentialWalk(wide, {});
    std::mutex oneAtATime;
    const struct
    {
        const char* server;
        std::chrono::milliseconds each;
        bool serial;
        int fewest;
        int most;
        int walked; // folders walked; fewer for the slow server
    } cases[] = {{"parallel", std::chrono::milliseconds(3), false, 3, 4, 151},
                 {"serial", std::chrono::milliseconds(2), true, 1, 3, 151},
                 {"slow", std::chrono::milliseconds(300), false, 3, 4, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        Tree tree = wide;
        if (c.walked < 151) // the root, its eight subfolders, and the eight of the first
            for (size_t i = 2; i < tree.folders.size(); ++i)
                tree.folders[i].subfolders.clear();
        Record record;
        std::atomic<int> closed{0};
        Prefetcher::Callbacks callbacks = Callbacks(tree, record, 1);
        const auto list = callbacks.list;
        callbacks.list = [&](int lister, const Request& r, Listing* listing) {
            if (c.serial) {
                std::lock_guard lock(oneAtATime);
                std::this_thread::sleep_for(c.each);
            } else {
                std::this_thread::sleep_for(c.each);
            }
            return list(lister, r, listing);
        };
        callbacks.close = [&](int) { ++closed; };
        int started = 0;
        {
            Prefetcher prefetcher(callbacks, {4, kPrefetchWindow, 64});
            const QStringList walked = Walk(
                [&](const QString& path, int depth) {
                    return prefetcher.Take(Request{path, -1}, depth).value_or(Listing{});
                },
                {});
            EXPECT_TRUE(SameLines(walked, c.walked < 151 ? SequentialWalk(tree, {}) : expected));
            started = prefetcher.StartedListers();
        }
        EXPECT_GE(started, c.fewest);
        EXPECT_LE(started, c.most);
        EXPECT_EQ(closed, started - 1);
    }
}

// Close while the walk waits: Take returns at once, without waiting for the listing under way.
TEST(FolderPrefetcher, CloseEndsAWaitingTake)
{
    Tree tree;
    tree.folders[0].files = {u"f"_s};
    std::mutex mutex;
    std::condition_variable changed;
    bool listing = false;
    bool release = false;
    Prefetcher::Callbacks callbacks;
    callbacks.key = [](const Request& r) { return r.path; };
    callbacks.list = [&](int, const Request& r, Listing* out) {
        std::unique_lock lock(mutex);
        listing = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        *out = List(tree, r.path);
        return true;
    };
    callbacks.children = [](const Request&, const Listing&) { return std::vector<Prefetcher::Child>{}; };
    Prefetcher prefetcher(callbacks, {});
    std::thread closer([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return listing; });
        lock.unlock();
        prefetcher.Close();
    });
    EXPECT_FALSE(prefetcher.Take(Request{u"/"_s, -1}, 0).has_value());
    closer.join();
    EXPECT_FALSE(prefetcher.Take(Request{u"/"_s, -1}, 0).has_value());
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
}

// Listers that all give up: Take answers none instead of waiting for ever.
TEST(FolderPrefetcher, NoListerLeftEndsTake)
{
    Prefetcher::Callbacks callbacks;
    callbacks.key = [](const Request& r) { return r.path; };
    std::atomic<int> tried{0};
    callbacks.list = [&](int, const Request&, Listing*) {
        ++tried;
        return false;
    };
    callbacks.children = [](const Request&, const Listing&) { return std::vector<Prefetcher::Child>{}; };
    Prefetcher prefetcher(callbacks, {});
    EXPECT_FALSE(prefetcher.Take(Request{u"/"_s, -1}, 0).has_value());
    EXPECT_EQ(tried, 1);
}
