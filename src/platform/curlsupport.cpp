/*
 * Every libcurl user goes through these helpers: the library is set up once, each new easy handle
 * gets the error buffer and signal setting, and a failed transfer becomes one text.
 */
#include "platform/curlsupport.h"

#include <mutex>

using namespace Qt::StringLiterals;

void EnsureCurlReady()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHandle NewCurlHandle(char (&errorBuffer)[CURL_ERROR_SIZE])
{
    EnsureCurlReady();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return curl;
    errorBuffer[0] = '\0';
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM for time-outs
    return curl;
}

QString CurlErrorText(CURLcode code, const char* errorBuffer)
{
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    // curl's detail is added only when it says more than the generic text for the code.
    if (!detail.isEmpty() && detail != text)
        text += u": "_s + detail;
    return text;
}
