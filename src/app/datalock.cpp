/*
 * Takes an exclusive, non-blocking flock on ostrilo.lock in the data folder, so one process at a
 * time holds the folder, and writes the holder's role key and process id into the file so a
 * refused caller can say who holds it. The lock lasts as long as m_fd stays open; Release closes
 * it, and Take calls Release first so a retake never keeps two descriptors.
 */
#include "app/datalock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const char* RoleKey(DataFolderLock::Role role)
{
    switch (role) {
    case DataFolderLock::Role::Window:
        return "window";
    case DataFolderLock::Role::Watcher:
        return "watch";
    case DataFolderLock::Role::Check:
        return "check";
    case DataFolderLock::Role::Scan:
        return "scan";
    }
    return "window";
}

} // namespace

DataFolderLock::DataFolderLock(const QString& dataDir) : m_path(dataDir + u"ostrilo.lock"_s) {}

DataFolderLock::~DataFolderLock()
{
    Release();
}

QString DataFolderLock::RoleText(Role role)
{
    switch (role) {
    case Role::Window:
        return u"Ostrilo's window"_s;
    case Role::Watcher:
        return u"ostrilo watch"_s;
    case Role::Check:
        return u"ostrilo check"_s;
    case Role::Scan:
        return u"ostrilo scan --save"_s;
    }
    return {};
}

bool DataFolderLock::Take(Role role)
{
    Release();
    m_holder.clear();
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that cannot be opened gives no lock, yet the caller may still run.
    if (fd < 0)
        return true;
    int rc;
    // flock is retried only when a signal cut it short.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read here because the pread and close below may change it.
        const bool held = errno == EWOULDBLOCK;
        if (held) {
            char buffer[128] = {};
            const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
            // A file holding "watch 4242" gives "ostrilo watch (process 4242)"; an unknown first
            // word keeps the generic text, and a missing or non-positive id drops the parenthesis.
            const QList<QByteArray> fields = QByteArray(buffer, n > 0 ? int(n) : 0).trimmed().split(' ');
            QString who = u"another Ostrilo process"_s;
            for (Role r : {Role::Window, Role::Watcher, Role::Check, Role::Scan}) {
                if (fields.value(0) == RoleKey(r))
                    who = RoleText(r);
            }
            bool number = false;
            const qint64 pid = fields.value(1).toLongLong(&number);
            m_holder = number && pid > 0 ? who + u" (process "_s + QString::number(pid) + u')' : who;
        }
        ::close(fd);
        // A file system without locks: run rather than refuse.
        return !held;
    }
    // The file is truncated before the write, so a shorter text leaves no tail of the previous
    // holder's.
    const QByteArray text = QByteArray(RoleKey(role)) + ' ' + QByteArray::number(qint64(::getpid())) + '\n';
    // The role only names the holder in a message; the lock holds without it.
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, text.constData(), size_t(text.size()), 0);
    // The descriptor stays open on purpose: closing it in Release is what gives the lock up.
    m_fd = fd;
    return true;
}

void DataFolderLock::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}
