/*
 * Checks the IPv4 address helpers. ParseRange reads a first-last range, and the conversion
 * functions move an address between a number with its first part in the high byte, that number
 * byte-swapped, four bytes and dotted text. LocalPrefix cuts an address to its network prefix.
 * ParseCommandRange accepts the command line's range forms and refuses bad ones with a reason.
 */
#include "discovery/addresses.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Addresses, ParseRange)
{
    struct Case
    {
        QString text;
        std::optional<AddressRange> range;
    };
    // Each side must be exactly four decimal parts of 0 to 255, each written with one to three
    // ASCII digits. Blanks around each side are trimmed, and leading zeros still read as decimal.
    // No sign, hex or other digit is accepted, and there must be exactly one dash.
    const Case cases[] = {
        {u"192.168.0.1-192.168.0.254"_s, AddressRange{0xC0A80001, 0xC0A800FE}},
        {u"0.0.0.0-255.255.255.255"_s, AddressRange{0, 0xFFFFFFFF}},
        // A reversed range is kept as it stands; the scan of it probes nothing.
        {u"10.0.0.20-10.0.0.10"_s, AddressRange{0x0A000014, 0x0A00000A}},
        {u"10.0.0.5-10.0.0.5"_s, AddressRange{0x0A000005, 0x0A000005}},
        // "010" is decimal ten, not octal eight as inet_addr would read it.
        {u"10.0.0.010-10.0.0.20"_s, AddressRange{0x0A00000A, 0x0A000014}},
        {u" 10.0.0.1 - 10.0.0.2 "_s, AddressRange{0x0A000001, 0x0A000002}},
        {u""_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u"192.168.0.1"_s, std::nullopt},
        {u"192.168.0.1-"_s, std::nullopt},
        {u"-192.168.0.1"_s, std::nullopt},
        {u"192.168.0.1-192.168.0.2-192.168.0.3"_s, std::nullopt},
        {u"192.168.0.256-192.168.0.1"_s, std::nullopt},
        {u"192.168.0-192.168.0.1"_s, std::nullopt},
        {u"192.168.0.1.5-192.168.0.1"_s, std::nullopt},
        {u"192.168..1-192.168.0.1"_s, std::nullopt},
        {u"10.1-10.2"_s, std::nullopt},
        {u"0x0A.0.0.1-10.0.0.2"_s, std::nullopt},
        {u"+1.0.0.1-10.0.0.2"_s, std::nullopt},
        {u"1.0.0.0001-10.0.0.2"_s, std::nullopt},
        {u"1.0.0.\u0661-10.0.0.2"_s, std::nullopt}, // an Arabic-Indic digit is no digit here
        {u"server-10.0.0.2"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRange(c.text), c.range) << c.text.toStdString();
}

TEST(Addresses, FormsConvertIntoEachOther)
{
    // A swap reverses the four bytes, so swapping twice gives back the number.
    EXPECT_EQ(SwapAddressOrder(0xC0A80001), 0x0100A8C0u);
    EXPECT_EQ(SwapAddressOrder(SwapAddressOrder(0x12345678)), 0x12345678u);
    EXPECT_EQ(AddressNumberToBytes(0xC0A80001), (AddressBytes{192, 168, 0, 1}));
    EXPECT_EQ(AddressBytesToNumber({10, 0, 5, 17}), 0x0A000511u);
    EXPECT_EQ(AddressToText(0xC0A800FE), u"192.168.0.254"_s);
    EXPECT_EQ(AddressToText(0), u"0.0.0.0"_s);
    // Text and number convert back and forth exactly, the lowest and highest addresses included.
    for (quint32 number : {0u, 1u, 0x7F000001u, 0xC0A80001u, 0xFFFFFFFFu})
        EXPECT_EQ(AddressFromText(AddressToText(number)), number);
}

TEST(Addresses, LocalPrefix)
{
    struct Case
    {
        QString address;
        QString prefix;
    };
    // A dotted address keeps everything up to and including its last dot; a name or an empty text
    // gives an empty prefix.
    const Case cases[] = {
        {u"10.0.5.17"_s, u"10.0.5."_s},
        {u"192.168.1.33"_s, u"192.168.1."_s},
        {u"127.0.0.1"_s, u"127.0.0."_s},
        {u"localhost"_s, u""_s},
        {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalPrefix(c.address), c.prefix) << c.address.toStdString();
    // The default range of the local /24 network.
    const QString prefix = LocalPrefix(u"192.168.1.33"_s);
    // The prefix with 1 and 254 appended gives the host range of that /24 block.
    EXPECT_EQ(ParseRange(prefix + u"1-"_s + prefix + u"254"_s), (AddressRange{0xC0A80101, 0xC0A801FE}));
}

TEST(Addresses, CommandRangesInTheirThreeFormsAndTheirLimits)
{
    struct Case
    {
        QString text;
        std::optional<AddressRange> range;
        QString reason; // a part of the refusal's text
    };
    // The accepted forms are a full range, a first address with a last-part number, a single
    // address, or a block. A block drops its network and broadcast addresses except at /31 and
    // /32: a /30 holds 4 addresses and leaves 2, and a /16 taken from any address inside it gives
    // 65534 hosts. At most 65536 addresses pass, so one address more is refused with its count.
    // The number after a dash must be 0 to 255 in ASCII digits.
    const Case cases[] = {
        {u"198.18.0.1-198.18.0.254"_s, AddressRange{0xC6120001, 0xC61200FE}, {}},
        {u"198.18.0.1-254"_s, AddressRange{0xC6120001, 0xC61200FE}, {}},
        {u"198.18.0.10-10"_s, AddressRange{0xC612000A, 0xC612000A}, {}},
        {u"198.18.0.7"_s, AddressRange{0xC6120007, 0xC6120007}, {}},
        // A block's hosts, as fping -g takes them: without the network and broadcast addresses.
        {u"198.18.0.0/24"_s, AddressRange{0xC6120001, 0xC61200FE}, {}},
        {u"198.18.7.9/16"_s, AddressRange{0xC6120001, 0xC612FFFE}, {}},
        {u"198.18.0.4/30"_s, AddressRange{0xC6120005, 0xC6120006}, {}},
        {u"198.18.0.4/31"_s, AddressRange{0xC6120004, 0xC6120005}, {}},
        {u"198.18.0.4/32"_s, AddressRange{0xC6120004, 0xC6120004}, {}},
        {u"198.18.0.0-198.18.255.255"_s, AddressRange{0xC6120000, 0xC612FFFF}, {}},
        // Refused.
        {u"198.18.0.0-198.19.0.0"_s, std::nullopt, u"holds 65537 addresses; at most 65536"_s},
        {u"10.0.0.0/8"_s, std::nullopt, u"holds 16777214 addresses"_s},
        {u"0.0.0.0/0"_s, std::nullopt, u"holds 4294967294 addresses"_s},
        {u"198.18.0.20-198.18.0.10"_s, std::nullopt, u"its first address is above its last"_s},
        {u"198.18.0.20-10"_s, std::nullopt, u"its first address is above its last"_s},
        {u"198.18.0.1-256"_s, std::nullopt, u"is not a range"_s},
        {u"198.18.0.0/33"_s, std::nullopt, u"is not a range"_s},
        {u"198.18.0.0/"_s, std::nullopt, u"is not a range"_s},
        {u"198.18.0.0/-1"_s, std::nullopt, u"is not a range"_s},
        {u"198.18.0.0/\u0661\u0666"_s, std::nullopt, u"is not a range"_s},
        {u"198.18.0.1-\u0662"_s, std::nullopt, u"is not a range"_s},
        {u"srv1"_s, std::nullopt, u"give A.B.C.D-E.F.G.H, A.B.C.D-H or A.B.C.D/N"_s},
        {u""_s, std::nullopt, u"is not a range"_s},
    };
    for (const Case& c : cases) {
        QString error;
        // On success the error must stay empty, and on refusal it must contain the expected
        // reason.
        EXPECT_EQ(ParseCommandRange(c.text, &error), c.range) << c.text.toStdString();
        if (c.range)
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else
            EXPECT_TRUE(error.contains(c.reason)) << c.text.toStdString() << ": " << error.toStdString();
    }
}
