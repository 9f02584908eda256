// Notice mail through the test network's SMTP server (port 25: AUTH in clear, no STARTTLS; 587: STARTTLS with a
// self-signed certificate; 465: TLS from the start, the same certificate; 2587: STARTTLS with another certificate),
// and against servers that cannot be reached or stay silent.

#include "app/smtptrust.h"
#include "monitor/notifications.h"
#include "platform/smtpmailer.h"
#include "testnet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Recipients of this test alone: other tests send to the same server at the same time, so a test looks only at
// the messages addressed to its own recipients.
QStringList OwnRecipients()
{
    const QString tag = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u'.' +
                        QString::number(::getpid());
    return {u"user+"_s + tag + u"@example.org"_s, u"second+"_s + tag + u"@example.org"_s};
}

// A complete notice to srv1, sent as the SMTP user to this test's own recipients. Tests change the
// login, password, port or trust afterwards.
MailMessage Notice(int port)
{
    MailMessage m;
    m.server = testnet::kSrv1HostName;
    m.port = port;
    m.login = testnet::kSmtpUser;
    m.password = testnet::kSmtpPassword;
    m.senderName = u"Ostrilo"_s;
    m.senderAddress = m.login; // the login, which here is no address, is the sender
    m.recipients = OwnRecipients();
    // The subject mixes an em dash and Cyrillic text, so the header must be encoded rather than
    // sent raw.
    m.subject = u"Ostrilo: notice \u2014 \u0437\u0430\u043C\u0435\u0442\u043A\u0430"_s;
    // The lone "." and the line ".. two dots" are the cases for dot-stuffing. The first test
    // expects them to arrive as "=2E" and "=2E. two dots", with the empty last line kept.
    m.bodyLines = {u"\"Caf\u00E9 docs\" has been changed!"_s,          QString(), u"New files:"_s,  QString(),
                   u"ftp://198.18.0.2/pub/\u0414\u043E\u043A/a.txt"_s, u"."_s,    u".. two dots"_s, QString()};
    return m;
}

// The messages (file names without ".eml") whose envelope names one of `recipients`.
QStringList MessagesTo(const QStringList& recipients)
{
    QStringList found;
    const QDir folder(testnet::MailDir());
    // Entries are sorted by name. chopped(4) strips ".eml" to reach the .json written beside it.
    for (const QString& name : folder.entryList({u"*.eml"_s}, QDir::Files, QDir::Name)) {
        QFile json(folder.filePath(name.chopped(4) + u".json"_s));
        // A message whose envelope cannot be read is passed over rather than failing the search.
        if (!json.open(QIODevice::ReadOnly))
            continue;
        // A missing "rcpt_tos" key gives an empty array, so that message never matches.
        const QJsonArray to = QJsonDocument::fromJson(json.readAll()).object().value(u"rcpt_tos"_s).toArray();
        // One matching recipient is enough, so a message to both recipients counts once.
        if (std::any_of(to.begin(), to.end(), [&](const QJsonValue& r) { return recipients.contains(r.toString()); }))
            found.append(name.chopped(4));
    }
    return found;
}

// The one message addressed to this test's recipients, with its envelope.
bool OwnMessage(QByteArray* raw, QJsonObject* envelope)
{
    const QStringList found = MessagesTo(OwnRecipients());
    // Fails when nothing arrived and also when two messages match. For that reason
    // TrustedCertificateSendsOverTls removes its .eml before sending on the next port.
    if (found.size() != 1)
        return false;
    QFile eml(testnet::MailDir() + u'/' + found[0] + u".eml"_s);
    QFile json(testnet::MailDir() + u'/' + found[0] + u".json"_s);
    // Both files must open. Otherwise the caller gets false and raw and envelope stay untouched.
    if (!eml.open(QIODevice::ReadOnly) || !json.open(QIODevice::ReadOnly))
        return false;
    *raw = eml.readAll();
    *envelope = QJsonDocument::fromJson(json.readAll()).object();
    return true;
}

// The SHA-256 fingerprint of a PEM certificate file, computed here on its own.
QString FileFingerprint(const QString& path)
{
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "r");
    if (!file)
        return {};
    // Reads the first certificate in the file. A missing file or bad PEM gives an empty
    // fingerprint, which the callers' comparisons then reject.
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!certificate)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-256 gives 32 bytes in digest, and size reports the count. FingerprintText formats them
    // the same way the mailer's result does, so the two strings can be compared directly.
    X509_digest(certificate, EVP_sha256(), digest, &size);
    X509_free(certificate);
    return FingerprintText(QByteArray(reinterpret_cast<const char*>(digest), int(size)));
}

// A login of this test alone: the server records every AUTH it receives, and other tests log in at the same time.
QString OwnLogin()
{
    return u"probe+"_s + OwnRecipients().first().section(u'@', 0, 0);
}

// The logins of the AUTH commands the server received with `login`.
QList<QJsonObject> AuthsOf(const QString& login)
{
    QList<QJsonObject> found;
    QFile log(testnet::SmtpAuthLog());
    if (!log.open(QIODevice::ReadOnly))
        return found;
    // Each line is parsed on its own. A blank line, such as the one after the final newline,
    // parses to an empty object whose login is empty and so never matches.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(u"login"_s).toString() == login)
            found.append(record);
    }
    return found;
}

class SmtpNet : public ::testing::Test
{
protected:
    // Runs before each test body, so every test in this fixture is skipped, or failed under CI,
    // when the network is down.
    void SetUp() override { RequireTestNet(); }
    // The first value bounds the connect and the second the whole send, as
    // UnreachableServerIsBoundedByTheConnectTimeOut shows. gtest builds a new fixture, and with it
    // a new mailer, for each test.
    SmtpMailer mailer_{SmtpTimeouts{5000, 30000}};
};

} // namespace

TEST_F(SmtpNet, MessageArrivesWithExactHeadersAndBody)
{
    MailMessage message = Notice(testnet::kSmtpPort);
    message.allowPlainLogin = true; // port 25 offers no TLS
    MailResult result;
    ASSERT_TRUE(mailer_.SendMail(message, &result)) << result.error.toStdString();
    EXPECT_TRUE(result.connected);

    QByteArray raw;
    QJsonObject envelope;
    ASSERT_TRUE(OwnMessage(&raw, &envelope));
    EXPECT_EQ(envelope.value(u"mail_from"_s).toString(), testnet::kSmtpUser);
    EXPECT_EQ(envelope.value(u"rcpt_tos"_s).toArray().toVariantList(),
              QJsonArray::fromStringList(OwnRecipients()).toVariantList());
    EXPECT_EQ(envelope.value(u"login"_s).toString(), testnet::kSmtpUser);
    // Port 25 offers no TLS, so the envelope must record a plain session.
    EXPECT_FALSE(envelope.value(u"tls"_s).toBool());

    // Date and Message-ID are made at sending time: check their form, then compare the rest byte for byte.
    static const QRegularExpression date(u"\r\nDate: ([A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} \\d{4} "
                                         u"\\d\\d:\\d\\d:\\d\\d [+-]\\d{4})\r\n"_s);
    static const QRegularExpression id(u"\r\nMessage-ID: (<[a-z0-9.]+@ostrilo\\.localhost>)\r\n"_s);
    const QString text = QString::fromLatin1(raw);
    const auto dateMatch = date.match(text);
    const auto idMatch = id.match(text);
    ASSERT_TRUE(dateMatch.hasMatch()) << raw.constData();
    ASSERT_TRUE(idMatch.hasMatch()) << raw.constData();
    // The expected bytes are rebuilt with the Message-ID that was received. Only the Date differs,
    // because it is made at a different moment.
    QByteArray expected = BuildMailMessage(message, QDateTime::currentDateTime(), idMatch.captured(1));
    // Swaps the whole Date line, CRLFs included, for the received one, so that a single equality
    // covers every other byte.
    expected.replace(
        QRegularExpression(u"\r\nDate: [^\r]*\r\n"_s).match(QString::fromLatin1(expected)).captured(0).toLatin1(),
        dateMatch.captured(0).toLatin1());
    EXPECT_EQ(raw, expected);
    // Lines that begin with a dot arrive as they were written (dot-stuffing on the way, and undone).
    EXPECT_TRUE(raw.endsWith("\r\n=2E\r\n=2E. two dots\r\n\r\n")) << raw.constData();
}

TEST_F(SmtpNet, UnprovenServerGetsNoLoginAndTheNoticeSaysWhy)
{
    // Fingerprints are computed independently of the mailer, so the test can tell whether the
    // notice quotes the right certificate.
    const QString print = FileFingerprint(testnet::SmtpCertificate());
    const QString replaced = FileFingerprint(testnet::SmtpReplacedCertificate());
    // A failed read gives an empty string, so this size check stops the test on a missing or
    // unreadable certificate before the comparisons below.
    ASSERT_EQ(print.size(), 95);
    ASSERT_NE(print, replaced);
    struct Case
    {
        int port;
        QString trusted;
        MailRefusal refusal;
        QStringList inNotice;
    };
    // Each case is a different reason to withhold the login: an untrusted certificate on 587 and
    // 465, a changed certificate on 2587, and no STARTTLS on 25 without allowPlainLogin.
    const Case cases[] = {
        {testnet::kSmtpStartTlsPort, {}, MailRefusal::NotVerified, {u"not verified"_s, print}},
        {testnet::kSmtpTlsPort, {}, MailRefusal::NotVerified, {u"not verified"_s, print}},
        // Trusted when it showed the first certificate; it shows another now.
        {testnet::kSmtpReplacedPort, print, MailRefusal::Changed, {u"changed"_s, print, replaced}},
        {testnet::kSmtpPort, {}, MailRefusal::NoStartTls, {u"no STARTTLS"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        MailMessage message = Notice(c.port);
        // The probe login is unique to this test, so any AUTH it sent would show up in the
        // server's log.
        message.login = OwnLogin();
        message.trustedFingerprint = c.trusted;
        const NoticeMailOutcome outcome = SendNoticeMail(mailer_, message);
        EXPECT_FALSE(outcome.sent);
        EXPECT_EQ(outcome.result.refusal, c.refusal) << outcome.result.error.toStdString();
        // Refusing counts as not connected, even though a TCP or TLS session was made, which is
        // what selects the "didn't connect" notice.
        EXPECT_FALSE(outcome.result.connected);
        const QStringList notices = MailResultNotices(outcome);
        ASSERT_EQ(notices.size(), 2);
        EXPECT_EQ(notices[0], u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s);
        for (const QString& part : c.inNotice)
            EXPECT_TRUE(notices[1].contains(part)) << notices[1].toStdString();
        // The explanation quotes fingerprints but must never carry the password.
        EXPECT_FALSE(notices[1].contains(message.password));
    }
    // An empty AUTH record for the probe login proves that no case sent its login, and no message
    // arrived either.
    EXPECT_EQ(AuthsOf(OwnLogin()), QList<QJsonObject>());
    EXPECT_EQ(MessagesTo(OwnRecipients()), QStringList());
}

TEST_F(SmtpNet, TrustedCertificateSendsOverTls)
{
    const QString print = FileFingerprint(testnet::SmtpCertificate());
    for (int port : {testnet::kSmtpStartTlsPort, testnet::kSmtpTlsPort}) {
        SCOPED_TRACE(port);
        MailMessage message = Notice(port);
        message.trustedFingerprint = print;
        MailResult result;
        ASSERT_TRUE(mailer_.SendMail(message, &result)) << result.error.toStdString();
        EXPECT_EQ(result.refusal, MailRefusal::None);
        EXPECT_EQ(result.certificate.fingerprint, print);
        QByteArray raw;
        QJsonObject envelope;
        ASSERT_TRUE(OwnMessage(&raw, &envelope));
        EXPECT_TRUE(envelope.value(u"tls"_s).toBool());
        EXPECT_EQ(envelope.value(u"port"_s).toInt(), port);
        EXPECT_EQ(envelope.value(u"login"_s).toString(), testnet::kSmtpUser);
        // Removes the .eml so that OwnMessage finds exactly one message on the next port. The
        // .json stays behind but is never listed, because MessagesTo scans only .eml files.
        QFile::remove(testnet::MailDir() + u'/' + MessagesTo(OwnRecipients()).first() + u".eml"_s);
    }
}

TEST_F(SmtpNet, PlainLoginOnlyWhereAllowed)
{
    MailMessage message = Notice(testnet::kSmtpPort);
    message.login = OwnLogin();
    MailResult refused;
    // Without allowPlainLogin, port 25 is refused before AUTH, and the log below confirms nothing
    // reached the server.
    EXPECT_FALSE(mailer_.SendMail(message, &refused));
    EXPECT_EQ(refused.refusal, MailRefusal::NoStartTls);
    EXPECT_EQ(AuthsOf(OwnLogin()), QList<QJsonObject>());

    message.allowPlainLogin = true;
    MailResult wrongLogin;
    EXPECT_FALSE(mailer_.SendMail(message, &wrongLogin)); // now the login goes out, in the clear
    // None here means the mailer did not refuse on its own; the failure came from the server
    // rejecting the probe login.
    EXPECT_EQ(wrongLogin.refusal, MailRefusal::None);
    const QList<QJsonObject> auths = AuthsOf(OwnLogin());
    // Exactly one AUTH, made in the clear on port 25.
    ASSERT_EQ(auths.size(), 1);
    EXPECT_EQ(auths[0].value(u"port"_s).toInt(), testnet::kSmtpPort);
    EXPECT_FALSE(auths[0].value(u"tls"_s).toBool());

    // The same plain-login settings with the real user now deliver.
    message.login = testnet::kSmtpUser;
    MailResult sent;
    ASSERT_TRUE(mailer_.SendMail(message, &sent)) << sent.error.toStdString();
    QByteArray raw;
    QJsonObject envelope;
    ASSERT_TRUE(OwnMessage(&raw, &envelope));
    EXPECT_FALSE(envelope.value(u"tls"_s).toBool());
}

TEST_F(SmtpNet, FetchedCertificateIsTheServersWithoutALogin)
{
    struct Case
    {
        int port;
        QString file;
    };
    const Case cases[] = {{testnet::kSmtpStartTlsPort, testnet::SmtpCertificate()},
                          {testnet::kSmtpTlsPort, testnet::SmtpCertificate()},
                          {testnet::kSmtpReplacedPort, testnet::SmtpReplacedCertificate()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        ServerCertificate certificate;
        QString error;
        ASSERT_TRUE(mailer_.FetchCertificate(testnet::kSrv1HostName, c.port, &certificate, &error))
            << error.toStdString();
        EXPECT_EQ(certificate.fingerprint, FileFingerprint(c.file));
        EXPECT_EQ(certificate.subject, u"CN=srv1.testnet"_s);
        EXPECT_EQ(certificate.issuer, u"CN=srv1.testnet"_s);
        EXPECT_LT(certificate.notBefore, QDateTime::currentDateTimeUtc());
        EXPECT_GT(certificate.notAfter, QDateTime::currentDateTimeUtc());
        // Both certificates are self-signed, so the fetch succeeds but reports why they cannot be
        // verified.
        EXPECT_TRUE(certificate.problem.contains(u"self"_s)) << certificate.problem.toStdString();
    }
    ServerCertificate none;
    QString error;
    // Port 25 has no STARTTLS, so there is no certificate to fetch, and the error names that
    // reason.
    EXPECT_FALSE(mailer_.FetchCertificate(testnet::kSrv1HostName, testnet::kSmtpPort, &none, &error));
    EXPECT_TRUE(error.contains(u"STARTTLS"_s)) << error.toStdString();
}

TEST_F(SmtpNet, RefusedLoginIsAFailureAfterConnecting)
{
    for (int port : {testnet::kSmtpPort, testnet::kSmtpStartTlsPort}) {
        MailMessage message = Notice(port);
        message.password = u"Wrong-Pa55-0815"_s;
        // Plain login is allowed only on 25. On 587 the certificate is trusted, so both ports get
        // as far as AUTH.
        message.allowPlainLogin = port == testnet::kSmtpPort;
        message.trustedFingerprint = FileFingerprint(testnet::SmtpCertificate());
        MailResult result;
        EXPECT_FALSE(mailer_.SendMail(message, &result)) << port;
        // connected is true because the server answered and refused. That is what separates a
        // wrong login from an unreachable server.
        EXPECT_TRUE(result.connected);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(result.error.contains(message.password));
    }
    EXPECT_EQ(MessagesTo(OwnRecipients()), QStringList());
}

TEST_F(SmtpNet, UnreachableServerIsBoundedByTheConnectTimeOut)
{
    SmtpMailer mailer(SmtpTimeouts{1500, 60000});
    MailMessage message = Notice(testnet::kSmtpPort);
    // A silent address on the client's own link: packets go out and no answer ever comes.
    message.server = testnet::kDeadOnLinkAddress;
    MailResult result;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(mailer.SendMail(message, &result));
    EXPECT_LT(timer.elapsed(), 10000); // the connect time-out, not the whole-send one, ended it
    EXPECT_FALSE(result.connected);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(SmtpFaults, SilentServerIsBoundedByTheWholeSendTimeOut)
{
    // The address is zeroed, so sin_port is 0 and the kernel picks a free port, which getsockname
    // reads back after bind and listen.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 4), 0); // the kernel accepts; nobody ever speaks
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // The connect succeeds in the kernel's backlog, so only the 1500 ms whole-send bound can end
    // the wait for a greeting.
    SmtpMailer mailer(SmtpTimeouts{1000, 1500});
    MailMessage message;
    message.server = u"127.0.0.1"_s;
    message.port = ntohs(address.sin_port);
    message.senderAddress = u"a@b.c"_s;
    message.recipients = {u"d@e.f"_s};
    MailResult result;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(mailer.SendMail(message, &result));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(result.connected); // no greeting: as good as no server
    ::close(listener);
}
