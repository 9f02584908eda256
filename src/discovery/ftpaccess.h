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

    // The bytes the server sent for a name that is not UTF-8, as another session of the same server listed it: a
    // path holding the name then reaches the server as the server named it.
    virtual void LearnRawName(const QString& name, const QByteArray& raw)
    {
        (void)name;
        (void)raw;
    }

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

    // How many sessions to one server a walk may list through at once, its own included (at most
    // kMaxFtpWalkSessions); 1: a walk lists on its own session only.
    virtual int WalkSessions() const { return 1; }
    // Whether a walk adds sessions only while they raise its rate of listings (FolderPrefetcher); false: up to
    // WalkSessions() whenever folders wait.
    virtual bool AddsListersOnlyWhilePaid() const { return true; }
};

// A walk lists through at most this many sessions to its server at once.
inline constexpr int kMaxFtpWalkSessions = 4;

// Where a walk gets more sessions to the server of its own: through `connector`, with the login its own session was
// opened with. Without a connector, or where it allows one session, the walk lists on its own session only.
struct FtpWalkSessions
{
    FtpConnector* connector = nullptr;
    QString server;
    FtpLogin login;
    // Ends a listing or the opening of a session that waits on the server (set on each session while it lists).
    std::function<bool()> stop;
};

// One folder's listing as a walk takes it.
struct FtpFolderListing
{
    bool listed = false;
    bool lost = false; // the session was lost at this listing or right after: no later folder can be listed
    QList<FtpEntry> entries;
    QByteArray id; // the folder's own id (its "unique" fact), where the server gives it
};

// The listings one depth-first walk of an FTP tree takes, in its own order. On the walk's own session one after the
// other; or, where more sessions may be had, listed ahead of the walk on up to kMaxFtpWalkSessions sessions at once
// (the extra ones opened as folders wait, and closed at the end). An extra session the server refuses, at login or
// at its first listing, is done without: the walk goes on with the sessions it has. Either way the walk gets the
// same listings: once a session is lost, every later folder counts as not listed, as on a single session.
class FtpTreeLister
{
public:
    // `deepest`: the depth below the start the walk lists at most; nothing deeper is listed ahead.
    FtpTreeLister(FtpSession& session, const FtpWalkSessions& more, int deepest);
    ~FtpTreeLister();
    FtpTreeLister(const FtpTreeLister&) = delete;
    FtpTreeLister& operator=(const FtpTreeLister&) = delete;

    // The listing of the folder `path`, reached through an entry with id `id` (empty: unknown, or the start),
    // `depth` below the start.
    FtpFolderListing Take(const QString& path, const QByteArray& id, int depth);

private:
    struct Parallel;
    FtpSession& session_;
    std::unique_ptr<Parallel> parallel_;
    bool lost_ = false;
};

// The path of a subfolder: `folder` ends with "/".
QString FtpChildPath(const QString& folder, const QString& name);

// Walks a tree depth first: lists `root`, hands its path and entries to `visit`, then walks each subfolder in
// listing order. A folder that cannot be listed is handed over with no entries and `listed` false; where its
// session was lost the walk then ends (Failed). `visit` answers false to stop the whole walk (Stopped). A folder
// reached again through a link (same "unique" id, or same path) is not walked again; a walk past the depth or entry
// cap ends Capped, the folder over the cap not handed over. With `more`, folders are listed ahead on several
// sessions (FtpTreeLister); the walk and what it hands over stay the same.
using FtpVisitor = std::function<bool(const QString& path, const QList<FtpEntry>& entries, bool listed)>;
WalkResult WalkFtpTree(FtpSession& session, const QString& root, const FtpVisitor& visit, WalkLimits limits = {},
                       const FtpWalkSessions& more = {});
