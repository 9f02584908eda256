/*
 * Implements SmbShareAccess over a pool of worker processes that run libsmbclient. Each call
 * follows one path: TargetOf splits the UNC path and resolves a host name through a shared 60 s
 * cache. ReachableHosts then tests a TCP connect to the SMB port unless one succeeded within 10 s.
 * Only after that does Call or Exchange send a Request to a worker and read its Reply. Options are
 * copied under the mutex at the start of each call, so SetOptions never changes a call in flight.
 * An opened file keeps its worker inside PooledFileReader until the reader is destroyed.
 */
#include "platform/smbaccess.h"

#include "discovery/addresses.h"
#include "discovery/unc.h"
#include "platform/hostnames.h"
#include "platform/smbwire.h"
#include "platform/smbworkerpool.h"

#include <QHash>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using smbwire::Op;
using smbwire::Reply;
using smbwire::Request;
using smbworkers::Call;
using smbworkers::Exchange;
using smbworkers::kStopped;
using smbworkers::Stopped;
using smbworkers::WorkerProcess;

namespace {

using Clock = std::chrono::steady_clock;

// A host that took a TCP connection this recently is not tested again before the next call.
constexpr auto kReachableFor = std::chrono::seconds(10);

// Worker statuses are errno codes; 0 is success and any code not listed is Failed.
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

// Names resolved lately, shared by all calls: a NetBIOS query is a broadcast of its own.
class ResolvedNames
{
public:
    // The address of a host name: the system's resolver (hosts file, DNS), else a NetBIOS name query.
    std::optional<quint32> Resolve(const QString& name)
    {
        // Lowercased so that names differing only in case share one entry. Only successful lookups
        // are stored, so a failing name is looked up again on every call.
        const QString key = name.toLower();
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            const auto known = known_.constFind(key);
            if (known != known_.cend() && now - known->second <= kFor)
                return known->first;
        }
        // The lookup runs outside the lock so slow resolutions do not block each other; two
        // threads may resolve one name at once, and the later insert overwrites the earlier.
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
    // A host already given as an address skips resolution.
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
    // The host is already an address, so no resolver query is made.
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const socklen_t length = found->ai_addrlen;
    freeaddrinfo(found);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Port 0 tries 445, then 139; any other port is tried alone.
    const quint16 ports[] = {port ? port : quint16(445), quint16(139)};
    const int count = port ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(ports[i]);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        // A non-blocking connect returns EINPROGRESS; poll waits for writability in slices of
        // kStopPollMs so a stop is noticed, an empty slice loops to recompute the time left, and
        // once writable SO_ERROR tells success from refusal.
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
        // Both ports share one deadline, so 139 gets only the time 445 left.
        if (Clock::now() >= deadline || Stopped())
            return false;
    }
    return false;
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
    // The shared pool pointer keeps the pool alive as long as the reader, even past the
    // SmbShareAccess that made it.
    PooledFileReader(std::shared_ptr<SmbWorkerPool> pool, WorkerProcess worker, SmbOptions options, QString host)
        : pool_(std::move(pool)), worker_(worker), options_(std::move(options)), host_(std::move(host))
    {
    }

    ~PooledFileReader() override
    {
        // The file is closed only while the worker still answers; either way the worker returns to
        // the pool, and healthy_ tells the pool whether it may be reused.
        if (healthy_)
            Exchange(worker_, RequestOf(Op::CloseFile, options_, {}, host_), options_.replyMs, {}, &healthy_);
        pool_->Release(worker_, healthy_);
    }

    qint64 Read(char* buffer, qint64 size) override
    {
        // Once an exchange marks the worker unhealthy, each later Read fails without contacting
        // it.
        if (!healthy_)
            return -1;
        Request request = RequestOf(Op::ReadFile, options_, {}, host_);
        request.length = size;
        qint64 got = -1;
        const int status = Exchange(
            worker_, request, options_.stallMs,
            [&](Reply& reply) {
                // At most `size` bytes are copied, whatever length the reply carries.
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
        // Host and port together form the key, so one host checked on two ports is tested twice.
        const QString key = host.toLower() + u':' + QString::number(options.port);
        const auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            const auto known = seen_.constFind(key);
            if (known != seen_.cend() && now - *known <= kReachableFor)
                return true;
        }
        // The connect test's time-out is held to 0.5–60 s: 100 ms becomes 500, 120000 becomes
        // 60000.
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
    // Only a bare host is accepted; a name containing a path separator gives no shares.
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
    // Delegates and discards the folder id.
    quint64 folderId = 0;
    return ListFolderAndId(folder, entries, &folderId);
}

ListStatus SmbShareAccess::ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId)
{
    // Outputs are reset first, so every failure leaves no entries and id 0.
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
    // Entries already received are discarded when the call fails part way.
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
    // Short-circuit: no worker is taken when the host does not answer.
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
    // Fills the message only when asked for one; always yields null.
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
    // Up to kMaxSmbWorkers+1 attempts. Only EIO with no answer from a reused worker is retried, on
    // the assumption that the worker died between calls. A fresh worker's failure, or any other
    // status, is reported at once. The loop also ends when the pool hands out no worker.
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
            // The worker is not released here; the reader releases it when destroyed.
            return std::make_unique<PooledFileReader>(pool_, *worker, options, target->host);
        }
        pool_->Release(*worker, healthy);
        if (status == EIO && !answered && !worker->fresh)
            continue;
        // A zero status from an unhealthy worker is reported as EIO.
        return fail(status ? status : EIO);
    }
    // Reached on stop, when the pool gave no worker or when the attempts ran out.
    return fail(Stopped() ? kStopped : EAGAIN);
}
