#pragma once

#include <QString>

// The data folder has one writer at a time: the window, the watcher, a check, or a scan saving its tree. Each takes
// this lock ("ostrilo.lock" in the data folder) for as long as it may write, and writes its role and process into
// it so that the one refused can name it. An flock, so the lock ends with its process however that ends; never
// inherited by the SMB workers.
class DataFolderLock
{
public:
    enum class Role
    {
        Window,
        Watcher,
        Check,
        Scan,
    };

    explicit DataFolderLock(const QString& dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // True when taken (or when the lock file cannot be made at all: a folder that cannot be written is reported
    // by the writes themselves). False when another process holds it; Holder() says who.
    bool Take(Role role);
    void Release();

    // Who holds it, as read when Take failed: "Ostrilo's window (process 1234)", "ostrilo watch (process 1234)".
    QString Holder() const { return m_holder; }

    static QString RoleText(Role role);

private:
    QString m_path;
    int m_fd = -1;
    QString m_holder;
};
