#include "discovery/shareaccess.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A share tree in memory: folder path -> its listing. A folder not in the map is NotFound.
class FakeShareAccess : public ShareAccess
{
public:
    struct Folder
    {
        ListStatus status = ListStatus::Ok;
        QList<ShareEntry> entries;
    };
    QHash<QString, Folder> folders;
    QList<ShareInfo> shares;
    QHash<QString, QByteArray> files;
    qint64 failReadAfter = -1; // bytes after which a read fails; -1 never
    QStringList listed;
    bool loop = false;           // every folder holds the folder "loop"
    QHash<QString, quint64> ids; // a folder's own id, as its "." entry gives it

    QList<ShareInfo> EnumerateShares(const QString&) override { return shares; }

    ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) override
    {
        listed.append(folder);
        if (loop) {
            *entries = {Dir(u"loop"_s)};
            return ListStatus::Ok;
        }
        const auto it = folders.constFind(folder);
        if (it == folders.cend())
            return ListStatus::NotFound;
        *entries = it->entries;
        return it->status;
    }
    ListStatus ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId) override
    {
        *folderId = ids.value(folder);
        return ListFolder(folder, entries);
    }
    bool FolderAccessible(const QString& folder) override { return folders.contains(folder); }
    bool FileExists(const QString& path) override { return files.contains(path); }

    std::unique_ptr<ShareFileReader> OpenFile(const QString& path, qint64* size, QString* error) override
    {
        struct Reader : ShareFileReader
        {
            QByteArray data;
            qint64 at = 0;
            qint64 failAfter = -1;
            qint64 Read(char* buffer, qint64 size) override
            {
                if (failAfter >= 0 && at >= failAfter)
                    return -1;
                const qint64 n = std::min(size, std::min<qint64>(4096, data.size() - at));
                std::memcpy(buffer, data.constData() + at, size_t(n));
                at += n;
                return n;
            }
        };
        if (!files.contains(path)) {
            *error = u"missing"_s;
            return nullptr;
        }
        auto reader = std::make_unique<Reader>();
        reader->data = files.value(path);
        reader->failAfter = failReadAfter;
        *size = reader->data.size();
        return reader;
    }

    static ShareEntry File(const QString& name, bool hidden = false, bool system = false)
    {
        ShareEntry e;
        e.name = name;
        e.hidden = hidden;
        e.system = system;
        return e;
    }
    static ShareEntry Dir(const QString& name, bool hidden = false, bool system = false)
    {
        ShareEntry e = File(name, hidden, system);
        e.isFolder = true;
        return e;
    }
    static ShareEntry Link(const QString& name, quint64 fileId)
    {
        ShareEntry e = Dir(name);
        e.fileId = fileId;
        return e;
    }
};

QStringList WalkFiles(FakeShareAccess& access, const QString& root, WalkResult* result = nullptr,
                      const std::function<bool()>& stop = {}, WalkLimits limits = {})
{
    QStringList found;
    const WalkResult r = WalkShareFiles(
        access, root, [&](const QString& path, const ShareEntry&) { found.append(path); }, stop, limits);
    if (result)
        *result = r;
    return found;
}

// \\h\s\ : a.txt, sub\ (b.txt, deeper\ (c.txt)), z.txt, with the hidden and system cases beside them.
FakeShareAccess SampleShare()
{
    using F = FakeShareAccess;
    F access;
    access.folders[u"\\\\h\\s\\"_s] = {ListStatus::Ok,
                                       {F::Dir(u"sub"_s), F::File(u"a.txt"_s), F::Dir(u"HiddenSys"_s, true, true),
                                        F::Dir(u"HiddenOnly"_s, true), F::Dir(u"SystemOnly"_s, false, true),
                                        F::File(u"hidden-system.doc"_s, true, true),
                                        F::File(u"hidden-only.doc"_s, true), F::File(u"z.txt"_s)}};
    access.folders[u"\\\\h\\s\\sub\\"_s] = {ListStatus::Ok, {F::Dir(u"deeper"_s), F::File(u"b.txt"_s)}};
    access.folders[u"\\\\h\\s\\sub\\deeper\\"_s] = {ListStatus::Ok, {F::File(u"c.txt"_s)}};
    access.folders[u"\\\\h\\s\\HiddenSys\\"_s] = {ListStatus::Ok, {F::File(u"secret.txt"_s)}};
    access.folders[u"\\\\h\\s\\HiddenOnly\\"_s] = {ListStatus::Ok, {F::File(u"h.txt"_s), F::Dir(u"in"_s)}};
    access.folders[u"\\\\h\\s\\HiddenOnly\\in\\"_s] = {ListStatus::Ok, {}};
    access.folders[u"\\\\h\\s\\SystemOnly\\"_s] = {ListStatus::Ok, {F::File(u"s.txt"_s)}};
    return access;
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
    FakeShareAccess access;
    access.shares = {{u"ADMIN$"_s, 0x80000000}, {u"Public"_s, 0}, {u"C$"_s, 0x80000000}, {u"IPC$"_s, 3},
                     {u"print$"_s, 0},          {u"HP"_s, 1},     {u"Music"_s, 0}};
    EXPECT_EQ(ListHostShares(access, u"192.168.0.10"_s), QStringList({u"Public"_s, u"Music"_s}));
    access.shares.clear();
    EXPECT_TRUE(ListHostShares(access, u"192.168.0.10"_s).isEmpty());
}

TEST(FileWalk, FilesBeforeSubfoldersAndOnlyHiddenPlusSystemPassedOver)
{
    FakeShareAccess access = SampleShare();
    WalkResult result;
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result),
              QStringList({u"\\\\h\\s\\a.txt"_s, u"\\\\h\\s\\hidden-only.doc"_s, u"\\\\h\\s\\z.txt"_s,
                           u"\\\\h\\s\\sub\\b.txt"_s, u"\\\\h\\s\\sub\\deeper\\c.txt"_s,
                           u"\\\\h\\s\\HiddenOnly\\h.txt"_s, u"\\\\h\\s\\SystemOnly\\s.txt"_s}));
    EXPECT_EQ(result, WalkResult::Complete);
    EXPECT_FALSE(access.listed.contains(u"\\\\h\\s\\HiddenSys\\"_s));
}

TEST(FileWalk, DeniedOrMissingFolderIsEmptyOtherFailureEndsTheWalk)
{
    for (const ListStatus status : {ListStatus::AccessDenied, ListStatus::NotFound, ListStatus::Failed}) {
        FakeShareAccess access = SampleShare();
        access.folders[u"\\\\h\\s\\sub\\"_s].status = status;
        WalkResult result;
        const QStringList found = WalkFiles(access, u"\\\\h\\s\\"_s, &result);
        if (status == ListStatus::Failed) {
            EXPECT_EQ(result, WalkResult::Failed);
            EXPECT_EQ(found, QStringList({u"\\\\h\\s\\a.txt"_s, u"\\\\h\\s\\hidden-only.doc"_s, u"\\\\h\\s\\z.txt"_s}));
        } else {
            EXPECT_EQ(result, WalkResult::Complete);
            EXPECT_FALSE(found.contains(u"\\\\h\\s\\sub\\b.txt"_s));
            EXPECT_TRUE(found.contains(u"\\\\h\\s\\SystemOnly\\s.txt"_s));
        }
    }
}

TEST(FileWalk, NamesThatAreNoEntryAreNeverFollowed)
{
    using F = FakeShareAccess;
    F access;
    access.folders[u"\\\\h\\s\\"_s] = {
        ListStatus::Ok, {F::File(u"../../escape.txt"_s), F::Dir(u".."_s), F::Dir(u"a\\b"_s), F::File(u"ok.txt"_s)}};
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s), QStringList({u"\\\\h\\s\\ok.txt"_s}));
    EXPECT_EQ(access.listed, QStringList({u"\\\\h\\s\\"_s}));
}

TEST(FileWalk, StopAndLinkLoopsEndTheWalk)
{
    FakeShareAccess access = SampleShare();
    int asked = 0;
    WalkResult result;
    const QStringList found = WalkFiles(access, u"\\\\h\\s\\"_s, &result, [&] { return ++asked > 2; });
    EXPECT_EQ(result, WalkResult::Stopped);
    EXPECT_TRUE(found.contains(u"\\\\h\\s\\sub\\b.txt"_s));
    EXPECT_FALSE(found.contains(u"\\\\h\\s\\sub\\deeper\\c.txt"_s));

    // A loop without ids ends at the depth cap, and says so.
    FakeShareAccess looping;
    looping.loop = true;
    EXPECT_EQ(WalkFiles(looping, u"\\\\h\\s\\"_s, &result), QStringList());
    EXPECT_EQ(result, WalkResult::Capped);
    EXPECT_EQ(looping.listed.size(), kMaxWalkDepth);
}

// \\h\s\ (id 1): a.txt, sub\ (id 2: b.txt, up = the share folder, Again = sub), and "SUB" reached by path.
FakeShareAccess LinkedShare()
{
    using F = FakeShareAccess;
    F access;
    access.ids[u"\\\\h\\s\\"_s] = 1;
    access.folders[u"\\\\h\\s\\"_s] = {ListStatus::Ok, {F::File(u"a.txt"_s), F::Link(u"sub"_s, 2)}};
    access.folders[u"\\\\h\\s\\sub\\"_s] = {
        ListStatus::Ok, {F::File(u"b.txt"_s), F::Link(u"up"_s, 1), F::Link(u"Again"_s, 2), F::Dir(u"noid"_s)}};
    // Without an id a folder is known by its path, in any case.
    access.folders[u"\\\\h\\s\\sub\\noid\\"_s] = {ListStatus::Ok, {F::File(u"c.txt"_s)}};
    return access;
}

TEST(FileWalk, FoldersReachedAgainThroughLinksAreWalkedOnce)
{
    FakeShareAccess access = LinkedShare();
    WalkResult result;
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result),
              QStringList({u"\\\\h\\s\\a.txt"_s, u"\\\\h\\s\\sub\\b.txt"_s, u"\\\\h\\s\\sub\\noid\\c.txt"_s}));
    EXPECT_EQ(result, WalkResult::Complete);
    EXPECT_EQ(access.listed, QStringList({u"\\\\h\\s\\"_s, u"\\\\h\\s\\sub\\"_s, u"\\\\h\\s\\sub\\noid\\"_s}));

    // The same folder named twice in other case (no ids) is one folder on a share.
    access.folders[u"\\\\h\\s\\sub\\"_s].entries.append(FakeShareAccess::Dir(u"NOID"_s));
    access.listed.clear();
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result).size(), 3);
    EXPECT_EQ(access.listed.size(), 3);
}

TEST(FileWalk, TheEntryCapCutsTheWalk)
{
    FakeShareAccess access = SampleShare();
    WalkResult result;
    const QStringList all = WalkFiles(access, u"\\\\h\\s\\"_s, &result);
    ASSERT_EQ(result, WalkResult::Complete);
    // The share lists 14 entries in all: a cap of 14 lets the walk end; one less cuts it at the last folder.
    EXPECT_EQ(WalkFiles(access, u"\\\\h\\s\\"_s, &result, {}, WalkLimits{.maxEntries = 14}), all);
    EXPECT_EQ(result, WalkResult::Complete);
    const QStringList cut = WalkFiles(access, u"\\\\h\\s\\"_s, &result, {}, WalkLimits{.maxEntries = 13});
    EXPECT_EQ(result, WalkResult::Capped);
    EXPECT_EQ(cut, all.first(all.size() - 1));
    EXPECT_EQ(all.last(), u"\\\\h\\s\\SystemOnly\\s.txt"_s);
}

TEST(FolderWalk, LinksBackAreReportedButNotWalkedAndCapsSaySo)
{
    FakeShareAccess access = LinkedShare();
    QStringList reported;
    auto sink = [&](const QString& parent, const QString& name) -> QString {
        reported.append(parent + name);
        return parent + name + u'/';
    };
    EXPECT_EQ(WalkShareFolders(access, u"\\\\h\\s\\"_s, QString(), sink, [] { return false; }), WalkResult::Complete);
    EXPECT_EQ(reported, QStringList({u"sub"_s, u"sub/up"_s, u"sub/Again"_s, u"sub/noid"_s}));
    EXPECT_EQ(access.listed.size(), 3);

    FakeShareAccess looping;
    looping.loop = true;
    EXPECT_EQ(WalkShareFolders(looping, u"\\\\h\\s\\"_s, QString(), sink, [] { return false; }), WalkResult::Capped);
    EXPECT_EQ(WalkShareFolders(
                  access, u"\\\\h\\s\\"_s, QString(), sink, [] { return false; }, WalkLimits{.maxEntries = 2}),
              WalkResult::Capped);
}

TEST(FolderWalk, ReportsVisibleFoldersDepthFirstUnderTheirParents)
{
    FakeShareAccess access = SampleShare();
    QStringList reported; // "parent > name"
    WalkShareFolders(
        access, u"\\\\h\\s\\"_s, u"s"_s,
        [&](const QString& parent, const QString& name) -> QString {
            reported.append(parent + u" > "_s + name);
            return parent + u'/' + name;
        },
        [] { return false; });
    // Hidden or system folders, and everything below them, are never reported; files never are.
    EXPECT_EQ(reported, QStringList({u"s > sub"_s, u"s/sub > deeper"_s}));
}

TEST(FolderWalk, StopEndsBeforeTheNextEntry)
{
    FakeShareAccess access = SampleShare();
    access.folders[u"\\\\h\\s\\"_s].entries.append(FakeShareAccess::Dir(u"later"_s));
    QStringList reported;
    bool stop = false;
    WalkShareFolders(
        access, u"\\\\h\\s\\"_s, 0,
        [&](int, const QString& name) {
            reported.append(name);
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
    FakeShareAccess access;
    QByteArray content;
    for (int i = 0; i < 100000; ++i)
        content.append(char(i * 7));
    access.files[u"\\\\h\\s\\f.bin"_s] = content;
    const QString target = dir.filePath(u"f.bin"_s);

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
    EXPECT_EQ(lastDone, content.size());
    EXPECT_EQ(lastTotal, content.size());

    // An older file under the target name survives a cancelled or failed copy; a new name is never created.
    const QString other = dir.filePath(u"other.bin"_s);
    int calls = 0;
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\f.bin"_s, target, [&](qint64, qint64) { return ++calls < 3; }),
              CopyResult::Cancelled);
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\f.bin"_s, other, [](qint64, qint64) { return false; }),
              CopyResult::Cancelled);
    access.failReadAfter = 8192;
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\f.bin"_s, other, {}, &error), CopyResult::Failed);
    EXPECT_EQ(CopyShareFile(access, u"\\\\h\\s\\missing.bin"_s, other, {}, &error), CopyResult::Failed);
    EXPECT_EQ(error, u"missing"_s);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"f.bin"_s}));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), content);
}
