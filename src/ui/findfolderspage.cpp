// The Find folders page: the discovery tree, its scan and what can be done with a found folder.
#include "ui/findfolderspage.h"

#include "cli/scancommand.h"
#include "discovery/scan.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How long the view takes in found hosts before the window gets its turn again.
constexpr qint64 kHostSliceMs = 8;

// The pictures of the tree's levels by image index: 2 a host, 1 a share, 0 a folder.
const QIcon& LevelIcon(int image)
{
    // The three pictures are made on the first call and shared by every node afterwards. Their
    // order must match the image indices that LevelImage returns, because item data keeps only the
    // index. The `image` argument must be 0, 1 or 2.
    static const QIcon icons[3] = {
        ThemeIcon(u"folder"_s, QStyle::SP_DirIcon),
        ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon),
        ThemeIcon(u"network-server"_s, QStyle::SP_ComputerIcon),
    };
    return icons[image];
}

// A node with its subtree, made apart from the tree: the view then hears of a whole host at once, not of each of
// its possibly thousands of folders.
QTreeWidgetItem* MakeNode(const TreeNode& node, int level)
{
    // The whole subtree is built before anything is attached to the view. For example, a host with
    // 3 shares of 10 folders each makes 34 items, and each level's children are handed over in a
    // single addChildren call.
    auto* item = new QTreeWidgetItem(QStringList{node.text});
    const int image = LevelImage(level);
    item->setIcon(0, LevelIcon(image));
    // The image index is also kept under Qt::UserRole on column 0, next to the icon drawn from it.
    item->setData(0, Qt::UserRole, image);
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(node.children.size()));
    for (const TreeNode& child : node.children)
        children.append(MakeNode(child, level + 1));
    item->addChildren(children);
    return item;
}

// The texts from the node's host down to the node.
QStringList NodePath(const QTreeWidgetItem* item)
{
    QStringList path;
    // The walk climbs through parent() and prepends each text, so the host comes first. A folder
    // "docs" in share "pub" on host "srv" gives ["srv", "pub", "docs"]. A top-level host has no
    // parent, which ends the loop.
    for (; item; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

int NodeLevel(const QTreeWidgetItem* item)
{
    int level = 0;
    // Counts the ancestors: a host is level 0, a share level 1, and a folder level 2 or deeper.
    for (item = item->parent(); item; item = item->parent())
        ++level;
    return level;
}

} // namespace

FindFoldersPage::FindFoldersPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"SearchFolders"_s);
    setAccessibleName(u"Find folders"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"FoldersToolBar"_s, this);
    m_range = Pages::AddRangeChoice(toolBar, u"folderRangeChoice"_s, tr("The address range to scan"));
    m_scan = Pages::MakeAction(this, u"scanAction"_s, u"Scan"_s,
                               ThemeIcon({u"media-playback-start"_s, u"system-run"_s}, QStyle::SP_MediaPlay),
                               tr("Scan the range for hosts and their shared folders"));
    m_stop = Pages::MakeAction(this, u"stopScanAction"_s, u"Stop"_s,
                               ThemeIcon(u"media-playback-stop"_s, QStyle::SP_MediaStop), tr("Stop the scan"));
    m_openInWindow = Pages::MakeAction(this, u"openFolderInWindowAction"_s, u"Open in window"_s,
                                       ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                                       tr("Open the selected folder in the file manager"));
    m_addToFavorites = Pages::MakeAction(this, u"addFolderToFavoritesAction"_s, u"Add to favorites"_s,
                                         ThemeIcon({u"bookmark-new"_s, u"list-add"_s}, QStyle::SP_DialogApplyButton),
                                         tr("Watch the selected folder as a favorite"));
    m_clear = Pages::MakeAction(this, u"clearFoldersAction"_s, u"Clear"_s,
                                ThemeIcon(u"edit-clear"_s, QStyle::SP_DialogResetButton), tr("Empty the tree"));
    m_export = Pages::MakeAction(this, u"exportFoldersAction"_s, u"Export..."_s,
                                 ThemeIcon({u"document-export"_s, u"document-save-as"_s}, QStyle::SP_DialogSaveButton),
                                 tr("Write the tree to a CSV or JSON file"));
    // Clear is not put on the toolbar. It is reached only through the tree's context menu.
    toolBar->addAction(m_scan);
    toolBar->addAction(m_stop);
    toolBar->addSeparator();
    toolBar->addAction(m_openInWindow);
    toolBar->addAction(m_addToFavorites);
    toolBar->addSeparator();
    toolBar->addAction(m_export);
    // These three stay off at first. Stop follows the activity. The two folder commands wait for a
    // share or folder to be clicked.
    for (QAction* action : {m_stop, m_openInWindow, m_addToFavorites})
        action->setEnabled(false);
    // At the window's designed width the captions of both folder commands do not fit beside the range: they show
    // their pictures, their captions as tooltips.
    for (QAction* action : {m_openInWindow, m_addToFavorites, m_export}) {
        // Joins the caption and the tooltip, so the Open in window tooltip reads "Open in window:
        // Open the selected folder in the file manager".
        action->setToolTip(action->text() + u": "_s + action->toolTip());
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    connect(m_scan, &QAction::triggered, this, &FindFoldersPage::startScan);
    connect(m_stop, &QAction::triggered, this, &FindFoldersPage::stopScan);
    connect(m_openInWindow, &QAction::triggered, this, &FindFoldersPage::openFolderInWindow);
    connect(m_addToFavorites, &QAction::triggered, this, &FindFoldersPage::addFolderToFavorites);
    connect(m_clear, &QAction::triggered, this, &FindFoldersPage::clearFolders);
    connect(m_export, &QAction::triggered, this, &FindFoldersPage::exportFolders);
    // Scan is allowed only while no activity runs, and Stop only during a discovery scan. Any
    // other busy kind disables both.
    connect(&m_shell.CurrentActivity(), &Activity::Changed, this, [this](Activity::Kind kind) {
        m_scan->setEnabled(kind == Activity::Kind::Idle);
        m_stop->setEnabled(kind == Activity::Kind::DiscoveryScan);
    });

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"foldersTree"_s);
    m_tree->setAccessibleName(tr("Hosts and shared folders"));
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(m_tree);
    separator->setSeparator(true);
    // With ActionsContextMenu these actions make up the right-click menu. The separator, owned by
    // the tree, divides the folder commands from Clear and Export.
    m_tree->addActions({m_openInWindow, m_addToFavorites, separator, m_clear, m_export});
    connect(m_tree, &QTreeWidget::itemClicked, this, &FindFoldersPage::folderSelected);
    Pages::OnReturn(m_tree, [this] {
        // Return does what Open in window does, but only while that command is enabled. On a host
        // row it therefore does nothing.
        if (m_openInWindow->isEnabled())
            m_openInWindow->trigger();
    });

    Pages::SetEmptyHint(m_tree,
                        tr("Choose a range of addresses and press Scan to find the hosts and their shared folders."));
    Pages::PageLayout(this, toolBar)->addWidget(m_tree);
}

FindFoldersPage::~FindFoldersPage() = default;

void FindFoldersPage::ShowDiscoveryTree()
{
    // Rebuilds the whole view from the program state's DiscoveryTree. All hosts join the view in
    // one addTopLevelItems call.
    m_tree->clear();
    QList<QTreeWidgetItem*> hosts;
    for (const TreeNode& host : m_shell.State().DiscoveryTree)
        hosts.append(MakeNode(host, 0));
    m_tree->addTopLevelItems(hosts);
}

ScanSession* FindFoldersPage::Session()
{
    // The session is made on the first call and reused from then on, so its connections below are
    // made only once.
    if (m_session)
        return m_session.get();
    // The services are taken from the shell once. The session is given these same services for its
    // whole life.
    m_scanServices = m_shell.Services();
    ProgramState& state = m_shell.State();
    m_session = std::make_unique<ScanSession>(
        &state.DiscoveryTree, state.DataDir(),
        ScanServices{*m_scanServices.network, *m_scanServices.shares, *m_scanServices.ftp});
    ScanSession* session = m_session.get();
    connect(session, &ScanSession::TreeCleared, this, [this] {
        // Dropping the pending hosts means a queued ShowPendingHosts adds nothing from before the
        // clear. A run end that was waiting on those hosts runs here instead.
        m_pendingHosts.clear();
        m_tree->clear();
        EnableFolderCommands(false);
        if (m_pendingEnd)
            std::exchange(m_pendingEnd, {})();
    });
    connect(session, &ScanSession::HostAdded, this, &FindFoldersPage::ScanHostAdded);
    connect(session, &ScanSession::StatusChanged, this, &FindFoldersPage::ShowScanStatus);
    connect(session, &ScanSession::Finished, this, [this, session](bool, const QString& error) {
        // The end of a run is not shown at once. It is stored and runs only when every host handed
        // over is in the view: here if none are pending, otherwise from ShowPendingHosts or
        // TreeCleared.
        m_pendingEnd = [this, session, error] {
            // The last host's line may predate other threads' last echoes: the run's totals close it.
            Activity& activity = m_shell.CurrentActivity();
            // Only an "Online ..." progress line is replaced with the session's totals. Any other
            // progress text is left as it is.
            if (activity.ProgressText().startsWith(u"Online "_s))
                activity.SetProgress(OnlineStatusText(session->OnlineCount(), session->ProbedCount()));
            ScanFinished(error, session->CutWalks());
        };
        if (m_pendingHosts.isEmpty())
            std::exchange(m_pendingEnd, {})();
    });
    return session;
}

void FindFoldersPage::startScan()
{
    // One scan, search or check at a time.
    Activity& activity = m_shell.CurrentActivity();
    // A busy activity of any kind makes Scan do nothing.
    if (activity.Busy())
        return;
    ProgramState& state = m_shell.State();
    const Settings& settings = state.settings;
    ScanOptions options;
    options.scanNetBios = settings.ScanNetBios;
    options.scanFtp = settings.ScanFtp;
    options.ftpLogin = {settings.FtpUser, settings.FtpPassword, settings.FtpPassive};
    ScanSession* session = Session();
    m_shell.Services(); // the SMB login as the scanner settings hold it now
    // The stop flag is reset before Start, so a Stop from an earlier run is not still set for the
    // new one.
    state.StopScan = false;
    // Refused without a network or without a range, silently.
    if (!session->Start(m_range->currentText(), options))
        return;
    // The activity begins only after Start has accepted the range. Its amount callback reads the
    // probed and total address counts from the session.
    activity.Begin(Activity::Kind::DiscoveryScan, {}, [session] {
        return Activity::Amount{session->ProbedCount(), session->AddressCount()};
    });
}

void FindFoldersPage::stopScan()
{
    // The shared stop flag is set even if no session was ever made. Only an existing session is
    // told to stop.
    m_shell.State().StopScan = true;
    if (m_session)
        m_session->Stop();
}

void FindFoldersPage::ShowScanStatus(const QString& text)
{
    // Status that arrives after the session has stopped running is ignored. It therefore cannot
    // overwrite the progress text that the run's end uses.
    if (m_session && m_session->Running())
        m_shell.CurrentActivity().SetProgress(text);
}

// Hosts come in bursts (every thread's answers at once): they join the view a few milliseconds' worth at a time,
// so that the window answers in between.
void FindFoldersPage::ScanHostAdded(int root)
{
    // Only the first host of a burst queues a call. Later hosts just join the list that this call
    // will drain, so 50 hosts arriving together cost one queued call.
    m_pendingHosts.append(root);
    if (m_pendingHosts.size() == 1)
        QMetaObject::invokeMethod(this, &FindFoldersPage::ShowPendingHosts, Qt::QueuedConnection);
}

void FindFoldersPage::ShowPendingHosts()
{
    QElapsedTimer slice;
    slice.start();
    const TreeNodes& tree = m_shell.State().DiscoveryTree;
    // The timer is checked before each host, so every call adds at least one. An index outside
    // DiscoveryTree is taken off the list and skipped.
    while (!m_pendingHosts.isEmpty() && slice.elapsed() < kHostSliceMs) {
        const int root = m_pendingHosts.takeFirst();
        if (root >= 0 && root < int(tree.size()))
            m_tree->addTopLevelItem(MakeNode(tree[size_t(root)], 0));
    }
    // If hosts remain, another queued call lets the window handle its events first. When none
    // remain, a stored run end runs.
    if (!m_pendingHosts.isEmpty())
        QMetaObject::invokeMethod(this, &FindFoldersPage::ShowPendingHosts, Qt::QueuedConnection);
    else if (m_pendingEnd)
        std::exchange(m_pendingEnd, {})();
}

void FindFoldersPage::ScanFinished(const QString& error, int cutWalks)
{
    Activity& activity = m_shell.CurrentActivity();
    // The finish text is the last progress text followed by CutWalksText's note for the cut walks
    // count.
    activity.Finish(activity.ProgressText() + CutWalksText(cutWalks));
    if (!error.isEmpty())
        Seams::Critical(window(), error);
    // scanEnded is emitted whether or not an error was shown. The sound plays only when the
    // NotifySound setting is on.
    Q_EMIT scanEnded();
    if (m_shell.State().settings.NotifySound)
        m_shell.PlayNoticeSound();
}

// Also during a run: the hosts handed over before are dropped when they arrive.
void FindFoldersPage::clearFolders()
{
    // Clear may be what creates the session. The folder commands are turned off even when the
    // clear fails.
    QString error;
    if (!Session()->Clear(&error))
        Seams::Critical(window(), error);
    EnableFolderCommands(false);
}

void FindFoldersPage::EnableFolderCommands(bool on)
{
    m_openInWindow->setEnabled(on);
    m_addToFavorites->setEnabled(on);
}

void FindFoldersPage::folderSelected()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // The folder commands are on for shares and folders (level 1 and deeper) and off for hosts.
    EnableFolderCommands(NodeLevel(item) >= 1);
}

void FindFoldersPage::openFolderInWindow()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // The resource is made from the texts from the host down to the current node.
    m_shell.OpenResource(NodeResource(NodePath(item)), u"Folder is not accessible"_s);
}

void FindFoldersPage::addFolderToFavorites()
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const QStringList path = NodePath(item);
    Q_EMIT addToFavoritesRequested(NodeFavoriteTitle(path), NodeResource(path));
}

void FindFoldersPage::exportFolders()
{
    const TreeNodes& tree = m_shell.State().DiscoveryTree;
    // Both formats are built from the program state's DiscoveryTree, not from the view.
    Pages::ExportToFile(
        window(), u"ostrilo-folders.csv"_s, [&tree] { return ScanTreeCsv(tree); },
        [&tree] { return ScanTreeJson(tree); });
}
