#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The NetBIOS name service packets (RFC 1002) that stand in for Windows' LAN name resolution: the name query that
// finds the address of a name, and the node status query that finds the names of an address. Pure functions, so
// the parsers can be fed anything; every parser checks each length before it reads.

inline constexpr quint16 NetBiosNameServicePort = 137;

// A host name as the 15 bytes of a NetBIOS name: upper case, Windows-1252. No value for a name that cannot be one
// (empty, longer than 15 bytes, holding a "." or a character without a byte).
std::optional<QByteArray> NetBiosNameOf(const QString& hostName);

// The first-level encoding of a 16-byte NetBIOS name (the name padded to 15 bytes with `pad`, then the suffix):
// the length byte 32, each byte as two letters 'A' + nibble, and the empty scope (a zero byte). 34 bytes.
QByteArray EncodeNetBiosName(const QByteArray& name, quint8 suffix, char pad = ' ');

// The 16 bytes behind 32 encoded letters; no value when a letter lies outside 'A'..'P'.
std::optional<QByteArray> DecodeNetBiosName(const QByteArray& letters);

// A name query request for the name with the suffix 0x00 (the workstation name, which Windows asked for).
QByteArray BuildNameQueryRequest(quint16 transactionId, const QByteArray& name, bool broadcast);

// The addresses (address numbers) of a positive name query response to the request with this id for this name;
// no value for anything else (another id, a request, a negative response, another name, a damaged packet).
std::optional<QList<quint32>> ParseNameQueryResponse(const QByteArray& packet, quint16 transactionId,
                                                     const QByteArray& name);

// A node status request for the wildcard name "*".
QByteArray BuildNodeStatusRequest(quint16 transactionId);

struct NetBiosNodeName
{
    QByteArray name; // 15 bytes as sent, padding included
    quint8 suffix = 0;
    quint16 flags = 0;
    bool IsGroup() const { return flags & 0x8000; }
    friend bool operator==(const NetBiosNodeName&, const NetBiosNodeName&) = default;
};

// The name table of a node status response to the request with this id; no value for anything else.
std::optional<QList<NetBiosNodeName>> ParseNodeStatusResponse(const QByteArray& packet, quint16 transactionId);

// The machine's name in a name table: the first unique name with the suffix 0x00 (workstation) or 0x20 (server),
// without its padding, as one line without NUL; empty when the table has none.
QString MachineNameOf(const QList<NetBiosNodeName>& names);
