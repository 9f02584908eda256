// The check of one favorite: the walk of its share or FTP folder, what it finds and how it ends.

#include "app/texts.h"
#include "checkfixture.h"
#include "monitor/foldercheck.h"
#include "support/fakeftp.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace checktest;

TEST_F(CheckTest, ShareSearchOrderHiddenSystemAndMasks)
{
    shares.Folder(
        u"\\\\10.0.0.1\\Public\\"_s,
        {
            ShareFolder(u"sub"_s),
            ShareFile(u"new.doc"_s).WrittenAt(At(10, 0, 0)),
            ShareFile(u"old.doc"_s).WrittenAt(At(9, 0, 0)),
            ShareFile(u"new.txt"_s).WrittenAt(At(10, 5, 0)), // mask
            ShareFolder(u"hs"_s).Hidden().System(),
            ShareFile(u"hidden.doc"_s).WrittenAt(At(10, 5, 0)).Hidden(),          // hidden alone counts for nothing
            ShareFile(u"hidsys.doc"_s).WrittenAt(At(10, 5, 0)).Hidden().System(), // hidden and system: passed over
            ShareFolder(u"hiddenonly"_s).Hidden(),
        });
    shares.Folder(u"\\\\10.0.0.1\\Public\\sub\\"_s, {ShareFile(u"deep.DOC"_s).WrittenAt(At(10, 1, 0))});
    shares.Folder(u"\\\\10.0.0.1\\Public\\hs\\"_s, {ShareFile(u"in.doc"_s).WrittenAt(At(10, 1, 0))});
    shares.Folder(u"\\\\10.0.0.1\\Public\\hiddenonly\\"_s, {ShareFile(u"x.doc"_s).WrittenAt(At(10, 1, 0))});

    const CheckResult r = CheckFavorite(Request(u"\\\\10.0.0.1\\Public"_s, u"*.doc"_s), services);
    EXPECT_EQ(r.outcome, CheckOutcome::Changed);
    EXPECT_EQ(r.host, u"10.0.0.1"_s);
    EXPECT_EQ(r.foundFiles,
              (QStringList{u"\\\\10.0.0.1\\Public\\new.doc"_s, u"\\\\10.0.0.1\\Public\\hidden.doc"_s,
                           u"\\\\10.0.0.1\\Public\\sub\\deep.DOC"_s, u"\\\\10.0.0.1\\Public\\hiddenonly\\x.doc"_s}));
}

TEST_F(CheckTest, OutcomesHostDownNotAccessibleNotChanged)
{
    // The dead host is never asked for its folder.
    EXPECT_EQ(CheckFavorite(Request(u"\\\\10.0.0.9\\Public\\"_s), services).outcome, CheckOutcome::HostDown);
    EXPECT_EQ(CheckFavorite(Request(u"ftp://10.0.0.9/pub/"_s), services).outcome, CheckOutcome::HostDown);
    EXPECT_TRUE(shares.Listed().isEmpty());
    EXPECT_TRUE(ftp.Logins().isEmpty());

    EXPECT_EQ(CheckFavorite(Request(u"\\\\10.0.0.1\\Gone\\"_s), services).outcome, CheckOutcome::NotAccessible);
    EXPECT_EQ(CheckFavorite(Request(u"ftp://10.0.0.1/pub/"_s), services).outcome, CheckOutcome::NotAccessible);

    shares.Folder(u"\\\\10.0.0.1\\Public\\"_s, {ShareFile(u"old.doc"_s).WrittenAt(At(9, 0, 0))});
    EXPECT_EQ(CheckFavorite(Request(u"\\\\10.0.0.1\\Public\\"_s), services).outcome, CheckOutcome::NotChanged);

    // A walk that breaks off midway is no "not changed": CheckedAt must not pass the unseen folders.
    shares.Folder(u"\\\\10.0.0.1\\Public\\"_s,
                  {ShareFile(u"new.doc"_s).WrittenAt(At(10, 30, 0)), ShareFolder(u"sub"_s)});
    shares.FolderStatus(u"\\\\10.0.0.1\\Public\\sub\\"_s, ListStatus::Failed);
    const CheckResult broken = CheckFavorite(Request(u"\\\\10.0.0.1\\Public\\"_s), services);
    EXPECT_EQ(broken.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(broken.foundFiles.isEmpty());
}

TEST_F(CheckTest, FtpTreeAtOrAfterNoMaskDepthFirst)
{
    FakeFtpServer& server = ftp.Server(u"10.0.0.1"_s);
    server.Folder(u"/pub/"_s,
                  {FtpFile(u"same.txt"_s).WrittenAt(At(10, 0, 0)), FtpFile(u"before.txt"_s).WrittenAt(At(9, 59, 59)),
                   FtpFolder(u"in"_s), FtpFile(u"a.txt"_s).WrittenAt(At(10, 0, 1)), FtpFolder(u"gone"_s),
                   FtpFolder(u"z"_s), FtpFile(u"notime.txt"_s)});
    server.Folder(u"/pub/in/"_s, {FtpFile(u"a.txt"_s).WrittenAt(At(12, 0, 0))});
    server.Folder(u"/pub/z/"_s, {FtpFile(u"b.doc"_s).WrittenAt(At(12, 0, 0))});
    // "/pub/gone/" cannot be entered: it contributes nothing, the rest is still listed.

    CheckRequest request = Request(u"ftp://10.0.0.1/pub/"_s, u"*.doc"_s);
    request.ftpLogin = FtpLogin{u"ftpuser"_s, u"pw"_s, false};
    const CheckResult r = CheckFavorite(request, services);
    EXPECT_EQ(r.outcome, CheckOutcome::Changed);
    EXPECT_TRUE(r.ftp);
    EXPECT_EQ(r.foundFiles, (QStringList{u"ftp://10.0.0.1/pub/same.txt"_s, u"ftp://10.0.0.1/pub/a.txt"_s,
                                         u"ftp://10.0.0.1/pub/in/a.txt"_s, u"ftp://10.0.0.1/pub/z/b.doc"_s}));
    EXPECT_EQ(ftp.LastLogin().user, u"ftpuser"_s);
    EXPECT_FALSE(ftp.LastLogin().passive);

    // A folder path that cannot be entered finds nothing, and nothing of any other folder.
    EXPECT_EQ(CheckFavorite(Request(u"ftp://10.0.0.1/removed/"_s), services).outcome, CheckOutcome::NotChanged);
}

TEST_F(CheckTest, FtpFileOfTheRepeatedHourIsComparedAsAMoment)
{
    // A check at 02:50 in the first pass of 2026-10-25 (summer time) stored "2026-10-25 02:50:00"; a file written
    // at 02:10 in the second pass (01:10 UTC, after that check) shows an earlier wall time but is newer.
    (void)QDateTime(QDate(2026, 12, 1), QTime(12, 0)).toMSecsSinceEpoch(); // would lead mktime() to the later one
    const std::optional<QDateTime> checkedAt = TextToDateTime(u"2026-10-25 02:50:00"_s);
    ASSERT_TRUE(checkedAt.has_value());
    const QDateTime now(QDate(2026, 10, 25), QTime(4, 0));
    const auto secondPass = ParseMlsdLine("type=file;modify=20261025011000; second pass.txt", now);
    const auto firstPass = ParseMlsdLine("type=file;modify=20261025001000; first pass.txt", now);
    ASSERT_TRUE(secondPass && firstPass);
    EXPECT_TRUE(IsNewFtpFile(secondPass->lastWrite, *checkedAt));
    EXPECT_FALSE(IsNewFtpFile(firstPass->lastWrite, *checkedAt));
}

TEST_F(CheckTest, FtpWalkThatLosesItsSessionIsNotAccessibleButARefusedFolderIsNot)
{
    FakeFtpServer& server = ftp.Server(u"10.0.0.1"_s);
    server.Folder(u"/pub/"_s, {FtpFile(u"a.txt"_s).WrittenAt(At(10, 30, 0)), FtpFolder(u"refused"_s),
                               FtpFolder(u"in"_s), FtpFolder(u"z"_s)});
    server.Folder(u"/pub/in/"_s, {FtpFile(u"b.txt"_s).WrittenAt(At(10, 30, 0))});
    server.Folder(u"/pub/z/"_s, {FtpFile(u"c.txt"_s).WrittenAt(At(10, 30, 0))});

    // "/pub/refused/" is refused: the check goes on and finds the rest.
    const CheckResult refused = CheckFavorite(Request(u"ftp://10.0.0.1/pub/"_s), services);
    EXPECT_EQ(refused.outcome, CheckOutcome::Changed);
    EXPECT_EQ(refused.foundFiles.size(), 3);

    // The connection is lost at "/pub/in/": "/pub/z/" is never listed, so nothing of the walk may count.
    server.ClearListed();
    server.LosesConnectionAt(u"/pub/in/"_s);
    const CheckResult lost = CheckFavorite(Request(u"ftp://10.0.0.1/pub/"_s), services);
    EXPECT_EQ(lost.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(lost.foundFiles.isEmpty());
    EXPECT_TRUE(lost.newFiles.isEmpty());
    EXPECT_EQ(server.Listed(), (QStringList{u"/pub/"_s, u"/pub/refused/"_s, u"/pub/in/"_s}));

    // Lost at the folder itself: no "not changed" either.
    server.KeepsConnections().LosesConnectionAt(u"/pub/"_s);
    EXPECT_EQ(CheckFavorite(Request(u"ftp://10.0.0.1/pub/"_s), services).outcome, CheckOutcome::NotAccessible);
}

// A check lists its FTP tree on several sessions where the server takes them, and on fewer where it refuses more:
// the same files either way, the extra sessions closed after; a session lost anywhere still fails the check.
TEST_F(CheckTest, FtpCheckOverSeveralSessionsFindsWhatOneSessionFinds)
{
    // The server of 10.0.0.1, with 40 folders of four files below "/pub/", on a connector of its own.
    struct Server
    {
        explicit Server(int walkSessions) { ftp.WalkOnSessions(walkSessions); }
        FakeFtp ftp;
        FakeFtpServer& server = ftp.Server(u"10.0.0.1"_s).Tree(u"/pub/"_s, 3, 3, 4);
    };
    const auto check = [&](Server& over) {
        CheckServices services = this->services;
        services.ftp = &over.ftp;
        CheckRequest request = Request(u"ftp://10.0.0.1/pub/"_s);
        request.checkedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        const CheckResult result = CheckFavorite(request, services);
        EXPECT_EQ(over.server.Live(), 0); // the check's own session and the extra ones are closed
        return result;
    };
    Server alone(1);
    const CheckResult expected = check(alone);
    ASSERT_EQ(expected.outcome, CheckOutcome::Changed);
    ASSERT_EQ(expected.foundFiles.size(), 40 * 4);

    for (const int serverTakes : {4, 2, 1}) {
        SCOPED_TRACE(serverTakes);
        Server several(4);
        several.server.TakesSessions(serverTakes);
        const CheckResult result = check(several);
        EXPECT_EQ(result.outcome, CheckOutcome::Changed);
        EXPECT_EQ(result.foundFiles, expected.foundFiles);
        EXPECT_EQ(result.newFiles, expected.newFiles);
        EXPECT_EQ(several.server.MostLive(), serverTakes);
    }

    Server losing(4);
    losing.server.LosesConnectionAt(u"/pub/d2/f\u00E90/"_s);
    const CheckResult lost = check(losing);
    EXPECT_EQ(lost.outcome, CheckOutcome::NotAccessible);
    EXPECT_TRUE(lost.foundFiles.isEmpty());
}

TEST_F(CheckTest, FoldersLinkedBackToAnAncestorAreWalkedOnce)
{
    // Samba follows links: "up" is the share folder again, "again" is "sub" again, each under its id.
    const QString root = u"\\\\10.0.0.1\\Public\\"_s;
    shares.FolderId(root, 1)
        .Folder(root, {ShareFile(u"new.doc"_s).WrittenAt(At(10, 30, 0)), ShareFolder(u"sub"_s).Id(2)})
        .Folder(root + u"sub\\"_s, {ShareFile(u"deep.doc"_s).WrittenAt(At(10, 30, 0)), ShareFolder(u"up"_s).Id(1),
                                    ShareFolder(u"again"_s).Id(2)});
    const CheckResult share = CheckFavorite(Request(root), services);
    EXPECT_EQ(share.outcome, CheckOutcome::Changed);
    EXPECT_EQ(share.foundFiles, (QStringList{root + u"new.doc"_s, root + u"sub\\deep.doc"_s}));
    EXPECT_EQ(shares.Listed(), (QStringList{root, root + u"sub\\"_s}));

    FakeFtpServer& server =
        ftp.Server(u"10.0.0.1"_s)
            .FolderId(u"/pub/"_s, "r")
            .Folder(u"/pub/"_s, {FtpFile(u"a.txt"_s).WrittenAt(At(10, 30, 0)), FtpFolder(u"in"_s).Id("i")})
            .Folder(u"/pub/in/"_s, {FtpFile(u"b.txt"_s).WrittenAt(At(10, 30, 0)), FtpFolder(u"back"_s).Id("r"),
                                    FtpFolder(u"in-again"_s).Id("i")});
    const CheckResult overFtp = CheckFavorite(Request(u"ftp://10.0.0.1/pub/"_s), services);
    EXPECT_EQ(overFtp.outcome, CheckOutcome::Changed);
    EXPECT_EQ(overFtp.foundFiles, (QStringList{u"ftp://10.0.0.1/pub/a.txt"_s, u"ftp://10.0.0.1/pub/in/b.txt"_s}));
    EXPECT_EQ(server.Listed(), (QStringList{u"/pub/"_s, u"/pub/in/"_s}));
}

TEST_F(CheckTest, AWalkCutByTheDepthCapIsNotAccessible)
{
    // A loop the server gives no ids for runs into the depth cap: the folders below were never seen.
    QString share = u"\\\\10.0.0.1\\Public\\"_s;
    QString ftpPath = u"/pub/"_s;
    FakeFtpServer& server = ftp.Server(u"10.0.0.1"_s);
    for (int depth = 0; depth <= kMaxWalkDepth; ++depth) {
        shares.Folder(share, {ShareFile(u"new.doc"_s).WrittenAt(At(10, 30, 0)), ShareFolder(u"l"_s)});
        server.Folder(ftpPath, {FtpFile(u"new.doc"_s).WrittenAt(At(10, 30, 0)), FtpFolder(u"l"_s)});
        share += u"l\\"_s;
        ftpPath += u"l/"_s;
    }
    for (const QString& folder : {u"\\\\10.0.0.1\\Public\\"_s, u"ftp://10.0.0.1/pub/"_s}) {
        const CheckResult r = CheckFavorite(Request(folder), services);
        EXPECT_EQ(r.outcome, CheckOutcome::NotAccessible) << folder.toStdString();
        EXPECT_TRUE(r.foundFiles.isEmpty()) << folder.toStdString();
        EXPECT_TRUE(r.newFiles.isEmpty()) << folder.toStdString();
    }
}

TEST_F(CheckTest, FtpEntriesWithImpossibleDatesAreKeptAndTheirFoldersEntered)
{
    // The listing's clock: the entries get the time at which their folder was listed.
    const QDateTime listedAt = At(10, 45, 0);
    const auto entry = [&](const char* line) {
        const auto parsed = ParseMlsdLine(line, listedAt);
        EXPECT_TRUE(parsed.has_value()) << line;
        return parsed.value_or(FtpEntry());
    };
    FakeFtpServer& server = ftp.Server(u"10.0.0.1"_s);
    server.Folder(u"/pub/"_s,
                  {entry("type=dir;modify=20240230120000; odd"), entry("type=file;modify=20240231000000; feb31.txt")});
    server.Folder(u"/pub/odd/"_s, {entry("type=file;modify=20261304000000; inside.txt")});
    const CheckResult r = CheckFavorite(Request(u"ftp://10.0.0.1/pub/"_s), services);
    EXPECT_EQ(r.outcome, CheckOutcome::Changed);
    EXPECT_EQ(r.foundFiles, (QStringList{u"ftp://10.0.0.1/pub/feb31.txt"_s, u"ftp://10.0.0.1/pub/odd/inside.txt"_s}));
}
