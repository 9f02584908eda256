/*
 * Converts between text and the single-byte forms of the data files: Windows-1252 both ways
 * through the 32-entry table for bytes 0x80..0x9F, a hexadecimal UTF-8 escape line for values that
 * code page cannot carry, and a plain low-byte form. Decoding maps every byte to exactly one
 * character, so it cannot fail; encoding goes through ByteOf, the table's reverse lookup, and
 * falls back to '?'.
 */
#include "app/codepage.h"

namespace {

// Bytes 0x80..0x9F of Windows-1252; the unassigned ones keep their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and 0xA0..0xFF are their own code point, so é (U+00E9) gives 0xE9; anything
// else is searched for in kHigh, and a character the table lacks, a lone surrogate half included,
// gives -1.
int ByteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

QString FromWindows1252(const QByteArray& bytes)
{
    // One character per byte, so the text is sized once and filled in place: byte 0x41 gives 'A',
    // and only bytes 0x80..0x9F go through the table.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

QByteArray ToWindows1252(const QString& text, bool* lossless)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool all = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The loop runs over UTF-16 units, so a character outside the BMP reaches ByteOf as a high
        // surrogate and is rejected there.
        const int b = ByteOf(c);
        if (b < 0) {
            all = false;
            bytes.append('?');
            // A surrogate pair is one character: one '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        } else {
            bytes.append(static_cast<char>(b));
        }
    }
    if (lossless)
        *lossless = all;
    return bytes;
}

bool FitsWindows1252(const QString& text)
{
    for (QChar c : text) {
        if (ByteOf(c.unicode()) < 0)
            return false;
    }
    return true;
}

QString Utf8EscapedLine(const QByteArray& utf8)
{
    return QString::fromLatin1(QByteArray(kUtf8Escape) + utf8.toHex());
}

std::optional<QByteArray> Utf8EscapedBytes(const QString& line)
{
    const QLatin1StringView marker(kUtf8Escape);
    if (!line.startsWith(marker))
        return std::nullopt;
    const QByteArray hex = line.sliced(marker.size()).toLatin1();
    // fromHex skips what is not a hex digit and toHex writes lower case, so the comparison below
    // rejects other forms: after the marker, "6162" gives "ab", while "6A6B" or "616" give
    // nothing.
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Only the writer's own form (lower-case pairs, nothing else) counts.
    if (bytes.toHex() != hex)
        return std::nullopt;
    return bytes;
}

QByteArray ToLatin1Bytes(const QString& text)
{
    // Only the low eight bits of each UTF-16 unit are kept, so U+20AC becomes 0xAC; the Latin-1
    // reader gives back U+0000..U+00FF, so only text in that range survives a round trip.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return bytes;
}

QString FromLatin1Bytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}
