/*
 * Scrambles stored passwords with a 16-bit running key and fits the result into one settings line.
 * Crypt does both directions; ScramblePassword picks one of three line forms (plain scrambled
 * Windows-1252 bytes, the hexadecimal password escape, or the UTF-8 escape of codepage) and
 * UnscramblePassword tries the UTF-8 escape first, then the password escape, then reads the line
 * as plain.
 */
#include "app/crypt32.h"

#include "app/codepage.h"

namespace {

QByteArray Crypt(const QByteArray& input, quint16 initialKey, quint16 multiplier, quint16 addend, bool encode)
{
    QByteArray output(input.size(), Qt::Uninitialized);
    quint32 key = initialKey;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const auto in = static_cast<quint8>(input[i]);
        // Only the key's high byte masks each byte: with kPasswordKey the first byte is XORed with
        // 0xB7, so 'a' (0x61) becomes 0xD6.
        const auto out = static_cast<quint8>(in ^ (key >> 8));
        output[i] = static_cast<char>(out);
        // The key always advances with the scrambled byte, so both directions share one key sequence.
        const quint32 scrambled = encode ? out : in;
        // The product can pass 32 bits and wrap, but wrapping leaves the low 16 bits, the only
        // ones kept, unchanged.
        key = ((key + scrambled) * multiplier + addend) & 0xFFFF;
    }
    return output;
}

QByteArray Marker()
{
    return QByteArray(kPasswordEscape);
}

// Those four bytes cannot sit in a text line, and a line beginning with either marker would be
// taken for an escaped form when read back.
bool NeedsEscape(const QByteArray& scrambled)
{
    for (char c : scrambled) {
        if (c == '\0' || c == '\n' || c == '\r' || c == '\x1A')
            return true;
    }
    return scrambled.startsWith(Marker()) || scrambled.startsWith(kUtf8Escape);
}

} // namespace

QByteArray CryptEncode(const QByteArray& input, quint16 initialKey, quint16 multiplier, quint16 addend)
{
    return Crypt(input, initialKey, multiplier, addend, true);
}

QByteArray CryptDecode(const QByteArray& input, quint16 initialKey, quint16 multiplier, quint16 addend)
{
    return Crypt(input, initialKey, multiplier, addend, false);
}

QString ScramblePassword(const QString& password)
{
    if (!FitsWindows1252(password)) {
        return Utf8EscapedLine(
            CryptEncode(password.toUtf8(), kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend));
    }
    QByteArray bytes =
        CryptEncode(ToWindows1252(password), kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend);
    // Lower-case hex after the marker is plain ASCII, so the escaped line carries any byte.
    if (NeedsEscape(bytes))
        bytes = Marker() + bytes.toHex();
    return FromWindows1252(bytes);
}

QString UnscramblePassword(const QString& line)
{
    if (const std::optional<QByteArray> utf8 = Utf8EscapedBytes(line)) {
        return QString::fromUtf8(
            CryptDecode(*utf8, kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend));
    }
    // A line made by ScramblePassword holds one character per byte of its own code page, so this
    // gives those bytes back unchanged.
    QByteArray bytes = ToWindows1252(line);
    if (bytes.startsWith(Marker())) {
        const QByteArray hex = bytes.mid(Marker().size());
        const QByteArray raw = QByteArray::fromHex(hex);
        // Only the writer's own form (lower-case pairs) is the escaped form; anything else is a plain line that begins
        // so by chance.
        if (raw.toHex() == hex)
            bytes = raw;
    }
    return FromWindows1252(CryptDecode(bytes, kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend));
}
