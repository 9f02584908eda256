// Walks over listings fetched ahead see exactly what a walk that lists each folder itself sees.

#include "discovery/prefetch.h"
#include "discovery/walkguard.h"
#include "prefetchwalks.h"

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <random>

using namespace Qt::StringLiterals;
using namespace prefetchtest;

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
