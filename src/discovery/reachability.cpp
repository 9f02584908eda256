/*
 * Answers the reachability questions of discovery through a HostNetwork: the local address with
 * its loopback fallback, whether the machine has a network at all, whether a host answers an echo,
 * and the reverse name of an address. It also splits watched addresses into FTP URLs and share
 * paths and extracts their host part.
 */
#include "discovery/reachability.h"

#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"

using namespace Qt::StringLiterals;

QString GetLocalAddress(HostNetwork& network)
{
    const QString address = network.LocalAddress();
    // An empty address from the network maps to the loopback text, which IsNetworkAddress then
    // treats as "no network".
    return address.isEmpty() ? u"127.0.0.1"_s : address;
}

bool IsNetworkAddress(const QString& localAddress)
{
    return localAddress != u"127.0.0.1"_s;
}

bool HasNetworkAddress(HostNetwork& network)
{
    return IsNetworkAddress(GetLocalAddress(network));
}

bool IsFtpAddress(const QString& address)
{
    return address.contains(u"ftp://"_s);
}

QString HostOfAddress(const QString& address)
{
    const qsizetype ftp = address.indexOf(u"ftp://"_s);
    if (ftp >= 0) {
        const QString rest = address.mid(ftp + 6);
        const qsizetype slash = rest.indexOf(u'/');
        return slash < 0 ? rest : rest.left(slash);
    }
    // A share path skips its leading two backslashes: "\\srv\share" yields "srv".
    const QString rest = address.mid(2);
    const qsizetype backslash = rest.indexOf(u'\\');
    return backslash < 0 ? rest : rest.left(backslash);
}

bool ServerResponds(HostNetwork& network, const QString& host)
{
    // A numeric address text is used as it stands; only other text goes through name resolution,
    // trimmed of surrounding blanks.
    std::optional<quint32> address = AddressFromText(host);
    if (!address) {
        // A blank host is answered false without a lookup.
        if (host.trimmed().isEmpty())
            return false;
        address = network.ResolveName(host.trimmed());
    }
    return address && network.Echo(*address, ServerRespondsTimeoutMs);
}

bool EchoHost(HostNetwork& network, quint32 address, int timeoutMs)
{
    return network.Echo(address, timeoutMs);
}

QString ResolveHostName(HostNetwork& network, quint32 address)
{
    const QString name = network.ReverseName(address);
    // The fallback "unknown" is the text HostText recognises to show the address alone.
    return name.isEmpty() ? u"unknown"_s : name;
}
