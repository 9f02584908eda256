/*
 * Reads and writes group files. Each favorite is stored as a flag character and its title,
 * followed by its sub-items; U+0000 ends each field but the last, and U+0001 ends the item.
 * ParseGroupFile decodes a file as UTF-8 only when IsMultiByteUtf8 accepts it, and otherwise as
 * one byte per character. FormatGroupFile writes one byte per character when every character fits
 * and the bytes could not be mistaken for UTF-8. TMyListView::Load fills m_items from the file, or
 * creates an empty file when none exists. It records a failed read so that Save will not overwrite
 * the unread file. Save also refuses any text holding a separator.
 */
#include "favorites/mylistview.h"

#include "app/codepage.h"
#include "app/textlist.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t FieldEnd = 0x00;
constexpr char16_t ItemEnd = 0x01;

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) holding at least one multi-byte
// sequence: only such a file is read as UTF-8, every other one byte per character.
bool IsMultiByteUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool multiByte = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // Lead bytes C0 and C1 are excluded because they could only start overlong two-byte forms.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // After E0 the next byte must be at least A0, which excludes overlong forms. After ED
            // it must be at most 9F, which excludes the surrogates U+D800 to U+DFFF.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // After F0 the next byte must be at least 90, which excludes overlong forms. After F4
            // it must be at most 8F, which keeps code points at or below U+10FFFF.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            // Stray continuation bytes 80 to BF and lead bytes F5 to FF are not UTF-8.
            return false;
        }
        // A sequence cut off by the end of the data rejects the whole file. For example, C3 A9
        // passes, because i+1 is less than 2 and A9 is a continuation byte.
        if (i + extra >= n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += extra + 1;
        multiByte = true;
    }
    // Pure ASCII gives false, so it is decoded byte per byte, which produces the same characters.
    return multiByte;
}

QString DecodeGroupFile(const QByteArray& bytes)
{
    if (!IsMultiByteUtf8(bytes))
        return FromLatin1Bytes(bytes);
    // A leading byte-order mark is a character of the file like any other.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

bool HoldsSeparator(const QString& text)
{
    return text.contains(QChar(FieldEnd)) || text.contains(QChar(ItemEnd));
}

} // namespace

QList<Favorite> ParseGroupFile(const QByteArray& bytes)
{
    const QString text = DecodeGroupFile(bytes);
    QList<Favorite> items;
    // `open` is false until an item's first piece, which holds the flag and title, has been read.
    bool open = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != FieldEnd && c != ItemEnd)
            continue;
        const QStringView piece = QStringView(text).mid(start, i - start);
        start = i + 1;
        if (!open) {
            Favorite f;
            // The flag is the first character; in a UTF-8 file that may be a surrogate pair.
            const qsizetype flag = piece.size() >= 2 && piece[0].isHighSurrogate() && piece[1].isLowSurrogate() ? 2 : 1;
            // Only a leading 'T' sets Checked. The qMin keeps an empty piece from reading past its
            // end.
            f.Checked = piece.startsWith(u'T');
            f.Title = piece.mid(qMin(flag, piece.size())).toString();
            items.append(f);
            open = true;
        } else {
            // For example, "TA\0x\0y\1" gives Checked true, Title "A" and SubItems {"x","y"}.
            items.last().SubItems.append(piece.toString());
        }
        if (c == ItemEnd)
            open = false;
    }
    // An item still open at the end keeps what was read of it; text after the last separator is dropped.
    return items;
}

QByteArray FormatGroupFile(const QList<Favorite>& favorites)
{
    QString text;
    for (const Favorite& f : favorites) {
        text += f.Checked ? u'T' : u'F';
        text += f.Title;
        // An item with no sub-items is written as flag and title followed directly by ItemEnd, and
        // it parses back the same way.
        if (f.SubItems.isEmpty()) {
            text += QChar(ItemEnd);
            continue;
        }
        text += QChar(FieldEnd);
        for (qsizetype i = 0; i < f.SubItems.size(); ++i) {
            text += f.SubItems.at(i);
            text += QChar(i + 1 < f.SubItems.size() ? FieldEnd : ItemEnd);
        }
    }
    bool wide = false;
    for (QChar c : std::as_const(text)) {
        // A character above U+00FF cannot be written as a single byte.
        if (c.unicode() > 0xFF) {
            wide = true;
            break;
        }
    }
    if (!wide) {
        QByteArray latin1 = ToLatin1Bytes(text);
        // Latin-1 bytes that happen to form UTF-8 ("Ã©") would be read back as other characters; such a file
        // is written as UTF-8, which reads back exactly.
        if (!IsMultiByteUtf8(latin1))
            return latin1;
    }
    return text.toUtf8();
}

QString FavoriteTextError(const QString& text, const QString& field)
{
    const QString what = field.isEmpty() ? u"The text"_s : field;
    if (HoldsSeparator(text))
        return what + u" must not contain the control characters U+0000 or U+0001."_s;
    // Length is counted in code points, so a surrogate pair counts as one character.
    if (text.toUcs4().size() > MaxFavoriteTextLength)
        return what + u" is too long: at most "_s + QString::number(MaxFavoriteTextLength) + u" characters."_s;
    return QString();
}

QString TMyListView::FilePath(const QString& dataDir) const
{
    return QDir(dataDir).filePath(m_name + u".grp"_s);
}

int TMyListView::IndexOf(quint64 id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).Id == id)
            return int(i);
    }
    return -1;
}

bool TMyListView::Save(const QString& dataDir, QString* error) const
{
    const QString path = FilePath(dataDir);
    // m_readFailed is set by Load when the file existed but could not be read.
    if (m_readFailed) {
        if (error)
            *error = u"The group file \""_s + path + u"\" could not be read, so it is not overwritten."_s;
        return false;
    }
    for (const Favorite& f : m_items) {
        bool bad = HoldsSeparator(f.Title);
        for (const QString& s : f.SubItems)
            bad = bad || HoldsSeparator(s);
        if (bad) {
            if (error)
                *error = u"The favorite \""_s + f.Title + u"\" holds U+0000 or U+0001 and cannot be stored."_s;
            return false;
        }
    }
    return WriteFileAtomic(path, FormatGroupFile(m_items), error);
}

bool TMyListView::Load(const QString& dataDir, QString* error)
{
    const QString path = FilePath(dataDir);
    m_items.clear();
    m_readFailed = false;
    // A missing group file is created, holding no favorites.
    if (!QFileInfo::exists(path))
        return Save(dataDir, error);
    QByteArray bytes;
    QString why;
    if (!ReadWholeFile(path, &bytes, &why)) {
        m_readFailed = true;
        if (error)
            *error = why;
        return false;
    }
    // Any bytes parse, so a successful read always loads.
    m_items = ParseGroupFile(bytes);
    return true;
}
