#pragma once

#include "discovery/shareaccess.h"
#include "platform/deadlines.h"

#include <QList>
#include <QMutex>
#include <memory>
#include <sys/types.h>

// How SMB is reached: the optional login, libsmbclient's time-out of one request, a TCP port (0: 445, then 139),
// and the deadlines of whole operations.
struct SmbOptions
{
    SmbLogin login;
    int timeoutMs = 5000;
    quint16 port = 0;
    int listingMs = deadlines::kListingMs; // a folder listing or a host's share list, from the request to its end
    int replyMs = deadlines::kReplyMs;     // an open, a check whether a folder or file is there
    int stallMs = deadlines::kStallMs;     // one read of a file being copied

    bool operator==(const SmbOptions&) const = default;
};

// At most this many SMB worker processes run for one SmbShareAccess.
inline constexpr int kMaxSmbWorkers = 4;

class SmbWorkerPool;

// ShareAccess through worker processes (the ostrilo-smb program beside this one), each with its own libsmbclient:
// libsmbclient is not thread-safe here, and a process can be killed where a stalled library call cannot be
// interrupted. Any thread may call this object; calls run in parallel on up to kMaxSmbWorkers workers. A call that
// passes its deadline, or whose thread's StopScope asks to stop, fails at once: its worker is killed by its id and
// a fresh one takes its place on the next call. The login reaches the workers over their socket only.
class SmbShareAccess final : public ShareAccess
{
public:
    explicit SmbShareAccess(SmbOptions options = {}, int maxWorkers = kMaxSmbWorkers);
    ~SmbShareAccess() override;

    void SetOptions(const SmbOptions& options);
    SmbOptions Options() const;

    QList<ShareInfo> EnumerateShares(const QString& host) override;
    ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) override;
    ListStatus ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId) override;
    bool FolderAccessible(const QString& folder) override;
    int ParallelListings() const override { return maxWorkers_; }
    void SetLogin(const SmbLogin& login) override;
    bool FileExists(const QString& path) override;
    std::unique_ptr<ShareFileReader> OpenFile(const QString& path, qint64* size, QString* error) override;

    // The ids of this object's worker processes now running.
    QList<pid_t> WorkerIds() const;

    // Kills the workers of every SmbShareAccess at once; calls in flight fail. For the end of the program.
    static void KillAllWorkers();

private:
    mutable QMutex mutex_;
    SmbOptions options_;
    int maxWorkers_;
    std::shared_ptr<SmbWorkerPool> pool_;
};
