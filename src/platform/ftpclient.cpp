#include "platform/ftpclient.h"

#include "discovery/stopscope.h"

#include <QDeadlineTimer>
#include <QSaveFile>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxReplyLine = 64 * 1024;
constexpr qsizetype kMaxReplyLines = 10000;
constexpr qint64 kMaxListing = 256LL * 1024 * 1024;

class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int NewSocket(int family)
{
    return ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

using StopFn = std::function<bool()>;

enum class Wait
{
    Ready,
    TimedOut,
    Stopped
};

// Waits for `events` on `fd` until the deadline, looking every little while at `stop` and at the stop of the
// thread's operation (which also reaches a connect and a login, made before a session's stop is set).
Wait WaitFor(int fd, short events, const QDeadlineTimer& deadline, const StopFn& stop)
{
    for (;;) {
        if ((stop && stop()) || StopScope::Requested())
            return Wait::Stopped;
        pollfd p{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        const qint64 slice = std::min<qint64>(left < 0 ? deadlines::kStopPollMs : left, deadlines::kStopPollMs);
        const int rc = ::poll(&p, 1, int(slice));
        if (rc > 0)
            return Wait::Ready;
        if (rc == 0 && deadline.hasExpired())
            return Wait::TimedOut;
        if (rc < 0 && errno != EINTR)
            return Wait::TimedOut;
    }
}

const QString kStopped = u"stopped"_s;

int ConnectTo(const sockaddr* address, socklen_t length, const QDeadlineTimer& deadline, const StopFn& stop,
              QString* error)
{
    Socket s(NewSocket(address->sa_family));
    if (s.get() < 0) {
        *error = SystemError(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(s.get(), address, length) != 0 && errno != EINPROGRESS) {
        *error = SystemError(errno);
        return -1;
    }
    if (const Wait w = WaitFor(s.get(), POLLOUT, deadline, stop); w != Wait::Ready) {
        *error = w == Wait::Stopped ? kStopped : u"connection timed out"_s;
        return -1;
    }
    int code = 0;
    socklen_t size = sizeof code;
    if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &code, &size) != 0 || code != 0) {
        *error = SystemError(code ? code : errno);
        return -1;
    }
    return s.release();
}

// Reads what is there (waiting up to the deadline): >0 bytes, 0 at the end of the stream, -1 on error or time-out.
qsizetype ReadSome(int fd, char* buffer, qsizetype size, const QDeadlineTimer& deadline, const StopFn& stop,
                   QString* error)
{
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, size_t(size), 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = SystemError(errno);
            return -1;
        }
        if (const Wait w = WaitFor(fd, POLLIN, deadline, stop); w != Wait::Ready) {
            *error = w == Wait::Stopped ? kStopped : u"the server did not answer in time"_s;
            return -1;
        }
    }
}

bool WriteAll(int fd, QByteArrayView bytes, const QDeadlineTimer& deadline, const StopFn& stop, QString* error)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (n > 0) {
            bytes = bytes.sliced(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = SystemError(errno);
            return false;
        }
        if (const Wait w = WaitFor(fd, POLLOUT, deadline, stop); w != Wait::Ready) {
            *error = w == Wait::Stopped ? kStopped : u"the server did not take the command in time"_s;
            return false;
        }
    }
    return true;
}

bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

void SetPort(sockaddr_storage* address, quint16 port)
{
    if (address->ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
}

quint16 GetPort(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

// The port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" or "229 ... (|||port|)" reply. The address of a
// PASV reply is not used: data goes only to the host of the control connection.
int PassivePort(const QByteArray& text, bool extended)
{
    if (extended) {
        const qsizetype open = text.indexOf("(|||");
        const qsizetype close = open < 0 ? -1 : text.indexOf("|)", open + 4);
        if (close < 0)
            return -1;
        bool ok = false;
        const int port = text.mid(open + 4, close - open - 4).toInt(&ok);
        return ok && port > 0 && port < 65536 ? port : -1;
    }
    qsizetype start = 4;
    while (start < text.size() && !(text[start] >= '0' && text[start] <= '9'))
        ++start;
    qsizetype end = start;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ','))
        ++end;
    const QList<QByteArray> parts = text.mid(start, end - start).split(',');
    if (parts.size() != 6)
        return -1;
    bool ok1 = false;
    bool ok2 = false;
    const int high = parts[4].toInt(&ok1);
    const int low = parts[5].toInt(&ok2);
    if (!ok1 || !ok2 || high < 0 || high > 255 || low < 0 || low > 255 || (high == 0 && low == 0))
        return -1;
    return high * 256 + low;
}

QString ReplyText(int code, const QByteArray& text)
{
    return QString::number(code) + u' ' + QString::fromUtf8(text).simplified();
}

} // namespace

FtpClient::FtpClient(const FtpTimeouts& timeouts, bool passive) : timeouts_(timeouts), passive_(passive) {}

QDeadlineTimer FtpClient::Within(int ms) const
{
    const QDeadlineTimer own(ms);
    return operationEnd_.isForever() || own.deadline() < operationEnd_.deadline() ? own : operationEnd_;
}

FtpClient::~FtpClient()
{
    if (control_ >= 0) {
        QString ignored;
        // A polite goodbye, not waited for long: the server ends the session either way.
        if (Send("QUIT", &ignored)) {
            Reply reply;
            ReadReply(&reply, std::min(timeouts_.replyMs, 1000), &ignored);
        }
    }
    Close();
}

void FtpClient::Close()
{
    if (control_ >= 0)
        ::close(control_);
    control_ = -1;
    input_.clear();
}

std::unique_ptr<FtpClient> FtpClient::Open(const QString& host, quint16 port, const FtpLogin& login,
                                           const FtpTimeouts& timeouts, QString* error,
                                           const std::function<bool()>& stop)
{
    QString localError;
    QString& why = error ? *error : localError;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    if (host.isEmpty() || name.contains('\0')) {
        why = u"no server given"_s;
        return nullptr;
    }
    if (const int rc = ::getaddrinfo(name.constData(), service.constData(), &hints, &found); rc != 0) {
        why = u"cannot find the server "_s + host + u": "_s + QString::fromLocal8Bit(::gai_strerror(rc));
        return nullptr;
    }
    std::unique_ptr<FtpClient> client(new FtpClient(timeouts, login.passive));
    // A server that accepts and then drips its greeting or its replies holds the login until Stop, too.
    client->stop_ = stop;
    const QDeadlineTimer deadline(timeouts.connectMs);
    const auto stopped = [&] { return client->stop_ && client->stop_(); };
    for (addrinfo* a = found; a && client->control_ < 0 && !deadline.hasExpired() && !stopped(); a = a->ai_next)
        client->control_ = ConnectTo(a->ai_addr, a->ai_addrlen, deadline, client->stop_, &why);
    ::freeaddrinfo(found);
    if (client->control_ < 0) {
        why = u"cannot connect to "_s + host + u": "_s + why;
        return nullptr;
    }
    if (!client->Login(login, &why))
        return nullptr; // the destructor closes the connection
    return client;
}

bool FtpClient::Login(const FtpLogin& login, QString* error)
{
    Reply reply;
    do {
        if (!ReadReply(&reply, timeouts_.replyMs, error))
            return false;
    } while (reply.code == 120); // "service ready in a few minutes": the real greeting follows
    if (reply.code != 220) {
        *error = u"the server refused the session: "_s + ReplyText(reply.code, reply.text);
        return false;
    }
    const QString user = login.user.isEmpty() ? u"anonymous"_s : login.user;
    if (!Command("USER " + user.toUtf8(), &reply, error))
        return false;
    if (reply.code == 331) {
        // The password goes only to the server, never into an error text.
        if (!Command("PASS " + login.password.toUtf8(), &reply, error))
            return false;
    }
    if (reply.code != 230 && reply.code != 202) {
        *error = u"login refused: "_s + ReplyText(reply.code, reply.text);
        return false;
    }
    if (!Command("FEAT", &reply, error))
        return false;
    bool utf8 = false;
    bool unique = false;
    if (reply.code == 211) {
        for (const QByteArray& line : reply.text.split('\n')) {
            const QByteArray feature = line.trimmed().toUpper();
            if (feature.startsWith("MLST")) {
                mlsd_ = true;
                unique = feature.contains("UNIQUE");
            } else if (feature == "UTF8")
                utf8 = true;
        }
    }
    if (utf8 && !Command("OPTS UTF8 ON", &reply, error))
        return false;
    // Servers may leave the "unique" fact out until asked; it lets a walk know a folder reached again through a link.
    // A refusal only costs the ids.
    if (mlsd_ && unique) {
        if (!Command("OPTS MLST type;size;modify;unique;", &reply, error))
            return false;
        unique_ = reply.code >= 200 && reply.code <= 299;
    }
    if (!Command("TYPE I", &reply, error))
        return false;
    if (reply.code != 200) {
        *error = u"the server refused binary mode: "_s + ReplyText(reply.code, reply.text);
        return false;
    }
    return true;
}

bool FtpClient::Send(const QByteArray& command, QString* error)
{
    if (control_ < 0) {
        *error = u"the connection to the server is closed"_s;
        return false;
    }
    // A name from a server or a setting can never add a command of its own.
    if (command.contains('\r') || command.contains('\n') || command.contains('\0')) {
        *error = u"a name holds a line break, which cannot be sent to an FTP server"_s;
        return false;
    }
    if (!WriteAll(control_, QByteArray(command + "\r\n"), Within(timeouts_.replyMs), stop_, error)) {
        Close();
        return false;
    }
    return true;
}

bool FtpClient::ReadReply(Reply* reply, int timeoutMs, QString* error)
{
    if (control_ < 0) {
        *error = u"the connection to the server is closed"_s;
        return false;
    }
    const QDeadlineTimer deadline = Within(timeoutMs);
    QByteArray code;
    QByteArray text;
    qsizetype lines = 0;
    for (;;) {
        const qsizetype end = input_.indexOf('\n');
        if (end < 0) {
            if (input_.size() > kMaxReplyLine) {
                *error = u"the server sent a reply line that is too long"_s;
                Close();
                return false;
            }
            char buffer[4096];
            const qsizetype n = ReadSome(control_, buffer, sizeof buffer, deadline, stop_, error);
            if (n <= 0) {
                if (n == 0)
                    *error = u"the server closed the connection"_s;
                Close();
                return false;
            }
            input_.append(buffer, n);
            continue;
        }
        QByteArray line = input_.left(end);
        input_.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (++lines > kMaxReplyLines) {
            *error = u"the server sent a reply that is too long"_s;
            Close();
            return false;
        }
        const bool numbered = line.size() >= 3 &&
                              std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
        if (code.isEmpty()) {
            if (!numbered || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
                *error = u"the server's reply cannot be read"_s;
                Close();
                return false;
            }
            code = line.left(3);
            if (line.size() == 3 || line[3] == ' ') {
                text = line.mid(4);
                break;
            }
            text = line.mid(4);
            continue;
        }
        // Inside a multi-line reply: it ends at the line that starts with the same code and a blank.
        if (line.startsWith(code) && (line.size() == 3 || line[3] == ' '))
            break;
        text += '\n' + line;
    }
    reply->code = code.toInt();
    reply->text = text;
    return true;
}

bool FtpClient::Command(const QByteArray& command, Reply* reply, QString* error)
{
    return Send(command, error) && ReadReply(reply, timeouts_.replyMs, error);
}

bool FtpClient::EncodePath(const QString& path, QByteArray* bytes, QString* error) const
{
    bytes->clear();
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes->append('/');
        const auto raw = rawNames_.constFind(parts[i]);
        bytes->append(raw != rawNames_.cend() ? *raw : parts[i].toUtf8());
    }
    if (bytes->contains('\r') || bytes->contains('\n') || bytes->contains('\0')) {
        *error = u"the path holds a line break, which cannot be sent to an FTP server"_s;
        return false;
    }
    return true;
}

int FtpClient::StartTransfer(const QByteArray& command, QString* error)
{
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peerSize = sizeof peer;
    socklen_t localSize = sizeof local;
    if (control_ < 0 || ::getpeername(control_, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        ::getsockname(control_, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
        *error = u"the connection to the server is closed"_s;
        return -1;
    }
    Reply reply;
    Socket data;
    Socket listener;
    if (passive_) {
        const bool extended = peer.ss_family != AF_INET;
        if (!Command(extended ? "EPSV" : "PASV", &reply, error))
            return -1;
        const int port = reply.code == (extended ? 229 : 227) ? PassivePort(reply.text, extended) : -1;
        if (port < 0) {
            *error = u"the server refused passive mode: "_s + ReplyText(reply.code, reply.text);
            return -1;
        }
        SetPort(&peer, quint16(port));
        data.reset(
            ConnectTo(reinterpret_cast<const sockaddr*>(&peer), peerSize, Within(timeouts_.connectMs), stop_, error));
        if (data.get() < 0) {
            *error = u"no data connection: "_s + *error;
            return -1;
        }
    } else {
        sockaddr_storage address = local;
        SetPort(&address, 0);
        listener.reset(NewSocket(address.ss_family));
        socklen_t size = localSize;
        if (listener.get() < 0 || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), localSize) != 0 ||
            ::listen(listener.get(), 1) != 0 ||
            ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            *error = u"cannot wait for a data connection: "_s + SystemError(errno);
            return -1;
        }
        const quint16 port = GetPort(address);
        char text[INET6_ADDRSTRLEN] = {};
        QByteArray portCommand;
        if (address.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            portCommand = "PORT " + QByteArray(text).replace('.', ',') + ',' + QByteArray::number(port >> 8) + ',' +
                          QByteArray::number(port & 0xFF);
        } else {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            portCommand = "EPRT |2|" + QByteArray(text) + '|' + QByteArray::number(port) + '|';
        }
        if (!Command(portCommand, &reply, error))
            return -1;
        if (reply.code != 200) {
            *error = u"the server refused active mode: "_s + ReplyText(reply.code, reply.text);
            return -1;
        }
    }
    if (!Command(command, &reply, error))
        return -1;
    refusedCode_ = 0;
    if (reply.code != 125 && reply.code != 150) {
        refusedCode_ = reply.code;
        *error = ReplyText(reply.code, reply.text);
        return -1;
    }
    if (!passive_) {
        const QDeadlineTimer deadline = Within(timeouts_.connectMs);
        while (data.get() < 0) {
            if (const Wait w = WaitFor(listener.get(), POLLIN, deadline, stop_); w != Wait::Ready) {
                *error = w == Wait::Stopped ? kStopped : u"the server did not open the data connection"_s;
                Close(); // the server still owes a reply we will not wait for
                return -1;
            }
            sockaddr_storage from{};
            socklen_t fromSize = sizeof from;
            Socket accepted(
                ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&from), &fromSize, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (accepted.get() >= 0 && SameHost(from, peer))
                data.reset(accepted.release()); // anyone else knocking on the port is turned away
        }
    }
    return data.release();
}

bool FtpClient::FinishTransfer(QString* error)
{
    Reply reply;
    if (!ReadReply(&reply, timeouts_.replyMs, error))
        return false;
    if (reply.code != 226 && reply.code != 250) {
        *error = ReplyText(reply.code, reply.text);
        return false;
    }
    return true;
}

namespace {

// A reply by which the server refuses one folder, as against one that ends or breaks the session ("421 closing",
// "530 not logged in") or a passing failure (4xx) that a later check may not meet.
bool RefusesTheFolder(int code)
{
    return (code >= 500 && code <= 599 && code != 530) || code == 450;
}

} // namespace

bool FtpClient::ReadListing(const QString& path, QByteArray* listing, bool* refused, QString* error)
{
    *refused = false;
    QByteArray encoded;
    if (!EncodePath(path, &encoded, error)) {
        *refused = true; // a name that cannot be sent: this folder only
        return false;
    }
    refusedCode_ = 0;
    Socket data;
    bool asked = false;
    if (mlsd_ && mlsdTakesPath_) {
        // MLSD names its folder itself: one command less for each folder than CWD first.
        asked = true;
        data.reset(StartTransfer("MLSD " + encoded, error));
        if (data.get() < 0 && (refusedCode_ == 500 || refusedCode_ == 501 || refusedCode_ == 502)) {
            mlsdTakesPath_ = false; // a server that wants the folder entered first
            asked = false;
            refusedCode_ = 0;
        } else if (data.get() < 0 && refusedCode_ != 0) {
            *error = u"cannot enter "_s + path + u": "_s + *error;
        }
    }
    if (!asked) {
        Reply reply;
        if (!Command("CWD " + encoded, &reply, error))
            return false;
        if (reply.code < 200 || reply.code > 299) {
            *error = u"cannot enter "_s + path + u": "_s + ReplyText(reply.code, reply.text);
            *refused = RefusesTheFolder(reply.code);
            return false;
        }
        data.reset(StartTransfer(mlsd_ ? "MLSD" : "LIST", error));
        if (data.get() < 0 && mlsd_ && (refusedCode_ == 500 || refusedCode_ == 502)) {
            mlsd_ = false; // FEAT named MLST, but the server does not know MLSD after all
            refusedCode_ = 0;
            data.reset(StartTransfer("LIST", error));
        }
    }
    if (data.get() < 0) {
        *refused = RefusesTheFolder(refusedCode_);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const qsizetype n = ReadSome(data.get(), buffer, sizeof buffer, Within(timeouts_.replyMs), stop_, error);
        if (n == 0)
            break;
        if (n < 0 || listing->size() + n > kMaxListing) {
            if (n > 0)
                *error = u"the listing is too long"_s;
            return false;
        }
        listing->append(buffer, n);
    }
    data.reset();
    Reply reply;
    if (!ReadReply(&reply, timeouts_.replyMs, error))
        return false;
    if (reply.code != 226 && reply.code != 250) {
        *error = ReplyText(reply.code, reply.text);
        *refused = RefusesTheFolder(reply.code);
        return false;
    }
    return true;
}

void FtpClient::LearnRawName(const QString& name, const QByteArray& raw)
{
    if (name.toUtf8() != raw)
        rawNames_.insert(name, raw);
}

bool FtpClient::ListFolder(const QString& path, QList<FtpEntry>* entries, QString* error)
{
    QByteArray folderId;
    return ListFolderAndId(path, entries, &folderId, error);
}

QByteArray FtpClient::FolderId(const QString& path)
{
    QByteArray encoded;
    QString error;
    Reply reply;
    if (!mlsd_ || !unique_ || !EncodePath(path, &encoded, &error) || !Command("MLST " + encoded, &reply, &error) ||
        reply.code != 250)
        return {};
    // The facts are the reply's second line, after a blank: "250-Listing /pub", " type=dir;unique=801U1; /pub".
    const QList<QByteArray> lines = reply.text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray id = MlsdUniqueFact(lines[i].trimmed());
        if (!id.isEmpty())
            return id;
    }
    return {};
}

bool FtpClient::ListFolderAndId(const QString& path, QList<FtpEntry>* entries, QByteArray* folderId, QString* error)
{
    folderId->clear();
    QString localError;
    QString& why = error ? *error : localError;
    entries->clear();
    QByteArray listing;
    bool refused = false;
    operationEnd_ = QDeadlineTimer(timeouts_.listingMs);
    const bool listed = ReadListing(path, &listing, &refused, &why);
    const bool overdue = operationEnd_.hasExpired();
    operationEnd_ = QDeadlineTimer(QDeadlineTimer::Forever);
    if (!listed) {
        if (overdue && why != kStopped) {
            why = u"the listing of "_s + path + u" took longer than "_s +
                  QString::number(timeouts_.listingMs / 1000.0) + u" s"_s;
            refused = false;
        }
        // Only a refusal leaves the session in a known state; after anything else a walk that went on would
        // take the folders it can no longer list for empty ones.
        if (!refused)
            Close();
        return false;
    }
    *entries = ParseFtpListing(listing, mlsd_, QDateTime::currentDateTime(), folderId);
    for (const FtpEntry& entry : std::as_const(*entries)) {
        if (entry.name.toUtf8() != entry.rawName)
            rawNames_.insert(entry.name, entry.rawName);
    }
    return true;
}

bool FtpClient::Download(const QString& path, const QString& target, const FtpProgress& progress, QString* error)
{
    QString localError;
    QString& why = error ? *error : localError;
    QByteArray encoded;
    if (!EncodePath(path, &encoded, &why))
        return false;
    Reply reply;
    qint64 total = -1;
    if (!Command("SIZE " + encoded, &reply, &why))
        return false;
    if (reply.code == 213) {
        bool ok = false;
        total = reply.text.trimmed().toLongLong(&ok);
        if (!ok)
            total = -1;
    }
    // Written beside the target and renamed only when complete: a failed or cancelled download leaves nothing.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        why = u"cannot write "_s + target + u": "_s + file.errorString();
        return false;
    }
    Socket data(StartTransfer("RETR " + encoded, &why));
    if (data.get() < 0)
        return false;
    qint64 done = 0;
    if (progress && !progress(done, total)) {
        why = u"cancelled"_s;
        data.reset();
        Close();
        return false;
    }
    char buffer[65536];
    // Moving means stallBytes in every stallMs: a slow transfer goes on, one that drips a byte now and then ends.
    QDeadlineTimer window(timeouts_.stallMs);
    qint64 inWindow = 0;
    for (;;) {
        const qsizetype n = ReadSome(data.get(), buffer, sizeof buffer, window, stop_, &why);
        if (n == 0)
            break;
        if (n < 0 && why != kStopped && window.hasExpired())
            why = u"the download stopped moving"_s;
        if (n < 0 || file.write(buffer, n) != n) {
            if (n > 0)
                why = u"cannot write "_s + target + u": "_s + file.errorString();
            data.reset();
            Close(); // an unfinished transfer leaves the control connection in an unknown state
            return false;
        }
        done += n;
        inWindow += n;
        if (inWindow >= timeouts_.stallBytes) {
            window = QDeadlineTimer(timeouts_.stallMs);
            inWindow = 0;
        } else if (window.hasExpired()) {
            why = u"the download stopped moving"_s;
            data.reset();
            Close();
            return false;
        }
        if (progress && !progress(done, total)) {
            why = u"cancelled"_s;
            data.reset();
            Close();
            return false;
        }
    }
    data.reset();
    if (!FinishTransfer(&why))
        return false;
    if (!file.commit()) {
        why = u"cannot write "_s + target + u": "_s + file.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<FtpSession> PlatformFtpConnector::ConnectFtp(const QString& server, const FtpLogin& login,
                                                             QString* error, const std::function<bool()>& stop)
{
    return FtpClient::Open(server, port_, login, timeouts_, error, stop);
}
