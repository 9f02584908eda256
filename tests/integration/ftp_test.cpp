// FTP sessions, listings and downloads against the test network's pyftpdlib servers.

#include "discovery/ftpaccess.h"
#include "ftpsessions.h"
#include "monitor/foldercheck.h"
#include "platform/curlurl.h"
#include "platform/ftpclient.h"
#include "testnet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ftptest;

namespace {

// Builds the named-user login from the test network's credentials; unlike Anonymous, which leaves
// user and password unset, this one can see that user's own home (private.txt, the loop folders,
// the big download).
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
    // Checks only the first segment after `root`: with root "/pub/" and path "/pub/N/a/", mid
    // gives "N/a/" and section gives "N". For a path equal to `root`, that segment is empty.
    return path.startsWith(root) && testnet::IsScratchName(path.mid(root.size()).section(u'/', 0, 0));
}

// Every file below `root`, by full path, with the walk's failures; other tests' scratch folders left out.
QSet<QString> WalkFiles(FtpSession& session, const QString& root, QStringList* failed = nullptr)
{
    QSet<QString> files;
    // The callback answers true in every case. Scratch folders are passed over only in that their
    // entries are not collected, and a folder that could not be listed is still reported through
    // `failed`.
    WalkFtpTree(session, root, [&](const QString& path, const QList<FtpEntry>& entries, bool listed) {
        if (InScratchFolder(root, path))
            return true;
        if (!listed && failed)
            failed->append(path);
        for (const FtpEntry& entry : entries) {
            // Only files are collected, named by `path` plus entry name, so `path` is expected to
            // end in '/', as "/pub/" does.
            if (!entry.isFolder)
                files.insert(path + entry.name);
        }
        return true;
    });
    return files;
}

// The exact set each server must yield for an anonymous walk of "/pub/". Folders never appear in
// it, and nesting, spaces, accented and Cyrillic names each have one file.
const QSet<QString> kPubFiles = {
    u"/pub/readme.txt"_s,
    u"/pub/folder with spaces/inner/file.txt"_s,
    u"/pub/Caf\u00E9/\u00E9t\u00E9.txt"_s,
    u"/pub/\u0414\u043E\u043A\u0443\u043C\u0435\u043D\u0442\u044B/\u043E\u0442\u0447\u0451\u0442.txt"_s,
    u"/pub/sub1/sub2/sub3/deep.txt"_s,
};

// The parameter is the passive flag handed to User() or Anonymous(), so each test runs once
// passive and once active.
class FtpNet : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { RequireTestNet(); }
};

} // namespace

TEST_P(FtpNet, AnonymousWalkOfNestedFoldersWithSpacesAndNonLatinNames)
{
    const bool passive = GetParam();
    // One server is reached by address and the other by host name, so the name lookup path is
    // exercised as well.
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
    // The expected size and time come from the file on disk in the anonymous home of server 1, not
    // from fixed numbers.
    const QFileInfo onDisk(testnet::FtpAnonymousHome(1) + u"/pub/readme.txt"_s);
    ASSERT_TRUE(onDisk.exists());
    EXPECT_EQ(readme->size, onDisk.size());
    // The server reports UTC; the entry is the same instant, as a local time.
    EXPECT_EQ(readme->lastWrite.timeSpec(), Qt::LocalTime);
    // Comparing seconds since the epoch makes the check independent of the machine's time zone.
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
    // A checked-at time of epoch 0 makes every file count as new. Each result is the given URL
    // prefix followed by the file's path.
    ASSERT_TRUE(ListNewFtpFiles(*session, u"/loop/"_s, u"ftp://srv1"_s, QDateTime::fromSecsSinceEpoch(0), &found));
    EXPECT_EQ(found, (QStringList{u"ftp://srv1/loop/a.txt"_s, u"ftp://srv1/loop/sub/b.txt"_s}));
}

// Names the instances "Passive" and "Active" from the boolean parameter.
INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpNet, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST(FtpNetSession, RefusedLoginGivesNoSessionAndLeavesNothingOpen)
{
    RequireTestNet();
    // Taken before both refused logins and compared at the end, so a socket left open by either
    // attempt shows up.
    const int before = OpenDescriptors();
    FtpLogin wrong = User();
    wrong.password = u"not-the-password"_s;
    QString error;
    // pyftpdlib answers a wrong password only after a pause of its own (3 s).
    const FtpTimeouts patient{2000, 6000};
    EXPECT_FALSE(FtpClient::Open(testnet::kSrv1Address, 21, wrong, patient, &error));
    EXPECT_TRUE(error.startsWith(u"login refused: 530"_s)) << error.toStdString();
    // The error text may quote the server's reply but must never echo the password.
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
    // A 550 for a missing folder fails only that listing: entries stay empty and the same session
    // lists "/pub/sub1/" next.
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
    // The file is given a scratch name because the user's home is shared with the other tests.
    const QString bigName = testnet::ScratchName(u"big-download"_s) + u".bin"_s;
    // Removed however the test ends: the home is shared with the other tests.
    const auto removeBig = qScopeGuard([&] { QFile::remove(home + u'/' + bigName); });
    // An 8 MiB non-zero pattern, so a misplaced or missing piece changes the content. For example,
    // byte 40 is 280 % 251 = 29.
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
        // The progress callback records the last (done, total) pair and always continues. After
        // success, both must equal the full 8 MiB.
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
        // An empty file stands for an older copy under the target name. A cancelled download must
        // leave it at size 0.
        ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
        EXPECT_FALSE(again->Download(
            u"/"_s + bigName, target, [](qint64 done, qint64) { return done == 0; }, &error));
        EXPECT_EQ(error, u"cancelled"_s);
        EXPECT_EQ(QFileInfo(target).size(), 0);
        // Hidden files are included, so a leftover partial file of any name would fail this check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"copy.bin"_s}));
        QFile::remove(target);
        // A missing file: no target at all.
        auto third = FtpClient::Open(testnet::kSrv1Address, 21, User(passive));
        ASSERT_TRUE(third);
        // The target was removed just before, so an empty folder shows that a failed download
        // creates no file.
        EXPECT_FALSE(third->Download(u"/no-such-file.bin"_s, target, {}, &error));
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(FtpNetUrl, ExistsAndDownloadUseTheScannerLogin)
{
    RequireTestNet();
    const QString server = testnet::kSrv1Address;
    // The non-Latin path must be encoded correctly for the check to find it. The next check also
    // covers an active-mode login.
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
    // A refused anonymous download must not create the target file.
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
    // Space, '#', '?', ';' and '=' in the path are percent-encoded, and 'é' becomes its UTF-8
    // bytes %C3%A9. A bare host gains a trailing '/'. Addresses carrying credentials, and UNC
    // paths, give an empty result.
    EXPECT_EQ(EncodeFtpUrl(u"ftp://198.18.0.100/pub/a b#c?d;type=a.txt"_s),
              QByteArray("ftp://198.18.0.100/pub/a%20b%23c%3Fd%3Btype%3Da.txt"));
    EXPECT_EQ(EncodeFtpUrl(u"ftp://host/Caf\u00E9/"_s), QByteArray("ftp://host/Caf%C3%A9/"));
    EXPECT_EQ(EncodeFtpUrl(u"ftp://host"_s), QByteArray("ftp://host/"));
    EXPECT_EQ(EncodeFtpUrl(u"ftp://user:pw@host/x"_s), QByteArray());
    EXPECT_EQ(EncodeFtpUrl(u"\\\\host\\share\\"_s), QByteArray());
}
