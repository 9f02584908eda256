// SMB through libsmbclient against srv1's smbd on the test network, and against a silent server on loopback: shares,
// listings, walks, logins and copies.

#include "discovery/shareaccess.h"
#include "discovery/unc.h"
#include "monitor/foldercheck.h"
#include "platform/smbaccess.h"
#include "silentserver.h"
#include "smbfixture.h"
#include "testnet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace smbtest;

namespace {

// Gathers the entries' names in listing order, so a listing can be compared with an expected list.
QStringList Names(const QList<ShareEntry>& entries)
{
    QStringList names;
    for (const ShareEntry& e : entries)
        names.append(e.name);
    return names;
}

// Counts a folder's entries without . and ... It is used on /proc/self/fd and /proc/self/task to
// count the process's open descriptors and threads.
int CountEntries(const char* folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(Smb, ACheckOfALinkLoopEndsAndFindsEachFileOnce)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    // "loop\sub\up" is "loop" again, "loop\sub\again" is "loop\sub": each is walked once, by the server's file id.
    const QString root = u"\\\\"_s + testnet::kSrv1Address + u"\\Admin$\\loop\\"_s;
    QStringList found;
    // An epoch-zero cut-off makes every file new enough, so the result is the whole tree; ASSERT
    // stops the test if the search itself fails.
    ASSERT_TRUE(SearchNewShareFiles(access, root, u"*"_s, QDateTime::fromSecsSinceEpoch(0), &found));
    // An exact list, so a file reached twice through the loop would show up as a duplicate.
    EXPECT_EQ(found, (QStringList{root + u"a.txt"_s, root + u"sub\\b.txt"_s}));
}

TEST(Smb, SharesOfSrv1ThroughTheFilter)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    const QList<ShareInfo> shares = access.EnumerateShares(testnet::kSrv1Address);
    QStringList named;
    // named keeps the enumeration's order, so the comparison below checks both which expected
    // shares appear and their order.
    for (const ShareInfo& share : shares) {
        if (testnet::kSmbShares.contains(share.name))
            named.append(share.name);
        if (share.name == u"Printer"_s) {
            EXPECT_EQ(share.type, kSharePrintQueue);
        }
        if (share.name == u"Public"_s) {
            EXPECT_EQ(share.type, kShareDisk);
        }
    }
    EXPECT_EQ(named, testnet::kSmbShares);
    // ListHostShares must give exactly these three names in this order, whatever else the raw
    // enumeration returned.
    EXPECT_EQ(ListHostShares(access, testnet::kSrv1Address), QStringList({u"Public"_s, u"Second"_s, u"Private"_s}));
}

TEST(Smb, HostWithoutSmbIsEmptyAtOnce)
{
    RequireTestNet();
    // A 20 s time-out, so staying under it across all three calls shows that none of them waited
    // it out.
    SmbShareAccess access(Guest(20000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(access.EnumerateShares(testnet::kSrv2Address).isEmpty());
    QList<ShareEntry> entries;
    EXPECT_EQ(access.ListFolder(u"\\\\198.18.0.3\\Public\\"_s, &entries), ListStatus::Failed);
    EXPECT_FALSE(access.FolderAccessible(u"\\\\198.18.0.3\\Public\\"_s));
    // A refused connection answers at once; only a silent host may use the time-out.
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST(Smb, DeadAddressGivesUpWithinTheTimeOut)
{
    RequireTestNet();
    // A 1.5 s time-out; each bound below adds 5 s of slack.
    SmbShareAccess access(Guest(1500));
    const QString folder = u"\\\\"_s + testnet::kDeadOnLinkAddress + u"\\Public\\"_s;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(access.EnumerateShares(testnet::kDeadOnLinkAddress).isEmpty());
    EXPECT_LT(clock.elapsed(), 1500 + 5000); // far below the 20 s libsmbclient gives a connect
    clock.restart();
    QList<ShareEntry> entries;
    EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::Failed);
    EXPECT_FALSE(access.FolderAccessible(folder));
    // Two calls since the restart, hence twice the time-out plus the slack.
    EXPECT_LT(clock.elapsed(), 2 * 1500 + 5000);
}

TEST(Smb, FileWalkOfPublicPassesOverHiddenPlusSystemOnly)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QStringList found;
    // The callback gets each file's full UNC path; the walk must end Complete, not cut short.
    EXPECT_EQ(WalkShareFiles(access, kPublic, [&](const QString& path, const ShareEntry&) { found.append(path); }),
              WalkResult::Complete);
    const QStringList inRoot = {u"readme.txt"_s, u"report.DOC"_s, u"budget.xls"_s,     u"report.docx"_s,
                                u"abc.txt"_s,    u"a1c.txt"_s,    u"hidden-only.doc"_s};
    const QStringList below = {
        u"Folder With Spaces\\nested\\deep\\file.txt"_s, u"Caf\u00e9\\\u00e9t\u00e9.txt"_s,
        u"\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b\\\u043e\u0442\u0447\u0451\u0442.txt"_s,
        u"\u65e5\u672c\\\u30d5\u30a1\u30a4\u30eb.txt"_s, u"HiddenDir\\inside.txt"_s};
    // hidden-only.doc and the file inside HiddenDir are expected, so only the hidden-plus-system
    // file is left out.
    for (const QString& name : inRoot + below)
        EXPECT_TRUE(found.contains(kPublic + name)) << name.toStdString();
    EXPECT_FALSE(found.contains(kPublic + u"hidden-system.doc"_s));

    // The root's files come first, in the server's listing order; every subfolder's files after them.
    QList<ShareEntry> root;
    // Lists the root again to learn the server's own order, which the walk's order is checked
    // against.
    ASSERT_EQ(access.ListFolder(kPublic, &root), ListStatus::Ok);
    QStringList rootFiles;
    for (const ShareEntry& e : root) {
        if (!e.isFolder && inRoot.contains(e.name))
            rootFiles.append(kPublic + e.name);
    }
    QStringList foundRoot;
    // foundRoot keeps the walk's order, filtered to the root files, so the equality below checks
    // their order too.
    for (const QString& path : found) {
        if (rootFiles.contains(path))
            foundRoot.append(path);
    }
    EXPECT_EQ(foundRoot, rootFiles);
    for (const QString& name : below)
        EXPECT_GT(found.indexOf(kPublic + name), found.indexOf(rootFiles.last())) << name.toStdString();
}

TEST(Smb, FolderWalkLeavesOutTheHiddenFolder)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QStringList reported;
    // The expected nested paths hold only if the string the callback returns is passed back as the
    // parent of that folder's subfolders.
    WalkShareFolders(
        access, kPublic, QString(),
        [&](const QString& parent, const QString& name) -> QString {
            const QString path = parent.isEmpty() ? name : parent + u'\\' + name;
            reported.append(path);
            return path;
        },
        [] { return false; });
    for (const QString& path :
         {u"Folder With Spaces"_s, u"Folder With Spaces\\nested"_s, u"Folder With Spaces\\nested\\deep"_s,
          u"Caf\u00e9"_s, u"\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"_s, u"\u65e5\u672c"_s})
        EXPECT_TRUE(reported.contains(path)) << path.toStdString();
    EXPECT_FALSE(reported.contains(u"HiddenDir"_s));
    // nested is reported right after its parent, before any other folder.
    EXPECT_EQ(reported.indexOf(u"Folder With Spaces\\nested"_s), reported.indexOf(u"Folder With Spaces"_s) + 1);
}

TEST(Smb, ListingCarriesAttributesAndTimes)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    ScratchFolder scratch(u"Public"_s, u"times"_s);
    const QString file = scratch.disk + u"/stamped.txt"_s;
    WriteDiskFile(file, "x");
    const QDateTime stamp(QDate(2021, 6, 15), QTime(12, 34, 56));
    {
        // Opened for Append so the content stays. The block closes the file again before the share
        // is listed.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(JoinUnc(kPublic, scratch.name) + u'\\', &entries), ListStatus::Ok);
    ASSERT_EQ(Names(entries), QStringList({u"stamped.txt"_s}));
    // The listing's time must equal the one set on disk, and its size the 1 byte of "x".
    EXPECT_EQ(entries[0].lastWrite, stamp);
    EXPECT_EQ(entries[0].size, 1);

    ASSERT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    const ShareEntry* hiddenDir = Find(entries, u"HiddenDir"_s);
    const ShareEntry* hiddenOnly = Find(entries, u"hidden-only.doc"_s);
    const ShareEntry* hiddenSystem = Find(entries, u"hidden-system.doc"_s);
    const ShareEntry* readme = Find(entries, u"readme.txt"_s);
    ASSERT_TRUE(hiddenDir && hiddenOnly && hiddenSystem && readme);
    EXPECT_TRUE(hiddenDir->isFolder && hiddenDir->hidden && !hiddenDir->system);
    EXPECT_TRUE(!hiddenOnly->isFolder && hiddenOnly->hidden && !hiddenOnly->system);
    EXPECT_TRUE(hiddenSystem->hidden && hiddenSystem->system);
    EXPECT_TRUE(!readme->isFolder && !readme->hidden && !readme->system);
    // readme's time is compared with the disk file's own time, not with a fixed value.
    EXPECT_EQ(readme->lastWrite, QFileInfo(testnet::ShareDir(u"Public"_s) + u"/readme.txt"_s).lastModified());
}

TEST(Smb, NamesWithBreaksComeBackOnOneLine)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    ScratchFolder scratch(u"Public"_s, u"breaks"_s);
    // One name with a line feed and a carriage return in it, next to an ordinary one.
    WriteDiskFile(scratch.disk + u"/two\nlines\r.txt"_s, "x");
    WriteDiskFile(scratch.disk + u"/plain.txt"_s, "x");
    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(JoinUnc(kPublic, scratch.name) + u'\\', &entries), ListStatus::Ok);
    ASSERT_EQ(entries.size(), 2);
    for (const ShareEntry& e : entries) {
        // Whatever the name becomes in the listing, it must hold no line break and must pass
        // IsPlainEntryName.
        EXPECT_FALSE(e.name.contains(u'\n') || e.name.contains(u'\r')) << e.name.toStdString();
        EXPECT_TRUE(IsPlainEntryName(e.name)) << e.name.toStdString();
    }
}

TEST(Smb, MissingFolderAndShare)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QList<ShareEntry> entries;
    // A missing folder and a missing share both report NotFound, not Failed or AccessDenied.
    for (const QString& folder : {QString(kPublic + u"no such folder\\"_s), u"\\\\198.18.0.2\\NoSuchShare\\"_s}) {
        EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::NotFound) << folder.toStdString();
        EXPECT_FALSE(access.FolderAccessible(folder)) << folder.toStdString();
    }
    // FolderAccessible is false for a file; FileExists is false for a folder and for a missing
    // file.
    EXPECT_FALSE(access.FolderAccessible(kPublic + u"readme.txt"_s));
    EXPECT_TRUE(access.FileExists(kPublic + u"readme.txt"_s));
    EXPECT_FALSE(access.FileExists(kPublic + u"Caf\u00e9"_s));
    EXPECT_FALSE(access.FileExists(kPublic + u"gone.txt"_s));
    EXPECT_TRUE(access.FolderAccessible(kPublic + u"\u65e5\u672c\\"_s));
}

TEST(Smb, PrivateShareNeedsTheLogin)
{
    RequireTestNet();
    const QString folder = u"\\\\198.18.0.2\\Private\\"_s;
    QList<ShareEntry> entries;

    SmbShareAccess guest(Guest());
    // The guest gets AccessDenied, a status distinct from the NotFound of a missing folder.
    EXPECT_EQ(guest.ListFolder(folder, &entries), ListStatus::AccessDenied);
    EXPECT_FALSE(guest.FolderAccessible(folder));

    SmbShareAccess user(WithLogin());
    ASSERT_EQ(user.ListFolder(folder, &entries), ListStatus::Ok);
    EXPECT_EQ(Names(entries), QStringList({u"secret.txt"_s}));
    EXPECT_TRUE(user.FolderAccessible(kPublic));

    // A wrong password is refused too, and a later right one is used at once.
    SmbOptions wrong = WithLogin();
    wrong.login.password = u"wrong"_s;
    user.SetOptions(wrong);
    // Any status but Ok counts as refused here.
    EXPECT_NE(user.ListFolder(folder, &entries), ListStatus::Ok);
    user.SetOptions(WithLogin());
    EXPECT_EQ(user.ListFolder(folder, &entries), ListStatus::Ok);
}

TEST(Smb, CopiesAFileAndLeavesNothingWhenCancelled)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    ScratchFolder scratch(u"Public"_s, u"copy"_s);
    // 3 MiB and 17 bytes of data from a fixed seed, the same on each run, so the copy can be
    // compared byte for byte.
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : content)
        c = char(generator.generate());
    WriteDiskFile(scratch.disk + u"/big file \u00e9.bin"_s, content);
    const QString source = JoinUnc(JoinUnc(kPublic, scratch.name), u"big file \u00e9.bin"_s);

    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    // The target keeps the source's last name, which has a space and a non-ASCII letter, inside
    // the temporary folder.
    const QString target = LocalPathInFolder(local.path(), UncLastName(source));
    QString error;
    ASSERT_EQ(CopyShareFile(access, source, target, {}, &error), CopyResult::Copied) << error.toStdString();
    EXPECT_EQ(ReadDiskFile(target), content);

    const QString japanese = local.filePath(u"j.txt"_s);
    ASSERT_EQ(CopyShareFile(access, kPublic + u"\u65e5\u672c\\\u30d5\u30a1\u30a4\u30eb.txt"_s, japanese),
              CopyResult::Copied);
    EXPECT_EQ(ReadDiskFile(japanese),
              ReadDiskFile(testnet::ShareDir(u"Public"_s) + u"/\u65e5\u672c/\u30d5\u30a1\u30a4\u30eb.txt"_s));

    const QString cancelled = local.filePath(u"cancelled.bin"_s);
    // The progress callback answers true while under 1 MiB is done. Its first false must cancel
    // the copy and leave no file at the target.
    EXPECT_EQ(CopyShareFile(access, source, cancelled, [](qint64 done, qint64) { return done < 1024 * 1024; }),
              CopyResult::Cancelled);
    EXPECT_FALSE(QFile::exists(cancelled));
    // A missing source gives Failed and puts a message in error.
    EXPECT_EQ(CopyShareFile(access, kPublic + u"gone.txt"_s, cancelled, {}, &error), CopyResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    // Hidden is included so a leftover partial or temporary file would show; only the two finished
    // copies may be there.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({u"big file \u00e9.bin"_s, u"j.txt"_s}));
}

// Threads that list, enumerate, read and close files at the same time, through the worker processes, get whole,
// correct answers.
TEST(Smb, WorksOnSeveralThreadsAtOnce)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    const QByteArray readme = ReadDiskFile(testnet::ShareDir(u"Public"_s) + u"/readme.txt"_s);
    const QString japanese = u"\u65e5\u672c"_s;
    ASSERT_FALSE(readme.isEmpty());
    // Atomic because all four threads count into it.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    // 4 threads of 5 rounds each, so a count of 20 means every round succeeded.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                QList<ShareEntry> entries;
                const bool listed = access.ListFolder(kPublic, &entries) == ListStatus::Ok &&
                                    Find(entries, u"readme.txt"_s) && Find(entries, japanese);
                const bool shares = ListHostShares(access, testnet::kSrv1Address) ==
                                    QStringList({u"Public"_s, u"Second"_s, u"Private"_s});
                // Each round copies into a folder of its own, so threads never share a target.
                QTemporaryDir local;
                const QString copy = local.filePath(u"readme.txt"_s);
                const bool copied = local.isValid() &&
                                    CopyShareFile(access, kPublic + u"readme.txt"_s, copy) == CopyResult::Copied &&
                                    ReadDiskFile(copy) == readme;
                if (listed && shares && copied)
                    ++good;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good, 20);
}

// Each round's access object has workers of its own, ended with it.
TEST(Smb, KeepsWorkingAfterEveryContextWasFreed)
{
    RequireTestNet();
    for (int round = 0; round < 6; ++round) {
        QStringList shares;
        QList<ShareEntry> entries;
        ListStatus status = ListStatus::Failed;
        // Each access object is made and destroyed on a thread of its own. That thread is joined
        // before the checks, so each round starts after the previous object was freed.
        std::thread([&] {
            // Odd rounds log in; even rounds are guests.
            SmbShareAccess access(round % 2 ? WithLogin() : Guest());
            shares = ListHostShares(access, testnet::kSrv1Address);
            status = access.ListFolder(kPublic + u"Caf\u00e9\\"_s, &entries);
        }).join();
        // Results are read after join, once the worker thread has finished writing them.
        EXPECT_EQ(shares, QStringList({u"Public"_s, u"Second"_s, u"Private"_s})) << round;
        ASSERT_EQ(status, ListStatus::Ok) << round;
        EXPECT_EQ(Names(entries), QStringList({u"\u00e9t\u00e9.txt"_s})) << round;
    }
}

// Needs only loopback, so it runs outside the test network too.
TEST(Smb, SilentServerIsGivenUpAndLeavesNothingBehind)
{
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    // A 1 s time-out and the silent server's port, so each call must give up on a server that
    // never answers.
    SmbOptions options = Guest(1000);
    options.port = server.port();
    SmbShareAccess access(options);
    const QString folder = u"\\\\127.0.0.1\\share\\"_s;
    QList<ShareEntry> entries;
    // The first call also sets libsmbclient up (caches, configuration); count what is open after it.
    EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::Failed);
    // Every connection is closed by our side once given up (the server only listens); then count what is open.
    auto allClosed = [&] {
        // Waits up to 100 * 20 ms = 2 s for the client to close every accepted connection.
        for (int wait = 0; wait < 100 && server.closedByPeer() < server.accepted(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return server.closedByPeer() == server.accepted();
    };
    EXPECT_TRUE(allClosed());
    // The baseline of descriptors and threads that the later calls must return to.
    const int fds = CountEntries("/proc/self/fd");
    const int threads = CountEntries("/proc/self/task");

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::Failed);
    EXPECT_TRUE(access.EnumerateShares(u"127.0.0.1"_s).isEmpty());
    // Two calls, each allowed the 1 s time-out, plus 5 s of slack.
    EXPECT_LT(clock.elapsed(), 2 * 1000 + 5000);
    // At least three connections in all across the three calls.
    EXPECT_GE(server.accepted(), 3);
    EXPECT_TRUE(allClosed());
    // Equal counts after the calls: no descriptor or thread outlived the given-up connections.
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}
