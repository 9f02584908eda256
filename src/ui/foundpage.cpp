// The Found page: the new files of one favorite.
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* TForm1::BuildFoundPage()
{
    Found = Pages::MakePage(u"Found"_s, u"Found"_s);
    FoundToolBar = MakeToolBar(u"FoundToolBar"_s, Found);
    dxBarButton49 =
        MakeAction(u"dxBarButton49"_s, u"Open folder"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the folder of the selected file"));
    dxBarButton47 = MakeAction(u"dxBarButton47"_s, u"Open file"_s, ThemeIcon(u"document-open"_s, QStyle::SP_FileIcon),
                               tr("Open the selected file"));
    dxBarButton48 = MakeAction(u"dxBarButton48"_s, u"Save to disk"_s,
                               ThemeIcon({u"document-save-as"_s, u"document-save"_s}, QStyle::SP_DialogSaveButton),
                               tr("Copy the selected files to this computer"));
    FoundToolBar->addActions({dxBarButton49, dxBarButton47, dxBarButton48});

    ListFound = new QListWidget(Found);
    ListFound->setObjectName(u"ListFound"_s);
    ListFound->setAccessibleName(tr("New files"));
    ListFound->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFound->setUniformItemSizes(true);

    Pages::SetEmptyHint(ListFound, tr("Use View changed on a favorite to list its new files here."));
    Pages::PageLayout(Found, FoundToolBar)->addWidget(ListFound);
    return Found;
}
