#include "platform/smbaccess.h"

#include "discovery/unc.h"

#include <QHash>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// DOS attribute bits of libsmb_file_info::attrs.
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrDirectory = 0x10;

// A host that took a TCP connection this recently is not tested again before the next call.
constexpr auto kReachableFor = std::chrono::seconds(10);

// libsmbclient keeps global state even with one context per thread: its talloc stack frames are shared unless
// smbc_thread_posix() set up thread-local ones before the library's first use, and Debian's libsmbclient 4.17
// exports no smbc_thread_posix(). So every call into the library, context set-up and freeing included, holds this
// lock. Waits on the network stay bounded by the time-out, and hosts that take no connection never get here
// (TcpAnswers below runs without the lock).
std::mutex g_library;

// One libsmbclient context with the options it was made with. Shared by the thread that made it and by the
// file readers opened through it, so a reader never outlives its context.
struct Context
{
    SMBCCTX* ctx = nullptr;
    SmbOptions options;

    ~Context()
    {
        if (ctx) {
            std::lock_guard lock(g_library);
            smbc_free_context(ctx, 1);
        }
    }
};

void CopyField(char* out, int size, const QByteArray& value)
{
    if (!out || size <= 0)
        return;
    const int n = std::min(int(value.size()), size - 1);
    std::memcpy(out, value.constData(), size_t(n));
    out[n] = '\0';
}

// The login comes from our options only: an empty user means an anonymous session, never $USER or a ticket.
void Authenticate(SMBCCTX* ctx, const char* /*server*/, const char* /*share*/, char* workgroup, int workgroupSize,
                  char* user, int userSize, char* password, int passwordSize)
{
    const auto* context = static_cast<const Context*>(smbc_getOptionUserData(ctx));
    const SmbLogin& login = context->options.login;
    if (!login.workgroup.isEmpty())
        CopyField(workgroup, workgroupSize, login.workgroup.toUtf8());
    CopyField(user, userSize, login.user.toUtf8());
    CopyField(password, passwordSize, login.user.isEmpty() ? QByteArray() : login.password.toUtf8());
}

// Every wait is bounded, however the time-out was set.
int TimeoutOf(const SmbOptions& options)
{
    return std::clamp(options.timeoutMs, 500, 60000);
}

std::shared_ptr<Context> MakeContext(const SmbOptions& options)
{
    // A write to a socket the server closed must fail with EPIPE on this thread, not end the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    auto context = std::make_shared<Context>();
    context->options = options;
    std::lock_guard lock(g_library);
    SMBCCTX* ctx = smbc_new_context();
    if (!ctx)
        return nullptr;
    smbc_setDebug(ctx, 0);
    smbc_setOptionDebugToStderr(ctx, true);
    smbc_setTimeout(ctx, TimeoutOf(options));
    smbc_setPort(ctx, options.port);
    smbc_setOptionUseKerberos(ctx, false);
    smbc_setOptionFallbackAfterKerberos(ctx, true);
    smbc_setOptionUseCCache(ctx, false);
    // A host that does not know our user still gets its guest shares listed.
    smbc_setOptionNoAutoAnonymousLogin(ctx, false);
    smbc_setUser(ctx, options.login.user.toUtf8().constData());
    if (!options.login.workgroup.isEmpty())
        smbc_setWorkgroup(ctx, options.login.workgroup.toUtf8().constData());
    smbc_setOptionUserData(ctx, context.get());
    smbc_setFunctionAuthDataWithContext(ctx, Authenticate);
    if (!smbc_init_context(ctx)) {
        smbc_free_context(ctx, 0);
        return nullptr;
    }
    context->ctx = ctx;
    return context;
}

struct ThreadState
{
    std::shared_ptr<Context> context;
    QHash<QString, Clock::time_point> reachable;
};

thread_local ThreadState t_state;

// Whether a TCP connection to the SMB port opens within the time-out. libsmbclient gives an unanswered connect
// 20 s whatever its own time-out says, so a dead address is found here first.
bool TcpAnswers(const QString& host, quint16 port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return true; // a NetBIOS name: libsmbclient looks it up itself
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const socklen_t length = found->ai_addrlen;
    freeaddrinfo(found);

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const quint16 ports[] = {port ? port : quint16(445), quint16(139)};
    const int count = port ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(ports[i]);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        if (!open && errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wait{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            open = left.count() > 0 && ::poll(&wait, 1, int(left.count())) == 1 &&
                   getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        ::close(fd);
        if (open)
            return true;
        if (Clock::now() >= deadline)
            return false;
    }
    return false;
}

// The context of this thread for `options`, after a check that `host` takes connections. Null when the host
// does not answer or no context can be made; errno says why.
Context* Prepare(const SmbOptions& options, const QString& host)
{
    ThreadState& state = t_state;
    if (!state.context || !(state.context->options == options)) {
        state.context.reset();
        state.reachable.clear();
        state.context = MakeContext(options);
        if (!state.context) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    const QString key = host.toLower();
    const auto now = Clock::now();
    const auto known = state.reachable.constFind(key);
    if (known == state.reachable.cend() || now - *known > kReachableFor) {
        if (!TcpAnswers(host, options.port, TimeoutOf(options))) {
            state.reachable.remove(key);
            errno = ETIMEDOUT;
            return nullptr;
        }
        state.reachable.insert(key, now);
    }
    return state.context.get();
}

ListStatus StatusOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return ListStatus::AccessDenied;
    case ENOENT:
    case ENOTDIR:
        return ListStatus::NotFound;
    default:
        return ListStatus::Failed;
    }
}

QDateTime TimeOf(const timespec& time)
{
    if (time.tv_sec == 0 && time.tv_nsec == 0)
        return {};
    // UTC is an instant like any other for comparisons, and far cheaper to make than a local time.
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

class SmbFileReader final : public ShareFileReader
{
public:
    SmbFileReader(std::shared_ptr<Context> context, SMBCFILE* file) : context_(std::move(context)), file_(file) {}
    ~SmbFileReader() override
    {
        std::lock_guard lock(g_library);
        smbc_getFunctionClose(context_->ctx)(context_->ctx, file_);
    }

    qint64 Read(char* buffer, qint64 size) override
    {
        std::lock_guard lock(g_library);
        const ssize_t n = smbc_getFunctionRead(context_->ctx)(context_->ctx, file_, buffer, size_t(size));
        return n < 0 ? -1 : qint64(n);
    }

private:
    std::shared_ptr<Context> context_;
    SMBCFILE* file_;
};

struct Target
{
    QString host;
    QByteArray url;
};

std::optional<Target> TargetOf(const QString& unc)
{
    const std::optional<UncParts> parts = SplitUnc(unc);
    const std::optional<QString> url = UncToSmbUrl(unc);
    if (!parts || !url)
        return std::nullopt;
    return Target{parts->host, url->toUtf8()};
}

} // namespace

SmbShareAccess::SmbShareAccess(SmbOptions options) : options_(std::move(options)) {}

void SmbShareAccess::SetOptions(const SmbOptions& options)
{
    QMutexLocker lock(&mutex_);
    options_ = options;
}

SmbOptions SmbShareAccess::Options() const
{
    QMutexLocker lock(&mutex_);
    return options_;
}

QList<ShareInfo> SmbShareAccess::EnumerateShares(const QString& host)
{
    const std::optional<Target> target = TargetOf(u"\\\\"_s + host + u'\\');
    if (!target || host.contains(u'\\') || host.contains(u'/'))
        return {};
    Context* context = Prepare(Options(), target->host);
    if (!context)
        return {};
    SMBCCTX* ctx = context->ctx;
    std::lock_guard lock(g_library);
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, target->url.constData());
    if (!dir)
        return {};
    QList<ShareInfo> shares;
    const auto readdir = smbc_getFunctionReaddir(ctx);
    while (const smbc_dirent* entry = readdir(ctx, dir)) {
        quint32 type;
        switch (entry->smbc_type) {
        case SMBC_FILE_SHARE:
            type = kShareDisk;
            break;
        case SMBC_PRINTER_SHARE:
            type = kSharePrintQueue;
            break;
        case SMBC_COMMS_SHARE:
            type = kShareDevice;
            break;
        case SMBC_IPC_SHARE:
            type = kShareIpc;
            break;
        default:
            continue; // workgroups and servers: the name was not a host's
        }
        // `name` is declared char[1]: read as an array, its declared size would cut the name to one letter.
        shares.append({NameFromServer(QString::fromUtf8(static_cast<const char*>(entry->name))), type});
    }
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return shares;
}

ListStatus SmbShareAccess::ListFolder(const QString& folder, QList<ShareEntry>* entries)
{
    quint64 folderId = 0;
    return ListFolderAndId(folder, entries, &folderId);
}

ListStatus SmbShareAccess::ListFolderAndId(const QString& folder, QList<ShareEntry>* entries, quint64* folderId)
{
    entries->clear();
    *folderId = 0;
    const std::optional<Target> target = TargetOf(folder);
    if (!target)
        return ListStatus::NotFound;
    Context* context = Prepare(Options(), target->host);
    if (!context)
        return ListStatus::Failed;
    SMBCCTX* ctx = context->ctx;
    std::lock_guard lock(g_library);
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, target->url.constData());
    if (!dir)
        return StatusOf(errno);
    // readdirplus2: name, attributes and times of an entry as the one listing gave them; the stat buffer gets the
    // server's file id (of a link's target, where the server follows links), and "." gives the folder's own.
    const auto readdirplus2 = smbc_getFunctionReaddirPlus2(ctx);
    struct stat st = {};
    while (const libsmb_file_info* info = readdirplus2(ctx, dir, &st)) {
        if (info->name && std::strcmp(info->name, ".") == 0)
            *folderId = quint64(st.st_ino);
        if (!info->name || std::strcmp(info->name, ".") == 0 || std::strcmp(info->name, "..") == 0)
            continue;
        ShareEntry entry;
        entry.name = NameFromServer(QString::fromUtf8(info->name));
        entry.isFolder = info->attrs & kAttrDirectory;
        entry.hidden = info->attrs & kAttrHidden;
        entry.system = info->attrs & kAttrSystem;
        entry.readOnly = info->attrs & kAttrReadOnly;
        entry.lastWrite = TimeOf(info->mtime_ts);
        entry.size = qint64(info->size);
        entry.fileId = quint64(st.st_ino);
        entries->append(std::move(entry));
    }
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return ListStatus::Ok;
}

bool SmbShareAccess::FolderAccessible(const QString& folder)
{
    const std::optional<Target> target = TargetOf(folder);
    if (!target)
        return false;
    Context* context = Prepare(Options(), target->host);
    if (!context)
        return false;
    SMBCCTX* ctx = context->ctx;
    std::lock_guard lock(g_library);
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, target->url.constData());
    if (!dir)
        return false;
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return true;
}

bool SmbShareAccess::FileExists(const QString& path)
{
    const std::optional<Target> target = TargetOf(path);
    if (!target)
        return false;
    Context* context = Prepare(Options(), target->host);
    if (!context)
        return false;
    struct stat st
    {
    };
    std::lock_guard lock(g_library);
    return smbc_getFunctionStat(context->ctx)(context->ctx, target->url.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<ShareFileReader> SmbShareAccess::OpenFile(const QString& path, qint64* size, QString* error)
{
    auto fail = [error](int code) -> std::unique_ptr<ShareFileReader> {
        if (error)
            *error = qt_error_string(code);
        return nullptr;
    };
    const std::optional<Target> target = TargetOf(path);
    if (!target)
        return fail(ENOENT);
    Context* context = Prepare(Options(), target->host);
    if (!context)
        return fail(errno);
    SMBCCTX* ctx = context->ctx;
    struct stat st
    {
    };
    {
        std::lock_guard lock(g_library);
        SMBCFILE* file = smbc_getFunctionOpen(ctx)(ctx, target->url.constData(), O_RDONLY, 0);
        if (!file)
            return fail(errno);
        const int failure = smbc_getFunctionFstat(ctx)(ctx, file, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        if (!failure) {
            if (size)
                *size = qint64(st.st_size);
            return std::make_unique<SmbFileReader>(t_state.context, file);
        }
        smbc_getFunctionClose(ctx)(ctx, file);
        return fail(failure);
    }
}
