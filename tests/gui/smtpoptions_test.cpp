// The SMTP tools of the Options page: "Send test message", "Trust certificate..." and "Allow login without
// encryption", against a scripted mail service (nothing leaves the process).

#include "app/smtptrust.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;

namespace {

// A fixed fingerprint text, used wherever a test sets, expects or trusts a certificate; its value
// only has to match itself.
const QString kPrint =
    u"AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89"_s;
const QString kPassword = u"Pa55-in-page"_s;
// First line of the error box when no connection was made. Texts are compared exactly, including
// the backquote.
const QString kConnectError = u"E-mail notification - Error: didn`t connect! Check SMTP settings."_s;

} // namespace

class SmtpOptionsTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    // Kept so tests can script the mail service's answers and read back what was sent or fetched.
    std::shared_ptr<FakeMailer> mailer;

    void Type(const QString& edit, const QString& text) const
    {
        auto* field = f.Find<QLineEdit>(edit);
        field->clear();
        QTest::keyClicks(field, text);
    }

    // The page filled in by hand, nothing applied.
    void StartWithServer(const QString& port)
    {
        // The mail service answers as set by the test and keeps what it was asked.
        mailer = std::make_shared<FakeMailer>();
        // The fake mailer is passed as the fourth service, so the window's sends and certificate
        // fetches reach it.
        f.services = {std::make_shared<FakeNetwork>(), std::make_shared<FakeShares>(), std::make_shared<FakeFtp>(),
                      mailer};
        f.Start();
        Type(u"mailRecipientEdit"_s, u"watcher@example.org, second@example.org"_s);
        // The server is typed in mixed case. Sent messages and fetches keep it as typed, while
        // trust and plain-login entries are found under its lower-case form, as the checks below
        // show.
        Type(u"smtpServerEdit"_s, u"Mail.Example.org"_s);
        Type(u"smtpPortEdit"_s, port);
        Type(u"smtpLoginEdit"_s, u"mailer"_s);
        Type(u"smtpPasswordEdit"_s, kPassword);
    }

    // Returns the trust file's bytes, or an empty array when it cannot be opened, so a missing
    // file reads as empty.
    QByteArray TrustFile() const
    {
        QFile file(f.DataDir() + u"ostrilo.trust"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void Click(const QString& name, WindowFixture& fixture)
    {
        QTest::mouseClick(fixture.Find<QPushButton>(name), Qt::LeftButton);
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    // The fixture is torn down first; the mailer pointer is then dropped, so the next test makes a
    // new fake.
    void cleanup()
    {
        f.Down();
        mailer.reset();
    }

    // Trust is set for the lower-case server and port 587 before the send, so the message must
    // carry that fingerprint. Plain login stays off.
    void sendTestMessageShowsSuccess()
    {
        StartWithServer(u"587"_s);
        f.state->SmtpTrusts.SetTrustedFingerprint(u"mail.example.org"_s, 587, kPrint);
        Click(u"SendTestMessage"_s, f);
        // QTRY_COMPARE keeps processing events until the box appears, since the result of the send
        // is shown later.
        QTRY_COMPARE(Seams::Testing::Messages().size(), 1);
        const Seams::Testing::Message box = Seams::Testing::Messages().at(0);
        QCOMPARE(box.kind, Seams::Testing::Message::Kind::Information);
        QCOMPARE(box.text, u"The test message was sent to watcher@example.org, second@example.org."_s);
        QCOMPARE(mailer->Sent().size(), 1);
        const MailMessage sent = mailer->Sent().at(0);
        QCOMPARE(sent.server, u"Mail.Example.org"_s);
        QCOMPARE(sent.port, 587);
        QCOMPARE(sent.password, kPassword);
        QCOMPARE(sent.subject, u"Ostrilo: notice"_s);
        QCOMPARE(sent.trustedFingerprint, kPrint);
        QVERIFY(!sent.allowPlainLogin);
        // The button must be enabled again once the result has been shown.
        QTRY_VERIFY(f.Find<QPushButton>(u"SendTestMessage"_s)->isEnabled());
    }

    // Two failures. In the first, no connection was made and the certificate was refused, so the
    // box adds host, port, problem and fingerprint. In the second, the connection was made and the
    // server refused the send, so the box adds the server's error.
    void sendTestMessageShowsWhyItFailed_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("not verified") << true
                                      << QStringList{
                                             kConnectError,
                                             u"The certificate of Mail.Example.org:587 is not verified (self-signed "
                                             u"certificate). SHA-256: "_s +
                                                 kPrint};
        QTest::newRow("login refused") << false
                                       << QStringList{
                                              u"E-mail notification - Error: didn`t send! Check SMTP settings."_s,
                                              u"535 refused"_s};
    }

    void sendTestMessageShowsWhyItFailed()
    {
        QFETCH(bool, refused);
        QFETCH(QStringList, lines);
        StartWithServer(u"587"_s);
        MailResult outcome;
        // connected is false only in the refused row, which selects the connect-error line;
        // otherwise the send-error line and outcome.error are shown.
        outcome.connected = !refused;
        outcome.error = u"535 refused"_s;
        if (refused) {
            outcome.refusal = MailRefusal::NotVerified;
            outcome.certificate.fingerprint = kPrint;
            outcome.certificate.problem = u"self-signed certificate"_s;
        }
        mailer->AnswersWith(false, outcome);
        Click(u"SendTestMessage"_s, f);
        QTRY_COMPARE(Seams::Testing::Messages().size(), 1);
        const Seams::Testing::Message box = Seams::Testing::Messages().at(0);
        QCOMPARE(box.kind, Seams::Testing::Message::Kind::Critical);
        // The expected lines are joined by newlines, so the box text must match them exactly and
        // in order.
        QCOMPARE(box.text, lines.join(u'\n'));
    }

    void trustCertificateAsksAndStoresOnYesOnly_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // The fetched certificate is shown in a Question box. The trust is stored only on Yes, both in
    // memory and in the trust file.
    void trustCertificateAsksAndStoresOnYesOnly()
    {
        QFETCH(bool, yes);
        StartWithServer(u"465"_s);
        // Fields in order: subject, issuer, start and end of validity, fingerprint and problem,
        // matching the parts the box text is checked for.
        mailer->ShowsCertificate(
            {u"CN=mail.example.org"_s, u"CN=Example CA"_s, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC),
             QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), kPrint, u"self-signed certificate"_s});
        // The answer for the next question box must be set before the click that asks it.
        Seams::Testing::SetNextAnswer(yes);
        Click(u"TrustCertificate"_s, f);
        QTRY_COMPARE(Seams::Testing::Messages().size(), 1);
        // Exactly one fetch, for the host as typed and port 465.
        QCOMPARE(mailer->Fetched(), QStringList{u"Mail.Example.org:465"_s});
        const Seams::Testing::Message box = Seams::Testing::Messages().at(0);
        QCOMPARE(box.kind, Seams::Testing::Message::Kind::Question);
        for (const QString& part :
             {u"Mail.Example.org:465"_s, u"Subject: CN=mail.example.org"_s, u"Issuer: CN=Example CA"_s,
              u"Valid from 2024-01-02 03:04:05 UTC to 2026-01-02 03:04:05 UTC"_s, QString(u"SHA-256: "_s + kPrint),
              u"self-signed certificate"_s})
            QVERIFY2(box.text.contains(part), qPrintable(box.text));
        QTRY_VERIFY(f.Find<QPushButton>(u"TrustCertificate"_s)->isEnabled());
        QCOMPARE(f.state->SmtpTrusts.TrustedFingerprint(u"mail.example.org"_s, 465), yes ? kPrint : QString());
        if (!yes) {
            QVERIFY(!QFile::exists(f.DataDir() + u"ostrilo.trust"_s));
            return;
        }
        const QByteArray file = TrustFile();
        // A trust line is the lower-case host, a colon, the port, a space and the fingerprint; the
        // SMTP password must not appear in the file.
        QVERIFY(file.contains(QByteArray("mail.example.org:465 " + kPrint.toLatin1())));
        QVERIFY(!file.contains(kPassword.toLatin1()));
        // The mask keeps only the group and other permission bits, so an empty result means only
        // the owner has any access.
        QCOMPARE(QFileInfo(f.DataDir() + u"ostrilo.trust"_s).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                      QFile::ExeOther),
                 QFileDevice::Permissions());
        // A send to that server and port now carries the trust.
        Click(u"SendTestMessage"_s, f);
        QTRY_COMPARE(mailer->Sent().size(), 1);
        QCOMPARE(mailer->Sent().at(0).trustedFingerprint, kPrint);
    }

    // A failed fetch must give one critical box naming host, port and reason, and must leave no
    // trust file.
    void trustCertificateThatCannotBeFetchedSaysWhy()
    {
        StartWithServer(u"25"_s);
        mailer->CertificateFetchFails(u"connection refused"_s);
        Click(u"TrustCertificate"_s, f);
        QTRY_COMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).kind, Seams::Testing::Message::Kind::Critical);
        QCOMPARE(Seams::Testing::Messages().at(0).text,
                 u"Could not fetch the certificate of Mail.Example.org:25: connection refused"_s);
        QVERIFY(!QFile::exists(f.DataDir() + u"ostrilo.trust"_s));
    }

    // Checking the box asks a question first. No leaves it unchecked and stores nothing; Yes
    // checks it and writes an allow-plain-login line for that host and port. Unchecking removes
    // the line again.
    void plainLoginIsAllowedOnlyAfterTheWarning()
    {
        StartWithServer(u"25"_s);
        auto* box = f.Find<QCheckBox>(u"AllowPlainLogin"_s);
        QVERIFY(!box->isChecked());

        Seams::Testing::SetNextAnswer(false);
        // The click lands six pixels in at mid-height, on the box itself, so it toggles.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).kind, Seams::Testing::Message::Kind::Question);
        QVERIFY(Seams::Testing::Messages().at(0).text.contains(u"readable"_s));
        QVERIFY(!box->isChecked());
        QVERIFY(!f.state->SmtpTrusts.PlainLoginAllowed(u"mail.example.org"_s, 25));

        Seams::Testing::SetNextAnswer(true);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY(f.state->SmtpTrusts.PlainLoginAllowed(u"mail.example.org"_s, 25));
        QVERIFY(TrustFile().contains("mail.example.org:25 allow-plain-login"));
        QVERIFY(!TrustFile().contains(kPassword.toLatin1()));

        // The choice belongs to that server and port: another port shows its own.
        Type(u"smtpPortEdit"_s, u"587"_s);
        QVERIFY(!box->isChecked());
        Type(u"smtpPortEdit"_s, u"25"_s);
        QVERIFY(box->isChecked());

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(!box->isChecked());
        QVERIFY(!f.state->SmtpTrusts.PlainLoginAllowed(u"mail.example.org"_s, 25));
        QVERIFY(!TrustFile().contains("mail.example.org:25 allow-plain-login"));
    }
};

QTEST_MAIN(SmtpOptionsTest)
#include "smtpoptions_test.moc"
