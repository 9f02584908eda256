// Guards the bad host of the test network (see testnet.h): the stalling and the endless endpoints behave as
// described, so that the tests of stalls and endless walks test what they mean to.
#include "rawsocket.h"
#include "testnet.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace rawsocket;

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
