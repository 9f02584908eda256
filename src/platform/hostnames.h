#pragma once

#include <QString>
#include <optional>

struct NameLookupOptions
{
    bool useDns = true; // the system resolver: hosts file, DNS and whatever nsswitch names
    bool useNetBios = true;
    int netBiosTimeoutMs = 1000;
};

// The address number of a host name: an address text as it stands, else the system resolver (IPv4), else a NetBIOS
// name query. The resolver's own time-outs (resolv.conf) bound its part.
std::optional<quint32> LookupHostAddress(const QString& name, const NameLookupOptions& options = {});

// The name of an address: reverse lookup by the system resolver (a name only, never the address text back), else the
// machine name of a NetBIOS node status query. Empty when neither finds one. Never holds NUL or a line break.
QString LookupHostName(quint32 address, const NameLookupOptions& options = {});

// The first IPv4 address of an up interface other than loopback, as text; empty when there is none.
QString LocalIPv4Address();
