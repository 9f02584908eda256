// The navigation bar: its groups and items, and the handlers that switch pages.
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/favoritespage.h"
#include "ui/findfilespage.h"
#include "ui/findfolderspage.h"
#include "ui/groupstab.h"
#include "ui/historypage.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/optionspage.h"
#include "ui/presetspage.h"
#include "ui/seams.h"
#include "ui/statisticspage.h"
#include "ui/taskstab.h"

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QIcon GroupIcon(bool shown)
{
    return shown ? ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon) : ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
}

} // namespace

void MainWindow::BuildNavBar()
{
    navBar = new NavBar(this);
    navBar->setMinimumWidth(150);
    navBar->setMaximumWidth(220);

    FavoritesGroup = navBar->AddGroup(u"FavoritesGroup"_s, u"Favorites"_s, false);
    connect(FavoritesGroup, &NavBarGroup::ItemClicked, this, &MainWindow::FavoritesClick);

    ScannerGroup = navBar->AddGroup(u"ScannerGroup"_s, u"Scanner"_s, true);
    findFoldersItem =
        ScannerGroup->AddItem(u"findFoldersItem"_s, u"Find folders"_s,
                              ThemeIcon({u"folder-remote"_s, u"network-workgroup"_s}, QStyle::SP_DriveNetIcon),
                              tr("Scan a range of addresses for hosts and their shared folders"));
    findFilesItem =
        ScannerGroup->AddItem(u"findFilesItem"_s, u"Find files"_s,
                              ThemeIcon({u"system-search"_s, u"edit-find"_s}, QStyle::SP_FileDialogContentsView),
                              tr("Search the shares of a range for files by name"));
    connect(findFoldersItem, &QAbstractButton::clicked, this, &MainWindow::showFindFolders);
    connect(findFilesItem, &QAbstractButton::clicked, this, &MainWindow::showFindFiles);

    TasksGroup = navBar->AddGroup(u"TasksGroup"_s, u"Tasks"_s, true);
    statisticsItem = TasksGroup->AddItem(
        u"statisticsItem"_s, u"Statictics"_s,
        ThemeIcon({u"x-office-spreadsheet"_s, u"office-chart-bar"_s}, QStyle::SP_FileDialogDetailedView),
        tr("Last and next check of every task"));
    historyItem = TasksGroup->AddItem(
        u"historyItem"_s, u"History"_s,
        ThemeIcon({u"document-open-recent"_s, u"appointment-soon"_s}, QStyle::SP_FileDialogInfoView),
        tr("What the scheduled checks found"));
    connect(statisticsItem, &QAbstractButton::clicked, this, &MainWindow::showStatistics);
    connect(historyItem, &QAbstractButton::clicked, this, &MainWindow::showHistory);

    ConfigureGroup = navBar->AddGroup(u"ConfigureGroup"_s, u"Configure"_s, true);
    presetsItem = ConfigureGroup->AddItem(
        u"presetsItem"_s, u"Presets"_s,
        ThemeIcon({u"preferences-other"_s, u"document-properties"_s}, QStyle::SP_FileDialogListView),
        tr("Favorite groups, tasks and scanner settings"));
    optionsItem =
        ConfigureGroup->AddItem(u"optionsItem"_s, u"Options"_s,
                                ThemeIcon({u"preferences-system"_s, u"emblem-system"_s}, QStyle::SP_ComputerIcon),
                                tr("Start, history and notification settings"));
    connect(presetsItem, &QAbstractButton::clicked, this, &MainWindow::showPresets);
    connect(optionsItem, &QAbstractButton::clicked, this, &MainWindow::showOptionsPage);
}

void MainWindow::ShowFavoritesNavigation()
{
    m_shownGroup.clear();
    LoadGroups();
}

// One item per group in list order; the Groups tab lists the same names. The group shown before stays shown (and
// selected, so that the shown group is always the selected item's); when it is gone, the first group is shown.
void MainWindow::LoadGroups()
{
    FavoritesGroup->ClearItems();
    const QStringList& names = m_state->Groups.Names();
    Presets->Groups().ShowGroups(names);
    for (int i = 0; i < names.size(); ++i)
        FavoritesGroup->AddItem(u"FavoritesItem%1"_s.arg(i), names.at(i), GroupIcon(false),
                                tr("Show the favorites of \"%1\"").arg(names.at(i)));
    groupCountTick();
    if (names.isEmpty())
        return;
    const int shown = m_state->Groups.IndexOf(m_shownGroup);
    ShowGroup(names.at(shown >= 0 ? shown : 0));
}

void MainWindow::ShowGroup(const QString& name)
{
    const int position = m_state->Groups.Names().indexOf(name);
    m_shownGroup = name;
    FavoritesGroup->Select(position);
    Favorites->ShowGroup(name);
    const QList<QAbstractButton*> items = FavoritesGroup->Items();
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setIcon(GroupIcon(m_state->Groups.Names().value(i) == name));
    if (pageStack->currentWidget() == Favorites)
        navBar->SetCurrentItem(FavoritesGroup->SelectedItem());
}

// The caption of each group: its name, and while some of its favorites hold new files, their number.
void MainWindow::groupCountTick()
{
    if (m_state->ExitRequested) {
        groupCountTimer->stop();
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

void MainWindow::FavoritesClick(int index)
{
    m_activity->ClearFinished();
    const QString name = m_state->Groups.Names().value(index);
    ShowGroup(name);
    Favorites->DisableCommands();
    ShowPage(Favorites, FavoritesGroup->SelectedItem());
}

void MainWindow::showPresets()
{
    m_activity->ClearFinished();
    ShowPage(Presets, presetsItem);
    Presets->Tasks().ShowTask(0);
    if (!FavoritesGroup->Items().isEmpty())
        Presets->Groups().SelectGroup(0);
}

void MainWindow::showFindFolders()
{
    m_activity->ClearFinished();
    ShowPage(SearchFolders, findFoldersItem);
}

void MainWindow::showOptionsPage()
{
    m_activity->ClearFinished();
    ShowPage(Options, optionsItem);
}

void MainWindow::showStatistics()
{
    m_activity->ClearFinished();
    Statistics->Fill();
    ShowPage(Statistics, statisticsItem);
}

void MainWindow::showHistory()
{
    m_activity->ClearFinished();
    ShowPage(History, historyItem);
}

void MainWindow::showFindFiles()
{
    m_activity->ClearFinished();
    ShowPage(SearchFiles, findFilesItem);
    SearchFiles->FocusList();
}

void MainWindow::showGroups()
{
    m_activity->ClearFinished();
    ShowPage(Presets, presetsItem);
    Presets->Tasks().ShowTask(0);
    Presets->ShowTab(PresetsPage::Tab::Groups);
    if (!FavoritesGroup->Items().isEmpty())
        Presets->Groups().SelectGroup(0);
}

void MainWindow::showTasks()
{
    m_activity->ClearFinished();
    ShowPage(Presets, presetsItem);
    Presets->Tasks().ShowTask(0);
    Presets->ShowTab(PresetsPage::Tab::Tasks);
}

void MainWindow::showScanner()
{
    m_activity->ClearFinished();
    ShowPage(Presets, presetsItem);
    Presets->ShowTab(PresetsPage::Tab::Scanner);
}
