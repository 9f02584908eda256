/*
 * Checks SmtpTrust, which keeps two kinds of decision per server and port: a trusted certificate
 * fingerprint, or permission to log in without encryption. Decisions are made through setters and
 * read through getters. Format and Parse give a line-per-decision text that round-trips, and Load
 * and Save keep that text in ostrilo.trust, with a damaged file reported and copied aside.
 */
#include "app/smtptrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPrint =
    u"AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89"_s;
const QString kOther =
    u"00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"_s;

} // namespace

TEST(SmtpTrust, DecisionsArePerServerAndPort)
{
    SmtpTrust trust;
    // The server name is given with spaces and capitals and the fingerprint in lower case. The
    // reads below show that the name is trimmed and compared without case, and that the
    // fingerprint comes back upper case.
    trust.SetTrustedFingerprint(u" Mail.Example "_s, 587, kPrint.toLower());
    trust.SetPlainLoginAllowed(u"relay.lan"_s, 25, true);
    EXPECT_EQ(trust.TrustedFingerprint(u"mail.example"_s, 587), kPrint);
    EXPECT_EQ(trust.TrustedFingerprint(u"mail.example"_s, 465), QString());
    EXPECT_EQ(trust.TrustedFingerprint(u"other.example"_s, 587), QString());
    EXPECT_TRUE(trust.PlainLoginAllowed(u"RELAY.lan"_s, 25));
    EXPECT_FALSE(trust.PlainLoginAllowed(u"relay.lan"_s, 587));
    EXPECT_FALSE(trust.PlainLoginAllowed(u"mail.example"_s, 587));
    trust.SetPlainLoginAllowed(u"relay.lan"_s, 25, false);
    trust.SetTrustedFingerprint(u"mail.example"_s, 587, QString());
    // Clearing both decisions with false and an empty fingerprint must leave an object equal to a
    // fresh one, so no empty entries remain behind.
    EXPECT_EQ(trust, SmtpTrust());
}

TEST(SmtpTrust, FileRoundTripsAndSkipsDamagedLines)
{
    SmtpTrust trust;
    trust.SetTrustedFingerprint(u"srv1.testnet"_s, 587, kPrint);
    trust.SetTrustedFingerprint(u"[fd00::1]"_s, 465, kOther);
    trust.SetPlainLoginAllowed(u"srv1.testnet"_s, 25, true);
    const QByteArray bytes = trust.Format();
    // Each decision becomes one line, server:port then a space, then either the fingerprint or
    // allow-plain-login.
    EXPECT_TRUE(bytes.contains(QByteArray("srv1.testnet:587 " + kPrint.toLatin1() + "\n")));
    EXPECT_TRUE(bytes.contains("srv1.testnet:25 allow-plain-login\n"));
    QString problem;
    EXPECT_EQ(SmtpTrust::Parse(bytes, &problem), trust);
    EXPECT_TRUE(problem.isEmpty());

    const SmtpTrust damaged =
        SmtpTrust::Parse("a.example:25 allow-plain-login\r\nb.example:99999 " + kPrint.toLatin1() +
                             "\nc.example:587 ABCD\nnoport " + kPrint.toLatin1() + "\n",
                         &problem);
    EXPECT_EQ(problem, u"line 2 cannot be read"_s);
    EXPECT_TRUE(damaged.PlainLoginAllowed(u"a.example"_s, 25));
    // The too-short fingerprint is dropped rather than stored.
    EXPECT_EQ(damaged.TrustedFingerprint(u"c.example"_s, 587), QString());
}

TEST(SmtpTrust, FileIsOwnerOnlyAndMissingIsEmpty)
{
    QTemporaryDir dir;
    SmtpTrust trust;
    // A missing file is no error and gives an empty trust.
    ASSERT_TRUE(trust.Load(dir.path()));
    EXPECT_EQ(trust, SmtpTrust());
    trust.SetTrustedFingerprint(u"srv1.testnet"_s, 587, kPrint);
    ASSERT_TRUE(trust.Save(dir.path()));
    const QFileInfo info(QDir(dir.path()).filePath(u"ostrilo.trust"_s));
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
    SmtpTrust loaded;
    ASSERT_TRUE(loaded.Load(dir.path()));
    EXPECT_EQ(loaded, trust);

    QFile file(info.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("garbage\n");
    file.close();
    QString error;
    EXPECT_FALSE(loaded.Load(dir.path(), &error));
    EXPECT_TRUE(error.contains(u"ostrilo.trust"_s)) << error.toStdString();
    // After the failed load the object still equals trust, the error names the file and a .bad
    // copy of the damaged file exists.
    EXPECT_EQ(loaded, trust);
    EXPECT_TRUE(QFile::exists(info.filePath() + u".bad"_s));
}
