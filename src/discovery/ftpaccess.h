#pragma once

#include "discovery/ftplist.h"
#include "discovery/walkguard.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The FTP login of the scanner settings, passed in as plain values.
struct FtpLogin
{
    QString user = QStringLiteral("anonymous");
    QString password;
    bool passive = true;
};

// Called while a download runs: bytes done and the whole size (-1 when unknown). Answer false to cancel.
using FtpProgress = std::function<bool(qint64 done, qint64 total)>;

// An open FTP session (one control connection, logged in). Every call is bounded by the session's time-outs.
// Paths are full paths from the server root, "/" separated ("/pub/incoming/"). A session is used by one thread.
class FtpSession
{
public:
    virtual ~FtpSession() = default;

    // Enters the folder and lists it: MLSD where the server offers it, else LIST. False when the folder cannot be
    // entered or listed; `entries` then holds nothing. A folder the server refuses leaves the session open; any
    // other failure (the connection lost or timed out, a listing broken off) ends it.
    virtual bool ListFolder(const QString& path, QList<FtpEntry>* entries, QString* error = nullptr) = 0;

    // Asked while a call waits on the server (every fraction of a second): true ends the call, and the session.
    virtual void SetStop(std::function<bool()> stop) { (void)stop; }

    // ListFolder, and the folder's own id (its "unique" fact) where the listing gives it; empty when unknown.
    virtual bool ListFolderAndId(const QString& path, QList<FtpEntry>* entries, QByteArray* folderId,
                                 QString* error = nullptr)
    {
        folderId->clear();
        return ListFolder(path, entries, error);
    }

    // The id (the "unique" fact) of one folder asked for on its own, for servers whose listings do not give the
    // listed folder's; empty when unknown.
    virtual QByteArray FolderId(const QString& path)
    {
        (void)path;
        return {};
    }

    // False once the session has ended: every later call fails.
    virtual bool IsOpen() const { return true; }

    // Downloads a file into `target`: written beside it and renamed when complete, so a failed or cancelled
    // download leaves nothing under the target name (and an older file there untouched). A transfer broken off
    // midway (cancelled, or the server gone silent) ends the session: later calls fail.
    virtual bool Download(const QString& path, const QString& target, const FtpProgress& progress,
                          QString* error = nullptr) = 0;
};

// Opens sessions: the platform's real one, or a fake in tests.
class FtpConnector
{
public:
    virtual ~FtpConnector() = default;
    // A session on port 21 of `server` (an address text or a host name), or none when the connection or the
    // login is refused or the server does not answer in time. Nothing is left open when there is none. `stop` is
    // asked while the connection and the login wait on the server: true ends them, with no session.
    virtual std::unique_ptr<FtpSession> ConnectFtp(const QString& server, const FtpLogin& login,
                                                   QString* error = nullptr,
                                                   const std::function<bool()>& stop = {}) = 0;
};

// The path of a subfolder: `folder` ends with "/".
QString FtpChildPath(const QString& folder, const QString& name);

// Walks a tree depth first: lists `root`, hands its path and entries to `visit`, then walks each subfolder in
// listing order. A folder that cannot be listed is handed over with no entries and `listed` false. `visit`
// answers false to stop the whole walk (Stopped). A folder reached again through a link (same "unique" id, or
// same path) is not walked again; a walk past the depth or entry cap ends Capped, the folder over the cap not
// handed over.
using FtpVisitor = std::function<bool(const QString& path, const QList<FtpEntry>& entries, bool listed)>;
WalkResult WalkFtpTree(FtpSession& session, const QString& root, const FtpVisitor& visit, WalkLimits limits = {});
