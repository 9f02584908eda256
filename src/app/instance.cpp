#include "app/instance.h"

#include <QDir>
#include <unistd.h>

using namespace Qt::StringLiterals;

InstanceLock::InstanceLock(const QProcessEnvironment& env)
{
    const QString runtime = env.value(u"XDG_RUNTIME_DIR"_s);
    // A relative $XDG_RUNTIME_DIR is invalid (base directory specification): it would tie the lock to the
    // folder the program was started in.
    if (QDir::isAbsolutePath(runtime) && QDir(runtime).exists())
        m_path = runtime + u"/Ostrilo2.lock"_s;
    else
        m_path = QDir::tempPath() + u"/Ostrilo2-"_s + QString::number(getuid()) + u".lock"_s;
}

bool InstanceLock::AnotherInstanceRunning()
{
    m_lock = std::make_unique<QLockFile>(m_path);
    // An instance may run for weeks: never take a living holder's lock for a stale one. A dead holder's lock
    // is still recognised by its process id.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return false;
    if (m_lock->error() == QLockFile::LockFailedError)
        return true;
    // The lock cannot be written at all (no such folder, no right): run rather than refuse to start.
    return false;
}
