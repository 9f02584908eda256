#include "discovery/ftpaccess.h"

#include "discovery/prefetch.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

QString FtpChildPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name + u'/';
    return folder + u'/' + name + u'/';
}

namespace {

// One folder as a session lists it: its path, the id of the entry it was reached through, and the names on its path
// that were not UTF-8, with the bytes the server sent for them.
struct FtpFolderRequest
{
    QString path;
    QByteArray id;
    QList<QPair<QString, QByteArray>> rawNames;
};

void ListOn(FtpSession& session, const FtpFolderRequest& folder, FtpFolderListing* listing)
{
    for (const auto& [name, raw] : folder.rawNames)
        session.LearnRawName(name, raw);
    listing->listed = session.ListFolderAndId(folder.path, &listing->entries, &listing->id);
    // Servers whose listings leave the listed folder's id out give it when asked for the folder on its own.
    if (folder.id.isEmpty() && listing->id.isEmpty() && listing->listed)
        listing->id = session.FolderId(folder.path);
    listing->lost = !session.IsOpen();
}

} // namespace

struct FtpTreeLister::Parallel
{
    using Prefetcher = FolderPrefetcher<FtpFolderRequest, FtpFolderListing>;

    Parallel(FtpSession& own, const FtpWalkSessions& more, int sessions, int deepest)
        : own(own), more(more), extra(size_t(sessions)), hasListed(size_t(sessions), 0)
    {
        const std::function<bool()> outer = more.stop;
        stop = [this, outer] { return ending || (outer && outer()); };
        own.SetStop(stop);
        Prefetcher::Callbacks callbacks;
        callbacks.key = [](const FtpFolderRequest& folder) { return folder.path; };
        callbacks.open = [this](int n) {
            extra[size_t(n)] = this->more.connector->ConnectFtp(this->more.server, this->more.login, nullptr, stop);
            if (!extra[size_t(n)])
                return false;
            extra[size_t(n)]->SetStop(stop);
            return true;
        };
        callbacks.list = [this](int n, const FtpFolderRequest& folder, FtpFolderListing* listing) {
            // A session lost at an earlier folder is replaced before this one is listed; without one, another
            // session lists it.
            if (!Usable(n) && !Replace(n))
                return false;
            QElapsedTimer took;
            took.start();
            ListOn(Session(n), folder, listing);
            if (!listing->lost) {
                hasListed[size_t(n)] = 1;
                return true;
            }
            // A session the server took but would not list on is one more than it allows.
            if (n > 0 && !hasListed[size_t(n)])
                return false;
            // A session the server dropped at once (a server fault that several sessions make likelier, as
            // pyftpdlib's race for passive ports) is replaced and the folder listed again; one that ran into its
            // deadline or Stop is not. Still lost, the listing says so, and the walk fails when it gets there.
            if (took.elapsed() < kRelistWithinMs && Replace(n)) {
                *listing = FtpFolderListing();
                ListOn(Session(n), folder, listing);
            }
            return true;
        };
        callbacks.children = [this](const FtpFolderRequest& folder, const FtpFolderListing& listing) {
            std::vector<Prefetcher::Child> children;
            if (!folder.id.isEmpty())
                seenIds.insert(folder.id);
            if (!listing.id.isEmpty())
                seenIds.insert(listing.id);
            for (const FtpEntry& entry : listing.entries) {
                if (!entry.isFolder)
                    continue;
                FtpFolderRequest child{FtpChildPath(folder.path, entry.name), entry.fileId, folder.rawNames};
                if (!entry.rawName.isEmpty() && entry.rawName != entry.name.toUtf8())
                    child.rawNames.append({entry.name, entry.rawName});
                // A folder whose id was seen already is a link the walk will likely not enter: listed only if asked.
                const bool ahead = entry.fileId.isEmpty() || !seenIds.contains(entry.fileId);
                if (!entry.fileId.isEmpty())
                    seenIds.insert(entry.fileId);
                children.push_back({std::move(child), ahead});
            }
            return children;
        };
        callbacks.close = [this](int n) { extra[size_t(n)].reset(); };
        prefetcher = std::make_unique<Prefetcher>(
            std::move(callbacks),
            Prefetcher::Options{sessions, kPrefetchWindow, deepest, more.connector->AddsListersOnlyWhilePaid()});
    }

    ~Parallel()
    {
        ending = true;
        prefetcher.reset();
        own.SetStop(more.stop);
    }

    FtpSession& Session(int n) { return n > 0 ? *extra[size_t(n)] : ownReplacement ? *ownReplacement : own; }
    bool Usable(int n) { return (n == 0 || extra[size_t(n)]) && Session(n).IsOpen(); }

    // A fresh session for lister n in place of its lost one, a few times a walk.
    bool Replace(int n)
    {
        if (stop() || relists.fetch_sub(1) <= 0)
            return false;
        std::unique_ptr<FtpSession>& slot = n == 0 ? ownReplacement : extra[size_t(n)];
        slot.reset(); // the server counts it off before the new one logs in
        slot = more.connector->ConnectFtp(more.server, more.login, nullptr, stop);
        if (!slot)
            return false;
        slot->SetStop(stop);
        return true;
    }

    // A listing that lost its session sooner than this (dropped at once) may be tried again on a fresh session:
    // below any sensible deadline of a listing, so one that a stalling server ran into is not waited for twice.
    static constexpr int kRelistWithinMs = 2000;

    FtpSession& own;
    std::unique_ptr<FtpSession> ownReplacement; // lister 0's session once the walk's own was replaced
    std::atomic<int> relists{kMaxFtpWalkSessions};
    FtpWalkSessions more;
    std::function<bool()> stop;
    std::atomic<bool> ending{false};
    std::vector<std::unique_ptr<FtpSession>> extra; // [0] unused: lister 0 is the walk's own session
    std::vector<char> hasListed;                    // an element per lister, so no lock is needed
    QSet<QByteArray> seenIds;                       // by `children`, called one at a time
    std::unique_ptr<Prefetcher> prefetcher;
};

FtpTreeLister::FtpTreeLister(FtpSession& session, const FtpWalkSessions& more, int deepest) : session_(session)
{
    const int sessions = more.connector ? std::min(more.connector->WalkSessions(), kMaxFtpWalkSessions) : 1;
    if (sessions > 1)
        parallel_ = std::make_unique<Parallel>(session, more, sessions, deepest);
}

FtpTreeLister::~FtpTreeLister() = default;

FtpFolderListing FtpTreeLister::Take(const QString& path, const QByteArray& id, int depth)
{
    FtpFolderListing listing;
    if (lost_) {
        // As on a single session: once lost, nothing more can be listed.
        listing.lost = true;
        return listing;
    }
    if (!parallel_) {
        ListOn(session_, FtpFolderRequest{path, id, {}}, &listing);
    } else if (std::optional<FtpFolderListing> taken = parallel_->prefetcher->Take({path, id, {}}, depth)) {
        listing = std::move(*taken);
    } else {
        listing.lost = true;
    }
    if (listing.lost) {
        lost_ = true;
        if (parallel_) {
            parallel_->ending = true;
            parallel_->prefetcher->Close();
        }
    }
    return listing;
}

namespace {

WalkResult Walk(FtpTreeLister& lister, const QString& path, const QByteArray& id, const FtpVisitor& visit,
                WalkGuard& guard, int depth)
{
    if (!guard.Enter(id, path))
        return WalkResult::Complete;
    const FtpFolderListing listing = lister.Take(path, id, depth);
    if (!guard.Count(listing.entries.size()))
        return WalkResult::Capped;
    if (id.isEmpty() && !guard.Identify(listing.id))
        return WalkResult::Complete;
    if (!visit(path, listing.entries, listing.listed))
        return WalkResult::Stopped;
    if (!listing.listed && listing.lost)
        return WalkResult::Failed;
    const bool hasFolders =
        std::any_of(listing.entries.cbegin(), listing.entries.cend(), [](const FtpEntry& e) { return e.isFolder; });
    if (hasFolders && depth >= guard.MaxDepth())
        return WalkResult::Capped;
    for (const FtpEntry& entry : listing.entries) {
        if (!entry.isFolder)
            continue;
        const WalkResult result = Walk(lister, FtpChildPath(path, entry.name), entry.fileId, visit, guard, depth + 1);
        if (result != WalkResult::Complete)
            return result;
    }
    return WalkResult::Complete;
}

} // namespace

WalkResult WalkFtpTree(FtpSession& session, const QString& root, const FtpVisitor& visit, WalkLimits limits,
                       const FtpWalkSessions& more)
{
    WalkGuard guard(limits, false);
    FtpTreeLister lister(session, more, limits.maxDepth);
    return Walk(lister, root, {}, visit, guard, 0);
}
