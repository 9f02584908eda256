// FTP sessions, listings and downloads against the test network's pyftpdlib servers, and against tiny scripted
// servers on 127.0.0.1 for the faults a real server will not show on demand.

#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "monitor/foldercheck.h"
#include "platform/curlurl.h"
#include "platform/ftpclient.h"
#include "support/fakenetwork.h"
#include "testnet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const FtpTimeouts kShort{2000, 2000};

int OpenDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

FtpLogin Anonymous(bool passive = true)
{
    FtpLogin login;
    login.passive = passive;
    return login;
}

FtpLogin User(bool passive = true)
{
    FtpLogin login;
    login.user = testnet::kFtpUser;
    login.password = testnet::kFtpPassword;
    login.passive = passive;
    return login;
}

// Whether `path` lies in a folder that another test added below `root` for a while (see testnet::ScratchName).
bool InScratchFolder(const QString& root, const QString& path)
{
    return path.startsWith(root) && testnet::IsScratchName(path.mid(root.size()).section(u'/', 0, 0));
}

// Every file below `root`, by full path, with the walk's failures; other tests' scratch folders left out.
QSet<QString> WalkFiles(FtpSession& session, const QString& root, QStringList* failed = nullptr)
{
    QSet<QString> files;
    WalkFtpTree(session, root, [&](const QString& path, const QList<FtpEntry>& entries, bool listed) {
        if (InScratchFolder(root, path))
            return true;
        if (!listed && failed)
            failed->append(path);
        for (const FtpEntry& entry : entries) {
            if (!entry.isFolder)
                files.insert(path + entry.name);
        }
        return true;
    });
    return files;
}

const QSet<QString> kPubFiles = {
    u"/pub/readme.txt"_s,
    u"/pub/folder with spaces/inner/file.txt"_s,
    u"/pub/Caf\u00E9/\u00E9t\u00E9.txt"_s,
    u"/pub/\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B/\u043E\u0442\u0447\u0451\u0442.txt"_s,
    u"/pub/sub1/sub2/sub3/deep.txt"_s,
};

class FtpNet : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { RequireTestNet(); }
};

} // namespace

TEST_P(FtpNet, AnonymousWalkOfNestedFoldersWithSpacesAndNonLatinNames)
{
    const bool passive = GetParam();
    for (const QString& server : {testnet::kSrv1Address, testnet::kSrv2HostName}) {
        SCOPED_TRACE(server.toStdString());
        QString error;
        auto session = FtpClient::Open(server, 21, Anonymous(passive), {}, &error);
        ASSERT_TRUE(session) << error.toStdString();
        EXPECT_TRUE(session->usesMlsd());
        QStringList failed;
        EXPECT_EQ(WalkFiles(*session, u"/pub/"_s, &failed), kPubFiles);
        EXPECT_TRUE(failed.isEmpty()) << failed.join(u", "_s).toStdString();
    }
}

TEST_P(FtpNet, EntriesCarryKindAndTheFilesTimeInLocalTime)
{
    auto session = FtpClient::Open(testnet::kSrv1Address, 21, Anonymous(GetParam()));
    ASSERT_TRUE(session);
    QList<FtpEntry> root;
    ASSERT_TRUE(session->ListFolder(u"/"_s, &root));
    const auto pubFolder = std::find_if(root.begin(), root.end(), [](const FtpEntry& e) { return e.name == u"pub"_s; });
    ASSERT_NE(pubFolder, root.end());
    EXPECT_TRUE(pubFolder->isFolder);

    QList<FtpEntry> pub;
    ASSERT_TRUE(session->ListFolder(u"/pub/"_s, &pub));
    const auto readme =
        std::find_if(pub.begin(), pub.end(), [](const FtpEntry& e) { return e.name == u"readme.txt"_s; });
    ASSERT_NE(readme, pub.end());
    EXPECT_FALSE(readme->isFolder);
    const QFileInfo onDisk(testnet::FtpAnonymousHome(1) + u"/pub/readme.txt"_s);
    ASSERT_TRUE(onDisk.exists());
    EXPECT_EQ(readme->size, onDisk.size());
    // The server reports UTC; the entry is the same instant, as a local time.
    EXPECT_EQ(readme->lastWrite.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(readme->lastWrite.toSecsSinceEpoch(), onDisk.lastModified().toSecsSinceEpoch());
}

TEST_P(FtpNet, UserLoginSeesItsOwnHome)
{
    QString error;
    auto session = FtpClient::Open(testnet::kSrv1Address, 21, User(GetParam()), {}, &error);
    ASSERT_TRUE(session) << error.toStdString();
    QList<FtpEntry> entries;
    ASSERT_TRUE(session->ListFolder(u"/"_s, &entries));
    QStringList names;
    for (const FtpEntry& e : entries)
        names.append(e.name);
    EXPECT_TRUE(names.contains(u"private.txt"_s)) << names.join(u", "_s).toStdString();
}

TEST_P(FtpNet, ACheckOfALinkLoopEndsAndFindsEachFileOnce)
{
    QString error;
    auto session = FtpClient::Open(testnet::kSrv1Address, 21, User(GetParam()), {}, &error);
    ASSERT_TRUE(session) << error.toStdString();
    // "/loop/sub/up/" is "/loop/" again, "/loop/sub/again/" is "/loop/sub/": each is walked once, by its "unique" fact.
    QStringList found;
    ASSERT_TRUE(ListNewFtpFiles(*session, u"/loop/"_s, u"ftp://srv1"_s, QDateTime::fromSecsSinceEpoch(0), &found));
    EXPECT_EQ(found, (QStringList{u"ftp://srv1/loop/a.txt"_s, u"ftp://srv1/loop/sub/b.txt"_s}));
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpNet, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST(FtpNetSession, RefusedLoginGivesNoSessionAndLeavesNothingOpen)
{
    RequireTestNet();
    const int before = OpenDescriptors();
    FtpLogin wrong = User();
    wrong.password = u"not-the-password"_s;
    QString error;
    // pyftpdlib answers a wrong password only after a pause of its own (3 s).
    const FtpTimeouts patient{2000, 6000};
    EXPECT_FALSE(FtpClient::Open(testnet::kSrv1Address, 21, wrong, patient, &error));
    EXPECT_TRUE(error.startsWith(u"login refused: 530"_s)) << error.toStdString();
    EXPECT_FALSE(error.contains(wrong.password));
    // The connector (ConnectFtp) answers the same way.
    PlatformFtpConnector connector(patient);
    EXPECT_FALSE(connector.ConnectFtp(testnet::kSrv1Address, wrong));
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(FtpNetSession, MissingFolderFailsAndTheSessionGoesOn)
{
    RequireTestNet();
    PlatformFtpConnector connector;
    auto session = connector.ConnectFtp(testnet::kSrv1Address, Anonymous());
    ASSERT_TRUE(session);
    QList<FtpEntry> entries;
    QString error;
    EXPECT_FALSE(session->ListFolder(u"/pub/no such folder/"_s, &entries, &error));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_TRUE(error.contains(u"550"_s)) << error.toStdString();
    EXPECT_TRUE(session->ListFolder(u"/pub/sub1/"_s, &entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, u"sub2"_s);
}

TEST(FtpNetSession, DownloadAndCancelledDownload)
{
    RequireTestNet();
    const QString home = testnet::FtpUserHome(1);
    const QString bigName = testnet::ScratchName(u"big-download"_s) + u".bin"_s;
    // Removed however the test ends: the home is shared with the other tests.
    const auto removeBig = qScopeGuard([&] { QFile::remove(home + u'/' + bigName); });
    QByteArray big(8 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    {
        QFile file(home + u'/' + bigName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(big), big.size());
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        auto session = FtpClient::Open(testnet::kSrv1Address, 21, User(passive));
        ASSERT_TRUE(session);
        const QString target = dir.filePath(u"copy.bin"_s);
        qint64 lastDone = -1;
        qint64 seenTotal = 0;
        QString error;
        ASSERT_TRUE(session->Download(
            u"/"_s + bigName, target,
            [&](qint64 done, qint64 total) {
                lastDone = done;
                seenTotal = total;
                return true;
            },
            &error))
            << error.toStdString();
        QFile copy(target);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == big);
        EXPECT_EQ(lastDone, big.size());
        EXPECT_EQ(seenTotal, big.size());

        // Cancelled after the first piece: the older file under the target name stays as it was, nothing else.
        auto again = FtpClient::Open(testnet::kSrv1Address, 21, User(passive));
        ASSERT_TRUE(again);
        QFile::remove(target);
        ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
        EXPECT_FALSE(again->Download(
            u"/"_s + bigName, target, [](qint64 done, qint64) { return done == 0; }, &error));
        EXPECT_EQ(error, u"cancelled"_s);
        EXPECT_EQ(QFileInfo(target).size(), 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"copy.bin"_s}));
        QFile::remove(target);
        // A missing file: no target at all.
        auto third = FtpClient::Open(testnet::kSrv1Address, 21, User(passive));
        ASSERT_TRUE(third);
        EXPECT_FALSE(third->Download(u"/no-such-file.bin"_s, target, {}, &error));
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(FtpNetUrl, ExistsAndDownloadUseTheScannerLogin)
{
    RequireTestNet();
    const QString server = testnet::kSrv1Address;
    EXPECT_TRUE(UrlExists(u"ftp://"_s + server + u"/pub/Caf\u00E9/\u00E9t\u00E9.txt"_s, Anonymous()));
    EXPECT_TRUE(UrlExists(u"ftp://"_s + server + u"/pub/folder with spaces/inner/file.txt"_s, Anonymous(false)));
    EXPECT_FALSE(UrlExists(u"ftp://"_s + server + u"/pub/missing.txt"_s, Anonymous()));
    // private.txt is only in ftpuser's home: found with that login, not anonymously.
    EXPECT_TRUE(UrlExists(u"ftp://"_s + server + u"/private.txt"_s, User()));
    EXPECT_FALSE(UrlExists(u"ftp://"_s + server + u"/private.txt"_s, Anonymous()));

    QTemporaryDir dir;
    const QString target = dir.filePath(u"\u043E\u0442\u0447\u0451\u0442.txt"_s);
    QString error;
    const QString source =
        u"/pub/\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B/\u043E\u0442\u0447\u0451\u0442.txt"_s;
    ASSERT_TRUE(DownloadUrl(u"ftp://"_s + server + source, target, Anonymous(), {}, {}, &error)) << error.toStdString();
    QFile expected(testnet::FtpAnonymousHome(1) + source);
    QFile got(target);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly) && got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), expected.readAll());

    const QString refused = dir.filePath(u"private.txt"_s);
    EXPECT_FALSE(DownloadUrl(u"ftp://"_s + server + u"/private.txt"_s, refused, Anonymous()));
    EXPECT_FALSE(QFile::exists(refused));
    const QString cancelled = dir.filePath(u"cancelled.txt"_s);
    EXPECT_FALSE(DownloadUrl(
        u"ftp://"_s + server + u"/private.txt"_s, cancelled, User(), [](qint64, qint64) { return false; }, {}, &error));
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(FtpUrl, StoredAddressesBecomeEncodedUrls)
{
    EXPECT_EQ(EncodeFtpUrl(u"ftp://198.18.0.100/pub/a b#c?d;type=a.txt"_s),
              QByteArray("ftp://198.18.0.100/pub/a%20b%23c%3Fd%3Btype%3Da.txt"));
    EXPECT_EQ(EncodeFtpUrl(u"ftp://host/Caf\u00E9/"_s), QByteArray("ftp://host/Caf%C3%A9/"));
    EXPECT_EQ(EncodeFtpUrl(u"ftp://host"_s), QByteArray("ftp://host/"));
    EXPECT_EQ(EncodeFtpUrl(u"ftp://user:pw@host/x"_s), QByteArray());
    EXPECT_EQ(EncodeFtpUrl(u"\\\\host\\share\\"_s), QByteArray());
}

namespace {

// A scripted FTP server on 127.0.0.1 for one control connection; every wait of its thread is bounded.
class ScriptedServer
{
public:
    enum class Mode
    {
        Silent,
        CloseMidListing,
        SilentData,
        ListOnly,
        UnknownMlsd,
        MlsdWithoutPath,      // "MLSD path" is refused as a syntax error: CWD, then MLSD
        AbortedTransfer,      // the listing's data connection closes early and the transfer is reported aborted
        LosesConnectionInSub, // LIST only; listing "/sub/" ends the control connection without a word
        DripListing,          // the listing comes a byte every 250 ms, complete after 10 s
        DripDownload,         // RETR sends a byte every 100 ms, complete after 4 s
        SlowDownload          // RETR sends 256 bytes every 100 ms, complete after 1.5 s
    };

    // `raiseOnDrip` is set once the first slow byte has gone out.
    explicit ScriptedServer(Mode mode, std::atomic<bool>* raiseOnDrip = nullptr)
        : mode_(mode), raiseOnDrip_(raiseOnDrip)
    {
        listener_ = Listen(&port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    static int Listen(quint16* port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd, 4);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        *port = ntohs(address.sin_port);
        timeval tv{0, 200 * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv); // accept() wakes up to look at stop_
        return fd;
    }

    int Accept(int listener)
    {
        for (int i = 0; i < 50 && !stop_; ++i) { // at most 10 s
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0) {
                timeval tv{5, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                return fd;
            }
        }
        return -1;
    }

    static void Say(int fd, const char* text) { (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }

    // Sends `total` bytes in pieces of `piece`, one every `pauseMs`; false when the client went away first.
    bool Drip(int data, qsizetype total, qsizetype piece, int pauseMs)
    {
        const QByteArray listing = QByteArray("type=file;modify=20260304143705; one.txt\r\n").repeated(total / 40 + 1);
        for (qsizetype sent = 0; sent < total && !stop_; sent += piece) {
            if (::send(data, listing.constData() + sent, size_t(piece), MSG_NOSIGNAL) != piece)
                return false;
            if (raiseOnDrip_)
                *raiseOnDrip_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs)); // the server's own pace
        }
        return !stop_;
    }

    static QByteArray ReadCommand(int fd)
    {
        QByteArray line;
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line += c;
        return line.trimmed();
    }

    void Run()
    {
        const int control = Accept(listener_);
        if (control < 0)
            return;
        if (mode_ == Mode::Silent) {
            while (!stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::close(control);
            return;
        }
        Say(control, "220 scripted\r\n");
        int dataListener = -1;
        QByteArray cwd;
        for (int i = 0; i < 20; ++i) {
            QByteArray command = ReadCommand(control);
            if (command.isEmpty())
                break;
            if (command.startsWith("MLSD ") && mode_ == Mode::MlsdWithoutPath) {
                Say(control, "501 No arguments, please\r\n");
                ::close(dataListener);
                dataListener = -1;
                continue;
            }
            if (command.startsWith("MLSD ")) {
                cwd = command.mid(5);
                command = "MLSD";
            }
            if (command.startsWith("USER")) {
                Say(control, "230 in\r\n");
            } else if (command == "FEAT") {
                const bool listOnly = mode_ == Mode::ListOnly || mode_ == Mode::LosesConnectionInSub;
                Say(control, listOnly ? "211-Features:\r\n UTF8\r\n211 End\r\n"
                                      : "211-Features:\r\n MLST type*;modify*;\r\n211 End\r\n");
            } else if (command.startsWith("PASV")) {
                quint16 dataPort = 0;
                dataListener = Listen(&dataPort);
                Say(control, QByteArray("227 Entering Passive Mode (127,0,0,99," + QByteArray::number(dataPort >> 8) +
                                        ',' + QByteArray::number(dataPort & 0xFF) + ")\r\n")
                                 .constData());
            } else if (command == "MLSD" && mode_ == Mode::UnknownMlsd) {
                Say(control, "500 Command not understood\r\n");
                ::close(dataListener);
                dataListener = -1;
            } else if ((command == "MLSD" || command == "LIST") && mode_ == Mode::LosesConnectionInSub &&
                       cwd == "/sub/") {
                break;
            } else if (command == "MLSD" || command == "LIST") {
                const int data = Accept(dataListener);
                Say(control, "150 here it comes\r\n");
                if (mode_ == Mode::CloseMidListing) {
                    Say(data, "type=file;modify=20260304143705; one.txt\r\ntype=file;modi");
                    ::close(data);
                    break;
                }
                if (mode_ == Mode::AbortedTransfer) {
                    Say(data, "type=file;modify=20260304143705; one.txt\r\n");
                    ::close(data);
                    Say(control, "426 Connection closed; transfer aborted\r\n");
                    continue;
                }
                if (mode_ == Mode::DripListing) {
                    const bool whole = Drip(data, 40, 1, 250);
                    ::close(data);
                    if (whole)
                        Say(control, "226 done\r\n");
                    continue;
                }
                if (mode_ == Mode::SilentData) {
                    while (!stop_)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ::close(data);
                    break;
                }
                if (mode_ == Mode::MlsdWithoutPath) {
                    Say(data, "type=file;size=5;modify=20240102000000; old file.txt\r\n"
                              "type=dir;modify=20240102000000; sub\r\n");
                    ::close(data);
                    Say(control, "226 done\r\n");
                    continue;
                }
                Say(data, "total 2\r\n-rw-r--r-- 1 u g 5 Jan  2  2024 old file.txt\r\n"
                          "drwxr-xr-x 2 u g 4096 Jan  2  2024 sub\r\n"
                          "drwxr-xr-x 2 u g 4096 Jan  2  2024 caf\xE9\r\n");
                ::close(data);
                Say(control, "226 done\r\n");
            } else if (command.startsWith("SIZE ")) {
                Say(control, mode_ == Mode::DripDownload ? "213 40\r\n" : "213 3840\r\n");
            } else if (command.startsWith("RETR ")) {
                const int data = Accept(dataListener);
                Say(control, "150 here it comes\r\n");
                const bool whole = mode_ == Mode::DripDownload ? Drip(data, 40, 1, 100) : Drip(data, 3840, 256, 100);
                ::close(data);
                if (whole)
                    Say(control, "226 done\r\n");
            } else if (command.startsWith("CWD ")) {
                const QByteArray path = command.mid(4);
                cwd = path;
                Say(control, path == "/" || path == "/sub/" || path == "/caf\xE9/" ? "250 ok\r\n" : "550 no\r\n");
            } else if (command == "QUIT") {
                Say(control, "221 bye\r\n");
                break;
            } else {
                Say(control, "200 ok\r\n"); // OPTS, TYPE
            }
        }
        if (dataListener >= 0)
            ::close(dataListener);
        ::close(control);
    }

    Mode mode_;
    std::atomic<bool>* raiseOnDrip_ = nullptr;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST(FtpFaults, ServerThatAcceptsAndStaysSilentIsGivenUp)
{
    const int before = OpenDescriptors();
    {
        ScriptedServer server(ScriptedServer::Mode::Silent);
        QString error;
        EXPECT_FALSE(FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), {1000, 1000}, &error));
        EXPECT_EQ(error, u"the server did not answer in time"_s);
    }
    EXPECT_EQ(OpenDescriptors(), before); // both sides closed: ours by the client, the server's by its thread
}

// A listing that did not complete may have left out entries: it fails, a half listing is no listing, and the
// session ends, so a walk cannot go on as if the folder were empty.
TEST(FtpFaults, ListingBrokenOffFailsAndEndsTheSession)
{
    struct Case
    {
        const char* what;
        ScriptedServer::Mode mode;
        QString errorStart; // empty: any error
    };
    const Case cases[] = {{"connection closed mid-listing", ScriptedServer::Mode::CloseMidListing, QString()},
                          {"transfer aborted by the server", ScriptedServer::Mode::AbortedTransfer, u"426"_s}};
    for (const Case& c : cases) {
        ScriptedServer server(c.mode);
        auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), kShort);
        ASSERT_TRUE(session) << c.what;
        QList<FtpEntry> entries;
        QString error;
        EXPECT_FALSE(session->ListFolder(u"/"_s, &entries, &error)) << c.what;
        EXPECT_TRUE(error.startsWith(c.errorStart)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(entries.isEmpty()) << c.what;
        EXPECT_FALSE(session->IsOpen()) << c.what;
        EXPECT_FALSE(session->ListFolder(u"/"_s, &entries)) << c.what;
    }
}

TEST(FtpFaults, SilentDataConnectionIsGivenUp)
{
    ScriptedServer server(ScriptedServer::Mode::SilentData);
    auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), {1000, 1000});
    ASSERT_TRUE(session);
    QList<FtpEntry> entries;
    QString error;
    EXPECT_FALSE(session->ListFolder(u"/"_s, &entries, &error));
    EXPECT_EQ(error, u"the server did not answer in time"_s);
}

TEST(FtpFaults, ServerWithoutMlstIsListedWithListAndPasvAddressIsIgnored)
{
    // The scripted server's PASV reply names 127.0.0.99, where nothing listens (it stays on this machine); the data
    // connection must still go to 127.0.0.1.
    ScriptedServer server(ScriptedServer::Mode::ListOnly);
    auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), kShort);
    ASSERT_TRUE(session);
    EXPECT_FALSE(session->usesMlsd());
    QList<FtpEntry> entries;
    QString error;
    ASSERT_TRUE(session->ListFolder(u"/"_s, &entries, &error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, u"old file.txt"_s);
    EXPECT_EQ(entries[0].lastWrite, QDateTime(QDate(2024, 1, 2), QTime(23, 59, 59)));
    EXPECT_TRUE(entries[1].isFolder);
    // A name that is not UTF-8 reads as Latin-1 and is sent back to the server as the bytes it came as.
    EXPECT_EQ(entries[2].name, u"caf\u00E9"_s);
    EXPECT_TRUE(session->ListFolder(u"/caf\u00E9/"_s, &entries, &error)) << error.toStdString();
    EXPECT_FALSE(session->ListFolder(u"/missing/"_s, &entries, &error));
    EXPECT_TRUE(session->ListFolder(u"/sub/"_s, &entries, &error)) << error.toStdString();
    // A path holding a line break is never sent.
    EXPECT_FALSE(session->ListFolder(u"/a\r\nDELE x/"_s, &entries, &error));
    EXPECT_TRUE(session->IsOpen());
}

TEST(FtpFaults, ServerThatOffersMlstButRefusesMlsdIsListedWithList)
{
    ScriptedServer server(ScriptedServer::Mode::UnknownMlsd);
    auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), kShort);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->usesMlsd());
    QList<FtpEntry> entries;
    QString error;
    ASSERT_TRUE(session->ListFolder(u"/"_s, &entries, &error)) << error.toStdString();
    EXPECT_FALSE(session->usesMlsd());
    EXPECT_EQ(entries.size(), 3);
}

// MLSD names its folder; a server that refuses the name is asked with CWD first, for the rest of the session.
TEST(FtpFaults, ServerWhoseMlsdTakesNoPathIsListedAfterCwd)
{
    ScriptedServer server(ScriptedServer::Mode::MlsdWithoutPath);
    auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), kShort);
    ASSERT_TRUE(session);
    QList<FtpEntry> entries;
    QString error;
    for (const QString& folder : {u"/"_s, u"/sub/"_s}) {
        ASSERT_TRUE(session->ListFolder(folder, &entries, &error)) << error.toStdString();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[0].name, u"old file.txt"_s);
        EXPECT_TRUE(entries[1].isFolder);
    }
    EXPECT_TRUE(session->usesMlsd());
    EXPECT_FALSE(session->ListFolder(u"/missing/"_s, &entries, &error));
    EXPECT_TRUE(error.startsWith(u"cannot enter /missing/"_s)) << error.toStdString();
}

TEST(FtpFaults, CheckOfAWalkThatLosesTheConnectionIsNotAccessible)
{
    // The server lists "/" (a file newer than CheckedAt, then "sub" and "caf\u00E9") and goes away when "/sub/" is
    // listed. "/caf\u00E9/" is never listed, so the check must not count: CheckedAt would pass its files.
    ScriptedServer server(ScriptedServer::Mode::LosesConnectionInSub);
    PlatformFtpConnector connector(kShort, server.port());
    // Every host answers the echo; no names.
    testsupport::FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(u"127.0.0.1"_s);
    CheckRequest request;
    request.favoriteId = 1;
    request.title = u"Scripted"_s;
    request.folder = u"ftp://127.0.0.1/"_s;
    request.checkedAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    request.startedAt = QDateTime::currentDateTime();
    request.ftpLogin = Anonymous();
    const CheckResult result = CheckFavorite(request, CheckServices{&network, nullptr, &connector, nullptr});
    EXPECT_EQ(result.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(result.foundFiles.isEmpty()) << result.foundFiles.join(u", "_s).toStdString();
}

TEST(FtpFaults, ListingThatDripsEndsAtItsDeadlineAndEndsTheSession)
{
    // Each byte comes well inside the reply time-out: only a deadline on the listing as a whole ends it.
    ScriptedServer server(ScriptedServer::Mode::DripListing);
    FtpTimeouts timeouts = kShort;
    timeouts.listingMs = 2000;
    auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), timeouts);
    ASSERT_TRUE(session);
    QList<FtpEntry> entries;
    QString error;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(session->ListFolder(u"/"_s, &entries, &error));
    EXPECT_LT(elapsed.elapsed(), timeouts.listingMs + 1000);
    EXPECT_EQ(error, u"the listing of / took longer than 2 s"_s);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_FALSE(session->IsOpen());
}

TEST(FtpFaults, StopEndsAStalledListingAndTheCheckCountsAsNotAccessible)
{
    // The deadlines are far away; Stop comes with the first slow byte and must end the check within 2 s.
    std::atomic<bool> stop{false};
    ScriptedServer server(ScriptedServer::Mode::DripListing, &stop);
    PlatformFtpConnector connector(FtpTimeouts{30000, 30000, 60000}, server.port());
    // Every host answers the echo; no names.
    testsupport::FakeNetwork network;
    network.AnswersEveryHost().SetLocalAddress(u"127.0.0.1"_s);
    CheckRequest request;
    request.favoriteId = 1;
    request.title = u"Scripted"_s;
    request.folder = u"ftp://127.0.0.1/"_s;
    request.checkedAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    request.startedAt = QDateTime::currentDateTime();
    request.ftpLogin = Anonymous();
    QElapsedTimer elapsed;
    elapsed.start();
    const CheckResult result = CheckFavorite(request, CheckServices{&network, nullptr, &connector, &stop});
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_TRUE(stop);
    EXPECT_EQ(result.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(result.foundFiles.isEmpty());
}

TEST(FtpFaults, StopEndsAStalledListingOfTheScan)
{
    // Both ways the scan lists FTP folders: the root of a host, and the walk below one of its folders.
    const std::function<void(FtpConnector&, const StopQuery&)> steps[] = {
        [](FtpConnector& ftp, const StopQuery& stop) {
            EXPECT_EQ(ProbeFtpRoot(ftp, u"127.0.0.1"_s, Anonymous(), stop), QStringList{u"ftp://"_s});
        },
        [](FtpConnector& ftp, const StopQuery& stop) {
            TreeNode node;
            WalkFtpFolders(ftp, u"127.0.0.1"_s, u"sub"_s, Anonymous(), &node, stop);
            EXPECT_TRUE(node.children.empty());
        },
    };
    for (const auto& step : steps) {
        std::atomic<bool> stop{false};
        ScriptedServer server(ScriptedServer::Mode::DripListing, &stop);
        PlatformFtpConnector connector(FtpTimeouts{30000, 30000, 60000}, server.port());
        QElapsedTimer elapsed;
        elapsed.start();
        step(connector, [&stop] { return stop.load(); });
        EXPECT_LT(elapsed.elapsed(), 2000);
        EXPECT_TRUE(stop);
    }
}

TEST(FtpFaults, StopEndsALoginThatWaitsOnTheServer)
{
    // The server accepts and never greets; the deadlines are far away. Stop comes once the login has asked for it a
    // few times, that is once it waits on the server, and must end it within 2 s, in both ways the scan connects.
    const std::function<void(FtpConnector&, const StopQuery&)> steps[] = {
        [](FtpConnector& ftp, const StopQuery& stop) {
            EXPECT_TRUE(ProbeFtpRoot(ftp, u"127.0.0.1"_s, Anonymous(), stop).isEmpty());
        },
        [](FtpConnector& ftp, const StopQuery& stop) {
            TreeNode node;
            WalkFtpFolders(ftp, u"127.0.0.1"_s, u"sub"_s, Anonymous(), &node, stop);
            EXPECT_TRUE(node.children.empty());
        },
    };
    for (const auto& step : steps) {
        ScriptedServer server(ScriptedServer::Mode::Silent);
        PlatformFtpConnector connector(FtpTimeouts{30000, 30000, 60000}, server.port());
        // WalkFtpFolders asks once before it connects.
        std::atomic<int> asked{0};
        QElapsedTimer elapsed;
        elapsed.start();
        step(connector, [&asked] { return ++asked > 5; });
        EXPECT_LT(elapsed.elapsed(), 2000);
        EXPECT_GT(asked, 5);
    }
}

TEST(FtpFaults, DownloadThatStopsMovingEndsWhileASlowOneCompletes)
{
    struct Case
    {
        ScriptedServer::Mode mode;
        bool completes;
    };
    for (const Case& c :
         {Case{ScriptedServer::Mode::SlowDownload, true}, Case{ScriptedServer::Mode::DripDownload, false}}) {
        SCOPED_TRACE(c.completes ? "slow" : "dripping");
        ScriptedServer server(c.mode);
        FtpTimeouts timeouts = kShort;
        timeouts.stallMs = 1000; // the slow one runs past this more than once
        timeouts.stallBytes = 512;
        auto session = FtpClient::Open(u"127.0.0.1"_s, server.port(), Anonymous(), timeouts);
        ASSERT_TRUE(session);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(u"file.bin"_s);
        QString error;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(session->Download(u"/file.bin"_s, target, {}, &error), c.completes) << error.toStdString();
        EXPECT_EQ(QFileInfo(target).size(), c.completes ? 3840 : 0);
        EXPECT_EQ(session->IsOpen(), c.completes);
        if (!c.completes) {
            EXPECT_EQ(error, u"the download stopped moving"_s);
            EXPECT_LT(elapsed.elapsed(), timeouts.stallMs + 1000);
        }
    }
}
