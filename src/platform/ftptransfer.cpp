/*
 * Opens FTP data connections and downloads files over them. StartTransfer reads both ends of the
 * control connection, then either asks for passive mode (EPSV for other families, PASV for IPv4)
 * and connects to the announced port on the control connection's peer, or listens on the local
 * control address at a kernel-chosen port, announces it with PORT or EPRT and accepts only a
 * connection from the same host. It then sends the transfer command, keeps a refusing reply code
 * in refusedCode_, and returns the data descriptor, which the caller owns and closes before
 * FinishTransfer reads the closing reply. Download combines these with SIZE, a QSaveFile and a
 * stall window.
 */
#include "platform/ftpclient.h"
#include "platform/ftpsocket.h"

#include <QSaveFile>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>

using namespace Qt::StringLiterals;
using ftpsocket::ConnectTo;
using ftpsocket::kStopped;
using ftpsocket::NewSocket;
using ftpsocket::ReadSome;
using ftpsocket::ReplyText;
using ftpsocket::Socket;
using ftpsocket::SystemError;
using ftpsocket::Wait;
using ftpsocket::WaitFor;

namespace {

// Only addresses are compared, not ports, since a data connection comes from a different port than
// the control connection; any family other than IPv4 is compared as IPv6.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

// Writes the port in network byte order into whichever family the address holds, leaving the host
// part as it is.
void SetPort(sockaddr_storage* address, quint16 port)
{
    if (address->ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
}

quint16 GetPort(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// The port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" or "229 ... (|||port|)" reply. The address of a
// PASV reply is not used: data goes only to the host of the control connection.
int PassivePort(const QByteArray& text, bool extended)
{
    if (extended) {
        // E.g. "229 Entering Extended Passive Mode (|||6446|)": the text between "(|||" and "|)"
        // is "6446", a port in 1..65535.
        const qsizetype open = text.indexOf("(|||");
        const qsizetype close = open < 0 ? -1 : text.indexOf("|)", open + 4);
        if (close < 0)
            return -1;
        bool ok = false;
        const int port = text.mid(open + 4, close - open - 4).toInt(&ok);
        return ok && port > 0 && port < 65536 ? port : -1;
    }
    // Skips the three-digit code and its space, then takes the first run of digits and commas,
    // e.g. "(192,168,1,2,25,14)" splits into six parts and gives port 25*256+14 = 6414.
    qsizetype start = 4;
    while (start < text.size() && !(text[start] >= '0' && text[start] <= '9'))
        ++start;
    qsizetype end = start;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ','))
        ++end;
    const QList<QByteArray> parts = text.mid(start, end - start).split(',');
    if (parts.size() != 6)
        return -1;
    bool ok1 = false;
    bool ok2 = false;
    const int high = parts[4].toInt(&ok1);
    const int low = parts[5].toInt(&ok2);
    // Each port byte must be 0..255, and port 0 is refused.
    if (!ok1 || !ok2 || high < 0 || high > 255 || low < 0 || low > 255 || (high == 0 && low == 0))
        return -1;
    return high * 256 + low;
}

} // namespace

int FtpClient::StartTransfer(const QByteArray& command, QString* error)
{
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peerSize = sizeof peer;
    socklen_t localSize = sizeof local;
    // Both ends are needed: the peer's host for a passive data connection, the local address for
    // an active listener.
    if (control_ < 0 || ::getpeername(control_, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        ::getsockname(control_, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
        *error = u"the connection to the server is closed"_s;
        return -1;
    }
    Reply reply;
    Socket data;
    Socket listener;
    if (passive_) {
        // PASV only for IPv4, since its h1..h4 form can carry nothing else.
        const bool extended = peer.ss_family != AF_INET;
        if (!Command(extended ? "EPSV" : "PASV", &reply, error))
            return -1;
        // EPSV must answer 229 and PASV 227; any other code, or a port that does not parse, is a
        // refusal.
        const int port = reply.code == (extended ? 229 : 227) ? PassivePort(reply.text, extended) : -1;
        if (port < 0) {
            *error = u"the server refused passive mode: "_s + ReplyText(reply.code, reply.text);
            return -1;
        }
        // The host stays that of the control connection; only the port changes.
        SetPort(&peer, quint16(port));
        data.reset(
            ConnectTo(reinterpret_cast<const sockaddr*>(&peer), peerSize, Within(timeouts_.connectMs), stop_, error));
        if (data.get() < 0) {
            *error = u"no data connection: "_s + *error;
            return -1;
        }
    } else {
        // Active mode listens on the address the control connection uses, with port 0 so the
        // kernel chooses one; getsockname then reads back which.
        sockaddr_storage address = local;
        SetPort(&address, 0);
        listener.reset(NewSocket(address.ss_family));
        socklen_t size = localSize;
        if (listener.get() < 0 || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), localSize) != 0 ||
            ::listen(listener.get(), 1) != 0 ||
            ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            *error = u"cannot wait for a data connection: "_s + SystemError(errno);
            return -1;
        }
        const quint16 port = GetPort(address);
        char text[INET6_ADDRSTRLEN] = {};
        QByteArray portCommand;
        if (address.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            portCommand = "PORT " + QByteArray(text).replace('.', ',') + ',' + QByteArray::number(port >> 8) + ',' +
                          QByteArray::number(port & 0xFF);
        } else {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            // EPRT with protocol 2 (IPv6), e.g. "EPRT |2|fe80::1|50000|".
            portCommand = "EPRT |2|" + QByteArray(text) + '|' + QByteArray::number(port) + '|';
        }
        if (!Command(portCommand, &reply, error))
            return -1;
        if (reply.code != 200) {
            *error = u"the server refused active mode: "_s + ReplyText(reply.code, reply.text);
            return -1;
        }
    }
    if (!Command(command, &reply, error))
        return -1;
    // After an answered command, refusedCode_ is 0 when it was accepted and the reply code when it
    // was refused; ReadListing reads it to tell a refused folder from a broken session.
    refusedCode_ = 0;
    if (reply.code != 125 && reply.code != 150) {
        refusedCode_ = reply.code;
        *error = ReplyText(reply.code, reply.text);
        return -1;
    }
    if (!passive_) {
        // One connectMs deadline covers every accept attempt together.
        const QDeadlineTimer deadline = Within(timeouts_.connectMs);
        while (data.get() < 0) {
            if (const Wait w = WaitFor(listener.get(), POLLIN, deadline, stop_); w != Wait::Ready) {
                *error = w == Wait::Stopped ? kStopped : u"the server did not open the data connection"_s;
                Close(); // the server still owes a reply we will not wait for
                return -1;
            }
            sockaddr_storage from{};
            socklen_t fromSize = sizeof from;
            // An accepted connection from another host is closed when accepted leaves scope, and
            // the loop waits again.
            Socket accepted(
                ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&from), &fromSize, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (accepted.get() >= 0 && SameHost(from, peer))
                data.reset(accepted.release()); // anyone else knocking on the port is turned away
        }
    }
    // The passive connection is already open here; in active mode the listener is closed on
    // return.
    return data.release();
}

// Reads the reply the server sends after a data transfer ends; 226 and 250 both mean it completed.
bool FtpClient::FinishTransfer(QString* error)
{
    Reply reply;
    if (!ReadReply(&reply, timeouts_.replyMs, error))
        return false;
    if (reply.code != 226 && reply.code != 250) {
        *error = ReplyText(reply.code, reply.text);
        return false;
    }
    return true;
}

bool FtpClient::Download(const QString& path, const QString& target, const FtpProgress& progress, QString* error)
{
    QString localError;
    QString& why = error ? *error : localError;
    QByteArray encoded;
    if (!EncodePath(path, &encoded, &why))
        return false;
    Reply reply;
    qint64 total = -1;
    // Only a transport failure ends the download here; a refused SIZE leaves total at -1, an
    // unknown size for progress.
    if (!Command("SIZE " + encoded, &reply, &why))
        return false;
    if (reply.code == 213) {
        bool ok = false;
        total = reply.text.trimmed().toLongLong(&ok);
        if (!ok)
            total = -1;
    }
    // Written beside the target and renamed only when complete: a failed or cancelled download leaves nothing.
    QSaveFile file(target);
    // Opening the file before RETR means a target that cannot be written fails before any transfer
    // starts.
    if (!file.open(QIODevice::WriteOnly)) {
        why = u"cannot write "_s + target + u": "_s + file.errorString();
        return false;
    }
    Socket data(StartTransfer("RETR " + encoded, &why));
    if (data.get() < 0)
        return false;
    qint64 done = 0;
    // The first progress call reports 0 of total; false cancels, and the control connection is
    // closed since the server still owes the transfer's reply.
    if (progress && !progress(done, total)) {
        why = u"cancelled"_s;
        data.reset();
        Close();
        return false;
    }
    char buffer[65536];
    // Moving means stallBytes in every stallMs: a slow transfer goes on, one that drips a byte now and then ends.
    QDeadlineTimer window(timeouts_.stallMs);
    // Counts bytes since the window last restarted; e.g. with stallBytes 1000, a 1500-byte read
    // restarts the window and sets the count to 0, dropping the extra 500.
    qint64 inWindow = 0;
    for (;;) {
        // The read waits no longer than the window, so a time-out there is a stall.
        const qsizetype n = ReadSome(data.get(), buffer, sizeof buffer, window, stop_, &why);
        if (n == 0)
            break;
        // A failed read after the window ran out is reported as a stall; a stop keeps kStopped.
        if (n < 0 && why != kStopped && window.hasExpired())
            why = u"the download stopped moving"_s;
        if (n < 0 || file.write(buffer, n) != n) {
            if (n > 0)
                why = u"cannot write "_s + target + u": "_s + file.errorString();
            data.reset();
            Close(); // an unfinished transfer leaves the control connection in an unknown state
            return false;
        }
        done += n;
        inWindow += n;
        if (inWindow >= timeouts_.stallBytes) {
            window = QDeadlineTimer(timeouts_.stallMs);
            inWindow = 0;
        } else if (window.hasExpired()) {
            why = u"the download stopped moving"_s;
            data.reset();
            Close();
            return false;
        }
        if (progress && !progress(done, total)) {
            why = u"cancelled"_s;
            data.reset();
            Close();
            return false;
        }
    }
    // End of stream has been read; the data socket is closed before waiting for the closing reply.
    data.reset();
    if (!FinishTransfer(&why))
        return false;
    // commit moves the finished file onto the target; before this the target is never created or
    // changed.
    if (!file.commit()) {
        why = u"cannot write "_s + target + u": "_s + file.errorString();
        return false;
    }
    return true;
}
