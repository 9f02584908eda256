/*
 * Builds NetBIOS name service requests and reads their replies. Requests are a 12-byte header
 * followed by one encoded question. Replies are read through Reader, which fails once and then
 * stays failed, so each parser reads everything first and checks Ok only at the end. FirstAnswer
 * applies the header checks that both reply kinds share and pulls out the first answer record. The
 * two Parse functions then interpret that record's data.
 */
#include "discovery/nbtcodec.h"

#include "app/codepage.h"
#include "app/textlist.h"

namespace {

constexpr quint16 FlagResponse = 0x8000;
constexpr quint16 FlagOpcodeMask = 0x7800;
constexpr quint16 FlagRecursionDesired = 0x0100;
constexpr quint16 FlagBroadcast = 0x0010;
constexpr quint16 FlagRcodeMask = 0x000F;
constexpr quint16 TypeNb = 0x0020;
constexpr quint16 TypeNbStat = 0x0021;
constexpr quint16 ClassIn = 0x0001;

// Big-endian (network order): for example, 0x1234 appends 0x12 and then 0x34.
void AppendU16(QByteArray& out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

// The 12-byte header holds the id, the flags, a question count of 1, and answer, authority and
// additional counts of 0.
QByteArray Header(quint16 id, quint16 flags)
{
    QByteArray out;
    AppendU16(out, id);
    AppendU16(out, flags);
    AppendU16(out, 1); // one question
    AppendU16(out, 0);
    AppendU16(out, 0);
    AppendU16(out, 0);
    return out;
}

// A bounds-checked reader: every read past the end fails and leaves the reader failed.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : data_(bytes) {}

    bool Ok() const { return ok_; }
    qsizetype Pos() const { return pos_; }

    // After a failure every read returns 0 or empty, so a caller can read on and test Ok once.
    quint8 U8()
    {
        if (!Need(1))
            return 0;
        return quint8(data_[pos_++]);
    }
    quint16 U16()
    {
        // The high byte is read in its own statement, so the byte order does not depend on operand
        // evaluation order.
        const quint16 high = U8();
        return quint16(high << 8 | U8());
    }
    quint32 U32()
    {
        const quint32 high = U16();
        return high << 16 | U16();
    }
    QByteArray Bytes(qsizetype count)
    {
        if (!Need(count))
            return {};
        const QByteArray out = data_.mid(pos_, count);
        pos_ += count;
        return out;
    }
    void Skip(qsizetype count) { Bytes(count); }

    // A name in the packet: labels up to the zero byte, or ending in a compression pointer. Returns the first label,
    // which holds the encoded NetBIOS name.
    QByteArray Name()
    {
        QByteArray first;
        for (int labels = 0; ok_; ++labels) {
            const quint8 length = U8();
            if (length == 0)
                break;
            // Both top bits set marks a compression pointer; its second byte is consumed but not
            // followed. A name that starts with a pointer therefore yields an empty first label.
            if ((length & 0xC0) == 0xC0) {
                U8();
                break;
            }
            // Lengths from 64 to 191 are neither labels nor pointers. The label cap bounds the
            // loop on hostile input.
            if (length > 63 || labels > 127) {
                ok_ = false;
                break;
            }
            const QByteArray label = Bytes(length);
            if (labels == 0)
                first = label;
        }
        return ok_ ? first : QByteArray();
    }

private:
    bool Need(qsizetype count)
    {
        // Comparing the remaining size avoids the overflow that pos_ + count could reach.
        if (!ok_ || count < 0 || data_.size() - pos_ < count)
            ok_ = false;
        return ok_;
    }

    // Held by reference, so the reader must not outlive the array it reads.
    const QByteArray& data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

struct Answer
{
    QByteArray name; // decoded 16 bytes
    quint16 type = 0;
    QByteArray data;
};

// The header checks shared by both responses, then the first answer record.
std::optional<Answer> FirstAnswer(const QByteArray& packet, quint16 transactionId)
{
    Reader in(packet);
    const quint16 id = in.U16();
    const quint16 flags = in.U16();
    const quint16 questions = in.U16();
    const quint16 answers = in.U16();
    in.Skip(4); // authority and additional counts
    // Accepts only a response (top bit set) to a plain query (opcode 0) with rcode 0 and at least
    // one answer.
    if (!in.Ok() || id != transactionId || !(flags & FlagResponse) || (flags & FlagOpcodeMask) != 0 ||
        (flags & FlagRcodeMask) != 0 || answers == 0)
        return std::nullopt;
    // Echoed questions are skipped: each is a name plus 4 bytes of type and class.
    for (int i = 0; i < questions && in.Ok(); ++i) {
        in.Name();
        in.Skip(4);
    }
    Answer answer;
    const std::optional<QByteArray> name = DecodeNetBiosName(in.Name());
    answer.type = in.U16();
    const quint16 recordClass = in.U16();
    in.U32(); // time to live
    const quint16 length = in.U16();
    answer.data = in.Bytes(length);
    // Every read above returned zeros or empty on failure, so this single test covers all of them.
    if (!in.Ok() || !name || recordClass != ClassIn)
        return std::nullopt;
    answer.name = *name;
    return answer;
}

} // namespace

std::optional<QByteArray> NetBiosNameOf(const QString& hostName)
{
    // A dot means a DNS name, which cannot be a NetBIOS name.
    if (hostName.isEmpty() || hostName.contains(u'.'))
        return std::nullopt;
    bool lossless = false;
    // lossless turns false when a character has no Windows-1252 byte.
    const QByteArray bytes = ToWindows1252(hostName.toUpper(), &lossless);
    if (!lossless || bytes.size() > 15 || bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

QByteArray EncodeNetBiosName(const QByteArray& name, quint8 suffix, char pad)
{
    // For example, "PC" with suffix 0 becomes "PC", then 13 pad bytes, then 0x00. 'P' (0x50)
    // encodes as "FA", so the output is 1 + 32 + 1 = 34 bytes.
    QByteArray raw = name.left(15);
    raw.append(QByteArray(15 - raw.size(), pad));
    raw.append(char(suffix));
    QByteArray out;
    out.append(char(32));
    for (char c : raw) {
        const quint8 byte = quint8(c);
        out.append(char('A' + (byte >> 4)));
        out.append(char('A' + (byte & 0x0F)));
    }
    out.append('\0');
    return out;
}

std::optional<QByteArray> DecodeNetBiosName(const QByteArray& letters)
{
    if (letters.size() != 32)
        return std::nullopt;
    QByteArray out;
    for (qsizetype i = 0; i < 32; i += 2) {
        // A byte below 'A' gives a negative value, which the range test rejects.
        const int high = letters[i] - 'A';
        const int low = letters[i + 1] - 'A';
        if (high < 0 || high > 15 || low < 0 || low > 15)
            return std::nullopt;
        out.append(char(high << 4 | low));
    }
    return out;
}

QByteArray BuildNameQueryRequest(quint16 transactionId, const QByteArray& name, bool broadcast)
{
    QByteArray out = Header(transactionId, FlagRecursionDesired | (broadcast ? FlagBroadcast : 0));
    out.append(EncodeNetBiosName(name, 0x00));
    AppendU16(out, TypeNb);
    AppendU16(out, ClassIn);
    return out;
}

std::optional<QList<quint32>> ParseNameQueryResponse(const QByteArray& packet, quint16 transactionId,
                                                     const QByteArray& name)
{
    const std::optional<Answer> answer = FirstAnswer(packet, transactionId);
    if (!answer || answer->type != TypeNb || answer->data.isEmpty() || answer->data.size() % 6 != 0)
        return std::nullopt;
    // The first 15 bytes are compared case-insensitively, with a short name padded with spaces;
    // the suffix byte is not compared.
    QByteArray expected = name.left(15).toUpper();
    expected.append(QByteArray(15 - expected.size(), ' '));
    if (answer->name.left(15).toUpper() != expected)
        return std::nullopt;
    QList<quint32> addresses;
    Reader in(answer->data);
    // The earlier modulo-6 check makes each pass read one whole record: 2 bytes of owner flags,
    // then a 4-byte IPv4 address.
    while (in.Pos() < answer->data.size()) {
        in.U16(); // owner flags
        addresses.append(in.U32());
    }
    return addresses;
}

QByteArray BuildNodeStatusRequest(quint16 transactionId)
{
    QByteArray out = Header(transactionId, 0);
    // The wildcard is padded with NUL bytes, not spaces.
    out.append(EncodeNetBiosName(QByteArrayLiteral("*"), 0x00, '\0'));
    AppendU16(out, TypeNbStat);
    AppendU16(out, ClassIn);
    return out;
}

std::optional<QList<NetBiosNodeName>> ParseNodeStatusResponse(const QByteArray& packet, quint16 transactionId)
{
    const std::optional<Answer> answer = FirstAnswer(packet, transactionId);
    if (!answer || answer->type != TypeNbStat)
        return std::nullopt;
    Reader in(answer->data);
    // Each table entry is 18 bytes. One short entry rejects the whole table; any bytes after the
    // table are ignored.
    const quint8 count = in.U8();
    QList<NetBiosNodeName> names;
    for (int i = 0; i < count; ++i) {
        NetBiosNodeName entry;
        entry.name = in.Bytes(15);
        entry.suffix = in.U8();
        entry.flags = in.U16();
        if (!in.Ok())
            return std::nullopt;
        names.append(entry);
    }
    return names;
}

QString MachineNameOf(const QList<NetBiosNodeName>& names)
{
    for (const NetBiosNodeName& entry : names) {
        // Group names (flag 0x8000) and suffixes other than 0x00 and 0x20 are skipped.
        if (entry.IsGroup() || (entry.suffix != 0x00 && entry.suffix != 0x20))
            continue;
        // An entry made only of padding comes out empty, and the search moves on to the next
        // entry.
        QString name = OneLine(FromWindows1252(entry.name)).remove(QChar(0)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return {};
}
