/*
 * Checks the file search over network shares. SplitSearchMasks and NameMasks turn a
 * semicolon-separated mask text into a whole-name matcher that ignores case. SearchShare walks one
 * share's folders as FakeShares lists them. SearchHostShares walks a host's shares in turn,
 * checking stop and abort callbacks. FileSearchSession runs a whole search: it probes an address
 * range through FakeNetwork, searches each live host's kept shares on threads of their own, fills
 * a caller-owned list, saves it to a file and reports progress through Qt signals.
 */
#include "discovery/filesearch.h"
#include "discovery/hostnetwork.h"
#include "eventloop.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testsupport::FakeNetwork;
using testsupport::FakeShares;
using testsupport::ShareFile;
using testsupport::ShareFolder;

// Runs SearchShare with masks split from one text, returns the paths found in walk order, and
// hands back the walk's result when a pointer is given.
QStringList Search(FakeShares& shares, const QString& masks, const QString& share, WalkResult* result = nullptr)
{
    QStringList found;
    const WalkResult r = SearchShare(shares, share, NameMasks(SplitSearchMasks(masks)), &found);
    if (result)
        *result = r;
    return found;
}

} // namespace

TEST(FileSearchMasks, SplitKeepsPiecesAsWrittenAndDropsEmptyOnes)
{
    // Splitting happens only at semicolons and empty pieces vanish. Blanks inside a piece stay, so
    // a mask after a semicolon and a blank begins with a blank and matches only names that do too.
    const struct
    {
        QString text;
        QStringList masks;
    } cases[] = {
        {u"*"_s, {u"*"_s}},
        {u"*.doc;*.xls"_s, {u"*.doc"_s, u"*.xls"_s}},
        {u"*.doc; *.xls"_s, {u"*.doc"_s, u" *.xls"_s}},
        {u"*.doc;;*.xls"_s, {u"*.doc"_s, u"*.xls"_s}},
        {u"*.txt;"_s, {u"*.txt"_s}},
        {u";*.txt "_s, {u"*.txt "_s}},
        {u";;"_s, {}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitSearchMasks(c.text), c.masks) << c.text.toStdString();
}

TEST(FileSearchMasks, WholeNameMatchWithoutRegardToCase)
{
    // A name matches when any one mask covers all of it. * takes any run, the empty one too, and ?
    // takes exactly one character, a character outside the BMP included. Case is ignored for
    // accented and Cyrillic letters as well. A dot is literal, and a list left empty after
    // splitting matches nothing.
    const struct
    {
        QString masks;
        QString name;
        bool match;
    } cases[] = {
        {u"*.doc;*.xls"_s, u"report.DOC"_s, true},
        {u"*.doc;*.xls"_s, u"budget.xls"_s, true},
        {u"*.doc;*.xls"_s, u"report.docx"_s, false},
        {u"*.doc; *.xls"_s, u"report.doc"_s, true},
        {u"*.doc; *.xls"_s, u"budget.xls"_s, false},
        {u"*.doc; *.xls"_s, u" budget.xls"_s, true},
        {u"*.doc;;*.xls"_s, u"budget.xls"_s, true},
        {u"*.doc;;*.xls"_s, u"readme.txt"_s, false},
        {u"a?c.txt"_s, u"abc.txt"_s, true},
        {u"a?c.txt"_s, u"ABC.TXT"_s, true},
        {u"a?c.txt"_s, u"ac.txt"_s, false},
        {u"a?c.txt"_s, u"abbc.txt"_s, false},
        {u"*"_s, u".profile"_s, true},
        {u"*.*"_s, u"README"_s, false},
        {u"*a*b"_s, u"ab"_s, true},
        {u"*a*b"_s, u"xaxab"_s, true},
        {u"*a*b"_s, u"aXbY"_s, false},
        {u"readme"_s, u"readme.txt"_s, false},
        {u"ÉTÉ.TXT"_s, u"été.txt"_s, true},
        {u"отчёт.*"_s, u"ОТЧЁТ.txt"_s, true},
        {u"?.png"_s, u"\U0001F600.png"_s, true},
        {u";"_s, u"readme.txt"_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameMasks(SplitSearchMasks(c.masks)).Matches(c.name), c.match)
            << c.masks.toStdString() << " / " << c.name.toStdString();
    }
}

TEST(FileSearchShare, RootFilesFirstThenSubfoldersDepthFirstInListingOrder)
{
    FakeShares shares;
    // Within each folder its files are checked before any subfolder is entered, in listing order.
    // Each subfolder is walked fully before the next, so sub's file comes before deep's and both
    // before next's.
    shares
        .Folder(u"\\\\h\\S\\"_s,
                {ShareFile(u"z.txt"_s), ShareFolder(u"sub"_s), ShareFile(u"a.txt"_s), ShareFolder(u"next"_s)})
        .Folder(u"\\\\h\\S\\sub\\"_s, {ShareFolder(u"deep"_s), ShareFile(u"b.txt"_s)})
        .Folder(u"\\\\h\\S\\sub\\deep\\"_s, {ShareFile(u"c.txt"_s)})
        .Folder(u"\\\\h\\S\\next\\"_s, {ShareFile(u"d.txt"_s), ShareFile(u"skip.doc"_s)});
    EXPECT_EQ(Search(shares, u"*.txt"_s, u"\\\\h\\S\\"_s),
              (QStringList{u"\\\\h\\S\\z.txt"_s, u"\\\\h\\S\\a.txt"_s, u"\\\\h\\S\\sub\\b.txt"_s,
                           u"\\\\h\\S\\sub\\deep\\c.txt"_s, u"\\\\h\\S\\next\\d.txt"_s}));
}

TEST(FileSearchShare, HiddenAndSystemTogetherAreLeftOutOneAloneIsNot)
{
    FakeShares shares;
    // Only an entry marked both hidden and system is skipped. A folder skipped that way is never
    // listed, while a folder with one mark is searched.
    shares
        .Folder(u"\\\\h\\S\\"_s,
                {ShareFile(u"plain.doc"_s), ShareFile(u"hidden.doc"_s).Hidden(), ShareFile(u"system.doc"_s).System(),
                 ShareFile(u"both.doc"_s).Hidden().System(), ShareFolder(u"HiddenDir"_s).Hidden(),
                 ShareFolder(u"SystemDir"_s).System(), ShareFolder(u"BothDir"_s).Hidden().System()})
        .Folder(u"\\\\h\\S\\HiddenDir\\"_s, {ShareFile(u"in-hidden.doc"_s)})
        .Folder(u"\\\\h\\S\\SystemDir\\"_s, {ShareFile(u"in-system.doc"_s)})
        .Folder(u"\\\\h\\S\\BothDir\\"_s, {ShareFile(u"in-both.doc"_s)});
    EXPECT_EQ(Search(shares, u"*.doc"_s, u"\\\\h\\S\\"_s),
              (QStringList{u"\\\\h\\S\\plain.doc"_s, u"\\\\h\\S\\hidden.doc"_s, u"\\\\h\\S\\system.doc"_s,
                           u"\\\\h\\S\\HiddenDir\\in-hidden.doc"_s, u"\\\\h\\S\\SystemDir\\in-system.doc"_s}));
    EXPECT_FALSE(shares.Listed().contains(u"\\\\h\\S\\BothDir\\"_s));
}

TEST(FileSearchShare, DeniedOrMissingFolderCountsAsEmptyOtherFailuresEndTheShare)
{
    // Folder two fails to list with each status in turn. Access denied or not found skips just
    // that folder and the walk goes on to three. Any other failure ends the share as Failed and
    // keeps what was found before it.
    const struct
    {
        ListStatus status;
        WalkResult result;
        QStringList found;
    } cases[] = {
        {ListStatus::AccessDenied,
         WalkResult::Complete,
         {u"\\\\h\\S\\a.txt"_s, u"\\\\h\\S\\one\\b.txt"_s, u"\\\\h\\S\\three\\d.txt"_s}},
        {ListStatus::NotFound,
         WalkResult::Complete,
         {u"\\\\h\\S\\a.txt"_s, u"\\\\h\\S\\one\\b.txt"_s, u"\\\\h\\S\\three\\d.txt"_s}},
        {ListStatus::Failed, WalkResult::Failed, {u"\\\\h\\S\\a.txt"_s, u"\\\\h\\S\\one\\b.txt"_s}},
    };
    for (const auto& c : cases) {
        FakeShares shares;
        shares
            .Folder(u"\\\\h\\S\\"_s,
                    {ShareFile(u"a.txt"_s), ShareFolder(u"one"_s), ShareFolder(u"two"_s), ShareFolder(u"three"_s)})
            .Folder(u"\\\\h\\S\\one\\"_s, {ShareFile(u"b.txt"_s)})
            .Folder(u"\\\\h\\S\\two\\"_s, {ShareFile(u"c.txt"_s)})
            .FolderStatus(u"\\\\h\\S\\two\\"_s, c.status)
            .Folder(u"\\\\h\\S\\three\\"_s, {ShareFile(u"d.txt"_s)});
        // Starts as Stopped so the comparison shows that Search wrote the result.
        WalkResult result = WalkResult::Stopped;
        EXPECT_EQ(Search(shares, u"*"_s, u"\\\\h\\S\\"_s, &result), c.found) << int(c.status);
        EXPECT_EQ(result, c.result) << int(c.status);
    }
}

TEST(FileSearchShare, RootThatCannotBeListedFindsNothing)
{
    // When the root itself cannot be listed, whatever the status, no path is returned.
    for (const ListStatus status : {ListStatus::AccessDenied, ListStatus::NotFound, ListStatus::Failed}) {
        FakeShares shares;
        shares.Folder(u"\\\\h\\S\\"_s, {ShareFile(u"a.txt"_s)}).FolderStatus(u"\\\\h\\S\\"_s, status);
        EXPECT_EQ(Search(shares, u"*"_s, u"\\\\h\\S\\"_s), QStringList()) << int(status);
    }
}

TEST(FileSearchHost, StopTakesEffectAtTheNextShareAbortEndsTheWalk)
{
    FakeShares shares;
    shares.Folder(u"\\\\10.0.0.2\\A\\"_s, {ShareFile(u"1.txt"_s), ShareFolder(u"sub"_s)})
        .Folder(u"\\\\10.0.0.2\\A\\sub\\"_s, {ShareFile(u"2.txt"_s)})
        .Folder(u"\\\\10.0.0.2\\B\\"_s, {ShareFile(u"3.txt"_s)});
    const NameMasks masks({u"*"_s});
    bool stop = false;
    bool abort = false;
    QList<QStringList> perShare;
    // Collects one path list per share, in the order the shares are reported.
    const auto onShare = [&](const QStringList& paths) { perShare.append(paths); };

    // Stop while A is walked: A is finished, B is not begun.
    shares.OnList([&](const QString&) { stop = true; });
    SearchHostShares(
        shares, u"10.0.0.2"_s, {u"A"_s, u"B"_s}, masks, [&] { return stop; }, [&] { return abort; }, onShare);
    EXPECT_EQ(perShare, (QList<QStringList>{{u"\\\\10.0.0.2\\A\\1.txt"_s, u"\\\\10.0.0.2\\A\\sub\\2.txt"_s}}));

    // An abort (the session going away) ends the walk at its next folder; what was found is still handed over.
    perShare.clear();
    stop = false;
    shares.OnList([&](const QString&) { abort = stop = true; });
    SearchHostShares(
        shares, u"10.0.0.2"_s, {u"A"_s, u"B"_s}, masks, [&] { return stop; }, [&] { return abort; }, onShare);
    // The abort set while A's root is listed keeps sub from being listed, yet the root's match
    // still reaches onShare, and B gets no call.
    EXPECT_EQ(perShare, (QList<QStringList>{{u"\\\\10.0.0.2\\A\\1.txt"_s}}));
}

TEST(FileSearchHost, EveryShareReportedInOrderAlsoEmptyOnesAndUnusableNames)
{
    FakeShares shares;
    shares.Folder(u"\\\\10.0.0.2\\A\\"_s, {ShareFile(u"a.doc"_s)})
        .Folder(u"\\\\10.0.0.2\\C\\"_s, {ShareFile(u"c.doc"_s)});
    QList<QStringList> perShare;
    // Every share gets one onShare call in the order given. B has no folder set up, and the name
    // holding a backslash is never listed; both come back empty.
    SearchHostShares(
        shares, u"10.0.0.2"_s, {u"A"_s, u"B"_s, u"x\\y"_s, u"C"_s}, NameMasks({u"*.doc"_s}), [] { return false; },
        [] { return false; }, [&](const QStringList& paths) { perShare.append(paths); });
    EXPECT_EQ(perShare, (QList<QStringList>{{u"\\\\10.0.0.2\\A\\a.doc"_s}, {}, {}, {u"\\\\10.0.0.2\\C\\c.doc"_s}}));
    EXPECT_FALSE(shares.Listed().join(u'|').contains(u"x\\y"_s));
}

namespace {

class FileSearchSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir.isValid());
        // data ends in a slash because FilePath appends the session's file name to it directly.
        data = dir.path() + u'/';
        services.network = network;
        services.shares = shares;
        // Two hosts answer, and the local address lies inside the scanned network; the refusal
        // test shows a session needs a usable local address to start.
        network->Answers({u"10.0.0.2"_s, u"10.0.0.4"_s}).SetLocalAddress(u"10.0.0.99"_s);
        // The first host offers an ordinary share, a share ending in $ and a print queue, so
        // Public and the second host's Docs are the only shares expected to be searched.
        shares->Share(u"10.0.0.2"_s, u"Public"_s)
            .Share(u"10.0.0.2"_s, u"Admin$"_s)
            .Share(u"10.0.0.2"_s, u"Printer"_s, kSharePrintQueue)
            .Share(u"10.0.0.4"_s, u"Docs"_s)
            .Folder(u"\\\\10.0.0.2\\Public\\"_s,
                    {ShareFile(u"report.DOC"_s), ShareFile(u"readme.txt"_s), ShareFolder(u"sub"_s)})
            .Folder(u"\\\\10.0.0.2\\Public\\sub\\"_s, {ShareFile(u"budget.xls"_s)})
            .Folder(u"\\\\10.0.0.2\\Admin$\\"_s, {ShareFile(u"secret.doc"_s)})
            .Folder(u"\\\\10.0.0.4\\Docs\\"_s, {ShareFile(u"plan.doc"_s)});
    }

    QString FilePath() const { return data + FileSearchSession::FileName; }
    QByteArray FileBytes() const
    {
        QFile file(FilePath());
        // A file that cannot be opened reads as (missing), which no expected content equals.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    void WriteFile(const QByteArray& bytes) const
    {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Connects the session's signals to the recordings below.
    void Watch(FileSearchSession& session)
    {
        // The Finished flag is recorded as whether the list was saved; its text is not used.
        QObject::connect(&session, &FileSearchSession::Finished, [this](bool s, const QString&) {
            ++finished;
            saved = s;
        });
        QObject::connect(&session, &FileSearchSession::StatusChanged,
                         [this](const QString& text) { statuses.append(text); });
        QObject::connect(&session, &FileSearchSession::FilesAdded, [this](int first, int count) {
            // Each batch of added rows is recorded as its first index and its count.
            added.append({first, count});
        });
    }

    QTemporaryDir dir;
    QString data;
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    // Shared with services so the test can set answers before the search and inspect what was
    // enumerated or listed after it.
    std::shared_ptr<FakeShares> shares = std::make_shared<FakeShares>();
    FileSearchServices services;
    // The result list the session fills; the test owns it and passes its address to each session.
    QStringList files;
    int finished = 0;
    bool saved = false;
    QStringList statuses;
    QList<std::pair<int, int>> added;
};

} // namespace

TEST_F(FileSearchSessionTest, FindsTheMatchesOfEveryKeptShareOfEveryLiveHostAndSavesThem)
{
    FileSearchSession session(&files, data);
    Watch(session);
    // Set only after the session is built, so the check after Start shows that starting empties
    // the list.
    files = {u"old"_s};
    ASSERT_TRUE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, u"*.doc;*.xls"_s, ScanOptions()));
    EXPECT_TRUE(files.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_FALSE(session.Running());

    // Hosts are probed on threads of their own: each host's matches stay together and in order.
    const QStringList host2 = {u"\\\\10.0.0.2\\Public\\report.DOC"_s, u"\\\\10.0.0.2\\Public\\sub\\budget.xls"_s};
    const QStringList host4 = {u"\\\\10.0.0.4\\Docs\\plan.doc"_s};
    EXPECT_TRUE(files == host2 + host4 || files == host4 + host2) << files.join(u' ').toStdString();
    EXPECT_TRUE(saved);
    QByteArray expected;
    for (const QString& path : std::as_const(files))
        expected += path.toLatin1() + "\r\n";
    EXPECT_EQ(FileBytes(), expected);
    // Two statuses, the last with the total, and two batches of added rows, as two hosts had
    // matches.
    EXPECT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses.value(1), u"Files: 3"_s);
    EXPECT_EQ(added.size(), 2);
    // Shares ending in "$" and printers are never searched.
    EXPECT_FALSE(shares->Listed().join(u'|').contains(u"Admin$"_s));
    EXPECT_FALSE(shares->Listed().join(u'|').contains(u"Printer"_s));
}

TEST_F(FileSearchSessionTest, NothingFoundLeavesTheFileAsItWas)
{
    WriteFile("\\\\earlier\\Share\\kept.doc\r\n");
    FileSearchSession session(&files, data);
    Watch(session);
    ASSERT_TRUE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, u"*.none"_s, ScanOptions()));
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    // With no match the file is not rewritten and Finished reports no save; both status updates
    // show a count of zero.
    EXPECT_TRUE(files.isEmpty());
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileBytes(), QByteArray("\\\\earlier\\Share\\kept.doc\r\n"));
    EXPECT_EQ(statuses, (QStringList{u"Files: 0"_s, u"Files: 0"_s}));
}

TEST_F(FileSearchSessionTest, WithNetBiosOffNoShareIsAsked)
{
    FileSearchSession session(&files, data);
    Watch(session);
    ScanOptions options;
    options.scanNetBios = false;
    options.scanFtp = true;
    ASSERT_TRUE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, u"*"_s, options));
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_TRUE(files.isEmpty());
    // With NetBIOS off there is nothing to search even with FTP on, so shares are neither
    // enumerated nor listed.
    EXPECT_TRUE(shares->Enumerated().isEmpty());
    EXPECT_TRUE(shares->Listed().isEmpty());
}

TEST_F(FileSearchSessionTest, StartRefusedWithoutNetworkRangeOrMasks)
{
    FileSearchSession session(&files, data);
    files = {u"kept"_s};
    // The refusals are: no range, no masks, no local address, and only a loopback local address.
    // In each case the list is left as it was and nothing runs.
    EXPECT_FALSE(session.Start(services, QString(), u"*"_s, ScanOptions()));
    EXPECT_FALSE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, QString(), ScanOptions()));
    network->SetLocalAddress({});
    EXPECT_FALSE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, u"*"_s, ScanOptions()));
    network->SetLocalAddress(u"127.0.0.1"_s);
    EXPECT_FALSE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, u"*"_s, ScanOptions()));
    EXPECT_EQ(files, QStringList{u"kept"_s});
    EXPECT_FALSE(session.Running());
}

TEST_F(FileSearchSessionTest, SecondStartRefusedWhileRunning)
{
    // The search waits in its first listing until the gate opens.
    shares->HoldsListingOf(u"\\\\10.0.0.2\\Public\\"_s);
    FileSearchSession session(&files, data);
    Watch(session);
    ASSERT_TRUE(session.Start(services, u"10.0.0.2-10.0.0.2"_s, u"*"_s, ScanOptions()));
    // A second Start while the first search waits in its listing is refused and leaves that search
    // running.
    EXPECT_FALSE(session.Start(services, u"10.0.0.2-10.0.0.2"_s, u"*"_s, ScanOptions()));
    shares->ListingGate().Open();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    // With the mask * the three entries of Public and sub are found: report.DOC, readme.txt and
    // budget.xls.
    EXPECT_EQ(files.size(), 3);
}

// Stop ends the share being searched at its next folder too: a huge or stalled share must not hold it.
TEST_F(FileSearchSessionTest, StopEndsTheShareBeingSearchedAndSavesWhatWasFound)
{
    // Gives the first host a second share and makes it the only host that answers.
    shares->Share(u"10.0.0.2"_s, u"Second"_s).Folder(u"\\\\10.0.0.2\\Second\\"_s, {ShareFile(u"never.doc"_s)});
    network->Answers({u"10.0.0.2"_s});
    FileSearchSession session(&files, data);
    Watch(session);
    shares->OnList([&](const QString& folder) {
        // Stop is pressed while Public's root is listed.
        if (folder == u"\\\\10.0.0.2\\Public\\"_s)
            session.Stop();
    });
    // The range holds 30 addresses, and only one of them answers.
    ASSERT_TRUE(session.Start(services, u"10.0.0.1-10.0.0.30"_s, u"*.doc;*.xls"_s, ScanOptions()));
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    const QStringList expected = {u"\\\\10.0.0.2\\Public\\report.DOC"_s};
    // Stop during the root listing lets that folder's match in, but neither sub nor Second is
    // listed, and the partial list is still saved.
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(saved);
    EXPECT_EQ(FileBytes(), expected.join(u"\r\n"_s).toLatin1() + "\r\n");
    EXPECT_FALSE(shares->Listed().contains(u"\\\\10.0.0.2\\Public\\sub\\"_s));
    EXPECT_FALSE(shares->Listed().contains(u"\\\\10.0.0.2\\Second\\"_s));
}

TEST_F(FileSearchSessionTest, ClearWritesAnEmptyFile)
{
    WriteFile("\\\\earlier\\Share\\kept.doc\r\n");
    files = {u"\\\\earlier\\Share\\kept.doc"_s};
    FileSearchSession session(&files, data);
    int cleared = 0;
    QObject::connect(&session, &FileSearchSession::ListCleared, [&] { ++cleared; });
    // Clear empties the list, emits ListCleared once and leaves the file with zero bytes.
    ASSERT_TRUE(session.Clear());
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(FileBytes(), QByteArray());
}

TEST_F(FileSearchSessionTest, NoticeOnHowHostsAreProbedComesFirst)
{
    const QString notice = u"ICMP not permitted: probing by TCP"_s;
    network->SetEchoNotice(notice).Answers({u"10.0.0.4"_s});
    FileSearchSession session(&files, data);
    Watch(session);
    ASSERT_TRUE(session.Start(services, u"10.0.0.1-10.0.0.5"_s, u"*"_s, ScanOptions()));
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    // The notice on how hosts are probed takes the first status and is followed by the final
    // count.
    EXPECT_EQ(statuses, (QStringList{notice, u"Files: 1"_s}));
}

TEST_F(FileSearchSessionTest, DestroyedDuringAShareEndsAtOnce)
{
    // Docs gets three subfolders, so a walk that went on would list four folders.
    shares->Folder(u"\\\\10.0.0.4\\Docs\\"_s, {ShareFolder(u"a"_s), ShareFolder(u"b"_s), ShareFolder(u"c"_s)});
    network->Answers({u"10.0.0.4"_s});
    // Each listing waits for a step the test gives (2 s at most, then it goes on without one).
    std::atomic<int> lists{0};
    QSemaphore listed;
    QSemaphore steps;
    shares->OnList([&](const QString&) {
        ++lists;
        listed.release();
        // The timeout lets a listing go on when no step comes, so the test cannot hang.
        steps.tryAcquire(1, 2000);
    });
    auto session = std::make_unique<FileSearchSession>(&files, data);
    ASSERT_TRUE(session->Start(services, u"10.0.0.4-10.0.0.4"_s, u"*"_s, ScanOptions()));
    ASSERT_TRUE(listed.tryAcquire(1, 5000)); // the search is inside Docs
    // One step lets the root listing finish; destroying the session then ends the walk, so at most
    // one more listing starts.
    steps.release(1);
    session.reset();
    // Docs and at most one subfolder; the search that went on would list a, b and c.
    EXPECT_GE(lists.load(), 1);
    EXPECT_LE(lists.load(), 2);
}
