#include "platform/curlurl.h"

#include "platform/curlsupport.h"

#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// State of one download that both callbacks share; cancelled lets the error text say the caller
// stopped it, instead of curl's abort message.
struct Transfer
{
    QSaveFile* file = nullptr;
    const FtpProgress* progress = nullptr;
    bool cancelled = false;
};

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    const qint64 bytes = qint64(size * count);
    return transfer->file->write(data, bytes) == bytes ? size * count : 0; // 0 stops curl with a write error
}

int Progress(void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(context);
    // An empty progress function never cancels; a total that curl reports as 0 or less is handed
    // on as -1.
    if (transfer->progress && *transfer->progress && !(*transfer->progress)(done, total > 0 ? total : -1)) {
        transfer->cancelled = true;
        return 1;
    }
    return 0;
}

// Fails only for an address EncodeFtpUrl rejects; allowing only the ftp protocol keeps curl from
// switching to any other scheme.
bool Prepare(CURL* curl, const QString& url, const FtpLogin& login, const UrlTimeouts& timeouts, QByteArray* encoded,
             QString* error)
{
    *encoded = EncodeFtpUrl(url);
    if (encoded->isEmpty()) {
        *error = u"not an FTP address: "_s + url;
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, encoded->constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    const QString user = login.user.isEmpty() ? u"anonymous"_s : login.user;
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.toUtf8().constData());
    // Without passive mode this switches to active mode, and "-" lets libcurl choose the local
    // address itself.
    if (!login.passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    // Milliseconds are rounded up to seconds, so a short bound never becomes 0: 20000 ms gives 20
    // and 1500 ms gives 2. With the low-speed limit of one byte per second for the same time, a
    // transfer that moves nothing for that long is ended.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((timeouts.stallMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((timeouts.stallMs + 999) / 1000));
    return true;
}

} // namespace

QByteArray EncodeFtpUrl(const QString& url)
{
    if (!url.startsWith(u"ftp://"_s, Qt::CaseInsensitive))
        return {};
    const QString rest = url.mid(6);
    const qsizetype slash = rest.indexOf(u'/');
    const QString host = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? u"/"_s : rest.mid(slash);
    if (host.isEmpty() || host.contains(u'@') || host.contains(u'\\') || host.contains(u'?') || host.contains(u'#') ||
        host.contains(u' '))
        return {};
    return "ftp://" + QUrl::toPercentEncoding(host, ":[]") + QUrl::toPercentEncoding(path, "/");
}

bool UrlExists(const QString& url, const FtpLogin& login, const UrlTimeouts& timeouts, QString* error)
{
    QString localError;
    QString& why = error ? *error : localError;
    char errorBuffer[CURL_ERROR_SIZE];
    CurlHandle curl = NewCurlHandle(errorBuffer);
    QByteArray encoded;
    if (!curl || !Prepare(curl.get(), url, login, timeouts, &encoded, &why))
        return false;
    // No body: a file is asked for its size, a folder is entered; nothing is transferred.
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard); // curl would print the size it found
    const CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) {
        why = CurlErrorText(rc, errorBuffer);
        return false;
    }
    return true;
}

bool DownloadUrl(const QString& url, const QString& file, const FtpLogin& login, const FtpProgress& progress,
                 const UrlTimeouts& timeouts, QString* error)
{
    QString localError;
    QString& why = error ? *error : localError;
    char errorBuffer[CURL_ERROR_SIZE];
    CurlHandle curl = NewCurlHandle(errorBuffer);
    QByteArray encoded;
    if (!curl || !Prepare(curl.get(), url, login, timeouts, &encoded, &why))
        return false;
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly)) {
        why = u"cannot write "_s + file + u": "_s + target.errorString();
        return false;
    }
    Transfer transfer{&target, &progress};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) {
        why = transfer.cancelled ? u"cancelled"_s : CurlErrorText(rc, errorBuffer);
        target.cancelWriting();
        return false; // the QSaveFile's temporary file goes with it
    }
    if (!target.commit()) {
        why = u"cannot write "_s + file + u": "_s + target.errorString();
        return false;
    }
    return true;
}
