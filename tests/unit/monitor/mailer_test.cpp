/*
 * Checks the bytes BuildMailMessage produces from a MailMessage, together with the address and
 * header helpers it relies on. Notice gives a fixed message, and kDate gives a fixed date with an
 * odd UTC offset, so whole messages can be compared byte for byte. The tests cover the exact ASCII
 * form, encoded words and quoted-printable for non-ASCII text, folding to 76 columns, and
 * stripping of CR and LF out of every field that reaches a header. The last test checks list
 * parsing, header value cleaning and Message-ID generation directly.
 */
#include "monitor/mailer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every field is ASCII, so the message can stay 7bit. The empty strings become blank body lines,
// and ".hidden" checks that a line starting with a dot is emitted unchanged in that form.
MailMessage Notice()
{
    MailMessage m;
    m.server = u"mail.example"_s;
    m.login = u"watcher@example.org"_s;
    m.password = u"secret"_s;
    m.senderName = u"Ostrilo"_s;
    m.senderAddress = m.login;
    m.recipients = {u"a@example.org"_s, u"b@example.org"_s};
    m.subject = u"Ostrilo: notice"_s;
    m.bodyLines = {u"\"Docs\" has been changed!"_s,    QString(),    u"New files:"_s, QString(),
                   u"ftp://192.168.0.100/pub/a.txt"_s, u".hidden"_s, QString()};
    return m;
}

// The offset is -(4*3600 + 30*60) = -16200 seconds, which the Date header must render as "-0430"
// with minutes kept.
const QDateTime kDate(QDate(2026, 3, 4), QTime(14, 37, 5), Qt::OffsetFromUTC, -(4 * 3600 + 30 * 60));

QList<QByteArray> HeaderLines(const QByteArray& message)
{
    // For "A\r\nB\r\n\r\nbody", indexOf gives the CR after B, and left(p+1) keeps "A\r\nB\r".
    // Splitting on LF yields ["A\r", "B\r"], so each header line keeps its CR and the blank
    // separator line is excluded.
    return message.left(message.indexOf("\r\n\r\n") + 1).split('\n');
}

} // namespace

// Fixes the header order, the CRLF endings and the 7bit transfer encoding chosen when no byte is
// above ASCII.
TEST(MailMessage, PlainAsciiMessageExactly)
{
    const QByteArray expected = "From: Ostrilo <watcher@example.org>\r\n"
                                "To: a@example.org, b@example.org\r\n"
                                "Subject: Ostrilo: notice\r\n"
                                "Date: Wed, 4 Mar 2026 14:37:05 -0430\r\n"
                                "Message-ID: <x1@example.org>\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: 7bit\r\n"
                                "\r\n"
                                "\"Docs\" has been changed!\r\n"
                                "\r\n"
                                "New files:\r\n"
                                "\r\n"
                                "ftp://192.168.0.100/pub/a.txt\r\n"
                                ".hidden\r\n"
                                "\r\n";
    // The Message-ID is passed in rather than generated, so the output is deterministic.
    EXPECT_EQ(BuildMailMessage(Notice(), kDate, u"<x1@example.org>"_s), expected);
}

// Non-ASCII text in a header becomes a UTF-8 base64 encoded word, and the body switches to
// quoted-printable. In the body, '=' becomes =3D, a trailing space becomes =20, and a leading dot
// becomes =2E.
TEST(MailMessage, NonAsciiSubjectAndBody)
{
    MailMessage m = Notice();
    m.senderName = u"\u00D6strilo"_s;
    m.subject = u"Ostrilo: \u0437\u0430\u043C\u0435\u0442\u043A\u0430"_s;
    m.bodyLines = {u"\"Caf\u00E9\" has been changed!"_s, u"ftp://h/\u65E5\u672C/a = b.txt "_s, u".x"_s};
    const QByteArray message = BuildMailMessage(m, kDate, u"<x2@example.org>"_s);
    const QByteArray expected = "From: =?UTF-8?B?w5ZzdHJpbG8=?= <watcher@example.org>\r\n"
                                "To: a@example.org, b@example.org\r\n"
                                "Subject: =?UTF-8?B?T3N0cmlsbzog0LfQsNC80LXRgtC60LA=?=\r\n"
                                "Date: Wed, 4 Mar 2026 14:37:05 -0430\r\n"
                                "Message-ID: <x2@example.org>\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n"
                                "\r\n"
                                "\"Caf=C3=A9\" has been changed!\r\n"
                                "ftp://h/=E6=97=A5=E6=9C=AC/a =3D b.txt=20\r\n"
                                "=2Ex\r\n";
    EXPECT_EQ(message, expected);
}

TEST(MailMessage, LongLinesAndSubjectsAreFolded)
{
    MailMessage m = Notice();
    // Each é is two UTF-8 bytes, so 40 of them give 80 bytes, too many for one encoded word within
    // the line limit.
    m.subject = QString(40, QChar(0x00E9)); // 80 bytes of UTF-8: two encoded words
    m.bodyLines = {QString(100, QChar(0x00E9))};
    const QByteArray message = BuildMailMessage(m, kDate, u"<x@y>"_s);
    // The split is on LF only, so each line still carries its CR, and 77 allows 76 visible
    // characters.
    for (const QByteArray& line : message.split('\n'))
        EXPECT_LE(line.size(), 77) << line.constData(); // 76 plus the CR
    const qsizetype at = message.indexOf("Subject: ");
    // Takes the Subject header up to the Date line, including its folded continuation lines.
    const QByteArray subject = message.mid(at, message.indexOf("\r\nDate:") - at);
    static const QRegularExpression word(u"=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?="_s);
    QByteArray decoded;
    // Joining the base64 payloads of every encoded word must give back the whole subject.
    for (auto it = word.globalMatch(QString::fromLatin1(subject)); it.hasNext();)
        decoded += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    EXPECT_EQ(QString::fromUtf8(decoded), m.subject);
    // The fold is CRLF plus a space between two encoded words.
    EXPECT_TRUE(subject.contains("?=\r\n =?UTF-8?B?"));
}

// CR and LF smuggled into any field must not start a new header line.
TEST(MailMessage, SettingsCannotAddHeaderLines)
{
    MailMessage m = Notice();
    m.senderName = u"Ostrilo\r\nBcc: evil@example.org"_s;
    m.senderAddress = u"w@example.org>\r\nX-Injected: 1"_s;
    m.recipients = {u"a@example.org\r\nBcc: evil@example.org"_s};
    m.subject = u"Ostrilo: notice\nX-Injected: 2"_s;
    m.bodyLines = {u"one\rtwo\nthree\r\nfour"_s};
    const QByteArray message = BuildMailMessage(m, kDate, u"<id@x>\r\nX-Injected: 3"_s);
    const QList<QByteArray> headers = HeaderLines(message);
    // Eight headers: From, To, Subject, Date, Message-ID, MIME-Version, Content-Type and
    // Content-Transfer-Encoding. An injected header would raise this count.
    ASSERT_EQ(headers.size(), 8);
    for (const QByteArray& line : headers) {
        EXPECT_TRUE(line.endsWith('\r'));
        EXPECT_FALSE(line.chopped(1).contains('\r'));
        EXPECT_FALSE(line.startsWith("Bcc") || line.startsWith("X-Injected")) << line.constData();
    }
    // CR and LF each become a space, giving two spaces for CRLF, and the display name is quoted.
    // The stray '>' inside the address does not survive into the header.
    EXPECT_EQ(headers[0], "From: \"Ostrilo  Bcc: evil@example.org\" <w@example.org  X-Injected: 1>\r");
    // A lone LF becomes a single space.
    EXPECT_EQ(headers[2], "Subject: Ostrilo: notice X-Injected: 2\r");
    // In the body, a lone CR, a lone LF and CRLF each end a line, and each is written as CRLF.
    EXPECT_TRUE(message.endsWith("\r\n\r\none\r\ntwo\r\nthree\r\nfour\r\n"));
    // Every LF in the whole message is preceded by a CR.
    EXPECT_EQ(message.count('\n'), message.count("\r\n"));
}

TEST(MailAddresses, ListsAndHeaderValues)
{
    const struct
    {
        QString text;
        QStringList addresses;
    } cases[] = {
        {u"a@x.org"_s, {u"a@x.org"_s}},
        {u" a@x.org , b@y.org;c@z.org,, "_s, {u"a@x.org"_s, u"b@y.org"_s, u"c@z.org"_s}},
        {u"Anna <a@x.org>, \"B\" <b@y.org>"_s, {u"a@x.org"_s, u"b@y.org"_s}},
        {u"a@x.org\r\nRCPT TO:<c@z.org>"_s, {u"c@z.org"_s}},
        {u""_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMailAddressList(c.text), c.addresses) << c.text.toStdString();
    // CR, LF, tab and U+2028 each become one space, so CRLF gives two spaces.
    EXPECT_EQ(MailHeaderValue(u"a\r\nb\tc\u2028d"_s), u"a  b c d"_s);
    const QString id = NewMessageId(u"watcher@example.org"_s);
    // The id takes its domain from the sender address given.
    EXPECT_TRUE(id.startsWith(u'<') && id.endsWith(u"@example.org>"_s)) << id.toStdString();
    EXPECT_NE(id, NewMessageId(u"watcher@example.org"_s));
    // Text without a usable domain falls back to ostrilo.localhost.
    EXPECT_TRUE(NewMessageId(u"not an address\r\n"_s).endsWith(u"@ostrilo.localhost>"_s));
}
