/*
 * Checks whether IPv4 hosts answer, by ICMP echo over an unprivileged ping socket or a raw socket,
 * or, when neither opens, by non-blocking TCP connects to EchoTcpPorts. EchoProbe keeps each echo
 * in flight in pending_ with its deadline, keyed by its ICMP sequence number or, for TCP, a
 * running key, and moves it to finished_ when it is answered or overdue; Wait hands finished_ to
 * the caller. EchoAll sends a list through one probe, paces on-link addresses through
 * onlink::Pacer, waits for replies whenever a send cannot go out, and marks each position of every
 * address that answered.
 */
#include "platform/icmpecho.h"

#include "discovery/stopscope.h"
#include "platform/onlink.h"

#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int EchoDataSize = 64; // 64 zero bytes, as the Windows echo sent
constexpr int IcmpHeaderSize = 8;
constexpr int MaxRepliesPerRead = 512;
// From <linux/icmp.h>, which clashes with <netinet/ip_icmp.h>.
constexpr int IcmpFilterOption = 1; // ICMP_FILTER

// The Internet checksum: sums big-endian 16-bit words, pads an odd last byte with zero on the
// right, folds carries back in and complements the sum. E.g. the words 0x0800 and 0x1234 sum to
// 0x1A34, giving 0xE5CB.
quint16 Checksum(const unsigned char* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

sockaddr_in SocketAddress(quint32 address, quint16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    return to;
}

// Whether a failed send means the echo cannot reach the address at all (as opposed to "not now").
bool SendErrorIsFinal(int error)
{
    // These errors count as momentary, so the send is tried again later; any other error marks the
    // address as not alive.
    return error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS && error != EINTR;
}

} // namespace

EchoProbe::EchoProbe(EchoMethod method)
{
    switch (method) {
    case EchoMethod::Auto:
        // Auto tries the ping socket, then the raw socket, then falls back to TCP; an explicit
        // PingSocket or RawSocket that cannot open has no fallback and leaves no socket.
        if (!OpenIcmp(false) && !OpenIcmp(true))
            method_ = EchoMethod::TcpConnect;
        break;
    case EchoMethod::PingSocket:
        OpenIcmp(false);
        break;
    case EchoMethod::RawSocket:
        OpenIcmp(true);
        break;
    case EchoMethod::TcpConnect:
        method_ = EchoMethod::TcpConnect;
        break;
    }
}

EchoProbe::~EchoProbe()
{
    // TCP connects still in flight are closed with the probe.
    for (auto& [key, echo] : pending_)
        CloseTcp(echo);
    if (socket_ >= 0)
        ::close(socket_);
}

bool EchoProbe::OpenIcmp(bool raw)
{
    // A SOCK_DGRAM ICMP socket is the kernel's unprivileged ping socket; a raw one usually needs
    // privilege. On failure nothing changes.
    const int fd = ::socket(AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return false;
    if (raw) {
        // Only echo replies reach the socket; a raw socket would otherwise see every ICMP packet of the machine.
        const quint32 filter = ~(1U << ICMP_ECHOREPLY);
        ::setsockopt(fd, SOL_RAW, IcmpFilterOption, &filter, sizeof filter);
    }
    // Room for the replies of a whole sweep arriving together.
    const int buffer = 1 << 18;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    socket_ = fd;
    method_ = raw ? EchoMethod::RawSocket : EchoMethod::PingSocket;
    // ReadIcmpReplies compares this identifier only on the raw socket, whose replies may belong to
    // other programs.
    identifier_ = quint16(QRandomGenerator::global()->generate());
    // Sequence numbers start at a random point.
    nextKey_ = QRandomGenerator::global()->generate() & 0xFFFF;
    return true;
}

bool EchoProbe::Send(quint32 address, int timeoutMs)
{
    if (!IsOpen())
        return false;
    Echo echo;
    echo.address = address;
    // A negative timeout counts as 0, so the echo is overdue at the next Wait.
    echo.deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (method_ == EchoMethod::TcpConnect) {
        bool alive = false;
        if (!SendTcp(address, echo, &alive))
            return false;
        // A connect that finished or was refused at once means alive; if none is still in
        // progress, every port failed at once and the host counts as not alive. Either way the
        // result goes straight to finished_.
        if (alive || echo.tcpSockets.empty()) {
            CloseTcp(echo);
            finished_.push_back({address, alive});
            return true;
        }
        pending_.emplace(nextKey_++, std::move(echo));
        return true;
    }
    quint16 sequence = 0;
    switch (SendIcmp(address, &sequence)) {
    case SendOutcome::Sent:
        pending_.emplace(sequence, echo);
        return true;
    case SendOutcome::Unreachable:
        finished_.push_back({address, false});
        return true;
    // Returns false so the caller can wait for pending echoes and retry the same address.
    case SendOutcome::NotNow:
        break;
    }
    return false;
}

EchoProbe::SendOutcome EchoProbe::SendIcmp(quint32 address, quint16* sequence)
{
    // 0x10000 pending echoes would use every 16-bit sequence number.
    if (pending_.size() >= 0x10000)
        return SendOutcome::NotNow;
    quint16 candidate = quint16(nextKey_);
    // Skips sequence numbers still in flight, wrapping past 0xFFFF to 0, so none is reused while
    // pending.
    while (pending_.count(candidate))
        ++candidate;
    nextKey_ = quint16(candidate + 1);
    *sequence = candidate;

    // Type ICMP_ECHO and code 0, with the checksum field zero while summing; identifier and
    // sequence go big-endian into bytes 4 to 7, and the data stays zero.
    unsigned char packet[IcmpHeaderSize + EchoDataSize] = {};
    packet[0] = ICMP_ECHO;
    packet[4] = quint8(identifier_ >> 8);
    packet[5] = quint8(identifier_);
    packet[6] = quint8(candidate >> 8);
    packet[7] = quint8(candidate);
    const quint16 sum = Checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum);

    const sockaddr_in to = SocketAddress(address, 0);
    if (::sendto(socket_, packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return SendErrorIsFinal(errno) ? SendOutcome::Unreachable : SendOutcome::NotNow;
    return SendOutcome::Sent;
}

bool EchoProbe::SendTcp(quint32 address, Echo& echo, bool* alive)
{
    for (quint16 port : EchoTcpPorts) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // If a socket cannot be made, the connects opened so far are closed and Send returns
        // false.
        if (fd < 0) {
            CloseTcp(echo);
            return false;
        }
        const sockaddr_in to = SocketAddress(address, port);
        // A refused connect means the host answered with a reset, as alive as an accepted one;
        // Send then closes any sockets this echo opened for earlier ports.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || errno == ECONNREFUSED) {
            ::close(fd);
            *alive = true;
            return true;
        }
        // Connects in progress are kept for Wait to poll; other errors just drop that port.
        if (errno == EINPROGRESS)
            echo.tcpSockets.push_back(fd);
        else
            ::close(fd);
    }
    return true;
}

void EchoProbe::CloseTcp(Echo& echo)
{
    for (int fd : echo.tcpSockets) {
        // A reset instead of a closing handshake: a sweep leaves no connections waiting in TIME_WAIT.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
    }
    echo.tcpSockets.clear();
}

void EchoProbe::Finish(std::map<quint32, Echo>::iterator it, bool alive)
{
    CloseTcp(it->second);
    finished_.push_back({it->second.address, alive});
    pending_.erase(it);
}

void EchoProbe::ReadIcmpReplies()
{
    unsigned char buffer[1500];
    // At most MaxRepliesPerRead replies per call, so a flood cannot keep Wait from looking at
    // deadlines.
    for (int i = 0; i < MaxRepliesPerRead; ++i) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size =
            ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const unsigned char* icmp = buffer;
        ssize_t icmpSize = size;
        if (method_ == EchoMethod::RawSocket) {
            // A raw socket hands over the IP header too.
            if (size < 20)
                continue;
            // The header length is the low nibble of the first byte times 4, e.g. 0x45 gives 20
            // bytes.
            const int headerSize = (buffer[0] & 0x0F) * 4;
            icmp += headerSize;
            icmpSize -= headerSize;
        }
        // Only echo replies with code 0 are taken.
        if (icmpSize < IcmpHeaderSize || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0)
            continue;
        const quint16 identifier = quint16(icmp[4] << 8 | icmp[5]);
        const quint16 sequence = quint16(icmp[6] << 8 | icmp[7]);
        if (method_ == EchoMethod::RawSocket && identifier != identifier_)
            continue;
        const auto it = pending_.find(sequence);
        // The reply must come from the address the echo went to; a matching sequence from another
        // host is ignored.
        if (it == pending_.end() || it->second.address != ntohl(from.sin_addr.s_addr))
            continue;
        Finish(it, true);
    }
}

std::vector<EchoResult> EchoProbe::Wait(int maxWaitMs)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(maxWaitMs, 0));
    std::vector<pollfd> fds;
    std::vector<quint32> owners; // TCP: the echo of each descriptor
    for (;;) {
        // Replies that came in time count even when this thread reads them late (thousands of sends, a busy
        // machine): the socket is read before any deadline is looked at.
        if (method_ != EchoMethod::TcpConnect)
            ReadIcmpReplies();
        const Clock::time_point now = Clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.deadline <= now)
                Finish(it++, false);
            else
                ++it;
        }
        // Returns once any result is ready, when nothing is pending, or when maxWaitMs has run
        // out.
        if (!finished_.empty() || pending_.empty() || now >= until)
            break;

        // Sleeps until the earliest pending deadline or maxWaitMs, whichever comes first.
        Clock::time_point wake = until;
        fds.clear();
        owners.clear();
        if (method_ == EchoMethod::TcpConnect) {
            for (const auto& [key, echo] : pending_) {
                wake = std::min(wake, echo.deadline);
                for (int fd : echo.tcpSockets) {
                    fds.push_back({fd, POLLOUT, 0});
                    owners.push_back(key);
                }
            }
        } else {
            for (const auto& [key, echo] : pending_)
                wake = std::min(wake, echo.deadline);
            fds.push_back({socket_, POLLIN, 0});
        }
        // Split into seconds and nanoseconds for ppoll, e.g. 1.25 s left gives {1, 250000000}.
        const auto left = std::max(wake - Clock::now(), Clock::duration::zero());
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec timeout{time_t(seconds.count()),
                               long(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
        const int ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
        if (ready <= 0)
            continue; // time-out or signal: the deadlines are looked at again

        if (method_ != EchoMethod::TcpConnect)
            continue; // read at the top
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // owners maps each polled descriptor back to the key of its echo.
            const auto it = pending_.find(owners[i]);
            if (it == pending_.end())
                continue; // already ended by another of its ports
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
            // Connected or refused both mean the host answered; Finish closes the echo's other
            // sockets.
            if (error == 0 || error == ECONNREFUSED) {
                Finish(it, true);
                continue;
            }
            // Any other error drops this port alone; the echo fails only when its last port has
            // failed.
            auto& sockets = it->second.tcpSockets;
            sockets.erase(std::remove(sockets.begin(), sockets.end(), fds[i].fd), sockets.end());
            ::close(fds[i].fd);
            if (sockets.empty())
                Finish(it, false);
        }
    }
    std::vector<EchoResult> out;
    // The swap leaves finished_ empty for the next call.
    out.swap(finished_);
    return out;
}

bool EchoOnce(quint32 address, int timeoutMs, EchoMethod method)
{
    // EchoAll returns one entry per address, so front() is this address's answer.
    return EchoAll({address}, timeoutMs, method).front();
}

std::vector<bool> EchoAll(const std::vector<quint32>& addresses, int timeoutMs, EchoMethod method)
{
    std::vector<bool> alive(addresses.size(), false);
    EchoProbe probe(method);
    // When no method opens, every address is reported as not alive.
    if (!probe.IsOpen())
        return alive;
    const OnLinkRoutes routes = OnLinkRoutes::OfThisMachine();
    // The same address may be asked twice: every answer goes to each of its places.
    std::multimap<quint32, size_t> places;
    for (size_t i = 0; i < addresses.size(); ++i)
        places.emplace(addresses[i], i);
    auto take = [&](const std::vector<EchoResult>& results) {
        for (const EchoResult& result : results) {
            if (!result.alive)
                continue;
            const auto [first, last] = places.equal_range(result.address);
            for (auto it = first; it != last; ++it)
                alive[it->second] = true;
        }
    };
    size_t next = 0;
    bool admitted = false; // addresses[next] may go as far as the pacing goes
    // A stop ends the sending, but echoes already sent are still waited for below.
    while (next < addresses.size() && !StopScope::Requested()) {
        EchoProbe::Clock::duration wait{};
        // Only on-link addresses are paced; admitted remembers that the pacer already let
        // addresses[next] through, so a send that must be retried does not ask it again.
        if (!admitted && routes.IsOnLink(addresses[next]) &&
            !onlink::Pacer().Admit(addresses[next], EchoProbe::Clock::now(), &wait)) {
            // The pacer's wait is rounded up to whole milliseconds and held within 1..50, so
            // replies keep being collected meanwhile; e.g. 0.2 ms becomes 1 and 300 ms becomes 50.
            const int ms = int(std::clamp<qint64>(std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 1, 50));
            if (probe.Pending() > 0)
                take(probe.Wait(ms));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            continue;
        }
        admitted = true;
        if (probe.Send(addresses[next], timeoutMs)) {
            ++next;
            admitted = false;
        } else if (probe.Pending() > 0) {
            // A send that cannot go out now waits briefly for pending echoes to finish and free
            // room before trying again.
            take(probe.Wait(5));
        } else {
            break; // nothing in flight that could free what the send lacked
        }
    }
    // Each wait lasts longer than any echo's timeout, so every pending echo ends as answered or
    // overdue.
    while (probe.Pending() > 0)
        take(probe.Wait(timeoutMs + 1));
    return alive;
}

EchoMethod AvailableEchoMethod()
{
    // Opens a probe as the default constructor does and reports the method it ended with.
    return EchoProbe().Method();
}

QString EchoMethodNotice(EchoMethod method)
{
    // Only the TCP fallback has a notice; any other method gives an empty text.
    return method == EchoMethod::TcpConnect ? u"ICMP not permitted: probing by TCP"_s : QString();
}
