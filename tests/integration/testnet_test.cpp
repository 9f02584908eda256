// Guards the test network itself: every net test relies on these properties, so a fault in the set-up shows here
// first and by name, instead of as puzzling failures elsewhere.
#include "rawsocket.h"
#include "testnet.h"

#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>

using namespace Qt::StringLiterals;
using namespace rawsocket;

namespace {

// Connects with a 2 s limit and returns the server's first line as ReadUntil gives it. It returns
// an empty string when the connection fails, and the caller's prefix check then fails with the
// empty greeting in its message.
std::string Greeting(const QString& address, int port)
{
    Socket s(SOCK_STREAM);
    if (TcpConnect(s, address, port, 2000) != Outcome::Connected)
        return {};
    return ReadUntil(s, "\r\n", 2000);
}

// The EHLO answer of an SMTP server, up to its last line.
std::string SmtpCapabilities(int port)
{
    Socket s(SOCK_STREAM);
    if (TcpConnect(s, testnet::kSrv1Address, port, 2000) != Outcome::Connected)
        return {};
    // rfind with position 0 is a prefix test. Anything but a 220 greeting ends the exchange before
    // EHLO is sent.
    if (ReadUntil(s, "\r\n", 2000).rfind("220", 0) != 0)
        return {};
    const std::string ehlo = "EHLO client.testnet\r\n";
    // MSG_NOSIGNAL makes a peer that has already closed show up as a failed send instead of
    // raising SIGPIPE in the test process. A short send also counts as failure.
    if (::send(s.fd, ehlo.data(), ehlo.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ehlo.size()))
        return {};
    // SMTP continuation lines start with "250-" and the last line with "250 ". Waiting for
    // "\r\n250 " therefore stops at the final line of a multi-line EHLO answer.
    return ReadUntil(s, "\r\n250 ", 2000);
}

// A NetBIOS name query (RFC 1002 4.2.12) for `name` <20>, sent to `address`; true when a positive answer comes.
bool NetbiosNameAnswered(const QString& address, const QByteArray& name, bool broadcast)
{
    QByteArray query = QByteArray::fromHex("4f5300000001000000000000");
    if (broadcast) {
        query[2] = 0x01; // recursion desired
        query[3] = 0x10; // broadcast
    }
    // Pads the name with spaces to 15 bytes and appends 0x20 as the 16th byte, the suffix the
    // header comment calls <20>.
    const QByteArray padded = name.leftJustified(15, ' ') + '\x20';
    // The length of the encoded name: 16 bytes, each written as two letters, make 32 (0x20).
    query += '\x20';
    for (char c : padded) {
        // Each byte becomes two letters, high nibble first, each nibble added to 'A'. For example,
        // 'S' (0x53) becomes 'F' then 'D'.
        query += char('A' + ((uchar(c) >> 4) & 0x0F));
        query += char('A' + (uchar(c) & 0x0F));
    }
    query += QByteArray::fromHex("0000200001");

    Socket s(SOCK_DGRAM);
    // Set whether or not `broadcast` is set, so one socket set-up serves both unicast and
    // broadcast queries.
    const int on = 1;
    ::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in to = AddressOf(address, 137);
    if (::sendto(s.fd, query.constData(), size_t(query.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        query.size())
        return false;
    pollfd p{s.fd, POLLIN, 0};
    // A time-out or a poll error both count as no answer. Only the first datagram to arrive is
    // examined.
    if (::poll(&p, 1, 2000) <= 0)
        return false;
    unsigned char reply[512];
    // A failed recv gives -1, which the n >= 12 test below rejects before any byte of reply is
    // read.
    const ssize_t n = ::recv(s.fd, reply, sizeof reply, 0);
    // Same transaction, a response, return code 0, one answer.
    return n >= 12 && reply[0] == 0x4f && reply[1] == 0x53 && (reply[2] & 0x80) && (reply[3] & 0x0F) == 0 &&
           reply[7] >= 1;
}

} // namespace

TEST(TestNet, TcpPortsAnswerAsDescribed)
{
    RequireTestNet();
    struct Case
    {
        QString address;
        int port;
        Outcome expected;
    };
    // Refused expects an active rejection and Silent expects no reply at all. Together they
    // separate hosts that are up with a closed port from addresses that swallow packets.
    const Case cases[] = {
        {testnet::kSrv1Address, 445, Outcome::Connected},    {testnet::kSrv1Address, 139, Outcome::Connected},
        {testnet::kSrv2Address, 445, Outcome::Refused},      {testnet::kSrv2Address, 21, Outcome::Connected},
        {testnet::kDeadOnLinkAddress, 445, Outcome::Silent}, {testnet::kDeadRoutedAddress, 445, Outcome::Silent},
        {testnet::kRouterAddress, 445, Outcome::Silent},
    };
    for (const Case& c : cases) {
        Socket s(SOCK_STREAM);
        ASSERT_GE(s.fd, 0);
        // 300 ms is the silence the tests of dead addresses rely on; a live port answers well within it.
        const Outcome got = TcpConnect(s, c.address, c.port, 300);
        EXPECT_EQ(got, c.expected) << c.address.toStdString() << ":" << c.port << " gave " << Name(got) << ", expected "
                                   << Name(c.expected);
    }
}

TEST(TestNet, DeadAddressesTakeUdpSilently)
{
    RequireTestNet();
    for (const QString& address : {testnet::kDeadOnLinkAddress, testnet::kDeadRoutedAddress}) {
        Socket s(SOCK_DGRAM);
        const sockaddr_in to = AddressOf(address, 137);
        // Connected, so that an ICMP error (host or port unreachable) would surface as POLLERR.
        ASSERT_EQ(::connect(s.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(::send(s.fd, "x", 1, 0), 1) << address.toStdString() << ": " << std::strerror(errno);
        pollfd p{s.fd, POLLIN, 0};
        // On the connected socket an ICMP error would wake poll with POLLERR. A result of 0 means
        // neither data nor an error came within 300 ms.
        EXPECT_EQ(::poll(&p, 1, 300), 0) << address.toStdString() << " answered (revents " << p.revents << ")";
    }
}

TEST(TestNet, ServersGreet)
{
    RequireTestNet();
    struct Case
    {
        QString address;
        int port;
    };
    const Case cases[] = {{testnet::kSrv1Address, 21}, {testnet::kSrv2Address, 21},  {testnet::kEndlessAddress, 21},
                          {testnet::kSrv1Address, 25}, {testnet::kSrv1Address, 587}, {testnet::kSrv1Address, 2587}};
    for (const Case& c : cases) {
        const std::string greeting = Greeting(c.address, c.port);
        // The space after 220 demands a single-line greeting. A multi-line "220-" greeting fails
        // here.
        EXPECT_EQ(greeting.substr(0, 4), "220 ") << c.address.toStdString() << ":" << c.port << " said " << greeting;
    }
}

TEST(TestNet, SmtpOffersAuthInClearOnlyOnPort25)
{
    RequireTestNet();
    const std::string plain = SmtpCapabilities(testnet::kSmtpPort);
    // The "250-" prefix places AUTH on a continuation line of the EHLO answer, before its final
    // line.
    EXPECT_NE(plain.find("250-AUTH LOGIN PLAIN"), std::string::npos) << plain;
    const std::string submission = SmtpCapabilities(testnet::kSmtpStartTlsPort);
    EXPECT_NE(submission.find("STARTTLS"), std::string::npos) << submission;
    // Searches the whole answer, so AUTH in any form on the submission port fails the test.
    EXPECT_EQ(submission.find("AUTH"), std::string::npos) << submission;
}

TEST(TestNet, NetbiosNameAnswersUnicastAndBroadcast)
{
    RequireTestNet();
    const QByteArray name = testnet::kSrv1NetbiosName.toLatin1();
    EXPECT_TRUE(NetbiosNameAnswered(testnet::kSrv1Address, name, false));
    EXPECT_TRUE(NetbiosNameAnswered(testnet::kBroadcastAddress, name, true));
    // Fails if the server gives a positive answer for a name it does not hold. Silence and an
    // error code both count as unanswered.
    EXPECT_FALSE(NetbiosNameAnswered(testnet::kSrv1Address, "NOSUCHHOST", false));
}

TEST(TestNet, ClientHasNoWayOut)
{
    RequireTestNet();
    // Routes of the namespace: no default route, so only 198.18.0.0/16, the link 198.19.0.0/20 (and loopback) can be
    // reached.
    QFile routes(u"/proc/net/route"_s);
    ASSERT_TRUE(routes.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = routes.readAll().split('\n');
    int count = 0;
    // Starts at 1 to skip the column header of /proc/net/route.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified turns the tab-separated columns into single spaces, so split(' ') yields the
        // fields. Short lines, such as the empty one after the final newline, are skipped below.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        ++count;
        // Field 1 is the destination in hex. All zeros marks a default route.
        EXPECT_NE(fields[1], "00000000") << "default route on " << fields[0].toStdString();
    }
    EXPECT_EQ(count, 3); // 198.18.0.0/24 and 198.19.0.0/20 on-link, 198.18.0.0/16 via the router

    QFile range(u"/proc/sys/net/ipv4/ping_group_range"_s);
    ASSERT_TRUE(range.open(QIODevice::ReadOnly));
    // This range lets every group open ICMP datagram sockets, so ping works without privileges
    // inside the namespace.
    EXPECT_EQ(range.readAll().simplified(), "0 2147483647");
}

TEST(TestNet, HostsFileNamesTheServersAndOtherNamesFailFast)
{
    RequireTestNet();
    struct Case
    {
        const char* name;
        const char* address; // nullptr: the lookup fails
    };
    const Case cases[] = {{"srv1.testnet", "198.18.0.2"},
                          {"srv1", "198.18.0.2"},
                          {"srv2.testnet", "198.18.0.3"},
                          {"nothing-here.testnet", nullptr}};
    for (const Case& c : cases) {
        addrinfo hints{};
        // IPv4 only, so every result holds a sockaddr_in and the cast below matches it.
        hints.ai_family = AF_INET;
        addrinfo* result = nullptr;
        const auto started = std::chrono::steady_clock::now();
        const int rc = ::getaddrinfo(c.name, nullptr, &hints, &result);
        const auto took = std::chrono::steady_clock::now() - started;
        if (c.address == nullptr) {
            EXPECT_NE(rc, 0) << c.name;
            // No DNS server in the client: a failed lookup must not hold a test for the resolver's time-outs.
            EXPECT_LT(took, std::chrono::seconds(2)) << c.name;
        } else {
            ASSERT_EQ(rc, 0) << c.name << ": " << gai_strerror(rc);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
            EXPECT_STREQ(text, c.address) << c.name;
        }
        // result starts as nullptr, so a failed lookup that leaves it untouched frees nothing.
        if (result != nullptr)
            ::freeaddrinfo(result);
    }
}

TEST(TestNet, AccessorsNameTheServedFolders)
{
    RequireTestNet();
    // The accented, Japanese and Cyrillic names check that the served folders keep non-ASCII file
    // names intact on disk.
    const QString files[] = {
        testnet::ShareDir(u"Public"_s) + u"/Café/été.txt"_s,
        testnet::ShareDir(u"Public"_s) + u"/日本/ファイル.txt"_s,
        testnet::ShareDir(u"Admin$"_s) + u"/admin.txt"_s,
        testnet::ShareDir(u"Private"_s) + u"/secret.txt"_s,
        testnet::FtpAnonymousHome(1) + u"/pub/Документы/отчёт.txt"_s,
        testnet::FtpAnonymousHome(2) + u"/pub/sub1/sub2/sub3/deep.txt"_s,
        testnet::FtpUserHome(2) + u"/private.txt"_s,
        testnet::SmtpCertificate(),
        testnet::SmtpReplacedCertificate(),
    };
    for (const QString& f : files)
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    EXPECT_TRUE(QFileInfo(testnet::MailDir()).isDir());
}
