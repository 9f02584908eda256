#pragma once

// SMB shares of a test as a ShareAccess: the shares of each host, a tree of folders (UNC paths ending in "\") with
// their entries, ids and listing statuses, and files to read. A listing can be held at a gate, failed on purpose, or
// watched by a hook, and a read held at a gate or failed; every call is recorded. Walks call it from worker threads, so
// everything is behind a mutex.
//
//     FakeShares shares;
//     shares.Share(u"10.0.0.2"_s, u"Public"_s)
//         .Folder(u"\\\\10.0.0.2\\Public\\"_s, {ShareFile(u"a.txt"_s), ShareFolder(u"sub"_s).Hidden()})
//         .FolderStatus(u"\\\\10.0.0.2\\Public\\sub\\"_s, ListStatus::AccessDenied);

#include "discovery/shareaccess.h"
#include "support/gate.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace testsupport {

// A share entry read as its scenario: ShareFile(u"a.txt"_s).Hidden().WrittenAt(t).
struct ShareItem : ShareEntry
{
    ShareItem& Hidden()
    {
        hidden = true;
        return *this;
    }
    ShareItem& System()
    {
        system = true;
        return *this;
    }
    ShareItem& ReadOnly()
    {
        readOnly = true;
        return *this;
    }
    // Held in UTC, as libsmbclient gives it.
    ShareItem& WrittenAt(const QDateTime& at)
    {
        lastWrite = at.toUTC();
        return *this;
    }
    ShareItem& Sized(qint64 bytes)
    {
        size = bytes;
        return *this;
    }
    // The server's id of the file or folder; a link to a folder has the folder's.
    ShareItem& Id(quint64 id)
    {
        fileId = id;
        return *this;
    }
};

inline ShareItem ShareFile(const QString& name)
{
    ShareItem item;
    item.name = name;
    return item;
}

inline ShareItem ShareFolder(const QString& name)
{
    ShareItem item;
    item.name = name;
    item.isFolder = true;
    return item;
}

class FakeShares : public ShareAccess
{
public:
    // Answers a listing of a folder that is not in the tree: its status and entries.
    using OtherFolderLister = std::function<ListStatus(const QString& folder, QList<ShareEntry>* entries)>;

    // --- The shares ---

    // One more share of `host` (name or address text), in the server's order.
    FakeShares& Share(const QString& host, const QString& name, quint32 type = kShareDisk)
    {
        QMutexLocker lock(&mutex_);
        shares_[host].append({name, type});
        return *this;
    }
    // All the shares of `host`; none: their enumeration fails.
    FakeShares& Shares(const QString& host, const QList<ShareInfo>& shares)
    {
        QMutexLocker lock(&mutex_);
        shares_.insert(host, shares);
        return *this;
    }

    // --- The folders ---

    // The entries of a folder, in listing order; it lists Ok unless FolderStatus says otherwise.
    FakeShares& Folder(const QString& path, const QList<ShareEntry>& entries = {})
    {
        QMutexLocker lock(&mutex_);
        folders_[path].entries = entries;
        return *this;
    }
    FakeShares& AddEntry(const QString& path, const ShareEntry& entry)
    {
        QMutexLocker lock(&mutex_);
        folders_[path].entries.append(entry);
        return *this;
    }
    // How the listing of a folder ends (its entries are handed over with it).
    FakeShares& FolderStatus(const QString& path, ListStatus status)
    {
        QMutexLocker lock(&mutex_);
        folders_[path].status = status;
        return *this;
    }
    // The folder's own id, as its "." entry gives it.
    FakeShares& FolderId(const QString& path, quint64 id)
    {
        QMutexLocker lock(&mutex_);
        folders_[path].id = id;
        return *this;
    }
    // A folder not in the tree: NotFound, unless this answers it.
    FakeShares& OtherFolders(OtherFolderLister lister)
    {
        QMutexLocker lock(&mutex_);
        otherFolders_ = std::move(lister);
        return *this;
    }
    // Every folder not in the tree holds the one folder `name`: a tree without end.
    FakeShares& EveryOtherFolderHolds(const QString& name)
    {
        return OtherFolders([name](const QString&, QList<ShareEntry>* entries) {
            *entries = {ShareFolder(name)};
            return ListStatus::Ok;
        });
    }

    // --- The files ---

    FakeShares& File(const QString& path, const QByteArray& content)
    {
        QMutexLocker lock(&mutex_);
        files_.insert(path, content);
        return *this;
    }
    // A read past this many bytes of a file fails; -1: never.
    FakeShares& ReadsFailAfter(qint64 bytes)
    {
        QMutexLocker lock(&mutex_);
        failReadAfter_ = bytes;
        return *this;
    }
    // The most one read hands over.
    FakeShares& ReadBlock(qint64 bytes)
    {
        QMutexLocker lock(&mutex_);
        readBlock_ = bytes;
        return *this;
    }
    // A read of any file from this many bytes on waits at ReadGate() until the test opens it; -1: never.
    FakeShares& HoldsReadsAt(qint64 bytes)
    {
        QMutexLocker lock(&mutex_);
        holdReadAt_ = bytes;
        return *this;
    }
    Gate& ReadGate() { return readGate_; }

    // --- Holding, watching, passing on ---

    // The listing of `path` waits at ListingGate() until the test opens it.
    FakeShares& HoldsListingOf(const QString& path)
    {
        QMutexLocker lock(&mutex_);
        holdAt_ = path;
        return *this;
    }
    Gate& ListingGate() { return gate_; }
    // Runs before every listing is answered (after a hold), on the listing's thread.
    FakeShares& OnList(std::function<void(const QString& folder)> hook)
    {
        QMutexLocker lock(&mutex_);
        onList_ = std::move(hook);
        return *this;
    }
    // Every call goes on to `real` (after the records, the gate and the hook): real shares that a test can hold.
    FakeShares& PassesTo(ShareAccess& real)
    {
        QMutexLocker lock(&mutex_);
        real_ = &real;
        return *this;
    }
    FakeShares& ListsInParallel(int listings)
    {
        QMutexLocker lock(&mutex_);
        parallel_ = listings;
        return *this;
    }
    // Up to ListsInParallel listers whenever folders wait, not only while they pay.
    FakeShares& AddsListersAlways()
    {
        QMutexLocker lock(&mutex_);
        onlyWhilePaid_ = false;
        return *this;
    }

    // --- What was asked ---

    QStringList Listed() const
    {
        QMutexLocker lock(&mutex_);
        return listed_;
    }
    QStringList Enumerated() const
    {
        QMutexLocker lock(&mutex_);
        return enumerated_;
    }
    // Every call of the interface that reaches the shares, of whatever kind (SetLogin only sets, and counts apart).
    int Calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    int MostListingsAtOnce() const
    {
        QMutexLocker lock(&mutex_);
        return mostAtOnce_;
    }
    // Every login set, in order.
    QList<SmbLogin> Logins() const
    {
        QMutexLocker lock(&mutex_);
        return logins_;
    }
    void ClearRecords()
    {
        QMutexLocker lock(&mutex_);
        listed_.clear();
        enumerated_.clear();
        logins_.clear();
        calls_ = 0;
        mostAtOnce_ = 0;
    }

    // --- ShareAccess ---

    QList<ShareInfo> EnumerateShares(const QString& host) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        enumerated_.append(host);
        if (real_) {
            ShareAccess* real = real_;
            lock.unlock();
            return real->EnumerateShares(host);
        }
        return shares_.value(host);
    }

    ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) override
    {
        quint64 id = 0;
        return ListFolderAndId(folder, entries, &id);
    }

    ListStatus ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId) override
    {
        *folderId = 0;
        std::function<void(const QString&)> hook;
        bool hold = false;
        {
            QMutexLocker lock(&mutex_);
            ++calls_;
            listed_.append(folder);
            mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
            hook = onList_;
            hold = !holdAt_.isEmpty() && folder == holdAt_;
        }
        if (hold)
            gate_.Wait();
        if (hook)
            hook(folder);
        QMutexLocker lock(&mutex_);
        --atOnce_;
        if (real_) {
            ShareAccess* real = real_;
            lock.unlock();
            return real->ListFolderAndId(folder, entries, folderId);
        }
        const auto it = folders_.constFind(folder);
        if (it == folders_.cend()) {
            if (!otherFolders_)
                return ListStatus::NotFound;
            const OtherFolderLister other = otherFolders_;
            lock.unlock();
            return other(folder, entries);
        }
        *entries = it->entries;
        *folderId = it->id;
        return it->status;
    }

    // A folder of the tree, or one that OtherFolders lists Ok; named with or without its final "\".
    bool FolderAccessible(const QString& folder) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        if (real_) {
            ShareAccess* real = real_;
            lock.unlock();
            return real->FolderAccessible(folder);
        }
        const QString path = folder.endsWith(u'\\') ? folder : folder + u'\\';
        if (folders_.contains(path))
            return true;
        if (!otherFolders_)
            return false;
        const OtherFolderLister other = otherFolders_;
        lock.unlock();
        QList<ShareEntry> entries;
        return other(path, &entries) == ListStatus::Ok;
    }

    int ParallelListings() const override
    {
        QMutexLocker lock(&mutex_);
        return parallel_;
    }
    bool AddsListersOnlyWhilePaid() const override
    {
        QMutexLocker lock(&mutex_);
        return onlyWhilePaid_;
    }

    void SetLogin(const SmbLogin& login) override
    {
        QMutexLocker lock(&mutex_);
        logins_.append(login);
        if (real_) {
            ShareAccess* real = real_;
            lock.unlock();
            real->SetLogin(login);
        }
    }

    bool FileExists(const QString& path) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        if (real_) {
            ShareAccess* real = real_;
            lock.unlock();
            return real->FileExists(path);
        }
        return files_.contains(path);
    }

    std::unique_ptr<ShareFileReader> OpenFile(const QString& path, qint64* size, QString* error) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        if (real_) {
            ShareAccess* real = real_;
            lock.unlock();
            return real->OpenFile(path, size, error);
        }
        const auto it = files_.constFind(path);
        if (it == files_.cend()) {
            if (error)
                *error = QStringLiteral("missing");
            return nullptr;
        }
        auto reader = std::make_unique<Reader>(*it, readBlock_, failReadAfter_, holdReadAt_, readGate_);
        if (size)
            *size = it->size();
        return reader;
    }

private:
    struct FolderData
    {
        ListStatus status = ListStatus::Ok;
        QList<ShareEntry> entries;
        quint64 id = 0;
    };

    class Reader : public ShareFileReader
    {
    public:
        Reader(QByteArray data, qint64 block, qint64 failAfter, qint64 holdAt, Gate& gate)
            : data_(std::move(data)), block_(block), failAfter_(failAfter), holdAt_(holdAt), gate_(gate)
        {
        }
        qint64 Read(char* buffer, qint64 size) override
        {
            if (holdAt_ >= 0 && at_ >= holdAt_)
                gate_.Wait();
            if (failAfter_ >= 0 && at_ >= failAfter_)
                return -1;
            const qint64 n = std::min({size, block_, qint64(data_.size()) - at_});
            std::memcpy(buffer, data_.constData() + at_, size_t(n));
            at_ += n;
            return n;
        }

    private:
        const QByteArray data_;
        const qint64 block_;
        const qint64 failAfter_;
        const qint64 holdAt_;
        Gate& gate_;
        qint64 at_ = 0;
    };

    mutable QMutex mutex_;
    QHash<QString, QList<ShareInfo>> shares_;
    QHash<QString, FolderData> folders_;
    OtherFolderLister otherFolders_;
    QHash<QString, QByteArray> files_;
    qint64 failReadAfter_ = -1;
    qint64 readBlock_ = 4096;
    qint64 holdReadAt_ = -1;
    Gate readGate_;
    QString holdAt_;
    Gate gate_;
    std::function<void(const QString&)> onList_;
    ShareAccess* real_ = nullptr;
    int parallel_ = 1;
    bool onlyWhilePaid_ = true;

    QStringList listed_;
    QStringList enumerated_;
    QList<SmbLogin> logins_;
    int calls_ = 0;
    int atOnce_ = 0;
    int mostAtOnce_ = 0;
};

} // namespace testsupport
