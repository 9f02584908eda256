// The prefetcher's listers: those that cannot be had, those added while they pay, and a Take that must not wait.

#include "discovery/prefetch.h"
#include "discovery/walkguard.h"
#include "prefetchwalks.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;
using namespace prefetchtest;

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
