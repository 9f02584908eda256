// ostrilo-smb: one SMB worker process of Ostrilo. It speaks the framed protocol of platform/smbwire.h on its
// standard input (one end of a socket pair), one request at a time, each through its own libsmbclient. The program
// kills it by its id when a request passes its deadline or is stopped, so nothing here needs to be interruptible.

#include "platform/smbwire.h"

#include <QByteArray>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using smbwire::Op;
using smbwire::Reply;
using smbwire::Request;

namespace {

constexpr int kChannel = 0;
constexpr qsizetype kEntriesPerFrame = 2000;
constexpr qint64 kMaxRead = 1024 * 1024;

// DOS attribute bits of libsmb_file_info::attrs.
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrDirectory = 0x10;

struct Settings
{
    SmbLogin login;
    int timeoutMs = 0;
    quint16 port = 0;

    bool operator==(const Settings&) const = default;
};

void CopyField(char* out, int size, const QByteArray& value)
{
    if (!out || size <= 0)
        return;
    const int n = std::min(int(value.size()), size - 1);
    std::memcpy(out, value.constData(), size_t(n));
    out[n] = '\0';
}

Settings g_settings;
QString g_loginHost;     // the host of the request being served
in_addr g_hostAddress{}; // the same as a number (requests name hosts by address)

// The login comes from the request only: an empty user means an anonymous session, never $USER or a ticket. It is
// handed to the host the request names only (for the hosts of DFS referrals, see connect below).
void Authenticate(const char* server, const char*, char* workgroup, int workgroupSize, char* user, int userSize,
                  char* password, int passwordSize)
{
    const bool named = server && QString::fromUtf8(server).compare(g_loginHost, Qt::CaseInsensitive) == 0;
    const SmbLogin login = named ? g_settings.login : SmbLogin();
    if (!login.workgroup.isEmpty())
        CopyField(workgroup, workgroupSize, login.workgroup.toUtf8());
    CopyField(user, userSize, login.user.toUtf8());
    CopyField(password, passwordSize, login.user.isEmpty() ? QByteArray() : login.password.toUtf8());
}

// Whether a TCP connection to `address` opens within `timeoutMs`, on a socket of its own.
bool Answers(const sockaddr* address, socklen_t length, int timeoutMs)
{
    const int fd = int(::syscall(SYS_socket, address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd < 0)
        return false;
    bool open = ::syscall(SYS_connect, fd, address, length) == 0;
    if (!open && errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        open =
            ::poll(&wait, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return open;
}

bool IsRequestHost(const sockaddr* address)
{
    return address->sa_family == AF_INET &&
           reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == g_hostAddress.s_addr;
}

} // namespace

// libsmbclient follows a DFS referral inside one call, to whatever host a server names, and connects to it with the
// session's login; it has no hook to refuse. So every TCP connection it opens passes here, in place of libc's: a
// host other than the request's is connected only without a login, and only when it takes a connection within the
// time-out (libsmbclient itself would wait 20 s).
extern "C" int connect(int fd, const sockaddr* address, socklen_t length)
{
    int type = 0;
    socklen_t size = sizeof type;
    if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6) &&
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM && !IsRequestHost(address)) {
        if (!g_settings.login.user.isEmpty()) {
            errno = EACCES;
            return -1;
        }
        if (!Answers(address, length, std::clamp(g_settings.timeoutMs, 500, 60000))) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
    return int(::syscall(SYS_connect, fd, address, length));
}

namespace {

struct ContextDeleter
{
    void operator()(SMBCCTX* ctx) const { smbc_free_context(ctx, 1); }
};
using ContextPtr = std::unique_ptr<SMBCCTX, ContextDeleter>;

ContextPtr MakeContext(const Settings& settings)
{
    SMBCCTX* ctx = smbc_new_context();
    if (!ctx)
        return nullptr;
    smbc_setDebug(ctx, 0);
    smbc_setOptionDebugToStderr(ctx, true);
    smbc_setTimeout(ctx, std::clamp(settings.timeoutMs, 500, 60000));
    smbc_setPort(ctx, settings.port);
    smbc_setOptionUseKerberos(ctx, false);
    smbc_setOptionFallbackAfterKerberos(ctx, true);
    smbc_setOptionUseCCache(ctx, false);
    // A host that does not know our user still gets its guest shares listed.
    smbc_setOptionNoAutoAnonymousLogin(ctx, false);
    smbc_setUser(ctx, settings.login.user.toUtf8().constData());
    if (!settings.login.workgroup.isEmpty())
        smbc_setWorkgroup(ctx, settings.login.workgroup.toUtf8().constData());
    smbc_setFunctionAuthData(ctx, Authenticate);
    if (!smbc_init_context(ctx)) {
        smbc_free_context(ctx, 0);
        return nullptr;
    }
    return ContextPtr(ctx);
}

struct Worker
{
    ContextPtr context;
    SMBCFILE* file = nullptr;

    SMBCCTX* ContextFor(const Request& request)
    {
        const Settings wanted{request.login, request.timeoutMs, request.port};
        if (!context || !(wanted == g_settings)) {
            CloseFile();
            context.reset();
            g_settings = wanted;
            context = MakeContext(wanted);
        }
        return context.get();
    }

    void CloseFile()
    {
        if (file && context)
            smbc_getFunctionClose(context.get())(context.get(), file);
        file = nullptr;
    }

    static bool Send(const Reply& reply) { return smbwire::WriteFrame(kChannel, smbwire::Encode(reply)); }

    static bool Fail(int error)
    {
        Reply reply;
        reply.status = error ? error : EIO;
        return Send(reply);
    }

    bool Handle(const Request& request)
    {
        SMBCCTX* ctx = ContextFor(request);
        g_loginHost = request.host;
        if (inet_pton(AF_INET, request.host.toLatin1().constData(), &g_hostAddress) != 1)
            g_hostAddress.s_addr = INADDR_NONE;
        if (!ctx)
            return Fail(ENOMEM);
        const QByteArray url = request.url.toUtf8();
        switch (request.op) {
        case Op::EnumerateShares:
            return EnumerateShares(ctx, url);
        case Op::ListFolder:
            return ListFolder(ctx, url);
        case Op::FolderAccessible: {
            SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.constData());
            if (!dir)
                return Fail(errno);
            smbc_getFunctionClosedir(ctx)(ctx, dir);
            return Send({});
        }
        case Op::FileExists: {
            struct stat st = {};
            if (smbc_getFunctionStat(ctx)(ctx, url.constData(), &st) != 0)
                return Fail(errno);
            return S_ISDIR(st.st_mode) ? Fail(EISDIR) : Send({});
        }
        case Op::OpenFile:
            return OpenFile(ctx, url);
        case Op::ReadFile: {
            if (!file)
                return Fail(EBADF);
            Reply reply;
            reply.data.resize(qsizetype(std::clamp<qint64>(request.length, 1, kMaxRead)));
            const ssize_t n = smbc_getFunctionRead(ctx)(ctx, file, reply.data.data(), size_t(reply.data.size()));
            if (n < 0)
                return Fail(errno);
            reply.data.resize(qsizetype(n));
            return Send(reply);
        }
        case Op::CloseFile:
            CloseFile();
            return Send({});
        }
        return Fail(EINVAL);
    }

    bool EnumerateShares(SMBCCTX* ctx, const QByteArray& url)
    {
        SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.constData());
        if (!dir)
            return Fail(errno);
        Reply reply;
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
            reply.shares.append({QString::fromUtf8(static_cast<const char*>(entry->name)), type});
        }
        smbc_getFunctionClosedir(ctx)(ctx, dir);
        return Send(reply);
    }

    bool ListFolder(SMBCCTX* ctx, const QByteArray& url)
    {
        SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.constData());
        if (!dir)
            return Fail(errno);
        // readdirplus2: name, attributes and times of an entry as the one listing gave them; the stat buffer gets
        // the server's file id (of a link's target, where the server follows links), and "." gives the folder's.
        const auto readdirplus2 = smbc_getFunctionReaddirPlus2(ctx);
        Reply part;
        part.final = false;
        quint64 folderId = 0;
        struct stat st = {};
        while (const libsmb_file_info* info = readdirplus2(ctx, dir, &st)) {
            if (info->name && std::strcmp(info->name, ".") == 0)
                folderId = quint64(st.st_ino);
            if (!info->name || std::strcmp(info->name, ".") == 0 || std::strcmp(info->name, "..") == 0)
                continue;
            ShareEntry entry;
            entry.name = QString::fromUtf8(info->name);
            entry.isFolder = info->attrs & kAttrDirectory;
            entry.hidden = info->attrs & kAttrHidden;
            entry.system = info->attrs & kAttrSystem;
            entry.readOnly = info->attrs & kAttrReadOnly;
            if (info->mtime_ts.tv_sec != 0 || info->mtime_ts.tv_nsec != 0)
                entry.lastWrite = QDateTime::fromMSecsSinceEpoch(
                    qint64(info->mtime_ts.tv_sec) * 1000 + info->mtime_ts.tv_nsec / 1000000, Qt::UTC);
            entry.size = qint64(info->size);
            entry.fileId = quint64(st.st_ino);
            part.entries.append(std::move(entry));
            if (part.entries.size() == kEntriesPerFrame) {
                if (!Send(part))
                    return false;
                part.entries.clear();
            }
        }
        smbc_getFunctionClosedir(ctx)(ctx, dir);
        part.final = true;
        part.folderId = folderId;
        return Send(part);
    }

    bool OpenFile(SMBCCTX* ctx, const QByteArray& url)
    {
        CloseFile();
        SMBCFILE* opened = smbc_getFunctionOpen(ctx)(ctx, url.constData(), O_RDONLY, 0);
        if (!opened)
            return Fail(errno);
        struct stat st = {};
        const int failure = smbc_getFunctionFstat(ctx)(ctx, opened, &st) != 0 ? errno
                            : S_ISDIR(st.st_mode)                             ? EISDIR
                                                                              : 0;
        if (failure) {
            smbc_getFunctionClose(ctx)(ctx, opened);
            return Fail(failure);
        }
        file = opened;
        Reply reply;
        reply.size = qint64(st.st_size);
        return Send(reply);
    }
};

// Ends the process as soon as the program closes its end of the channel, or dies, even while a request waits on a
// server: only this thread watches the channel, it never touches libsmbclient.
void WatchChannel()
{
    for (;;) {
        pollfd wait{kChannel, POLLRDHUP, 0};
        if (::poll(&wait, 1, -1) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            _exit(0);
    }
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    // Nothing of the program's terminal: a Ctrl+C there is the program's to handle, and it ends us by our id.
    std::signal(SIGINT, SIG_IGN);
    std::thread(WatchChannel).detach();
    Worker worker;
    QByteArray frame;
    while (smbwire::ReadFrame(kChannel, &frame)) {
        Request request;
        if (!smbwire::Decode(frame, &request) || !worker.Handle(request))
            return 1;
    }
    return 0;
}
