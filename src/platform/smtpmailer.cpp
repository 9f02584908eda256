#include "platform/smtpmailer.h"

#include "app/smtptrust.h"
#include "platform/curlsupport.h"

#include <QDateTime>
#include <cstring>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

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

// What the TLS handshake saw of the server, and what it decided. Lives on the stack of one transfer; the verify
// callback finds it through the SSL_CTX that libcurl made for that transfer.
struct TlsProbe
{
    QString trustedFingerprint; // set: only this certificate is accepted (the system's verdict does not count)
    bool seen = false;
    ServerCertificate leaf;
    int chainError = X509_V_OK; // the first error of the system's verification
    bool pinMismatch = false;
};

int ProbeIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

QString NameText(const X509_NAME* name)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QString text = QString::fromUtf8(data, qsizetype(size));
    BIO_free(bio);
    return text;
}

QDateTime TimeOf(const ASN1_TIME* time)
{
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

ServerCertificate Describe(X509* certificate)
{
    ServerCertificate out;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &size) == 1)
        out.fingerprint = FingerprintText(QByteArray(reinterpret_cast<const char*>(digest), int(size)));
    out.subject = NameText(X509_get_subject_name(certificate));
    out.issuer = NameText(X509_get_issuer_name(certificate));
    out.notBefore = TimeOf(X509_get0_notBefore(certificate));
    out.notAfter = TimeOf(X509_get0_notAfter(certificate));
    return out;
}

// Called by OpenSSL for every certificate of the chain. It records the leaf and the system's first complaint; the
// handshake fails here only when a trusted certificate was set and the leaf is another one, so the login that
// would follow STARTTLS is never sent.
int VerifyCertificate(int preverified, X509_STORE_CTX* store)
{
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* probe = ssl ? static_cast<TlsProbe*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ProbeIndex())) : nullptr;
    if (!probe)
        return 0;
    if (!preverified && probe->chainError == X509_V_OK)
        probe->chainError = X509_STORE_CTX_get_error(store);
    if (X509* leaf = X509_STORE_CTX_get0_cert(store); leaf && !probe->seen) {
        probe->leaf = Describe(leaf);
        probe->seen = true;
    }
    if (X509_STORE_CTX_get_error_depth(store) != 0 || probe->trustedFingerprint.isEmpty())
        return 1; // libcurl judges the system's verdict (VERIFYPEER, VERIFYHOST)
    probe->pinMismatch = probe->leaf.fingerprint != probe->trustedFingerprint;
    return probe->pinMismatch ? 0 : 1;
}

CURLcode PrepareTls(CURL*, void* context, void* data)
{
    auto* ctx = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(ctx, ProbeIndex(), data);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyCertificate);
    return CURLE_OK;
}

QString ProblemText(int error)
{
    return QString::fromUtf8(X509_verify_cert_error_string(error));
}

// The connection part shared by a send and a certificate fetch.
void SetUpConnection(CURL* curl, const QString& server, int port, const SmtpTimeouts& timeouts, TlsProbe* probe,
                     bool allowPlain)
{
    const QString host = MailHeaderValue(server).trimmed();
    const QString shownHost = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    const QByteArray url = (port == 465 ? "smtps://" : "smtp://") + shownHost.toUtf8() + ':' + QByteArray::number(port);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(allowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    const bool pinned = !probe->trustedFingerprint.isEmpty();
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, pinned ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, pinned ? 0L : 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, PrepareTls);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, probe);
    // A session resumed from a cache would skip the certificate check of this transfer.
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeouts.totalMs));
}

// Why a transfer ended before the login, from libcurl's code and what the handshake saw; None for any other end.
MailRefusal RefusalOf(CURLcode rc, const TlsProbe& probe)
{
    if (rc == CURLE_USE_SSL_FAILED)
        return MailRefusal::NoStartTls;
    if (!probe.seen)
        return MailRefusal::None;
    if (probe.pinMismatch)
        return MailRefusal::Changed;
    if (rc != CURLE_PEER_FAILED_VERIFICATION && rc != CURLE_SSL_CACERT_BADFILE && rc != CURLE_SSL_CONNECT_ERROR)
        return MailRefusal::None;
    switch (probe.chainError) {
    case X509_V_OK:
        return rc == CURLE_PEER_FAILED_VERIFICATION ? MailRefusal::NameMismatch : MailRefusal::None;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return MailRefusal::Expired;
    default:
        return MailRefusal::NotVerified;
    }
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
    char errorBuffer[CURL_ERROR_SIZE];
    CurlHandle curl = NewCurlHandle(errorBuffer);
    if (!curl) {
        out.error = u"cannot start the mail client"_s;
        return false;
    }
    TlsProbe probe;
    probe.trustedFingerprint = message.trustedFingerprint.toUpper();
    SetUpConnection(curl.get(), message.server, message.port, timeouts_, &probe, message.allowPlainLogin);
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
            out.error = u"out of memory"_s;
            return false;
        }
        (void)recipients.release();
        recipients.reset(list);
    }
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
    Upload upload{BuildMailMessage(message, QDateTime::currentDateTime(), NewMessageId(message.senderAddress)), 0};
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.bytes.size()));
    const CURLcode rc = curl_easy_perform(curl.get());
    long code = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
    out.certificate = probe.leaf;
    if (probe.seen && probe.chainError != X509_V_OK)
        out.certificate.problem = ProblemText(probe.chainError);
    if (rc == CURLE_OK) {
        out.connected = true;
        return true;
    }
    out.error = CurlErrorText(rc, errorBuffer);
    out.refusal = RefusalOf(rc, probe);
    if (out.refusal == MailRefusal::Changed)
        out.trustedFingerprint = probe.trustedFingerprint;
    // Any SMTP reply (the greeting on) means the server was reached; a refusal after that is a send failure. A
    // server that was not proven counts as not reached: it got nothing.
    out.connected = code != 0 && out.refusal == MailRefusal::None;
    return false;
}

bool SmtpMailer::FetchCertificate(const QString& server, int port, ServerCertificate* certificate, QString* error)
{
    char errorBuffer[CURL_ERROR_SIZE];
    CurlHandle curl = NewCurlHandle(errorBuffer);
    if (!curl) {
        *error = u"cannot start the mail client"_s;
        return false;
    }
    TlsProbe probe;
    SetUpConnection(curl.get(), server, port, timeouts_, &probe, false);
    // Any certificate is taken here, only to be shown: no login is given, and the connection ends after the
    // handshake (and, on STARTTLS, the EHLO that follows it).
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode rc = curl_easy_perform(curl.get());
    if (rc == CURLE_USE_SSL_FAILED) {
        MailResult refused;
        refused.refusal = MailRefusal::NoStartTls;
        *error = MailRefusalText(server, port, refused);
        return false;
    }
    if (!probe.seen) {
        *error = rc == CURLE_OK ? u"the server showed no certificate"_s : CurlErrorText(rc, errorBuffer);
        return false;
    }
    *certificate = probe.leaf;
    if (probe.chainError != X509_V_OK)
        certificate->problem = ProblemText(probe.chainError);
    return true;
}
