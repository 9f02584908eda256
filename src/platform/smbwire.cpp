/*
 * Turns requests and replies into QDataStream bytes and moves them over a socket as
 * length-prefixed frames. Encode and Decode fix the field order both sides share and check a
 * version byte, so a peer with another layout is refused rather than misread. WriteFrame prefixes
 * a 4-byte little-endian length and loops over partial sends. ReadFrameUntil reads the header,
 * refuses lengths above kMaxFrame, then reads the body; both reads go through ReadExactly, which
 * polls in short slices so that a deadline or a stop request ends the wait.
 */
#include "platform/smbwire.h"

#include "platform/deadlines.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace smbwire {

namespace {

// Leads every request and reply; Decode refuses any other value, so both sides must change it
// together.
constexpr quint8 kVersion = 2;

QDataStream& operator<<(QDataStream& out, const ShareEntry& entry)
{
    // The validity flag goes before the milliseconds, so an invalid time crosses as false and 0
    // and comes back invalid, not as the epoch.
    return out << entry.name << entry.isFolder << entry.lastWrite.isValid()
               << (entry.lastWrite.isValid() ? entry.lastWrite.toMSecsSinceEpoch() : qint64(0)) << entry.hidden
               << entry.system << entry.readOnly << entry.size << entry.fileId;
}

QDataStream& operator>>(QDataStream& in, ShareEntry& entry)
{
    bool timed = false;
    qint64 msecs = 0;
    in >> entry.name >> entry.isFolder >> timed >> msecs >> entry.hidden >> entry.system >> entry.readOnly >>
        entry.size >> entry.fileId;
    // Rebuilt in UTC from milliseconds since the epoch; the sender's time zone is not carried.
    entry.lastWrite = timed ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC) : QDateTime();
    return in;
}

QDataStream& operator<<(QDataStream& out, const ShareInfo& share)
{
    return out << share.name << share.type;
}

QDataStream& operator>>(QDataStream& in, ShareInfo& share)
{
    return in >> share.name >> share.type;
}

template <typename T> void WriteList(QDataStream& out, const QList<T>& list)
{
    out << quint32(list.size());
    for (const T& item : list)
        out << item;
}

template <typename T> bool ReadList(QDataStream& in, QList<T>* list)
{
    quint32 count = 0;
    in >> count;
    // Every item takes at least a few bytes: a count beyond what is left is a broken frame, not an allocation.
    if (in.status() != QDataStream::Ok || count > quint32(in.device()->bytesAvailable()))
        return false;
    // Cleared only after the count passed its check, so a refused count leaves the caller's list
    // as it was.
    list->clear();
    list->reserve(qsizetype(count));
    // An item whose read failed is still appended; the status check at the end reports the
    // failure.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T item;
        in >> item;
        list->append(std::move(item));
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

QByteArray Encode(const Request& request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Both sides must use the same stream version, because QDataStream's encoding of QString
    // depends on it.
    out.setVersion(QDataStream::Qt_6_4);
    out << kVersion << quint8(request.op) << request.login.user << request.login.password << request.login.workgroup
        << qint32(request.timeoutMs) << request.port << request.url << request.host << request.length;
    return bytes;
}

bool Decode(const QByteArray& frame, Request* request)
{
    QByteArray bytes = frame;
    QDataStream in(&bytes, QIODevice::ReadOnly);
    in.setVersion(QDataStream::Qt_6_4);
    quint8 version = 0, op = 0;
    qint32 timeout = 0;
    in >> version >> op >> request->login.user >> request->login.password >> request->login.workgroup >> timeout >>
        request->port >> request->url >> request->host >> request->length;
    // op is cast before its range check, so on a false return request->op may hold a value outside
    // Op.
    request->op = Op(op);
    request->timeoutMs = timeout;
    // Accepts only ops from EnumerateShares (1) through CloseFile (7), and only the current
    // kVersion.
    return in.status() == QDataStream::Ok && version == kVersion && op >= quint8(Op::EnumerateShares) &&
           op <= quint8(Op::CloseFile);
}

QByteArray Encode(const Reply& reply)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    // Every reply carries every field, even those its op leaves empty; the two lists go last, each
    // as a count and then its items.
    out << kVersion << reply.final << qint32(reply.status) << reply.folderId << reply.size << reply.data;
    WriteList(out, reply.shares);
    WriteList(out, reply.entries);
    return bytes;
}

bool Decode(const QByteArray& frame, Reply* reply)
{
    QByteArray bytes = frame;
    QDataStream in(&bytes, QIODevice::ReadOnly);
    in.setVersion(QDataStream::Qt_6_4);
    quint8 version = 0;
    qint32 status = 0;
    in >> version >> reply->final >> status >> reply->folderId >> reply->size >> reply->data;
    reply->status = status;
    // A stream error in the fixed fields makes ReadList fail on its first status check; atEnd
    // refuses a frame with bytes left over.
    return version == kVersion && ReadList(in, &reply->shares) && ReadList(in, &reply->entries) && in.atEnd();
}

bool WriteFrame(int fd, const QByteArray& payload)
{
    const quint32 length = quint32(payload.size());
    // Least significant byte first: a 300-byte payload gets the header 2C 01 00 00.
    const unsigned char header[4] = {uchar(length), uchar(length >> 8), uchar(length >> 16), uchar(length >> 24)};
    QByteArray frame(reinterpret_cast<const char*>(header), 4);
    frame += payload;
    qsizetype done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE raised in
        // this process.
        const ssize_t n = ::send(fd, frame.constData() + done, size_t(frame.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // A full buffer on a non-blocking socket: wait up to kStopPollMs for room, then try
            // again; a write has no overall deadline.
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, deadlines::kStopPollMs);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Zero bytes sent or any other error means the peer is gone.
            return false;
        }
    }
    return true;
}

namespace {

// Reads exactly `size` bytes into `out`, within the deadline and until stopped. A zero deadline waits forever.
Wait ReadExactly(int fd, char* out, size_t size, std::chrono::steady_clock::time_point deadline,
                 const std::function<bool()>& stop)
{
    using Clock = std::chrono::steady_clock;
    size_t done = 0;
    while (done < size) {
        int waitMs = -1;
        if (deadline != Clock::time_point{}) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return Wait::TimedOut;
            // Caps the wait so the millisecond count fits in an int.
            waitMs = int(std::min<qint64>(left, 1 << 30));
        }
        if (stop) {
            if (stop())
                return Wait::Stopped;
            // With a stop callback the wait is cut to kStopPollMs, so stop is asked again soon; a
            // nearer deadline still wins.
            waitMs = waitMs < 0 ? deadlines::kStopPollMs : std::min(waitMs, deadlines::kStopPollMs);
        }
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return Wait::Broken;
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(fd, out + done, size - done, 0);
        // recv returning 0 is the peer's orderly close; EINTR and EAGAIN just loop.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return Wait::Broken;
        if (n > 0)
            done += size_t(n);
    }
    return Wait::Ready;
}

} // namespace

Wait ReadFrameUntil(int fd, QByteArray* payload, std::chrono::steady_clock::time_point deadline,
                    const std::function<bool()>& stop)
{
    unsigned char header[4];
    Wait result = ReadExactly(fd, reinterpret_cast<char*>(header), 4, deadline, stop);
    if (result != Wait::Ready)
        return result;
    const quint32 length =
        quint32(header[0]) | quint32(header[1]) << 8 | quint32(header[2]) << 16 | quint32(header[3]) << 24;
    // Checked before the resize, so a garbage header cannot make this allocate up to 4 GiB.
    if (length > kMaxFrame)
        return Wait::Broken;
    payload->resize(qsizetype(length));
    // Header and body share one deadline, so a slow body cannot stretch the wait.
    return ReadExactly(fd, payload->data(), length, deadline, stop);
}

bool ReadFrame(int fd, QByteArray* payload)
{
    return ReadFrameUntil(fd, payload, {}, {}) == Wait::Ready;
}

} // namespace smbwire
