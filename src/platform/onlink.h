#pragma once

// The pacing of echoes to on-link addresses (OnLinkRoutes tells which they are), shared by every probe of the
// process.

#include "platform/icmpecho.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace onlink {

// How long an unanswered on-link address holds its neighbour entry: three ARP requests a second apart, and a margin.
constexpr auto kNeighbourHold = std::chrono::milliseconds(3500);
constexpr int kDefaultNeighbourTable = 1024; // net.ipv4.neigh.default.gc_thresh3

// The echoes to on-link addresses of the last kNeighbourHold, for the whole process.
class OnLinkPacer
{
public:
    OnLinkPacer();

    // Admits an echo to `address` now, or tells how long until one may go. An address asked within the hold still
    // has its entry and takes no other.
    bool Admit(quint32 address, EchoProbe::Clock::time_point now, EchoProbe::Clock::duration* wait);

private:
    std::mutex mutex_;
    std::deque<std::pair<EchoProbe::Clock::time_point, quint32>> sent_; // new entries, oldest first
    std::unordered_set<quint32> held_;                                  // their addresses
    size_t budget_ = kDefaultNeighbourTable / 2;
};

OnLinkPacer& Pacer();

} // namespace onlink
