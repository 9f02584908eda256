/*
 * Runs a loopback TCP server that accepts connections and never writes to them, and counts how
 * many were accepted and how many the peer closed. The constructor starts Run only if bind, listen
 * and getsockname all succeed; otherwise port() stays 0. Run polls the listener and every open
 * peer, adds new peers and drops those that hung up, while the test thread reads the two atomic
 * counters. The destructor stops and joins the thread before closing the peers still held.
 */
#pragma once

// A server on 127.0.0.1 that never answers, for the SMB tests that a stalled server must not hold.

#include <QtGlobal>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace smbtest {

// Accepts connections on 127.0.0.1 and never sends a byte; tells whether each peer closed its side.
class SilentServer
{
public:
    SilentServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~SilentServer()
    {
        stop_ = true;
        // Not joinable when the constructor gave up before starting Run.
        if (thread_.joinable())
            thread_.join();
        // Only Run uses peers_ until the join, so after it this thread may close the rest.
        for (int fd : peers_)
            ::close(fd);
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    int accepted() const { return accepted_; }
    int closedByPeer() const { return closed_; }

private:
    void Run()
    {
        // Bounded: the test ends the loop; each wait is 50 ms.
        for (int round = 0; !stop_ && round < 20 * 120; ++round) {
            // Rebuilt each round, so peers added or dropped last round are watched. Index 0 is
            // always the listener, and at most 20 * 120 quiet rounds of 50 ms give about 120 s.
            std::vector<pollfd> waits{{listener_, POLLIN, 0}};
            for (int fd : peers_)
                waits.push_back({fd, POLLIN, 0});
            // Zero means the 50 ms passed quietly; an error is retried the same way.
            if (::poll(waits.data(), waits.size(), 50) <= 0)
                continue;
            if (waits[0].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    peers_.push_back(fd);
                    ++accepted_;
                }
            }
            for (size_t i = 1; i < waits.size(); ++i) {
                if (!(waits[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[4096];
                // Nonblocking, so bytes the client sent are read and discarded. 0 is an orderly
                // close, and an error other than EAGAIN counts as a close too.
                const ssize_t n = ::recv(waits[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    ++closed_;
                    // Erasing from peers_ here is sound because the loop walks the waits copy, not
                    // peers_.
                    std::erase(peers_, waits[i].fd);
                    ::close(waits[i].fd);
                }
            }
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<int> peers_;
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
};

} // namespace smbtest
