/*
 * Text-file helpers for the data folder: decoding with byte-order-mark detection, splitting into
 * lines, encoding a list back, reading a whole file and writing one atomically. ParseTextList is
 * DecodeText followed by SplitLines. FormatTextList is its inverse: it uses Windows-1252 when that
 * reads back losslessly, and otherwise UTF-8 with a byte-order mark. KeepDamagedCopy sets a failed
 * file aside without ever replacing an existing file.
 */
#include "app/textlist.h"

#include "app/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

QString DecodeText(const QByteArray& bytes)
{
    // Only the first mark is the byte-order mark; a U+FEFF right after it is text and must be kept.
    auto decode = [](QStringDecoder::Encoding encoding, QByteArrayView rest) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
        return QString(decoder.decode(rest));
    };
    if (bytes.startsWith("\xFF\xFE"))
        return decode(QStringDecoder::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decode(QStringDecoder::Utf16BE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decode(QStringDecoder::Utf8, QByteArrayView(bytes).sliced(3));
    // Without a mark the text is taken as Windows-1252, so UTF-8 without a mark reads as
    // Windows-1252 characters.
    return FromWindows1252(bytes);
}

QStringList SplitLines(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break. For example, "a\r\nb\n" gives "a" and "b", while "a\n\n"
            // gives "a" and an empty line.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break still forms a line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList ParseTextList(const QByteArray& bytes)
{
    return SplitLines(DecodeText(bytes));
}

QString OneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QByteArray FormatTextList(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += OneLine(line);
        text += u"\r\n"_s;
    }
    bool lossless = false;
    QByteArray bytes = ToWindows1252(text, &lossless);
    // Windows-1252 text that begins like a byte-order mark would be misread: such a file goes as UTF-8 too.
    const bool looksMarked =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // The Windows-1252 bytes are used only when every character had a byte there and the bytes do
    // not look like a mark.
    if (lossless && !looksMarked)
        return bytes;
    // The text has already been reduced to single lines; the mark makes DecodeText read the file
    // back as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString FileErrorText(const QString& verb, const QString& path, const QString& reason)
{
    return verb + u' ' + QDir::toNativeSeparators(path) + u": "_s + reason;
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = FileErrorText(u"Cannot read"_s, path, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    // Catches a read that fails after the file opened, which would otherwise pass a partial
    // content as whole.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = FileErrorText(u"Cannot read"_s, path, file.errorString());
        return false;
    }
    return true;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = FileErrorText(u"Cannot write"_s, path, file.errorString());
        return false;
    }
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = FileErrorText(u"Cannot write"_s, path, file.errorString());
        // Discards the temporary file, so the old file stays as it was.
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ReadTextListFile(const QString& path, QStringList* lines, QString* error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    *lines = ParseTextList(bytes);
    return true;
}

bool WriteTextListFile(const QString& path, const QStringList& lines, QString* error)
{
    return WriteFileAtomic(path, FormatTextList(lines), error);
}

namespace {

// Made only when no file of that name exists, so nothing is ever replaced; a partial file is removed.
bool WriteNewFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // NewOnly fails when the name exists, so a file that appeared after the existence check is not
    // replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    file.close();
    file.remove();
    return false;
}

} // namespace

QString KeepDamagedCopy(const QString& path)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes))
        return QString();
    // Bounded by the copies that exist: each turn either ends or passes one existing file.
    for (int n = 1;; ++n) {
        // The names are path.bad, path.bad2, path.bad3, and so on.
        const QString copy = path + u".bad"_s + (n == 1 ? QString() : QString::number(n));
        // A dangling symbolic link does not count as existing for exists(), so it is checked
        // separately and its name is treated as taken.
        if (!QFileInfo::exists(copy) && !QFileInfo(copy).isSymLink())
            return WriteNewFile(copy, bytes) ? copy : QString();
        QByteArray kept;
        // An identical copy is returned instead of making a new one; a copy that differs or cannot
        // be read moves on to the next number.
        if (ReadWholeFile(copy, &kept) && kept == bytes)
            return copy;
    }
}
