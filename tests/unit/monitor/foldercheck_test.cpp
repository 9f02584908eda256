#include "app/settings.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "discovery/reachability.h"
#include "favorites/groups.h"
#include "favorites/newfilename.h"
#include "monitor/foldercheck.h"
#include "support/fakeftp.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QCollator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const bool zoneFixed = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

QDateTime At(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 5, 4), QTime(h, m, s, ms));
}

} // namespace

TEST(Masks, RulesAsWritten)
{
    struct Case
    {
        const char16_t* mask;
        const char16_t* name;
        bool match;
    };
    const Case cases[] = {
        {u"", u"anything.bin", true}, // no mask at all
        {u"*", u"report.DOC", true},
        {u"*.doc", u"report.DOC", true}, // letter case ignored
        {u"*.doc", u"report.docx", false},
        {u"*.doc;*.xls", u"budget.xls", true},   // ";" separated
        {u"*.doc; *.xls", u"budget.xls", false}, // no trimming: " *.xls" needs a leading blank
        {u"a?c.txt", u"abc.txt", true},
        {u"a?c.txt", u"ac.txt", false}, // "?" is exactly one character
        {u"*.*", u"README", false},     // "*" is any run, the dot must be there
        {u"*.doc;", u"x.txt", false},   // an empty mask matches only the empty name
        {u"r*t*.d?c", u"report.doc", true},
        {u"\u00C9T\u00C9*", u"\u00E9t\u00E9.txt", true},
    };
    for (const Case& c : cases) {
        const QString mask = QString::fromUtf16(c.mask);
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(NameMatchesMasks(SplitMasks(mask), name), c.match)
            << mask.toStdString() << " / " << name.toStdString();
    }
}

TEST(TimeRules, ShareAtOrAfterEvenSecondFtpAtOrAfterItsSecond)
{
    ASSERT_TRUE(zoneFixed);
    struct Case
    {
        QDateTime checkedAt;
        QDateTime lastWrite;
        bool share;
        bool ftp;
    };
    const Case cases[] = {
        // Equal: new on both. CheckedAt is the second the previous check started in; an FTP server shows whole
        // seconds, so a file written later in that second, after its folder was listed, shows the same second.
        {At(10, 0, 0), At(10, 0, 0), true, true},
        {At(10, 0, 0), At(10, 0, 1), true, true},
        {At(10, 0, 0), At(9, 59, 59), false, false},
        {At(10, 0, 1), At(10, 0, 0), true, false},  // 10:00:01 cuts down to 10:00:00 on a share
        {At(10, 0, 3), At(10, 0, 1), false, false}, // 10:00:03 cuts to 10:00:02
        {At(10, 0, 1), At(10, 0, 0, 500), true, false},
        {At(10, 0, 0, 700), At(10, 0, 0), true, true}, // FTP compares whole seconds
        {At(10, 0, 0), QDateTime(), false, false},     // no time: never new
    };
    for (const Case& c : cases) {
        // A share reports UTC instants; the comparison must not read them as local fields.
        EXPECT_EQ(IsNewShareFile(c.lastWrite.toUTC(), c.checkedAt), c.share)
            << c.checkedAt.toString().toStdString() << " " << c.lastWrite.toString().toStdString();
        EXPECT_EQ(IsNewFtpFile(c.lastWrite, c.checkedAt), c.ftp)
            << c.checkedAt.toString().toStdString() << " " << c.lastWrite.toString().toStdString();
    }
}

TEST(FtpFolderPath, AddsTheMissingSeparators)
{
    EXPECT_EQ(FtpFolderPath(u"ftp://192.168.0.100/pub/"_s), u"/pub/"_s);
    EXPECT_EQ(FtpFolderPath(u"ftp://host/pub"_s), u"/pub/"_s);
    EXPECT_EQ(FtpFolderPath(u"ftp://host"_s), u"/"_s);
    EXPECT_TRUE(IsFtpAddress(u"ftp://host/"_s));
    EXPECT_FALSE(IsFtpAddress(u"\\\\host\\ftp\\"_s));
}

TEST(Merge, FreshListWhenCountIsZeroSortedMergeOtherwise)
{
    const QStringList found = {u"\\\\s\\p\\b.txt"_s, u"\\\\s\\p\\A.txt"_s};
    EXPECT_EQ(MergeNewFiles(found, u"0"_s, {u"\\\\s\\p\\old.txt"_s}), found); // as found, old list replaced

    const QStringList old = {u"\\\\s\\p\\z.txt"_s, u"\\\\s\\p\\C.txt"_s, u"\\\\s\\p\\a.txt"_s};
    const QStringList again = {u"\\\\S\\P\\Z.TXT"_s, u"\\\\s\\p\\b.txt"_s};
    EXPECT_EQ(MergeNewFiles(again, u"3"_s, old),
              (QStringList{u"\\\\s\\p\\a.txt"_s, u"\\\\s\\p\\b.txt"_s, u"\\\\s\\p\\C.txt"_s, u"\\\\s\\p\\z.txt"_s}));
}

namespace {

// The merge as it was first written: every found entry compared with the whole list, then inserted at its sorted
// place. The reference for the order and the letter-case rule.
QStringList MergeByComparingEveryEntry(const QStringList& found, const QString& newCount, const QStringList& oldList)
{
    if (newCount == u"0"_s)
        return found;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto less = [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    QStringList merged = oldList;
    std::stable_sort(merged.begin(), merged.end(), less);
    for (const QString& entry : found) {
        const bool known = std::any_of(merged.cbegin(), merged.cend(), [&](const QString& old) {
            return old.compare(entry, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            merged.insert(std::upper_bound(merged.begin(), merged.end(), entry, less), entry);
    }
    return merged;
}

} // namespace

TEST(Merge, SameResultAsComparingEveryEntryInTheCAndAnIcuLocale)
{
    // Texts that differ in letter case only, in accents, in punctuation, and letters whose case folding is special.
    const QStringList parts = {u"a"_s,          u"A"_s,          u"b"_s,  u"\u00E4"_s, u"\u00C4"_s, u"ae"_s,
                               u"\u00DF"_s,     u"\u1E9E"_s,     u"ss"_s, u"\u03C3"_s, u"\u03A3"_s, u"\u03C2"_s,
                               u"-"_s,          u"_"_s,          u"1"_s,  u"10"_s,     u"\u0130"_s, u"i"_s,
                               u"\U00010400"_s, u"\U00010428"_s, u" "_s};
    QRandomGenerator random(14);
    const auto text = [&] {
        QString t = u"\\\\s\\p\\"_s;
        for (int n = 1 + random.bounded(3); n > 0; --n)
            t += parts[random.bounded(int(parts.size()))];
        return t;
    };
    const QLocale before;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (int round = 0; round < 40; ++round) {
            QStringList old;
            QStringList found;
            for (int i = random.bounded(30); i > 0; --i)
                old.append(text());
            for (int i = random.bounded(30); i > 0; --i)
                found.append(text());
            for (const QString& count : {u"0"_s, u"7"_s}) {
                ASSERT_EQ(MergeNewFiles(found, count, old), MergeByComparingEveryEntry(found, count, old))
                    << locale.name().toStdString() << " round " << round << " old " << old.join(u'|').toStdString()
                    << " found " << found.join(u'|').toStdString();
            }
        }
    }
    QLocale::setDefault(before);
}

TEST(Merge, TwentyThousandIntoFortyThousand)
{
    // Old: the even numbers 0 to 79998, in reverse order, every other one in capitals. Found: each of the first
    // 10,000 old entries again in the other letter case, and the odd numbers 1 to 19999, each twice in two cases.
    const auto entry = [](int number, bool capitals) -> QString {
        return (capitals ? u"\\\\SRV\\PUB\\FILE"_s : u"\\\\srv\\pub\\file"_s) +
               QString::number(number).rightJustified(5, u'0') + u".txt"_s;
    };
    QStringList old;
    for (int i = 39999; i >= 0; --i)
        old.append(entry(2 * i, i % 2 == 1));
    QStringList found;
    for (int i = 0; i < 10000; ++i) {
        found.append(entry(2 * i, i % 2 == 0));
        found.append(entry(2 * i + 1, true));
        if (i % 2 == 0)
            found.append(entry(2 * i + 1, false));
    }
    QStringList expected;
    for (int n = 0; n < 80000; ++n) {
        if (n % 2 == 0)
            expected.append(entry(n, (n / 2) % 2 == 1)); // the old entry's own spelling
        else if (n < 20000)
            expected.append(entry(n, true)); // the first spelling found
    }
    const QStringList merged = MergeNewFiles(found, u"40000"_s, old);
    ASSERT_EQ(merged.size(), 50000);
    EXPECT_EQ(merged, expected);
}

namespace {

class CheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
        services = {&net, &shares, &ftp, nullptr};
        net.Answers({u"10.0.0.1"_s}).SetLocalAddress(u"192.168.1.10"_s);
    }

    CheckRequest Request(const QString& folder, const QString& mask = u"*"_s)
    {
        CheckRequest r;
        r.favoriteId = 7;
        r.title = u"Docs"_s;
        r.folder = folder;
        r.mask = mask;
        r.checkedAt = At(10, 0, 0);
        r.startedAt = At(11, 0, 0);
        return r;
    }

    QTemporaryDir dir;
    QString data;
    FakeNetwork net;
    FakeShares shares;
    FakeFtp ftp;
    CheckServices services;
};

} // namespace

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

namespace {

class ApplyTest : public CheckTest
{
protected:
    void SetUp() override
    {
        CheckTest::SetUp();
        ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s}));
        groups = std::make_unique<FavoriteGroups>(data);
        ASSERT_TRUE(groups->LoadGroups());
        ASSERT_TRUE(groups->CreateGroupViews());
        view = groups->GroupView(u"Music"_s);
    }

    quint64 Add(const QString& newCount, const QString& folder = u"\\\\10.0.0.1\\Public\\"_s)
    {
        view->Append(
            Favorite::Make(u"Docs"_s, folder, u"Music"_s, u"Every day"_s, newCount, u"*"_s, u"2026-05-04 10:00:00"_s));
        return view->Item(view->Count() - 1).Id;
    }

    CheckResult Result(CheckOutcome outcome, QStringList found = {}, bool isFtp = false)
    {
        CheckResult r;
        r.favoriteId = id;
        r.outcome = outcome;
        r.ftp = isFtp;
        r.foundFiles = std::move(found);
        r.startedAt = At(11, 0, 0);
        return r;
    }

    QByteArray GroupFile() const
    {
        QByteArray bytes;
        ReadWholeFile(data + u"Music.grp"_s, &bytes);
        return bytes;
    }

    std::unique_ptr<FavoriteGroups> groups;
    TMyListView* view = nullptr;
    quint64 id = 0;
};

} // namespace

TEST_F(ApplyTest, ChangedWritesListThenCountAndGroupFile)
{
    id = Add(u"2"_s);
    ASSERT_TRUE(WriteTextListFile(NewFilePath(data, u"Docs"_s), {u"\\\\10.0.0.1\\Public\\b"_s, u"x"_s}));

    AppliedCheck applied;
    QString error;
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::Changed, {u"\\\\10.0.0.1\\Public\\a"_s, u"X"_s}),
                                 CheckCaller::Scheduler, &applied, &error))
        << error.toStdString();
    EXPECT_TRUE(applied.found);
    EXPECT_EQ(applied.groupPosition, 1);
    EXPECT_EQ(applied.row, 0);
    const QStringList expected = {u"\\\\10.0.0.1\\Public\\a"_s, u"\\\\10.0.0.1\\Public\\b"_s, u"x"_s};
    EXPECT_EQ(applied.newFiles, expected);
    QStringList onDisk;
    ASSERT_TRUE(ReadTextListFile(NewFilePath(data, u"Docs"_s), &onDisk));
    EXPECT_EQ(onDisk, expected);
    static const char groupFile[] = "FDocs\0\\\\10.0.0.1\\Public\\\0Music\0Every day\0"
                                    "3\0*\0"
                                    "2026-05-04 11:00:00\x01";
    EXPECT_EQ(GroupFile(), QByteArray(groupFile, sizeof(groupFile) - 1));
}

TEST_F(ApplyTest, TheWorkerMergesAndTheUiThreadOnlyWritesTheResult)
{
    id = Add(u"2"_s);
    const QString listPath = NewFilePath(data, u"Docs"_s);
    ASSERT_TRUE(WriteTextListFile(listPath, {u"\\\\10.0.0.1\\Public\\x"_s, u"\\\\10.0.0.1\\Public\\b"_s}));
    shares.Folder(u"\\\\10.0.0.1\\Public\\"_s,
                  {ShareFile(u"X"_s).WrittenAt(At(10, 30, 0)), ShareFile(u"a"_s).WrittenAt(At(10, 30, 0))});
    Settings settings;
    QString error;
    const std::optional<CheckRequest> request = MakeCheckRequest(view->Item(0), settings, data, At(11, 0, 0), &error);
    ASSERT_TRUE(request.has_value()) << error.toStdString();

    // The worker's result carries the merged list: the old list sorted, "X" already in it as "x", "a" added.
    const CheckResult result = CheckFavorite(*request, services);
    ASSERT_EQ(result.outcome, CheckOutcome::Changed);
    EXPECT_EQ(result.newFiles,
              (QStringList{u"\\\\10.0.0.1\\Public\\a"_s, u"\\\\10.0.0.1\\Public\\b"_s, u"\\\\10.0.0.1\\Public\\x"_s}));
    EXPECT_EQ(result.newFileBytes, FormatTextList(result.newFiles));
    ASSERT_TRUE(result.mergedFrom.has_value());

    // The UI thread takes that list as it stands (it merges nothing again): a stand-in list shows it.
    CheckResult standIn = result;
    standIn.newFiles = {u"as merged by the worker"_s};
    standIn.newFileBytes = FormatTextList(standIn.newFiles);
    AppliedCheck applied;
    ASSERT_TRUE(ApplyCheckResult(*groups, standIn, CheckCaller::Manual, &applied, &error)) << error.toStdString();
    EXPECT_EQ(applied.newFiles, standIn.newFiles);
    QStringList onDisk;
    ASSERT_TRUE(ReadTextListFile(listPath, &onDisk));
    EXPECT_EQ(onDisk, standIn.newFiles);
    EXPECT_EQ(view->Item(0).NewCount(), u"1"_s);

    // What the worker merged from has changed since ("View changed" emptied the list): merged again from what is.
    ASSERT_TRUE(QFile::remove(listPath));
    view->Item(0).SetNewCount(u"0"_s);
    ASSERT_TRUE(ApplyCheckResult(*groups, result, CheckCaller::Manual, &applied, &error)) << error.toStdString();
    EXPECT_EQ(applied.newFiles, result.foundFiles);
    ASSERT_TRUE(ReadTextListFile(listPath, &onDisk));
    EXPECT_EQ(onDisk, result.foundFiles);
}

TEST_F(ApplyTest, ListThatCannotBeWrittenLeavesTheCountAlone)
{
    id = Add(u"0"_s);
    ASSERT_TRUE(view->Save(data));
    const QByteArray before = GroupFile();
    ASSERT_TRUE(QDir(data).mkdir(u"Docs.new"_s)); // a folder where the list should go

    AppliedCheck applied;
    QString error;
    EXPECT_FALSE(
        ApplyCheckResult(*groups, Result(CheckOutcome::Changed, {u"a"_s}), CheckCaller::Scheduler, &applied, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(view->Item(0).NewCount(), u"0"_s);
    EXPECT_EQ(GroupFile(), before);
}

TEST_F(ApplyTest, NotChangedMovesCheckedAtOnlyForSchedulerAndShares)
{
    id = Add(u"0"_s);
    AppliedCheck applied;
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::NotChanged), CheckCaller::Manual, &applied));
    EXPECT_EQ(view->Item(0).CheckedAt(), u"2026-05-04 10:00:00"_s);
    ASSERT_TRUE(
        ApplyCheckResult(*groups, Result(CheckOutcome::NotChanged, {}, true), CheckCaller::Scheduler, &applied));
    EXPECT_EQ(view->Item(0).CheckedAt(), u"2026-05-04 10:00:00"_s);
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::NotChanged), CheckCaller::Scheduler, &applied));
    EXPECT_EQ(view->Item(0).CheckedAt(), u"2026-05-04 11:00:00"_s);
    EXPECT_TRUE(GroupFile().contains("2026-05-04 11:00:00"));
}

TEST_F(ApplyTest, DeletedFavoriteDropsTheResult)
{
    id = Add(u"0"_s);
    Add(u"0"_s);
    view->Delete(0); // the same Title lives on in another favorite
    AppliedCheck applied;
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::Changed, {u"a"_s}), CheckCaller::Scheduler, &applied));
    EXPECT_FALSE(applied.found);
    EXPECT_EQ(view->Item(0).NewCount(), u"0"_s);
    EXPECT_FALSE(QFile::exists(NewFilePath(data, u"Docs"_s)));
    EXPECT_EQ(GroupFile(), QByteArray()); // never saved since the start
}
