// FTP faults from tiny scripted servers on 127.0.0.1, those a real server will not show on demand: silence, listings
// broken off or dripping, servers without MLSD, lost connections, Stop during a login or a listing, stalled downloads.

#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "ftpsessions.h"
#include "monitor/foldercheck.h"
#include "platform/ftpclient.h"
#include "scriptedftp.h"
#include "support/fakenetwork.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ftptest;

namespace {

const FtpTimeouts kShort{2000, 2000};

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
