#pragma once

// FTP servers of a test as an FtpConnector: per host a FakeFtpServer (fakeftpserver.h) with its tree and its faults.
//
//     FakeFtp ftp;
//     ftp.Server(u"10.0.0.2"_s)
//         .Folder(u"/pub/"_s, {FtpFile(u"a.txt"_s).WrittenAt(t), FtpFolder(u"in"_s)})
//         .LosesConnectionAt(u"/pub/in/"_s);

#include "discovery/ftpaccess.h"
#include "support/fakeftpserver.h"

#include <QStringList>
#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

class FakeFtp : public FtpConnector
{
public:
    // The server of `host` (an address text or a name), made at the first call; a host without one refuses logins.
    FakeFtpServer& Server(const QString& host)
    {
        const std::lock_guard lock(mutex_);
        std::unique_ptr<FakeFtpServer>& server = servers_[host];
        if (!server)
            server = std::make_unique<FakeFtpServer>();
        return *server;
    }
    // How many sessions to one server a walk may list through at once.
    FakeFtp& WalkOnSessions(int sessions)
    {
        const std::lock_guard lock(mutex_);
        walkSessions_ = sessions;
        return *this;
    }

    // The user of every login tried, accepted or not.
    QStringList Logins() const
    {
        const std::lock_guard lock(mutex_);
        return logins_;
    }
    FtpLogin LastLogin() const
    {
        const std::lock_guard lock(mutex_);
        return lastLogin_;
    }
    // Logins accepted, on every server.
    int Sessions() const
    {
        const std::lock_guard lock(mutex_);
        int opened = 0;
        for (const auto& [host, server] : servers_)
            opened += server->Opened();
        return opened;
    }

    std::unique_ptr<FtpSession> ConnectFtp(const QString& host, const FtpLogin& login, QString* = nullptr,
                                           const std::function<bool()>& = {}) override
    {
        FakeFtpServer* server = nullptr;
        {
            const std::lock_guard lock(mutex_);
            logins_.append(login.user);
            lastLogin_ = login;
            const auto it = servers_.find(host);
            if (it == servers_.end())
                return nullptr;
            server = it->second.get();
        }
        return server->Open();
    }
    int WalkSessions() const override
    {
        const std::lock_guard lock(mutex_);
        return walkSessions_;
    }
    // Listings here take no time, so that no extra session would pay: a walk gets every session it may have.
    bool AddsListersOnlyWhilePaid() const override { return false; }

private:
    mutable std::mutex mutex_;
    std::map<QString, std::unique_ptr<FakeFtpServer>> servers_;
    int walkSessions_ = 1;
    QStringList logins_;
    FtpLogin lastLogin_;
};

} // namespace testsupport
