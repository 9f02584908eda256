// The navigation bar: its groups and items, and the handlers that switch pages.
#include "discovery/reachability.h"
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QIcon GroupIcon(bool shown)
{
    return shown ? ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon) : ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
}

} // namespace

void TForm1::BuildNavBar()
{
    NavBar1 = new NavBar(this);
    NavBar1->setMinimumWidth(150);
    NavBar1->setMaximumWidth(220);

    FavoritesGroup = NavBar1->AddGroup(u"FavoritesGroup"_s, u"Favorites"_s, false);
    connect(FavoritesGroup, &NavBarGroup::ItemClicked, this, &TForm1::FavoritesClick);

    ScannerGroup = NavBar1->AddGroup(u"ScannerGroup"_s, u"Scanner"_s, true);
    NavBar1Item2 =
        ScannerGroup->AddItem(u"NavBar1Item2"_s, u"Find folders"_s,
                              ThemeIcon({u"folder-remote"_s, u"network-workgroup"_s}, QStyle::SP_DriveNetIcon),
                              tr("Scan a range of addresses for hosts and their shared folders"));
    NavBar1Item10 =
        ScannerGroup->AddItem(u"NavBar1Item10"_s, u"Find files"_s,
                              ThemeIcon({u"system-search"_s, u"edit-find"_s}, QStyle::SP_FileDialogContentsView),
                              tr("Search the shares of a range for files by name"));
    connect(NavBar1Item2, &QAbstractButton::clicked, this, &TForm1::NavBar1Item2Click);
    connect(NavBar1Item10, &QAbstractButton::clicked, this, &TForm1::NavBar1Item10Click);

    TasksGroup = NavBar1->AddGroup(u"TasksGroup"_s, u"Tasks"_s, true);
    NavBar1Item8 = TasksGroup->AddItem(
        u"NavBar1Item8"_s, u"Statictics"_s,
        ThemeIcon({u"x-office-spreadsheet"_s, u"office-chart-bar"_s}, QStyle::SP_FileDialogDetailedView),
        tr("Last and next check of every task"));
    NavBar1Item9 = TasksGroup->AddItem(
        u"NavBar1Item9"_s, u"History"_s,
        ThemeIcon({u"document-open-recent"_s, u"appointment-soon"_s}, QStyle::SP_FileDialogInfoView),
        tr("What the scheduled checks found"));
    connect(NavBar1Item8, &QAbstractButton::clicked, this, &TForm1::NavBar1Item8Click);
    connect(NavBar1Item9, &QAbstractButton::clicked, this, &TForm1::NavBar1Item9Click);

    ConfigureGroup = NavBar1->AddGroup(u"ConfigureGroup"_s, u"Configure"_s, true);
    NavBar1Item1 = ConfigureGroup->AddItem(
        u"NavBar1Item1"_s, u"Presets"_s,
        ThemeIcon({u"preferences-other"_s, u"document-properties"_s}, QStyle::SP_FileDialogListView),
        tr("Favorite groups, tasks and scanner settings"));
    NavBar1Item7 =
        ConfigureGroup->AddItem(u"NavBar1Item7"_s, u"Options"_s,
                                ThemeIcon({u"preferences-system"_s, u"emblem-system"_s}, QStyle::SP_ComputerIcon),
                                tr("Start, history and notification settings"));
    connect(NavBar1Item1, &QAbstractButton::clicked, this, &TForm1::NavBar1Item1Click);
    connect(NavBar1Item7, &QAbstractButton::clicked, this, &TForm1::NavBar1Item7Click);
}

void TForm1::ShowFavoritesNavigation()
{
    m_shownGroup.clear();
    LoadGroups();
}

// One item per group in list order; ListGroups lists the same names. The group shown before stays shown (and
// selected, so that the shown group is always the selected item's); when it is gone, the first group is shown.
void TForm1::LoadGroups()
{
    FavoritesGroup->ClearItems();
    ListGroups->clear();
    const QStringList& names = m_state->Groups.Names();
    for (int i = 0; i < names.size(); ++i) {
        FavoritesGroup->AddItem(u"FavoritesItem%1"_s.arg(i), names.at(i), GroupIcon(false),
                                tr("Show the favorites of \"%1\"").arg(names.at(i)));
        ListGroups->addItem(names.at(i));
    }
    Timer2Timer();
    if (names.isEmpty())
        return;
    const int shown = m_state->Groups.IndexOf(m_shownGroup);
    ShowGroup(names.at(shown >= 0 ? shown : 0));
}

void TForm1::ShowGroup(const QString& name)
{
    ListView1->clear();
    const int position = m_state->Groups.Names().indexOf(name);
    m_shownGroup = name;
    FavoritesGroup->Select(position);
    if (const TMyListView* view = m_state->Groups.GroupView(name)) {
        const QIcon share = ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon);
        const QIcon ftp = ThemeIcon(u"network-server"_s, QStyle::SP_ComputerIcon);
        QList<QTreeWidgetItem*> rows;
        for (const Favorite& favorite : view->Items()) {
            auto* row = new QTreeWidgetItem({favorite.Title, favorite.NewCount(), favorite.TaskName()});
            row->setData(0, Qt::UserRole, QVariant::fromValue(favorite.Id));
            row->setIcon(0, IsFtpAddress(favorite.Folder()) ? ftp : share);
            row->setToolTip(0, favorite.Folder());
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            // Like unread mail: a favorite with new files stands out.
            if (favorite.NewCount() != u"0"_s) {
                QFont bold = ListView1->font();
                bold.setBold(true);
                for (int column = 0; column < 3; ++column)
                    row->setFont(column, bold);
            }
            rows.append(row);
        }
        ListView1->addTopLevelItems(rows);
    }
    const QList<QAbstractButton*> items = FavoritesGroup->Items();
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setIcon(GroupIcon(m_state->Groups.Names().value(i) == name));
    if (PageControl1->currentWidget() == Favorites)
        NavBar1->SetCurrentItem(FavoritesGroup->SelectedItem());
}

// The caption of each group: its name, and while some of its favorites hold new files, their number.
void TForm1::Timer2Timer()
{
    if (m_state->ExitRequested) {
        Timer2->stop();
        return;
    }
    const QStringList& names = m_state->Groups.Names();
    const QList<int> counts = GroupNewCounts(m_state->Groups);
    const QList<QAbstractButton*> items = FavoritesGroup->Items();
    for (int i = 0; i < names.size() && i < items.size(); ++i) {
        const QString caption = GroupCaption(names.at(i), counts.value(i));
        if (items.at(i)->text() != caption) {
            items.at(i)->setText(caption);
            items.at(i)->setAccessibleName(caption);
        }
    }
}

void TForm1::FavoritesClick(int index)
{
    ResetFinishedStatus();
    const QString name = m_state->Groups.Names().value(index);
    ShowGroup(name);
    DisableFavoriteCommands();
    ShowPage(Favorites, FavoritesGroup->SelectedItem());
}

void TForm1::NavBar1Item1Click()
{
    ResetFinishedStatus();
    ShowPage(Presets, NavBar1Item1);
    if (ListTasks->count() > 0)
        ShowTask(0);
    if (!FavoritesGroup->Items().isEmpty() && ListGroups->count() > 0)
        ListGroups->setCurrentRow(0);
}

void TForm1::NavBar1Item2Click()
{
    ResetFinishedStatus();
    ShowPage(SearchFolders, NavBar1Item2);
}

void TForm1::NavBar1Item7Click()
{
    ResetFinishedStatus();
    ShowPage(Options, NavBar1Item7);
}

void TForm1::NavBar1Item8Click()
{
    ResetFinishedStatus();
    FillStatistics();
    ShowPage(Statistics, NavBar1Item8);
}

void TForm1::NavBar1Item9Click()
{
    ResetFinishedStatus();
    ShowPage(History, NavBar1Item9);
}

void TForm1::NavBar1Item10Click()
{
    ResetFinishedStatus();
    ShowPage(SearchFiles, NavBar1Item10);
    ListFiles->setFocus();
}

void TForm1::dxBarButton28Click()
{
    ResetFinishedStatus();
    ShowPage(Presets, NavBar1Item1);
    if (ListTasks->count() > 0)
        ShowTask(0);
    PagePresets->setCurrentWidget(cxTabSheet6);
    if (!FavoritesGroup->Items().isEmpty() && ListGroups->count() > 0)
        ListGroups->setCurrentRow(0);
}

void TForm1::dxBarButton29Click()
{
    ResetFinishedStatus();
    ShowPage(Presets, NavBar1Item1);
    if (ListTasks->count() > 0)
        ShowTask(0);
    PagePresets->setCurrentWidget(cxTabSheet7);
}

void TForm1::dxBarButton30Click()
{
    ResetFinishedStatus();
    ShowPage(Presets, NavBar1Item1);
    PagePresets->setCurrentWidget(cxTabSheet8);
}
