// SMB through libsmbclient against srv1's smbd on the test network, and against a silent server on loopback.
#include "discovery/shareaccess.h"
#include "discovery/stopscope.h"
#include "discovery/unc.h"
#include "monitor/foldercheck.h"
#include "platform/smbaccess.h"
#include "testnet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kPublic = u"\\\\198.18.0.2\\Public\\"_s;

SmbOptions Guest(int timeoutMs = 5000)
{
    SmbOptions options;
    options.timeoutMs = timeoutMs;
    return options;
}

SmbOptions WithLogin()
{
    SmbOptions options;
    options.login = {testnet::kSmbUser, testnet::kSmbPassword, testnet::kWorkgroup};
    return options;
}

QStringList Names(const QList<ShareEntry>& entries)
{
    QStringList names;
    for (const ShareEntry& e : entries)
        names.append(e.name);
    return names;
}

const ShareEntry* Find(const QList<ShareEntry>& entries, const QString& name)
{
    for (const ShareEntry& e : entries) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

// A folder of its own inside a share on disk, removed when the test ends (other tests use the same shares).
struct ScratchFolder
{
    QString name;
    QString disk;
    explicit ScratchFolder(const QString& share, const QString& tag)
        : name(testnet::ScratchName(u"smb-"_s + tag)), disk(testnet::ShareDir(share) + u'/' + name)
    {
        QDir().mkpath(disk);
    }
    ~ScratchFolder() { QDir(disk).removeRecursively(); }
};

void WriteDiskFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray ReadDiskFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int CountEntries(const char* folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Accepts connections on 127.0.0.1 and never sends a byte; tells whether each peer closed its side.
class SilentServer
{
public:
    SilentServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~SilentServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : peers_)
            ::close(fd);
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    int accepted() const { return accepted_; }
    int closedByPeer() const { return closed_; }

private:
    void Run()
    {
        // Bounded: the test ends the loop; each wait is 50 ms.
        for (int round = 0; !stop_ && round < 20 * 120; ++round) {
            std::vector<pollfd> waits{{listener_, POLLIN, 0}};
            for (int fd : peers_)
                waits.push_back({fd, POLLIN, 0});
            if (::poll(waits.data(), waits.size(), 50) <= 0)
                continue;
            if (waits[0].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    peers_.push_back(fd);
                    ++accepted_;
                }
            }
            for (size_t i = 1; i < waits.size(); ++i) {
                if (!(waits[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(waits[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    ++closed_;
                    std::erase(peers_, waits[i].fd);
                    ::close(waits[i].fd);
                }
            }
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<int> peers_;
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
};

} // namespace

TEST(Smb, ACheckOfALinkLoopEndsAndFindsEachFileOnce)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    // "loop\sub\up" is "loop" again, "loop\sub\again" is "loop\sub": each is walked once, by the server's file id.
    const QString root = u"\\\\"_s + testnet::kSrv1Address + u"\\Admin$\\loop\\"_s;
    QStringList found;
    ASSERT_TRUE(SearchNewShareFiles(access, root, u"*"_s, QDateTime::fromSecsSinceEpoch(0), &found));
    EXPECT_EQ(found, (QStringList{root + u"a.txt"_s, root + u"sub\\b.txt"_s}));
}

TEST(Smb, SharesOfSrv1ThroughTheFilter)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    const QList<ShareInfo> shares = access.EnumerateShares(testnet::kSrv1Address);
    QStringList named;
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
    EXPECT_EQ(ListHostShares(access, testnet::kSrv1Address), QStringList({u"Public"_s, u"Second"_s, u"Private"_s}));
}

TEST(Smb, HostWithoutSmbIsEmptyAtOnce)
{
    RequireTestNet();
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
    EXPECT_LT(clock.elapsed(), 2 * 1500 + 5000);
}

TEST(Smb, FileWalkOfPublicPassesOverHiddenPlusSystemOnly)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QStringList found;
    EXPECT_EQ(WalkShareFiles(access, kPublic, [&](const QString& path, const ShareEntry&) { found.append(path); }),
              WalkResult::Complete);
    const QStringList inRoot = {u"readme.txt"_s, u"report.DOC"_s, u"budget.xls"_s,     u"report.docx"_s,
                                u"abc.txt"_s,    u"a1c.txt"_s,    u"hidden-only.doc"_s};
    const QStringList below = {
        u"Folder With Spaces\\nested\\deep\\file.txt"_s, u"Caf\u00e9\\\u00e9t\u00e9.txt"_s,
        u"\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b\\\u043e\u0442\u0447\u0451\u0442.txt"_s,
        u"\u65e5\u672c\\\u30d5\u30a1\u30a4\u30eb.txt"_s, u"HiddenDir\\inside.txt"_s};
    for (const QString& name : inRoot + below)
        EXPECT_TRUE(found.contains(kPublic + name)) << name.toStdString();
    EXPECT_FALSE(found.contains(kPublic + u"hidden-system.doc"_s));

    // The root's files come first, in the server's listing order; every subfolder's files after them.
    QList<ShareEntry> root;
    ASSERT_EQ(access.ListFolder(kPublic, &root), ListStatus::Ok);
    QStringList rootFiles;
    for (const ShareEntry& e : root) {
        if (!e.isFolder && inRoot.contains(e.name))
            rootFiles.append(kPublic + e.name);
    }
    QStringList foundRoot;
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
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(JoinUnc(kPublic, scratch.name) + u'\\', &entries), ListStatus::Ok);
    ASSERT_EQ(Names(entries), QStringList({u"stamped.txt"_s}));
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
    EXPECT_EQ(readme->lastWrite, QFileInfo(testnet::ShareDir(u"Public"_s) + u"/readme.txt"_s).lastModified());
}

TEST(Smb, NamesWithBreaksComeBackOnOneLine)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    ScratchFolder scratch(u"Public"_s, u"breaks"_s);
    WriteDiskFile(scratch.disk + u"/two\nlines\r.txt"_s, "x");
    WriteDiskFile(scratch.disk + u"/plain.txt"_s, "x");
    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(JoinUnc(kPublic, scratch.name) + u'\\', &entries), ListStatus::Ok);
    ASSERT_EQ(entries.size(), 2);
    for (const ShareEntry& e : entries) {
        EXPECT_FALSE(e.name.contains(u'\n') || e.name.contains(u'\r')) << e.name.toStdString();
        EXPECT_TRUE(IsPlainEntryName(e.name)) << e.name.toStdString();
    }
}

TEST(Smb, MissingFolderAndShare)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QList<ShareEntry> entries;
    for (const QString& folder : {QString(kPublic + u"no such folder\\"_s), u"\\\\198.18.0.2\\NoSuchShare\\"_s}) {
        EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::NotFound) << folder.toStdString();
        EXPECT_FALSE(access.FolderAccessible(folder)) << folder.toStdString();
    }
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
    EXPECT_NE(user.ListFolder(folder, &entries), ListStatus::Ok);
    user.SetOptions(WithLogin());
    EXPECT_EQ(user.ListFolder(folder, &entries), ListStatus::Ok);
}

TEST(Smb, CopiesAFileAndLeavesNothingWhenCancelled)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    ScratchFolder scratch(u"Public"_s, u"copy"_s);
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& c : content)
        c = char(generator.generate());
    WriteDiskFile(scratch.disk + u"/big file \u00e9.bin"_s, content);
    const QString source = JoinUnc(JoinUnc(kPublic, scratch.name), u"big file \u00e9.bin"_s);

    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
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
    EXPECT_EQ(CopyShareFile(access, source, cancelled, [](qint64 done, qint64) { return done < 1024 * 1024; }),
              CopyResult::Cancelled);
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_EQ(CopyShareFile(access, kPublic + u"gone.txt"_s, cancelled, {}, &error), CopyResult::Failed);
    EXPECT_FALSE(error.isEmpty());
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
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                QList<ShareEntry> entries;
                const bool listed = access.ListFolder(kPublic, &entries) == ListStatus::Ok &&
                                    Find(entries, u"readme.txt"_s) && Find(entries, japanese);
                const bool shares = ListHostShares(access, testnet::kSrv1Address) ==
                                    QStringList({u"Public"_s, u"Second"_s, u"Private"_s});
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
        std::thread([&] {
            SmbShareAccess access(round % 2 ? WithLogin() : Guest());
            shares = ListHostShares(access, testnet::kSrv1Address);
            status = access.ListFolder(kPublic + u"Caf\u00e9\\"_s, &entries);
        }).join();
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
    SmbOptions options = Guest(1000);
    options.port = server.port();
    SmbShareAccess access(options);
    const QString folder = u"\\\\127.0.0.1\\share\\"_s;
    QList<ShareEntry> entries;
    // The first call also sets libsmbclient up (caches, configuration); count what is open after it.
    EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::Failed);
    // Every connection is closed by our side once given up (the server only listens); then count what is open.
    auto allClosed = [&] {
        for (int wait = 0; wait < 100 && server.closedByPeer() < server.accepted(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return server.closedByPeer() == server.accepted();
    };
    EXPECT_TRUE(allClosed());
    const int fds = CountEntries("/proc/self/fd");
    const int threads = CountEntries("/proc/self/task");

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(access.ListFolder(folder, &entries), ListStatus::Failed);
    EXPECT_TRUE(access.EnumerateShares(u"127.0.0.1"_s).isEmpty());
    EXPECT_LT(clock.elapsed(), 2 * 1000 + 5000);
    EXPECT_GE(server.accepted(), 3);
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}

namespace {

// Waits, bounded, until `done` holds.
bool Eventually(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool ProcessExists(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

// libsmbclient gives each request its own time-out and cannot be interrupted inside one; the worker holding a
// stalled call is killed at the call's deadline or at Stop, whichever comes first, and nothing of it is left.
// Needs only loopback.
TEST(SmbWorkers, AStalledCallEndsAtItsDeadlineOrAtStop)
{
    struct Case
    {
        const char* name;
        int listingMs;
        bool stop;
        qint64 atMostMs; // from the deadline's start, or from Stop
    };
    const Case cases[] = {
        {"deadline", 1500, false, 1500 + 1500},
        {"stop", 60000, true, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentServer server;
        ASSERT_NE(server.port(), 0);
        SmbOptions options = Guest(30000); // libsmbclient alone would wait 30 s for the server's answer
        options.port = server.port();
        options.listingMs = c.listingMs;
        SmbShareAccess access(options);
        std::atomic<bool> stop{false};
        std::atomic<qint64> endedAfterMs{-1};
        ListStatus status = ListStatus::Ok;
        QElapsedTimer clock;
        clock.start();
        std::thread call([&] {
            const StopScope scope(&stop);
            QList<ShareEntry> entries;
            status = access.ListFolder(u"\\\\127.0.0.1\\share\\"_s, &entries);
            endedAfterMs = clock.elapsed();
        });
        ASSERT_TRUE(Eventually([&] { return !access.WorkerIds().isEmpty() && server.accepted() >= 2; }));
        const QList<pid_t> workers = access.WorkerIds();
        qint64 from = 0;
        if (c.stop) {
            from = clock.elapsed();
            stop = true;
        }
        call.join();
        EXPECT_EQ(status, ListStatus::Failed);
        EXPECT_LE(endedAfterMs - from, c.atMostMs);
        EXPECT_TRUE(access.WorkerIds().isEmpty());
        for (pid_t pid : workers)
            EXPECT_FALSE(ProcessExists(pid)) << pid;
    }
}

// Calls stalled on one server hold only their own workers: a listing of srv1 and a check of a favorite there
// take their normal time, and end well before the stalled calls, which then end at Stop.
TEST(SmbWorkers, CallsStalledOnOneServerDoNotHoldAnother)
{
    RequireTestNet();
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    SmbOptions stalledOptions = Guest(30000);
    stalledOptions.port = server.port();
    SmbShareAccess stalled(stalledOptions);
    SmbShareAccess access(Guest());
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::vector<std::thread> hung;
    for (int i = 0; i < kMaxSmbWorkers; ++i) {
        hung.emplace_back([&] {
            const StopScope scope(&stop);
            QList<ShareEntry> entries;
            stalled.ListFolder(u"\\\\127.0.0.1\\share\\"_s, &entries);
            ++ended;
        });
    }
    ASSERT_TRUE(Eventually([&] { return stalled.WorkerIds().size() == kMaxSmbWorkers; }));

    QElapsedTimer clock;
    clock.start();
    QList<ShareEntry> entries;
    EXPECT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    EXPECT_TRUE(Find(entries, u"readme.txt"_s));
    QStringList found;
    EXPECT_TRUE(SearchNewShareFiles(access, kPublic, u"*.txt"_s, QDateTime::fromSecsSinceEpoch(0), &found));
    EXPECT_TRUE(found.contains(kPublic + u"readme.txt"_s));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(ended, 0);

    clock.restart();
    stop = true;
    for (std::thread& t : hung)
        t.join();
    EXPECT_LE(clock.elapsed(), 2000);
}

// A worker that dies, idle or in the middle of a call, fails at most that call; the next call gets a new worker.
// Killing every worker at once (as the program's end does) ends the calls in flight at once.
TEST(SmbWorkers, AKilledWorkerIsReplacedAndTheNextCallSucceeds)
{
    RequireTestNet();
    SmbShareAccess access(Guest());
    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    const QList<pid_t> first = access.WorkerIds();
    ASSERT_EQ(first.size(), 1);
    ::kill(first.front(), SIGKILL);
    EXPECT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    EXPECT_TRUE(Find(entries, u"readme.txt"_s));
    EXPECT_FALSE(access.WorkerIds().contains(first.front()));

    SilentServer server;
    ASSERT_NE(server.port(), 0);
    SmbOptions stalledOptions = Guest(30000);
    stalledOptions.port = server.port();
    SmbShareAccess stalled(stalledOptions);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all killed" : "its worker killed");
        ListStatus status = ListStatus::Ok;
        std::thread call([&] {
            QList<ShareEntry> none;
            status = stalled.ListFolder(u"\\\\127.0.0.1\\share\\"_s, &none);
        });
        ASSERT_TRUE(Eventually([&] { return stalled.WorkerIds().size() == 1; }));
        QElapsedTimer clock;
        clock.start();
        if (all)
            SmbShareAccess::KillAllWorkers();
        else
            ::kill(stalled.WorkerIds().front(), SIGKILL);
        call.join();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(status, ListStatus::Failed);
        EXPECT_EQ(access.ListFolder(kPublic, &entries), ListStatus::Ok);
    }
}

// The login goes to a worker over its socket only, never on its command line or in its environment.
TEST(SmbWorkers, TheLoginIsNeitherOnTheCommandLineNorInTheEnvironment)
{
    RequireTestNet();
    SmbShareAccess access(WithLogin());
    QList<ShareEntry> entries;
    ASSERT_EQ(access.ListFolder(u"\\\\198.18.0.2\\Private\\"_s, &entries), ListStatus::Ok);
    const QList<pid_t> workers = access.WorkerIds();
    ASSERT_EQ(workers.size(), 1);
    for (const char* what : {"cmdline", "environ"}) {
        const QByteArray seen = ReadDiskFile(u"/proc/%1/%2"_s.arg(workers.front()).arg(QLatin1StringView(what)));
        EXPECT_FALSE(seen.isEmpty()) << what;
        EXPECT_FALSE(seen.contains(testnet::kSmbPassword.toUtf8())) << what;
    }
}

// Names are resolved by the program (hosts file, DNS, then NetBIOS) and libsmbclient is handed the address: a name
// known only to NetBIOS reaches its host, one that nobody knows fails at once instead of after libsmbclient's own
// lookups.
TEST(SmbWorkers, NamesAreResolvedBeforeAWorkerIsAsked)
{
    RequireTestNet();
    SmbShareAccess access(WithLogin());
    for (const QString& name : {testnet::kSrv1HostName, testnet::kSrv1NetbiosName}) {
        QList<ShareEntry> entries;
        EXPECT_EQ(access.ListFolder(u"\\\\"_s + name + u"\\Private\\"_s, &entries), ListStatus::Ok)
            << name.toStdString();
    }
    SmbShareAccess fresh(Guest());
    QElapsedTimer clock;
    clock.start();
    QList<ShareEntry> entries;
    EXPECT_EQ(fresh.ListFolder(u"\\\\NOSUCHHOST\\Public\\"_s, &entries), ListStatus::NotFound);
    EXPECT_TRUE(fresh.EnumerateShares(u"NOSUCHHOST"_s).isEmpty());
    EXPECT_LT(clock.elapsed(), 2 * 1000 + 1000);
    EXPECT_TRUE(fresh.WorkerIds().isEmpty());
}

// A walk over several workers lists folders ahead of it in parallel and gives exactly what a walk over one gives:
// the same files and folders, in the same order.
TEST(SmbWorkers, WalksOverSeveralWorkersGiveWhatOneGives)
{
    RequireTestNet();
    ScratchFolder scratch(u"Public"_s, u"tree"_s);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 4; ++j) {
            const QString dir = scratch.disk + u"/d%1/e%2"_s.arg(i).arg(j);
            ASSERT_TRUE(QDir().mkpath(dir));
            WriteDiskFile(dir + u"/f.txt"_s, "x");
        }
        WriteDiskFile(scratch.disk + u"/d%1/top.txt"_s.arg(i), "y");
    }
    const QString root = kPublic + scratch.name + u'\\';
    auto walk = [&](SmbShareAccess& access) {
        QStringList lines;
        EXPECT_EQ(WalkShareFiles(access, root, [&](const QString& path, const ShareEntry&) { lines.append(path); }),
                  WalkResult::Complete);
        EXPECT_EQ(WalkShareFolders(
                      access, root, QString(),
                      [&](const QString& parent, const QString& name) {
                          const QString path = parent + u'\\' + name;
                          lines.append(u"folder "_s + path);
                          return path;
                      },
                      [] { return false; }),
                  WalkResult::Complete);
        return lines;
    };
    SmbShareAccess one(Guest(), 1);
    SmbShareAccess several(Guest());
    const QStringList sequential = walk(one);
    EXPECT_EQ(sequential.size(), 6 * 4 + 6 + 6 * 5);
    EXPECT_EQ(walk(several), sequential);
    EXPECT_EQ(one.WorkerIds().size(), 1);
    EXPECT_GT(several.WorkerIds().size(), 1);
}
