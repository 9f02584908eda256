// One folder check of a favorite, as a scheduled run does it: the echo, the recursive listing with the time and
// mask rules, then the merge and the writes (new-file list and group file) in a fresh data folder. Every file is
// new (CheckedAt lies far in the past). Prints "files N", and with --memory also "peak memory N KiB" (the most the
// process ever held in memory, its max RSS). --sessions N lists an FTP tree on at most N sessions (default 4).
// bench/check.bench.sh times it against peer listings.
#include "app/textlist.h"
#include "app/texts.h"
#include "favorites/groups.h"
#include "monitor/foldercheck.h"
#include "platform/ftpclient.h"
#include "platform/smbaccess.h"
#include "platform/systemhostnetwork.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    bool memory = false;
    int sessions = kMaxFtpWalkSessions;
    int first = 1;
    for (; first < argc - 1 && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--memory") == 0)
            memory = true;
        else if (std::strcmp(argv[first], "--sessions") == 0 && first + 1 < argc - 1)
            sessions = std::atoi(argv[++first]);
    }
    if (first != argc - 1) {
        std::fprintf(stderr, "usage: %s [--memory] [--sessions N] '\\\\host\\share\\folder\\' | ftp://host/folder/\n",
                     argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    const QString data = dir.path() + u'/';
    if (!WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s}))
        return 1;
    FavoriteGroups groups(data);
    if (!groups.LoadGroups() || !groups.CreateGroupViews())
        return 1;
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    TMyListView* view = groups.GroupViewAt(0);
    view->Append(
        Favorite::Make(u"Bench"_s, folder, u"Documents"_s, u"Every day"_s, u"0"_s, u"*.txt"_s, u"2000-01-01"_s));

    SystemHostNetwork network;
    SmbShareAccess shares;
    PlatformFtpConnector ftp({}, 21, sessions);
    CheckRequest request;
    request.favoriteId = view->Item(0).Id;
    request.title = u"Bench"_s;
    request.folder = folder;
    request.mask = u"*.txt"_s;
    request.checkedAt = *TextToDateTime(u"2000-01-01"_s);
    request.startedAt = QDateTime::currentDateTime();
    const CheckResult result = CheckFavorite(request, CheckServices{&network, &shares, &ftp, nullptr});
    AppliedCheck applied;
    QString error;
    if (!ApplyCheckResult(groups, result, CheckCaller::Scheduler, &applied, &error)) {
        std::fprintf(stderr, "check_bench: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("files %lld\n", static_cast<long long>(applied.newFiles.size()));
    if (memory) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak memory %ld KiB\n", usage.ru_maxrss);
    }
    return result.outcome == CheckOutcome::Changed ? 0 : 1;
}
