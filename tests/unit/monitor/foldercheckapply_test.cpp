// A check's result applied to its favorite: the list of new files, the count, CheckedAt and the group file.

#include "app/settings.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "checkfixture.h"
#include "favorites/groups.h"
#include "favorites/newfilename.h"
#include "monitor/foldercheck.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testsupport;
using namespace checktest;

namespace {

// Adds two groups on top of CheckTest's folder; favorites go into "Music", which is why a result
// is applied at group position 1.
class ApplyTest : public CheckTest
{
protected:
    void SetUp() override
    {
        CheckTest::SetUp();
        // The group list must be on disk before LoadGroups reads it, and the views are created
        // from the loaded groups.
        ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s}));
        groups = std::make_unique<FavoriteGroups>(data);
        ASSERT_TRUE(groups->LoadGroups());
        ASSERT_TRUE(groups->CreateGroupViews());
        view = groups->GroupView(u"Music"_s);
    }

    // Appends a favorite titled "Docs" with CheckedAt 10:00 and returns its Id. Tests keep that Id
    // in `id` so that Result() addresses it.
    quint64 Add(const QString& newCount, const QString& folder = u"\\\\10.0.0.1\\Public\\"_s)
    {
        view->Append(
            Favorite::Make(u"Docs"_s, folder, u"Music"_s, u"Every day"_s, newCount, u"*"_s, u"2026-05-04 10:00:00"_s));
        return view->Item(view->Count() - 1).Id;
    }

    // Builds a worker result for favorite `id`. Its startedAt of 11:00 is what CheckedAt becomes
    // whenever it is moved.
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

    // Reads Music.grp raw; the result is empty if the view was never saved.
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
    // A count other than "0" makes the found files merge into the existing list instead of
    // replacing it.
    id = Add(u"2"_s);
    ASSERT_TRUE(WriteTextListFile(NewFilePath(data, u"Docs"_s), {u"\\\\10.0.0.1\\Public\\b"_s, u"x"_s}));

    AppliedCheck applied;
    QString error;
    // Found "a" and "X" meet the old "b" and "x". "X" equals "x" apart from letter case, so the
    // merge gives a, b, x and the count 3.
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
    // Favorite fields are separated by null characters. sizeof minus one drops only the literal's
    // closing null, because QByteArray from a bare pointer would stop at the first embedded one.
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
    // Builds the request the worker would get from the stored favorite and the settings, started
    // at 11:00.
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
    // An arbitrary one-entry list shows that ApplyCheckResult writes newFiles as given; the count
    // becomes 1, that list's size.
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
    // A directory in the list file's place makes the write fail. The count and group file stay as
    // they were, so the list is written before the count.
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
    // A manual check that found nothing leaves CheckedAt at 10:00.
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::NotChanged), CheckCaller::Manual, &applied));
    EXPECT_EQ(view->Item(0).CheckedAt(), u"2026-05-04 10:00:00"_s);
    // An FTP result from the scheduler also leaves it.
    ASSERT_TRUE(
        ApplyCheckResult(*groups, Result(CheckOutcome::NotChanged, {}, true), CheckCaller::Scheduler, &applied));
    EXPECT_EQ(view->Item(0).CheckedAt(), u"2026-05-04 10:00:00"_s);
    // Only a scheduler check of a share moves CheckedAt to startedAt and saves the group file.
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::NotChanged), CheckCaller::Scheduler, &applied));
    EXPECT_EQ(view->Item(0).CheckedAt(), u"2026-05-04 11:00:00"_s);
    EXPECT_TRUE(GroupFile().contains("2026-05-04 11:00:00"));
}

TEST_F(ApplyTest, DeletedFavoriteDropsTheResult)
{
    id = Add(u"0"_s);
    // Both favorites share the title "Docs". Deleting the first one leaves a favorite with that
    // title but not with `id`, so the result is matched by Id.
    Add(u"0"_s);
    view->Delete(0); // the same Title lives on in another favorite
    AppliedCheck applied;
    ASSERT_TRUE(ApplyCheckResult(*groups, Result(CheckOutcome::Changed, {u"a"_s}), CheckCaller::Scheduler, &applied));
    EXPECT_FALSE(applied.found);
    EXPECT_EQ(view->Item(0).NewCount(), u"0"_s);
    EXPECT_FALSE(QFile::exists(NewFilePath(data, u"Docs"_s)));
    EXPECT_EQ(GroupFile(), QByteArray()); // never saved since the start
}
