#pragma once

#include "discovery/ftpaccess.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class HostNetwork;

// The file search: the sweep of the discovery scan, and for every live host a search of its kept shares for files
// whose names match the masks. Shares are searched one at a time on the workers (never on the UI thread); the
// found paths go to the UI thread queued, share by share.

// The masks of a search: the text split at every ";", each piece used exactly as written (a blank is part of its
// mask); empty pieces are dropped, so a trailing ";" adds nothing.
QStringList SplitSearchMasks(const QString& text);

// Whether `mask` covers the whole of `name`, letter case ignored: "*" any run of characters (the empty one too),
// "?" exactly one character, any other character itself.
bool WildcardMatches(const QString& mask, const QString& name);

// The masks of one search, folded once for all the names it looks at.
class NameMasks
{
public:
    explicit NameMasks(const QStringList& masks);
    // True when at least one mask matches; with no masks nothing does.
    bool Matches(const QString& name) const;

private:
    QList<QList<uint>> m_folded;
    bool m_all = false;
};

// Appends the UNC path of every file below the share path (a UNC path ending in "\") whose name matches, in walk
// order: a folder's files in listing order, then its subfolders depth first. Entries both hidden and system are
// passed over; a folder that is denied or not found counts as empty; any other listing failure ends the share
// with what was found kept; so does a depth or entry cap (Capped). A folder reached again through a link is searched
// once. `abort`, when given, is asked before every folder.
WalkResult SearchShare(ShareAccess& access, const QString& sharePath, const NameMasks& masks, QStringList* found,
                       const StopQuery& abort = {});

// Searches the kept shares of one host (an address text), in order, one after another. `stop` is asked before
// each share: a share once begun is searched to its end, unless `abort` ends its walk. `onShare(paths)` gets the
// matches of each share searched, also when there are none. `cutShares`, when given, is raised for every share whose
// walk a depth or entry cap cut short (its matches so far are kept).
void SearchHostShares(ShareAccess& access, const QString& address, const QStringList& shares, const NameMasks& masks,
                      const StopQuery& stop, const StopQuery& abort,
                      const std::function<void(const QStringList& paths)>& onShare, int* cutShares = nullptr);

// "Files: 12".
QString FilesStatusText(qsizetype count);

// The sweep of a search never opens an FTP session.
class NoFtp final : public FtpConnector
{
public:
    std::unique_ptr<FtpSession> ConnectFtp(const QString&, const FtpLogin&, QString*,
                                           const std::function<bool()>&) override
    {
        return nullptr;
    }
};

// What a search reaches the network through; both are called from several worker threads at once. A run keeps
// its own references, so the window may change them meanwhile.
struct FileSearchServices
{
    std::shared_ptr<HostNetwork> network;
    std::shared_ptr<ShareAccess> shares;
};

// The search as the Find files page runs it, on the UI thread. The found paths are appended to the program's
// file list, which the window shows.
class FileSearchSession : public QObject
{
    Q_OBJECT

public:
    static inline const QString FileName = QStringLiteral("ostrilo.fls");

    // `files` is the program's file list; it outlives the session.
    FileSearchSession(QStringList* files, const QString& dataDir, QObject* parent = nullptr);
    // Ends a run at once (a share being searched too) and waits for its threads.
    ~FileSearchSession() override;

    // Starts a search of the range text for the masks text: empties the list (ListCleared) and returns at once.
    // False, with nothing done, while a run is going, without network (local address "127.0.0.1"), or for an empty
    // range or masks text. A text that is no range, or an inverted range, runs and finds nothing. Of `options`,
    // scanNetBios decides whether shares are searched at all; FTP is never probed.
    bool Start(const FileSearchServices& services, const QString& rangeText, const QString& masksText,
               const ScanOptions& options);
    // No further address is probed and no further share searched; the share being searched is finished.
    void Stop();
    bool Running() const { return m_running; }
    // Shares whose walk a depth or entry cap cut short in the last run.
    int CutWalks() const { return m_counters.cutWalks; }
    // Addresses swept so far, of all of the last run's range.
    int ProbedCount() const { return m_counters.probed; }
    qint64 AddressCount() const { return m_addressCount; }

    // Empties the list and writes the empty file; also during a run, whose later finds are then appended.
    bool Clear(QString* error = nullptr);

Q_SIGNALS:
    void ListCleared();
    // `count` paths were appended to the list from `first` on: the matches of one share.
    void FilesAdded(int first, int count);
    // "Files: N" after each share (N the list's size), or the notice on how hosts are probed.
    void StatusChanged(const QString& text);
    // The run has ended. A non-empty list was written to "ostrilo.fls" (`saved`); an empty one leaves the file as
    // it was. `error` says why writing failed.
    void Finished(bool saved, const QString& error);

private:
    // The run, on a thread of its own: the sweep, and the shares of every live host one after another.
    void Run(FileSearchServices services, AddressRange range, NameMasks masks, ScanOptions options);
    void AddFiles(const QStringList& paths);
    void EndRun();
    void Join();

    QStringList* m_files;
    QString m_dataDir;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abort{false};
    // Held while a host's shares are searched: shares of different hosts never at once.
    std::mutex m_searchMutex;
    ScanCounters m_counters;
    qint64 m_addressCount = 0;
    std::thread m_run;
};
