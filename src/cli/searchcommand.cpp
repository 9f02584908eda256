/*
 * Implements the search command. The range is swept with name lookup, NetBIOS and FTP probing off,
 * and each live host the scan reports has its shares listed and searched for names matching the
 * masks. Paths print as each share finishes, or as one JSON array at the end with --json. A signal
 * sets the stop flag, which is passed as both the stop and the abort query, so it ends the sweep
 * and the share being walked.
 */
#include "cli/searchcommand.h"

#include "app/datadir.h"
#include "cli/commandrun.h"
#include "discovery/addresses.h"
#include "discovery/filesearch.h"
#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"
#include "discovery/stopscope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

QString SearchHelp()
{
    return u"Usage: ostrilo search RANGE MASKS [OPTION]...\n"
           u"Search the shared folders of the hosts of RANGE for files whose names match MASKS, and print the\n"
           u"path of each as it is found. MASKS are separated by \";\" (*.doc;*.txt); * and ? as usual.\n"
           u"RANGE is A.B.C.D-E.F.G.H, A.B.C.D-H or A.B.C.D/N, at most 65536 addresses.\n"
           u"\n"
           u"      --json       print the paths as one JSON array at the end\n"
           u"  -h, --help       display this help and exit\n"_s;
}

} // namespace

QString FileListCsv(const QStringList& paths)
{
    // A "path" header and then one escaped field per line; an empty list gives only the header.
    QString out = u"path\n"_s;
    for (const QString& path : paths)
        out += cli::CsvField(path) + u'\n';
    return out;
}

QString FileListJson(const QStringList& paths)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Indented));
}

int RunSearchCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption json(u"json"_s);
    parser.addOptions({help, json});
    if (!cli::Parse(parser, arguments, u"search"_s))
        return cli::kError;
    if (parser.isSet(help)) {
        cli::Out(SearchHelp());
        return cli::kDone;
    }
    const QStringList positional = parser.positionalArguments().mid(1);
    if (positional.size() != 2)
        return cli::Fail(u"search takes a RANGE and MASKS\nTry 'ostrilo search --help' for more information."_s);
    QString error;
    const std::optional<AddressRange> range = ParseCommandRange(positional.at(0), &error);
    if (!range)
        return cli::Fail(error);
    // Empty parts are dropped, so ";;" yields no masks and is refused.
    const QStringList maskList = SplitSearchMasks(positional.at(1));
    if (maskList.isEmpty())
        return cli::Fail(u"no masks in '%1'"_s.arg(positional.at(1)));
    const NameMasks masks(maskList);

    const QString dataDir = SettleDataDir();
    const std::optional<cli::CommandNetwork> opened = cli::OpenNetwork(dataDir, &error);
    if (!opened)
        return cli::Fail(error);
    const NetworkServices& services = opened->services;

    // Only the addresses count here: no names, no FTP; the shares are listed below, not walked by the probe.
    ScanOptions options;
    options.lookUpNames = false;
    options.scanNetBios = false;
    options.scanFtp = false;
    cli::ApplyEchoNotice(*services.network, &options);

    cli::StopOnSignals();
    std::atomic<bool>& stopFlag = cli::StopFlag();
    // Both the host callback and the share walk query this flag.
    const StopQuery stop = [&stopFlag] { return stopFlag.load(); };
    const bool asJson = parser.isSet(json);
    ShareAccess& shares = *services.shares;
    // Shares of different hosts are searched one after another, as the window does; the output is one line each.
    std::mutex searching;
    QStringList found;
    ScanCounters counters;
    ScanCallbacks callbacks;
    callbacks.host = [&](TreeNode host) {
        // A host reported after a stop is not searched.
        if (stop())
            return;
        const StopScope scope(stop);
        const QString address = HostTextAddress(host.text);
        const QStringList names = ListHostShares(shares, address);
        // Shares are listed before the lock is taken, and the search runs under it, so found and
        // the printed lines are touched by one host at a time.
        const std::lock_guard lock(searching);
        SearchHostShares(shares, address, names, masks, stop, stop, [&](const QStringList& paths) {
            found += paths;
            if (!asJson && !paths.isEmpty()) {
                cli::Progress({});
                cli::Out(paths.join(u'\n') + u'\n');
            }
            // The progress line updates after every share, including shares with no hits and runs
            // with --json.
            cli::Progress(u"%1 of %2 addresses probed, %3 files"_s.arg(counters.probed.load())
                              .arg(AddressCount(*range))
                              .arg(found.size()));
        });
    };
    // FTP probing is off in the options, and NoFtp fills the scan's FTP slot.
    NoFtp noFtp;
    RunScan(ScanServices{*services.network, shares, noFtp}, *range, options, stopFlag, counters, callbacks);
    cli::Progress({});
    if (asJson)
        cli::Out(FileListJson(found));
    // A stopped search still prints what it found, and with --json the array is printed too.
    return stopFlag ? cli::kStopped : cli::kDone;
}
