#pragma once

#include <QString>
#include <optional>
#include <vector>

// What the discovery core needs from the network for hosts. The platform layer implements it over sockets;
// core tests use a fake. Every call returns within a bounded time and answers failures with a negative result.
class HostNetwork
{
public:
    virtual ~HostNetwork() = default;

    // One ICMP echo (or its stand-in) to the address number; true only when an echo reply came within the time-out.
    virtual bool Echo(quint32 address, int timeoutMs) = 0;

    // One echo to every address; the answers in address order. The platform sends them all at once and returns
    // within the time-out and a little more; this default asks one address after another.
    virtual std::vector<bool> EchoMany(const std::vector<quint32>& addresses, int timeoutMs)
    {
        std::vector<bool> alive;
        alive.reserve(addresses.size());
        for (quint32 address : addresses)
            alive.push_back(Echo(address, timeoutMs));
        return alive;
    }

    // What the status bar says once about how hosts are probed ("ICMP not permitted: probing by TCP"); empty when
    // there is nothing to say.
    virtual QString EchoNotice() { return {}; }

    // The address of a host name (DNS, then a NetBIOS name query); no value when neither knows it.
    virtual std::optional<quint32> ResolveName(const QString& name) = 0;

    // The name of an address (reverse DNS, then a NetBIOS node status query); empty when none was found. The name
    // holds neither NUL nor a line break.
    virtual QString ReverseName(quint32 address) = 0;

    // The machine's own IPv4 address text; empty when it has none.
    virtual QString LocalAddress() = 0;
};
