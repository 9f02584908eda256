/*
 * Converts IPv4 addresses between the number, byte and text forms, and parses ranges. ParseRange
 * reads only "first-last". ParseCommandRange also takes a last-octet shorthand, a CIDR block or a
 * single address, and refuses inverted ranges and ranges over the command limit.
 */
#include "discovery/addresses.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>

using namespace Qt::StringLiterals;

quint32 SwapAddressOrder(quint32 address)
{
    return qbswap(address);
}

AddressBytes AddressNumberToBytes(quint32 number)
{
    // 0xC0A80001 gives {192, 168, 0, 1}; each quint8 cast keeps the low eight bits of its shift.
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
        // Three digits at most bound a part to 999 before the 255 test, so octet cannot overflow.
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
        // Octets are shifted in from the left, so the first one ends up most significant.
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

std::optional<AddressRange> ParseCommandRange(const QString& text, QString* error)
{
    const auto refuse = [&](const QString& why) -> std::optional<AddressRange> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // ASCII digits only: QChar::isDigit also takes other scripts' digits.
    const auto digits = [](const QString& part, int most) {
        return !part.isEmpty() && part.size() <= most &&
               std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const QString notARange = u"'%1' is not a range: give A.B.C.D-E.F.G.H, A.B.C.D-H or A.B.C.D/N"_s.arg(text);
    std::optional<AddressRange> range;
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        const std::optional<quint32> base = AddressFromText(text.left(slash));
        const QString bitsText = text.mid(slash + 1);
        const int bits = digits(bitsText, 2) ? bitsText.toInt() : -1;
        if (!base || bits < 0 || bits > 32)
            return refuse(notARange);
        // Computed in 64 bits so that /0 gives 2^32 without overflow; such a block is then refused
        // by the count check.
        const quint64 size = quint64(1) << (32 - bits);
        const quint32 first = quint32(*base & ~quint32(size - 1));
        const quint32 last = quint32(first + (size - 1));
        range = size > 2 ? AddressRange{first + 1, last - 1} : AddressRange{first, last};
    } else if (const qsizetype dash = text.indexOf(u'-'); dash >= 0) {
        const std::optional<quint32> first = AddressFromText(text.left(dash));
        const QString lastText = text.mid(dash + 1);
        std::optional<quint32> last = AddressFromText(lastText);
        if (!last && first && digits(lastText, 3) && lastText.toUInt() <= 255)
            last = (*first & 0xFFFFFF00u) | lastText.toUInt();
        if (!first || !last)
            return refuse(notARange);
        range = AddressRange{*first, *last};
    } else if (const std::optional<quint32> one = AddressFromText(text)) {
        // A lone address is a one-address range.
        range = AddressRange{*one, *one};
    } else {
        return refuse(notARange);
    }
    if (range->first > range->last)
        return refuse(u"'%1' is not a range: its first address is above its last"_s.arg(text));
    const qint64 count = qint64(range->last) - qint64(range->first) + 1;
    if (count > kMaxCommandRange)
        return refuse(
            u"'%1' holds %2 addresses; at most %3 are swept at once"_s.arg(text).arg(count).arg(kMaxCommandRange));
    return range;
}

QString LocalPrefix(const QString& localAddress)
{
    const qsizetype lastDot = localAddress.lastIndexOf(u'.');
    // Text without a dot gives an empty prefix.
    return lastDot < 0 ? QString() : localAddress.left(lastDot + 1);
}
