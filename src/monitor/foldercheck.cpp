#include "monitor/foldercheck.h"

#include "app/settings.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "discovery/filesearch.h"
#include "discovery/reachability.h"
#include "discovery/stopscope.h"
#include "favorites/groups.h"
#include "favorites/newfilename.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

QString FtpFolderPath(const QString& folder)
{
    const QString host = HostOfAddress(folder);
    const qsizetype start = folder.indexOf(u"ftp://"_s);
    QString path = folder.mid(start + 6 + host.size());
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    if (!path.endsWith(u'/'))
        path.append(u'/');
    return path;
}

QStringList SplitMasks(const QString& mask)
{
    if (mask.isEmpty())
        return {};
    return mask.split(u';');
}

namespace {

// The masks folded once for a whole check; an empty list matches every name.
struct FolderMasks
{
    explicit FolderMasks(const QStringList& masks) : all(masks.isEmpty()), folded(masks) {}
    bool Match(const QString& name) const { return all || folded.Matches(name); }

    bool all;
    NameMasks folded;
};

} // namespace

bool NameMatchesMasks(const QStringList& masks, const QString& name)
{
    return FolderMasks(masks).Match(name);
}

QDateTime ShareTimeThreshold(const QDateTime& checkedAt)
{
    const QTime t = checkedAt.time();
    return QDateTime(checkedAt.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2), checkedAt.timeSpec());
}

bool IsNewShareFile(const QDateTime& lastWrite, const QDateTime& checkedAt)
{
    return lastWrite.isValid() && lastWrite.toUTC() >= ShareTimeThreshold(checkedAt).toUTC();
}

bool IsNewFtpFile(const QDateTime& lastWrite, const QDateTime& checkedAt)
{
    // Moments, not wall times: in the repeated hour of autumn a later file can show an earlier wall time.
    return lastWrite.isValid() && lastWrite.toSecsSinceEpoch() >= checkedAt.toSecsSinceEpoch();
}

bool SearchNewShareFiles(ShareAccess& access, const QString& folder, const QString& mask, const QDateTime& checkedAt,
                         QStringList* found, const std::function<bool()>& stop)
{
    const FolderMasks masks(SplitMasks(mask));
    // Once in UTC, as the share gives its times: a comparison per file then needs no zone conversion.
    const QDateTime threshold = ShareTimeThreshold(checkedAt).toUTC();
    const QString root = folder.endsWith(u'\\') ? folder : folder + u'\\';
    const WalkResult walked = WalkShareFiles(
        access, root,
        [&](const QString& path, const ShareEntry& entry) {
            if (entry.lastWrite.isValid() && entry.lastWrite.toUTC() >= threshold && masks.Match(entry.name))
                found->append(path);
        },
        stop);
    return walked == WalkResult::Complete;
}

bool ListNewFtpFiles(FtpSession& session, const QString& path, const QString& prefix, const QDateTime& checkedAt,
                     QStringList* found, const std::function<bool()>& stop, const FtpWalkSessions& more)
{
    const WalkResult walked = WalkFtpTree(
        session, path,
        [&](const QString& folder, const QList<FtpEntry>& entries, bool listed) {
            if ((stop && stop()) || (!listed && !session.IsOpen()))
                return false;
            for (const FtpEntry& entry : entries) {
                if (!entry.isFolder && IsNewFtpFile(entry.lastWrite, checkedAt))
                    found->append(prefix + folder + entry.name);
            }
            return true;
        },
        {}, more);
    return walked == WalkResult::Complete;
}

std::optional<CheckRequest> MakeCheckRequest(const Favorite& favorite, const Settings& settings, const QString& dataDir,
                                             const QDateTime& startedAt, QString* error)
{
    const std::optional<QDateTime> checkedAt = TextToDateTime(favorite.CheckedAt());
    if (!checkedAt) {
        if (error)
            *error = favorite.Title + u": CheckedAt: '"_s + favorite.CheckedAt() + u"' is not a valid date and time"_s;
        return std::nullopt;
    }
    CheckRequest request;
    request.favoriteId = favorite.Id;
    request.title = favorite.Title;
    request.folder = favorite.Folder();
    request.mask = favorite.Mask();
    request.checkedAt = *checkedAt;
    request.startedAt = startedAt;
    request.ftpLogin = {settings.FtpUser, settings.FtpPassword, settings.FtpPassive};
    request.newCount = favorite.NewCount();
    request.newFileList = NewFilePath(dataDir, favorite.Title);
    return request;
}

MergeBase CurrentMergeBase(const QString& title, const QString& newCount, const QString& newFileList)
{
    const QFileInfo list(newFileList);
    return {title, newCount, list.exists(), list.exists() ? list.size() : -1,
            list.exists() ? list.lastModified() : QDateTime()};
}

namespace {

// The old list as the merge reads it: none while NewCount is "0" or the file is missing.
bool ReadOldList(const QString& path, const QString& newCount, QStringList* oldList, QString* error)
{
    oldList->clear();
    if (newCount == u"0"_s || !QFile::exists(path))
        return true;
    return ReadTextListFile(path, oldList, error);
}

} // namespace

CheckResult CheckFavorite(const CheckRequest& request, const CheckServices& services)
{
    CheckResult result;
    result.favoriteId = request.favoriteId;
    result.startedAt = request.startedAt;
    result.ftp = IsFtpAddress(request.folder);
    result.host = HostOfAddress(request.folder);
    const std::function<bool()> stop = [&] { return services.stop && services.stop->load(); };
    // A share listing waiting on its server in a worker process ends at Stop too.
    const StopScope scope(stop);

    if (!ServerResponds(*services.network, result.host)) {
        result.outcome = CheckOutcome::HostDown;
        return result;
    }
    if (result.ftp) {
        const std::unique_ptr<FtpSession> session =
            services.ftp->ConnectFtp(result.host, request.ftpLogin, nullptr, stop);
        if (!session) {
            result.outcome = CheckOutcome::NotAccessible;
            return result;
        }
        session->SetStop(stop); // a stalled listing ends at Stop, not at its deadline
        // A walk that lost its session must not move CheckedAt past the folders it never listed.
        const FtpWalkSessions more{services.ftp, result.host, request.ftpLogin, stop};
        if (!ListNewFtpFiles(*session, FtpFolderPath(request.folder), u"ftp://"_s + result.host, request.checkedAt,
                             &result.foundFiles, stop, more)) {
            result.foundFiles.clear();
            result.outcome = CheckOutcome::NotAccessible;
            return result;
        }
    } else {
        if (!services.shares->FolderAccessible(request.folder)) {
            result.outcome = CheckOutcome::NotAccessible;
            return result;
        }
        // A walk that broke off midway must not move CheckedAt past the files it never saw.
        if (!SearchNewShareFiles(*services.shares, request.folder, request.mask, request.checkedAt, &result.foundFiles,
                                 stop)) {
            result.foundFiles.clear();
            result.outcome = CheckOutcome::NotAccessible;
            return result;
        }
    }
    result.outcome = result.foundFiles.isEmpty() ? CheckOutcome::NotChanged : CheckOutcome::Changed;
    if (result.outcome == CheckOutcome::Changed && !request.newFileList.isEmpty()) {
        // Merged here, so the UI thread only writes: a long list merged there would freeze the window.
        // Taken before the list is read: a list written in between then never matches at the apply.
        const MergeBase base = CurrentMergeBase(request.title, request.newCount, request.newFileList);
        QStringList oldList;
        if (ReadOldList(request.newFileList, request.newCount, &oldList, nullptr)) {
            result.newFiles = MergeNewFiles(result.foundFiles, request.newCount, oldList);
            result.newFileBytes = FormatTextList(result.newFiles);
            result.mergedFrom = base;
        }
    }
    return result;
}

QStringList MergeNewFiles(const QStringList& found, const QString& newCount, const QStringList& oldList)
{
    if (newCount == u"0"_s)
        return found;
    // "Already in the list" is QString's own case-insensitive equality: an ordered set under that comparison
    // finds it without comparing every entry with every other.
    const auto caseLess = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::set<QString, decltype(caseLess)> known(oldList.cbegin(), oldList.cend(), caseLess);
    QStringList merged = oldList;
    for (const QString& entry : found) {
        if (known.insert(entry).second)
            merged.append(entry);
    }
    // One stable sort of the old entries followed by the new ones gives the order of inserting each new entry after
    // its equals in the sorted old list. The locale's sort keys are made once per entry; the C locale's keys do not
    // ignore letter case, and its collator compares the texts themselves, so that is done there too.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<qsizetype> order(size_t(merged.size()));
    std::iota(order.begin(), order.end(), 0);
    if (collator.locale().language() == QLocale::C) {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return collator.compare(merged[a], merged[b]) < 0; });
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(merged.size()));
        for (const QString& entry : std::as_const(merged))
            keys.push_back(collator.sortKey(entry));
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    }
    QStringList sorted;
    sorted.reserve(merged.size());
    for (const qsizetype i : order)
        sorted.append(merged[i]);
    return sorted;
}

bool ApplyCheckResult(FavoriteGroups& groups, const CheckResult& result, CheckCaller caller, AppliedCheck* applied,
                      QString* error)
{
    *applied = AppliedCheck();
    const auto place = groups.FindFavorite(result.favoriteId);
    if (!place)
        return true;
    Favorite& favorite = place->view->Item(place->row);
    applied->found = true;
    applied->title = favorite.Title;
    applied->groupPosition = groups.IndexOf(place->view->Name());
    applied->row = place->row;

    const QString dataDir = groups.DataDir();
    switch (result.outcome) {
    case CheckOutcome::HostDown:
    case CheckOutcome::NotAccessible:
        return true;
    case CheckOutcome::NotChanged:
        if (caller != CheckCaller::Scheduler || result.ftp)
            return true;
        favorite.SetCheckedAt(DateTimeToText(result.startedAt));
        return place->view->Save(dataDir, error);
    case CheckOutcome::Changed:
        break;
    }

    const QString listPath = NewFilePath(dataDir, favorite.Title);
    QStringList merged;
    QByteArray bytes;
    if (result.mergedFrom && *result.mergedFrom == CurrentMergeBase(favorite.Title, favorite.NewCount(), listPath)) {
        merged = result.newFiles;
        bytes = result.newFileBytes;
    } else {
        // Not merged on the worker, or from what has changed since ("View changed", a new Title, another write).
        QStringList oldList;
        if (!ReadOldList(listPath, favorite.NewCount(), &oldList, error))
            return false;
        merged = MergeNewFiles(result.foundFiles, favorite.NewCount(), oldList);
        bytes = FormatTextList(merged);
    }
    // The list first: a crash between the two writes never leaves a count without its list.
    if (!WriteFileAtomic(listPath, bytes, error))
        return false;
    favorite.SetNewCount(QString::number(merged.size()));
    favorite.SetCheckedAt(DateTimeToText(result.startedAt));
    applied->newFiles = merged;
    return place->view->Save(dataDir, error);
}
