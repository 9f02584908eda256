#pragma once

#include <QLockFile>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

// One instance per user session: a lock file "Ostrilo2.lock" in $XDG_RUNTIME_DIR, else in the temp folder with the
// user id in its name. Held until the process ends.
class InstanceLock
{
public:
    explicit InstanceLock(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    // True when another running instance holds the lock. A lock left by a process that is gone is taken over.
    bool AnotherInstanceRunning();

    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
