#include "cli/scancommand.h"

#include "app/datadir.h"
#include "app/datalock.h"
#include "cli/commandrun.h"
#include "cli/monitoring.h"
#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"
#include "discovery/unc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Text of a host child that holds FTP folders; every other child is treated as a share.
const QString kFtpRoot = u"ftp://"_s;

QString HostName(const QString& hostText)
{
    const qsizetype dash = hostText.indexOf(u" - "_s);
    return dash < 0 ? QString() : hostText.mid(dash + 3);
}

void AppendText(const TreeNodes& nodes, int level, QString* out)
{
    for (const TreeNode& node : nodes) {
        *out += QString(2 * level, u' ') + NameFromNodeText(node.text) + u'\n';
        AppendText(node.children, level + 1, out);
    }
}

QJsonArray Folders(const TreeNodes& nodes)
{
    QJsonArray folders;
    for (const TreeNode& node : nodes)
        folders.append(QJsonObject{{u"name"_s, NameFromNodeText(node.text)}, {u"folders"_s, Folders(node.children)}});
    return folders;
}

// Every folder below `node` as a path under `prefix`, top down.
void AppendRows(const QString& host, const QString& name, const QString& prefix, const TreeNodes& nodes,
                const QString& separator, QString* out)
{
    for (const TreeNode& node : nodes) {
        const QString path = prefix + NameFromNodeText(node.text) + separator;
        *out += cli::CsvField(host) + u',' + cli::CsvField(name) + u',' + cli::CsvField(path) + u'\n';
        AppendRows(host, name, path, node.children, separator, out);
    }
}

QString ScanHelp()
{
    return u"Usage: ostrilo scan RANGE [OPTION]...\n"
           u"Sweep RANGE for live hosts and list their names, shared folders and FTP folders as a tree.\n"
           u"RANGE is A.B.C.D-E.F.G.H, A.B.C.D-H or A.B.C.D/N, at most 65536 addresses.\n"
           u"\n"
           u"      --no-names   do not look up the hosts' names\n"
           u"      --no-shares  do not list shared folders\n"
           u"      --no-ftp     do not look for FTP servers\n"
           u"      --json       print the hosts as JSON\n"
           u"      --csv        print one row per folder: host, name, resource\n"
           u"      --save       also save the tree as the Find folders page shows it (not while the window runs)\n"
           u"  -h, --help       display this help and exit\n"_s;
}

} // namespace

QString ScanTreeText(const TreeNodes& hosts)
{
    QString out;
    AppendText(hosts, 0, &out);
    return out;
}

QString ScanTreeJson(const TreeNodes& hosts)
{
    QJsonArray array;
    for (const TreeNode& host : hosts) {
        QJsonObject object{{u"address"_s, HostTextAddress(host.text)}};
        const QString name = HostName(host.text);
        // A host without a name gets JSON null, not an empty string.
        object.insert(u"name"_s, name.isEmpty() ? QJsonValue() : QJsonValue(name));
        TreeNodes shares;
        // Stays null when the host has no FTP node, so "ftp": null tells a host without FTP apart
        // from a server with no folders ([]).
        QJsonValue ftp;
        for (const TreeNode& child : host.children) {
            if (child.text == kFtpRoot)
                ftp = Folders(child.children);
            else
                shares.push_back(child);
        }
        object.insert(u"shares"_s, Folders(shares));
        object.insert(u"ftp"_s, ftp);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString ScanTreeCsv(const TreeNodes& hosts)
{
    // Header row; every following row has exactly three fields.
    QString out = u"host,name,resource\n"_s;
    for (const TreeNode& host : hosts) {
        const QString address = HostTextAddress(host.text);
        const QString name = HostName(host.text);
        // A host with neither shares nor FTP still gets one row with an empty resource, so every
        // live host appears.
        if (host.children.empty())
            out += cli::CsvField(address) + u',' + cli::CsvField(name) + u",\n"_s;
        for (const TreeNode& child : host.children) {
            if (child.text == kFtpRoot) {
                const QString root = u"ftp://"_s + address + u'/';
                out += cli::CsvField(address) + u',' + cli::CsvField(name) + u',' + cli::CsvField(root) + u'\n';
                AppendRows(address, name, root, child.children, u"/"_s, &out);
            } else {
                // Shares become UNC paths, \\address\share\, with backslash separators below them.
                const QString share = u"\\\\"_s + address + u'\\' + NameFromNodeText(child.text) + u'\\';
                out += cli::CsvField(address) + u',' + cli::CsvField(name) + u',' + cli::CsvField(share) + u'\n';
                AppendRows(address, name, share, child.children, u"\\"_s, &out);
            }
        }
    }
    return out;
}

int RunScanCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption noNames(u"no-names"_s), noShares(u"no-shares"_s), noFtp(u"no-ftp"_s);
    const QCommandLineOption json(u"json"_s), csv(u"csv"_s), save(u"save"_s);
    parser.addOptions({help, noNames, noShares, noFtp, json, csv, save});
    if (!cli::Parse(parser, arguments, u"scan"_s))
        return cli::kError;
    if (parser.isSet(help)) {
        cli::Out(ScanHelp());
        return cli::kDone;
    }
    // The first positional is skipped; exactly one RANGE must remain after it.
    const QStringList positional = parser.positionalArguments().mid(1);
    if (positional.size() != 1)
        return cli::Fail(u"scan takes one RANGE\nTry 'ostrilo scan --help' for more information."_s);
    if (parser.isSet(json) && parser.isSet(csv))
        return cli::Fail(u"--json and --csv exclude each other"_s);
    QString error;
    const std::optional<AddressRange> range = ParseCommandRange(positional.first(), &error);
    if (!range)
        return cli::Fail(error);

    const QString dataDir = SettleDataDir();
    // The data folder has one writer (the window, the watcher, a check). The lock is held only while saving, so
    // that the window can start meanwhile.
    if (parser.isSet(save)) {
        // This lock is released at the end of the block. It only refuses --save early when another
        // role holds the folder; the save takes it again.
        DataFolderLock lock(dataDir);
        if (!lock.Take(DataFolderLock::Role::Scan))
            return cli::Fail(cli::OwnedBy(lock.Holder()) + u"; scan without --save, or end it first"_s);
    }
    const std::optional<cli::CommandNetwork> opened = cli::OpenNetwork(dataDir, &error);
    if (!opened)
        return cli::Fail(error);
    const Settings& settings = opened->settings;
    const NetworkServices& services = opened->services;

    ScanOptions options;
    options.lookUpNames = !parser.isSet(noNames);
    options.scanNetBios = !parser.isSet(noShares);
    options.scanFtp = !parser.isSet(noFtp);
    // FTP logins use the user, password and passive mode from the settings.
    options.ftpLogin = {settings.FtpUser, settings.FtpPassword, settings.FtpPassive};
    cli::ApplyEchoNotice(*services.network, &options);

    // Installed before the scan so that a signal sets the StopFlag that RunScan reads.
    cli::StopOnSignals();
    std::mutex mutex;
    TreeNodes hosts;
    ScanCounters counters;
    ScanCallbacks callbacks;
    // Hosts are appended under the same mutex that the progress thread holds while it waits and
    // prints.
    callbacks.host = [&](TreeNode host) {
        const std::lock_guard lock(mutex);
        hosts.push_back(std::move(host));
    };
    const qint64 total = AddressCount(*range);
    bool done = false;
    std::condition_variable ended;
    std::thread progress([&] {
        std::unique_lock lock(mutex);
        // Wakes every 200 ms, or at once when done is set and notified. The counters are atomics
        // read without the scan's cooperation, and the mutex is held while printing, so a host
        // callback waits for that line.
        while (!ended.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; }))
            cli::Progress(u"%1 of %2 addresses probed, %3 online"_s.arg(counters.probed.load())
                              .arg(total)
                              .arg(counters.online.load()));
    });
    RunScan(ScanServices{*services.network, *services.shares, *services.ftp}, *range, options, cli::StopFlag(),
            counters, callbacks);
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex so the waiting thread cannot miss it between its check of done and
        // its wait.
        done = true;
    }
    ended.notify_all();
    progress.join();
    // An empty progress text, given only after the thread has joined so no progress line can
    // follow it.
    cli::Progress({});

    std::sort(hosts.begin(), hosts.end(), [](const TreeNode& a, const TreeNode& b) {
        return AddressFromText(HostTextAddress(a.text)).value_or(0) <
               AddressFromText(HostTextAddress(b.text)).value_or(0);
    });
    cli::Out(parser.isSet(json) ? ScanTreeJson(hosts) : parser.isSet(csv) ? ScanTreeCsv(hosts) : ScanTreeText(hosts));
    // As the window does: an empty tree leaves the file as it was.
    if (parser.isSet(save) && !hosts.empty()) {
        // Taken anew because another role may have taken the folder during the scan; the tree has
        // already been printed in that case.
        DataFolderLock lock(dataDir);
        if (!lock.Take(DataFolderLock::Role::Scan))
            return cli::Fail(cli::OwnedBy(lock.Holder()) + u" since the scan started; the tree was not saved"_s);
        if (!SaveTreeFile(hosts, dataDir + u"ostrilo.fld"_s, &error))
            return cli::Fail(error);
    }
    // A stopped scan still prints, and saves, what it found, but returns kStopped.
    return cli::StopFlag() ? cli::kStopped : cli::kDone;
}
