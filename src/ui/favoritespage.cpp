// The Favorites page: the favorites of the shown group and their toolbar.
#include "app/texts.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/pages.h"
#include "ui/properties.h"
#include "ui/seams.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* MainWindow::BuildFavoritesPage()
{
    Favorites = Pages::MakePage(u"Favorites"_s, u"Favorites"_s);
    FavToolBar = MakeToolBar(u"FavToolBar"_s, Favorites);
    addFavoriteAction =
        MakeAction(u"addFavoriteAction"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                   tr("Add a favorite folder to the shown group"));
    editFavoriteAction =
        MakeAction(u"editFavoriteAction"_s, u"Edit"_s,
                   ThemeIcon({u"document-edit"_s, u"document-properties"_s}, QStyle::SP_FileDialogDetailedView),
                   tr("Edit the selected favorite"));
    deleteFavoriteAction = MakeAction(u"deleteFavoriteAction"_s, u"Delete"_s,
                                      ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                                      tr("Delete the selected favorite"));
    openFavoriteAction =
        MakeAction(u"openFavoriteAction"_s, u"Open in window"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the selected favorite's folder in the file manager"));
    viewChangedAction =
        MakeAction(u"viewChangedAction"_s, u"View changed"_s,
                   ThemeIcon({u"document-open-recent"_s, u"view-list-details"_s}, QStyle::SP_FileDialogInfoView),
                   tr("Show the new files of the selected favorite"));
    scanNowAction =
        MakeAction(u"scanNowAction"_s, u"Scan now"_s, ThemeIcon(u"view-refresh"_s, QStyle::SP_BrowserReload),
                   tr("Check the selected favorite for new files now"));
    FavToolBar->addAction(addFavoriteAction);
    FavToolBar->addAction(editFavoriteAction);
    FavToolBar->addAction(deleteFavoriteAction);
    FavToolBar->addSeparator();
    FavToolBar->addAction(openFavoriteAction);
    FavToolBar->addAction(viewChangedAction);
    FavToolBar->addSeparator();
    FavToolBar->addAction(scanNowAction);
    for (QAction* action :
         {editFavoriteAction, deleteFavoriteAction, openFavoriteAction, viewChangedAction, scanNowAction})
        action->setEnabled(false);

    favoritesList = new QTreeWidget(Favorites);
    favoritesList->setObjectName(u"favoritesList"_s);
    favoritesList->setAccessibleName(u"Favorites"_s);
    favoritesList->setColumnCount(3);
    favoritesList->setRootIsDecorated(false);
    favoritesList->setUniformRowHeights(true);
    favoritesList->setAlternatingRowColors(true);
    favoritesList->setSelectionMode(QAbstractItemView::SingleSelection);
    favoritesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    favoritesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    favoritesList->setSortingEnabled(false);
    favoritesList->header()->setSectionsClickable(false);
    favoritesList->header()->setSectionsMovable(false);
    favoritesList->header()->setMinimumSectionSize(50);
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
    favoritesList->setHeaderItem(header);
    favoritesList->setColumnWidth(0, 280);
    favoritesList->setColumnWidth(1, 50);
    favoritesList->setColumnWidth(2, 200);

    connect(addFavoriteAction, &QAction::triggered, this, &MainWindow::addFavorite);
    connect(editFavoriteAction, &QAction::triggered, this, &MainWindow::editFavorite);
    connect(deleteFavoriteAction, &QAction::triggered, this, &MainWindow::deleteFavorite);
    connect(openFavoriteAction, &QAction::triggered, this, &MainWindow::openFavorite);
    connect(viewChangedAction, &QAction::triggered, this, &MainWindow::viewChanged);
    connect(scanNowAction, &QAction::triggered, this, &MainWindow::scanNow);
    // The buttons follow the selection, by mouse and by keyboard alike.
    connect(favoritesList, &QTreeWidget::itemSelectionChanged, this, &MainWindow::favoriteSelected);
    connect(favoritesList, &QTreeWidget::itemClicked, this, &MainWindow::favoriteSelected);
    connect(favoritesList, &QTreeWidget::itemDoubleClicked, this, &MainWindow::favoriteActivated);
    // Enter on a row acts like the double click.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        new QShortcut(key, favoritesList, this, &MainWindow::favoriteActivated, Qt::WidgetShortcut);

    Pages::SetEmptyHint(
        favoritesList,
        tr("No favorites in this group yet.\nUse Add to watch a shared folder or an FTP folder for new files."));
    Pages::PageLayout(Favorites, FavToolBar)->addWidget(favoritesList);
    return Favorites;
}

int MainWindow::ShownGroupIndex() const
{
    return FavoritesGroup->SelectedIndex();
}

int MainWindow::SelectedFavoriteRow() const
{
    const QList<QTreeWidgetItem*> selected = favoritesList->selectedItems();
    return selected.isEmpty() ? -1 : favoritesList->indexOfTopLevelItem(selected.first());
}

quint64 MainWindow::FavoriteIdAt(int row) const
{
    const QTreeWidgetItem* item = favoritesList->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).value<quint64>() : 0;
}

void MainWindow::DisableFavoriteCommands()
{
    for (QAction* action :
         {editFavoriteAction, deleteFavoriteAction, openFavoriteAction, viewChangedAction, scanNowAction})
        action->setEnabled(false);
}

void MainWindow::ShowError(const QString& text)
{
    if (!text.isEmpty())
        Seams::Critical(this, text);
}

void MainWindow::ShowProperties(int mode)
{
    if (!m_properties)
        return;
    m_properties->PropertiesMode = PropertiesDialog::Mode(mode);
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
}

void MainWindow::favoriteSelected()
{
    const int row = SelectedFavoriteRow();
    const bool selected = row >= 0;
    editFavoriteAction->setEnabled(selected);
    deleteFavoriteAction->setEnabled(selected);
    openFavoriteAction->setEnabled(selected);
    scanNowAction->setEnabled(selected && !m_activity->Busy());
    viewChangedAction->setEnabled(selected && favoritesList->topLevelItem(row)->text(1) != u"0"_s);
}

void MainWindow::favoriteActivated()
{
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    // A favorite with new files shows them; any other is opened.
    if (favoritesList->topLevelItem(row)->text(1) == u"0"_s)
        openFavorite();
    else
        viewChanged();
}

void MainWindow::addFavorite()
{
    ShowProperties(int(PropertiesDialog::Mode::AddFavorite));
}

void MainWindow::editFavorite()
{
    if (SelectedFavoriteRow() >= 0)
        ShowProperties(int(PropertiesDialog::Mode::EditFavorite));
}

void MainWindow::deleteFavorite()
{
    const int row = SelectedFavoriteRow();
    if (favoritesList->topLevelItemCount() == 0 || row < 0)
        return;
    const QString title = favoritesList->topLevelItem(row)->text(0);
    const quint64 id = FavoriteIdAt(row);
    if (!Seams::AskYesNo(u"Warning!"_s, u"Are you sure you want to delete \""_s + title + u"\"?"_s))
        return;
    // Found again by identity: a check may have rebuilt the rows while the question was open.
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(id);
    if (place) {
        place->view->Delete(place->row);
        QString error;
        if (!place->view->Save(m_state->DataDir(), &error))
            ShowError(error);
    }
    for (int i = 0; i < favoritesList->topLevelItemCount(); ++i) {
        if (FavoriteIdAt(i) == id) {
            delete favoritesList->takeTopLevelItem(i);
            break;
        }
    }
    DisableFavoriteCommands();
    BuildTrayMenu();
}

void MainWindow::openFavorite()
{
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(FavoriteIdAt(row));
    if (place)
        OpenResource(place->view->Item(place->row).Folder(), u"Folder is not accessible"_s);
}

void MainWindow::AddFavorite(const FavoriteInput& input)
{
    TMyListView* view = m_state->Groups.GroupView(input.Group);
    if (!view)
        return;
    view->Append(Favorite::Make(input.Title, input.Folder, input.Group, input.Task, u"0"_s, input.Mask,
                                DateTimeToText(QDateTime::currentDateTime())));
    ShowGroup(input.Group);
    QString error;
    if (!view->Save(m_state->DataDir(), &error))
        ShowError(error);
}

bool MainWindow::EditFavorite(quint64 id, const FavoriteInput& input)
{
    QString error;
    if (!m_state->Groups.EditFavorite(id, {input.Title, input.Folder, input.Mask, input.Group, input.Task}, &error)) {
        ShowError(error);
        return false;
    }
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(id);
    ShowGroup(place ? place->view->Name() : input.Group);
    return true;
}
