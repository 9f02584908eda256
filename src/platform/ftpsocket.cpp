/*
 * Wraps the socket calls of an FTP client into non-blocking operations whose every wait goes
 * through WaitFor, which polls in short slices so that a caller's stop or the thread's StopScope
 * ends the wait between slices. ConnectTo, ReadSome and WriteAll each try their system call, and
 * when it would block they wait for readiness and try again, all under one caller-given deadline.
 * On failure each fills the error text, using kStopped when a stop ended the wait, so callers can
 * tell a cancellation from a network failure. ReplyText formats a server reply for those error
 * texts.
 */
#include "platform/ftpsocket.h"

#include "discovery/stopscope.h"
#include "platform/deadlines.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

using namespace Qt::StringLiterals;

namespace ftpsocket {

// Decoded with the local 8-bit codec because strerror's message follows the locale.
QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int NewSocket(int family)
{
    // SOCK_NONBLOCK makes every later call return at once, so all waiting happens in WaitFor;
    // SOCK_CLOEXEC keeps the descriptor out of child processes. It returns -1 with errno set on
    // failure.
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

Wait WaitFor(int fd, short events, const QDeadlineTimer& deadline, const StopFn& stop)
{
    for (;;) {
        if ((stop && stop()) || StopScope::Requested())
            return Wait::Stopped;
        pollfd p{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        // Each poll lasts at most kStopPollMs so the stop checks run between slices; a negative
        // remaining time, as a Forever deadline gives, also polls for kStopPollMs.
        const qint64 slice = std::min<qint64>(left < 0 ? deadlines::kStopPollMs : left, deadlines::kStopPollMs);
        const int rc = ::poll(&p, 1, int(slice));
        if (rc > 0)
            return Wait::Ready;
        // A zero return only means that this slice ran out; the loop goes on until the deadline
        // itself has expired.
        if (rc == 0 && deadline.hasExpired())
            return Wait::TimedOut;
        // EINTR simply polls again; any other poll failure is reported as a time-out.
        if (rc < 0 && errno != EINTR)
            return Wait::TimedOut;
    }
}

const QString kStopped = u"stopped"_s;

int ConnectTo(const sockaddr* address, socklen_t length, const QDeadlineTimer& deadline, const StopFn& stop,
              QString* error)
{
    // The Socket owns the descriptor, so every early return closes it; release at the end hands it
    // to the caller.
    Socket s(NewSocket(address->sa_family));
    if (s.get() < 0) {
        *error = SystemError(errno);
        return -1;
    }
    // TCP_NODELAY sends short commands at once instead of holding them to coalesce; a failure to
    // set it is ignored.
    const int one = 1;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A non-blocking connect normally fails with EINPROGRESS; any other error ends the attempt at
    // once.
    if (::connect(s.get(), address, length) != 0 && errno != EINPROGRESS) {
        *error = SystemError(errno);
        return -1;
    }
    // Writability only says the connect has finished, well or badly; SO_ERROR below tells which.
    if (const Wait w = WaitFor(s.get(), POLLOUT, deadline, stop); w != Wait::Ready) {
        *error = w == Wait::Stopped ? kStopped : u"connection timed out"_s;
        return -1;
    }
    int code = 0;
    socklen_t size = sizeof code;
    // SO_ERROR holds the connect's own result; if getsockopt itself fails, code stays 0 and errno
    // is reported instead.
    if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &code, &size) != 0 || code != 0) {
        *error = SystemError(code ? code : errno);
        return -1;
    }
    return s.release();
}

// Reads what is there (waiting up to the deadline): >0 bytes, 0 at the end of the stream, -1 on error or time-out.
qsizetype ReadSome(int fd, char* buffer, qsizetype size, const QDeadlineTimer& deadline, const StopFn& stop,
                   QString* error)
{
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, size_t(size), 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = SystemError(errno);
            return -1;
        }
        // Only when nothing has arrived yet does it wait for POLLIN and then loop back to recv;
        // every wait shares the caller's single deadline.
        if (const Wait w = WaitFor(fd, POLLIN, deadline, stop); w != Wait::Ready) {
            *error = w == Wait::Stopped ? kStopped : u"the server did not answer in time"_s;
            return -1;
        }
    }
}

bool WriteAll(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline, const StopFn& stop, QString* error)
{
    while (!bytes.isEmpty()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE; a partial send trims the
        // view and loops for the rest.
        const ssize_t n = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (n > 0) {
            bytes = bytes.sliced(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = SystemError(errno);
            return false;
        }
        if (const Wait w = WaitFor(fd, POLLOUT, deadline, stop); w != Wait::Ready) {
            *error = w == Wait::Stopped ? kStopped : u"the server did not take the command in time"_s;
            return false;
        }
    }
    return true;
}

QString ReplyText(int code, const QByteArray& text)
{
    // simplified() folds a multi-line reply and runs of whitespace into one line, e.g. 550 with
    // "No such\r\nfile" gives "550 No such file".
    return QString::number(code) + u' ' + QString::fromUtf8(text).simplified();
}

} // namespace ftpsocket
