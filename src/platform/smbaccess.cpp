#include "platform/smbaccess.h"

#include "discovery/addresses.h"
#include "discovery/stopscope.h"
#include "discovery/unc.h"
#include "platform/hostnames.h"
#include "platform/smbwire.h"

#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::StringLiterals;
using smbwire::Op;
using smbwire::Reply;
using smbwire::Request;

namespace {

using Clock = std::chrono::steady_clock;

// A host that took a TCP connection this recently is not tested again before the next call.
constexpr auto kReachableFor = std::chrono::seconds(10);

// The worker program: beside this program (the build folder, or bin/ of an installation), else in libexec.
QByteArray WorkerProgram()
{
    const QString self = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    const QString dir = QFileInfo(self).absolutePath();
    const QString beside = dir + u"/ostrilo-smb"_s;
    if (QFileInfo(beside).isExecutable())
        return beside.toLocal8Bit();
    return (dir + u"/../libexec/ostrilo/ostrilo-smb"_s).toLocal8Bit();
}

struct WorkerProcess
{
    pid_t pid = -1;
    int fd = -1;
    bool fresh = false; // started for this call
};

// Whether the worker's end of the channel is closed: it crashed or was killed while idle.
bool HungUp(const WorkerProcess& worker)
{
    pollfd wait{worker.fd, POLLRDHUP, 0};
    return ::poll(&wait, 1, 0) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

ListStatus StatusOf(int error)
{
    switch (error) {
    case 0:
        return ListStatus::Ok;
    case EACCES:
    case EPERM:
        return ListStatus::AccessDenied;
    case ENOENT:
    case ENOTDIR:
        return ListStatus::NotFound;
    default:
        return ListStatus::Failed;
    }
}

bool Stopped()
{
    return StopScope::Requested();
}

// Names resolved lately, shared by all calls: a NetBIOS query is a broadcast of its own.
class ResolvedNames
{
public:
    // The address of a host name: the system's resolver (hosts file, DNS), else a NetBIOS name query.
    std::optional<quint32> Resolve(const QString& name)
    {
        const QString key = name.toLower();
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            const auto known = known_.constFind(key);
            if (known != known_.cend() && now - known->second <= kFor)
                return known->first;
        }
        const std::optional<quint32> address = Stopped() ? std::nullopt : LookupHostAddress(name);
        if (address) {
            std::lock_guard lock(mutex_);
            known_.insert(key, {*address, now});
        }
        return address;
    }

private:
    static constexpr auto kFor = std::chrono::seconds(60);
    std::mutex mutex_;
    QHash<QString, std::pair<quint32, Clock::time_point>> known_;
};

ResolvedNames& Names()
{
    static ResolvedNames names;
    return names;
}

struct Target
{
    QString host; // the address the name resolved to, as text
    QString url;  // with that address as its host
};

// The target of a UNC path. A host name is resolved here, so that the address is checked for a connection before
// a worker is taken and libsmbclient never spends its own 20 s on a name; none when the name does not resolve.
std::optional<Target> TargetOf(const QString& unc)
{
    const std::optional<UncParts> parts = SplitUnc(unc);
    if (!parts)
        return std::nullopt;
    QString address = parts->host;
    if (!AddressFromText(address)) {
        const std::optional<quint32> number = Names().Resolve(parts->host);
        if (!number)
            return std::nullopt;
        address = AddressToText(*number);
    }
    const std::optional<QString> url = UncToSmbUrl(u"\\\\"_s + address + unc.mid(2 + parts->host.size()));
    if (!url)
        return std::nullopt;
    return Target{address, *url};
}

// Whether a TCP connection to the SMB port of an address opens within the time-out. libsmbclient gives an unanswered
// connect 20 s whatever its own time-out says, so a dead address is found here first, without taking a worker.
bool TcpAnswers(const QString& host, quint16 port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST; // names were resolved before
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const socklen_t length = found->ai_addrlen;
    freeaddrinfo(found);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const quint16 ports[] = {port ? port : quint16(445), quint16(139)};
    const int count = port ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(ports[i]);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        while (!open && errno == EINPROGRESS && !Stopped()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            pollfd wait{fd, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, int(std::min<qint64>(left.count(), deadlines::kStopPollMs)));
            if (ready == 0)
                continue;
            int error = 0;
            socklen_t size = sizeof error;
            open = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
            break;
        }
        ::close(fd);
        if (open)
            return true;
        if (Clock::now() >= deadline || Stopped())
            return false;
    }
    return false;
}

} // namespace

// The worker processes of one SmbShareAccess: idle ones wait for the next call, busy ones are held by a call.
class SmbWorkerPool
{
public:
    explicit SmbWorkerPool(int maxWorkers) : max_(std::max(maxWorkers, 1))
    {
        std::lock_guard lock(AllMutex());
        All().insert(this);
    }

    ~SmbWorkerPool()
    {
        {
            std::lock_guard lock(AllMutex());
            All().erase(this);
        }
        std::lock_guard lock(mutex_);
        for (WorkerProcess& worker : idle_)
            EndLocked(worker);
        idle_.clear();
    }

    // A worker for one call; waits while all are busy. Empty when stopped, or when no worker can be started.
    std::optional<WorkerProcess> Acquire()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!idle_.empty()) {
                WorkerProcess worker = idle_.back();
                idle_.pop_back();
                if (!HungUp(worker)) {
                    ++busy_;
                    worker.fresh = false;
                    return worker;
                }
                EndLocked(worker);
            }
            if (busy_ < max_) {
                std::optional<WorkerProcess> worker = SpawnLocked();
                if (worker)
                    ++busy_;
                return worker;
            }
            if (Stopped())
                return std::nullopt;
            freed_.wait_for(lock, std::chrono::milliseconds(deadlines::kStopPollMs));
        }
    }

    // Gives a worker back after a call: a healthy one waits for the next, any other is killed.
    void Release(WorkerProcess worker, bool healthy)
    {
        {
            std::lock_guard lock(mutex_);
            --busy_;
            if (healthy && !HungUp(worker))
                idle_.push_back(worker);
            else
                EndLocked(worker);
        }
        freed_.notify_one();
    }

    QList<pid_t> Ids() const
    {
        std::lock_guard lock(mutex_);
        return QList<pid_t>(running_.begin(), running_.end());
    }

    void KillAll()
    {
        std::lock_guard lock(mutex_);
        for (pid_t pid : running_)
            ::kill(pid, SIGKILL);
    }

    static void KillEveryPool()
    {
        std::lock_guard lock(AllMutex());
        for (SmbWorkerPool* pool : All())
            pool->KillAll();
    }

private:
    std::optional<WorkerProcess> SpawnLocked()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return std::nullopt;
        static const QByteArray program = WorkerProgram();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The calling thread may block signals (SIGPIPE, for one); the worker starts with none blocked.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char* argv[] = {const_cast<char*>(program.constData()), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (failed) {
            ::close(ends[0]);
            static std::once_flag told;
            std::call_once(told, [&] {
                std::fprintf(stderr, "ostrilo: the SMB worker %s cannot be started: %s\n", program.constData(),
                             std::strerror(failed));
            });
            return std::nullopt;
        }
        running_.insert(pid);
        return WorkerProcess{pid, ends[0], true};
    }

    // Kills and reaps under the lock, so that KillAll never signals an id the system gave to another process.
    void EndLocked(WorkerProcess& worker)
    {
        ::kill(worker.pid, SIGKILL);
        ::close(worker.fd);
        while (::waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        running_.erase(worker.pid);
    }

    static std::mutex& AllMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::set<SmbWorkerPool*>& All()
    {
        static std::set<SmbWorkerPool*> pools;
        return pools;
    }

    const int max_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<WorkerProcess> idle_;
    std::set<pid_t> running_;
    int busy_ = 0;
};

namespace {

constexpr int kStopped = ECANCELED;

// Sends one request to a worker and hands every reply frame to `onReply` up to the final one. 0, the final
// frame's status, or ETIMEDOUT, ECANCELED (stopped) or EIO (the worker broke); then the worker must not be reused.
// `answered` tells whether any frame came.
int Exchange(const WorkerProcess& worker, const Request& request, int deadlineMs,
             const std::function<void(Reply&)>& onReply, bool* healthy, bool* answered = nullptr)
{
    *healthy = false;
    if (answered)
        *answered = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(deadlineMs, 1));
    if (!smbwire::WriteFrame(worker.fd, smbwire::Encode(request)))
        return EIO;
    QByteArray frame;
    for (;;) {
        switch (smbwire::ReadFrameUntil(worker.fd, &frame, deadline, Stopped)) {
        case smbwire::Wait::Ready:
            break;
        case smbwire::Wait::Stopped:
            return kStopped;
        case smbwire::Wait::TimedOut:
            return ETIMEDOUT;
        case smbwire::Wait::Broken:
            return EIO;
        }
        if (answered)
            *answered = true;
        Reply reply;
        if (!smbwire::Decode(frame, &reply))
            return EIO;
        const bool final = reply.final;
        const int status = reply.status;
        if (onReply)
            onReply(reply);
        if (final) {
            *healthy = true;
            return status;
        }
    }
}

// One call on a worker of the pool, which is released (or killed) at the end. A worker that died while it
// waited idle (crashed, or killed from outside) is found out at the first write or read; the call then goes to
// another, so such a death never fails a call.
int Call(SmbWorkerPool& pool, const Request& request, int deadlineMs, const std::function<void(Reply&)>& onReply)
{
    for (int attempt = 0; attempt <= kMaxSmbWorkers; ++attempt) {
        if (Stopped())
            return kStopped;
        std::optional<WorkerProcess> worker = pool.Acquire();
        if (!worker)
            return Stopped() ? kStopped : EAGAIN;
        bool healthy = false;
        bool answered = false;
        const int status = Exchange(*worker, request, deadlineMs, onReply, &healthy, &answered);
        pool.Release(*worker, healthy);
        if (status == EIO && !answered && !worker->fresh)
            continue;
        return status;
    }
    return EIO;
}

Request RequestOf(Op op, const SmbOptions& options, const QString& url, const QString& host = {})
{
    Request request;
    request.host = host;
    request.op = op;
    request.login = options.login;
    request.timeoutMs = options.timeoutMs;
    request.port = options.port;
    request.url = url;
    return request;
}

// A file held open in one worker, which is the reader's alone until it is destroyed.
class PooledFileReader final : public ShareFileReader
{
public:
    PooledFileReader(std::shared_ptr<SmbWorkerPool> pool, WorkerProcess worker, SmbOptions options, QString host)
        : pool_(std::move(pool)), worker_(worker), options_(std::move(options)), host_(std::move(host))
    {
    }

    ~PooledFileReader() override
    {
        if (healthy_)
            Exchange(worker_, RequestOf(Op::CloseFile, options_, {}, host_), options_.replyMs, {}, &healthy_);
        pool_->Release(worker_, healthy_);
    }

    qint64 Read(char* buffer, qint64 size) override
    {
        if (!healthy_)
            return -1;
        Request request = RequestOf(Op::ReadFile, options_, {}, host_);
        request.length = size;
        qint64 got = -1;
        const int status = Exchange(
            worker_, request, options_.stallMs,
            [&](Reply& reply) {
                got = std::min<qint64>(reply.data.size(), size);
                std::memcpy(buffer, reply.data.constData(), size_t(got));
            },
            &healthy_);
        return healthy_ && status == 0 ? got : -1;
    }

private:
    std::shared_ptr<SmbWorkerPool> pool_;
    WorkerProcess worker_;
    SmbOptions options_;
    QString host_;
    bool healthy_ = true;
};

// Hosts that took a connection lately, shared by all calls.
class ReachableHosts
{
public:
    bool Check(const QString& host, const SmbOptions& options)
    {
        const QString key = host.toLower() + u':' + QString::number(options.port);
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            const auto known = seen_.constFind(key);
            if (known != seen_.cend() && now - *known <= kReachableFor)
                return true;
        }
        if (!TcpAnswers(host, options.port, std::clamp(options.timeoutMs, 500, 60000)))
            return false;
        std::lock_guard lock(mutex_);
        seen_.insert(key, now);
        return true;
    }

private:
    std::mutex mutex_;
    QHash<QString, Clock::time_point> seen_;
};

ReachableHosts& Reachable()
{
    static ReachableHosts hosts;
    return hosts;
}

} // namespace

SmbShareAccess::SmbShareAccess(SmbOptions options, int maxWorkers)
    : options_(std::move(options)), maxWorkers_(std::max(maxWorkers, 1)),
      pool_(std::make_shared<SmbWorkerPool>(maxWorkers_))
{
}

SmbShareAccess::~SmbShareAccess() = default;

void SmbShareAccess::SetOptions(const SmbOptions& options)
{
    QMutexLocker lock(&mutex_);
    options_ = options;
}

void SmbShareAccess::SetLogin(const SmbLogin& login)
{
    QMutexLocker lock(&mutex_);
    options_.login = login;
}

SmbOptions SmbShareAccess::Options() const
{
    QMutexLocker lock(&mutex_);
    return options_;
}

QList<pid_t> SmbShareAccess::WorkerIds() const
{
    return pool_->Ids();
}

void SmbShareAccess::KillAllWorkers()
{
    SmbWorkerPool::KillEveryPool();
}

QList<ShareInfo> SmbShareAccess::EnumerateShares(const QString& host)
{
    const std::optional<Target> target = TargetOf(u"\\\\"_s + host + u'\\');
    if (!target || host.contains(u'\\') || host.contains(u'/'))
        return {};
    const SmbOptions options = Options();
    if (!Reachable().Check(target->host, options))
        return {};
    QList<ShareInfo> shares;
    const int status = Call(*pool_, RequestOf(Op::EnumerateShares, options, target->url, target->host),
                            options.listingMs, [&](Reply& reply) { shares += reply.shares; });
    if (status != 0)
        return {};
    for (ShareInfo& share : shares)
        share.name = NameFromServer(share.name);
    return shares;
}

ListStatus SmbShareAccess::ListFolder(const QString& folder, QList<ShareEntry>* entries)
{
    quint64 folderId = 0;
    return ListFolderAndId(folder, entries, &folderId);
}

ListStatus SmbShareAccess::ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId)
{
    entries->clear();
    *folderId = 0;
    const std::optional<Target> target = TargetOf(folder);
    if (!target)
        return ListStatus::NotFound;
    const SmbOptions options = Options();
    if (!Reachable().Check(target->host, options))
        return ListStatus::Failed;
    quint64 id = 0;
    const int status = Call(*pool_, RequestOf(Op::ListFolder, options, target->url, target->host), options.listingMs,
                            [&](Reply& reply) {
                                for (ShareEntry& entry : reply.entries) {
                                    entry.name = NameFromServer(std::move(entry.name));
                                    entries->append(std::move(entry));
                                }
                                id = reply.folderId;
                            });
    if (status != 0) {
        entries->clear();
        return StatusOf(status);
    }
    *folderId = id;
    return ListStatus::Ok;
}

bool SmbShareAccess::FolderAccessible(const QString& folder)
{
    const std::optional<Target> target = TargetOf(folder);
    if (!target)
        return false;
    const SmbOptions options = Options();
    return Reachable().Check(target->host, options) &&
           Call(*pool_, RequestOf(Op::FolderAccessible, options, target->url, target->host), options.replyMs, {}) == 0;
}

bool SmbShareAccess::FileExists(const QString& path)
{
    const std::optional<Target> target = TargetOf(path);
    if (!target)
        return false;
    const SmbOptions options = Options();
    return Reachable().Check(target->host, options) &&
           Call(*pool_, RequestOf(Op::FileExists, options, target->url, target->host), options.replyMs, {}) == 0;
}

std::unique_ptr<ShareFileReader> SmbShareAccess::OpenFile(const QString& path, qint64* size, QString* error)
{
    auto fail = [error](int code) -> std::unique_ptr<ShareFileReader> {
        if (error)
            *error = qt_error_string(code);
        return nullptr;
    };
    const std::optional<Target> target = TargetOf(path);
    if (!target)
        return fail(ENOENT);
    const SmbOptions options = Options();
    if (!Reachable().Check(target->host, options))
        return fail(ETIMEDOUT);
    for (int attempt = 0; attempt <= kMaxSmbWorkers && !Stopped(); ++attempt) {
        std::optional<WorkerProcess> worker = pool_->Acquire();
        if (!worker)
            break;
        bool healthy = false;
        bool answered = false;
        qint64 fileSize = 0;
        const int status = Exchange(
            *worker, RequestOf(Op::OpenFile, options, target->url, target->host), options.replyMs,
            [&](Reply& reply) { fileSize = reply.size; }, &healthy, &answered);
        if (status == 0 && healthy) {
            if (size)
                *size = fileSize;
            return std::make_unique<PooledFileReader>(pool_, *worker, options, target->host);
        }
        pool_->Release(*worker, healthy);
        if (status == EIO && !answered && !worker->fresh)
            continue;
        return fail(status ? status : EIO);
    }
    return fail(Stopped() ? kStopped : EAGAIN);
}
