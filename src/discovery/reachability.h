#pragma once

#include <QString>

class HostNetwork;

// The time one reachability echo waits for its reply.
inline constexpr int ServerRespondsTimeoutMs = 2000;
// The time a scan's echo waits for its reply.
inline constexpr int EchoTimeout = 200;

// The machine's own IPv4 address text; "127.0.0.1" when it has no network address.
QString GetLocalAddress(HostNetwork& network);

// Whether the machine has a network address: checks, scans, searches and notice mails need one.
bool HasNetworkAddress(HostNetwork& network);
// The same of an address text as GetLocalAddress gives it.
bool IsNetworkAddress(const QString& localAddress);

// Whether a watched or found address names an FTP folder: "ftp://" anywhere in it, as the favorites file always
// had it; anything else is a share path.
bool IsFtpAddress(const QString& address);

// The host of a watched or found address: of "ftp://host/path" the text between "ftp://" and the next "/", of
// "\\host\share\path" the text between the leading "\\" and the next "\".
QString HostOfAddress(const QString& address);

// Whether the host (an address text or a host name) answers one echo within 2000 ms. A name is looked up first;
// a name that cannot be resolved answers false.
bool ServerResponds(HostNetwork& network, const QString& host);

// One scan echo to an address number: alive only on an echo reply within the time-out.
bool EchoHost(HostNetwork& network, quint32 address, int timeoutMs = EchoTimeout);

// The name of an address, or "unknown" when no name was found.
QString ResolveHostName(HostNetwork& network, quint32 address);
