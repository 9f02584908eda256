// Walks an FTP tree and prints how long it took: with our own client (the program's way: folders listed ahead on up
// to four sessions, or on one with --sessions 1), or with libcurl's easy interface over one reused connection (the
// way it was measured against).
//   ftpwalk_bench [--curl] [--active] [--sessions N] HOST PORT ROOT [USER PASSWORD]
// Prints "folders N files N ms N".

#include "platform/ftpclient.h"

#include <QElapsedTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>

using namespace Qt::StringLiterals;

namespace {

// libcurl write callback: appends each received chunk to the QByteArray passed as
// CURLOPT_WRITEDATA and returns the full byte count, since returning less makes curl abort the
// transfer.
size_t Collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Depth first like WalkFtpTree, one MLSD per folder on one reused curl handle.
bool CurlWalk(CURL* curl, const QString& base, const QString& path, qint64* folders, qint64* files)
{
    // A buffer per call, because the recursion below reuses the one handle and each level needs
    // its own listing.
    QByteArray listing;
    // Keeps "/" unencoded so the path's separators survive, e.g. "/a b/" becomes "/a%20b/".
    const QByteArray url = base.toUtf8() + QUrl::toPercentEncoding(path, "/");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    // Set on every call because a child call repoints the shared handle to its own buffer.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    if (curl_easy_perform(curl) != CURLE_OK)
        return false;
    ++*folders;
    // The listing is parsed in full before any child is walked, so recursing here cannot disturb
    // it; the first failed child ends the whole walk.
    for (const FtpEntry& entry : ParseFtpListing(listing, true, QDateTime::currentDateTime())) {
        if (!entry.isFolder)
            ++*files;
        else if (!CurlWalk(curl, base, FtpChildPath(path, entry.name), folders, files))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool curl = false;
    int sessions = kMaxFtpWalkSessions;
    FtpLogin login;
    int first = 1;
    // Options are read only up to the first argument without a leading dash; unknown options are
    // skipped, and a trailing --sessions with no value is ignored.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--curl") == 0)
            curl = true;
        else if (std::strcmp(argv[first], "--active") == 0)
            login.passive = false;
        else if (std::strcmp(argv[first], "--sessions") == 0 && first + 1 < argc)
            sessions = std::atoi(argv[++first]);
    }
    // Either HOST PORT ROOT, or those plus USER PASSWORD.
    if (argc - first != 3 && argc - first != 5) {
        std::fprintf(stderr,
                     "usage: ftpwalk_bench [--curl] [--active] [--sessions N] HOST PORT ROOT [USER PASSWORD]\n");
        return 2;
    }
    const QString host = QString::fromLocal8Bit(argv[first]);
    // A port that does not parse becomes 0.
    const quint16 port = quint16(QByteArray(argv[first + 1]).toUShort());
    const QString root = QString::fromLocal8Bit(argv[first + 2]);
    if (argc - first == 5) {
        login.user = QString::fromLocal8Bit(argv[first + 3]);
        login.password = QString::fromLocal8Bit(argv[first + 4]);
    }
    qint64 folders = 0;
    qint64 files = 0;
    QElapsedTimer timer;
    // Started before curl init or the login, so connecting counts in the printed ms.
    timer.start();
    if (curl) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURL* handle = curl_easy_init();
        // libcurl copies string options, so the temporary byte arrays may end with the statement.
        curl_easy_setopt(handle, CURLOPT_USERNAME, login.user.toUtf8().constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, login.password.toUtf8().constData());
        if (!login.passive)
            curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
        const bool ok = CurlWalk(handle, u"ftp://"_s + host + u':' + QString::number(port), root, &folders, &files);
        curl_easy_cleanup(handle);
        if (!ok) {
            std::fprintf(stderr, "curl walk failed\n");
            return 1;
        }
    } else {
        QString error;
        PlatformFtpConnector connector({}, port, sessions);
        auto session = connector.ConnectFtp(host, login, &error);
        if (!session) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        bool failed = false;
        // The callback always returns true, so one folder that fails to list does not stop the
        // others; it still counts as a folder and only sets failed.
        WalkFtpTree(
            *session, root,
            [&](const QString&, const QList<FtpEntry>& entries, bool listed) {
                failed = failed || !listed;
                ++folders;
                for (const FtpEntry& entry : entries)
                    files += entry.isFolder ? 0 : 1;
                return true;
            },
            {}, FtpWalkSessions{&connector, host, login, {}});
        if (failed) {
            std::fprintf(stderr, "a folder could not be listed\n");
            return 1;
        }
    }
    std::printf("folders %lld files %lld ms %lld\n", static_cast<long long>(folders), static_cast<long long>(files),
                static_cast<long long>(timer.elapsed()));
    return 0;
}
