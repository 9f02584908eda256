#include "discovery/ftpaccess.h"
#include "discovery/ftplist.h"
#include "support/fakeftp.h"

#include <QMap>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A zone without daylight saving and with a half-hour offset, so a missed or doubled conversion shows.
class FtpListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldTz_ = qgetenv("TZ");
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }
    void TearDown() override
    {
        if (oldTz_.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz_);
        tzset();
    }

private:
    QByteArray oldTz_;
};

QDateTime Local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

struct Case
{
    QByteArray line;
    bool parsed;
    QString name;
    bool isFolder;
    QDateTime time; // local wall-clock time; invalid when none is expected
    qint64 size;
};

void Check(const Case& c, const std::optional<FtpEntry>& entry)
{
    SCOPED_TRACE(c.line.toStdString());
    ASSERT_EQ(entry.has_value(), c.parsed);
    if (!c.parsed)
        return;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->isFolder, c.isFolder);
    EXPECT_EQ(entry->size, c.size);
    EXPECT_EQ(entry->lastWrite.isValid(), c.time.isValid());
    if (c.time.isValid()) {
        EXPECT_EQ(entry->lastWrite.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(entry->lastWrite.date(), c.time.date());
        EXPECT_EQ(entry->lastWrite.time(), c.time.time());
    }
}

} // namespace

TEST_F(FtpListTest, MlsdLines)
{
    const QDateTime now = Local(2026, 3, 10, 12, 0, 0);
    const Case cases[] = {
        // UTC 14:37:05 is 20:07:05 in UTC+5:30; a day boundary moves the date.
        {"type=file;size=12;modify=20260304143705;perm=r; readme.txt", true, u"readme.txt"_s, false,
         Local(2026, 3, 4, 20, 7, 5), 12},
        {"type=dir;modify=20260304203000;perm=el; folder with spaces", true, u"folder with spaces"_s, true,
         Local(2026, 3, 5, 2, 0, 0), -1},
        {"Type=DIR;Modify=20260304143705.123; sub", true, u"sub"_s, true, Local(2026, 3, 4, 20, 7, 5), -1},
        {"modify=20260304143705;type=file;size=3;  two leading blanks", true, u" two leading blanks"_s, false,
         Local(2026, 3, 4, 20, 7, 5), 3},
        {"type=file;size=0; semi;colon name", true, u"semi;colon name"_s, false, {}, 0},
        {"type=file; \xD0\x94\xD0\xBE\xD0\xBA.txt", true, u"\u0414\u043E\u043A.txt"_s, false, {}, -1},
        {"type=file; caf\xE9.txt", true, u"caf\u00E9.txt"_s, false, {}, -1}, // not UTF-8: Latin-1
        {"type=cdir;modify=20260304143705; .", false, {}, false, {}, -1},
        {"type=pdir;modify=20260304143705; ..", false, {}, false, {}, -1},
        {"type=file; ..", false, {}, false, {}, -1},
        {"type=dir; a/b", false, {}, false, {}, -1},
        {"type=OS.unix=slink:/etc; link", false, {}, false, {}, -1},
        {"size=3; no type", false, {}, false, {}, -1},
        // A time that cannot be: the entry stays, at the current time, and such a folder is entered.
        {"type=file;modify=20240230120000;size=4; feb 30.txt", true, u"feb 30.txt"_s, false, now, 4},
        {"type=dir;modify=20240230120000; feb 30", true, u"feb 30"_s, true, now, -1},
        {"type=file;modify=20261304143705; month 13", true, u"month 13"_s, false, now, -1},
        {"type=file;modify=20260304246099; hour 24", true, u"hour 24"_s, false, now, -1},
        {"type=file;modify=2026030414; short time", true, u"short time"_s, false, now, -1},
        {"type=file;modify=20260304143705.x; bad fraction", true, u"bad fraction"_s, false, now, -1},
        {"type=file;size=3;", false, {}, false, {}, -1},
        {"", false, {}, false, {}, -1},
        {" type=file", false, {}, false, {}, -1},
    };
    for (const Case& c : cases)
        Check(c, ParseMlsdLine(c.line, now));
}

TEST_F(FtpListTest, MlsdTimeIsTheUtcInstant)
{
    const auto entry = ParseMlsdLine("type=file;modify=20261231233000; f", Local(2026, 3, 10, 12, 0, 0));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->lastWrite, QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(entry->lastWrite.date(), QDate(2027, 1, 1));
}

TEST_F(FtpListTest, ListLines)
{
    const QDateTime now = Local(2026, 3, 10, 12, 0, 0);
    const Case cases[] = {
        // Unix, time form: this year, minute-only time counts as its last second; no zone conversion.
        {"drwxr-xr-x 2 user group 4096 Mar 4 14:37 pub", true, u"pub"_s, true, Local(2026, 3, 4, 14, 37, 59), -1},
        {"-rw-r--r--   1 owner    group         1234 Mar 04 14:37 file name.txt", true, u"file name.txt"_s, false,
         Local(2026, 3, 4, 14, 37, 59), 1234},
        // Later in the year than now: last year (within the last six months).
        {"-rw-r--r-- 1 u g 5 Nov 30 23:59 old.txt", true, u"old.txt"_s, false, Local(2025, 11, 30, 23, 59, 59), 5},
        // Tomorrow is still this year (a server a few hours ahead).
        {"-rw-r--r-- 1 u g 5 Mar 11 01:00 ahead.txt", true, u"ahead.txt"_s, false, Local(2026, 3, 11, 1, 0, 59), 5},
        // Year form: the date's last second; the name keeps its own leading blank.
        {"-rw-r--r-- 1 u g 77 Jan  2  2024  spaced", true, u" spaced"_s, false, Local(2024, 1, 2, 23, 59, 59), 77},
        {"-rw-r--r-- 1 u g 7 Mar  4 14:37:12 secs", true, u"secs"_s, false, Local(2026, 3, 4, 14, 37, 12), 7},
        // No group column; an owner that looks like a month does not confuse the columns.
        {"-rw-r--r-- 1 Mar 9 Mar 4 2025 x", true, u"x"_s, false, Local(2025, 3, 4, 23, 59, 59), 9},
        {"drwxr-xr-x+ 3 u g 4096 Feb 28 2025 acl", true, u"acl"_s, true, Local(2025, 2, 28, 23, 59, 59), -1},
        {"-rw-r--r-- 1 u g 3 Mar 4 14:37 \xE6\x97\xA5\xE6\x9C\xAC.txt", true, u"\u65E5\u672C.txt"_s, false,
         Local(2026, 3, 4, 14, 37, 59), 3},
        {"-rw-r--r-- 1 u g 3 Mar 4 14:37 \xE9t\xE9", true, u"\u00E9t\u00E9"_s, false, Local(2026, 3, 4, 14, 37, 59), 3},
        {"lrwxrwxrwx 1 u g 4 Mar 4 14:37 link -> /etc", false, {}, false, {}, -1},
        {"drwxr-xr-x 2 u g 4096 Mar 4 14:37 .", false, {}, false, {}, -1},
        {"drwxr-xr-x 2 u g 4096 Mar 4 14:37 ..", false, {}, false, {}, -1},
        {"-rw-r--r-- 1 u g 4096 Mar 4 14:37 ../../etc/passwd", false, {}, false, {}, -1},
        {"total 12", false, {}, false, {}, -1},
        {"-rw-r--r-- 1 u g 4096 Foo 4 14:37 badmonth", false, {}, false, {}, -1},
        // A date or time that cannot be: the entry stays, at the current time.
        {"-rw-r--r-- 1 u g 4096 Feb 30 2025 badday", true, u"badday"_s, false, now, 4096},
        {"drwxr-xr-x 2 u g 4096 Feb 30 14:37 badday folder", true, u"badday folder"_s, true, now, -1},
        {"-rw-r--r-- 1 u g 4096 Mar 4 25:00 badtime", true, u"badtime"_s, false, now, 4096},
        {"-rw-r--r-- 1 u g 4096 Mar 4 1:2:3:4 notime", false, {}, false, {}, -1},
        {"-rw-r--r-- 1 u g 4096 Mar 4 14:37", false, {}, false, {}, -1},
        {"-rw-r--r-- 1 u g 4096 Mar 4 14:37 ", false, {}, false, {}, -1},
        {"-rw-r--r-- 1 u g -5 Mar 4 14:37 negative", false, {}, false, {}, -1},
        {"xrw-r--r-- 1 u g 5 Mar 4 14:37 badmode", false, {}, false, {}, -1},
        // DOS form: 12-hour clock, minute-only, two-digit years.
        {"03-04-26  02:37PM       <DIR>          Folder With Spaces", true, u"Folder With Spaces"_s, true,
         Local(2026, 3, 4, 14, 37, 59), -1},
        {"03-04-26  12:05AM                 1234 report.doc", true, u"report.doc"_s, false, Local(2026, 3, 4, 0, 5, 59),
         1234},
        {"12-31-99  12:00PM                    0 y2k.txt", true, u"y2k.txt"_s, false, Local(1999, 12, 31, 12, 0, 59),
         0},
        {"03-04-2026  14:37       <DIR>          iso", true, u"iso"_s, true, Local(2026, 3, 4, 14, 37, 59), -1},
        {"03-04-26  13:37PM       <DIR>          bad", true, u"bad"_s, true, now, -1},
        {"13-04-26  02:37PM       <DIR>          bad", true, u"bad"_s, true, now, -1},
        {"02-30-26  02:37PM                    5 feb30", true, u"feb30"_s, false, now, 5},
        {"03-04-26  02:3xPM       <DIR>          bad", false, {}, false, {}, -1},
        {"03-04-26  02:37PM       <DIR>          ..", false, {}, false, {}, -1},
        {"03-04-26  02:37PM", false, {}, false, {}, -1},
        {"03-04-26  02:37PM           12x bad", false, {}, false, {}, -1},
        {"", false, {}, false, {}, -1},
    };
    for (const Case& c : cases)
        Check(c, ParseListLine(c.line, now));
}

TEST_F(FtpListTest, TimeOnlyDateOfFebruary29)
{
    const QByteArray line = "-rw-r--r-- 1 u g 1 Feb 29 10:00 leap";
    const auto inLeapYear = ParseListLine(line, Local(2028, 3, 1, 0, 0, 0));
    ASSERT_TRUE(inLeapYear.has_value());
    EXPECT_EQ(inLeapYear->lastWrite.date(), QDate(2028, 2, 29));
    const auto yearAfter = ParseListLine(line, Local(2029, 1, 15, 0, 0, 0));
    ASSERT_TRUE(yearAfter.has_value());
    EXPECT_EQ(yearAfter->lastWrite.date(), QDate(2028, 2, 29));
    // No February 29 within the year before: a date that cannot be, so the current time.
    const auto noLeapYear = ParseListLine(line, Local(2027, 3, 1, 0, 0, 0));
    ASSERT_TRUE(noLeapYear.has_value());
    EXPECT_EQ(noLeapYear->lastWrite, Local(2027, 3, 1, 0, 0, 0));
}

TEST(FtpListTimes, ListTimeInTheRepeatedHourIsItsLaterMoment)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 02:10 on 2026-10-25 happens twice in Berlin. A check in the first pass stores its CheckedAt as a wall time;
    // a file written in the second pass must not read as older than that. A summer time converted just before
    // would lead the C library to the first pass.
    const QDateTime now(QDate(2026, 10, 25), QTime(4, 0));
    (void)QDateTime(QDate(2026, 7, 1), QTime(12, 0)).toMSecsSinceEpoch();
    const auto unixForm = ParseListLine("-rw-r--r-- 1 u g 1 Oct 25 02:10 twice", now);
    (void)QDateTime(QDate(2026, 7, 1), QTime(12, 0)).toMSecsSinceEpoch();
    const auto dosForm = ParseListLine("10-25-26  02:10AM                    1 twice", now);
    for (const auto& entry : {unixForm, dosForm}) {
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->lastWrite.toUTC(), QDateTime(QDate(2026, 10, 25), QTime(1, 10, 59), Qt::UTC));
    }
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(FtpListTest, WholeListingsSplitLinesAndSkipUnreadable)
{
    const QDateTime now = Local(2026, 3, 10, 12, 0, 0);
    // CR LF replies: a lone LF or CR inside a name stays in the name (and is never a second entry).
    const QByteArray mlsd = "type=cdir; .\r\ntype=file;size=1; a\nb\r\ngarbage\r\ntype=dir; sub\r\n";
    const QList<FtpEntry> entries = ParseFtpListing(mlsd, true, now);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, u"a\nb"_s);
    EXPECT_EQ(entries[1].name, u"sub"_s);
    EXPECT_TRUE(entries[1].isFolder);
    EXPECT_EQ(entries[1].rawName, QByteArray("sub"));
    // LF-only replies, no final break.
    const QByteArray list = "total 2\n-rw-r--r-- 1 u g 1 Mar 4 14:37 one\ndrwxr-xr-x 2 u g 1 Mar 4 14:37 two";
    const QList<FtpEntry> listed = ParseFtpListing(list, false, now);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].name, u"one"_s);
    EXPECT_EQ(listed[1].name, u"two"_s);
    EXPECT_TRUE(ParseFtpListing({}, true, now).isEmpty());
}

namespace {

using testsupport::FakeFtp;
using testsupport::FakeFtpServer;
using testsupport::FtpFile;
using testsupport::FtpFolder;

// A session over a fixed tree of listings; folders missing from it cannot be listed.
struct TreeSession
{
    FakeFtp ftp;
    FakeFtpServer& server = ftp.Server(u"h"_s);
    std::unique_ptr<FtpSession> session = ftp.ConnectFtp(u"h"_s, {});
};

} // namespace

TEST(FtpWalk, DepthFirstInListingOrderWithStopAndDepthLimit)
{
    TreeSession tree;
    tree.server.Folder(u"/pub/"_s, {FtpFolder(u"a"_s), FtpFile(u"f.txt"_s), FtpFolder(u"gone"_s), FtpFolder(u"c"_s)})
        .Folder(u"/pub/a/"_s, {FtpFolder(u"b"_s)})
        .Folder(u"/pub/a/b/"_s)
        .Folder(u"/pub/c/"_s);
    FtpSession& session = *tree.session;
    QStringList failed;
    EXPECT_EQ(WalkFtpTree(session, u"/pub/"_s,
                          [&](const QString& path, const QList<FtpEntry>&, bool listed) {
                              if (!listed)
                                  failed.append(path);
                              return true;
                          }),
              WalkResult::Complete);
    EXPECT_EQ(tree.server.Listed(),
              QStringList({u"/pub/"_s, u"/pub/a/"_s, u"/pub/a/b/"_s, u"/pub/gone/"_s, u"/pub/c/"_s}));
    EXPECT_EQ(failed, QStringList({u"/pub/gone/"_s}));

    tree.server.ClearListed();
    EXPECT_EQ(WalkFtpTree(session, u"/pub/"_s,
                          [](const QString& path, const QList<FtpEntry>&, bool) { return path != u"/pub/a/"_s; }),
              WalkResult::Stopped);
    EXPECT_EQ(tree.server.Listed(), QStringList({u"/pub/"_s, u"/pub/a/"_s}));

    // A server folder that contains itself (a link loop) without ids ends at the depth cap, and says so.
    tree.server.ClearFolders().ClearListed();
    QString loop = u"/l/"_s;
    for (int i = 0; i < 10; ++i) {
        tree.server.Folder(loop, {FtpFolder(u"l"_s)});
        loop += u"l/"_s;
    }
    EXPECT_EQ(WalkFtpTree(
                  session, u"/l/"_s, [](const QString&, const QList<FtpEntry>&, bool) { return true; },
                  WalkLimits{.maxDepth = 3}),
              WalkResult::Capped);
    EXPECT_EQ(tree.server.Listed().size(), 4);
}

TEST(FtpWalk, FoldersReachedAgainAreWalkedOnceAndTheEntryCapCutsTheWalk)
{
    TreeSession tree;
    tree.server.FolderId(u"/pub/"_s, "r")
        .Folder(u"/pub/"_s, {FtpFile(u"a"_s), FtpFolder(u"in"_s).Id("i")})
        .Folder(u"/pub/in/"_s,
                {FtpFile(u"b"_s), FtpFolder(u"back"_s).Id("r"), FtpFolder(u"in-again"_s).Id("i"), FtpFolder(u"x"_s)})
        .Folder(u"/pub/in/x/"_s, {FtpFile(u"c"_s)});
    FtpSession& session = *tree.session;
    QStringList files;
    auto collect = [&](const QString& path, const QList<FtpEntry>& entries, bool) {
        for (const FtpEntry& entry : entries) {
            if (!entry.isFolder)
                files.append(path + entry.name);
        }
        return true;
    };
    EXPECT_EQ(WalkFtpTree(session, u"/pub/"_s, collect), WalkResult::Complete);
    EXPECT_EQ(files, QStringList({u"/pub/a"_s, u"/pub/in/b"_s, u"/pub/in/x/c"_s}));
    EXPECT_EQ(tree.server.Listed(), QStringList({u"/pub/"_s, u"/pub/in/"_s, u"/pub/in/x/"_s}));

    // A server whose listings leave out the listed folder's id is asked for the start folder's.
    tree.server.ClearIds().AskedFolderId(u"/pub/"_s, "r").ClearListed();
    files.clear();
    EXPECT_EQ(WalkFtpTree(session, u"/pub/"_s, collect), WalkResult::Complete);
    EXPECT_EQ(files, QStringList({u"/pub/a"_s, u"/pub/in/b"_s, u"/pub/in/x/c"_s}));
    tree.server.ClearIds();

    // Seven entries in all: a cap of seven lets the walk end, one less cuts it before the last folder is handed over.
    files.clear();
    EXPECT_EQ(WalkFtpTree(session, u"/pub/"_s, collect, WalkLimits{.maxEntries = 7}), WalkResult::Complete);
    EXPECT_EQ(files.size(), 3);
    files.clear();
    EXPECT_EQ(WalkFtpTree(session, u"/pub/"_s, collect, WalkLimits{.maxEntries = 6}), WalkResult::Capped);
    EXPECT_EQ(files, QStringList({u"/pub/a"_s, u"/pub/in/b"_s}));
}

TEST(FtpListing, UniqueFactsGiveTheIdsOfEntriesAndOfTheListedFolder)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
    QByteArray folderId = "stale";
    const QList<FtpEntry> entries = ParseFtpListing("type=cdir;unique=801U1; /pub\r\ntype=pdir;unique=800U1; ..\r\n"
                                                    "type=dir;UNIQUE=802U1; linked\r\ntype=file;size=3; plain.txt\r\n",
                                                    true, now, &folderId);
    EXPECT_EQ(folderId, QByteArray("801U1"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].fileId, QByteArray("802U1"));
    EXPECT_TRUE(entries[1].fileId.isEmpty());
    ParseFtpListing("type=file; plain.txt\r\n", true, now, &folderId);
    EXPECT_TRUE(folderId.isEmpty());
}
