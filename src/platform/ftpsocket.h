#pragma once

// The sockets of an FtpClient, shared by its files: non-blocking, every wait bounded by a deadline and ended early
// by a stop.

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace ftpsocket {

class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

QString SystemError(int code);
int NewSocket(int family);

using StopFn = std::function<bool()>;

enum class Wait
{
    Ready,
    TimedOut,
    Stopped
};

// Waits for `events` on `fd` until the deadline, looking every little while at `stop` and at the stop of the
// thread's operation (which also reaches a connect and a login, made before a session's stop is set).
Wait WaitFor(int fd, short events, const QDeadlineTimer& deadline, const StopFn& stop);

// The error text of an operation ended by its stop.
extern const QString kStopped;

int ConnectTo(const sockaddr* address, socklen_t length, const QDeadlineTimer& deadline, const StopFn& stop,
              QString* error);

// Reads what is there (waiting up to the deadline): >0 bytes, 0 at the end of the stream, -1 on error or time-out.
qsizetype ReadSome(int fd, char* buffer, qsizetype size, const QDeadlineTimer& deadline, const StopFn& stop,
                   QString* error);
bool WriteAll(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline, const StopFn& stop, QString* error);

// A server's reply as an error text shows it.
QString ReplyText(int code, const QByteArray& text);

} // namespace ftpsocket
