/*
 * The fakes record each call for the test to read later, and they answer from tables the test
 * fills in beforehand. HostNet answers echoes for the addresses listed in alive. Shares answers
 * listings from folders and ids. FtpConn hands out Session objects that read and change their
 * FtpServer through the owner's mutex. MailBox keeps every message and answers as its Answer says,
 * and Sink counts sounds and alerts.
 */
#pragma once

// Fakes of the network interfaces for the folder check and the scheduler. The worker thread calls them, so every
// member the test reads afterwards is behind a mutex.

#include "discovery/ftpaccess.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "eventloop.h"
#include "monitor/mailer.h"
#include "monitor/notifications.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace fakes {

using namespace Qt::StringLiterals;

// Hosts (address texts) answer the echo when listed in `alive`.
class HostNet : public HostNetwork
{
public:
    QString localAddress = u"192.168.1.10"_s;
    QSet<QString> alive;
    QStringList echoed; // hosts asked, in order
    mutable QMutex mutex;

    bool Echo(quint32 address, int) override
    {
        QMutexLocker lock(&mutex);
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(address >> 24)
                                 .arg((address >> 16) & 255)
                                 .arg((address >> 8) & 255)
                                 .arg(address & 255);
        echoed.append(text);
        return alive.contains(text);
    }
    // No name is ever resolved in either direction.
    std::optional<quint32> ResolveName(const QString&) override { return std::nullopt; }
    QString ReverseName(quint32) override { return {}; }
    QString LocalAddress() override
    {
        QMutexLocker lock(&mutex);
        return localAddress;
    }
};

// The time is stored in UTC, whatever zone the test gives.
inline ShareEntry File(const QString& name, const QDateTime& lastWrite, bool hidden = false, bool system = false)
{
    ShareEntry e;
    e.name = name;
    e.lastWrite = lastWrite.toUTC(); // as libsmbclient gives it
    e.hidden = hidden;
    e.system = system;
    return e;
}

inline ShareEntry Dir(const QString& name, bool hidden = false, bool system = false)
{
    ShareEntry e;
    e.name = name;
    e.isFolder = true;
    e.hidden = hidden;
    e.system = system;
    return e;
}

class Shares : public ShareAccess
{
public:
    struct Folder
    {
        ListStatus status = ListStatus::Ok;
        QList<ShareEntry> entries;
    };
    QHash<QString, Folder> folders; // by UNC path ending in "\"
    QHash<QString, quint64> ids;    // a folder's own id, as its "." entry gives it
    QStringList listed;
    mutable QMutex mutex;

    QList<ShareInfo> EnumerateShares(const QString&) override { return {}; }
    // Every request is recorded, even for a folder that is not known. A known folder copies out
    // its entries and returns its set status, so a failing status can still come with entries.
    ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) override
    {
        QMutexLocker lock(&mutex);
        listed.append(folder);
        const auto it = folders.constFind(folder);
        if (it == folders.cend())
            return ListStatus::NotFound;
        *entries = it->entries;
        return it->status;
    }
    ListStatus ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId) override
    {
        *folderId = ids.value(folder);
        return ListFolder(folder, entries);
    }
    bool FolderAccessible(const QString& folder) override
    {
        QMutexLocker lock(&mutex);
        // Adds the trailing backslash if it is missing, so "\\\\h\\P" and "\\\\h\\P\\" find the
        // same key.
        return folders.contains(folder.endsWith(u'\\') ? folder : folder + u'\\');
    }
    bool FileExists(const QString&) override { return false; }
    // No file ever exists or opens.
    std::unique_ptr<ShareFileReader> OpenFile(const QString&, qint64*, QString*) override { return nullptr; }
};

inline FtpEntry FtpFile(const QString& name, const QDateTime& lastWrite)
{
    FtpEntry e;
    e.name = name;
    // rawName is the UTF-8 bytes of the name.
    e.rawName = name.toUtf8();
    e.lastWrite = lastWrite;
    return e;
}

inline FtpEntry FtpDir(const QString& name)
{
    // A folder has no write time.
    FtpEntry e = FtpFile(name, {});
    e.isFolder = true;
    return e;
}

// One FTP server: folders by full path; a path missing cannot be entered (refused). Listing a folder of
// `losesConnection` ends the session, as a control connection lost or timed out does.
struct FtpServer
{
    QHash<QString, QList<FtpEntry>> folders;
    // Paths whose listing ends the session.
    QSet<QString> losesConnection;
    QHash<QString, QByteArray> ids; // a folder's own "unique" fact
    QStringList listed;
    // Counts logins that this server accepted.
    int sessions = 0;
};

class FtpConn : public FtpConnector
{
public:
    QHash<QString, FtpServer> servers; // by host text; a host missing refuses the login
    // Recorded on every attempt, including one that is refused.
    FtpLogin lastLogin;
    mutable QMutex mutex;

    class Session : public FtpSession
    {
    public:
        // Keeps a plain pointer to its owner, so the FtpConn must outlive every session it made.
        Session(FtpConn* owner, QString host) : owner_(owner), host_(std::move(host)) {}
        bool ListFolder(const QString& path, QList<FtpEntry>* entries, QString*) override
        {
            QMutexLocker lock(&owner_->mutex);
            FtpServer& server = owner_->servers[host_];
            // A closed session fails every listing without recording it.
            if (!open_)
                return false;
            server.listed.append(path);
            // The path is recorded, then the session closes, so this call and every later one
            // fail.
            if (server.losesConnection.contains(path)) {
                open_ = false;
                return false;
            }
            const auto it = server.folders.constFind(path);
            // A missing path fails as refused, but the session stays open.
            if (it == server.folders.cend())
                return false;
            *entries = *it;
            return true;
        }
        bool ListFolderAndId(const QString& path, QList<FtpEntry>* entries, QByteArray* folderId,
                             QString* error) override
        {
            {
                // The lock is scoped to this block because ListFolder locks the same mutex again,
                // and a QMutex locked twice by one thread would block forever.
                QMutexLocker lock(&owner_->mutex);
                *folderId = owner_->servers[host_].ids.value(path);
            }
            return ListFolder(path, entries, error);
        }
        // Downloads always fail.
        bool Download(const QString&, const QString&, const FtpProgress&, QString*) override { return false; }
        bool IsOpen() const override { return open_; }

    private:
        FtpConn* owner_;
        QString host_;
        bool open_ = true;
    };

    std::unique_ptr<FtpSession> ConnectFtp(const QString& server, const FtpLogin& login, QString*,
                                           const std::function<bool()>&) override
    {
        QMutexLocker lock(&mutex);
        lastLogin = login;
        // An unknown host refuses, and no session is counted for it.
        if (!servers.contains(server))
            return nullptr;
        ++servers[server].sessions;
        return std::make_unique<Session>(this, server);
    }
};

class MailBox : public Mailer
{
public:
    enum class Answer
    {
        Sent,
        NoConnect,
        Refused,
    };
    Answer answer = Answer::Sent;
    QList<MailMessage> sent; // every message handed over, whatever the answer
    mutable QMutex mutex;

    // The message is kept whatever the answer. Only NoConnect reports no connection, both failures
    // set the error "refused", and the call returns true only for Sent. The result pointer may be
    // null.
    bool SendMail(const MailMessage& message, MailResult* result) override
    {
        QMutexLocker lock(&mutex);
        sent.append(message);
        MailResult r;
        r.connected = answer != Answer::NoConnect;
        if (answer != Answer::Sent)
            r.error = u"refused"_s;
        if (result)
            *result = r;
        return answer == Answer::Sent;
    }
};

class Sink : public NoticeSink
{
public:
    int sounds = 0;
    QStringList alerts; // "title@group"
    void PlayNoticeSound() override { ++sounds; }
    // Records each alert as the title, '@', and the group position.
    void ShowNoticeAlert(const QString& title, int groupPosition) override
    {
        alerts.append(title + u'@' + QString::number(groupPosition));
    }
};

} // namespace fakes
