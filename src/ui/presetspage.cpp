// The Presets page: its three tabs, and the Groups tab.
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/properties.h"
#include "ui/scannertab.h"
#include "ui/seams.h"
#include "ui/traycontrol.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* MainWindow::BuildPresetsPage()
{
    Presets = Pages::MakePage(u"Presets"_s, u"Presets"_s);
    PagePresets = new QTabWidget(Presets);
    PagePresets->setObjectName(u"PagePresets"_s);
    PagePresets->setAccessibleName(u"Presets"_s);
    PagePresets->setDocumentMode(true);
    PagePresets->addTab(BuildGroupsTab(), ThemeIcon(u"folder"_s, QStyle::SP_DirIcon), u"Groups"_s);
    PagePresets->addTab(BuildTasksTab(), ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload), u"Tasks"_s);
    PagePresets->addTab(Scanner, ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon), u"Scanner"_s);
    auto* layout = new QVBoxLayout(Presets);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(PagePresets);
    return Presets;
}

QWidget* MainWindow::BuildGroupsTab()
{
    groupsTab = Pages::MakePage(u"groupsTab"_s, u"Groups"_s);
    GroupsToolBar = MakeToolBar(u"GroupsToolBar"_s, groupsTab);
    addGroupAction = MakeAction(u"addGroupAction"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                                tr("Add a group"));
    renameGroupAction = MakeAction(u"renameGroupAction"_s, u"Rename"_s,
                                   ThemeIcon({u"edit-rename"_s, u"document-edit"_s}, QStyle::SP_FileDialogDetailedView),
                                   tr("Rename the selected group"));
    deleteGroupAction = MakeAction(u"deleteGroupAction"_s, u"Delete"_s,
                                   ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                                   tr("Delete the selected group"));
    groupUpAction = MakeAction(u"groupUpAction"_s, u"Up"_s, ThemeIcon(u"go-up"_s, QStyle::SP_ArrowUp),
                               tr("Move the selected group up"));
    groupDownAction = MakeAction(u"groupDownAction"_s, u"Down"_s, ThemeIcon(u"go-down"_s, QStyle::SP_ArrowDown),
                                 tr("Move the selected group down"));
    GroupsToolBar->addActions({addGroupAction, renameGroupAction, deleteGroupAction, groupUpAction, groupDownAction});
    connect(addGroupAction, &QAction::triggered, this, &MainWindow::addGroup);
    connect(renameGroupAction, &QAction::triggered, this, &MainWindow::renameGroup);
    connect(deleteGroupAction, &QAction::triggered, this, &MainWindow::deleteGroup);
    connect(groupUpAction, &QAction::triggered, this, &MainWindow::moveGroupUp);
    connect(groupDownAction, &QAction::triggered, this, &MainWindow::moveGroupDown);

    ListGroups = new QListWidget(groupsTab);
    ListGroups->setObjectName(u"ListGroups"_s);
    ListGroups->setAccessibleName(u"Groups"_s);
    ListGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    Pages::PageLayout(groupsTab, GroupsToolBar)->addWidget(ListGroups);
    return groupsTab;
}

void MainWindow::addGroup()
{
    if (m_properties)
        m_properties->NewGroup();
}

void MainWindow::renameGroup()
{
    if (m_properties && ListGroups->currentRow() >= 0)
        m_properties->RenameGroup(ListGroups->currentRow());
}

void MainWindow::deleteGroup()
{
    const int position = ListGroups->currentRow();
    if (m_state->Groups.Count() <= 1 || position < 0)
        return;
    if (!Seams::AskYesNo(u"Warning!"_s, u"Are you sure you want to delete group?"_s))
        return;
    QString message;
    const bool done = m_state->Groups.DeleteGroup(position, &message);
    ShowError(message);
    if (!done)
        return;
    LoadGroups();
    ListGroups->setCurrentRow(0);
    m_tray->RebuildMenu();
}

void MainWindow::moveGroupUp()
{
    MoveGroup(-1);
}

void MainWindow::moveGroupDown()
{
    MoveGroup(+1);
}

void MainWindow::MoveGroup(int step)
{
    const int position = ListGroups->currentRow();
    FavoriteGroups& groups = m_state->Groups;
    QString message;
    const bool done = step < 0 ? groups.MoveGroupUp(position, &message) : groups.MoveGroupDown(position, &message);
    ShowError(message);
    if (!done)
        return;
    LoadGroups();
    ListGroups->setCurrentRow(position + step);
    m_tray->RebuildMenu();
}
