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
    EXPECT_EQ(SwapAddressOrder(0xC0A80001), 0x0100A8C0u);
    EXPECT_EQ(SwapAddressOrder(SwapAddressOrder(0x12345678)), 0x12345678u);
    EXPECT_EQ(AddressNumberToBytes(0xC0A80001), (AddressBytes{192, 168, 0, 1}));
    EXPECT_EQ(AddressBytesToNumber({10, 0, 5, 17}), 0x0A000511u);
    EXPECT_EQ(AddressToText(0xC0A800FE), u"192.168.0.254"_s);
    EXPECT_EQ(AddressToText(0), u"0.0.0.0"_s);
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
    EXPECT_EQ(ParseRange(prefix + u"1-"_s + prefix + u"254"_s), (AddressRange{0xC0A80101, 0xC0A801FE}));
}
