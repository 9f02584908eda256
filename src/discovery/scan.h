#pragma once

#include "app/treefile.h"
#include "discovery/addresses.h"
#include "discovery/ftpaccess.h"
#include "discovery/reachability.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class HostNetwork;
class ShareAccess;

// The discovery scan. Worker threads probe the addresses and build each live host with its shares and folders as
// a detached subtree; only the UI thread (ScanSession) puts it into the discovery tree. No worker ever holds a
// pointer into that tree, so nothing a worker does can land below a node that Clear removed.

// A run never has more sub-ranges (threads) than this.
inline constexpr int kMaxScanThreads = 10;
// Echoes sent together by one thread; a huge range is swept in slices of this many addresses. Ten threads keep up
// to 20,480 echoes in flight, so that a /16 takes four time-outs; on a link of this machine the echoes are paced to
// what its neighbour table holds (OnLinkRoutes).
inline constexpr int kEchoBatch = 2048;
// The same where echoes are TCP connects (three sockets each): ten threads stay far below the usual limit of 1024
// open files, so no echo waits for a descriptor past its time-out and the share and FTP walks still get theirs.
inline constexpr int kTcpEchoBatch = 16;

// The scanner settings a run uses, copied when it starts.
struct ScanOptions
{
    bool scanNetBios = true;
    bool scanFtp = false;
    bool lookUpNames = true; // a host's name (DNS, then NetBIOS) beside its address
    FtpLogin ftpLogin;
    int echoTimeoutMs = EchoTimeout;
    int echoBatch = kEchoBatch; // ScanSession takes kTcpEchoBatch when hosts are probed by TCP
};

// What a run reaches the network through. All three are called from several worker threads at once.
struct ScanServices
{
    HostNetwork& network;
    ShareAccess& shares;
    FtpConnector& ftp;
};

// The sub-ranges of a range: 10 when it holds 10 addresses or more, else one per address; each gets count / n
// addresses and the first count % n one more; consecutive and ascending. None for an inverted range.
std::vector<AddressRange> SplitRange(const AddressRange& range);

// A name from the network as the text of a tree node: one line (CR and LF become U+240D and U+240A), and a
// leading TAB or SPACE becomes U+2409 or U+2420, since the tree file reads leading blanks as levels.
QString NodeTextFromName(const QString& name);
// The name behind a node text: the leading U+2409 / U+2420 turned back into TAB / SPACE.
QString NameFromNodeText(const QString& text);

// "192.168.0.10 - FILESRV", or the address text alone when the name is "unknown".
QString HostText(const QString& addressText, const QString& name);
// The address of a host text: the text up to its first blank, or all of it.
QString HostTextAddress(const QString& hostText);

// What a discovery tree node stands for. `path` holds the node texts from the host node down to the node. Below
// the "ftp://" node: "ftp://", the host address, "/" and each folder with its "/" ("ftp://10.0.0.9/pub/in/");
// elsewhere the UNC path "\\10.0.0.9\Public\docs\" (a host node gives the host's own root "\\10.0.0.9\").
// Empty for an empty path.
QString NodeResource(const QStringList& path);
// The title Add to favorites proposes for a node: its text, "ftp on " and the host address for the "ftp://" node.
QString NodeFavoriteTitle(const QStringList& path);

// "Online 3 of 57".
QString OnlineStatusText(int online, int probed);

// What a finished run adds to its progress text when the depth or entry cap of a walk cut folder walks short (a
// link loop, a tree that never ends): "; 2 folder walks cut short (too deep or too large)"; empty for none.
QString CutWalksText(int cut);

using StopQuery = std::function<bool()>;

// The FTP root of a host: empty when no session could be opened, else "ftp://" and the root's folder names in
// listing order. `stop` ends a listing that waits on the server.
QStringList ProbeFtpRoot(FtpConnector& ftp, const QString& address, const FtpLogin& login, const StopQuery& stop = {});

// Adds every folder below the first-level FTP folder `name` to `node`, depth first in listing order, on a session
// of its own (and, where the connector allows, folders listed ahead on more sessions: the tree stays the same). `stop`
// is asked before every folder, and while a listing waits on the server. A folder reached again through a link is added
// but not walked again; Capped when the depth or entry cap cut the walk short.
WalkResult WalkFtpFolders(FtpConnector& ftp, const QString& address, const QString& name, const FtpLogin& login,
                          TreeNode* node, const StopQuery& stop, WalkLimits limits = {});

// One live host as a subtree: the host text, its kept shares (ScanNetBios) with their folders, then "ftp://" with
// its folders (ScanFtp, when a session opened). Once `stop` answers true no further share or FTP folder is added
// and a running walk ends after its current entry. `cutWalks`, when given, is raised for every share or FTP folder
// walk a depth or entry cap cut short.
TreeNode ProbeHost(const ScanServices& services, quint32 address, const ScanOptions& options, const StopQuery& stop,
                   int* cutWalks = nullptr);

// Adds a probed host at the end of the tree, unless the previous host node has exactly its text: a device
// answering for several addresses is then shown once. True when added.
bool PublishHost(TreeNodes& tree, TreeNode host);

struct ScanCounters
{
    std::atomic<int> online{0};
    std::atomic<int> probed{0};
    std::atomic<int> cutWalks{0}; // folder walks a depth or entry cap cut short
};

struct ScanCallbacks
{
    // A live host, called on the worker that found it; several workers may call at once.
    std::function<void(TreeNode host)> host;
    // After each live host, with the counters' current values.
    std::function<void(int online, int probed)> status;
};

// How many addresses a range holds; 0 for an inverted one.
qint64 AddressCount(const AddressRange& range);

// Sweeps the range on up to ten threads and returns when all have ended. Each thread sends the echoes of a slice
// of its sub-range at once and collects the replies until the time-out, then takes the answers in ascending order:
// a live address is probed and handed to `callbacks.host`. Once `stop` is set no further address is taken, so the
// answers to echoes already sent are not published.
void RunScan(const ScanServices& services, const AddressRange& range, const ScanOptions& options,
             const std::atomic<bool>& stop, ScanCounters& counters, const ScanCallbacks& callbacks);

// The scan as the Find folders page runs it, on the UI thread. It owns the run's threads and adds each host that
// a worker hands over (queued) to the discovery tree, which the window shows.
class ScanSession : public QObject
{
    Q_OBJECT

public:
    static inline const QString FileName = QStringLiteral("ostrilo.fld");

    // `tree` is the program's discovery tree; it and the services outlive the session.
    ScanSession(TreeNodes* tree, const QString& dataDir, const ScanServices& services, QObject* parent = nullptr);
    // Stops a run and waits for its threads.
    ~ScanSession() override;

    // Starts a run over the range text: empties the tree (TreeCleared) and returns at once. False, with nothing
    // done, while a run is going, when the local address is "127.0.0.1" (no network), or for an empty text.
    // A text that is no range, or an inverted range, runs and finds nothing.
    bool Start(const QString& rangeText, const ScanOptions& options);
    // Stop and Exit: the threads take no further address, running walks end after their current entry.
    void Stop();
    bool Running() const { return m_running; }

    // Empties the tree and writes it; also during a run. Hosts handed over before are dropped when they arrive.
    bool Clear(QString* error = nullptr);

    int OnlineCount() const { return m_counters.online; }
    int ProbedCount() const { return m_counters.probed; }
    // The addresses of the last run's range; 0 for a text that is no range.
    qint64 AddressCount() const { return m_addressCount; }
    int CutWalks() const { return m_counters.cutWalks; }

Q_SIGNALS:
    void TreeCleared();
    // A host node was added as the last root, with its subtree.
    void HostAdded(int root);
    // "Online N of M", or the notice on how hosts are probed.
    void StatusChanged(const QString& text);
    // The run has ended. A non-empty tree was written to "ostrilo.fld" (`saved`); an empty one leaves the file
    // as it was. `error` says why writing failed.
    void Finished(bool saved, const QString& error);

private:
    void AddHost(TreeNode host, quint64 generation);
    void EndRun();
    void Join();

    TreeNodes* m_tree;
    QString m_dataDir;
    ScanServices m_services;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_generation{0};
    ScanCounters m_counters;
    qint64 m_addressCount = 0;
    std::thread m_run;
};
