#pragma once

// A gate a worker thread waits at until the test opens it. Bounded, so a failing test cannot hang the run.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class Gate
{
public:
    static constexpr std::chrono::seconds kBound{30};

    // Waits until the gate is open; false when the bound ran out first.
    bool Wait()
    {
        std::unique_lock lock(mutex_);
        ++reached_;
        changed_.notify_all();
        return changed_.wait_for(lock, kBound, [this] { return open_; });
    }

    void Open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    // Whether a worker has come to the gate (and may still wait there).
    bool Reached() const
    {
        const std::lock_guard lock(mutex_);
        return reached_ > 0;
    }

    // Waits until `workers` have come to the gate; false after `ms`.
    bool WaitUntilReached(int ms, int workers = 1)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return reached_ >= workers; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int reached_ = 0;
    bool open_ = false;
};

} // namespace testsupport
