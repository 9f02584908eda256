#pragma once

#include <QString>
#include <array>
#include <optional>

// The three forms of an IPv4 address:
// - the address number: host order, first octet most significant (192.168.0.1 is 0xC0A80001); ranges are counted in it;
// - the network-order bytes: first octet first, as they travel and as the socket calls take them;
// - the address text: dotted decimal, "192.168.0.1".
using AddressBytes = std::array<quint8, 4>;

// Reverses the four bytes: turns an address number into the 32-bit value whose memory holds the network-order
// bytes on a little-endian machine, and back.
quint32 SwapAddressOrder(quint32 address);

AddressBytes AddressNumberToBytes(quint32 number);
quint32 AddressBytesToNumber(const AddressBytes& bytes);

// Four decimal numbers from 0 to 255 joined by "."; blanks around the text are ignored. Anything else (missing or
// extra parts, other characters, a part above 255 or longer than three digits) is no address. Unlike inet_addr,
// "010" is ten, never octal, and no short forms such as "10.1" are taken.
std::optional<quint32> AddressFromText(const QString& text);
QString AddressToText(quint32 number);

struct AddressRange
{
    quint32 first = 0;
    quint32 last = 0;
    friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

// "first-last" as two address numbers. A range whose last address lies below its first is returned as it stands
// (a scan of it probes nothing); a text that is not two addresses joined by "-" is no range.
std::optional<AddressRange> ParseRange(const QString& text);

// The most addresses one command-line run sweeps: a /16.
inline constexpr qint64 kMaxCommandRange = 65536;

// A range as a command line gives it: "A.B.C.D-E.F.G.H", "A.B.C.D-H" (the last octet only: A.B.C.D to A.B.C.H) or
// "A.B.C.D/N" (the block's hosts: without its network and broadcast addresses up to /30, as fping -g takes it).
// No range, an inverted one or one of more than kMaxCommandRange addresses is refused, with the reason in `error`.
std::optional<AddressRange> ParseCommandRange(const QString& text, QString* error);

// The address text without its last octet but with the dot before it: "10.0.5.17" gives "10.0.5.".
QString LocalPrefix(const QString& localAddress);
