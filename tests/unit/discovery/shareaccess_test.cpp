/*
 * Exercises the share discovery code against an in-memory FakeShares: filtering a host's share
 * list, the recursive file walk WalkShareFiles, the folder walk WalkShareFolders and
 * CopyShareFile. Each test builds its own FakeShares and registers folder listings, list statuses,
 * folder ids or file contents. It then calls the code under test and checks the paths the walk
 * reported, in order, together with the WalkResult (Complete, Stopped, Capped or Failed).
 * FakeShares also records every folder it was asked to list, so Listed() shows which folders a
 * walk never opened.
 */
#include "discovery/shareaccess.h"
#include "support/fakeshares.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testsupport::FakeShares;
using testsupport::ShareFile;
using testsupport::ShareFolder;

// Gathers each path the walk hands to its callback, in call order, so the tests compare the order
// itself; the ShareEntry is ignored. The stop function and limits are passed on as given.
QStringList WalkFiles(FakeShares& access, const QString& root, WalkResult* result = nullptr,
                      const std::function<bool()>& stop = {}, WalkLimits limits = {})
{
    QStringList found;
    const WalkResult r = WalkShareFiles(
        access, root, [&](const QString& path, const ShareEntry&) { found.append(path); }, stop, limits);
    // The outcome is written back only when the caller asks for it, so tests that check only paths
    // can leave it out.
    if (result)
        *result = r;
    return found;
}

// \\h\s\ : a.txt, sub\ (b.txt, deeper\ (c.txt)), z.txt, with the hidden and system cases beside them.
void AddSampleShare(FakeShares& access)
{
    // "sub" is listed before the root's files, so the expected order in the file walk shows that
    // files are taken before subfolders rather than in listing order. Counting listed entries
    // gives root 8, sub 2, deeper 1, HiddenOnly 2, in 0 and SystemOnly 1, which is 14. HiddenSys
    // is not counted because it is never listed.
    access
        .Folder(u"\\\\h\\s\\"_s,
                {ShareFolder(u"sub"_s), ShareFile(u"a.txt"_s), ShareFolder(u"HiddenSys"_s).Hidden().System(),
                 ShareFolder(u"HiddenOnly"_s).Hidden(), ShareFolder(u"SystemOnly"_s).System(),
                 ShareFile(u"hidden-system.doc"_s).Hidden().System(), ShareFile(u"hidden-only.doc"_s).Hidden(),
                 ShareFile(u"z.txt"_s)})
        .Folder(u"\\\\h\\s\\sub\\"_s, {ShareFolder(u"deeper"_s), ShareFile(u"b.txt"_s)})
        .Folder(u"\\\\h\\s\\sub\\deeper\\"_s, {ShareFile(u"c.txt"_s)})
        .Folder(u"\\\\h\\s\\HiddenSys\\"_s, {ShareFile(u"secret.txt"_s)})
        .Folder(u"\\\\h\\s\\HiddenOnly\\"_s, {ShareFile(u"h.txt"_s), ShareFolder(u"in"_s)})
        .Folder(u"\\\\h\\s\\HiddenOnly\\in\\"_s, {})
        .Folder(u"\\\\h\\s\\SystemOnly\\"_s, {ShareFile(u"s.txt"_s)});
}

} // namespace

TEST(ShareFilter, KeepsDiskDeviceAndSpecialWithoutDollar)
{
    struct Case
    {
        QString name;
        quint32 type;
        bool kept;
    };
    // Read from the table: types 0, 2 and 0x80000000 are kept when the name does not end in '$',
    // and types 1, 3 and 0x40000000 are dropped. "Mid$dle" is kept, so only a trailing '$' counts,
    // and "Dev$" is dropped even though its type alone would be kept.
    const Case cases[] = {
        {u"Public"_s, 0, true},
        {u"CDROM"_s, 2, true},
        {u"Special"_s, 0x80000000, true},
        {u"HP"_s, 1, false},
        {u"IPC"_s, 3, false},
        {u"IPC$"_s, 0x80000003, false},
        {u"Backup$"_s, 0, false},
        {u"ADMIN$"_s, 0x80000000, false},
        {u"print$"_s, 0, false},
        {u"Temp"_s, 0x40000000, false},
        {u"Mid$dle"_s, 0, true},
        {u"Dev$"_s, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepShare({c.name, c.type}), c.kept) << c.name.toStdString() << " " << c.type;
}

TEST(ShareFilter, HostSharesKeepTheServersOrder)
{
    FakeShares access;
    // Kept names are interleaved with dropped ones, so the result must keep Public before Music as
    // the server listed them, not merely as a set.
    access.Shares(u"192.168.0.10"_s, {{u"ADMIN$"_s, 0x80000000},
                                      {u"Public"_s, 0},
                                      {u"C$"_s, 0x80000000},
                                      {u"IPC$"_s, 3},
                                      {u"print$"_s, 0},
                                      {u"HP"_s, 1},
                                      {u"Music"_s, 0}});
    EXPECT_EQ(ListHostShares(access, u"192.168.0.10"_s), QStringList({u"Public"_s, u"Music"_s}));
    // Replacing the list with an empty one must give an empty result.
    access.Shares(u"192.168.0.10"_s, {});
    EXPECT_TRUE(ListHostShares(access, u"192.168.0.10"_s).isEmpty());
}

TEST(FileWalk, FilesBeforeSubfoldersAndOnlyHiddenPlusSystemPassedOver)
{
    FakeShares access;
    AddSampleShare(access);
    WalkResult result;
    // Trace: the root's kept files come first in listing order (a.txt, hidden-only.doc, z.txt;
    // hidden-system.doc carries both flags and is skipped). Then each kept subfolder is walked in
    // listing order: sub, then deeper inside it, then HiddenOnly, then SystemOnly. A folder is
    // skipped only when it carries both flags.
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result),
              QStringList({u"\\\\h\\s\\a.txt"_s, u"\\\\h\\s\\hidden-only.doc"_s, u"\\\\h\\s\\z.txt"_s,
                           u"\\\\h\\s\\sub\\b.txt"_s, u"\\\\h\\s\\sub\\deeper\\c.txt"_s,
                           u"\\\\h\\s\\HiddenOnly\\h.txt"_s, u"\\\\h\\s\\SystemOnly\\s.txt"_s}));
    EXPECT_EQ(result, WalkResult::Complete);
    // Skipping HiddenSys means it is never even listed, so secret.txt is out of reach without
    // being filtered afterwards.
    EXPECT_FALSE(access.Listed().contains(u"\\\\h\\s\\HiddenSys\\"_s));
}

TEST(FileWalk, DeniedOrMissingFolderIsEmptyOtherFailureEndsTheWalk)
{
    // Each status is tried on a fresh share in which only "sub" reports that status.
    for (const ListStatus status : {ListStatus::AccessDenied, ListStatus::NotFound, ListStatus::Failed}) {
        FakeShares access;
        AddSampleShare(access);
        access.FolderStatus(u"\\\\h\\s\\sub\\"_s, status);
        WalkResult result;
        const QStringList found = WalkFiles(access, u"\\\\h\\s\\"_s, &result);
        // A plain failure ends the whole walk. The three root files were reported before sub was
        // listed, and nothing comes after it.
        if (status == ListStatus::Failed) {
            EXPECT_EQ(result, WalkResult::Failed);
            EXPECT_EQ(found, QStringList({u"\\\\h\\s\\a.txt"_s, u"\\\\h\\s\\hidden-only.doc"_s, u"\\\\h\\s\\z.txt"_s}));
        } else {
            // Denied or missing folders count as empty: sub contributes nothing, but the walk goes
            // on to SystemOnly and still completes.
            EXPECT_EQ(result, WalkResult::Complete);
            EXPECT_FALSE(found.contains(u"\\\\h\\s\\sub\\b.txt"_s));
            EXPECT_TRUE(found.contains(u"\\\\h\\s\\SystemOnly\\s.txt"_s));
        }
    }
}

TEST(FileWalk, NamesThatAreNoEntryAreNeverFollowed)
{
    FakeShares access;
    // A file name containing path separators, a folder named "..", and a folder whose name holds a
    // backslash all sit beside one plain file.
    access.Folder(u"\\\\h\\s\\"_s, {ShareFile(u"../../escape.txt"_s), ShareFolder(u".."_s), ShareFolder(u"a\\b"_s),
                                    ShareFile(u"ok.txt"_s)});
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s), QStringList({u"\\\\h\\s\\ok.txt"_s}));
    // Only the root was listed, so neither ".." nor "a\b" was opened as a folder.
    EXPECT_EQ(access.Listed(), QStringList({u"\\\\h\\s\\"_s}));
}

TEST(FileWalk, StopAndLinkLoopsEndTheWalk)
{
    FakeShares access;
    AddSampleShare(access);
    int asked = 0;
    WalkResult result;
    // Because "asked" counts the calls, stop answers true from the third call on. The checks only
    // pin where that lands: after sub\b.txt and before sub\deeper\c.txt.
    const QStringList found = WalkFiles(access, u"\\\\h\\s\\"_s, &result, [&] { return ++asked > 2; });
    EXPECT_EQ(result, WalkResult::Stopped);
    EXPECT_TRUE(found.contains(u"\\\\h\\s\\sub\\b.txt"_s));
    EXPECT_FALSE(found.contains(u"\\\\h\\s\\sub\\deeper\\c.txt"_s));

    // A loop without ids ends at the depth cap, and says so.
    FakeShares looping;
    looping.EveryOtherFolderHolds(u"loop"_s);
    EXPECT_EQ(WalkFiles(looping, u"\\\\h\\s\\"_s, &result), QStringList());
    EXPECT_EQ(result, WalkResult::Capped);
    // The cap stops listing after exactly kMaxWalkDepth folders.
    EXPECT_EQ(looping.Listed().size(), kMaxWalkDepth);
}

// \\h\s\ (id 1): a.txt, sub\ (id 2: b.txt, up = the share folder, Again = sub), and "SUB" reached by path.
void AddLinkedShare(FakeShares& access)
{
    // The root has id 1 and sub has id 2. Inside sub, "up" carries id 1 and "Again" carries id 2,
    // so both lead back to folders already seen, while "noid" has no id.
    access.FolderId(u"\\\\h\\s\\"_s, 1)
        .Folder(u"\\\\h\\s\\"_s, {ShareFile(u"a.txt"_s), ShareFolder(u"sub"_s).Id(2)})
        .Folder(u"\\\\h\\s\\sub\\"_s, {ShareFile(u"b.txt"_s), ShareFolder(u"up"_s).Id(1), ShareFolder(u"Again"_s).Id(2),
                                       ShareFolder(u"noid"_s)})
        // Without an id a folder is known by its path, in any case.
        .Folder(u"\\\\h\\s\\sub\\noid\\"_s, {ShareFile(u"c.txt"_s)});
}

TEST(FileWalk, FoldersReachedAgainThroughLinksAreWalkedOnce)
{
    FakeShares access;
    AddLinkedShare(access);
    WalkResult result;
    // Only noid\c.txt is found below sub; "up" and "Again" are skipped because their ids were
    // already walked.
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result),
              QStringList({u"\\\\h\\s\\a.txt"_s, u"\\\\h\\s\\sub\\b.txt"_s, u"\\\\h\\s\\sub\\noid\\c.txt"_s}));
    EXPECT_EQ(result, WalkResult::Complete);
    // Exactly three folders are listed: root, sub and noid. No folder is listed twice.
    EXPECT_EQ(access.Listed(), QStringList({u"\\\\h\\s\\"_s, u"\\\\h\\s\\sub\\"_s, u"\\\\h\\s\\sub\\noid\\"_s}));

    // The same folder named twice in other case (no ids) is one folder on a share.
    access.AddEntry(u"\\\\h\\s\\sub\\"_s, ShareFolder(u"NOID"_s));
    // Resets the record of listed folders so the counts below cover only the second walk.
    access.ClearRecords();
    // "NOID" matches "noid" by path, ignoring case, so the file and listing counts stay at 3.
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result).size(), 3);
    EXPECT_EQ(access.Listed().size(), 3);
}

TEST(FileWalk, TheEntryCapCutsTheWalk)
{
    FakeShares access;
    AddSampleShare(access);
    WalkResult result;
    const QStringList all = WalkFiles(access, u"\\\\h\\s\\"_s, &result);
    ASSERT_EQ(result, WalkResult::Complete);
    // The share lists 14 entries in all: a cap of 14 lets the walk end; one less cuts it at the last folder.
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result, {}, WalkLimits{.maxEntries = 14}), all);
    EXPECT_EQ(result, WalkResult::Complete);
    // The last listed folder, SystemOnly, holds one entry, s.txt. With one entry less allowed,
    // only that file is lost.
    const QStringList cut = WalkFiles(access, u"\\\\h\\s\\"_s, &result, {}, WalkLimits{.maxEntries = 13});
    EXPECT_EQ(result, WalkResult::Capped);
    EXPECT_EQ(cut, all.first(all.size() - 1));
    EXPECT_EQ(all.last(), u"\\\\h\\s\\SystemOnly\\s.txt"_s);
}

TEST(FolderWalk, LinksBackAreReportedButNotWalkedAndCapsSaySo)
{
    FakeShares access;
    AddLinkedShare(access);
    QStringList reported;
    // The sink's return value becomes the parent handed back for that folder's children. Here it
    // returns parent+name+'/', so each reported string shows its nesting.
    auto sink = [&](const QString& parent, const QString& name) -> QString {
        reported.append(parent + name);
        return parent + name + u'/';
    };
    // The root's parent handle is an empty QString, which is why top-level names carry no prefix.
    EXPECT_EQ(WalkShareFolders(access, u"\\\\h\\s\\"_s, QString(), sink, [] { return false; }), WalkResult::Complete);
    // "up" and "Again" are reported as folders of sub, but access.Listed() below shows they are
    // not walked: only root, sub and noid are listed.
    EXPECT_EQ(reported, QStringList({u"sub"_s, u"sub/up"_s, u"sub/Again"_s, u"sub/noid"_s}));
    EXPECT_EQ(access.Listed().size(), 3);

    FakeShares looping;
    looping.EveryOtherFolderHolds(u"loop"_s);
    EXPECT_EQ(WalkShareFolders(looping, u"\\\\h\\s\\"_s, QString(), sink, [] { return false; }), WalkResult::Capped);
    // The root alone holds two entries, and sub holds four more, so a cap of 2 cannot be met.
    EXPECT_EQ(WalkShareFolders(
                  access, u"\\\\h\\s\\"_s, QString(), sink, [] { return false; }, WalkLimits{.maxEntries = 2}),
              WalkResult::Capped);
}

TEST(FolderWalk, ReportsVisibleFoldersDepthFirstUnderTheirParents)
{
    FakeShares access;
    AddSampleShare(access);
    QStringList reported; // "parent > name"
    WalkShareFolders(
        access, u"\\\\h\\s\\"_s, u"s"_s,
        [&](const QString& parent, const QString& name) -> QString {
            // Parent handles here are built as "s/sub", so the report "s/sub > deeper" shows the
            // parent came from the sink's own return value.
            reported.append(parent + u" > "_s + name);
            return parent + u'/' + name;
        },
        [] { return false; });
    // Hidden or system folders, and everything below them, are never reported; files never are.
    EXPECT_EQ(reported, QStringList({u"s > sub"_s, u"s/sub > deeper"_s}));
}

TEST(FolderWalk, StopEndsBeforeTheNextEntry)
{
    FakeShares access;
    AddSampleShare(access);
    // "later" is appended after all of the root's entries, so it would be reported after sub and
    // deeper if stop were not honoured.
    access.AddEntry(u"\\\\h\\s\\"_s, ShareFolder(u"later"_s));
    QStringList reported;
    bool stop = false;
    // The handle here is an int, root 0, and the sink returns 0 each time, so the handle need not
    // be a string.
    WalkShareFolders(
        access, u"\\\\h\\s\\"_s, 0,
        [&](int, const QString& name) {
            reported.append(name);
            // stop turns true right after "deeper" is reported, so the walk must end before
            // reaching "later".
            stop = name == u"deeper"_s;
            return 0;
        },
        [&] { return stop; });
    EXPECT_EQ(reported, QStringList({u"sub"_s, u"deeper"_s}));
}

TEST(CopyFile, WritesTheWholeFileOrNothingUnderTheTargetName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeShares access;
    QByteArray content;
    // The bytes follow char(i*7) rather than a constant value, so bytes written out of order would
    // fail the comparison.
    for (int i = 0; i < 100000; ++i)
        content.append(char(i * 7));
    access.File(u"\\\\h\\s\\f.bin"_s, content);
    const QString target = dir.filePath(u"f.bin"_s);

    // Starting at -1 makes the checks fail if progress is never called.
    qint64 lastDone = -1, lastTotal = -1;
    QString error;
    EXPECT_EQ(CopyShareFile(
                  access, u"\\\\h\\s\\f.bin"_s, target,
                  [&](qint64 done, qint64 total) {
                      lastDone = done;
                      lastTotal = total;
                      return true;
                  },
                  &error),
              CopyResult::Copied);
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), content);
    copied.close();
    // The last progress call reports done equal to total, and both equal the file size.
    EXPECT_EQ(lastDone, content.size());
    EXPECT_EQ(lastTotal, content.size());

    // An older file under the target name survives a cancelled or failed copy; a new name is never created.
    const QString other = dir.filePath(u"other.bin"_s);
    int calls = 0;
    // Progress refuses on its third call, during a copy onto the existing f.bin. That file's
    // content is checked again at the end.
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\f.bin"_s, target, [&](qint64, qint64) { return ++calls < 3; }),
              CopyResult::Cancelled);
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\f.bin"_s, other, [](qint64, qint64) { return false; }),
              CopyResult::Cancelled);
    // Reads now fail after 8192 bytes, partway through the 100000-byte file.
    access.ReadsFailAfter(8192);
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\f.bin"_s, other, {}, &error), CopyResult::Failed);
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\missing.bin"_s, other, {}, &error), CopyResult::Failed);
    // The error text comes from FakeShares for the missing source.
    EXPECT_EQ(error, u"missing"_s);
    // QDir::Hidden is included so that any leftover hidden file would also appear; only the first
    // copy's f.bin may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"f.bin"_s}));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), content);
}
