#include "favorites/newfilename.h"

#include <QCryptographicHash>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxTitleBytes = 250;
constexpr qsizetype MaxPrefixBytes = 60;

bool IsPlainFileName(const QString& title)
{
    // A lone surrogate has no UTF-8 form: two such titles could end up with one file name.
    return !title.isEmpty() && title != u"."_s && title != u".."_s && !title.contains(u'/') &&
           !title.contains(QChar(0)) && title.isValidUtf16() && title.toUtf8().size() <= MaxTitleBytes;
}

QString Hash(const QString& title)
{
    // Hashed as UTF-16 little-endian, so the name does not depend on the machine and lone surrogates count.
    QByteArray units;
    units.reserve(title.size() * 2);
    for (QChar c : title) {
        units.append(char(c.unicode() & 0xFF));
        units.append(char(c.unicode() >> 8));
    }
    const QByteArray digest = QCryptographicHash::hash(units, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(8).toHex());
}

QString Prefix(const QString& title)
{
    QString out;
    qsizetype bytes = 0;
    const QList<uint> points = title.toUcs4(); // a lone surrogate becomes U+FFFD
    for (uint cp : points) {
        QString piece;
        if (cp == u'/' || cp < 0x20 || cp == 0x7F)
            piece = u"_"_s;
        else
            piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        const qsizetype size = piece.toUtf8().size();
        if (bytes + size > MaxPrefixBytes)
            break;
        out += piece;
        bytes += size;
    }
    // No hidden file, and never "." or "..".
    while (out.startsWith(u'.'))
        out.replace(0, 1, u'_');
    return out;
}

} // namespace

QString NewFileName(const QString& title)
{
    if (IsPlainFileName(title))
        return title + u".new"_s;
    return Prefix(title) + u'~' + Hash(title) + u".new"_s;
}

QString NewFilePath(const QString& dataDir, const QString& title)
{
    return QDir(dataDir).filePath(NewFileName(title));
}
