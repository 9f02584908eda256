/*
 * Resolves NetBIOS names and machine names over UDP on port NetBiosNameServicePort. A name query
 * is broadcast to the broadcast address of each up interface; a node status query goes to one
 * address over a connected socket. Both tag their request with a random transaction id and hand
 * each datagram that arrives before the deadline to ReceiveUntil. There the caller's callback
 * parses it with the nbtcodec functions and ends the wait once an answer with that id parses.
 * Socket closes its descriptor on every return path.
 */
#include "platform/netbios.h"

#include "discovery/nbtcodec.h"

#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Owns one non-blocking UDP descriptor and closes it when destroyed; fd() is negative when
// socket() failed, and each caller checks that before use. Copying is deleted so the descriptor is
// closed once.
class Socket
{
public:
    Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The address arrives in host order and is stored in network order.
sockaddr_in NameServiceAddress(quint32 address)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(NetBiosNameServicePort);
    to.sin_addr.s_addr = htonl(address);
    return to;
}

// The broadcast addresses of the up interfaces that have one (loopback and point-to-point links have none).
std::vector<quint32> BroadcastAddresses()
{
    std::vector<quint32> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_broadaddr)
            continue;
        if (!(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_BROADCAST) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const quint32 broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_broadaddr)->sin_addr.s_addr);
        // Two interfaces on one subnet share a broadcast address; keeping it once avoids sending
        // the same query twice per round.
        if (std::find(out.begin(), out.end(), broadcast) == out.end())
            out.push_back(broadcast);
    }
    ::freeifaddrs(list);
    return out;
}

// Reads datagrams until `accept` takes one or the deadline passes. False also when the socket reports an error
// (a port-unreachable answer on a connected socket).
bool ReceiveUntil(int fd, Clock::time_point deadline, const std::function<bool(const QByteArray&)>& accept)
{
    // 1500 bytes holds an Ethernet-sized datagram; recv cuts a longer one to this size.
    QByteArray buffer(1500, '\0');
    for (;;) {
        // Rounding up makes 0.3 ms left wait 1 ms rather than return early while time remains.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(left));
        if (ready < 0 && errno != EINTR)
            return false;
        // A time-out or an interrupted poll loops back; the time-left check above ends the loop at
        // the deadline.
        if (ready <= 0)
            continue;
        // The socket is non-blocking, so every queued datagram is read before polling again;
        // EAGAIN means the queue is empty.
        for (;;) {
            const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (size < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                // Any other error, such as a refusal reported on a connected socket, ends the
                // wait.
                return false;
            }
            if (accept(QByteArray(buffer.constData(), size)))
                return true;
        }
    }
}

quint16 NewTransactionId()
{
    // Truncates a 32-bit random value to 16 bits; answers are matched on it, so an answer to an
    // earlier query is not taken.
    return quint16(QRandomGenerator::global()->generate());
}

} // namespace

std::optional<quint32> NetBiosNameQuery(const QString& name, int timeoutMs)
{
    const std::optional<QByteArray> netbiosName = NetBiosNameOf(name);
    if (!netbiosName)
        return std::nullopt;
    const std::vector<quint32> targets = BroadcastAddresses();
    Socket socket;
    // Without a broadcast-capable interface there is nowhere to send.
    if (targets.empty() || socket.fd() < 0)
        return std::nullopt;
    // Without SO_BROADCAST the kernel refuses sends to a broadcast address; if setting it fails,
    // the sends fail and sentAny stays false.
    const int on = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const quint16 id = NewTransactionId();
    const QByteArray request = BuildNameQueryRequest(id, *netbiosName, true);
    // Like Windows, the broadcast is repeated (three sends in all) within the time-out: one lost datagram on a
    // busy LAN must not make a host nameless.
    constexpr int kSends = 3;
    // For example 1500 ms gives rounds 500 ms apart; the max keeps the interval nonzero for
    // time-outs below 3 ms.
    const auto interval = std::chrono::milliseconds(std::max(timeoutMs / kSends, 1));
    std::optional<quint32> found;
    bool sentAny = false;
    for (int send = 0; send < kSends && !found && Clock::now() < deadline; ++send) {
        for (quint32 target : targets) {
            const sockaddr_in to = NameServiceAddress(target);
            // sentAny accumulates across rounds, so only a first round in which every send failed
            // ends the query at once.
            sentAny |= ::sendto(socket.fd(), request.constData(), request.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
        }
        if (!sentAny)
            return std::nullopt;
        // Earlier rounds wait one interval, clipped to the deadline; the last waits out the whole
        // time-out. With 1500 ms the sends go near 0, 500 and 1000 ms.
        const Clock::time_point until = send + 1 == kSends ? deadline : std::min(deadline, Clock::now() + interval);
        ReceiveUntil(socket.fd(), until, [&](const QByteArray& packet) {
            // A negative answer or one with no addresses is skipped and the wait goes on;
            // otherwise the answer's first address is taken.
            const std::optional<QList<quint32>> addresses = ParseNameQueryResponse(packet, id, *netbiosName);
            if (addresses && !addresses->isEmpty())
                found = addresses->first();
            return found.has_value();
        });
    }
    return found;
}

QString NetBiosNodeStatus(quint32 address, int timeoutMs)
{
    Socket socket;
    if (socket.fd() < 0)
        return {};
    // Connected, so that only the asked host is heard and a host without the service ends the wait at once.
    const sockaddr_in to = NameServiceAddress(address);
    // Connecting a UDP socket sends nothing; it fixes the peer so datagrams from other hosts are
    // dropped by the kernel.
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
        return {};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const quint16 id = NewTransactionId();
    const QByteArray request = BuildNodeStatusRequest(id);
    if (::send(socket.fd(), request.constData(), request.size(), MSG_NOSIGNAL) < 0)
        return {};
    QString name;
    // Datagrams that do not parse as a status answer with this id are ignored; the first that does
    // ends the wait, even when MachineNameOf finds no name in it.
    ReceiveUntil(socket.fd(), deadline, [&](const QByteArray& packet) {
        const std::optional<QList<NetBiosNodeName>> names = ParseNodeStatusResponse(packet, id);
        if (!names)
            return false;
        name = MachineNameOf(*names);
        return true;
    });
    return name;
}
