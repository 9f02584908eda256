#pragma once

#include <QMultiHash>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// At most this many listers work for one walk (the walk's own included).
inline constexpr int kMaxWalkListers = 4;
// Listings a walk may have ahead of it (being listed, or listed and not yet taken): bounds the memory held, and the
// folders listed in vain where a link loop makes a tree look endless.
inline constexpr int kPrefetchWindow = 16;
// Listings over which a count of listers is timed, and the longest it is timed.
inline constexpr int kProbeListings = 16;
inline constexpr std::chrono::milliseconds kProbeMs{250};

// Lists the folders a depth-first walk will enter ahead of it, on up to `listers` listers at once, while the walk
// itself stays sequential and decides everything as before (loop guard, caps, stop, order).
//
// The walk asks Take for each folder it enters, in its own order. The folders known from the listings so far but not
// yet taken are kept in walk order: a folder's subfolders come right after it, before its later siblings. An idle
// lister lists the first of them not yet listed, as long as fewer than `window` listings are ahead; the folder the
// walk waits for is always listed next. Taking a folder drops every folder before it that was not taken: the walk
// passed it (its guard skipped it, or a cap or a stop came), and never enters it or anything below it.
//
// Folder: what a lister needs to list one folder. Listing: what listing it gives the walk (also a failed listing).
// Lister 0 is started with the prefetcher; others are started one by one while more folders wait than listers are
// idle, until one cannot be opened: the walk then goes on with the listers it has.
//
// A lister is added only while they pay. Each count of listers is timed over kProbeListings listings: a lister that
// did not raise the rate by a sixth is ended after its listing, and the walk goes on with one fewer and adds none.
// A server that serves one session as fast as several (one process for all, or a machine at its limit) is not made
// to serve more. Listings that take longer than kProbeMs each (a far or slow server) are not timed: there more
// listers always pay.
template <typename Folder, typename Listing> class FolderPrefetcher
{
public:
    struct Child
    {
        Folder folder;
        bool ahead = true; // false: listed only when the walk asks for it (a folder the walk will likely skip)
    };

    struct Callbacks
    {
        // A folder's identity as the walk names it in Take.
        std::function<QString(const Folder&)> key;
        // Readies lister n (n >= 1) on its own thread before its first listing; false when it cannot be had (the
        // server refused one more session): then no further lister is started.
        std::function<bool(int lister)> open;
        // Lists a folder on lister n, on that lister's thread. False: lister n could not list it and can list no
        // more; it ends, and the folder goes to another lister (no further one is started). Once no lister is left,
        // Take answers none.
        std::function<bool(int lister, const Folder& folder, Listing* listing)> list;
        // The subfolders a listing shows, in the order the walk enters them. Called one at a time.
        std::function<std::vector<Child>(const Folder& folder, const Listing& listing)> children;
        // Ends lister n (n >= 1, also one whose open failed), on its own thread.
        std::function<void(int lister)> close;
    };

    struct Options
    {
        int listers = kMaxWalkListers;
        int window = kPrefetchWindow;
        int maxDepth = 64;         // folders deeper below the start are listed only when the walk asks for them
        bool onlyWhilePaid = true; // false: listers are added whenever folders wait, timed or not
    };

    FolderPrefetcher(Callbacks callbacks, Options options) : callbacks_(std::move(callbacks)), options_(options)
    {
        options_.listers = std::max(options_.listers, 1);
        options_.window = std::max(options_.window, 0);
        std::lock_guard lock(mutex_);
        StartLister();
        StartProbe();
    }

    FolderPrefetcher(const FolderPrefetcher&) = delete;
    FolderPrefetcher& operator=(const FolderPrefetcher&) = delete;

    // Ends the listers and waits for them: each ends after (or, where its `list` looks at Closing, within) its
    // current listing.
    ~FolderPrefetcher()
    {
        Close();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // The listing of `folder`, `depth` below the start, waiting until it is listed. None once closed, or once no
    // lister is left.
    std::optional<Listing> Take(const Folder& folder, int depth)
    {
        std::unique_lock lock(mutex_);
        if (closing_ || exhausted_)
            return std::nullopt;
        const QString key = callbacks_.key(folder);
        Iterator node;
        if (byKey_.contains(key)) {
            while (order_.front().key != key)
                Drop(order_.begin());
            node = order_.begin();
        } else {
            // Not named by any listing (the start): it goes first, and nothing is dropped.
            node = order_.insert(order_.begin(), Node{key, folder, depth});
            byKey_.insert(key, node);
        }
        node->awaited = true;
        if (node->state == State::Queued)
            MoreWork(0);
        // Woken now and then: a count of listers whose listings all take long is done being timed.
        while (
            !listed_.wait_for(lock, kProbeMs, [&] { return closing_ || exhausted_ || node->state == State::Listed; }))
            if (EndProbe(false))
                MoreWork(0);
        if (node->state != State::Listed)
            return std::nullopt;
        std::optional<Listing> listing = std::move(node->listing);
        Erase(node);
        --ahead_;
        MoreWork(0);
        return listing;
    }

    // Listers take no further folder; Take returns none.
    void Close()
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        work_.notify_all();
        listed_.notify_all();
    }

    // For `list` to end a listing early once the walk no longer needs it.
    bool Closing() const { return closing_; }

    // Listers started so far (the first included), whether or not they could be opened.
    int StartedListers() const
    {
        std::lock_guard lock(mutex_);
        return int(threads_.size());
    }

private:
    enum class State
    {
        Queued,
        InFlight,
        Listed,
    };

    struct Node
    {
        QString key;
        Folder folder;
        int depth = 0;
        bool ahead = true;
        bool awaited = false;
        bool dropped = false; // passed by the walk while a lister had it: its listing is thrown away
        State state = State::Queued;
        std::optional<Listing> listing;
    };
    using Iterator = typename std::list<Node>::iterator;

    bool Eligible(const Node& node) const
    {
        return node.state == State::Queued &&
               (node.awaited || (node.ahead && node.depth <= options_.maxDepth && ahead_ < options_.window));
    }

    // The first folder in walk order that a lister may list now; end() when none.
    Iterator NextWork()
    {
        for (Iterator it = order_.begin(); it != order_.end(); ++it) {
            if (Eligible(*it))
                return it;
            // Past the awaited folder only while the window has room.
            if (ahead_ >= options_.window)
                break;
        }
        return order_.end();
    }

    // Folders a lister may list now, counted up to `limit`.
    int CountWork(int limit)
    {
        int count = 0;
        for (auto it = order_.begin(); it != order_.end() && count < limit; ++it) {
            if (Eligible(*it))
                ++count;
            else if (ahead_ >= options_.window)
                break;
        }
        return count;
    }

    // Wakes idle listers for new work, and starts one more when more folders wait than listers are idle or about to
    // be (starting, or, with `self` 1, the lister that looks for work next).
    void MoreWork(int self)
    {
        const int idle = idle_ + starting_ + self;
        const int waiting = CountWork(idle + 1);
        if (waiting == 0)
            return;
        if (idle_ > 0)
            work_.notify_all();
        if (waiting > idle && !refused_ && !closing_ && int(threads_.size()) < options_.listers &&
            (!options_.onlyWhilePaid || (probed_ && !saturated_)))
            StartLister();
    }

    using Clock = std::chrono::steady_clock;

    // Times the listers working now, from now on.
    void StartProbe()
    {
        probed_ = false;
        probeStart_ = Clock::now();
        probeDone_ = 0;
    }

    // A new lister has made its first listing (which carried its start: a session's login, a worker's start and
    // connection), or will make none: the count working now is timed from here.
    void Warmed()
    {
        if (--warming_ == 0)
            StartProbe();
    }

    // Ends the timing of the listers working now once it has seen enough (`completed`: one more listing came).
    // True when one more lister may now be added.
    bool EndProbe(bool completed)
    {
        if (probed_ || warming_ > 0)
            return false; // done, or a lister is still being readied: its count is not timed yet
        if (completed)
            ++probeDone_;
        const auto took = Clock::now() - probeStart_;
        if (probeDone_ >= kProbeListings) {
            const double rate = probeDone_ / std::chrono::duration<double>(took).count();
            if (lastRate_ > 0 && rate < lastRate_ * 7 / 6 && working_ > 1) {
                saturated_ = true;
                retire_ = newest_; // no gain: the newest lister ends after its listing
                work_.notify_all();
                return false;
            }
            lastRate_ = rate;
        } else if (took >= kProbeMs) {
            lastRate_ = 0; // listings too slow to time: more listers pay
        } else {
            return false;
        }
        probed_ = true;
        return true;
    }

    void StartLister()
    {
        const int index = int(threads_.size());
        probed_ = false; // the next count is timed once the new lister works
        ++live_;
        ++starting_;
        if (index > 0)
            ++warming_;
        try {
            threads_.emplace_back([this, index] { RunLister(index); });
        } catch (const std::system_error&) {
            --starting_;
            if (index > 0)
                Warmed();
            refused_ = true;
            Ended();
        }
    }

    // A lister has ended: once none is left and none can be started, nothing more is listed.
    void Ended()
    {
        --live_;
        if (live_ == 0 && (refused_ || int(threads_.size()) >= options_.listers)) {
            exhausted_ = true;
            listed_.notify_all();
        }
    }

    void Erase(Iterator node)
    {
        const auto range = byKey_.equal_range(node->key);
        for (auto it = range.first; it != range.second; ++it) {
            if (*it == node) {
                byKey_.erase(it);
                break;
            }
        }
        order_.erase(node);
    }

    void Drop(Iterator node)
    {
        if (node->state == State::InFlight) {
            // The lister still has it: it is thrown away when the lister hands it back.
            node->dropped = true;
            const auto range = byKey_.equal_range(node->key);
            for (auto it = range.first; it != range.second; ++it) {
                if (*it == node) {
                    byKey_.erase(it);
                    break;
                }
            }
            dropped_.splice(dropped_.end(), order_, node);
            return;
        }
        if (node->state == State::Listed)
            --ahead_;
        Erase(node);
    }

    void RunLister(int index)
    {
        const bool opened = index == 0 || !callbacks_.open || callbacks_.open(index);
        std::unique_lock lock(mutex_);
        --starting_;
        if (opened) {
            ++working_;
            newest_ = index;
        } else {
            Warmed();
        }
        if (!opened) {
            refused_ = true;
            Ended();
            lock.unlock();
            if (callbacks_.close)
                callbacks_.close(index);
            return;
        }
        bool first = true;
        for (;;) {
            if (closing_ || index == retire_)
                break;
            Iterator node = NextWork();
            if (node == order_.end()) {
                ++idle_;
                work_.wait(lock);
                --idle_;
                continue;
            }
            node->state = State::InFlight;
            ++ahead_;
            MoreWork(0);
            const Folder folder = node->folder;
            lock.unlock();
            Listing listing{};
            const bool canGoOn = callbacks_.list(index, folder, &listing);
            lock.lock();
            if (!canGoOn)
                refused_ = true; // no further lister is started
            if (node->dropped) {
                --ahead_;
                dropped_.erase(node);
            } else if (!canGoOn) {
                // Another lister takes the folder over; this one is done.
                node->state = State::Queued;
                --ahead_;
            } else {
                node->state = State::Listed;
                node->listing = std::move(listing);
                const Iterator next = std::next(node);
                for (Child& child : callbacks_.children(folder, *node->listing)) {
                    Node added{callbacks_.key(child.folder), std::move(child.folder), node->depth + 1, child.ahead};
                    const Iterator at = order_.insert(next, std::move(added));
                    byKey_.insert(at->key, at);
                }
                if (node->awaited)
                    listed_.notify_all();
            }
            if (index > 0 && first)
                Warmed(); // its first listing carried its start: the count is timed from here
            else if (canGoOn)
                EndProbe(true);
            first = false;
            if (!canGoOn) {
                MoreWork(0);
                break;
            }
            MoreWork(1);
        }
        if (index > 0 && first)
            Warmed();
        --working_;
        Ended();
        work_.notify_all();
        lock.unlock();
        if (index > 0 && callbacks_.close)
            callbacks_.close(index);
    }

    Callbacks callbacks_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable work_;   // a lister may find work
    std::condition_variable listed_; // the awaited folder is listed
    std::list<Node> order_;          // known folders not yet taken, in walk order
    std::list<Node> dropped_;        // passed folders a lister still has
    QMultiHash<QString, Iterator> byKey_;
    std::vector<std::thread> threads_;
    int ahead_ = 0;    // nodes being listed or listed, not yet taken or dropped
    int idle_ = 0;     // listers waiting for work
    int starting_ = 0; // listers started that have not yet looked for work (opening, say)
    int live_ = 0;     // listers started and not ended
    int working_ = 0;  // listers opened and not ended
    int warming_ = 0;  // listers started that have not yet made their first listing
    int newest_ = 0;   // the lister opened last
    int retire_ = -1;  // a lister that ends after its listing: it did not pay
    // The timing of the listers working now: since when, listings done, whether it is over; the rate of the count
    // timed before (listings a second; 0: too slow to time).
    Clock::time_point probeStart_;
    int probeDone_ = 0;
    bool probed_ = false;
    double lastRate_ = 0;
    bool saturated_ = false; // no lister is added any more
    bool refused_ = false;
    bool exhausted_ = false; // no lister is left
    std::atomic<bool> closing_{false};
};
