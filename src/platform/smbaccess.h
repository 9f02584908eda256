#pragma once

#include "discovery/shareaccess.h"

#include <QMutex>

// How SMB is reached: the optional login, the time-out of every wait, and a TCP port (0: 445, then 139).
struct SmbOptions
{
    SmbLogin login;
    int timeoutMs = 5000;
    quint16 port = 0;

    bool operator==(const SmbOptions&) const = default;
};

// ShareAccess through libsmbclient. One libsmbclient context per thread (a context is not thread-safe), so any
// worker thread may call this object; each call uses the options current at its start. A reader from OpenFile
// must be used and destroyed on the thread that opened it.
class SmbShareAccess final : public ShareAccess
{
public:
    explicit SmbShareAccess(SmbOptions options = {});

    void SetOptions(const SmbOptions& options);
    SmbOptions Options() const;

    QList<ShareInfo> EnumerateShares(const QString& host) override;
    ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) override;
    ListStatus ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId) override;
    bool FolderAccessible(const QString& folder) override;
    bool FileExists(const QString& path) override;
    std::unique_ptr<ShareFileReader> OpenFile(const QString& path, qint64* size, QString* error) override;

private:
    mutable QMutex mutex_;
    SmbOptions options_;
};
