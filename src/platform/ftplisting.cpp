#include "platform/ftpclient.h"
#include "platform/ftpsocket.h"

using namespace Qt::StringLiterals;
using ftpsocket::kStopped;
using ftpsocket::ReadSome;
using ftpsocket::ReplyText;
using ftpsocket::Socket;

namespace {

constexpr qint64 kMaxListing = 256LL * 1024 * 1024;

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
