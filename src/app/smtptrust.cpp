/*
 * Keeps the user's per-server SMTP decisions in memory and in a UTF-8 text file. Every lookup and
 * change goes through Key, so differences in host case or surrounding blanks do not split one
 * server into two entries. Parse and Format convert between the two stores and the file's lines.
 * Load and Save read the file and write it atomically and owner-only in the data folder.
 */
#include "app/smtptrust.h"

#include "app/textlist.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kPlainMarker = u"allow-plain-login"_s;

bool IsFingerprint(const QString& text)
{
    // Exactly 32 colon-separated hex pairs, the form FingerprintText gives a 32-byte SHA-256
    // digest. Parse upper-cases the text first, so lower-case hex in the file is also accepted.
    static const QRegularExpression form(u"^[0-9A-F]{2}(:[0-9A-F]{2}){31}$"_s);
    return form.match(text).hasMatch();
}

// "host:port" with a port in 1..65535; a bracketed IPv6 host keeps its brackets.
bool IsKey(const QString& key)
{
    // The last colon is used, so "[::1]:25" splits into host "[::1]" and port 25. No colon, or one
    // at position 0 (an empty host), fails.
    const qsizetype colon = key.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    const int port = key.mid(colon + 1).toInt(&ok);
    return ok && port > 0 && port < 65536;
}

} // namespace

QString SmtpTrust::Key(const QString& host, int port)
{
    return host.trimmed().toLower() + u':' + QString::number(port);
}

QString SmtpTrust::TrustedFingerprint(const QString& host, int port) const
{
    return m_fingerprints.value(Key(host, port));
}

void SmtpTrust::SetTrustedFingerprint(const QString& host, int port, const QString& fingerprint)
{
    // An empty fingerprint removes the entry instead of storing an empty value.
    if (fingerprint.isEmpty())
        m_fingerprints.remove(Key(host, port));
    else
        m_fingerprints.insert(Key(host, port), fingerprint.toUpper());
}

bool SmtpTrust::PlainLoginAllowed(const QString& host, int port) const
{
    return m_plainLogin.contains(Key(host, port));
}

void SmtpTrust::SetPlainLoginAllowed(const QString& host, int port, bool allowed)
{
    if (allowed)
        m_plainLogin.insert(Key(host, port));
    else
        m_plainLogin.remove(Key(host, port));
}

SmtpTrust SmtpTrust::Parse(const QByteArray& bytes, QString* problem)
{
    SmtpTrust trust;
    int number = 0;
    // Splits at LF only; a CR before it is removed by trimmed(). The counter also counts comment
    // and blank lines, so the problem names the real line in the file.
    for (const QString& raw : QString::fromUtf8(bytes).split(u'\n')) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        // Exactly two fields separated by blanks, the first a valid host:port.
        const bool fits = fields.size() == 2 && IsKey(fields[0]);
        if (fits && fields[1] == kPlainMarker)
            trust.m_plainLogin.insert(fields[0].toLower());
        else if (fits && IsFingerprint(fields[1].toUpper()))
            trust.m_fingerprints.insert(fields[0].toLower(), fields[1].toUpper());
        else if (problem && problem->isEmpty())
            *problem = u"line %1 cannot be read"_s.arg(number);
    }
    return trust;
}

QByteArray SmtpTrust::Format() const
{
    QByteArray out = "# Ostrilo: SMTP servers trusted by the user (host:port, then a SHA-256 certificate fingerprint "
                     "or allow-plain-login)\n";
    // QMap iterates in key order, and the QSet is sorted explicitly, so the same store always
    // gives the same bytes.
    for (auto it = m_fingerprints.cbegin(); it != m_fingerprints.cend(); ++it)
        out += it.key().toUtf8() + ' ' + it.value().toLatin1() + '\n';
    QStringList plain(m_plainLogin.cbegin(), m_plainLogin.cend());
    plain.sort();
    for (const QString& key : std::as_const(plain))
        out += key.toUtf8() + ' ' + kPlainMarker.toLatin1() + '\n';
    return out;
}

bool SmtpTrust::Load(const QString& dataDir, QString* error)
{
    const QString path = QDir(dataDir).filePath(FileName);
    *this = SmtpTrust();
    if (!QFile::exists(path))
        return true;
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    QString problem;
    *this = Parse(bytes, &problem);
    if (problem.isEmpty())
        return true;
    const QString copy = KeepDamagedCopy(path);
    if (error) {
        *error = u"The file \"%1\" is damaged (%2); the lines that could not be read are left out"_s.arg(
            QDir::toNativeSeparators(path), problem);
        *error +=
            copy.isEmpty() ? u"."_s : u"; a copy of the file was kept as \"%1\"."_s.arg(QDir::toNativeSeparators(copy));
    }
    return false;
}

bool SmtpTrust::Save(const QString& dataDir, QString* error) const
{
    return WriteFileAtomic(QDir(dataDir).filePath(FileName), Format(), error, true);
}

QString FingerprintText(const QByteArray& digest)
{
    // For example, digest bytes 0xAB 0x01 give "AB:01".
    return QString::fromLatin1(digest.toHex(':').toUpper());
}
