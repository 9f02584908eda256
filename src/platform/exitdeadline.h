#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds the end of the program, whatever its threads wait for: once armed they get a grace to stop by
// themselves (they were told to), then the SMB workers are killed, which ends every wait on them, and at last the
// process ends without waiting further. Data files are written to a temporary file and renamed, so an end here
// leaves none torn; the locks of a process that is gone are taken over by the next start.
class ExitDeadline
{
public:
    ExitDeadline() = default;
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;
    ~ExitDeadline();

    // Called once the program has decided to end, with the status it ends with.
    void Arm(int code);

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};
