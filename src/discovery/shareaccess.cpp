/*
 * Filters and lists a host's shares, walks a share's folder tree to report its files, and copies
 * one share file to a local path. ShareTreeLister hands a depth-first walk each folder's listing.
 * When the access allows only one listing at a time, it lists on the walk's thread; otherwise a
 * FolderPrefetcher lists folders ahead on several threads and the walk takes them in its own
 * order. The prefetcher's children callback predicts the walk's subfolders with the same filter
 * the walk uses. WalkShareFiles installs its StopScope before it builds the lister, so the lister
 * threads inherit that stop, and then runs a recursive FileWalk bounded by a WalkGuard.
 */
#include "discovery/shareaccess.h"

#include "discovery/prefetch.h"

#include <QSaveFile>
#include <QSet>
#include <atomic>
#include <vector>

using namespace Qt::StringLiterals;

bool KeepShare(const ShareInfo& share)
{
    // Types are compared whole, so only the plain values count: a special type with another type's
    // bits added, such as 0x80000003, equals none of the three and is dropped. A name ending in
    // "$" is dropped whatever its type.
    const bool typeKept = share.type == kShareDisk || share.type == kShareDevice || share.type == kShareSpecial;
    return typeKept && !share.name.endsWith(u'$');
}

QStringList ListHostShares(ShareAccess& access, const QString& address)
{
    QStringList kept;
    // An empty result from a failed enumeration yields an empty list; the server's order is kept.
    const QList<ShareInfo> shares = access.EnumerateShares(address);
    for (const ShareInfo& share : shares) {
        if (KeepShare(share))
            kept.append(share.name);
    }
    return kept;
}

bool IsWalkedFolder(const ShareEntry& entry)
{
    // Unlike the file search filter, hidden alone or system alone is enough to skip a folder.
    return entry.isFolder && !entry.hidden && !entry.system && IsPlainEntryName(entry.name);
}

namespace {

struct ShareFolderRequest
{
    QString path;
    quint64 id = 0;
};

ShareFolderListing ListShareFolder(ShareAccess& access, const QString& folder)
{
    ShareFolderListing listing;
    listing.status = access.ListFolderAndId(folder, &listing.entries, &listing.id);
    return listing;
}

} // namespace

struct ShareTreeLister::Parallel
{
    using Prefetcher = FolderPrefetcher<ShareFolderRequest, ShareFolderListing>;

    Parallel(ShareAccess& access, std::function<bool(const ShareEntry&)> walkedFolder, std::function<bool()> stopped,
             int listers, int deepest)
        : walked(std::move(walkedFolder)), stop(std::move(stopped)), inherited(StopScope::Current())
    {
        Prefetcher::Callbacks callbacks;
        callbacks.key = [](const ShareFolderRequest& folder) { return folder.path; };
        callbacks.open = [](int) { return true; };
        // Lister threads have their own thread-local scope stacks, so this scope is the only way
        // the access layer on them sees a stop; `access` is held by reference and must outlive the
        // prefetcher.
        callbacks.list = [this, &access](int, const ShareFolderRequest& folder, ShareFolderListing* listing) {
            // Each lister thread waits on the walk's stops (its own and those of its thread), as the walk would.
            const StopScope scope([this] { return ending || (stop && stop()) || inherited(); });
            *listing = ListShareFolder(access, folder.path);
            return true;
        };
        // Ids are recorded before the status check, so even a failed folder's ids mark later links
        // to it as not ahead.
        callbacks.children = [this](const ShareFolderRequest& folder, const ShareFolderListing& listing) {
            std::vector<Prefetcher::Child> children;
            if (folder.id)
                seenIds.insert(folder.id);
            if (listing.id)
                seenIds.insert(listing.id);
            if (listing.status != ListStatus::Ok)
                return children;
            for (const ShareEntry& entry : listing.entries) {
                if (!walked(entry))
                    continue;
                // A folder whose id was seen already is a link the walk will likely not enter: listed only if asked.
                const bool ahead = entry.fileId == 0 || !seenIds.contains(entry.fileId);
                if (entry.fileId)
                    seenIds.insert(entry.fileId);
                // The path gets the same trailing "\" that the walk appends, so the prefetcher's
                // key matches the folder the walk later passes to Take.
                children.push_back({ShareFolderRequest{JoinUnc(folder.path, entry.name) + u'\\', entry.fileId}, ahead});
            }
            return children;
        };
        callbacks.close = [](int) {};
        prefetcher =
            std::make_unique<Prefetcher>(std::move(callbacks), Prefetcher::Options{listers, kPrefetchWindow, deepest,
                                                                                   access.AddsListersOnlyWhilePaid()});
    }

    ~Parallel()
    {
        // A listing still under way is not needed any more: it ends at once.
        ending = true;
        // `ending` is set first so that blocked listings see their scope fire; the prefetcher then
        // goes while the functions and the id set its callbacks use still exist.
        prefetcher.reset();
    }

    std::function<bool(const ShareEntry&)> walked;
    std::function<bool()> stop;
    std::function<bool()> inherited;
    // Atomic because lister threads read it while the destructor sets it.
    std::atomic<bool> ending{false};
    QSet<quint64> seenIds; // touched by `children` only, which the prefetcher calls one at a time
    std::unique_ptr<Prefetcher> prefetcher;
};

ShareTreeLister::ShareTreeLister(ShareAccess& access, std::function<bool(const ShareEntry&)> walked,
                                 std::function<bool()> stop, int deepest)
    : access_(access)
{
    // With the default ParallelListings() of 1, no Parallel is built and every Take lists directly
    // on the caller's thread.
    const int listers = std::min(access.ParallelListings(), kMaxWalkListers);
    if (listers > 1)
        parallel_ = std::make_unique<Parallel>(access, std::move(walked), std::move(stop), listers, deepest);
}

ShareTreeLister::~ShareTreeLister() = default;

ShareFolderListing ShareTreeLister::Take(const QString& folder, quint64 id, int depth)
{
    if (!parallel_)
        return ListShareFolder(access_, folder);
    std::optional<ShareFolderListing> taken = parallel_->prefetcher->Take({folder, id}, depth);
    // When the prefetcher yields nothing, the default listing has status Failed: the file walk
    // then ends with Failed, and the folder walk treats the folder as empty.
    return taken ? std::move(*taken) : ShareFolderListing();
}

namespace {

// The subfolders the file search enters: all but those both hidden and system.
bool IsSearchedFolder(const ShareEntry& entry)
{
    // Hidden or system alone does not exclude a folder here; only both together do.
    return entry.isFolder && !(entry.hidden && entry.system) && IsPlainEntryName(entry.name);
}

struct FileWalk
{
    ShareTreeLister& lister;
    const std::function<void(const QString&, const ShareEntry&)>& onFile;
    const std::function<bool()>& stop;
    WalkGuard guard;

    WalkResult Walk(const QString& folder, quint64 folderId, int depth)
    {
        // Entering first means a folder reached again is neither listed nor counted, and the walk
        // goes on as if it had finished it.
        if (!guard.Enter(ShareIdKey(folderId), folder))
            return WalkResult::Complete;
        if (stop && stop())
            return WalkResult::Stopped;
        const ShareFolderListing listing = lister.Take(folder, folderId, depth);
        const QList<ShareEntry>& entries = listing.entries;
        const quint64 ownId = listing.id;
        switch (listing.status) {
        case ListStatus::Ok:
            break;
        case ListStatus::AccessDenied:
        case ListStatus::NotFound:
            return WalkResult::Complete;
        case ListStatus::Failed:
            return WalkResult::Failed;
        }
        // Every entry counts against the cap, including those filtered out below.
        if (!guard.Count(entries.size()))
            return WalkResult::Capped;
        // Only a folder reached without a known id (the root, or an entry with id 0) is checked by
        // its own listing's id; a match means an already entered folder under another path.
        if (folderId == 0 && !guard.Identify(ShareIdKey(ownId)))
            return WalkResult::Complete;
        QList<const ShareEntry*> subfolders;
        for (const ShareEntry& entry : std::as_const(entries)) {
            if ((entry.hidden && entry.system) || !IsPlainEntryName(entry.name))
                continue;
            if (entry.isFolder)
                subfolders.append(&entry);
            else
                onFile(JoinUnc(folder, entry.name), entry);
        }
        // The folder's files are reported before the depth check. With maxDepth 64, a folder at
        // depth 63 still reports its files, but returns Capped if it has any subfolder.
        if (!subfolders.isEmpty() && depth + 1 >= guard.MaxDepth())
            return WalkResult::Capped;
        for (const ShareEntry* entry : std::as_const(subfolders)) {
            const WalkResult result = Walk(JoinUnc(folder, entry->name) + u'\\', entry->fileId, depth + 1);
            // Any result other than Complete ends the whole walk, unwinding through every level.
            if (result != WalkResult::Complete)
                return result;
        }
        return WalkResult::Complete;
    }
};

} // namespace

WalkResult WalkShareFiles(ShareAccess& access, const QString& root,
                          const std::function<void(const QString& path, const ShareEntry& entry)>& onFile,
                          const std::function<bool()>& stop, WalkLimits limits)
{
    // The scope must exist before the lister, whose Parallel copies this thread's stops for its
    // threads.
    const StopScope scope(stop);
    ShareTreeLister lister(access, IsSearchedFolder, stop, limits.maxDepth);
    // Case folding makes paths that differ only in letter case count as the same folder.
    FileWalk walk{lister, onFile, stop, WalkGuard(limits, true)};
    return walk.Walk(root, 0, 0);
}

CopyResult CopyShareFile(ShareAccess& access, const QString& source, const QString& target,
                         const std::function<bool(qint64 done, qint64 total)>& progress, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return CopyResult::Failed;
    };
    // Stays -1 unless OpenFile reports a size; it is passed to progress as it is.
    qint64 total = -1;
    QString why;
    const std::unique_ptr<ShareFileReader> reader = access.OpenFile(source, &total, &why);
    if (!reader)
        return fail(why);
    // QSaveFile writes to a temporary file beside the target and renames it only on commit(); an abandoned one
    // is removed.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    // An early return leaves `out` uncommitted, so its temporary file is discarded and the target
    // is untouched.
    if (progress && !progress(0, total))
        return CopyResult::Cancelled;
    std::vector<char> buffer(256 * 1024);
    qint64 done = 0;
    for (;;) {
        const qint64 n = reader->Read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            return fail(u"The file could not be read from the server"_s);
        if (n == 0)
            break;
        // A short write counts as failure; `done` advances only by bytes fully written.
        if (out.write(buffer.data(), n) != n)
            return fail(out.errorString());
        done += n;
        if (progress && !progress(done, total))
            return CopyResult::Cancelled;
    }
    // The rename over the target happens only here, after the last read returned 0.
    if (!out.commit())
        return fail(out.errorString());
    return CopyResult::Copied;
}
