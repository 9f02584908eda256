/*
 * Runs up to a fixed number of worker processes per pool and gives each call one of them. Call
 * takes a worker from Acquire, which reuses an idle one whose socket is still open or spawns one
 * while fewer than max are busy, runs Exchange on it, and hands it back through Release, which
 * keeps it only if the exchange reached a final frame. One mutex guards the idle list, the running
 * ids and the busy count, and a condition variable wakes callers waiting for a slot. A global
 * registry of pools lets KillEveryPool signal every running worker.
 */
#include "platform/smbworkerpool.h"

#include "discovery/stopscope.h"
#include "platform/deadlines.h"
#include "platform/smbaccess.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the worker inherits this process's environment.
extern char** environ;

using namespace Qt::StringLiterals;
using smbwire::Reply;
using smbwire::Request;
using smbworkers::Stopped;
using smbworkers::WorkerProcess;

namespace {

using Clock = std::chrono::steady_clock;

// The worker program: beside this program (the build folder, or bin/ of an installation), else in libexec.
QByteArray WorkerProgram()
{
    // On Linux, /proc/self/exe resolves to this program's binary whatever the current folder or
    // argv[0].
    const QString self = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    const QString dir = QFileInfo(self).absolutePath();
    const QString beside = dir + u"/ostrilo-smb"_s;
    if (QFileInfo(beside).isExecutable())
        return beside.toLocal8Bit();
    return (dir + u"/../libexec/ostrilo/ostrilo-smb"_s).toLocal8Bit();
}

// Whether the worker's end of the channel is closed: it crashed or was killed while idle.
bool HungUp(const WorkerProcess& worker)
{
    // A zero-time poll only reads the socket's state; POLLRDHUP reports the peer's close even when
    // no data is pending.
    pollfd wait{worker.fd, POLLRDHUP, 0};
    return ::poll(&wait, 1, 0) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

} // namespace

bool smbworkers::Stopped()
{
    return StopScope::Requested();
}

// At least one worker, so Acquire always has a slot to spawn into.
SmbWorkerPool::SmbWorkerPool(int maxWorkers) : max_(std::max(maxWorkers, 1))
{
    std::lock_guard lock(AllMutex());
    All().insert(this);
}

SmbWorkerPool::~SmbWorkerPool()
{
    {
        std::lock_guard lock(AllMutex());
        // Leaves the registry first; KillEveryPool holds the same mutex, so it never reaches a
        // pool being destroyed.
        All().erase(this);
    }
    std::lock_guard lock(mutex_);
    for (WorkerProcess& worker : idle_)
        EndLocked(worker);
    idle_.clear();
}

std::optional<WorkerProcess> SmbWorkerPool::Acquire()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Newest idle worker first; each one found hung up is ended and the next is tried.
        while (!idle_.empty()) {
            WorkerProcess worker = idle_.back();
            idle_.pop_back();
            if (!HungUp(worker)) {
                ++busy_;
                // A reused worker is not fresh, so Call may retry a silent EIO from it on another
                // worker.
                worker.fresh = false;
                return worker;
            }
            EndLocked(worker);
        }
        // A failed spawn returns empty without taking a slot.
        if (busy_ < max_) {
            std::optional<WorkerProcess> worker = SpawnLocked();
            if (worker)
                ++busy_;
            return worker;
        }
        if (Stopped())
            return std::nullopt;
        // Wakes on a Release or every kStopPollMs, so a stop request is noticed; a spurious wake
        // just loops.
        freed_.wait_for(lock, std::chrono::milliseconds(deadlines::kStopPollMs));
    }
}

void SmbWorkerPool::Release(WorkerProcess worker, bool healthy)
{
    {
        std::lock_guard lock(mutex_);
        // The slot is freed even when this worker is ended, so a waiting Acquire can spawn in its
        // place.
        --busy_;
        if (healthy && !HungUp(worker))
            idle_.push_back(worker);
        else
            EndLocked(worker);
    }
    freed_.notify_one();
}

QList<pid_t> SmbWorkerPool::Ids() const
{
    std::lock_guard lock(mutex_);
    return QList<pid_t>(running_.begin(), running_.end());
}

void SmbWorkerPool::KillAll()
{
    std::lock_guard lock(mutex_);
    // Signals only: each killed worker keeps its entry until EndLocked reaps it through Release,
    // Acquire's hang-up check or the destructor.
    for (pid_t pid : running_)
        ::kill(pid, SIGKILL);
}

void SmbWorkerPool::KillEveryPool()
{
    std::lock_guard lock(AllMutex());
    for (SmbWorkerPool* pool : All())
        pool->KillAll();
}

std::optional<WorkerProcess> SmbWorkerPool::SpawnLocked()
{
    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of workers spawned later; dup2 in the child clears the flag
    // on descriptor 0.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    static const QByteArray program = WorkerProgram();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker reads and writes its socket end as standard input.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The calling thread may block signals (SIGPIPE, for one); the worker starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Reset to default in the child, so an ignored disposition here does not carry over to the
    // worker.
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

void SmbWorkerPool::EndLocked(WorkerProcess& worker)
{
    ::kill(worker.pid, SIGKILL);
    ::close(worker.fd);
    // Blocks until the killed process is reaped; EINTR retries, so no zombie is left.
    while (::waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    running_.erase(worker.pid);
}

std::mutex& SmbWorkerPool::AllMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<SmbWorkerPool*>& SmbWorkerPool::All()
{
    static std::set<SmbWorkerPool*> pools;
    return pools;
}

int smbworkers::Exchange(const WorkerProcess& worker, const Request& request, int deadlineMs,
                         const std::function<void(Reply&)>& onReply, bool* healthy, bool* answered)
{
    *healthy = false;
    if (answered)
        *answered = false;
    // At least 1 ms ahead, so a zero or negative deadlineMs still gives a real deadline.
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
        // Set for any whole frame, even one that fails to decode, so Call does not retry once the
        // worker has begun to answer.
        if (answered)
            *answered = true;
        Reply reply;
        if (!smbwire::Decode(frame, &reply))
            return EIO;
        // Copied first because onReply may change or move out of reply.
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

int smbworkers::Call(SmbWorkerPool& pool, const Request& request, int deadlineMs,
                     const std::function<void(Reply&)>& onReply)
{
    // With kMaxSmbWorkers at 4, at most 5 tries; running out of them returns EIO.
    for (int attempt = 0; attempt <= kMaxSmbWorkers; ++attempt) {
        if (Stopped())
            return kStopped;
        std::optional<WorkerProcess> worker = pool.Acquire();
        // Empty without a stop means a worker could not be started.
        if (!worker)
            return Stopped() ? kStopped : EAGAIN;
        bool healthy = false;
        bool answered = false;
        const int status = Exchange(*worker, request, deadlineMs, onReply, &healthy, &answered);
        pool.Release(*worker, healthy);
        // A reused worker that failed before any frame is how a death while idle shows, so the
        // request goes to another; any other failure is returned as it is.
        if (status == EIO && !answered && !worker->fresh)
            continue;
        return status;
    }
    return EIO;
}
