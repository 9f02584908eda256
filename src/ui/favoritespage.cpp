// The Favorites page: the favorites of the shown group and their toolbar.
#include "app/texts.h"
#include "monitor/programstate.h"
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

QWidget* TForm1::BuildFavoritesPage()
{
    Favorites = Pages::MakePage(u"Favorites"_s, u"Favorites"_s);
    FavToolBar = MakeToolBar(u"FavToolBar"_s, Favorites);
    dxBarButton1 = MakeAction(u"dxBarButton1"_s, u"Add"_s, ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder),
                              tr("Add a favorite folder to the shown group"));
    dxBarButton2 =
        MakeAction(u"dxBarButton2"_s, u"Edit"_s,
                   ThemeIcon({u"document-edit"_s, u"document-properties"_s}, QStyle::SP_FileDialogDetailedView),
                   tr("Edit the selected favorite"));
    dxBarButton3 = MakeAction(u"dxBarButton3"_s, u"Delete"_s,
                              ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                              tr("Delete the selected favorite"));
    dxBarButton40 =
        MakeAction(u"dxBarButton40"_s, u"Open in window"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the selected favorite's folder in the file manager"));
    dxBarButton50 =
        MakeAction(u"dxBarButton50"_s, u"View changed"_s,
                   ThemeIcon({u"document-open-recent"_s, u"view-list-details"_s}, QStyle::SP_FileDialogInfoView),
                   tr("Show the new files of the selected favorite"));
    dxBarButton7 = MakeAction(u"dxBarButton7"_s, u"Scan now"_s, ThemeIcon(u"view-refresh"_s, QStyle::SP_BrowserReload),
                              tr("Check the selected favorite for new files now"));
    FavToolBar->addAction(dxBarButton1);
    FavToolBar->addAction(dxBarButton2);
    FavToolBar->addAction(dxBarButton3);
    FavToolBar->addSeparator();
    FavToolBar->addAction(dxBarButton40);
    FavToolBar->addAction(dxBarButton50);
    FavToolBar->addSeparator();
    FavToolBar->addAction(dxBarButton7);
    for (QAction* action : {dxBarButton2, dxBarButton3, dxBarButton40, dxBarButton50, dxBarButton7})
        action->setEnabled(false);

    ListView1 = new QTreeWidget(Favorites);
    ListView1->setObjectName(u"ListView1"_s);
    ListView1->setAccessibleName(u"Favorites"_s);
    ListView1->setColumnCount(3);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAlternatingRowColors(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setMinimumSectionSize(50);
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
    ListView1->setHeaderItem(header);
    ListView1->setColumnWidth(0, 280);
    ListView1->setColumnWidth(1, 50);
    ListView1->setColumnWidth(2, 200);

    connect(dxBarButton1, &QAction::triggered, this, &TForm1::dxBarButton1Click);
    connect(dxBarButton2, &QAction::triggered, this, &TForm1::dxBarButton2Click);
    connect(dxBarButton3, &QAction::triggered, this, &TForm1::dxBarButton3Click);
    connect(dxBarButton40, &QAction::triggered, this, &TForm1::dxBarButton40Click);
    connect(dxBarButton50, &QAction::triggered, this, &TForm1::dxBarButton50Click);
    connect(dxBarButton7, &QAction::triggered, this, &TForm1::dxBarButton7Click);
    // The buttons follow the selection, by mouse and by keyboard alike.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TForm1::ListView1Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, &TForm1::ListView1Click);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TForm1::ListView1DblClick);
    // Enter on a row acts like the double click.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        new QShortcut(key, ListView1, this, &TForm1::ListView1DblClick, Qt::WidgetShortcut);

    Pages::SetEmptyHint(
        ListView1,
        tr("No favorites in this group yet.\nUse Add to watch a shared folder or an FTP folder for new files."));
    Pages::PageLayout(Favorites, FavToolBar)->addWidget(ListView1);
    return Favorites;
}

int TForm1::ShownGroupIndex() const
{
    return FavoritesGroup->SelectedIndex();
}

int TForm1::SelectedFavoriteRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

quint64 TForm1::FavoriteIdAt(int row) const
{
    const QTreeWidgetItem* item = ListView1->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).value<quint64>() : 0;
}

void TForm1::DisableFavoriteCommands()
{
    for (QAction* action : {dxBarButton2, dxBarButton3, dxBarButton40, dxBarButton50, dxBarButton7})
        action->setEnabled(false);
}

void TForm1::ShowError(const QString& text)
{
    if (!text.isEmpty())
        Seams::Critical(this, text);
}

void TForm1::ShowProperties(int mode)
{
    if (!m_form2)
        return;
    m_form2->PropertiesMode = TForm2::Mode(mode);
    m_form2->show();
    m_form2->raise();
    m_form2->activateWindow();
}

void TForm1::ListView1Click()
{
    const int row = SelectedFavoriteRow();
    const bool selected = row >= 0;
    dxBarButton2->setEnabled(selected);
    dxBarButton3->setEnabled(selected);
    dxBarButton40->setEnabled(selected);
    dxBarButton7->setEnabled(selected && !Scanning());
    dxBarButton50->setEnabled(selected && ListView1->topLevelItem(row)->text(1) != u"0"_s);
}

void TForm1::ListView1DblClick()
{
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    // A favorite with new files shows them; any other is opened.
    if (ListView1->topLevelItem(row)->text(1) == u"0"_s)
        dxBarButton40Click();
    else
        dxBarButton50Click();
}

void TForm1::dxBarButton1Click()
{
    ShowProperties(int(TForm2::Mode::AddFavorite));
}

void TForm1::dxBarButton2Click()
{
    if (SelectedFavoriteRow() >= 0)
        ShowProperties(int(TForm2::Mode::EditFavorite));
}

void TForm1::dxBarButton3Click()
{
    const int row = SelectedFavoriteRow();
    if (ListView1->topLevelItemCount() == 0 || row < 0)
        return;
    const QString title = ListView1->topLevelItem(row)->text(0);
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
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        if (FavoriteIdAt(i) == id) {
            delete ListView1->takeTopLevelItem(i);
            break;
        }
    }
    DisableFavoriteCommands();
    BuildTrayMenu();
}

void TForm1::dxBarButton40Click()
{
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(FavoriteIdAt(row));
    if (place)
        OpenResource(place->view->Item(place->row).Folder());
}

void TForm1::AddFavorite(const FavoriteInput& input)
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

bool TForm1::EditFavorite(quint64 id, const FavoriteInput& input)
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
