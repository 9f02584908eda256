// The navigation bar, the page area and the group items: which page shows and which group.
#include "ui/navigation.h"

#include "monitor/history.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/favoritespage.h"
#include "ui/findfilespage.h"
#include "ui/findfolderspage.h"
#include "ui/foundpage.h"
#include "ui/groupstab.h"
#include "ui/historypage.h"
#include "ui/icons.h"
#include "ui/navbar.h"
#include "ui/optionspage.h"
#include "ui/pageshell.h"
#include "ui/presetspage.h"
#include "ui/scannertab.h"
#include "ui/statisticspage.h"
#include "ui/taskstab.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The open-folder icon marks the group shown on the Favorites page, the closed folder every other
// group.
QIcon GroupIcon(bool shown)
{
    return shown ? ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon) : ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
}

} // namespace

Navigation::Navigation(QWidget& window, PageShell& shell)
    : QObject(&window), m_shell(shell), m_state(shell.State()), m_activity(shell.CurrentActivity())
{
    // Order matters: BuildBar fills m_items, whose buttons BuildPages connects to, so the bar is
    // built first. The timer is only created here, not started; CountTimer hands it out.
    m_bar = new NavBar(&window);
    m_stack = new QStackedWidget(&window);
    m_stack->setObjectName(u"pageStack"_s);
    BuildBar();
    BuildPages();
    m_countTimer = new QTimer(this);
    m_countTimer->setObjectName(u"groupCountTimer"_s);
    m_countTimer->setInterval(1000);
    connect(m_countTimer, &QTimer::timeout, this, &Navigation::groupCountTick);
}

void Navigation::BuildBar()
{
    // These limits bound NavBar's caption-driven sizeHint.
    m_bar->setMinimumWidth(150);
    m_bar->setMaximumWidth(220);

    // The Favorites group cannot fold; its items come from LoadGroups, one per group name.
    m_favoritesGroup = m_bar->AddGroup(u"FavoritesGroup"_s, u"Favorites"_s, false);
    connect(m_favoritesGroup, &NavBarGroup::ItemClicked, this, &Navigation::FavoritesClick);

    // One entry of a fixed group: the place it leads to, the object name, caption, icon, tool tip
    // and an optional key.
    struct Item
    {
        Place place;
        QString name;
        QString caption;
        QIcon icon;
        QString hint;
        QKeySequence key = {};
    };
    const auto addItems = [this](NavBarGroup* group, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            QString hint = item.hint;
            // The key's native text follows the hint in brackets, e.g. the Statistics item's tip
            // ends with the text of Ctrl+T in parentheses.
            if (!item.key.isEmpty())
                hint += u" ("_s + item.key.toString(QKeySequence::NativeText) + u')';
            QAbstractButton* button = group->AddItem(item.name, item.caption, item.icon, hint);
            // m_items maps each place to its button; Show and BuildPages look the buttons up here.
            m_items[item.place] = button;
            // Each click leads to Show with its own place, captured by value.
            connect(button, &QAbstractButton::clicked, this, [this, place = item.place] { Show(place); });
            // The key clicks the item, so it does all a click does (the Range boxes filled, the focus set).
            if (!item.key.isEmpty()) {
                // Parented to the window, so the key works wherever the focus is in that window.
                auto* shortcut = new QShortcut(item.key, m_bar->window());
                shortcut->setObjectName(item.name + u"Key"_s);
                connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
            }
        }
    };
    m_scannerGroup = m_bar->AddGroup(u"ScannerGroup"_s, u"Scanner"_s, true);
    addItems(m_scannerGroup,
             {{Place::FindFolders, u"findFoldersItem"_s, u"Find folders"_s,
               ThemeIcon({u"folder-remote"_s, u"network-workgroup"_s}, QStyle::SP_DriveNetIcon),
               tr("Scan a range of addresses for hosts and their shared folders"),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
              {Place::FindFiles, u"findFilesItem"_s, u"Find files"_s,
               ThemeIcon({u"system-search"_s, u"edit-find"_s}, QStyle::SP_FileDialogContentsView),
               tr("Search the shares of a range for files by name"), QKeySequence(QKeySequence::Find)}});
    m_tasksGroup = m_bar->AddGroup(u"TasksGroup"_s, u"Tasks"_s, true);
    addItems(m_tasksGroup,
             {{Place::Statistics, u"statisticsItem"_s, u"Statictics"_s,
               ThemeIcon({u"x-office-spreadsheet"_s, u"office-chart-bar"_s}, QStyle::SP_FileDialogDetailedView),
               tr("Last and next check of every task"), QKeySequence(Qt::CTRL | Qt::Key_T)},
              {Place::History, u"historyItem"_s, u"History"_s,
               ThemeIcon({u"document-open-recent"_s, u"appointment-soon"_s}, QStyle::SP_FileDialogInfoView),
               tr("What the scheduled checks found"), QKeySequence(Qt::CTRL | Qt::Key_H)}});
    m_configureGroup = m_bar->AddGroup(u"ConfigureGroup"_s, u"Configure"_s, true);
    addItems(m_configureGroup,
             {{Place::Presets, u"presetsItem"_s, u"Presets"_s,
               ThemeIcon({u"preferences-other"_s, u"document-properties"_s}, QStyle::SP_FileDialogListView),
               tr("Favorite groups, tasks and scanner settings"), QKeySequence(Qt::CTRL | Qt::Key_P)},
              {Place::Options, u"optionsItem"_s, u"Options"_s,
               ThemeIcon({u"preferences-system"_s, u"emblem-system"_s}, QStyle::SP_ComputerIcon),
               tr("Start, history and notification settings")}});
}

void Navigation::BuildPages()
{
    // In the order of their indexes.
    m_pages.favorites = new FavoritesPage(m_shell);
    m_pages.presets = new PresetsPage(m_shell);
    m_pages.findFolders = new FindFoldersPage(m_shell);
    m_pages.found = new FoundPage(m_shell);
    m_pages.findFiles = new FindFilesPage(m_shell);
    m_pages.history = new HistoryPage(m_shell);
    m_pages.options = new OptionsPage(m_shell);
    m_pages.statistics = new StatisticsPage(m_shell);
    // Adding in this order makes the stack's indexes follow PageSet's field order.
    for (QWidget* page :
         std::initializer_list<QWidget*>{m_pages.favorites, m_pages.presets, m_pages.findFolders, m_pages.found,
                                         m_pages.findFiles, m_pages.history, m_pages.options, m_pages.statistics})
        m_stack->addWidget(page);

    FavoritesPage* favorites = m_pages.favorites;
    connect(favorites, &FavoritesPage::groupShowRequested, this, &Navigation::ShowGroup);
    // New files reported by the Favorites page go to the Found page, which is then shown with no
    // bar item marked current.
    connect(favorites, &FavoritesPage::newFilesShown, this, [this](const QStringList& entries) {
        m_pages.found->ShowFiles(entries);
        ShowPage(m_pages.found);
    });
    GroupsTab* groups = &m_pages.presets->Groups();
    // After a group edit the bar items and the Groups tab are rebuilt, which drops the tab's
    // selection, so the edited row is selected again afterwards.
    connect(groups, &GroupsTab::groupsChanged, this, [this, groups](int row) {
        LoadGroups();
        groups->SelectGroup(row);
    });
    connect(&m_pages.presets->Tasks(), &TasksTab::taskNamesChanged, favorites, &FavoritesPage::ShowTaskNames);

    // The Range boxes of the Find pages offer the Scanner tab's ranges: read again when the page is reached,
    // following an edit of the list once filled.
    ScannerTab* scanner = &m_pages.presets->Scanner();
    // Made after the item's own click-to-Show connection, so Qt runs it second: the page is shown
    // first, then its Range box is filled from the Scanner tab.
    connect(m_items[Place::FindFolders], &QAbstractButton::clicked, this,
            [this, scanner] { scanner->FillRangeBox(m_pages.findFolders->RangeChoice(), false); });
    connect(m_items[Place::FindFiles], &QAbstractButton::clicked, this,
            [this, scanner] { scanner->FillRangeBox(m_pages.findFiles->RangeChoice(), false); });
    // After a range list edit only boxes already filled (count above 0) are refilled; an empty box
    // waits until its page is reached.
    connect(scanner, &ScannerTab::rangesChanged, this, [this, scanner] {
        for (QComboBox* box : {m_pages.findFolders->RangeChoice(), m_pages.findFiles->RangeChoice()}) {
            if (box->count() > 0)
                scanner->FillRangeBox(box, true);
        }
    });
}

void Navigation::RestoreExpanded(const WindowPosition& position)
{
    // The Favorites group is not restored or stored: it cannot fold.
    m_scannerGroup->SetExpanded(position.ScannerExpanded);
    m_tasksGroup->SetExpanded(position.TasksExpanded);
    m_configureGroup->SetExpanded(position.ConfigureExpanded);
}

void Navigation::StoreExpanded(WindowPosition& position) const
{
    position.ScannerExpanded = m_scannerGroup->Expanded();
    position.TasksExpanded = m_tasksGroup->Expanded();
    position.ConfigureExpanded = m_configureGroup->Expanded();
}

void Navigation::ShowStart()
{
    // The tasks are listed and the Groups tab chosen before the Favorites page shows; the shown
    // group is forgotten before LoadGroups rebuilds the items and shows a group.
    m_pages.presets->Tasks().ShowTasks();
    m_pages.presets->ShowTab(PresetsPage::Tab::Groups);
    ShowPage(m_pages.favorites);
    m_shownGroup.clear();
    LoadGroups();
}

void Navigation::ShowPage(QWidget* page, QAbstractButton* item)
{
    m_stack->setCurrentWidget(page);
    // A null item leaves no bar item marked current, as for the Found page.
    m_bar->SetCurrentItem(item);
}

int Navigation::SelectedGroup() const
{
    // -1 when no group item is checked.
    return m_favoritesGroup->SelectedIndex();
}

void Navigation::GroupRenamed(const QString& oldName, const QString& newName)
{
    // Only a rename of the shown group moves m_shownGroup; other renames leave it as it is.
    if (!oldName.isEmpty() && m_shownGroup == oldName)
        m_shownGroup = newName;
}

// One item per group in list order; the Groups tab lists the same names. The group shown before stays shown (and
// selected, so that the shown group is always the selected item's); when it is gone, the first group is shown.
void Navigation::LoadGroups()
{
    // The items are cleared and rebuilt, so their selection is lost; the ShowGroup call at the end
    // selects one again.
    m_favoritesGroup->ClearItems();
    const QStringList& names = m_state.Groups.Names();
    m_pages.presets->Groups().ShowGroups(names);
    // Object names carry the list position, e.g. the third group's item is FavoritesItem2.
    for (int i = 0; i < names.size(); ++i)
        m_favoritesGroup->AddItem(u"FavoritesItem%1"_s.arg(i), names.at(i), GroupIcon(false),
                                  tr("Show the favorites of \"%1\"").arg(names.at(i)));
    // Run at once so the new items show their counts without waiting up to a second for the timer.
    groupCountTick();
    // With no groups there is nothing to select, and m_shownGroup keeps its value.
    if (names.isEmpty())
        return;
    const int shown = m_state.Groups.IndexOf(m_shownGroup);
    // A shown group no longer in the list (IndexOf negative) falls back to position 0.
    ShowGroup(names.at(shown >= 0 ? shown : 0));
}

void Navigation::ShowGroup(const QString& name)
{
    // -1 when the name is not in the list; Select then leaves the selection as it was, while the
    // Favorites page is still given the name.
    const int position = m_state.Groups.Names().indexOf(name);
    m_shownGroup = name;
    m_favoritesGroup->Select(position);
    m_pages.favorites->ShowGroup(name);
    const QList<QAbstractButton*> items = m_favoritesGroup->Items();
    // Every item's icon is set again so that only the item whose name matches shows the open
    // folder.
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setIcon(GroupIcon(m_state.Groups.Names().value(i) == name));
    // The current marker follows the selection only while the Favorites page is up; otherwise
    // another page's item stays current.
    if (m_stack->currentWidget() == m_pages.favorites)
        m_bar->SetCurrentItem(m_favoritesGroup->SelectedItem());
}

// The caption of each group: its name, and while some of its favorites hold new files, their number.
void Navigation::groupCountTick()
{
    // Once exit is requested the timer stops itself and no caption is touched again.
    if (m_state.ExitRequested) {
        m_countTimer->stop();
        return;
    }
    const QStringList& names = m_state.Groups.Names();
    const QList<int> counts = GroupNewCounts(m_state.Groups);
    const QList<QAbstractButton*> items = m_favoritesGroup->Items();
    // Bounded by both lists, so a name without an item, or the reverse, is skipped;
    // counts.value(i) gives 0 for a position the count list lacks.
    for (int i = 0; i < names.size() && i < items.size(); ++i) {
        const QString caption = GroupCaption(names.at(i), counts.value(i));
        // Set only on a change, so an unchanged caption causes no relayout each second.
        if (items.at(i)->text() != caption) {
            items.at(i)->setText(caption);
            items.at(i)->setAccessibleName(caption);
        }
    }
}

void Navigation::FavoritesClick(int index)
{
    // Finished activity is cleared on every navigation, as in Show.
    m_activity.ClearFinished();
    // QStringList::value gives an empty string for an index outside the list instead of failing.
    const QString name = m_state.Groups.Names().value(index);
    ShowGroup(name);
    // Commands are disabled after the group is shown; then the page is shown with the clicked item
    // marked current.
    m_pages.favorites->DisableCommands();
    ShowPage(m_pages.favorites, m_favoritesGroup->SelectedItem());
}

void Navigation::Show(Place place)
{
    m_activity.ClearFinished();
    const PageSet& p = m_pages;
    QWidget* page = nullptr;
    switch (place) {
    // Groups, Tasks and Scanner are tabs of the Presets page, so all four places lead to it.
    case Place::Presets:
    case Place::Groups:
    case Place::Tasks:
    case Place::Scanner:
        page = p.presets;
        break;
    case Place::FindFolders:
        page = p.findFolders;
        break;
    case Place::FindFiles:
        page = p.findFiles;
        break;
    case Place::Statistics:
        // The statistics are filled again each time the page is reached.
        p.statistics->Fill();
        page = p.statistics;
        break;
    case Place::History:
        page = p.history;
        break;
    case Place::Options:
        page = p.options;
        break;
    }
    // For the tab places, which have no bar item, the Presets item is marked current.
    ShowPage(page, page == p.presets ? m_items[Place::Presets] : m_items[place]);
    // The Presets page comes with the first task and, but for the Scanner tab, the first group chosen.
    if (place == Place::Presets || place == Place::Groups || place == Place::Tasks)
        p.presets->Tasks().ShowTask(0);
    // Plain Presets leaves the page on whichever tab it last showed.
    if (place == Place::Groups)
        p.presets->ShowTab(PresetsPage::Tab::Groups);
    else if (place == Place::Tasks)
        p.presets->ShowTab(PresetsPage::Tab::Tasks);
    else if (place == Place::Scanner)
        p.presets->ShowTab(PresetsPage::Tab::Scanner);
    // The first group is selected in the Groups tab only when at least one group item exists.
    if ((place == Place::Presets || place == Place::Groups) && !m_favoritesGroup->Items().isEmpty())
        p.presets->Groups().SelectGroup(0);
    // Focus moves to the Find files list whenever that page is reached, by click or by key.
    if (place == Place::FindFiles)
        p.findFiles->FocusList();
}
