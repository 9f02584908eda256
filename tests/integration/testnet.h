#pragma once

// The test network of tests/testnet/ (made by tests/run-all.sh): its addresses, logins and the folders its servers
// serve, so that net tests name them once. Every net test starts with RequireTestNet(): outside the network the
// test is reported skipped, never passed.
//
//   198.18.0.1    client; the tests run here. No route out of 198.18.0.0/16; ping sockets allowed.
//   198.18.0.2    srv1: smbd + nmbd (TESTSRV1, workgroup TESTNET), FTP 21, SMTP 25 (AUTH in clear), 587 (STARTTLS),
//                 465 (TLS from the start) and 2587 (STARTTLS with another certificate)
//   198.18.0.3    srv2: FTP 21 only (SMB port refused, no NetBIOS)
//   198.18.0.201  the bad host, stalling: SMB 445 and 139 accept and never answer; FTP 21 answers at once, then the
//                 data of every listing (any folder can be entered) comes a byte every 2 s without end; FTP 2121
//                 sends its greeting a byte every 2 s without end. Answers echoes.
//   198.18.0.202  the bad host, endless: SMB share "Drip" (guests) whose folder "drip" lists its files over and over
//                 without end, each reply in time; FTP 21 (anonymous) invents folders: every folder, at any depth,
//                 holds the folders sub1, sub2 and sub3 and the file file.txt, each with its own "unique" fact;
//                 each listing comes after 20 ms.
//   anything else in 198.18.0.0/16 (the router 198.18.0.254 included): sends succeed, nothing ever answers.
// No test sweeps past 198.18.0.200, so that sweeps find only the client, srv1 and srv2.

#include <QDir>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testnet {

using namespace Qt::StringLiterals;

inline const QString kClientAddress = u"198.18.0.1"_s;
inline const QString kSrv1Address = u"198.18.0.2"_s;
inline const QString kSrv2Address = u"198.18.0.3"_s;
inline const QString kBroadcastAddress = u"198.18.0.255"_s;
// Silent addresses: one on the client's own subnet, one beyond it (routed), and the router itself.
inline const QString kDeadOnLinkAddress = u"198.18.0.50"_s;
inline const QString kDeadRoutedAddress = u"198.18.1.1"_s;
inline const QString kRouterAddress = u"198.18.0.254"_s;

// Names in the client's /etc/hosts; there is no DNS server (lookups of other names fail at once).
inline const QString kSrv1HostName = u"srv1.testnet"_s;
inline const QString kSrv1ShortName = u"srv1"_s;
inline const QString kSrv2HostName = u"srv2.testnet"_s;
// Known only to NetBIOS (srv1's nmbd), not to DNS or the hosts file.
inline const QString kSrv1NetbiosName = u"TESTSRV1"_s;
inline const QString kWorkgroup = u"TESTNET"_s;

inline const QString kSmbUser = u"ostrilo"_s;
inline const QString kSmbPassword = u"Secret-Pa55"_s;
// Every share of srv1 in the order the server enumerates them; Admin$ ends in "$", Printer is a printer share,
// Private refuses guests. All are read-only to guests; the SMB user may also write to Public.
inline const QStringList kSmbShares = {u"Public"_s, u"Second"_s, u"Admin$"_s, u"Private"_s, u"Printer"_s};

// The bad host (see above).
inline const QString kStallAddress = u"198.18.0.201"_s;
inline const QString kEndlessAddress = u"198.18.0.202"_s;
// The client's second link, 198.19.0.0/20, without static neighbours: its one other host is in its last /24.
inline const QString kLinkClientAddress = u"198.19.0.1"_s;
inline const QString kLinkHostAddress = u"198.19.15.200"_s;
inline constexpr int kDripFtpPort = 21;           // on kStallAddress: every listing's data drips
inline constexpr int kDripGreetingFtpPort = 2121; // on kStallAddress: the greeting drips
inline constexpr int kDripIntervalMs = 2000;      // one byte every this long
inline const QString kDripShare = u"Drip"_s;      // on kEndlessAddress
// On kEndlessAddress, a DFS root whose links refer to srv1's Public, to kStallAddress and to an address that drops.
inline const QString kDfsShare = u"Dfs"_s;
inline const QString kDfsLinkToSrv1 = u"away"_s;
inline const QString kDfsLinkToStall = u"stall"_s;
inline const QString kDfsLinkToNowhere = u"nowhere"_s;
inline const QString kDripFolder = u"drip"_s; // in kDripShare: entry-01.txt to entry-20.txt and ".drip", endlessly
inline constexpr int kDripFolderFiles = 20;
inline const QStringList kInventedFolders = {u"sub1"_s, u"sub2"_s, u"sub3"_s}; // FTP on kEndlessAddress
inline const QString kInventedFile = u"file.txt"_s;

inline const QString kFtpUser = u"ftpuser"_s;
inline const QString kFtpPassword = u"ftp-Pa55"_s;

inline const QString kSmtpUser = u"mailer"_s;
inline const QString kSmtpPassword = u"Mail-Pa55"_s;
inline constexpr int kSmtpPort = 25;           // AUTH LOGIN/PLAIN without TLS
inline constexpr int kSmtpStartTlsPort = 587;  // AUTH offered only after STARTTLS; self-signed certificate
inline constexpr int kSmtpTlsPort = 465;       // TLS from the start, the same certificate as 587
inline constexpr int kSmtpReplacedPort = 2587; // as 587, with another self-signed certificate of the same names

// Whether the run is CI's: there a test that cannot run fails instead of skipping.
inline bool InCi()
{
    const QString ci = qEnvironmentVariable("CI");
    return !ci.isEmpty() && ci != u"0"_s && ci != u"false"_s;
}

// Empty when the test network is up; else why the test is skipped.
inline QString WhyUnavailable()
{
    if (qEnvironmentVariable("OSTRILO_TESTNET") != u"1"_s)
        return u"needs the test network: run through tests/run-all.sh as root (OSTRILO_TESTNET is not 1)"_s;
    return {};
}

// The state folder of up.sh; share and FTP folders and the mail folder live under it.
inline QString StateDir()
{
    return qEnvironmentVariable("OSTRILO_TESTNET_STATE");
}

// The folder on disk behind an SMB share of srv1 ("Admin$" is kept in "Admin"). A test may add files there.
inline QString ShareDir(const QString& share)
{
    const QString folder = share.endsWith(u'$') ? share.chopped(1) : share;
    return StateDir() + u"/shares/"_s + folder;
}

// FTP homes; server is 1 (srv1) or 2 (srv2). The anonymous home holds "pub".
inline QString FtpAnonymousHome(int server)
{
    return StateDir() + u"/ftp/srv"_s + QString::number(server) + u"/anon"_s;
}

inline QString FtpUserHome(int server)
{
    return StateDir() + u"/ftp/srv"_s + QString::number(server) + u"/ftpuser"_s;
}

// Each accepted message is NNNNNN.eml (raw) with NNNNNN.json beside it ({"mail_from", "rcpt_tos", "login", "port",
// "tls"}). The .json is complete whenever the .eml exists.
inline QString MailDir()
{
    return StateDir() + u"/mail"_s;
}

// The SMTP server's self-signed certificate (PEM), and the other one of port 2587.
inline QString SmtpCertificate()
{
    return StateDir() + u"/smtp/cert.pem"_s;
}

inline QString SmtpReplacedCertificate()
{
    return StateDir() + u"/smtp/cert2.pem"_s;
}

// Every AUTH with a login and a password that reached the SMTP server, one JSON object a line:
// {"login", "port", "tls", "success"}.
// One line for each connection the stalling SMB endpoint took.
inline QString StallLog()
{
    return StateDir() + u"/log/stall.log"_s;
}

inline QString SmtpAuthLog()
{
    return MailDir() + u"/auth.jsonl"_s;
}

// Folders that tests add to the servers' shared folders (Public, /pub) are named ScratchName(tag): unique to the
// test process, and recognisable, so that a test walking a whole shared folder can leave out what other tests,
// running at the same time, add there and remove again.
inline QString ScratchName(const QString& tag)
{
    return u"scratch-"_s + tag + u'-' + QString::number(::getpid());
}

inline bool IsScratchName(const QString& name)
{
    return name.startsWith(u"scratch-"_s);
}

// OSTRILO_TESTNET=1 with a state folder that is missing is a broken run: that fails rather than skips.
inline bool StateDirIsValid()
{
    return !StateDir().isEmpty() && QDir(MailDir()).exists();
}

} // namespace testnet

// A statement for the start of a net test (or its fixture's SetUp): skips the test outside the test network, and
// fails it there when CI is set, where every test must run.
#define RequireTestNet()                                                                                               \
    do {                                                                                                               \
        const QString whyUnavailable_ = ::testnet::WhyUnavailable();                                                   \
        if (!whyUnavailable_.isEmpty() && ::testnet::InCi())                                                           \
            GTEST_FAIL() << "CI is set: " << whyUnavailable_.toStdString();                                            \
        if (!whyUnavailable_.isEmpty())                                                                                \
            GTEST_SKIP() << whyUnavailable_.toStdString();                                                             \
        ASSERT_TRUE(::testnet::StateDirIsValid())                                                                      \
            << "OSTRILO_TESTNET_STATE does not name the test network's state folder: "                                 \
            << ::testnet::StateDir().toStdString();                                                                    \
    } while (false)
#define REQUIRE_TESTNET() RequireTestNet()
