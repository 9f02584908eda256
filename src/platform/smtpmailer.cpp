#include "platform/smtpmailer.h"

#include "platform/curlsupport.h"

#include <QDateTime>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

struct Upload
{
    QByteArray bytes;
    qsizetype sent = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* context)
{
    auto* upload = static_cast<Upload*>(context);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), upload->bytes.size() - upload->sent);
    std::memcpy(buffer, upload->bytes.constData() + upload->sent, size_t(n));
    upload->sent += n;
    return size_t(n);
}

// One attempt. `verify` checks the server certificate's chain and name.
CURLcode Attempt(const MailMessage& message, const QByteArray& bytes, const SmtpTimeouts& timeouts, bool verify,
                 long* responseCode, QString* error)
{
    char errorBuffer[CURL_ERROR_SIZE];
    CurlHandle curl = NewCurlHandle(errorBuffer);
    if (!curl) {
        *error = u"cannot start the mail client"_s;
        return CURLE_FAILED_INIT;
    }
    const QString host = MailHeaderValue(message.server).trimmed();
    const QString shownHost = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    const QByteArray url =
        (message.port == 465 ? "smtps://" : "smtp://") + shownHost.toUtf8() + ':' + QByteArray::number(message.port);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    if (!message.login.isEmpty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, message.login.toUtf8().constData());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, message.password.toUtf8().constData());
    }
    const QString sender = MailHeaderValue(message.senderAddress).remove(u'<').remove(u'>').trimmed();
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, QByteArray('<' + sender.toUtf8() + '>').constData());
    CurlList recipients;
    for (const QString& recipient : message.recipients) {
        const QString address = MailHeaderValue(recipient).remove(u'<').remove(u'>').trimmed();
        curl_slist* list = curl_slist_append(recipients.get(), QByteArray('<' + address.toUtf8() + '>').constData());
        if (!list) {
            *error = u"out of memory"_s;
            return CURLE_OUT_OF_MEMORY;
        }
        (void)recipients.release();
        recipients.reset(list);
    }
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
    Upload upload{bytes, 0};
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, long(timeouts.totalMs));
    const CURLcode rc = curl_easy_perform(curl.get());
    *responseCode = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, responseCode);
    if (rc != CURLE_OK)
        *error = CurlErrorText(rc, errorBuffer);
    return rc;
}

} // namespace

bool SmtpMailer::SendMail(const MailMessage& message, MailResult* result)
{
    MailResult local;
    MailResult& out = result ? *result : local;
    out = {};
    if (message.recipients.isEmpty()) {
        out.error = u"no recipient"_s;
        return false;
    }
    const QByteArray bytes =
        BuildMailMessage(message, QDateTime::currentDateTime(), NewMessageId(message.senderAddress));
    long code = 0;
    CURLcode rc = Attempt(message, bytes, timeouts_, true, &code, &out.error);
    if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE) {
        const QString why = out.error;
        rc = Attempt(message, bytes, timeouts_, false, &code, &out.error);
        if (rc == CURLE_OK)
            out.note = u"the certificate of "_s + message.server + u" could not be verified ("_s + why +
                       u"); the message was sent encrypted all the same"_s;
    }
    // Any SMTP reply (the greeting on) means the server was reached; a refusal after that is a send failure.
    out.connected = code != 0;
    if (rc == CURLE_OK)
        out.error.clear();
    return rc == CURLE_OK;
}
