#pragma once

// A fake FTP server for walks over several sessions: it counts and limits sessions, answers listings out of order,
// names some folders in bytes that are not UTF-8, and can lose a session or hold a listing until Stop.

#include "discovery/ftpaccess.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

struct FakeFtpServer
{
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, QList<FtpEntry>> folders; // by full path; a path missing is refused
    QSet<QString> losesConnection;           // listing one of these ends the session
    QSet<QString> losesConnectionOnce;       // the first listing of one of these ends the session
    QSet<QString> stalls;                    // listing one of these waits until the session is stopped
    QSet<QString> holdUntilOthers;           // the first session lists these once another has listed a folder
    int maxSessions = kMaxFtpWalkSessions;   // more are refused at login ...
    bool refusesAtFirstListing = false;      // ... or, with this, taken and then lost at their first listing (a 421)
    int opened = 0;                          // logins accepted
    int live = 0;                            // sessions open now
    int mostLive = 0;
    int stalled = 0;                  // listings waiting in a stall now
    int othersListed = 0;             // folders listed by sessions other than the first
    QHash<int, QStringList> listedBy; // paths listed, by session number (from 1, in the order opened)

    static FtpEntry File(const QString& name)
    {
        FtpEntry e;
        e.name = name;
        e.rawName = name.toUtf8();
        e.lastWrite = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        return e;
    }
    static FtpEntry Folder(const QString& name, const QByteArray& id = {})
    {
        FtpEntry e = File(name);
        e.isFolder = true;
        e.lastWrite = {};
        e.fileId = id;
        return e;
    }

    // A folder whose name the server sends in Latin-1: the walk must send those bytes back to enter it.
    static FtpEntry Latin1Folder(const QString& name)
    {
        FtpEntry e = Folder(name);
        e.rawName = name.toLatin1();
        return e;
    }

    // `folders` wide and `depth` deep below `root`, each folder with `files` files; the folders of the second level
    // are named in Latin-1 ("f\xE9" + n).
    void AddTree(const QString& root, int width, int depth, int files)
    {
        QList<FtpEntry> entries;
        for (int f = 0; f < files; ++f)
            entries.append(File(QStringLiteral("file") + QString::number(f) + QStringLiteral(".txt")));
        if (depth > 0) {
            for (int w = 0; w < width; ++w) {
                const bool latin1 = root.count(u'/') == 3;
                const QString name = (latin1 ? QStringLiteral("f\u00E9") : QStringLiteral("d")) + QString::number(w);
                entries.append(latin1 ? Latin1Folder(name) : Folder(name));
                AddTree(root + name + u'/', width, depth - 1, files);
            }
        }
        folders[root] = entries;
    }
};

class FakeFtpSession : public FtpSession
{
public:
    FakeFtpSession(FakeFtpServer& server, int number) : server_(server), number_(number) {}
    ~FakeFtpSession() override
    {
        std::lock_guard lock(server_.mutex);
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
        std::unique_lock lock(server_.mutex);
        if (!open_)
            return false;
        server_.listedBy[number_].append(path);
        if ((server_.refusesAtFirstListing && number_ > server_.maxSessions && !listedBefore_) ||
            server_.losesConnection.contains(path) || server_.losesConnectionOnce.remove(path)) {
            Lose();
            return false;
        }
        listedBefore_ = true;
        if (server_.stalls.contains(path)) {
            ++server_.stalled;
            server_.changed.notify_all();
            // The session's own stop is asked every little while, as the real client does.
            while (!(stop_ && stop_()))
                server_.changed.wait_for(lock, std::chrono::milliseconds(20));
            --server_.stalled;
            Lose();
            return false;
        }
        // The bytes on the wire: a name the server sent in Latin-1 reaches it only as those bytes.
        for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
            if (name.toLatin1() != name.toUtf8() && !rawNames_.contains(name))
                return false;
        }
        if (number_ == 1 && server_.holdUntilOthers.contains(path))
            server_.changed.wait_for(lock, std::chrono::seconds(10), [&] { return server_.othersListed > 0; });
        const auto it = server_.folders.constFind(path);
        if (it == server_.folders.cend())
            return false;
        *entries = *it;
        if (number_ > 1) {
            ++server_.othersListed;
            server_.changed.notify_all();
        }
        for (const FtpEntry& entry : std::as_const(*entries)) {
            if (entry.rawName != entry.name.toUtf8())
                rawNames_.insert(entry.name);
        }
        return true;
    }

    void SetStop(std::function<bool()> stop) override
    {
        std::lock_guard lock(server_.mutex);
        stop_ = std::move(stop);
    }
    void LearnRawName(const QString& name, const QByteArray& raw) override
    {
        std::lock_guard lock(server_.mutex);
        if (raw != name.toUtf8())
            rawNames_.insert(name);
    }
    bool IsOpen() const override
    {
        std::lock_guard lock(server_.mutex);
        return open_;
    }
    bool Download(const QString&, const QString&, const FtpProgress&, QString*) override { return false; }

private:
    // The connection ends: the server counts the session off.
    void Lose()
    {
        if (open_) {
            open_ = false;
            --server_.live;
            server_.changed.notify_all();
        }
    }

    FakeFtpServer& server_;
    int number_;
    bool open_ = true;
    bool listedBefore_ = false;
    std::function<bool()> stop_;
    QSet<QString> rawNames_;
};

class FakeFtpConnector : public FtpConnector
{
public:
    FakeFtpConnector(FakeFtpServer& server, int walkSessions) : server_(server), walkSessions_(walkSessions) {}

    std::unique_ptr<FtpSession> ConnectFtp(const QString&, const FtpLogin& login, QString* = nullptr,
                                           const std::function<bool()>& = {}) override
    {
        std::lock_guard lock(server_.mutex);
        logins.append(login.user);
        if (server_.live >= server_.maxSessions && !server_.refusesAtFirstListing)
            return nullptr;
        ++server_.live;
        server_.mostLive = std::max(server_.mostLive, server_.live);
        return std::make_unique<FakeFtpSession>(server_, ++server_.opened);
    }
    int WalkSessions() const override { return walkSessions_; }
    // Listings here take no time, so that no extra session would pay: the tests look at the sessions a walk can have.
    bool AddsListersOnlyWhilePaid() const override { return false; }

    QStringList logins; // the user of every login tried

private:
    FakeFtpServer& server_;
    int walkSessions_;
};
