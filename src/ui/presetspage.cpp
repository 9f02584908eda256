// The Presets page: its three tabs, and the Groups tab.
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/properties.h"
#include "ui/seams.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* TForm1::BuildPresetsPage()
{
    Presets = Pages::MakePage(u"Presets"_s, u"Presets"_s);
    PagePresets = new QTabWidget(Presets);
    PagePresets->setObjectName(u"PagePresets"_s);
    PagePresets->setAccessibleName(u"Presets"_s);
    PagePresets->setDocumentMode(true);
    PagePresets->addTab(BuildGroupsTab(), ThemeIcon(u"folder"_s, QStyle::SP_DirIcon), u"Groups"_s);
    PagePresets->addTab(BuildTasksTab(), ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload), u"Tasks"_s);
    PagePresets->addTab(BuildScannerTab(), ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon), u"Scanner"_s);
    auto* layout = new QVBoxLayout(Presets);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(PagePresets);
    return Presets;
}

QWidget* TForm1::BuildGroupsTab()
{
    cxTabSheet6 = Pages::MakePage(u"cxTabSheet6"_s, u"Groups"_s);
    GroupsToolBar = MakeToolBar(u"GroupsToolBar"_s, cxTabSheet6);
    dxBarButton13 = MakeAction(u"dxBarButton13"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                               tr("Add a group"));
    dxBarButton14 = MakeAction(u"dxBarButton14"_s, u"Rename"_s,
                               ThemeIcon({u"edit-rename"_s, u"document-edit"_s}, QStyle::SP_FileDialogDetailedView),
                               tr("Rename the selected group"));
    dxBarButton15 = MakeAction(u"dxBarButton15"_s, u"Delete"_s,
                               ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                               tr("Delete the selected group"));
    dxBarButton16 = MakeAction(u"dxBarButton16"_s, u"Up"_s, ThemeIcon(u"go-up"_s, QStyle::SP_ArrowUp),
                               tr("Move the selected group up"));
    dxBarButton17 = MakeAction(u"dxBarButton17"_s, u"Down"_s, ThemeIcon(u"go-down"_s, QStyle::SP_ArrowDown),
                               tr("Move the selected group down"));
    GroupsToolBar->addActions({dxBarButton13, dxBarButton14, dxBarButton15, dxBarButton16, dxBarButton17});
    connect(dxBarButton13, &QAction::triggered, this, &TForm1::dxBarButton13Click);
    connect(dxBarButton14, &QAction::triggered, this, &TForm1::dxBarButton14Click);
    connect(dxBarButton15, &QAction::triggered, this, &TForm1::dxBarButton15Click);
    connect(dxBarButton16, &QAction::triggered, this, &TForm1::dxBarButton16Click);
    connect(dxBarButton17, &QAction::triggered, this, &TForm1::dxBarButton17Click);

    ListGroups = new QListWidget(cxTabSheet6);
    ListGroups->setObjectName(u"ListGroups"_s);
    ListGroups->setAccessibleName(u"Groups"_s);
    ListGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    Pages::PageLayout(cxTabSheet6, GroupsToolBar)->addWidget(ListGroups);
    return cxTabSheet6;
}

void TForm1::dxBarButton13Click()
{
    ShowProperties(int(TForm2::Mode::AddGroup));
}

void TForm1::dxBarButton14Click()
{
    if (ListGroups->currentRow() >= 0)
        ShowProperties(int(TForm2::Mode::RenameGroup));
}

bool TForm1::ApplyGroupName(bool rename, const QString& name)
{
    FavoriteGroups& groups = m_state->Groups;
    const int position = ListGroups->currentRow();
    const QString oldName = groups.Names().value(position);
    QString message;
    const bool done = rename ? groups.RenameGroup(position, name, &message) : groups.AddGroup(name, &message);
    if (!message.isEmpty())
        Seams::Information(this, message);
    if (!done)
        return false;
    if (rename && m_shownGroup == oldName)
        m_shownGroup = name;
    LoadGroups();
    ListGroups->setCurrentRow(rename ? position : ListGroups->count() - 1);
    return true;
}

void TForm1::dxBarButton15Click()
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
    BuildTrayMenu();
}

void TForm1::dxBarButton16Click()
{
    MoveGroup(-1);
}

void TForm1::dxBarButton17Click()
{
    MoveGroup(+1);
}

void TForm1::MoveGroup(int step)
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
    BuildTrayMenu();
}
