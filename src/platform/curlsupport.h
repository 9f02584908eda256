#pragma once

#include <QByteArray>
#include <QString>
#include <curl/curl.h>
#include <memory>

// libcurl set up once for the whole program, before the first handle (its global init is not thread-safe on
// every build).
void EnsureCurlReady();

struct CurlHandleDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct CurlListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// A new easy handle that never raises signals and carries an error buffer; none when libcurl cannot make one.
CurlHandle NewCurlHandle(char (&errorBuffer)[CURL_ERROR_SIZE]);

// "what failed: curl's detail" for a failed transfer.
QString CurlErrorText(CURLcode code, const char* errorBuffer);
