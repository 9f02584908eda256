// Guards the test network itself: every net test relies on these properties, so a fault in the set-up shows here
// first and by name, instead of as puzzling failures elsewhere.
#include "testnet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Closes the descriptor when the test leaves, also on a failed assertion.
struct Socket
{
    int fd = -1;
    explicit Socket(int type) : fd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

sockaddr_in AddressOf(const QString& address, int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.toLatin1().constData(), &sa.sin_addr);
    return sa;
}

enum class Outcome
{
    Connected,
    Refused,
    Silent,
    OtherError
};

const char* Name(Outcome o)
{
    switch (o) {
    case Outcome::Connected:
        return "connected";
    case Outcome::Refused:
        return "refused";
    case Outcome::Silent:
        return "no answer";
    case Outcome::OtherError:
        return "other error";
    }
    return "?";
}

Outcome TcpConnect(Socket& s, const QString& address, int port, int timeoutMs)
{
    const sockaddr_in sa = AddressOf(address, port);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0)
        return Outcome::Connected;
    if (errno != EINPROGRESS)
        return errno == ECONNREFUSED ? Outcome::Refused : Outcome::OtherError;
    pollfd p{s.fd, POLLOUT, 0};
    if (::poll(&p, 1, timeoutMs) == 0)
        return Outcome::Silent;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0)
        return Outcome::Connected;
    return error == ECONNREFUSED ? Outcome::Refused : Outcome::OtherError;
}

// Reads from a connected socket until `until` appears or the time is up.
std::string ReadUntil(const Socket& s, const std::string& until, int timeoutMs)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.find(until) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{s.fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[1024];
        const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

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
    if (ReadUntil(s, "\r\n", 2000).rfind("220", 0) != 0)
        return {};
    const std::string ehlo = "EHLO client.testnet\r\n";
    if (::send(s.fd, ehlo.data(), ehlo.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ehlo.size()))
        return {};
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
    const QByteArray padded = name.leftJustified(15, ' ') + '\x20';
    query += '\x20';
    for (char c : padded) {
        query += char('A' + ((uchar(c) >> 4) & 0x0F));
        query += char('A' + (uchar(c) & 0x0F));
    }
    query += QByteArray::fromHex("0000200001");

    Socket s(SOCK_DGRAM);
    const int on = 1;
    ::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in to = AddressOf(address, 137);
    if (::sendto(s.fd, query.constData(), size_t(query.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        query.size())
        return false;
    pollfd p{s.fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0)
        return false;
    unsigned char reply[512];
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
        EXPECT_EQ(greeting.substr(0, 4), "220 ") << c.address.toStdString() << ":" << c.port << " said " << greeting;
    }
}

TEST(TestNet, SmtpOffersAuthInClearOnlyOnPort25)
{
    RequireTestNet();
    const std::string plain = SmtpCapabilities(testnet::kSmtpPort);
    EXPECT_NE(plain.find("250-AUTH LOGIN PLAIN"), std::string::npos) << plain;
    const std::string submission = SmtpCapabilities(testnet::kSmtpStartTlsPort);
    EXPECT_NE(submission.find("STARTTLS"), std::string::npos) << submission;
    EXPECT_EQ(submission.find("AUTH"), std::string::npos) << submission;
}

TEST(TestNet, NetbiosNameAnswersUnicastAndBroadcast)
{
    RequireTestNet();
    const QByteArray name = testnet::kSrv1NetbiosName.toLatin1();
    EXPECT_TRUE(NetbiosNameAnswered(testnet::kSrv1Address, name, false));
    EXPECT_TRUE(NetbiosNameAnswered(testnet::kBroadcastAddress, name, true));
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
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        ++count;
        EXPECT_NE(fields[1], "00000000") << "default route on " << fields[0].toStdString();
    }
    EXPECT_EQ(count, 3); // 198.18.0.0/24 and 198.19.0.0/20 on-link, 198.18.0.0/16 via the router

    QFile range(u"/proc/sys/net/ipv4/ping_group_range"_s);
    ASSERT_TRUE(range.open(QIODevice::ReadOnly));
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
        if (result != nullptr)
            ::freeaddrinfo(result);
    }
}

TEST(TestNet, AccessorsNameTheServedFolders)
{
    RequireTestNet();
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

namespace {

// What arrived on each socket within the time: the bytes, and whether the peer closed.
struct Received
{
    std::string bytes;
    bool closed = false;
};

std::vector<Received> Collect(const std::vector<const Socket*>& sockets, int ms)
{
    std::vector<Received> got(sockets.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || std::all_of(got.begin(), got.end(), [](const Received& r) { return r.closed; }))
            return got;
        std::vector<pollfd> polls;
        for (size_t i = 0; i < sockets.size(); ++i)
            polls.push_back({got[i].closed ? -1 : sockets[i]->fd, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), static_cast<int>(left)) <= 0)
            continue;
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (polls[i].revents == 0)
                continue;
            char buffer[1024];
            const ssize_t n = ::recv(sockets[i]->fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                got[i].closed = true;
            else
                got[i].bytes.append(buffer, static_cast<size_t>(n));
        }
    }
}

// A bare FTP conversation, one command and its one-line reply at a time; every wait bounded.
class RawFtp
{
public:
    RawFtp(const QString& address, int port) : address_(address)
    {
        if (TcpConnect(control_, address, port, 2000) == Outcome::Connected)
            greeting_ = ReadUntil(control_, "\r\n", 2000);
    }
    const std::string& greeting() const { return greeting_; }

    std::string Command(const std::string& command)
    {
        const std::string line = command + "\r\n";
        if (::send(control_.fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return {};
        return ReadUntil(control_, "\r\n", 3000);
    }

    bool LogIn() { return Command("USER anonymous").rfind("331", 0) == 0 && Command("PASS x").rfind("230", 0) == 0; }

    // PASV, then the data connection to the port it names (on the server's own address).
    bool OpenData(Socket& data)
    {
        const std::string reply = Command("PASV");
        int h1, h2, h3, h4, p1, p2;
        const size_t open = reply.find('(');
        if (reply.rfind("227", 0) != 0 || open == std::string::npos ||
            std::sscanf(reply.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &h1, &h2, &h3, &h4, &p1, &p2) != 6)
            return false;
        return TcpConnect(data, address_, p1 * 256 + p2, 2000) == Outcome::Connected;
    }

private:
    QString address_;
    Socket control_{SOCK_STREAM};
    std::string greeting_;
};

} // namespace

TEST(TestNet, StallEndpointAcceptsSmbAndNeverAnswers)
{
    RequireTestNet();
    Socket s445(SOCK_STREAM);
    Socket s139(SOCK_STREAM);
    ASSERT_EQ(TcpConnect(s445, testnet::kStallAddress, 445, 2000), Outcome::Connected);
    ASSERT_EQ(TcpConnect(s139, testnet::kStallAddress, 139, 2000), Outcome::Connected);
    // The start of an SMB negotiation and of a NetBIOS session request: a real server answers either at once.
    const std::string negotiate("\x00\x00\x00\x24\xfeSMB\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                40);
    const std::string session("\x81\x00\x00\x44", 4);
    ASSERT_EQ(::send(s445.fd, negotiate.data(), negotiate.size(), MSG_NOSIGNAL), ssize_t(negotiate.size()));
    ASSERT_EQ(::send(s139.fd, session.data(), session.size(), MSG_NOSIGNAL), ssize_t(session.size()));
    const std::vector<Received> got = Collect({&s445, &s139}, 2000);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].bytes.empty()) << (i ? "139" : "445") << " answered " << got[i].bytes.size() << " bytes";
        EXPECT_FALSE(got[i].closed) << (i ? "139" : "445") << " closed the connection";
    }
}

TEST(TestNet, DripShareListsWithoutEnd)
{
    RequireTestNet();
    QProcess smbclient;
    // Line-buffered, so the entries show as they come.
    smbclient.start(u"stdbuf"_s, {u"-oL"_s, u"smbclient"_s, u"--configfile=/dev/null"_s, u"-N"_s,
                                  u"//"_s + testnet::kEndlessAddress + u'/' + testnet::kDripShare, u"-c"_s,
                                  u"ls "_s + testnet::kDripFolder + u"/*"_s});
    ASSERT_TRUE(smbclient.waitForStarted(5000));
    QByteArray output;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 5000 && smbclient.state() == QProcess::Running) {
        smbclient.waitForReadyRead(int(std::max<qint64>(1, 5000 - elapsed.elapsed())));
        output += smbclient.readAllStandardOutput();
    }
    const bool stillListing = smbclient.state() == QProcess::Running;
    smbclient.kill();
    smbclient.waitForFinished(5000);
    const qsizetype entries = output.count("  entry-");
    // Far more entries than the folder holds, and no end in sight: the listing goes round and round.
    EXPECT_GT(entries, 5 * testnet::kDripFolderFiles) << output.left(2000).toStdString();
    EXPECT_TRUE(stillListing) << output.right(2000).toStdString();
}

TEST(TestNet, DripFtpSendsAByteEveryFewSeconds)
{
    RequireTestNet();
    // The listing port: greeting and login at once, then the listing's data a byte at a time, never ending.
    RawFtp ftp(testnet::kStallAddress, testnet::kDripFtpPort);
    ASSERT_EQ(ftp.greeting().substr(0, 4), "220 ") << ftp.greeting();
    ASSERT_TRUE(ftp.LogIn());
    EXPECT_EQ(ftp.Command("CWD /any/folder/at/all").substr(0, 3), "250");
    Socket data(SOCK_STREAM);
    ASSERT_TRUE(ftp.OpenData(data));
    EXPECT_EQ(ftp.Command("MLSD").substr(0, 3), "150");
    // The greeting port, at the same time: its greeting drips too.
    Socket greeting(SOCK_STREAM);
    ASSERT_EQ(TcpConnect(greeting, testnet::kStallAddress, testnet::kDripGreetingFtpPort, 2000), Outcome::Connected);

    const int window = 2 * testnet::kDripIntervalMs + testnet::kDripIntervalMs / 2;
    const std::vector<Received> got = Collect({&data, &greeting}, window);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i ? "greeting" : "listing data");
        // A byte at once and one every interval: 3 in the window, give or take one for a slow machine.
        EXPECT_GE(got[i].bytes.size(), 2u) << got[i].bytes;
        EXPECT_LE(got[i].bytes.size(), 4u) << got[i].bytes;
        EXPECT_FALSE(got[i].closed);
    }
    EXPECT_EQ(got[0].bytes, std::string("type").substr(0, got[0].bytes.size()));
    EXPECT_EQ(got[1].bytes, std::string("220-").substr(0, got[1].bytes.size()));
}

TEST(TestNet, InventingFtpListsASubfolderAtDepth10)
{
    RequireTestNet();
    RawFtp ftp(testnet::kEndlessAddress, 21);
    ASSERT_EQ(ftp.greeting().substr(0, 4), "220 ") << ftp.greeting();
    ASSERT_TRUE(ftp.LogIn());
    std::string path;
    for (int depth = 0; depth < 10; ++depth)
        path += '/' + testnet::kInventedFolders[depth % 3].toStdString();
    EXPECT_EQ(ftp.Command("CWD " + path).substr(0, 3), "250") << path;
    EXPECT_EQ(ftp.Command("CWD /sub1/nothing").substr(0, 3), "550");
    EXPECT_EQ(ftp.Command("CWD " + path).substr(0, 3), "250") << path;
    Socket data(SOCK_STREAM);
    ASSERT_TRUE(ftp.OpenData(data));
    EXPECT_EQ(ftp.Command("MLSD").substr(0, 1), "1"); // 125 or 150: the listing comes
    const Received listing = Collect({&data}, 5000)[0];
    EXPECT_TRUE(listing.closed);
    std::vector<std::string> names;
    std::string line;
    for (char c : listing.bytes) {
        if (c != '\n') {
            line += c;
            continue;
        }
        const size_t blank = line.find(' ');
        const std::string facts = line.substr(0, blank);
        const std::string name = line.substr(blank + 1, line.size() - blank - 2); // without "\r"
        const bool folder = facts.find("type=dir;") != std::string::npos;
        EXPECT_NE(facts.find("unique="), std::string::npos) << line;
        names.push_back((folder ? "dir " : "file ") + name);
        line.clear();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"dir sub1", "dir sub2", "dir sub3", "file file.txt"})) << listing.bytes;
}
