#pragma once

#include "discovery/shareaccess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>

// The framed protocol between the program and its SMB worker processes over a socket pair: each message is a
// little-endian 32-bit length and that many bytes of QDataStream. The program sends one request and reads frames
// until one is final; a listing comes in several frames so that neither side holds one huge message.
namespace smbwire {

enum class Op : quint8
{
    EnumerateShares = 1,
    ListFolder,
    FolderAccessible,
    FileExists,
    OpenFile,
    ReadFile,
    CloseFile,
};

struct Request
{
    Op op = Op::ListFolder;
    SmbLogin login;
    int timeoutMs = 5000;
    quint16 port = 0;
    QString url;       // smb://... of the target
    QString host;      // the host the login is for (the URL's): any other server (a referral's) gets none
    qint64 length = 0; // ReadFile: bytes wanted
};

struct Reply
{
    bool final = true;
    int status = 0; // 0 success, else an errno value
    QList<ShareInfo> shares;
    QList<ShareEntry> entries; // a part of a listing; the final frame may hold the last part
    quint64 folderId = 0;
    qint64 size = 0;
    QByteArray data;
};

QByteArray Encode(const Request& request);
bool Decode(const QByteArray& frame, Request* request);
QByteArray Encode(const Reply& reply);
bool Decode(const QByteArray& frame, Reply* reply);

// A frame larger than this is a broken peer.
inline constexpr quint32 kMaxFrame = 64 * 1024 * 1024;

// Writes one whole frame to a blocking or non-blocking socket; false when the peer is gone.
bool WriteFrame(int fd, const QByteArray& payload);

// Reads one frame from a blocking socket; false at the end of the stream or on a broken frame.
bool ReadFrame(int fd, QByteArray* payload);

enum class Wait
{
    Ready,
    Stopped,
    TimedOut,
    Broken, // the peer closed or sent a broken frame
};

// Reads one frame, waiting at most until `deadline` and asking `stop` every few milliseconds.
Wait ReadFrameUntil(int fd, QByteArray* payload, std::chrono::steady_clock::time_point deadline,
                    const std::function<bool()>& stop);

} // namespace smbwire
