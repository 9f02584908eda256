/*
 * Gives the tests that guard the test network plain, non-blocking IPv4 sockets with bounded waits.
 * A Socket owns one descriptor and closes it on scope exit. TcpConnect starts a connect and sorts
 * the result into an Outcome, waiting at most the given time. ReadUntil then gathers the peer's
 * bytes until a marker appears. Name turns an Outcome into text for assertion messages.
 */
#pragma once

// Plain sockets for the tests that guard the test network itself: a connect with its outcome, and bounded reads.

#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace rawsocket {

// Closes the descriptor when the test leaves, also on a failed assertion.
struct Socket
{
    int fd = -1;
    // Non-blocking, so connect returns at once and poll bounds the wait. If socket() fails, fd
    // stays -1 and TcpConnect reports OtherError.
    explicit Socket(int type) : fd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

inline sockaddr_in AddressOf(const QString& address, int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr);
    return sa;
}

enum class Outcome
{
    Connected,
    Refused,
    Silent,
    OtherError
};

inline const char* Name(Outcome o)
{
    switch (o) {
    case Outcome::Connected:
        return "connected";
    case Outcome::Refused:
        return "refused";
    case Outcome::Silent:
        return "no answer";
    case Outcome::OtherError:
        return "other error";
    }
    return "?";
}

inline Outcome TcpConnect(Socket& s, const QString& address, int port, int timeoutMs)
{
    const sockaddr_in sa = AddressOf(address, port);
    // A connect can complete at once, for example on loopback.
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
        return Outcome::Connected;
    if (errno != EINPROGRESS)
        return errno == ECONNREFUSED ? Outcome::Refused : Outcome::OtherError;
    pollfd p{s.fd, POLLOUT, 0};
    // A return of 0 means the wait ran out with no handshake reply. A poll error falls through to
    // SO_ERROR.
    if (::poll(&p, 1, timeoutMs) == 0)
        return Outcome::Silent;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0)
        return Outcome::Connected;
    return error == ECONNREFUSED ? Outcome::Refused : Outcome::OtherError;
}

// Reads from a connected socket until `until` appears or the time is up.
inline std::string ReadUntil(const Socket& s, const std::string& until, int timeoutMs)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.find(until) == std::string::npos) {
        // The time left is recomputed on each pass, so the whole call stays within timeoutMs. With
        // 3000 ms, a read after 1200 ms leaves 1800 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{s.fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[1024];
        const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
        // 0 means the peer closed; below 0 is an error. Either way the text read so far is
        // returned, and it may miss the marker or run past it.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

} // namespace rawsocket
