// The Favorites page: the favorites of the shown group and their toolbar.
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QHeaderView>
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

    Pages::SetEmptyHint(
        ListView1,
        tr("No favorites in this group yet.\nUse Add to watch a shared folder or an FTP folder for new files."));
    Pages::PageLayout(Favorites, FavToolBar)->addWidget(ListView1);
    return Favorites;
}
