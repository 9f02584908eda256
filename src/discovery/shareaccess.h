#pragma once

#include "discovery/stopscope.h"
#include "discovery/unc.h"
#include "discovery/walkguard.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The optional SMB login used for every share access; all empty means anonymous (guest).
struct SmbLogin
{
    QString user;
    QString password;
    QString workgroup;

    bool operator==(const SmbLogin&) const = default;
};

// One share of a host with its type as NetShareEnum gives it: 0 disk, 1 print queue, 2 device, 3 IPC.
struct ShareInfo
{
    QString name;
    quint32 type = 0;
};

inline constexpr quint32 kShareDisk = 0;
inline constexpr quint32 kSharePrintQueue = 1;
inline constexpr quint32 kShareDevice = 2;
inline constexpr quint32 kShareIpc = 3;
inline constexpr quint32 kShareSpecial = 0x80000000;

// One entry of a share folder.
struct ShareEntry
{
    QString name;
    bool isFolder = false;
    QDateTime lastWrite; // an instant (compare it; it may be held in UTC); null when the server gave none
    bool hidden = false;
    bool system = false;
    bool readOnly = false;
    qint64 size = 0;
    quint64 fileId = 0; // the server's id of the file or folder (a link to a folder has the folder's); 0 unknown
};

// A file id as a walk guard keys it; empty when unknown.
inline QByteArray ShareIdKey(quint64 fileId)
{
    return fileId ? QByteArray::number(fileId) : QByteArray();
}

enum class ListStatus
{
    Ok,
    AccessDenied,
    NotFound,
    Failed, // anything else: time-out, lost connection, server error
};

// A file of a share opened for reading.
class ShareFileReader
{
public:
    virtual ~ShareFileReader() = default;
    // Bytes read into `buffer`, 0 at the end of the file, -1 on failure.
    virtual qint64 Read(char* buffer, qint64 size) = 0;
};

// What the core needs of SMB. Paths are UNC paths ("\\host\share\dir\"); every call is bounded in time and reads
// a failure as an empty or negative result.
class ShareAccess
{
public:
    virtual ~ShareAccess() = default;

    // The shares of a host (name or address text) in the server's order; empty when they cannot be enumerated.
    virtual QList<ShareInfo> EnumerateShares(const QString& host) = 0;

    // The entries of one folder in listing order, "." and ".." left out.
    virtual ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) = 0;

    // ListFolder, and the folder's own id where the listing gives it (0 when unknown).
    virtual ListStatus ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId)
    {
        *folderId = 0;
        return ListFolder(folder, entries);
    }

    // Whether the folder exists and can be opened.
    virtual bool FolderAccessible(const QString& folder) = 0;

    // How many folder listings may run at once from different threads; 1: a walk lists one folder at a time.
    virtual int ParallelListings() const { return 1; }
    // Whether a walk adds listers only while they raise its rate of listings (FolderPrefetcher); false: up to
    // ParallelListings() whenever folders wait.
    virtual bool AddsListersOnlyWhilePaid() const { return true; }

    // The login of the next requests (the scanner settings' SMB login); calls already running keep theirs.
    virtual void SetLogin(const SmbLogin& login) { Q_UNUSED(login); }

    // Whether `path` names an existing file (not a folder) that can be reached.
    virtual bool FileExists(const QString& path) = 0;

    // Opens a file for reading; null on failure, with the reason in `error`. `size` gets the file's size.
    virtual std::unique_ptr<ShareFileReader> OpenFile(const QString& path, qint64* size, QString* error) = 0;
};

// The share filter: disk, device and special shares stay; print queues, IPC and every name ending in "$" go.
bool KeepShare(const ShareInfo& share);

// The kept share names of a host, in the server's order (empty when enumeration failed).
QStringList ListHostShares(ShareAccess& access, const QString& address);

// One folder's listing as a share walk takes it.
struct ShareFolderListing
{
    ListStatus status = ListStatus::Failed;
    QList<ShareEntry> entries;
    quint64 id = 0; // the folder's own id, where the listing gives it
};

// The listings one depth-first share walk takes, in its own order: one after the other on the walk's thread, or,
// where the access lists several folders at once (ParallelListings() > 1), listed ahead of the walk on up to that
// many threads (at most 4), while the walk decides everything as before. `walked(entry)` tells which entries of a
// listing are subfolders the walk enters; `stop` ends a listing that waits on its server.
class ShareTreeLister
{
public:
    ShareTreeLister(ShareAccess& access, std::function<bool(const ShareEntry&)> walked, std::function<bool()> stop,
                    int deepest);
    ~ShareTreeLister();
    ShareTreeLister(const ShareTreeLister&) = delete;
    ShareTreeLister& operator=(const ShareTreeLister&) = delete;

    // The listing of `folder` (a UNC path ending in "\"), reached through an entry with id `id` (0: unknown, or the
    // start), `depth` below the start.
    ShareFolderListing Take(const QString& folder, quint64 id, int depth);

private:
    struct Parallel;
    ShareAccess& access_;
    std::unique_ptr<Parallel> parallel_;
};

// The subfolders the folder walk enters: folders neither hidden nor system, with names that can be one entry.
bool IsWalkedFolder(const ShareEntry& entry);

namespace detail {

template <typename Node, typename Sink, typename Stop>
WalkResult WalkShareFolders(ShareTreeLister& lister, const QString& folder, quint64 folderId, const Node& parent,
                            Sink& sink, Stop& stop, WalkGuard& guard, int depth)
{
    if (!guard.Enter(ShareIdKey(folderId), folder))
        return WalkResult::Complete;
    if (depth >= guard.MaxDepth())
        return WalkResult::Capped;
    ShareFolderListing listing = lister.Take(folder, folderId, depth);
    if (listing.status != ListStatus::Ok)
        listing.entries.clear();
    if (!guard.Count(listing.entries.size()))
        return WalkResult::Capped;
    if (folderId == 0 && !guard.Identify(ShareIdKey(listing.id)))
        return WalkResult::Complete;
    for (const ShareEntry& entry : std::as_const(listing.entries)) {
        if (!IsWalkedFolder(entry))
            continue;
        if (stop())
            return WalkResult::Stopped;
        const Node child = sink(parent, entry.name);
        const WalkResult result = WalkShareFolders(lister, JoinUnc(folder, entry.name) + u'\\', entry.fileId, child,
                                                   sink, stop, guard, depth + 1);
        if (result != WalkResult::Complete)
            return result;
    }
    return WalkResult::Complete;
}

} // namespace detail

// Reports every folder below `folder` (a UNC path ending in "\") to `sink(parentNode, name)`, which returns the
// new node; depth first, each folder walked at once after it was reported. A folder reached again (same id, or
// same path) is reported but not walked again. `stop()` is asked before every entry and ends the walk when true.
// Capped when the depth or entry cap cut the walk short.
template <typename Node, typename Sink, typename Stop>
WalkResult WalkShareFolders(ShareAccess& access, const QString& folder, const Node& parent, Sink&& sink, Stop&& stop,
                            WalkLimits limits = {})
{
    WalkGuard guard(limits, true);
    const std::function<bool()> stopped = [&stop] { return bool(stop()); };
    const StopScope scope(stopped);
    ShareTreeLister lister(access, IsWalkedFolder, stopped, limits.maxDepth);
    return detail::WalkShareFolders(lister, folder, 0, parent, sink, stop, guard, 0);
}

// The file search walk: in each folder its files in listing order, then its subfolders one by one, each with its
// own files first. Entries (files and folders) that are both hidden and system are passed over; one of the two
// alone counts for nothing. A folder whose listing is denied or finds nothing counts as empty; any other listing
// failure ends the walk, and the files already reported stay reported. `onFile(path, entry)` gets the full UNC
// path of every file. `stop`, when given, is asked before every folder. A folder reached again through a link
// (same id, or same path) is not walked again; Capped when the depth or entry cap cut the walk short.
WalkResult WalkShareFiles(ShareAccess& access, const QString& root,
                          const std::function<void(const QString& path, const ShareEntry& entry)>& onFile,
                          const std::function<bool()>& stop = {}, WalkLimits limits = {});

enum class CopyResult
{
    Copied,
    Cancelled,
    Failed,
};

// Copies a share file to the local file `target`. The copy is written beside the target and renamed over it at
// the end, so a failed or cancelled copy leaves nothing under the target name (and an older file there intact).
// `progress(done, total)` is called after every block; returning false cancels.
CopyResult CopyShareFile(ShareAccess& access, const QString& source, const QString& target,
                         const std::function<bool(qint64 done, qint64 total)>& progress = {}, QString* error = nullptr);
