/*
 * A watchdog thread bounds the program's end. Arm starts it, and the destructor marks the program
 * done and joins it. Both waits count from the same start, so kExitMs bounds the whole wait, not
 * grace plus kExitMs.
 */
#include "platform/exitdeadline.h"

#include "platform/deadlines.h"
#include "platform/smbaccess.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

ExitDeadline::~ExitDeadline()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ExitDeadline::Arm(int code)
{
    // Arm may run only once: assigning over a joinable std::thread calls std::terminate.
    thread_ = std::thread([this, code] {
        std::unique_lock lock(mutex_);
        const auto start = std::chrono::steady_clock::now();
        if (ended_.wait_until(lock, start + std::chrono::milliseconds(deadlines::kExitGraceMs),
                              [this] { return done_; }))
            return;
        SmbShareAccess::KillAllWorkers();
        if (ended_.wait_until(lock, start + std::chrono::milliseconds(deadlines::kExitMs), [this] { return done_; }))
            return;
        std::fflush(nullptr);
        _exit(code);
    });
}
