/*
 * Tests the byte scrambling in app/crypt32 and the password-line functions built on it. Encode and
 * Decode fix the key to kPasswordKey, and PasswordScramblingTo runs Decode backwards, so a test
 * can choose scrambled bytes and get the password that yields them. The tests trace one key run by
 * hand and check length and round trips over several keys. They also pin the stored form, and show
 * that ScramblePassword writes the marker plus hex when the scrambled bytes hold line breaks, 0x1A
 * or NUL, or begin with the marker.
 */
#include "app/codepage.h"
#include "app/crypt32.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Encode(const QByteArray& bytes)
{
    return CryptEncode(bytes, kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend);
}

QByteArray Decode(const QByteArray& bytes)
{
    return CryptDecode(bytes, kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend);
}

// The password whose scrambled form is exactly `scrambled`.
QString PasswordScramblingTo(const QByteArray& scrambled)
{
    // The test below shows that decoding undoes encoding with the same key, so this password
    // scrambles back to exactly `scrambled`.
    return FromWindows1252(Decode(scrambled));
}

} // namespace

TEST(Crypt, FollowsTheRunningKeyByHand)
{
    // key FF00: FF ^ 10 = EF; key ((FF00 + EF) * 100 + 200) mod 10000 = F100: F1 ^ 20 = D1; then D300: D3 ^ 30 = E3.
    EXPECT_EQ(CryptEncode(QByteArray("\x10\x20\x30"), 0xFF00, 0x0100, 0x0200), QByteArray("\xEF\xD1\xE3"));
    EXPECT_EQ(CryptDecode(QByteArray("\xEF\xD1\xE3"), 0xFF00, 0x0100, 0x0200), QByteArray("\x10\x20\x30"));
}

TEST(Crypt, KeepsLengthAndRoundTripsEveryByte)
{
    // Besides kPasswordKey, these keys use 0 and 0xFFFF for every field, so the key update runs at
    // both ends of its range.
    const CryptKey keys[] = {kPasswordKey, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, {0x1234, 0x0001, 0x0000}};
    for (const int length : {0, 1, 255, 256, 300, 4096}) {
        QByteArray input;
        // Each byte is i*7 plus i/256, so the data past 256 is not a plain repeat: i=0 gives 0x00
        // but i=256 gives 0x01.
        for (int i = 0; i < length; ++i)
            input.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
        for (const CryptKey& k : keys) {
            const QByteArray scrambled = CryptEncode(input, k.initialKey, k.multiplier, k.addend);
            ASSERT_EQ(scrambled.size(), input.size());
            EXPECT_EQ(CryptDecode(scrambled, k.initialKey, k.multiplier, k.addend), input) << length;
            if (length > 0) {
                // The first byte uses the initial key before any update, so it is the input byte
                // XOR the key's high byte.
                EXPECT_EQ(static_cast<quint8>(scrambled[0]), static_cast<quint8>(input[0] ^ (k.initialKey >> 8)));
            }
        }
    }
}

TEST(Crypt, StoredFormOfThePasswordKeyNeverChanges)
{
    // Stored passwords depend on these bytes: a change of kPasswordKey makes every saved password unreadable.
    EXPECT_EQ(Encode(QByteArray("secret")).toHex(), QByteArray("c4295d2a503c"));
    EXPECT_EQ(Decode(QByteArray::fromHex("c4295d2a503c")), QByteArray("secret"));
}

TEST(PasswordLine, PlainWhenTheLineCanCarryIt)
{
    // The scrambled bytes of "secret" hold nothing a line cannot carry, so the line is just those
    // bytes and has no marker.
    const QString line = ScramblePassword(u"secret"_s);
    EXPECT_EQ(ToWindows1252(line), Encode(QByteArray("secret")));
    EXPECT_EQ(UnscramblePassword(line), u"secret"_s);
    EXPECT_EQ(ScramblePassword(QString()), QString());
    EXPECT_EQ(UnscramblePassword(QString()), QString());
}

TEST(PasswordLine, EscapesOnlyWhatALineCannotCarry)
{
    const QByteArray marker(kPasswordEscape);
    const QByteArray cases[] = {
        QByteArray("a\nb"), QByteArray("a\rb"), QByteArray("a\x1A"), QByteArray("\0z", 2), QByteArray("\n\r\x1A\r\n"),
        marker + "xyz", // would be taken for the escaped form
    };
    for (const QByteArray& scrambled : cases) {
        const QString password = PasswordScramblingTo(scrambled);
        const QString line = ScramblePassword(password);
        const QByteArray bytes = ToWindows1252(line);
        // Hex from toHex is lower-case, which is how the escaped form is told apart from a plain
        // line.
        EXPECT_EQ(bytes, marker + scrambled.toHex()) << scrambled.toHex().constData();
        EXPECT_EQ(UnscramblePassword(line), password);
    }
}

TEST(PasswordLine, PlainLineThatStartsLikeTheMarkerStillReads)
{
    // Not the escaped form (no lower-case hexadecimal after the marker): the whole line is scrambled bytes.
    const QByteArray plain = QByteArray(kPasswordEscape) + "ZZ";
    // With no hex after the marker, UnscramblePassword decodes the whole line, marker bytes
    // included.
    EXPECT_EQ(UnscramblePassword(FromWindows1252(plain)), FromWindows1252(Decode(plain)));
}

TEST(PasswordLine, CharacterWithoutWindows1252ByteReadsBackExactly)
{
    // U+0416 has no Windows-1252 byte, so this only checks that the password comes back whole.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(u"p\u0416\u00E9\u20AC"_s)), u"p\u0416\u00E9\u20AC"_s);
}
