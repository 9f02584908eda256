/*
 * Lists the favorites of one group in a three-column tree (title, new-file count, task) and
 * enables the toolbar commands from the selection and the program's current activity. Each row
 * keeps its favorite's id in the Qt::UserRole data of column 0. Delete and Open go from the
 * selected row to that id and back to the stored favorite through FindFavorite, so rows rebuilt in
 * between still reach the right favorite. Add and Edit only emit requests for the window. Delete
 * changes the group view in the state, saves its group file, and then removes the matching row
 * from the list.
 */
#include "ui/favoritespage.h"

#include "discovery/reachability.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QHeaderView>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FavoritesPage::FavoritesPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"Favorites"_s);
    setAccessibleName(u"Favorites"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"FavToolBar"_s, this);
    m_add = Pages::MakeAction(this, u"addFavoriteAction"_s, u"Add"_s,
                              ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                              tr("Add a favorite folder to the shown group"));
    m_edit =
        Pages::MakeAction(this, u"editFavoriteAction"_s, u"Edit"_s,
                          ThemeIcon({u"document-edit"_s, u"document-properties"_s}, QStyle::SP_FileDialogDetailedView),
                          tr("Edit the selected favorite"));
    m_delete = Pages::MakeAction(this, u"deleteFavoriteAction"_s, u"Delete"_s,
                                 ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                                 tr("Delete the selected favorite"));
    m_open = Pages::MakeAction(this, u"openFavoriteAction"_s, u"Open in window"_s,
                               ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                               tr("Open the selected favorite's folder in the file manager"));
    m_viewChanged =
        Pages::MakeAction(this, u"viewChangedAction"_s, u"View changed"_s,
                          ThemeIcon({u"document-open-recent"_s, u"view-list-details"_s}, QStyle::SP_FileDialogInfoView),
                          tr("Show the new files of the selected favorite"));
    m_scanNow = Pages::MakeAction(this, u"scanNowAction"_s, u"Scan now"_s,
                                  ThemeIcon(u"view-refresh"_s, QStyle::SP_BrowserReload),
                                  tr("Check the selected favorite for new files now"));
    toolBar->addAction(m_add);
    toolBar->addAction(m_edit);
    toolBar->addAction(m_delete);
    toolBar->addSeparator();
    toolBar->addAction(m_open);
    toolBar->addAction(m_viewChanged);
    toolBar->addSeparator();
    toolBar->addAction(m_scanNow);
    // Only Add stays enabled until a row is selected.
    DisableCommands();

    // A flat, single-selection list of whole rows with no editing and no header sorting, so rows
    // keep the order of the group view's items.
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"favoritesList"_s);
    m_list->setAccessibleName(u"Favorites"_s);
    m_list->setColumnCount(3);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setMinimumSectionSize(50);
    // The header is a full item so that each column can carry an icon and a tooltip as well as its
    // text.
    auto* header = new QTreeWidgetItem;
    header->setText(0, tr("Title"));
    header->setIcon(0, ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon));
    header->setToolTip(0, tr("The favorite's title; the folder shows as its tooltip"));
    header->setText(1, tr("New"));
    header->setIcon(1, ThemeIcon({u"mail-unread"_s, u"emblem-new"_s}, QStyle::SP_FileIcon));
    header->setToolTip(1, tr("New files found since they were last viewed"));
    header->setText(2, tr("Task"));
    header->setIcon(2, ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload));
    header->setToolTip(2, tr("The task that checks the folder"));
    m_list->setHeaderItem(header);
    m_list->setColumnWidth(0, 280);
    m_list->setColumnWidth(1, 50);
    m_list->setColumnWidth(2, 200);

    connect(m_add, &QAction::triggered, this, &FavoritesPage::addFavorite);
    connect(m_edit, &QAction::triggered, this, &FavoritesPage::editFavorite);
    connect(m_delete, &QAction::triggered, this, &FavoritesPage::deleteFavorite);
    connect(m_open, &QAction::triggered, this, &FavoritesPage::openFavorite);
    connect(m_viewChanged, &QAction::triggered, this, &FavoritesPage::viewChanged);
    connect(m_scanNow, &QAction::triggered, this, &FavoritesPage::scanNow);
    // The buttons follow the selection, by mouse and by keyboard alike.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &FavoritesPage::favoriteSelected);
    // A click on the row that is already selected changes no selection, so itemClicked refreshes
    // the commands as well, e.g. after DisableCommands turned them off with the row still
    // selected.
    connect(m_list, &QTreeWidget::itemClicked, this, &FavoritesPage::favoriteSelected);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &FavoritesPage::favoriteActivated);
    Pages::OnReturn(m_list, [this] { favoriteActivated(); });
    // Enter on a row acts like the double click.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        new QShortcut(key, m_list, this, &FavoritesPage::favoriteActivated, Qt::WidgetShortcut);
    // Scan now needs a chosen favorite as well as an idle program.
    connect(&m_shell.CurrentActivity(), &Activity::Changed, this,
            [this](Activity::Kind kind) { m_scanNow->setEnabled(kind == Activity::Kind::Idle && SelectedRow() >= 0); });

    Pages::SetEmptyHint(
        m_list,
        tr("No favorites in this group yet.\nUse Add to watch a shared folder or an FTP folder for new files."));
    Pages::PageLayout(this, toolBar)->addWidget(m_list);
}

// The whole list is rebuilt from the named group's view; an unknown name leaves it empty. The rows
// are made first and added in one call.
void FavoritesPage::ShowGroup(const QString& name)
{
    m_list->clear();
    const TMyListView* view = m_shell.State().Groups.GroupView(name);
    if (!view)
        return;
    const QIcon share = ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon);
    const QIcon ftp = ThemeIcon(u"network-server"_s, QStyle::SP_ComputerIcon);
    QList<QTreeWidgetItem*> rows;
    for (const Favorite& favorite : view->Items()) {
        // The New column shows the favorite's count text as it is stored, and the id goes into
        // column 0's user data as a quint64.
        auto* row = new QTreeWidgetItem({favorite.Title, favorite.NewCount(), favorite.TaskName()});
        row->setData(0, Qt::UserRole, QVariant::fromValue(favorite.Id));
        // The folder text chooses the icon: an FTP address gets the server icon, anything else the
        // share icon.
        row->setIcon(0, IsFtpAddress(favorite.Folder()) ? ftp : share);
        row->setToolTip(0, favorite.Folder());
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Like unread mail: a favorite with new files stands out.
        if (favorite.NewCount() != u"0"_s) {
            QFont bold = m_list->font();
            bold.setBold(true);
            for (int column = 0; column < 3; ++column)
                row->setFont(column, bold);
        }
        rows.append(row);
    }
    m_list->addTopLevelItems(rows);
}

// With single selection, the first selected item is the only one, and its top-level index is the
// row.
int FavoritesPage::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

quint64 FavoritesPage::FavoriteIdAt(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    // A row out of range has no item and gives 0.
    return item ? item->data(0, Qt::UserRole).value<quint64>() : 0;
}

bool FavoritesPage::HasNewFiles(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    // Any New text other than "0", an empty one included, counts as new files.
    return item && item->text(1) != u"0"_s;
}

void FavoritesPage::ShowNewCount(quint64 favoriteId, const QString& newCount)
{
    // A linear search by id that updates only the first matching row. Unlike ShowGroup, it also
    // sets the font back to normal when the count returns to "0".
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (FavoriteIdAt(i) != favoriteId)
            continue;
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        row->setText(1, newCount);
        QFont font = m_list->font();
        font.setBold(newCount != u"0"_s);
        for (int column = 0; column < 3; ++column)
            row->setFont(column, font);
        break;
    }
}

void FavoritesPage::ShowTaskNames()
{
    const FavoriteGroups& groups = m_shell.State().Groups;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        // Rows whose favorite is no longer found keep their old task text.
        if (const auto place = groups.FindFavorite(FavoriteIdAt(i)))
            m_list->topLevelItem(i)->setText(2, place->view->Item(place->row).TaskName());
    }
}

void FavoritesPage::DisableCommands()
{
    for (QAction* action : {m_edit, m_delete, m_open, m_viewChanged, m_scanNow})
        action->setEnabled(false);
}

void FavoritesPage::favoriteSelected()
{
    const int row = SelectedRow();
    const bool selected = row >= 0;
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_open->setEnabled(selected);
    // Scan now also needs the program not busy; afterwards the Activity::Changed handler from the
    // constructor keeps it in step.
    m_scanNow->setEnabled(selected && !m_shell.CurrentActivity().Busy());
    // View changed needs a selected row with new files.
    m_viewChanged->setEnabled(selected && HasNewFiles(row));
}

void FavoritesPage::favoriteActivated()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // A favorite with new files shows them; any other is opened.
    if (!HasNewFiles(row))
        openFavorite();
    else
        viewChanged();
}

void FavoritesPage::addFavorite()
{
    Q_EMIT addRequested();
}

void FavoritesPage::editFavorite()
{
    if (SelectedRow() >= 0)
        Q_EMIT editRequested();
}

void FavoritesPage::deleteFavorite()
{
    const int row = SelectedRow();
    // Nothing happens without rows or without a selection.
    if (m_list->topLevelItemCount() == 0 || row < 0)
        return;
    // The title only feeds the question text; the id is what finds the favorite after the answer.
    const QString title = m_list->topLevelItem(row)->text(0);
    const quint64 id = FavoriteIdAt(row);
    if (!Seams::AskYesNo(u"Warning!"_s, u"Are you sure you want to delete \""_s + title + u"\"?"_s))
        return;
    // Found again by identity: a check may have rebuilt the rows while the question was open.
    ProgramState& state = m_shell.State();
    const std::optional<FavoriteGroups::Place> place = state.Groups.FindFavorite(id);
    if (place) {
        // The favorite is removed from its group view and the group is saved at once; a save error
        // with text is shown, but the view keeps the deletion.
        place->view->Delete(place->row);
        QString error;
        if (!place->view->Save(state.DataDir(), &error) && !error.isEmpty())
            Seams::Critical(this, error);
    }
    // The row is removed by id as well, so it disappears even when the state no longer held the
    // favorite; the commands go off because the selection is gone with it.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (FavoriteIdAt(i) == id) {
            delete m_list->takeTopLevelItem(i);
            break;
        }
    }
    DisableCommands();
    Q_EMIT favoriteDeleted();
}

void FavoritesPage::openFavorite()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The folder opened is the stored one, found by id, and not the tooltip text of the row; the
    // message goes along for a folder that cannot be opened.
    const std::optional<FavoriteGroups::Place> place = m_shell.State().Groups.FindFavorite(FavoriteIdAt(row));
    if (place)
        m_shell.OpenResource(place->view->Item(place->row).Folder(), u"Folder is not accessible"_s);
}
