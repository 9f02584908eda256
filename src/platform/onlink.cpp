/*
 * Implements the process-wide pacer for echoes to on-link addresses and the reading of the
 * kernel's IPv4 route table that decides which addresses are on-link. The pacer keeps admitted
 * addresses both in a time-ordered deque and in a set, under one mutex, and drops those older than
 * kNeighbourHold on each call. IsOnLink picks the matching route with the longest mask.
 */
#include "platform/onlink.h"

#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <bit>

using namespace Qt::StringLiterals;

namespace onlink {

OnLinkPacer::OnLinkPacer()
{
    // Only the first network namespace shows the setting; elsewhere the kernel's default holds.
    QFile setting(u"/proc/sys/net/ipv4/neigh/default/gc_thresh3"_s);
    bool ok = false;
    const int entries = setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed().toInt(&ok) : 0;
    // Half the table, with the table taken as at least 256: gc_thresh3 1024 gives 512 admissions
    // per hold, 100 gives 128, and an unreadable file gives 512.
    budget_ = size_t(std::max(ok ? entries : kDefaultNeighbourTable, 256) / 2);
}

bool OnLinkPacer::Admit(quint32 address, EchoProbe::Clock::time_point now, EchoProbe::Clock::duration* wait)
{
    const std::lock_guard lock(mutex_);
    while (!sent_.empty() && now - sent_.front().first >= kNeighbourHold) {
        held_.erase(sent_.front().second);
        sent_.pop_front();
    }
    // An address still in the window keeps its neighbour entry, so it is admitted without counting
    // again.
    if (held_.count(address))
        return true;
    if (sent_.size() >= budget_) {
        *wait = sent_.front().first + kNeighbourHold - now;
        return false;
    }
    sent_.emplace_back(now, address);
    held_.insert(address);
    return true;
}

OnLinkPacer& Pacer()
{
    static OnLinkPacer pacer;
    return pacer;
}

} // namespace onlink

OnLinkRoutes OnLinkRoutes::Parse(const QByteArray& procNetRoute)
{
    constexpr unsigned kUp = 0x1;       // RTF_UP
    constexpr unsigned kGateway = 0x2;  // RTF_GATEWAY
    constexpr unsigned kReject = 0x200; // RTF_REJECT
    OnLinkRoutes table;
    const QList<QByteArray> lines = procNetRoute.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok[4] = {};
        // Hexadecimal of the address as it lies in memory, in network order.
        const quint32 network = ntohl(quint32(fields[1].toUInt(&ok[0], 16)));
        const quint32 gateway = ntohl(quint32(fields[2].toUInt(&ok[1], 16)));
        const unsigned flags = fields[3].toUInt(&ok[2], 16);
        const quint32 mask = ntohl(quint32(fields[7].toUInt(&ok[3], 16)));
        if (!(ok[0] && ok[1] && ok[2] && ok[3]) || !(flags & kUp) || (flags & kReject))
            continue;
        // Masking the network lets a row with host bits set still match; on-link means no gateway
        // address and no gateway flag.
        table.routes_.push_back({network & mask, mask, gateway == 0 && !(flags & kGateway)});
    }
    return table;
}

OnLinkRoutes OnLinkRoutes::OfThisMachine()
{
    QFile file(u"/proc/net/route"_s);
    return Parse(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

bool OnLinkRoutes::IsOnLink(quint32 address) const
{
    const Route* best = nullptr;
    for (const Route& route : routes_)
        if ((address & route.mask) == route.network && (!best || std::popcount(route.mask) > std::popcount(best->mask)))
            best = &route;
    return best && best->onLink;
}
