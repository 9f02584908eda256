/*
 * Runs the discovery scan. RunScan splits a range with SplitRange and sweeps each part on its own
 * thread: it echoes slices of addresses and probes each live one with ProbeHost, which builds a
 * detached subtree of shares and FTP folders. ScanSession starts the run on one background thread
 * and forwards each host and each progress text to the UI thread through queued calls. It adds a
 * host to the tree only while the generation it carries still matches, so Start and Clear discard
 * late arrivals. EndRun joins the thread and writes the tree file.
 */
#include "discovery/scan.h"

#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "discovery/stopscope.h"
#include "discovery/unc.h"

#include <QMetaObject>
#include <algorithm>

using namespace Qt::StringLiterals;

std::vector<AddressRange> SplitRange(const AddressRange& range)
{
    if (range.last < range.first)
        return {};
    // The count is taken in 64 bits, so the full range 0 to 0xFFFFFFFF gives 4294967296 without
    // wrapping.
    const quint64 count = quint64(range.last) - range.first + 1;
    const quint64 threads = std::min<quint64>(count, kMaxScanThreads);
    std::vector<AddressRange> parts;
    quint64 next = range.first;
    for (quint64 i = 0; i < threads; ++i) {
        // For 25 addresses on 10 threads each part gets 2, and the first 5 get one more: 1-3, 4-6,
        // 7-9, 10-12, 13-15, then 16-17 up to 24-25.
        const quint64 size = count / threads + (i < count % threads ? 1 : 0);
        parts.push_back({quint32(next), quint32(next + size - 1)});
        next += size;
    }
    return parts;
}

QString NodeTextFromName(const QString& name)
{
    return MarkLeadingBlanks(NameFromServer(name));
}

QString NameFromNodeText(const QString& text)
{
    return UnmarkLeadingBlanks(text);
}

QString HostText(const QString& addressText, const QString& name)
{
    if (name == u"unknown"_s)
        return addressText;
    // The network name is made one line for the host text, so a name with CR or LF cannot split
    // the node.
    return addressText + u" - "_s + NameFromServer(name);
}

QString HostTextAddress(const QString& hostText)
{
    const qsizetype blank = hostText.indexOf(u' ');
    // This works because HostText separates the address from the name with " - ", and an address
    // text has no blank.
    return blank < 0 ? hostText : hostText.left(blank);
}

namespace {

const QString kFtpNode = u"ftp://"_s;

bool BelowFtpNode(const QStringList& path)
{
    return path.size() >= 2 && path.at(1) == kFtpNode;
}

} // namespace

QString NodeResource(const QStringList& path)
{
    if (path.isEmpty())
        return {};
    const QString address = HostTextAddress(path.first());
    if (BelowFtpNode(path)) {
        QString url = kFtpNode + address + u'/';
        for (qsizetype i = 2; i < path.size(); ++i)
            url += NameFromNodeText(path.at(i)) + u'/';
        return url;
    }
    // Every name is followed by a backslash, so a host node alone gives "\\address\".
    QString unc = u"\\\\"_s + address + u'\\';
    for (qsizetype i = 1; i < path.size(); ++i)
        unc += NameFromNodeText(path.at(i)) + u'\\';
    return unc;
}

QString NodeFavoriteTitle(const QStringList& path)
{
    if (path.size() == 2 && BelowFtpNode(path))
        return u"ftp on "_s + HostTextAddress(path.first());
    return path.isEmpty() ? QString() : path.last();
}

QString OnlineStatusText(int online, int probed)
{
    return u"Online "_s + QString::number(online) + u" of "_s + QString::number(probed);
}

QString CutWalksText(int cut)
{
    if (cut <= 0)
        return {};
    // With cut = 1 this yields "; 1 folder walk cut short (too deep or too large)".
    return u"; "_s + QString::number(cut) + (cut == 1 ? u" folder walk"_s : u" folder walks"_s) +
           u" cut short (too deep or too large)"_s;
}

namespace {

bool IsFolderName(const QString& name)
{
    // Empty names, "." and ".." are rejected, and so are names with "/" or NUL, since such a name
    // would change the folder path built from it.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar(0));
}

QStringList FtpFolderNames(const QList<FtpEntry>& entries)
{
    QStringList names;
    for (const FtpEntry& entry : entries) {
        if (entry.isFolder && IsFolderName(entry.name))
            names.append(entry.name);
    }
    return names;
}

WalkResult WalkFtpFolder(FtpTreeLister& lister, const QString& path, const QByteArray& id, TreeNode* node,
                         const StopQuery& stop, WalkGuard& guard, int depth)
{
    // A folder the guard has already entered, for example through a link, keeps its node but is
    // not listed again, and its walk counts as complete.
    if (!guard.Enter(id, path))
        return WalkResult::Complete;
    // The depth check comes before the listing, so a folder at the cap keeps its node but its
    // children are not read.
    if (depth >= guard.MaxDepth())
        return WalkResult::Capped;
    const FtpFolderListing listing = lister.Take(path, id, depth);
    if (!listing.listed)
        return WalkResult::Complete;
    // When the entry count passes the guard's cap, the walk stops with Capped before any child of
    // this folder is added.
    if (!guard.Count(listing.entries.size()))
        return WalkResult::Capped;
    // When the parent's entry gave no file id, the listing's own id is checked; a folder already
    // seen under that id is not walked.
    if (id.isEmpty() && !guard.Identify(listing.id))
        return WalkResult::Complete;
    for (const FtpEntry& entry : listing.entries) {
        if (!entry.isFolder || !IsFolderName(entry.name))
            continue;
        if (stop())
            return WalkResult::Stopped;
        // The pointer to the new child is used only during the recursion, before the next child is
        // added to the same parent.
        node->children.push_back(TreeNode{NodeTextFromName(entry.name), {}});
        const WalkResult result = WalkFtpFolder(lister, FtpChildPath(path, entry.name), entry.fileId,
                                                &node->children.back(), stop, guard, depth + 1);
        // Capped or Stopped ends the walk of every ancestor too, so later siblings are not
        // visited.
        if (result != WalkResult::Complete)
            return result;
    }
    return WalkResult::Complete;
}

} // namespace

QStringList ProbeFtpRoot(FtpConnector& ftp, const QString& address, const FtpLogin& login, const StopQuery& stop)
{
    const std::unique_ptr<FtpSession> session = ftp.ConnectFtp(address, login, nullptr, stop);
    if (!session)
        return {};
    session->SetStop(stop);
    QStringList list{u"ftp://"_s};
    QList<FtpEntry> entries;
    if (session->ListFolder(u"/"_s, &entries))
        list.append(FtpFolderNames(entries));
    return list;
}

WalkResult WalkFtpFolders(FtpConnector& ftp, const QString& address, const QString& name, const FtpLogin& login,
                          TreeNode* node, const StopQuery& stop, WalkLimits limits)
{
    if (stop())
        return WalkResult::Stopped;
    const std::unique_ptr<FtpSession> session = ftp.ConnectFtp(address, login, nullptr, stop);
    // A host whose session does not open adds no folders, and this does not count as a cut walk.
    if (!session)
        return WalkResult::Complete;
    session->SetStop(stop);
    WalkGuard guard(limits, false);
    // The walk lists no folder at the depth cap or below it, so nothing there is listed ahead either.
    FtpTreeLister lister(*session, FtpWalkSessions{&ftp, address, login, stop}, limits.maxDepth - 1);
    return WalkFtpFolder(lister, u"/"_s + name + u'/', {}, node, stop, guard, 0);
}

TreeNode ProbeHost(const ScanServices& services, quint32 address, const ScanOptions& options, const StopQuery& stop,
                   int* cutWalks)
{
    const StopScope scope(stop);
    // Only Capped results are counted; Stopped and Complete leave the count unchanged.
    auto note = [cutWalks](WalkResult result) {
        if (cutWalks && result == WalkResult::Capped)
            ++*cutWalks;
    };
    const QString addressText = AddressToText(address);
    TreeNode host{
        HostText(addressText, options.lookUpNames ? ResolveHostName(services.network, address) : u"unknown"_s), {}};

    // After a stop the host is still handed over, without asking its servers anything more.
    const QStringList shares =
        options.scanNetBios && !stop() ? ListHostShares(services.shares, addressText) : QStringList();
    const QStringList ftpRoot =
        options.scanFtp && !stop() ? ProbeFtpRoot(services.ftp, addressText, options.ftpLogin, stop) : QStringList();

    // The returned pointer is used for one walk only; later nodes added to the same parent are not
    // walked through it.
    auto sink = [](TreeNode* parent, const QString& name) {
        parent->children.push_back(TreeNode{NodeTextFromName(name), {}});
        return &parent->children.back();
    };
    for (const QString& share : shares) {
        if (stop())
            break;
        TreeNode* node = sink(&host, share);
        // A share whose name IsPlainEntryName rejects is listed as a node, but no folder walk
        // starts below it.
        if (IsPlainEntryName(share)) {
            const QString path = u"\\\\"_s + addressText + u'\\' + share + u'\\';
            note(WalkShareFolders(services.shares, path, node, sink, stop));
        }
    }
    if (!ftpRoot.isEmpty()) {
        TreeNode* root = sink(&host, ftpRoot.first());
        for (qsizetype i = 1; i < ftpRoot.size(); ++i) {
            if (stop())
                break;
            TreeNode* node = sink(root, ftpRoot[i]);
            note(WalkFtpFolders(services.ftp, addressText, ftpRoot[i], options.ftpLogin, node, stop));
        }
    }
    return host;
}

namespace {

void SweepSubRange(const ScanServices& services, const AddressRange& part, const ScanOptions& options,
                   const std::atomic<bool>& stop, ScanCounters& counters, const ScanCallbacks& callbacks)
{
    // ProbeHost takes its stop test as a callable; this one reads the shared flag on each call.
    const StopQuery stopQuery = [&stop] { return stop.load(); };
    const StopScope scope(&stop); // the echoes of a batch paced on a link end at Stop too
    std::vector<quint32> batch;
    quint64 next = part.first;
    while (next <= part.last) {
        if (stop)
            return;
        // A zero or negative batch setting is raised to 1. With part 1..5000 and batch 2048 the
        // slices are 1-2048, 2049-4096 and 4097-5000.
        const quint64 end = std::min<quint64>(part.last, next + std::max(options.echoBatch, 1) - 1);
        batch.clear();
        for (quint64 a = next; a <= end; ++a)
            batch.push_back(quint32(a));
        // `next` is 64-bit, so a part ending at 0xFFFFFFFF still ends the loop instead of wrapping
        // to 0.
        next = end + 1;
        const std::vector<bool> alive = services.network.EchoMany(batch, options.echoTimeoutMs);
        for (size_t i = 0; i < batch.size(); ++i) {
            // Stop is checked before each address, so replies already collected for the rest of
            // the batch are dropped.
            if (stop)
                return;
            // Every address taken counts as probed, live or not; `online` counts only the live
            // ones that were probed.
            ++counters.probed;
            // A reply vector shorter than the batch makes the missing addresses count as dead.
            if (i >= alive.size() || !alive[i])
                continue;
            int cut = 0;
            TreeNode host = ProbeHost(services, batch[i], options, stopQuery, &cut);
            counters.cutWalks += cut;
            if (callbacks.host)
                callbacks.host(std::move(host));
            const int online = ++counters.online;
            if (callbacks.status)
                callbacks.status(online, counters.probed);
        }
    }
}

} // namespace

qint64 AddressCount(const AddressRange& range)
{
    // For 10..12 this gives 3; the 64-bit difference also holds the full 2^32 range.
    return range.first <= range.last ? qint64(range.last) - qint64(range.first) + 1 : 0;
}

bool PublishHost(TreeNodes& tree, TreeNode host)
{
    // Only the previous host counts: a folder of that host that happens to bear this host's text is no repeat.
    if (!tree.empty() && tree.back().text == host.text)
        return false;
    tree.push_back(std::move(host));
    return true;
}

void RunScan(const ScanServices& services, const AddressRange& range, const ScanOptions& options,
             const std::atomic<bool>& stop, ScanCounters& counters, const ScanCallbacks& callbacks)
{
    // cutWalks is not reset here; ScanSession::Start clears it along with the other two.
    counters.online = 0;
    counters.probed = 0;
    const std::vector<AddressRange> parts = SplitRange(range);
    std::vector<std::thread> threads;
    threads.reserve(parts.size());
    // std::thread copies its arguments, so the shared objects are wrapped in std::ref and
    // std::cref to pass them by reference.
    for (const AddressRange& part : parts)
        threads.emplace_back(SweepSubRange, std::cref(services), part, std::cref(options), std::cref(stop),
                             std::ref(counters), std::cref(callbacks));
    // Every thread is joined before returning, so the references handed to the threads stay valid
    // while they run.
    for (std::thread& thread : threads)
        thread.join();
}

ScanSession::ScanSession(TreeNodes* tree, const QString& dataDir, const ScanServices& services, QObject* parent)
    : QObject(parent), m_tree(tree), m_dataDir(dataDir), m_services(services)
{
}

ScanSession::~ScanSession()
{
    // The stop flag is set before joining, so the worker ends after its current entries instead of
    // finishing the range.
    m_stop = true;
    Join();
}

void ScanSession::Join()
{
    if (m_run.joinable())
        m_run.join();
}

bool ScanSession::Start(const QString& rangeText, const ScanOptions& options)
{
    if (m_running || rangeText.isEmpty() || !HasNetworkAddress(m_services.network))
        return false;
    // A finished run's thread may still be joinable; assigning a new thread to a joinable
    // std::thread would terminate the program.
    Join();
    m_stop = false;
    m_running = true;
    // A new generation makes AddHost drop hosts queued by an earlier run that arrive late.
    ++m_generation;
    m_counters.online = 0;
    m_counters.probed = 0;
    m_counters.cutWalks = 0;
    m_tree->clear();
    Q_EMIT TreeCleared();

    // An unreadable range runs like an inverted one: nothing is probed.
    const AddressRange range = ParseRange(rangeText).value_or(AddressRange{1, 0});
    m_addressCount = ::AddressCount(range);
    m_run = std::thread([this, range, runOptions = ScanOptions(options)]() mutable {
        // The network is asked for its notice only for a range that holds addresses; a non-empty
        // notice lowers the batch to kTcpEchoBatch.
        const QString notice = range.first <= range.last ? m_services.network.EchoNotice() : QString();
        if (!notice.isEmpty()) {
            runOptions.echoBatch = std::min(runOptions.echoBatch, kTcpEchoBatch);
            // Signals are emitted on the UI thread: each call is queued to this object instead of
            // being emitted on the worker.
            QMetaObject::invokeMethod(
                this, [this, notice] { Q_EMIT StatusChanged(notice); }, Qt::QueuedConnection);
        }
        ScanCallbacks callbacks;
        callbacks.host = [this](TreeNode host) {
            // The generation of the moment of hand-over: a Clear after this drops the host on arrival.
            const quint64 generation = m_generation;
            QMetaObject::invokeMethod(
                this, [this, host = std::move(host), generation]() mutable { AddHost(std::move(host), generation); },
                Qt::QueuedConnection);
        };
        callbacks.status = [this](int online, int probed) {
            QMetaObject::invokeMethod(
                this, [this, text = OnlineStatusText(online, probed)] { Q_EMIT StatusChanged(text); },
                Qt::QueuedConnection);
        };
        RunScan(m_services, range, runOptions, m_stop, m_counters, callbacks);
        // EndRun is the worker's last queued call, so in EndRun the thread has finished or is just
        // about to.
        QMetaObject::invokeMethod(this, &ScanSession::EndRun, Qt::QueuedConnection);
    });
    return true;
}

void ScanSession::Stop()
{
    m_stop = true;
}

bool ScanSession::Clear(QString* error)
{
    // The generation is raised before emptying, so hosts queued during a run are dropped when they
    // arrive.
    ++m_generation;
    m_tree->clear();
    Q_EMIT TreeCleared();
    // Clear writes the empty tree at once, unlike EndRun, which writes only a non-empty one.
    return SaveTreeFile(*m_tree, m_dataDir + FileName, error);
}

void ScanSession::AddHost(TreeNode host, quint64 generation)
{
    // Hosts from before the last Start or Clear carry an older generation and are discarded here.
    if (generation != m_generation)
        return;
    if (PublishHost(*m_tree, std::move(host)))
        Q_EMIT HostAdded(int(m_tree->size()) - 1);
}

void ScanSession::EndRun()
{
    Join();
    m_running = false;
    bool saved = false;
    QString error;
    // An empty tree leaves the file as it was, and Finished then reports false with an empty
    // error.
    if (!m_tree->empty())
        saved = SaveTreeFile(*m_tree, m_dataDir + FileName, &error);
    Q_EMIT Finished(saved, error);
}
