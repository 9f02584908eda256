/*
 * Checks the NetBIOS-over-TCP codec against hand-built and captured packets: first-level name
 * encoding, host-name conversion, the bytes of name query and node status requests, and the
 * parsing of their responses. Helpers in the anonymous namespace build responses field by field,
 * so a test can change one byte or cut the packet short and expect the parser to return
 * std::nullopt. MachineNameOf is checked on parsed node status tables, including names that hold
 * control bytes, NULs and Latin-1 letters.
 */
#include "discovery/nbtcodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces here only group the
// header fields.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

// TESTSRV1<00>, first-level encoded.
const QByteArray TestSrv1 = QByteArrayLiteral("FEEFFDFEFDFCFGDBCACACACACACACAAA");
// "*" padded with NULs, the wildcard name of a node status request.
const QByteArray Wildcard = QByteArrayLiteral("CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

QByteArray NameQueryResponse()
{
    // The header has id 0x1234, flags 0x8500 and one answer. The NB record that follows has TTL
    // 0x000493e0 and 12 data bytes: two 6-byte entries, each 2 flag bytes and an IPv4 address.
    return Hex("1234 8500 0000 0001 0000 0000 20") + TestSrv1 +
           Hex("00 0020 0001 000493e0 000c 0000 c6120002 6000 0a000001");
}

// Builds one 18-byte node status entry: 15 name bytes, the suffix byte, then the flags in
// big-endian order.
QByteArray NodeName(const char* name15, quint8 suffix, quint16 flags)
{
    QByteArray out(name15, 15);
    out.append(char(suffix));
    out.append(char(flags >> 8));
    out.append(char(flags & 0xFF));
    return out;
}

QByteArray NodeStatusResponse(const QByteArray& table, int count)
{
    // The data is the count byte, the entries, then 46 zero bytes of statistics; with four entries
    // that is 1 + 72 + 46 = 119 bytes.
    const QByteArray data = QByteArray(1, char(count)) + table + QByteArray(46, '\0'); // statistics follow the names
    // Type 0x0021 marks an NBSTAT record. The TTL is zero, and the data length is appended below
    // as two big-endian bytes.
    QByteArray out = Hex("5678 8400 0000 0001 0000 0000 20") + Wildcard + Hex("00 0021 0001 00000000");
    out.append(char(data.size() >> 8));
    out.append(char(data.size() & 0xFF));
    return out + data;
}

} // namespace

TEST(NbtCodec, FirstLevelEncoding)
{
    // The example of RFC 1001, 14.1: "FRED" with the padding space as suffix.
    EXPECT_EQ(EncodeNetBiosName("FRED", 0x20), Hex("20") + "EGFCEFEECACACACACACACACACACACACA" + Hex("00"));
    // 'F' is 0x46, so its nibbles 4 and 6 become 'A'+4 = 'E' and 'A'+6 = 'G'; the padding space
    // 0x20 becomes "CA".
    EXPECT_EQ(DecodeNetBiosName("EGFCEFEECACACACACACACACACACACACA"), QByteArray("FRED            "));
    EXPECT_EQ(DecodeNetBiosName(TestSrv1), QByteArray("TESTSRV1       \0", 16));
    EXPECT_EQ(DecodeNetBiosName("EGFCEFEECACACACACACACACACACACACQ"), std::nullopt); // 'Q' is no nibble
    // An encoded name shorter than 32 characters is rejected.
    EXPECT_EQ(DecodeNetBiosName("EGFC"), std::nullopt);
}

TEST(NbtCodec, NetBiosNameOfHostName)
{
    // Names are upper-cased, so é becomes the Latin-1 byte 0xC9. Fifteen characters is the most
    // allowed; a dot, an empty name or a character outside Latin-1 gives none.
    EXPECT_EQ(NetBiosNameOf(u"testsrv1"_s), QByteArray("TESTSRV1"));
    EXPECT_EQ(NetBiosNameOf(u"caf\u00e9"_s), QByteArray("CAF\xC9"));
    EXPECT_EQ(NetBiosNameOf(u"fifteen-chars-x"_s), QByteArray("FIFTEEN-CHARS-X"));
    EXPECT_EQ(NetBiosNameOf(u"sixteen-chars-xy"_s), std::nullopt);
    EXPECT_EQ(NetBiosNameOf(u"srv1.testnet"_s), std::nullopt);
    EXPECT_EQ(NetBiosNameOf(u""_s), std::nullopt);
    EXPECT_EQ(NetBiosNameOf(u"\u0416"_s), std::nullopt);
}

TEST(NbtCodec, Requests)
{
    EXPECT_EQ(BuildNameQueryRequest(0x1234, "TESTSRV1", true),
              Hex("1234 0110 0001 0000 0000 0000 20") + TestSrv1 + Hex("00 0020 0001"));
    // With false the flags drop bit 0x0010 and stay 0x0100, so the third argument sets only that
    // bit.
    EXPECT_EQ(BuildNameQueryRequest(0x1234, "TESTSRV1", false).mid(2, 2), Hex("0100"));
    // The node status request asks for the wildcard name with type 0x0021 and flags of zero.
    EXPECT_EQ(BuildNodeStatusRequest(0xBEEF), Hex("beef 0000 0001 0000 0000 0000 20") + Wildcard + Hex("00 0021 0001"));
}

TEST(NbtCodec, NameQueryResponse)
{
    const QByteArray response = NameQueryResponse();
    // Both addresses come back in record order; a different transaction id or name gives none.
    EXPECT_EQ(ParseNameQueryResponse(response, 0x1234, "TESTSRV1"), (QList<quint32>{0xC6120002, 0x0A000001}));
    EXPECT_EQ(ParseNameQueryResponse(response, 0x1235, "TESTSRV1"), std::nullopt);
    EXPECT_EQ(ParseNameQueryResponse(response, 0x1234, "TESTSRV2"), std::nullopt);

    QByteArray negative = response;
    // Byte 3 is the low flags byte, and its low nibble carries the result code.
    negative[3] = char(0x03); // name error
    EXPECT_EQ(ParseNameQueryResponse(negative, 0x1234, "TESTSRV1"), std::nullopt);
    QByteArray request = response;
    request[2] = char(0x05); // the response bit cleared: another client's request heard on the broadcast
    EXPECT_EQ(ParseNameQueryResponse(request, 0x1234, "TESTSRV1"), std::nullopt);
    QByteArray ragged = response;
    ragged[57] = char(0x0B); // an address record cut short
    EXPECT_EQ(ParseNameQueryResponse(ragged.left(ragged.size() - 1), 0x1234, "TESTSRV1"), std::nullopt);

    // Every strict prefix of the packet, down to the empty one, must be rejected rather than read
    // past its end.
    for (qsizetype size = 0; size < response.size(); ++size)
        EXPECT_EQ(ParseNameQueryResponse(response.left(size), 0x1234, "TESTSRV1"), std::nullopt) << size;
}

TEST(NbtCodec, NodeStatusResponse)
{
    // Flags 0x8400 set the group bit 0x8000 on TESTNET; the other entries carry only 0x0400.
    const QByteArray table = NodeName("TESTNET        ", 0x00, 0x8400) + NodeName("TESTSRV1       ", 0x03, 0x0400) +
                             NodeName("TESTSRV1       ", 0x20, 0x0400) + NodeName("TESTSRV1       ", 0x00, 0x0400);
    const QByteArray response = NodeStatusResponse(table, 4);
    const std::optional<QList<NetBiosNodeName>> names = ParseNodeStatusResponse(response, 0x5678);
    ASSERT_TRUE(names.has_value());
    ASSERT_EQ(names->size(), 4);
    EXPECT_EQ(names->at(0), (NetBiosNodeName{"TESTNET        ", 0x00, 0x8400}));
    EXPECT_TRUE(names->at(0).IsGroup());
    // The group name and the messenger name are passed over; the server name is the first that fits.
    EXPECT_EQ(MachineNameOf(*names), u"TESTSRV1"_s);

    EXPECT_EQ(ParseNodeStatusResponse(response, 0x5679), std::nullopt);
    EXPECT_EQ(ParseNodeStatusResponse(NameQueryResponse(), 0x1234), std::nullopt); // an NB record, not NBSTAT
    // A count above the names present.
    EXPECT_EQ(ParseNodeStatusResponse(NodeStatusResponse(table, 8), 0x5678), std::nullopt);
    for (qsizetype size = 0; size < response.size(); ++size)
        EXPECT_EQ(ParseNodeStatusResponse(response.left(size), 0x5678), std::nullopt) << size;
}

// Answers of Samba's nmbd (TESTSRV1 in the workgroup TESTNET) to the two requests above, as captured.
TEST(NbtCodec, AnswersOfNmbd)
{
    // Flags 0x8580 and one answer whose 6 data bytes hold a single address.
    const QByteArray nameQuery =
        Hex("12348580000000010000000020464545464644464546444643464744424341434143414341434143414341"
            "414100002000010003f48000060000c6120002");
    EXPECT_EQ(ParseNameQueryResponse(nameQuery, 0x1234, "TESTSRV1"), (QList<quint32>{0xC6120002}));

    // Data length 0x00ad = 173 = 1 count byte + 7 entries of 18 bytes + 46 statistics bytes.
    const QByteArray nodeStatus = Hex(
        "56788400000000010000000020434b41414141414141414141414141414141414141414141414141414141414100002100010000000000"
        "ad0754455354535256312020202020202000040054455354535256312020202020202003040054455354535256312020202020202020"
        "040001025f5f4d5342524f5753455f5f02018400544553544e45542020202020202020008400544553544e4554202020202020202"
        "01d0400544553544e455420202020202020201e840000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000");
    const std::optional<QList<NetBiosNodeName>> names = ParseNodeStatusResponse(nodeStatus, 0x5678);
    ASSERT_TRUE(names.has_value());
    ASSERT_EQ(names->size(), 7);
    // The browse master name keeps its raw bytes, control characters included.
    EXPECT_EQ(names->at(3), (NetBiosNodeName{QByteArray("\x01\x02__MSBROWSE__\x02"), 0x01, 0x8400}));
    EXPECT_EQ(names->at(6), (NetBiosNodeName{"TESTNET        ", 0x1E, 0x8400}));
    EXPECT_EQ(MachineNameOf(*names), u"TESTSRV1"_s);
}

TEST(NbtCodec, MachineNameNeverSplitsALine)
{
    struct Case
    {
        QByteArray table;
        int count;
        QString name;
    };
    // In the expected names, CR and LF become spaces and trailing NULs are dropped, and an inner
    // NUL is removed. 0xC9 reads as Latin-1. A group name plus a 0x1D entry yields none, a blank
    // name is passed over for the next, and an empty table yields an empty string.
    const Case cases[] = {
        {NodeName("EVIL\r\nNAME\0\0\0\0\0", 0x00, 0x0400), 1, u"EVIL  NAME"_s},
        {NodeName("A\0B            ", 0x20, 0x0400), 1, u"AB"_s},
        {NodeName("CAF\xC9           ", 0x00, 0x0400), 1, u"CAF\u00C9"_s},
        {NodeName("WORKGROUP      ", 0x00, 0x8400) + NodeName("SRV            ", 0x1D, 0x0400), 2, u""_s},
        {NodeName("               ", 0x00, 0x0400) + NodeName("SRV            ", 0x20, 0x0400), 2, u"SRV"_s},
        {QByteArray(), 0, u""_s},
    };
    for (const Case& c : cases) {
        const std::optional<QList<NetBiosNodeName>> names =
            ParseNodeStatusResponse(NodeStatusResponse(c.table, c.count), 0x5678);
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(MachineNameOf(*names), c.name) << c.table.toHex().constData();
    }
}

TEST(NbtCodec, QuestionEchoedBeforeTheAnswerIsSkipped)
{
    // The question counted in the header precedes the answer; that answer has a zero TTL and one
    // 6-byte entry.
    const QByteArray response = Hex("1234 8500 0001 0001 0000 0000 20") + TestSrv1 + Hex("00 0020 0001 20") + TestSrv1 +
                                Hex("00 0020 0001 00000000 0006 0000 c6120002");
    EXPECT_EQ(ParseNameQueryResponse(response, 0x1234, "TESTSRV1"), (QList<quint32>{0xC6120002}));
}
