// The Find folders page: the discovery tree, its scan and what can be done with a found folder.
#include "discovery/scan.h"
#include "monitor/programstate.h"
#include "ui/busyindicator.h"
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

QWidget* TForm1::BuildFindFoldersPage()
{
    SearchFolders = Pages::MakePage(u"SearchFolders"_s, u"Find folders"_s);
    FoldersToolBar = MakeToolBar(u"FoldersToolBar"_s, SearchFolders);
    dxBarCombo1 = Pages::AddRangeChoice(FoldersToolBar, u"dxBarCombo1"_s, tr("The address range to scan"));
    dxBarButton42 = MakeAction(u"dxBarButton42"_s, u"Scan"_s,
                               ThemeIcon({u"media-playback-start"_s, u"system-run"_s}, QStyle::SP_MediaPlay),
                               tr("Scan the range for hosts and their shared folders"));
    dxBarButton43 = MakeAction(u"dxBarButton43"_s, u"Stop"_s, ThemeIcon(u"media-playback-stop"_s, QStyle::SP_MediaStop),
                               tr("Stop the scan"));
    dxBarButton44 =
        MakeAction(u"dxBarButton44"_s, u"Open in window"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the selected folder in the file manager"));
    dxBarButton45 = MakeAction(u"dxBarButton45"_s, u"Add to favorites"_s,
                               ThemeIcon({u"bookmark-new"_s, u"list-add"_s}, QStyle::SP_DialogApplyButton),
                               tr("Watch the selected folder as a favorite"));
    dxBarButton11 = MakeAction(u"dxBarButton11"_s, u"Clear"_s, ThemeIcon(u"edit-clear"_s, QStyle::SP_DialogResetButton),
                               tr("Empty the tree"));
    FoldersToolBar->addAction(dxBarButton42);
    FoldersToolBar->addAction(dxBarButton43);
    FoldersToolBar->addSeparator();
    FoldersToolBar->addAction(dxBarButton44);
    FoldersToolBar->addAction(dxBarButton45);
    for (QAction* action : {dxBarButton43, dxBarButton44, dxBarButton45})
        action->setEnabled(false);
    // At the window's designed width the captions of both folder commands do not fit beside the range: they show
    // their pictures, their captions as tooltips.
    for (QAction* action : {dxBarButton44, dxBarButton45}) {
        action->setToolTip(action->text() + u": "_s + action->toolTip());
        if (auto* button = qobject_cast<QToolButton*>(FoldersToolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    connect(dxBarButton42, &QAction::triggered, this, &TForm1::dxBarButton42Click);
    connect(dxBarButton43, &QAction::triggered, this, &TForm1::dxBarButton43Click);
    connect(dxBarButton44, &QAction::triggered, this, &TForm1::dxBarButton44Click);
    connect(dxBarButton45, &QAction::triggered, this, &TForm1::dxBarButton45Click);
    connect(dxBarButton11, &QAction::triggered, this, &TForm1::dxBarButton11Click);

    TreeView1 = new QTreeWidget(SearchFolders);
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setAccessibleName(tr("Hosts and shared folders"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(TreeView1);
    separator->setSeparator(true);
    TreeView1->addActions({dxBarButton44, dxBarButton45, separator, dxBarButton11});
    connect(TreeView1, &QTreeWidget::itemClicked, this, &TForm1::TreeView1Click);

    Pages::SetEmptyHint(TreeView1,
                        tr("Choose a range of addresses and press Scan to find the hosts and their shared folders."));
    Pages::PageLayout(SearchFolders, FoldersToolBar)->addWidget(TreeView1);
    return SearchFolders;
}

void TForm1::ShowDiscoveryTree()
{
    TreeView1->clear();
    const QIcon icons[3] = {LevelIcons(0), LevelIcons(1), LevelIcons(2)};
    AddNodes(TreeView1, m_state->DiscoveryTree, icons);
}

// The session of the services the window has now; a session made with earlier ones is kept while it runs.
ScanSession* TForm1::DiscoverySession()
{
    EnsureServices();
    DiscoveryState& d = Discovery();
    if (d.session && (d.session->Running() || (d.network == m_network && d.shares == m_shares && d.ftp == m_ftp)))
        return d.session.get();
    d.session.reset();
    d.network = m_network;
    d.shares = m_shares;
    d.ftp = m_ftp;
    d.session = std::make_unique<ScanSession>(&m_state->DiscoveryTree, m_state->DataDir(),
                                              ScanServices{*d.network, *d.shares, *d.ftp});
    ScanSession* session = d.session.get();
    connect(session, &ScanSession::TreeCleared, this, [this] {
        TreeView1->clear();
        dxBarButton44->setEnabled(false);
        dxBarButton45->setEnabled(false);
    });
    connect(session, &ScanSession::HostAdded, this, &TForm1::ScanHostAdded);
    connect(session, &ScanSession::StatusChanged, this, &TForm1::ShowScanStatus);
    connect(session, &ScanSession::Finished, this, [this, session](bool saved, const QString& error) {
        // The last host's line may predate other threads' last echoes: the run's totals close it.
        if (StatusProgressText().startsWith(u"Online "_s))
            SetStatusTexts(StatusStateText(), OnlineStatusText(session->OnlineCount(), session->ProbedCount()));
        ScanFinished(saved, error, session->CutWalks());
    });
    return session;
}

void TForm1::SetScanButtons(bool running)
{
    dxBarButton42->setEnabled(!running);
    dxBarButton55->setEnabled(!running);
    // Scan now needs a chosen favorite as well.
    dxBarButton7->setEnabled(!running && SelectedFavoriteRow() >= 0);
    dxBarButton43->setEnabled(running);
}

void TForm1::dxBarButton42Click()
{
    // One scan, search or check at a time.
    if (Scanning())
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
    if (!session->Start(dxBarCombo1->currentText(), options))
        return;
    SetScanButtons(true);
    Indicator()->Start();
    SetStatusTexts(u"Scanning..."_s, {});
}

void TForm1::dxBarButton43Click()
{
    m_state->StopScan = true;
    if (m_discovery && m_discovery->session)
        m_discovery->session->Stop();
}

void TForm1::ShowScanStatus(const QString& text)
{
    if (m_discovery && m_discovery->session && m_discovery->session->Running())
        SetStatusTexts(StatusStateText(), text);
}

void TForm1::ScanHostAdded(int root)
{
    const TreeNodes& tree = m_state->DiscoveryTree;
    if (root < 0 || root >= int(tree.size()))
        return;
    const QIcon icons[3] = {LevelIcons(0), LevelIcons(1), LevelIcons(2)};
    AddNode(nullptr, TreeView1, tree[size_t(root)], 0, icons);
}

void TForm1::ScanFinished(bool saved, const QString& error, int cutWalks)
{
    Q_UNUSED(saved);
    SetStatusTexts(u"Finished"_s, StatusProgressText() + CutWalksText(cutWalks));
    Indicator()->Stop();
    SetScanButtons(false);
    if (!error.isEmpty())
        Seams::Critical(this, error);
    if (m_state->ExitRequested)
        close();
    if (m_state->settings.NotifySound)
        PlayNoticeSound();
}

// Also during a run: the hosts handed over before are dropped when they arrive.
void TForm1::dxBarButton11Click()
{
    QString error;
    if (!DiscoverySession()->Clear(&error))
        Seams::Critical(this, error);
    dxBarButton44->setEnabled(false);
    dxBarButton45->setEnabled(false);
}

void TForm1::TreeView1Click()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    const bool folder = NodeLevel(item) >= 1;
    dxBarButton44->setEnabled(folder);
    dxBarButton45->setEnabled(folder);
}

void TForm1::dxBarButton44Click()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    OpenResource(NodeResource(NodePath(item)), u"Folder is not accessible"_s);
}

void TForm1::dxBarButton45Click()
{
    if (!m_form2)
        return;
    m_form2->PropertiesMode = TForm2::Mode::AddFoundFolder;
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    const QStringList path = NodePath(item);
    m_form2->Pages->setCurrentWidget(m_form2->NewEditTask);
    m_form2->cxTextEdit1->setText(NodeFavoriteTitle(path));
    m_form2->cxTextEdit2->setText(NodeResource(path));
    ShowProperties(int(TForm2::Mode::AddFoundFolder));
}
