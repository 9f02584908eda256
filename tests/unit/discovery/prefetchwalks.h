#pragma once

// The prefetcher tests' model: random server trees with links and failing folders, a walk over them as the program's
// walks are, and listers that record what they listed.

#include "discovery/prefetch.h"
#include "discovery/walkguard.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace prefetchtest {

using namespace Qt::StringLiterals;

// Equal line lists, or where they first differ.
inline ::testing::AssertionResult SameLines(const QStringList& actual, const QStringList& expected)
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
inline Tree RandomTree(std::mt19937& random, int size)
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

inline Listing List(const Tree& tree, const QString& path)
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
inline QStringList Walk(const std::function<Listing(const QString&, int)>& take, WalkLimits limits,
                        const QString& stopAt = {})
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
inline QList<int> WalkPlace(const Tree& tree, const QString& path)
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

inline Prefetcher::Callbacks Callbacks(const Tree& tree, Record& record, unsigned seed)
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

inline QStringList PrefetchedWalk(const Tree& tree, Prefetcher::Callbacks callbacks, Prefetcher::Options options,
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

inline QStringList SequentialWalk(const Tree& tree, WalkLimits limits, const QString& stopAt = {})
{
    return Walk([&](const QString& path, int) { return List(tree, path); }, limits, stopAt);
}

} // namespace prefetchtest
