#include "discovery/unc.h"

#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

bool IsSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

QString Encode(const QString& name)
{
    // The UTF-8 bytes are percent-encoded, and the output is pure ASCII, so fromLatin1 keeps it
    // exactly.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

std::optional<UncParts> SplitUnc(const QString& unc)
{
    if (unc.size() < 3 || !IsSeparator(unc[0]) || !IsSeparator(unc[1]))
        return std::nullopt;
    UncParts parts;
    QStringList pieces;
    QString piece;
    // Empty pieces are dropped, so runs of separators collapse: "\\h\\s" gives host "h" and names
    // ["s"].
    for (qsizetype i = 2; i < unc.size(); ++i) {
        if (IsSeparator(unc[i])) {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        } else {
            piece.append(unc[i]);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    // A third leading separator, as in "\\\host", is rejected even though collapsing would
    // otherwise accept it.
    if (pieces.isEmpty() || IsSeparator(unc[2]))
        return std::nullopt;
    parts.host = pieces.takeFirst();
    for (const QString& name : std::as_const(pieces)) {
        // Only the names below the host are checked; the host is taken as it is.
        if (name == u"."_s || name == u".."_s || name.contains(QChar(0)))
            return std::nullopt;
    }
    parts.names = pieces;
    parts.trailingSeparator = IsSeparator(unc.back());
    return parts;
}

std::optional<QString> UncToSmbUrl(const QString& unc)
{
    const std::optional<UncParts> parts = SplitUnc(unc);
    if (!parts)
        return std::nullopt;
    QString url = u"smb://"_s + Encode(parts->host) + u'/';
    for (qsizetype i = 0; i < parts->names.size(); ++i) {
        url += Encode(parts->names[i]);
        if (i + 1 < parts->names.size() || parts->trailingSeparator)
            url += u'/';
    }
    return url;
}

std::optional<QString> SmbUrlToUnc(const QString& url)
{
    if (!url.startsWith(u"smb://"_s, Qt::CaseInsensitive))
        return std::nullopt;
    // split keeps empty pieces, so "//" inside the URL shows up as an empty piece and is caught
    // below.
    const QStringList pieces = url.mid(6).split(u'/');
    if (pieces.isEmpty() || pieces[0].isEmpty())
        return std::nullopt;
    QString unc = u"\\\\"_s;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty()) {
            // Only a final "/" may be empty; "//" inside would be a name-less folder.
            if (i + 1 == pieces.size())
                break;
            return std::nullopt;
        }
        const QString name = QUrl::fromPercentEncoding(pieces[i].toUtf8());
        if (name.contains(u'\\') || name.contains(u'/') || name == u"."_s || name == u".."_s || name.contains(QChar(0)))
            return std::nullopt;
        unc += name;
        if (i + 1 < pieces.size())
            unc += u'\\';
    }
    return unc;
}

QString JoinUnc(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'\\' + name;
}

QString UncLastName(const QString& unc)
{
    // With no "\" at all, lastIndexOf gives -1 and the whole text is returned; a trailing "\"
    // gives the empty name.
    return unc.mid(unc.lastIndexOf(u'\\') + 1);
}

bool IsPlainEntryName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'\\') && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

QString NameFromServer(QString name)
{
    name.replace(u'\r', QChar(0x240D));
    name.replace(u'\n', QChar(0x240A));
    return name;
}

QString SafeLocalFileName(const QString& remoteName)
{
    if (remoteName.isEmpty() || remoteName == u"."_s || remoteName == u".."_s)
        return u"_"_s;
    QString name = remoteName;
    name.replace(u'/', u'_');
    name.replace(QChar(0), u'_');
    return name;
}

QString LocalPathInFolder(const QString& folder, const QString& remoteName)
{
    return QDir(folder).filePath(SafeLocalFileName(remoteName));
}
