#pragma once

#include "discovery/ftpaccess.h"

#include <QByteArray>
#include <QString>

// Bounds of one URL test fetch or download.
struct UrlTimeouts
{
    int connectMs = 10000;
    int stallMs = 20000; // a transfer that moves no byte for this long is given up
};

// An "ftp://host/path" as stored (names unescaped, any characters) into the URL libcurl takes: the path
// percent-encoded, so blanks, "#", "?", ";" and non-Latin letters stay parts of the name. Empty for anything that
// is not an ftp:// URL with a host.
QByteArray EncodeFtpUrl(const QString& url);

// Whether the file or folder behind an ftp:// URL can be fetched with the scanner login (not the anonymous one:
// the files of an FTP favorite with a login could not be saved otherwise).
bool UrlExists(const QString& url, const FtpLogin& login, const UrlTimeouts& timeouts = {}, QString* error = nullptr);

// Downloads an ftp:// URL into `file` with the scanner login: written beside it and renamed when complete, so a
// failed or cancelled download leaves nothing under that name (and an older file there untouched).
bool DownloadUrl(const QString& url, const QString& file, const FtpLogin& login, const FtpProgress& progress = {},
                 const UrlTimeouts& timeouts = {}, QString* error = nullptr);
