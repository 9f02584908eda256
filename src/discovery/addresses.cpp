#include "discovery/addresses.h"

#include <QStringList>
#include <QtEndian>

quint32 SwapAddressOrder(quint32 address)
{
    return qbswap(address);
}

AddressBytes AddressNumberToBytes(quint32 number)
{
    return {quint8(number >> 24), quint8(number >> 16), quint8(number >> 8), quint8(number)};
}

quint32 AddressBytesToNumber(const AddressBytes& bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

std::optional<quint32> AddressFromText(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 number = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        uint octet = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            octet = octet * 10 + (c.unicode() - u'0');
        }
        if (octet > 255)
            return std::nullopt;
        number = number << 8 | octet;
    }
    return number;
}

QString AddressToText(quint32 number)
{
    const AddressBytes b = AddressNumberToBytes(number);
    return QString::number(b[0]) + u'.' + QString::number(b[1]) + u'.' + QString::number(b[2]) + u'.' +
           QString::number(b[3]);
}

std::optional<AddressRange> ParseRange(const QString& text)
{
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        return std::nullopt;
    const std::optional<quint32> first = AddressFromText(text.left(dash));
    const std::optional<quint32> last = AddressFromText(text.mid(dash + 1));
    if (!first || !last)
        return std::nullopt;
    return AddressRange{*first, *last};
}

QString LocalPrefix(const QString& localAddress)
{
    const qsizetype lastDot = localAddress.lastIndexOf(u'.');
    return lastDot < 0 ? QString() : localAddress.left(lastDot + 1);
}
