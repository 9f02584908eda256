#pragma once

// An FTP server of a test: a tree of folders (full paths ending in "/"), their ids, and the faults of a real server:
// a folder it refuses (any path not in the tree), a connection lost at a listing (always or once), a listing that
// stalls until the session is stopped, a limit on sessions (refused at login, or lost at their first listing), a name
// sent in Latin-1 that reaches it only as those bytes. Walks list on several sessions from worker threads: the server
// is behind a mutex, and its listings take a little while each, so that listings on several sessions end out of
// order. FakeFtp (fakeftp.h) holds one per host.

#include "discovery/ftpaccess.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace testsupport {

// An FTP entry read as its scenario: FtpFolder(u"in"_s).Id("i"), FtpFile(u"a.txt"_s).WrittenAt(t).
struct FtpItem : FtpEntry
{
    FtpItem& WrittenAt(const QDateTime& at)
    {
        lastWrite = at;
        return *this;
    }
    FtpItem& Sized(qint64 bytes)
    {
        size = bytes;
        return *this;
    }
    // The "unique" fact: the same for a folder and every link to it.
    FtpItem& Id(const QByteArray& id)
    {
        fileId = id;
        return *this;
    }
    // The server sends the name in Latin-1: a walk must send those bytes back to enter it.
    FtpItem& Latin1()
    {
        rawName = name.toLatin1();
        return *this;
    }
};

inline FtpItem FtpFile(const QString& name)
{
    FtpItem item;
    item.name = name;
    item.rawName = name.toUtf8();
    return item;
}

inline FtpItem FtpFolder(const QString& name)
{
    FtpItem item = FtpFile(name);
    item.isFolder = true;
    return item;
}

class FakeFtpServer
{
public:
    // --- The tree ---

    // The entries of a folder; a path not in the tree cannot be entered (the server refuses it).
    FakeFtpServer& Folder(const QString& path, const QList<FtpEntry>& entries = {})
    {
        const std::lock_guard lock(mutex_);
        folders_.insert(path, entries);
        return *this;
    }
    FakeFtpServer& ClearFolders()
    {
        const std::lock_guard lock(mutex_);
        folders_.clear();
        return *this;
    }
    // The folder's own id as its listing gives it ...
    FakeFtpServer& FolderId(const QString& path, const QByteArray& id)
    {
        const std::lock_guard lock(mutex_);
        ids_.insert(path, id);
        return *this;
    }
    // ... or only as the folder asked for on its own gives it (MLST).
    FakeFtpServer& AskedFolderId(const QString& path, const QByteArray& id)
    {
        const std::lock_guard lock(mutex_);
        askedIds_.insert(path, id);
        return *this;
    }
    FakeFtpServer& ClearIds()
    {
        const std::lock_guard lock(mutex_);
        ids_.clear();
        askedIds_.clear();
        return *this;
    }
    // `width` folders in each of `depth` levels below `root`, each folder with `files` files ("file0.txt", written
    // 2026-03-01 12:00 UTC); the folders of the second level are sent in Latin-1 ("f\xE9" + n), the others are "d" + n.
    FakeFtpServer& Tree(const QString& root, int width, int depth, int files)
    {
        const std::lock_guard lock(mutex_);
        AddTree(root, width, depth, files);
        return *this;
    }

    // --- Faults ---

    // Listing one of these ends the session, as a control connection lost or timed out does.
    FakeFtpServer& LosesConnectionAt(const QString& path)
    {
        const std::lock_guard lock(mutex_);
        losesConnection_.insert(path);
        return *this;
    }
    FakeFtpServer& KeepsConnections()
    {
        const std::lock_guard lock(mutex_);
        losesConnection_.clear();
        return *this;
    }
    // Only the first listing of one of these ends its session.
    FakeFtpServer& LosesConnectionOnceAt(const QString& path)
    {
        const std::lock_guard lock(mutex_);
        losesConnectionOnce_.insert(path);
        return *this;
    }
    // Listing one of these waits until the session is stopped, and ends it.
    FakeFtpServer& StallsAt(const QString& path)
    {
        const std::lock_guard lock(mutex_);
        stalls_.insert(path);
        return *this;
    }
    // The first session lists this only once another session has listed a folder (10 s at most).
    FakeFtpServer& HoldsFirstSessionAt(const QString& path)
    {
        const std::lock_guard lock(mutex_);
        holdUntilOthers_.insert(path);
        return *this;
    }
    // More sessions open at once are refused at login ...
    FakeFtpServer& TakesSessions(int sessions)
    {
        const std::lock_guard lock(mutex_);
        maxSessions_ = sessions;
        return *this;
    }
    // ... or, with this, taken and then lost at their first listing (a 421).
    FakeFtpServer& LosesExtraSessionsAtFirstListing()
    {
        const std::lock_guard lock(mutex_);
        refusesAtFirstListing_ = true;
        return *this;
    }
    FakeFtpServer& RefusesLogin()
    {
        const std::lock_guard lock(mutex_);
        refusesLogin_ = true;
        return *this;
    }

    // --- What happened ---

    // Every listing asked for, on whatever session, in order.
    QStringList Listed() const
    {
        const std::lock_guard lock(mutex_);
        return listed_;
    }
    // The listings by session number (from 1, in the order opened).
    QHash<int, QStringList> ListedBy() const
    {
        const std::lock_guard lock(mutex_);
        return listedBy_;
    }
    void ClearListed()
    {
        const std::lock_guard lock(mutex_);
        listed_.clear();
        listedBy_.clear();
    }
    int Opened() const // logins accepted
    {
        const std::lock_guard lock(mutex_);
        return opened_;
    }
    int Live() const // sessions open now
    {
        const std::lock_guard lock(mutex_);
        return live_;
    }
    int MostLive() const
    {
        const std::lock_guard lock(mutex_);
        return mostLive_;
    }
    int Stalled() const // listings waiting in a stall now
    {
        const std::lock_guard lock(mutex_);
        return stalled_;
    }
    int OthersListed() const // folders listed by sessions other than the first
    {
        const std::lock_guard lock(mutex_);
        return othersListed_;
    }
    // LosesConnectionOnceAt paths not yet listed.
    int OnceLossesPending() const
    {
        const std::lock_guard lock(mutex_);
        return int(losesConnectionOnce_.size());
    }
    // Waits until `count` listings stall at once; false after `ms`.
    bool WaitUntilStalled(int count, int ms)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stalled_ >= count; });
    }

    // A session of this server; none when the login is refused.
    std::unique_ptr<FtpSession> Open()
    {
        const std::lock_guard lock(mutex_);
        if (refusesLogin_ || (live_ >= maxSessions_ && !refusesAtFirstListing_))
            return nullptr;
        ++live_;
        mostLive_ = std::max(mostLive_, live_);
        return std::make_unique<Session>(*this, ++opened_);
    }

private:
    class Session : public FtpSession
    {
    public:
        Session(FakeFtpServer& server, int number) : server_(server), number_(number) {}
        ~Session() override
        {
            const std::lock_guard lock(server_.mutex_);
            Lose();
        }

        bool ListFolder(const QString& path, QList<FtpEntry>* entries, QString* error) override
        {
            QByteArray id;
            return ListFolderAndId(path, entries, &id, error);
        }

        bool ListFolderAndId(const QString& path, QList<FtpEntry>* entries, QByteArray* folderId, QString*) override
        {
            entries->clear();
            folderId->clear();
            // A while on the server, so that listings on several sessions end out of order.
            std::minstd_rand random(unsigned(qHash(path)) + unsigned(number_));
            for (int i = std::uniform_int_distribution<int>(0, 200)(random); i > 0; --i)
                std::this_thread::yield();
            std::unique_lock lock(server_.mutex_);
            if (!open_)
                return false;
            server_.listed_.append(path);
            server_.listedBy_[number_].append(path);
            if ((server_.refusesAtFirstListing_ && number_ > server_.maxSessions_ && !listedBefore_) ||
                server_.losesConnection_.contains(path) || server_.losesConnectionOnce_.remove(path)) {
                Lose();
                return false;
            }
            listedBefore_ = true;
            if (server_.stalls_.contains(path)) {
                ++server_.stalled_;
                server_.changed_.notify_all();
                // The session's own stop is asked every little while, as the real client does.
                while (!(stop_ && stop_()))
                    server_.changed_.wait_for(lock, std::chrono::milliseconds(20));
                --server_.stalled_;
                Lose();
                return false;
            }
            if (!Reachable(path))
                return false;
            if (number_ == 1 && server_.holdUntilOthers_.contains(path))
                server_.changed_.wait_for(lock, std::chrono::seconds(10), [&] { return server_.othersListed_ > 0; });
            const auto it = server_.folders_.constFind(path);
            if (it == server_.folders_.cend())
                return false;
            *entries = *it;
            *folderId = server_.ids_.value(path);
            if (number_ > 1) {
                ++server_.othersListed_;
                server_.changed_.notify_all();
            }
            for (const FtpEntry& entry : std::as_const(*entries)) {
                if (IsRaw(entry))
                    rawNames_.insert(entry.name);
            }
            return true;
        }

        QByteArray FolderId(const QString& path) override
        {
            const std::lock_guard lock(server_.mutex_);
            return open_ ? server_.askedIds_.value(path) : QByteArray();
        }
        void SetStop(std::function<bool()> stop) override
        {
            const std::lock_guard lock(server_.mutex_);
            stop_ = std::move(stop);
        }
        void LearnRawName(const QString& name, const QByteArray& raw) override
        {
            const std::lock_guard lock(server_.mutex_);
            if (raw != name.toUtf8())
                rawNames_.insert(name);
        }
        bool IsOpen() const override
        {
            const std::lock_guard lock(server_.mutex_);
            return open_;
        }
        bool Download(const QString&, const QString&, const FtpProgress&, QString*) override { return false; }

    private:
        static bool IsRaw(const FtpEntry& entry)
        {
            return !entry.rawName.isEmpty() && entry.rawName != entry.name.toUtf8();
        }

        // The bytes on the wire: a name the server sent in other bytes than UTF-8 reaches it only as those bytes,
        // which the session must have seen in a listing or learnt.
        bool Reachable(const QString& path) const
        {
            QString parent = QStringLiteral("/");
            for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
                for (const FtpEntry& entry : server_.folders_.value(parent)) {
                    if (entry.name == name && IsRaw(entry) && !rawNames_.contains(name))
                        return false;
                }
                parent += name + u'/';
            }
            return true;
        }

        // The connection ends: the server counts the session off.
        void Lose()
        {
            if (open_) {
                open_ = false;
                --server_.live_;
                server_.changed_.notify_all();
            }
        }

        FakeFtpServer& server_;
        const int number_;
        bool open_ = true;
        bool listedBefore_ = false;
        std::function<bool()> stop_;
        QSet<QString> rawNames_;
    };

    void AddTree(const QString& root, int width, int depth, int files)
    {
        QList<FtpEntry> entries;
        for (int f = 0; f < files; ++f) {
            entries.append(FtpFile(QStringLiteral("file") + QString::number(f) + QStringLiteral(".txt"))
                               .WrittenAt(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)));
        }
        if (depth > 0) {
            for (int w = 0; w < width; ++w) {
                const bool latin1 = root.count(u'/') == 3;
                const QString name = (latin1 ? QStringLiteral("f\u00E9") : QStringLiteral("d")) + QString::number(w);
                FtpItem folder = FtpFolder(name);
                entries.append(latin1 ? folder.Latin1() : folder);
                AddTree(root + name + u'/', width, depth - 1, files);
            }
        }
        folders_.insert(root, entries);
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QString, QList<FtpEntry>> folders_;
    QHash<QString, QByteArray> ids_;
    QHash<QString, QByteArray> askedIds_;
    QSet<QString> losesConnection_;
    QSet<QString> losesConnectionOnce_;
    QSet<QString> stalls_;
    QSet<QString> holdUntilOthers_;
    int maxSessions_ = INT_MAX;
    bool refusesAtFirstListing_ = false;
    bool refusesLogin_ = false;

    QStringList listed_;
    QHash<int, QStringList> listedBy_;
    int opened_ = 0;
    int live_ = 0;
    int mostLive_ = 0;
    int stalled_ = 0;
    int othersListed_ = 0;
};

} // namespace testsupport
