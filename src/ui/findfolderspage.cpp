// The Find folders page: the discovery tree, its scan and what can be done with a found folder.
#include "discovery/scan.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/discoverystate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/properties.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The pictures of the tree's levels by image index: 2 a host, 1 a share, 0 a folder.
QIcon LevelIcon(int image)
{
    switch (image) {
    case 2:
        return ThemeIcon(u"network-server"_s, QStyle::SP_ComputerIcon);
    case 1:
        return ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon);
    default:
        return ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
    }
}

void AddNode(QTreeWidgetItem* parent, QTreeWidget* tree, const TreeNode& node, int level, const QIcon (&icons)[3])
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, node.text);
    item->setIcon(0, icons[LevelImage(level)]);
    item->setData(0, Qt::UserRole, LevelImage(level));
    for (const TreeNode& child : node.children)
        AddNode(item, tree, child, level + 1, icons);
}

void AddNodes(QTreeWidget* tree, const TreeNodes& nodes, const QIcon (&icons)[3])
{
    for (const TreeNode& node : nodes)
        AddNode(nullptr, tree, node, 0, icons);
}

QIcon LevelIcons(int image)
{
    static const QIcon icons[3] = {LevelIcon(0), LevelIcon(1), LevelIcon(2)};
    return icons[image];
}

// The texts from the node's host down to the node.
QStringList NodePath(const QTreeWidgetItem* item)
{
    QStringList path;
    for (; item; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

int NodeLevel(const QTreeWidgetItem* item)
{
    int level = 0;
    for (item = item->parent(); item; item = item->parent())
        ++level;
    return level;
}

} // namespace

QWidget* MainWindow::BuildFindFoldersPage()
{
    SearchFolders = Pages::MakePage(u"SearchFolders"_s, u"Find folders"_s);
    FoldersToolBar = MakeToolBar(u"FoldersToolBar"_s, SearchFolders);
    folderRangeChoice = Pages::AddRangeChoice(FoldersToolBar, u"folderRangeChoice"_s, tr("The address range to scan"));
    scanAction = MakeAction(u"scanAction"_s, u"Scan"_s,
                            ThemeIcon({u"media-playback-start"_s, u"system-run"_s}, QStyle::SP_MediaPlay),
                            tr("Scan the range for hosts and their shared folders"));
    stopScanAction = MakeAction(u"stopScanAction"_s, u"Stop"_s,
                                ThemeIcon(u"media-playback-stop"_s, QStyle::SP_MediaStop), tr("Stop the scan"));
    openFolderInWindowAction = MakeAction(u"openFolderInWindowAction"_s, u"Open in window"_s,
                                          ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                                          tr("Open the selected folder in the file manager"));
    addFolderToFavoritesAction = MakeAction(u"addFolderToFavoritesAction"_s, u"Add to favorites"_s,
                                            ThemeIcon({u"bookmark-new"_s, u"list-add"_s}, QStyle::SP_DialogApplyButton),
                                            tr("Watch the selected folder as a favorite"));
    clearFoldersAction = MakeAction(u"clearFoldersAction"_s, u"Clear"_s,
                                    ThemeIcon(u"edit-clear"_s, QStyle::SP_DialogResetButton), tr("Empty the tree"));
    FoldersToolBar->addAction(scanAction);
    FoldersToolBar->addAction(stopScanAction);
    FoldersToolBar->addSeparator();
    FoldersToolBar->addAction(openFolderInWindowAction);
    FoldersToolBar->addAction(addFolderToFavoritesAction);
    for (QAction* action : {stopScanAction, openFolderInWindowAction, addFolderToFavoritesAction})
        action->setEnabled(false);
    // At the window's designed width the captions of both folder commands do not fit beside the range: they show
    // their pictures, their captions as tooltips.
    for (QAction* action : {openFolderInWindowAction, addFolderToFavoritesAction}) {
        action->setToolTip(action->text() + u": "_s + action->toolTip());
        if (auto* button = qobject_cast<QToolButton*>(FoldersToolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    connect(scanAction, &QAction::triggered, this, &MainWindow::startScan);
    connect(stopScanAction, &QAction::triggered, this, &MainWindow::stopScan);
    connect(openFolderInWindowAction, &QAction::triggered, this, &MainWindow::openFolderInWindow);
    connect(addFolderToFavoritesAction, &QAction::triggered, this, &MainWindow::addFolderToFavorites);
    connect(clearFoldersAction, &QAction::triggered, this, &MainWindow::clearFolders);

    foldersTree = new QTreeWidget(SearchFolders);
    foldersTree->setObjectName(u"foldersTree"_s);
    foldersTree->setAccessibleName(tr("Hosts and shared folders"));
    foldersTree->setHeaderHidden(true);
    foldersTree->setUniformRowHeights(true);
    foldersTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    foldersTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(foldersTree);
    separator->setSeparator(true);
    foldersTree->addActions({openFolderInWindowAction, addFolderToFavoritesAction, separator, clearFoldersAction});
    connect(foldersTree, &QTreeWidget::itemClicked, this, &MainWindow::folderSelected);

    Pages::SetEmptyHint(foldersTree,
                        tr("Choose a range of addresses and press Scan to find the hosts and their shared folders."));
    Pages::PageLayout(SearchFolders, FoldersToolBar)->addWidget(foldersTree);
    return SearchFolders;
}

void MainWindow::ShowDiscoveryTree()
{
    foldersTree->clear();
    const QIcon icons[3] = {LevelIcons(0), LevelIcons(1), LevelIcons(2)};
    AddNodes(foldersTree, m_state->DiscoveryTree, icons);
}

ScanSession* MainWindow::DiscoverySession()
{
    DiscoveryState& d = Discovery();
    if (d.session)
        return d.session.get();
    d.services = m_services;
    d.session = std::make_unique<ScanSession>(&m_state->DiscoveryTree, m_state->DataDir(),
                                              ScanServices{*d.services.network, *d.services.shares, *d.services.ftp});
    ScanSession* session = d.session.get();
    connect(session, &ScanSession::TreeCleared, this, [this] {
        foldersTree->clear();
        openFolderInWindowAction->setEnabled(false);
        addFolderToFavoritesAction->setEnabled(false);
    });
    connect(session, &ScanSession::HostAdded, this, &MainWindow::ScanHostAdded);
    connect(session, &ScanSession::StatusChanged, this, &MainWindow::ShowScanStatus);
    connect(session, &ScanSession::Finished, this, [this, session](bool saved, const QString& error) {
        // The last host's line may predate other threads' last echoes: the run's totals close it.
        if (m_activity->ProgressText().startsWith(u"Online "_s))
            m_activity->SetProgress(OnlineStatusText(session->OnlineCount(), session->ProbedCount()));
        ScanFinished(saved, error, session->CutWalks());
    });
    return session;
}

void MainWindow::startScan()
{
    // One scan, search or check at a time.
    if (m_activity->Busy())
        return;
    const Settings& settings = m_state->settings;
    ScanOptions options;
    options.scanNetBios = settings.ScanNetBios;
    options.scanFtp = settings.ScanFtp;
    options.ftpLogin = {settings.FtpUser, settings.FtpPassword, settings.FtpPassive};
    ScanSession* session = DiscoverySession();
    ApplySmbLogin();
    m_state->StopScan = false;
    // Refused without a network or without a range, silently.
    if (!session->Start(folderRangeChoice->currentText(), options))
        return;
    m_activity->Begin(Activity::Kind::DiscoveryScan);
}

void MainWindow::stopScan()
{
    m_state->StopScan = true;
    if (m_discovery && m_discovery->session)
        m_discovery->session->Stop();
}

void MainWindow::ShowScanStatus(const QString& text)
{
    if (m_discovery && m_discovery->session && m_discovery->session->Running())
        m_activity->SetProgress(text);
}

void MainWindow::ScanHostAdded(int root)
{
    const TreeNodes& tree = m_state->DiscoveryTree;
    if (root < 0 || root >= int(tree.size()))
        return;
    const QIcon icons[3] = {LevelIcons(0), LevelIcons(1), LevelIcons(2)};
    AddNode(nullptr, foldersTree, tree[size_t(root)], 0, icons);
}

void MainWindow::ScanFinished(bool saved, const QString& error, int cutWalks)
{
    Q_UNUSED(saved);
    m_activity->Finish(m_activity->ProgressText() + CutWalksText(cutWalks));
    if (!error.isEmpty())
        Seams::Critical(this, error);
    if (m_state->ExitRequested)
        close();
    if (m_state->settings.NotifySound)
        PlayNoticeSound();
}

// Also during a run: the hosts handed over before are dropped when they arrive.
void MainWindow::clearFolders()
{
    QString error;
    if (!DiscoverySession()->Clear(&error))
        Seams::Critical(this, error);
    openFolderInWindowAction->setEnabled(false);
    addFolderToFavoritesAction->setEnabled(false);
}

void MainWindow::folderSelected()
{
    const QTreeWidgetItem* item = foldersTree->currentItem();
    if (!item)
        return;
    const bool folder = NodeLevel(item) >= 1;
    openFolderInWindowAction->setEnabled(folder);
    addFolderToFavoritesAction->setEnabled(folder);
}

void MainWindow::openFolderInWindow()
{
    const QTreeWidgetItem* item = foldersTree->currentItem();
    if (!item)
        return;
    OpenResource(NodeResource(NodePath(item)), u"Folder is not accessible"_s);
}

void MainWindow::addFolderToFavorites()
{
    const QTreeWidgetItem* item = foldersTree->currentItem();
    if (!m_properties || !item)
        return;
    const QStringList path = NodePath(item);
    m_properties->NewFavorite(NodeFavoriteTitle(path), NodeResource(path));
}
