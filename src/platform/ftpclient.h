#pragma once

#include "discovery/ftpaccess.h"
#include "platform/deadlines.h"

#include <QDeadlineTimer>
#include <QHash>
#include <functional>
#include <memory>

// Time-outs of one FTP session. Every network wait is bounded by one of them, so a server that accepts and then
// stays silent, or answers a byte at a time, is given up, and nothing is left open.
struct FtpTimeouts
{
    int connectMs = deadlines::kConnectMs; // the control connection, and each data connection
    int replyMs = deadlines::kReplyMs;     // each reply
    int listingMs = deadlines::kListingMs; // a whole folder listing: entering, the data and the final reply
    int stallMs = deadlines::kStallMs;     // a download that moves less than stallBytes in this time has stalled
    int stallBytes = deadlines::kStallBytes;
};

// A small FTP client over plain sockets and poll(): one control connection, a data connection per listing or
// download (passive: PASV on IPv4, EPSV on IPv6, always to the control connection's address; active: PORT/EPRT,
// accepting only the server's address). MLSD where FEAT offers it, else LIST; OPTS UTF8 ON where offered.
// Chosen over libcurl, whose easy interface now and then waited a whole second before a passive data connection.
class FtpClient final : public FtpSession
{
public:
    // Connects, logs in and reads the server's features. None when any of that fails or `stop` answers true while
    // it waits on the server; `error` says why.
    static std::unique_ptr<FtpClient> Open(const QString& host, quint16 port, const FtpLogin& login,
                                           const FtpTimeouts& timeouts = {}, QString* error = nullptr,
                                           const std::function<bool()>& stop = {});
    ~FtpClient() override;

    bool ListFolder(const QString& path, QList<FtpEntry>* entries, QString* error = nullptr) override;
    bool ListFolderAndId(const QString& path, QList<FtpEntry>* entries, QByteArray* folderId,
                         QString* error = nullptr) override;
    QByteArray FolderId(const QString& path) override;
    bool Download(const QString& path, const QString& target, const FtpProgress& progress,
                  QString* error = nullptr) override;

    void SetStop(std::function<bool()> stop) override { stop_ = std::move(stop); }
    void LearnRawName(const QString& name, const QByteArray& raw) override;

    bool usesMlsd() const { return mlsd_; }
    // False once the control connection was lost or left in an unknown state; every later call then fails.
    bool IsOpen() const override { return control_ >= 0; }

private:
    struct Reply
    {
        int code = 0;
        QByteArray text;
    };

    FtpClient(const FtpTimeouts& timeouts, bool passive);
    bool Login(const FtpLogin& login, QString* error);
    bool Send(const QByteArray& command, QString* error);
    bool ReadReply(Reply* reply, int timeoutMs, QString* error);
    // `ms` from now, but no later than the end of the operation under way.
    QDeadlineTimer Within(int ms) const;
    bool Command(const QByteArray& command, Reply* reply, QString* error);
    bool EncodePath(const QString& path, QByteArray* bytes, QString* error) const;
    // The listing of `path`; `refused` tells a folder the server refused from a session that failed.
    bool ReadListing(const QString& path, QByteArray* listing, bool* refused, QString* error);
    // Opens the data connection for `command` and returns its socket once the server has started the transfer.
    int StartTransfer(const QByteArray& command, QString* error);
    bool FinishTransfer(QString* error);
    void Close();

    FtpTimeouts timeouts_;
    std::function<bool()> stop_;
    QDeadlineTimer operationEnd_{QDeadlineTimer::Forever};
    bool passive_ = true;
    int control_ = -1;
    QByteArray input_; // control bytes read but not yet used
    bool mlsd_ = false;
    bool unique_ = false;                 // MLSD lists the "unique" fact
    bool mlsdTakesPath_ = true;           // "MLSD path" works; else CWD first
    int refusedCode_ = 0;                 // the reply that refused the last transfer command
    QHash<QString, QByteArray> rawNames_; // names that were not UTF-8, by the text they were read as
};

// The platform's sessions: port 21 unless told otherwise (tests use their own ports); a walk lists through up to
// `walkSessions` of them at once.
class PlatformFtpConnector : public FtpConnector
{
public:
    explicit PlatformFtpConnector(FtpTimeouts timeouts = {}, quint16 port = 21, int walkSessions = kMaxFtpWalkSessions)
        : timeouts_(timeouts), port_(port), walkSessions_(walkSessions)
    {
    }
    std::unique_ptr<FtpSession> ConnectFtp(const QString& server, const FtpLogin& login, QString* error = nullptr,
                                           const std::function<bool()>& stop = {}) override;
    int WalkSessions() const override { return walkSessions_; }

private:
    FtpTimeouts timeouts_;
    quint16 port_;
    int walkSessions_;
};
