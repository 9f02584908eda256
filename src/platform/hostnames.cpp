/*
 * Converts between IPv4 address numbers and host names, through the system resolver first and
 * NetBIOS queries second, each only when its option allows, and finds this machine's first
 * non-loopback IPv4 address. Names that come back are reduced to one line with no NUL.
 */
#include "platform/hostnames.h"

#include "app/textlist.h"
#include "discovery/addresses.h"
#include "platform/netbios.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A name from the resolver or the network as one line of text.
QString CleanName(const QString& name)
{
    // NUL characters are removed and outer whitespace trimmed, so a name never carries them into
    // text.
    return OneLine(name).remove(QChar(0)).trimmed();
}

} // namespace

std::optional<quint32> LookupHostAddress(const QString& name, const NameLookupOptions& options)
{
    const QString trimmed = name.trimmed();
    // A NUL would cut the name short once it goes to getaddrinfo as a C string, so such names are
    // refused.
    if (trimmed.isEmpty() || trimmed.contains(QChar(0)))
        return std::nullopt;
    // Address text is taken as it stands, with no lookup.
    if (const std::optional<quint32> address = AddressFromText(trimmed))
        return address;
    if (options.useDns) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const QByteArray host = trimmed.toUtf8();
        if (::getaddrinfo(host.constData(), nullptr, &hints, &list) == 0) {
            std::optional<quint32> found;
            // The first AF_INET entry wins and is turned into host byte order.
            for (addrinfo* it = list; it && !found; it = it->ai_next) {
                if (it->ai_family == AF_INET)
                    found = ntohl(reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr.s_addr);
            }
            ::freeaddrinfo(list);
            if (found)
                return found;
        }
    }
    // NetBIOS is asked only when DNS is off or found nothing; its answer is returned as is,
    // nullopt included.
    if (options.useNetBios)
        return NetBiosNameQuery(trimmed, options.netBiosTimeoutMs);
    return std::nullopt;
}

QString LookupHostName(quint32 address, const NameLookupOptions& options)
{
    if (options.useDns) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(address);
        char host[NI_MAXHOST] = {};
        if (::getnameinfo(reinterpret_cast<const sockaddr*>(&from), sizeof from, host, sizeof host, nullptr, 0,
                          NI_NAMEREQD) == 0) {
            const QString name = CleanName(QString::fromUtf8(host));
            if (!name.isEmpty())
                return name;
        }
    }
    if (options.useNetBios)
        return CleanName(NetBiosNodeStatus(address, options.netBiosTimeoutMs));
    return {};
}

QString LocalIPv4Address()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QString found;
    // The loop stops at the first interface, in getifaddrs order, that is up, not loopback and
    // IPv4.
    for (ifaddrs* it = list; it && found.isEmpty(); it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        found = AddressToText(ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr));
    }
    ::freeifaddrs(list);
    return found;
}
