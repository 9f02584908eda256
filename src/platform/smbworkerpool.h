#pragma once

// The worker processes behind SmbShareAccess, and the exchange of one request with one of them.

#include "platform/smbwire.h"

#include <QList>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sys/types.h>
#include <vector>

namespace smbworkers {

struct WorkerProcess
{
    pid_t pid = -1;
    int fd = -1;
    bool fresh = false; // started for this call
};

bool Stopped();

constexpr int kStopped = ECANCELED;

// Sends one request to a worker and hands every reply frame to `onReply` up to the final one. 0, the final
// frame's status, or ETIMEDOUT, ECANCELED (stopped) or EIO (the worker broke); then the worker must not be reused.
// `answered` tells whether any frame came.
int Exchange(const WorkerProcess& worker, const smbwire::Request& request, int deadlineMs,
             const std::function<void(smbwire::Reply&)>& onReply, bool* healthy, bool* answered = nullptr);

} // namespace smbworkers

// The worker processes of one SmbShareAccess: idle ones wait for the next call, busy ones are held by a call.
class SmbWorkerPool
{
public:
    explicit SmbWorkerPool(int maxWorkers);
    ~SmbWorkerPool();

    // A worker for one call; waits while all are busy. Empty when stopped, or when no worker can be started.
    std::optional<smbworkers::WorkerProcess> Acquire();

    // Gives a worker back after a call: a healthy one waits for the next, any other is killed.
    void Release(smbworkers::WorkerProcess worker, bool healthy);

    QList<pid_t> Ids() const;
    void KillAll();

    static void KillEveryPool();

private:
    std::optional<smbworkers::WorkerProcess> SpawnLocked();

    // Kills and reaps under the lock, so that KillAll never signals an id the system gave to another process.
    void EndLocked(smbworkers::WorkerProcess& worker);

    static std::mutex& AllMutex();
    static std::set<SmbWorkerPool*>& All();

    const int max_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<smbworkers::WorkerProcess> idle_;
    std::set<pid_t> running_;
    int busy_ = 0;
};

namespace smbworkers {

// One call on a worker of the pool, which is released (or killed) at the end. A worker that died while it
// waited idle (crashed, or killed from outside) is found out at the first write or read; the call then goes to
// another, so such a death never fails a call.
int Call(SmbWorkerPool& pool, const smbwire::Request& request, int deadlineMs,
         const std::function<void(smbwire::Reply&)>& onReply);

} // namespace smbworkers
