#include "app/textlist.h"

#include "app/codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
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
    if (lossless)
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
