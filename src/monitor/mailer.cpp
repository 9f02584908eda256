/*
 * Builds the raw bytes of a notice e-mail and the texts around sending: cleaned header values,
 * parsed recipient lists, Message-IDs and refusal lines. BuildMailMessage drives the private
 * helpers: AddressValue for From and To, EncodedWords or HeaderText for a non-ASCII name or
 * subject, RfcDate for Date, and QuotedPrintableLine for the body when any line needs it. Mailer's
 * default FetchCertificate reports failure.
 */
#include "monitor/mailer.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

bool IsAscii(const QString& text)
{
    for (QChar c : text) {
        // 0x7F and above count as non-ASCII; control characters pass, and header callers clean
        // them with MailHeaderValue first.
        if (c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// RFC 2047 encoded words, folded so that no header line passes 76 characters; cut only between whole characters.
// `prefix` is the length of the header name before the first word.
QByteArray EncodedWords(const QString& text, qsizetype prefix)
{
    // Base64 turns 3 bytes into 4 characters; "=?UTF-8?B?" and "?=" add 12; a folded line starts with a blank.
    qsizetype maxBytes = (76 - 12 - prefix) / 4 * 3;
    QByteArray out;
    QByteArray chunk;
    // Each flush emits one encoded word; later words stand on folded lines that start with a
    // blank, so the budget becomes (76 - 12 - 1) / 4 * 3 = 45 bytes. For "Subject: " the first
    // word gets (76 - 12 - 9) / 4 * 3 = 39 bytes.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
        maxBytes = (76 - 12 - 1) / 4 * 3;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken whole, so no character's UTF-8 bytes are split across two
        // words; a high surrogate at the very end is taken alone.
        qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + bytes.size() > maxBytes)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray HeaderText(const QString& text, qsizetype prefix)
{
    // Plain ASCII goes out unchanged, e.g. the subject "Ostrilo: notice".
    return IsAscii(text) ? text.toLatin1() : EncodedWords(text, prefix);
}

QByteArray QuotedPrintableLine(const QByteArray& line)
{
    QByteArray out;
    qsizetype lineLength = 0;
    auto put = [&](const QByteArray& piece) {
        if (lineLength + piece.size() > 75) { // 76 with the soft break "="
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Each byte is judged on its own; e.g. "é" is the UTF-8 bytes C3 A9 and becomes "=C3=A9".
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // A blank or tab at the line's end is encoded, since quoted-printable does not keep
        // trailing whitespace literal.
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        // A leading "." is encoded too, so the line cannot end the message on a server that skips dot-stuffing.
        if (plain && !(c == '.' && lineLength == 0))
            put(QByteArray(1, char(c)));
        else
            put(QByteArray("=") + QByteArray::number(c, 16).toUpper().rightJustified(2, '0'));
    }
    return out;
}

QByteArray RfcDate(const QDateTime& date)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Offset in minutes; e.g. -330 gives absolute 330, hours 330 / 60 = 5, minutes 330 % 60 = 30,
    // so "-0530".
    const int offset = date.offsetFromUtc() / 60;
    const int absolute = offset < 0 ? -offset : offset;
    // dayOfWeek runs 1 (Monday) to 7 and month 1 to 12, hence the - 1 for the tables.
    return QByteArray(days[date.date().dayOfWeek() - 1]) + ", " + QByteArray::number(date.date().day()) + ' ' +
           months[date.date().month() - 1] + ' ' + QByteArray::number(date.date().year()) + ' ' +
           date.time().toString(u"HH:mm:ss"_s).toLatin1() + ' ' + (offset < 0 ? '-' : '+') +
           QByteArray::number(absolute / 60).rightJustified(2, '0') +
           QByteArray::number(absolute % 60).rightJustified(2, '0');
}

// A bare address as it may stand inside "<...>".
QString AddressValue(const QString& text)
{
    // Control characters go first, then the angle brackets, so "<a@x>" gives "a@x" and cannot
    // close the brackets it is put in.
    QString value = MailHeaderValue(text).trimmed();
    value.remove(u'<');
    value.remove(u'>');
    return value;
}

} // namespace

bool Mailer::FetchCertificate(const QString&, int, ServerCertificate*, QString* error)
{
    // A Mailer that cannot fetch certificates keeps this; subclasses override it.
    if (error)
        *error = u"cannot fetch certificates"_s;
    return false;
}

QString MailRefusalText(const QString& server, int port, const MailResult& result)
{
    // Trimmed as in the name-mismatch text, so both name the server alike.
    const QString where = server.trimmed() + u':' + QString::number(port);
    const QString print = u" SHA-256: "_s + result.certificate.fingerprint;
    switch (result.refusal) {
    case MailRefusal::None:
        return {};
    case MailRefusal::NotVerified:
        return u"The certificate of "_s + where + u" is not verified ("_s + result.certificate.problem + u")."_s +
               print;
    case MailRefusal::Expired:
        return u"The certificate of "_s + where + u" has expired or is not yet valid."_s + print;
    case MailRefusal::NameMismatch:
        return u"The certificate of "_s + where + u" is not made out to "_s + server.trimmed() + u'.' + print;
    case MailRefusal::Changed:
        return u"The certificate of "_s + where + u" has changed since it was trusted. Trusted SHA-256: "_s +
               result.trustedFingerprint + u", now SHA-256: "_s + result.certificate.fingerprint;
    case MailRefusal::NoStartTls:
        return where + u" offers no STARTTLS: the login is not sent without encryption."_s;
    }
    return {};
}

QString MailHeaderValue(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // U+2028, U+2029 and U+0085 are Unicode line breaks and are blanked too; each character is
        // replaced one for one, so the length stays.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85))
            c = u' ';
    }
    return out;
}

QStringList ParseMailAddressList(const QString& text)
{
    QStringList out;
    // E.g. "a@x, Name <b@y>; c@z" splits into three items; the middle one gives "b@y" from inside
    // its last "<".
    const QStringList items = MailHeaderValue(text).split(QRegularExpression(u"[,;]"_s));
    for (const QString& item : items) {
        QString address = item.trimmed();
        const qsizetype open = address.lastIndexOf(u'<');
        if (open >= 0) {
            const qsizetype close = address.indexOf(u'>', open);
            // With no ">" after the "<", -1 takes the rest of the item.
            address = address.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        }
        // Items that are empty after cleaning, such as a trailing comma, are dropped below.
        address = AddressValue(address);
        if (!address.isEmpty())
            out.append(address);
    }
    return out;
}

QString NewMessageId(const QString& senderAddress)
{
    const QString address = AddressValue(senderAddress);
    const qsizetype at = address.lastIndexOf(u'@');
    QString domain = at >= 0 ? address.mid(at + 1) : QString();
    static const QRegularExpression plainDomain(u"^[A-Za-z0-9.-]+$"_s);
    if (!plainDomain.match(domain).hasMatch())
        domain = u"ostrilo.localhost"_s;
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    // Two 64-bit numbers from the system generator, written in base 36.
    return u'<' + QString::number(a, 36) + u'.' + QString::number(b, 36) + u'@' + domain + u'>';
}

QByteArray BuildMailMessage(const MailMessage& message, const QDateTime& date, const QString& messageId)
{
    QStringList to;
    for (const QString& recipient : message.recipients)
        to.append(AddressValue(recipient));
    const QString name = MailHeaderValue(message.senderName).trimmed();
    QByteArray from = "<" + AddressValue(message.senderAddress).toUtf8() + ">";
    if (!name.isEmpty()) {
        // A name of atom characters and blanks stands bare; other ASCII names are quoted with
        // backslash and quote escaped; non-ASCII names become encoded words, 6 being the length of
        // "From: ".
        static const QRegularExpression atom(u"^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]+$"_s);
        const QByteArray shown = !IsAscii(name) ? EncodedWords(name, 6)
                                 : atom.match(name).hasMatch()
                                     ? name.toLatin1()
                                     : '"' + name.toLatin1().replace('\\', "\\\\").replace('"', "\\\"") + '"';
        from = shown + ' ' + from;
    }
    bool plain = true;
    QList<QByteArray> lines;
    for (const QString& line : message.bodyLines) {
        // A line is a line: breaks inside one entry never reach the message as bare CR or LF.
        const QStringList parts = QString(line).replace(u"\r\n"_s, u"\n"_s).split(QRegularExpression(u"[\r\n]"_s));
        for (const QString& part : parts) {
            const QByteArray bytes = part.toUtf8();
            // One non-ASCII or over-long line switches the whole body to quoted-printable, which
            // folds long lines with soft breaks.
            if (!IsAscii(part) || bytes.size() > 900)
                plain = false;
            lines.append(bytes);
        }
    }
    QByteArray out;
    out += "From: " + from + "\r\n";
    out += "To: " + to.join(u", "_s).toUtf8() + "\r\n";
    out += "Subject: " + HeaderText(MailHeaderValue(message.subject), 9) + "\r\n";
    out += "Date: " + RfcDate(date) + "\r\n";
    out += "Message-ID: " + MailHeaderValue(messageId).toUtf8() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += QByteArray("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n";
    out += "\r\n";
    // Encoded line by line, so each CRLF here is a hard line break and soft breaks stay inside a
    // line.
    for (const QByteArray& line : std::as_const(lines))
        out += (plain ? line : QuotedPrintableLine(line)) + "\r\n";
    return out;
}
