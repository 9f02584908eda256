/*
 * Adapts HostNetwork to this machine's own helpers: each override forwards to one free function,
 * passing along the echo method or the name lookup options stored at construction. Those two
 * values never change afterwards, so every call rests only on its arguments and them.
 */
#pragma once

#include "discovery/hostnetwork.h"
#include "platform/hostnames.h"
#include "platform/icmpecho.h"

// The host network of this machine: ICMP echoes (or their TCP stand-in), the resolver and NetBIOS, getifaddrs.
class SystemHostNetwork : public HostNetwork
{
public:
    explicit SystemHostNetwork(EchoMethod method = EchoMethod::Auto, NameLookupOptions names = {})
        : method_(method), names_(names)
    {
    }

    bool Echo(quint32 address, int timeoutMs) override { return EchoOnce(address, timeoutMs, method_); }
    std::vector<bool> EchoMany(const std::vector<quint32>& addresses, int timeoutMs) override
    {
        return EchoAll(addresses, timeoutMs, method_);
    }
    // The notice names the method an EchoProbe settles on for method_, not method_ itself.
    QString EchoNotice() override { return EchoMethodNotice(EchoProbe(method_).Method()); }
    std::optional<quint32> ResolveName(const QString& name) override { return LookupHostAddress(name, names_); }
    QString ReverseName(quint32 address) override { return LookupHostName(address, names_); }
    QString LocalAddress() override { return LocalIPv4Address(); }

private:
    EchoMethod method_;
    NameLookupOptions names_;
};
