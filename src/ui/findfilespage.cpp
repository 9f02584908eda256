// The Find files page: the file list of the last search and its toolbar.
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* TForm1::BuildFindFilesPage()
{
    SearchFiles = Pages::MakePage(u"SearchFiles"_s, u"Find files"_s);
    FilesToolBar = MakeToolBar(u"FilesToolBar"_s, SearchFiles);
    dxBarCombo2 = Pages::AddRangeChoice(FilesToolBar, u"dxBarCombo2"_s, tr("The address range to search"));
    auto* masksLabel = new QLabel(u"Masks"_s, FilesToolBar);
    masksLabel->setContentsMargins(8, 0, 4, 0);
    dxBarEdit2 = new QLineEdit(u"*"_s, FilesToolBar);
    dxBarEdit2->setObjectName(u"dxBarEdit2"_s);
    dxBarEdit2->setAccessibleName(u"Masks"_s);
    dxBarEdit2->setToolTip(tr("File name masks separated by \";\", for example *.doc;*.txt"));
    dxBarEdit2->setMaximumWidth(90);
    masksLabel->setBuddy(dxBarEdit2);
    FilesToolBar->addWidget(masksLabel);
    FilesToolBar->addWidget(dxBarEdit2);
    dxBarButton55 = MakeAction(u"dxBarButton55"_s, u"Scan"_s,
                               ThemeIcon({u"media-playback-start"_s, u"system-run"_s}, QStyle::SP_MediaPlay),
                               tr("Search the shares of the range for files"));
    dxBarButton56 = MakeAction(u"dxBarButton56"_s, u"Stop"_s, ThemeIcon(u"media-playback-stop"_s, QStyle::SP_MediaStop),
                               tr("Stop the search"));
    dxBarButton51 =
        MakeAction(u"dxBarButton51"_s, u"Open folder"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the folder of the selected file"));
    dxBarButton52 = MakeAction(u"dxBarButton52"_s, u"Open file"_s, ThemeIcon(u"document-open"_s, QStyle::SP_FileIcon),
                               tr("Open the selected file"));
    dxBarButton53 = MakeAction(u"dxBarButton53"_s, u"Save file"_s,
                               ThemeIcon({u"document-save-as"_s, u"document-save"_s}, QStyle::SP_DialogSaveButton),
                               tr("Copy the selected files to this computer"));
    dxBarButton54 = MakeAction(u"dxBarButton54"_s, u"Add folder to favorites"_s,
                               ThemeIcon({u"bookmark-new"_s, u"list-add"_s}, QStyle::SP_DialogApplyButton),
                               tr("Watch the selected file's folder as a favorite"));
    dxBarButton10 = MakeAction(u"dxBarButton10"_s, u"Clear list"_s,
                               ThemeIcon(u"edit-clear"_s, QStyle::SP_DialogResetButton), tr("Empty the file list"));
    FilesToolBar->addAction(dxBarButton55);
    FilesToolBar->addAction(dxBarButton56);
    FilesToolBar->addSeparator();
    FilesToolBar->addAction(dxBarButton51);
    FilesToolBar->addAction(dxBarButton52);
    FilesToolBar->addAction(dxBarButton53);
    FilesToolBar->addSeparator();
    FilesToolBar->addAction(dxBarButton54);
    for (QAction* action : {dxBarButton56, dxBarButton51, dxBarButton52, dxBarButton53, dxBarButton54})
        action->setEnabled(false);
    // The page is narrow for eight captions: the file commands show their pictures, their captions as tooltips.
    for (QAction* action : {dxBarButton51, dxBarButton52, dxBarButton53, dxBarButton54}) {
        if (auto* button = qobject_cast<QToolButton*>(FilesToolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    ListFiles = new QListWidget(SearchFiles);
    ListFiles->setObjectName(u"ListFiles"_s);
    ListFiles->setAccessibleName(tr("Found files"));
    ListFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFiles->setUniformItemSizes(true);
    ListFiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(ListFiles);
    separator->setSeparator(true);
    ListFiles->addActions({dxBarButton51, dxBarButton52, dxBarButton53, separator, dxBarButton54, dxBarButton10});

    Pages::SetEmptyHint(ListFiles,
                        tr("Choose a range and the file masks, then press Scan to search the shared folders."));
    Pages::PageLayout(SearchFiles, FilesToolBar)->addWidget(ListFiles);
    return SearchFiles;
}

void TForm1::ShowFoundFiles()
{
    ListFiles->clear();
    ListFiles->addItems(m_state->FoundFiles);
}
