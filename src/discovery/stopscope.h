#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

// The stop of the operation this thread runs, for network layers that wait inside one call (an SMB listing in a
// worker process) and cannot be handed a stop of their own. Scopes nest; a stop of any enclosing scope counts.
class StopScope
{
public:
    explicit StopScope(std::function<bool()> stop) : stop_(std::move(stop)), outer_(current_) { current_ = this; }
    explicit StopScope(const std::atomic<bool>* flag)
        : StopScope(flag ? std::function<bool()>([flag] { return flag->load(); }) : std::function<bool()>())
    {
    }
    ~StopScope() { current_ = outer_; }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

    // Whether the operation of this thread was stopped; false outside every scope.
    static bool Requested()
    {
        for (const StopScope* scope = current_; scope; scope = scope->outer_)
            if (scope->stop_ && scope->stop_())
                return true;
        return false;
    }

    // The stops of this thread's scopes, for a thread that works for this one (they must outlive its work).
    static std::function<bool()> Current()
    {
        std::vector<std::function<bool()>> stops;
        for (const StopScope* scope = current_; scope; scope = scope->outer_)
            if (scope->stop_)
                stops.push_back(scope->stop_);
        return [stops = std::move(stops)] {
            return std::any_of(stops.begin(), stops.end(), [](const std::function<bool()>& stop) { return stop(); });
        };
    }

private:
    std::function<bool()> stop_;
    StopScope* outer_;
    static inline thread_local StopScope* current_ = nullptr;
};
