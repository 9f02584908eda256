#include "app/textlist.h"

#include "app/codepage.h"

#include <QFile>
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
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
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
    const bool looksMarked = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (lossless && !looksMarked)
        return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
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

void KeepDamagedCopy(const QString& path)
{
    const QString copy = path + u".bad"_s;
    QFile::remove(copy);
    QFile::copy(path, copy);
}
