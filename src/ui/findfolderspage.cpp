// The Find folders page: the discovery tree and its toolbar.
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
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

void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const TreeNodes& nodes, int level, const QIcon (&icons)[3])
{
    for (const TreeNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, node.text);
        item->setIcon(0, icons[LevelImage(level)]);
        item->setData(0, Qt::UserRole, LevelImage(level));
        AddNodes(item, tree, node.children, level + 1, icons);
    }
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

    Pages::SetEmptyHint(TreeView1,
                        tr("Choose a range of addresses and press Scan to find the hosts and their shared folders."));
    Pages::PageLayout(SearchFolders, FoldersToolBar)->addWidget(TreeView1);
    return SearchFolders;
}

void TForm1::ShowDiscoveryTree()
{
    TreeView1->clear();
    const QIcon icons[3] = {LevelIcon(0), LevelIcon(1), LevelIcon(2)};
    AddNodes(nullptr, TreeView1, m_state->DiscoveryTree, 0, icons);
}
