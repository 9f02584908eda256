#pragma once

// Holding a worker where a test wants it: a gate it waits at, and srv1's real shares with one listing held there.

#include "discovery/shareaccess.h"
#include "platform/smbaccess.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A gate a worker waits at until the test opens it; bounded, so a failing test cannot hang the run.
class Gate
{
public:
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool Reached()
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

// The real shares, except that the listing of `holdAt` waits at the gate: a long walk the test can hold.
class HeldShares : public ShareAccess
{
public:
    QString holdAt;
    Gate gate;

    QList<ShareInfo> EnumerateShares(const QString& host) override { return m_real.EnumerateShares(host); }
    ListStatus ListFolder(const QString& folder, QList<ShareEntry>* entries) override
    {
        if (folder == holdAt)
            gate.Wait();
        return m_real.ListFolder(folder, entries);
    }
    bool FolderAccessible(const QString& folder) override { return m_real.FolderAccessible(folder); }
    bool FileExists(const QString& path) override { return m_real.FileExists(path); }
    std::unique_ptr<ShareFileReader> OpenFile(const QString& path, qint64* size, QString* error) override
    {
        return m_real.OpenFile(path, size, error);
    }

private:
    SmbShareAccess m_real;
};
