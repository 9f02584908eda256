#pragma once

#include "discovery/ftpaccess.h"
#include "discovery/shareaccess.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

struct Favorite;
class FavoriteGroups;
struct Settings;
class HostNetwork;

enum class CheckOutcome
{
    HostDown,      // the host did not answer the echo
    NotAccessible, // the folder could not be opened (or a share walk broke off midway)
    NotChanged,    // no new file
    Changed,       // new files found (recorded by ApplyCheckResult)
};

// A favorite as it stood when its check started: the fields the check reads, copied on the UI thread so that the
// worker never touches the favorite itself.
struct CheckRequest
{
    quint64 favoriteId = 0;
    QString title;
    QString folder;
    QString mask;
    QDateTime checkedAt; // CheckedAt, parsed
    QDateTime startedAt; // when the check started; the favorite's next CheckedAt
    FtpLogin ftpLogin;   // the scanner settings' FTP login, read when the check started
    QString newCount;    // NewCount, which decides whether found files are merged into the old list
    QString newFileList; // the path of the favorite's new-file list, which the worker reads to merge
};

// The request for `favorite` as it stands now, with the settings' FTP login and its new-file list in `dataDir`;
// none, with `error` set, when its CheckedAt does not read.
std::optional<CheckRequest> MakeCheckRequest(const Favorite& favorite, const Settings& settings, const QString& dataDir,
                                             const QDateTime& startedAt, QString* error);

// The network a check reaches. Used on the worker thread only.
struct CheckServices
{
    HostNetwork* network = nullptr;
    ShareAccess* shares = nullptr;
    FtpConnector* ftp = nullptr;
    // Set when the program ends: a walk in progress stops at its next folder (its result is dropped anyway).
    const std::atomic<bool>* stop = nullptr;
};

// What the worker's merge was made from: it stands while the favorite and its new-file list still match this.
struct MergeBase
{
    QString title;
    QString newCount;
    bool listExists = false;
    qint64 listSize = -1;
    QDateTime listModified;

    bool operator==(const MergeBase&) const = default;
};

// The base for a favorite's Title and NewCount and its new-file list as it is now on disk.
MergeBase CurrentMergeBase(const QString& title, const QString& newCount, const QString& newFileList);

// What the network part of a check found; applied on the UI thread by ApplyCheckResult.
struct CheckResult
{
    quint64 favoriteId = 0;
    CheckOutcome outcome = CheckOutcome::NotChanged;
    bool ftp = false;
    QString host;
    QStringList foundFiles; // in search or listing order, before the merge
    QDateTime startedAt;
    // Changed: the final new-file list, merged on the worker, and what it was merged from. None when the worker did
    // not merge (the list could not be read): the UI thread merges then, as it does when the base has changed.
    QStringList newFiles;
    QByteArray newFileBytes; // newFiles as the list file holds them
    std::optional<MergeBase> mergedFrom;
};

// The FTP path of an FTP Folder: everything after "ftp://" and the host, always ending with "/" ("/" for a Folder
// without a path), so entries never run a folder name and a file name together.
QString FtpFolderPath(const QString& folder);

// Masks: the text split at ";" and used as it stands (no trimming); an empty text is an empty list.
QStringList SplitMasks(const QString& mask);
// True when a mask of the list matches ("*" any run of characters, "?" exactly one, letter case ignored); an empty
// list matches every name.
bool NameMatchesMasks(const QStringList& masks, const QString& name);

// CheckedAt is the second in which the previous check started, before it listed any folder: a file written after
// its folder was listed carries that second or a later one, so "at or after CheckedAt" never misses it (the
// server's clock assumed right). The price is files reported twice, by a check and the next: one written after the
// check started but before its folder was listed, and one whose server shows a coarser time than the second, so
// that a time read as later than the write falls at or after CheckedAt: a share's FAT times (two seconds), a LIST
// time to the minute (counted as its last second) or to the day (its last second), a LIST time in the repeated
// hour of autumn (read as the later moment).

// CheckedAt as the share search compares it: cut down to the even second below.
QDateTime ShareTimeThreshold(const QDateTime& checkedAt);
// The share time rule: last written at or after the threshold of CheckedAt. A file without a time is never new.
bool IsNewShareFile(const QDateTime& lastWrite, const QDateTime& checkedAt);
// The FTP time rule: last written in the second of CheckedAt or later, compared as moments (MLSD gives whole
// seconds). No time counts as the zero time: never new.
bool IsNewFtpFile(const QDateTime& lastWrite, const QDateTime& checkedAt);

// The share files below `folder` (any depth; files of a folder in listing order, then its subfolders) whose names
// match the masks and that are new by the share time rule. Entries both hidden and system are passed over; a folder
// reached again through a link is walked once. False when the walk broke off at a folder that could not be listed,
// or a depth or entry cap cut it short (the files found so far are in `found`).
bool SearchNewShareFiles(ShareAccess& access, const QString& folder, const QString& mask, const QDateTime& checkedAt,
                         QStringList* found, const std::function<bool()>& stop = {});

// Appends prefix + path + name of every file below `path` (depth first) that is new by the FTP time rule; no mask.
// A folder the server refuses contributes nothing; a folder reached again through a link is walked once. False when
// the walk broke off (the session was lost, `stop`, or a depth or entry cap): the folders not listed may hold new
// files. With `more`, folders are listed ahead on more sessions to the server; the files found stay the same.
bool ListNewFtpFiles(FtpSession& session, const QString& path, const QString& prefix, const QDateTime& checkedAt,
                     QStringList* found, const std::function<bool()>& stop = {}, const FtpWalkSessions& more = {});

// The worker's part of a check: the echo, the listing and, when files were found, the merge with the new-file list.
// Runs on a worker thread; touches no favorite.
CheckResult CheckFavorite(const CheckRequest& request, const CheckServices& services);

// The merge: with NewCount "0" the found list as it stands; otherwise the old list, sorted case-insensitively in the
// user's locale, with every found entry not already in it (letter case ignored) inserted at its sorted place, after
// the entries it sorts equal to. Costs O((n + m) log(n + m)).
QStringList MergeNewFiles(const QStringList& found, const QString& newCount, const QStringList& oldList);

// Who applies a result: the scheduler also moves CheckedAt of a share folder that did not change; the manual check
// writes nothing then.
enum class CheckCaller
{
    Scheduler,
    Manual,
};

struct AppliedCheck
{
    bool found = false; // false: the favorite was deleted meanwhile, the result was dropped and nothing written
    QString title;      // the favorite's Title when applied
    int groupPosition = -1;
    int row = -1;
    QStringList newFiles; // Changed: the final list as written
};

// The UI-thread part: finds the favorite by identity and records the result. Changed: the merged list is written
// to the favorite's new-file list first, then NewCount and CheckedAt (the check's start) go into the favorite and
// its group file is saved. The worker's merge is used unless the favorite's Title or NewCount or its new-file list
// changed meanwhile. False with `error` set when a file could not be written; whatever was not yet written stays
// as it was.
bool ApplyCheckResult(FavoriteGroups& groups, const CheckResult& result, CheckCaller caller, AppliedCheck* applied,
                      QString* error = nullptr);
