/*
 * Runs the control side of an FTP session over a raw socket. Open resolves and connects, Login
 * reads the greeting and settles the features, and every command then goes through Send and
 * ReadReply. Those two share input_, which holds the bytes read past the last reply. Each wait
 * takes its deadline from Within, so no step outlives the operation under way. A broken or
 * unreadable exchange closes the connection, and every later call then fails at once.
 * PlatformFtpConnector only passes its port and time-outs on to Open.
 */
#include "platform/ftpclient.h"

#include "platform/ftpsocket.h"

#include <netdb.h>

using namespace Qt::StringLiterals;
using ftpsocket::ConnectTo;
using ftpsocket::ReadSome;
using ftpsocket::ReplyText;
using ftpsocket::WriteAll;

namespace {

// Limits on a reply: a line with no line end may grow to 64 KiB and a reply may have 10000 lines,
// so a server cannot fill memory.
constexpr qsizetype kMaxReplyLine = 64 * 1024;
constexpr qsizetype kMaxReplyLines = 10000;

} // namespace

FtpClient::FtpClient(const FtpTimeouts& timeouts, bool passive) : timeouts_(timeouts), passive_(passive) {}

QDeadlineTimer FtpClient::Within(int ms) const
{
    // Example: asking for 20000 ms while the operation must end in 5 s gives the operation's end.
    // With no operation under way (Forever), the own deadline wins.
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
    // An empty name, or one with a NUL byte, is rejected before getaddrinfo, which would read the
    // name only up to the NUL.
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
    // One deadline for all addresses: a host with several addresses gets connectMs in total. The
    // loop stops at the first connected socket, when time runs out or when stop answers true.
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
    // 331 asks for a password. A server that logs in on USER alone answers 230, or 202 for "not
    // needed", and gets no PASS.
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
    // Only a 211 reply lists features; any other answer leaves MLSD and UTF-8 off.
    if (reply.code == 211) {
        for (const QByteArray& line : reply.text.split('\n')) {
            const QByteArray feature = line.trimmed().toUpper();
            // A line such as "MLST type*;size*;modify*;unique*;" turns MLSD on and notes whether
            // the unique fact is offered.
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
        // Any 2xx reply counts as acceptance.
        unique_ = reply.code >= 200 && reply.code <= 299;
    }
    // Binary mode, so files arrive byte for byte.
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
    // A failed or partial write leaves the server in an unknown state, so the connection is closed
    // and later calls fail.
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
        // Only whole lines are taken; bytes after the last line end stay in input_ for the next
        // reply.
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
                // Only the end of the stream gets its own text here; for a negative count the text
                // ReadSome left is kept.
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
        // The first line must start with three digits followed by a blank, a hyphen or nothing; a
        // hyphen opens a multi-line reply.
        const bool numbered = line.size() >= 3 &&
                              std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
        if (code.isEmpty()) {
            if (!numbered || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
                *error = u"the server's reply cannot be read"_s;
                Close();
                return false;
            }
            code = line.left(3);
            // "230 Logged in" ends the reply at once with the text "Logged in"; "211-Features:"
            // starts a multi-line reply whose text begins "Features:".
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
        // Middle lines are kept whole, with any leading blank, and the closing line's own text is
        // dropped. Lines "211-Features:", " MLST size;" and "211 End" give the text "Features:\n
        // MLST size;".
        text += '\n' + line;
    }
    reply->code = code.toInt();
    reply->text = text;
    return true;
}

bool FtpClient::Command(const QByteArray& command, Reply* reply, QString* error)
{
    // A reply is read only when the command was sent; either failure leaves its reason in error.
    return Send(command, error) && ReadReply(reply, timeouts_.replyMs, error);
}

bool FtpClient::EncodePath(const QString& path, QByteArray* bytes, QString* error) const
{
    bytes->clear();
    // Each part goes out as the bytes it was read as, when a name was learned as not UTF-8, and as
    // UTF-8 otherwise; the slashes between parts are kept.
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes->append('/');
        const auto raw = rawNames_.constFind(parts[i]);
        bytes->append(raw != rawNames_.cend() ? *raw : parts[i].toUtf8());
    }
    // Checked after the lookup because learned raw bytes come from the server and may hold any
    // byte.
    if (bytes->contains('\r') || bytes->contains('\n') || bytes->contains('\0')) {
        *error = u"the path holds a line break, which cannot be sent to an FTP server"_s;
        return false;
    }
    return true;
}

std::unique_ptr<FtpSession> PlatformFtpConnector::ConnectFtp(const QString& server, const FtpLogin& login,
                                                             QString* error, const std::function<bool()>& stop)
{
    return FtpClient::Open(server, port_, login, timeouts_, error, stop);
}
