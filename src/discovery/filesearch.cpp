/*
 * Matches file names against wildcard masks, searches a host's shares for them, and runs such a
 * search in the background for the window. FileSearchSession::Start spawns a thread running Run,
 * which sweeps the range and, for each live host, lists and walks its shares. Found paths and the
 * end of the run are posted back to the session's thread as queued calls. There AddFiles appends
 * to the caller's list, and EndRun joins the thread and writes the list. m_stop ends the sweep
 * between hosts and shares; m_abort also ends the walk of the current share.
 */
#include "discovery/filesearch.h"

#include "app/textlist.h"
#include "discovery/hostnetwork.h"
#include "discovery/reachability.h"
#include "discovery/unc.h"

#include <QMetaObject>
#include <algorithm>

using namespace Qt::StringLiterals;

QStringList SplitSearchMasks(const QString& text)
{
    // Empty parts are dropped: "*.doc;;*.txt" gives two masks.
    return text.split(u';', Qt::SkipEmptyParts);
}

namespace {

// Code points, so that "?" stands for one character also beyond the 16-bit range.
QList<uint> Folded(const QString& text)
{
    // Case-folded first, so matching ignores case.
    return text.toCaseFolded().toUcs4();
}

// Greedy match with one back-track point, the last "*" seen: linear for masks with a single "*".
bool FoldedMatches(const QList<uint>& mask, const QList<uint>& name)
{
    // On a mismatch, the last "*" absorbs one more name character and matching resumes after it.
    // For mask "a*c" and name "abbc", "a" matches, "*" records resume 1, the two "b"s move resume
    // to 3, and then "c" matches.
    qsizetype mi = 0, ni = 0, star = -1, resume = 0;
    while (ni < name.size()) {
        if (mi < mask.size() && mask[mi] != uint(u'*') && (mask[mi] == uint(u'?') || mask[mi] == name[ni])) {
            ++mi;
            ++ni;
        } else if (mi < mask.size() && mask[mi] == uint(u'*')) {
            star = mi++;
            resume = ni;
        } else if (star >= 0) {
            mi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    // Trailing "*"s match an empty rest, so "a*" takes "a".
    while (mi < mask.size() && mask[mi] == uint(u'*'))
        ++mi;
    return mi == mask.size();
}

} // namespace

bool WildcardMatches(const QString& mask, const QString& name)
{
    return FoldedMatches(Folded(mask), Folded(name));
}

NameMasks::NameMasks(const QStringList& masks)
{
    for (const QString& mask : masks) {
        // A lone "*" matches every name without folding it; an empty mask list matches nothing.
        m_all = m_all || mask == u"*"_s;
        m_folded.append(Folded(mask));
    }
}

bool NameMasks::Matches(const QString& name) const
{
    if (m_all)
        return true;
    if (m_folded.isEmpty())
        return false;
    const QList<uint> folded = Folded(name);
    return std::any_of(m_folded.cbegin(), m_folded.cend(),
                       [&](const QList<uint>& mask) { return FoldedMatches(mask, folded); });
}

WalkResult SearchShare(ShareAccess& access, const QString& sharePath, const NameMasks& masks, QStringList* found,
                       const StopQuery& abort)
{
    return WalkShareFiles(
        access, sharePath,
        [&](const QString& path, const ShareEntry& entry) {
            // Only the entry's name is matched, but its full path is stored.
            if (masks.Matches(entry.name))
                found->append(path);
        },
        abort);
}

void SearchHostShares(ShareAccess& access, const QString& address, const QStringList& shares, const NameMasks& masks,
                      const StopQuery& stop, const StopQuery& abort,
                      const std::function<void(const QStringList& paths)>& onShare, int* cutShares)
{
    for (const QString& share : shares) {
        if (stop())
            return;
        QStringList found;
        // A share name that cannot be one path element names no folder to search.
        if (IsPlainEntryName(share) &&
            SearchShare(access, u"\\\\"_s + address + u'\\' + share + u'\\', masks, &found, abort) ==
                WalkResult::Capped &&
            cutShares)
            ++*cutShares;
        onShare(found);
    }
}

QString FilesStatusText(qsizetype count)
{
    return u"Files: "_s + QString::number(count);
}

FileSearchSession::FileSearchSession(QStringList* files, const QString& dataDir, QObject* parent)
    : QObject(parent), m_files(files), m_dataDir(dataDir)
{
}

FileSearchSession::~FileSearchSession()
{
    // Both flags are set before the join, so the sweep and any share walk end instead of running
    // to completion.
    m_stop = true;
    m_abort = true;
    Join();
}

void FileSearchSession::Join()
{
    if (m_run.joinable())
        m_run.join();
}

bool FileSearchSession::Start(const FileSearchServices& services, const QString& rangeText, const QString& masksText,
                              const ScanOptions& options)
{
    // Refused while a run is active, or without a range, masks or network address; the list is
    // left untouched in that case.
    if (m_running || !services.network || !services.shares || rangeText.isEmpty() || masksText.isEmpty() ||
        !HasNetworkAddress(*services.network))
        return false;
    // A joinable std::thread must be joined before m_run is assigned again, or the program
    // terminates.
    Join();
    m_stop = false;
    m_abort = false;
    m_counters.cutWalks = 0;
    m_running = true;
    m_files->clear();
    Q_EMIT ListCleared();

    // An unreadable range runs like an inverted one: nothing is probed.
    const AddressRange range = ParseRange(rangeText).value_or(AddressRange{1, 0});
    m_counters.probed = 0;
    m_addressCount = ::AddressCount(range);
    // std::thread copies services, range, masks and options into the new thread.
    m_run =
        std::thread(&FileSearchSession::Run, this, services, range, NameMasks(SplitSearchMasks(masksText)), options);
    return true;
}

void FileSearchSession::Run(FileSearchServices services, AddressRange range, NameMasks masks, ScanOptions options)
{
    // The probe of a live host is the echo and its name; its shares are enumerated here, without the walk of
    // their folders that a discovery probe makes.
    const bool searchShares = options.scanNetBios;
    options.scanNetBios = false;
    options.scanFtp = false;
    // The notice is only asked for when the range probes something. If there is one, echo batches
    // are capped at kTcpEchoBatch and the notice is posted to the session's thread as a status.
    const QString notice = range.first <= range.last ? services.network->EchoNotice() : QString();
    if (!notice.isEmpty()) {
        options.echoBatch = std::min(options.echoBatch, kTcpEchoBatch);
        QMetaObject::invokeMethod(
            this, [this, notice] { Q_EMIT StatusChanged(notice); }, Qt::QueuedConnection);
    }
    const StopQuery stop = [this] { return m_stop.load(); };
    const StopQuery abort = [this] { return m_abort.load(); };
    ShareAccess& shares = *services.shares;
    ScanCallbacks callbacks;
    callbacks.host = [&](TreeNode host) {
        if (!searchShares || stop())
            return;
        const StopScope scope(abort);
        const QString address = HostTextAddress(host.text);
        const QStringList names = ListHostShares(shares, address);
        // Share searches of different hosts run one at a time under m_searchMutex.
        const std::lock_guard lock(m_searchMutex);
        int cut = 0;
        SearchHostShares(
            shares, address, names, masks, stop, abort,
            [this](const QStringList& paths) {
                // The paths are copied into the queued call and appended on the session's thread,
                // so this thread never touches m_files.
                QMetaObject::invokeMethod(
                    this, [this, paths] { AddFiles(paths); }, Qt::QueuedConnection);
            },
            &cut);
        m_counters.cutWalks += cut;
    };
    NoFtp noFtp;
    RunScan(ScanServices{*services.network, shares, noFtp}, range, options, m_stop, m_counters, callbacks);
    // Queued after every AddFiles call this thread posted, so EndRun sees all the paths before it
    // joins and saves.
    QMetaObject::invokeMethod(this, &FileSearchSession::EndRun, Qt::QueuedConnection);
}

void FileSearchSession::Stop()
{
    m_stop = true;
    // A share being searched ends too: a huge or stalled one must not hold Stop.
    m_abort = true;
}

bool FileSearchSession::Clear(QString* error)
{
    m_files->clear();
    Q_EMIT ListCleared();
    // Writes the emptied list, so the file on disk is cleared too.
    return WriteTextListFile(m_dataDir + FileName, *m_files, error);
}

void FileSearchSession::AddFiles(const QStringList& paths)
{
    const qsizetype first = m_files->size();
    m_files->append(paths);
    if (!paths.isEmpty())
        Q_EMIT FilesAdded(int(first), int(paths.size()));
    Q_EMIT StatusChanged(FilesStatusText(m_files->size()));
}

void FileSearchSession::EndRun()
{
    Join();
    m_running = false;
    bool saved = false;
    QString error;
    // An empty result leaves the file as it was and is reported as not saved.
    if (!m_files->isEmpty())
        saved = WriteTextListFile(m_dataDir + FileName, *m_files, &error);
    Q_EMIT Finished(saved, error);
}
