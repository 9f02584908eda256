// The Find files page: the file search over a range, the file list of the last search, and its actions.
#include "discovery/filesearch.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/copying.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"
#include "ui/properties.h"
#include "ui/seams.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The folder of a found file: the entry up to and including its last "\".
QString EntryFolder(const QString& entry)
{
    return entry.left(entry.lastIndexOf(u'\\') + 1);
}

// The last name of a folder path ending in "\"; for a share's root, the share's name.
QString FolderOwnName(const QString& folder)
{
    const QString path = folder.endsWith(u'\\') ? folder.chopped(1) : folder;
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

} // namespace

QWidget* MainWindow::BuildFindFilesPage()
{
    SearchFiles = Pages::MakePage(u"SearchFiles"_s, u"Find files"_s);
    FilesToolBar = MakeToolBar(u"FilesToolBar"_s, SearchFiles);
    fileRangeChoice = Pages::AddRangeChoice(FilesToolBar, u"fileRangeChoice"_s, tr("The address range to search"));
    auto* masksLabel = new QLabel(u"Masks"_s, FilesToolBar);
    masksLabel->setContentsMargins(8, 0, 4, 0);
    fileMaskEdit = new QLineEdit(u"*"_s, FilesToolBar);
    fileMaskEdit->setObjectName(u"fileMaskEdit"_s);
    fileMaskEdit->setAccessibleName(u"Masks"_s);
    fileMaskEdit->setToolTip(tr("File name masks separated by \";\", for example *.doc;*.txt"));
    fileMaskEdit->setMaximumWidth(90);
    masksLabel->setBuddy(fileMaskEdit);
    FilesToolBar->addWidget(masksLabel);
    FilesToolBar->addWidget(fileMaskEdit);
    searchFilesAction = MakeAction(u"searchFilesAction"_s, u"Scan"_s,
                                   ThemeIcon({u"media-playback-start"_s, u"system-run"_s}, QStyle::SP_MediaPlay),
                                   tr("Search the shares of the range for files"));
    stopSearchAction = MakeAction(u"stopSearchAction"_s, u"Stop"_s,
                                  ThemeIcon(u"media-playback-stop"_s, QStyle::SP_MediaStop), tr("Stop the search"));
    openFileFolderAction =
        MakeAction(u"openFileFolderAction"_s, u"Open folder"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the folder of the selected file"));
    openFileAction = MakeAction(u"openFileAction"_s, u"Open file"_s, ThemeIcon(u"document-open"_s, QStyle::SP_FileIcon),
                                tr("Open the selected file"));
    saveFileAction = MakeAction(u"saveFileAction"_s, u"Save file"_s,
                                ThemeIcon({u"document-save-as"_s, u"document-save"_s}, QStyle::SP_DialogSaveButton),
                                tr("Copy the selected files to this computer"));
    addFileFolderAction = MakeAction(u"addFileFolderAction"_s, u"Add folder to favorites"_s,
                                     ThemeIcon({u"bookmark-new"_s, u"list-add"_s}, QStyle::SP_DialogApplyButton),
                                     tr("Watch the selected file's folder as a favorite"));
    clearFilesAction = MakeAction(u"clearFilesAction"_s, u"Clear list"_s,
                                  ThemeIcon(u"edit-clear"_s, QStyle::SP_DialogResetButton), tr("Empty the file list"));
    FilesToolBar->addAction(searchFilesAction);
    FilesToolBar->addAction(stopSearchAction);
    FilesToolBar->addSeparator();
    FilesToolBar->addAction(openFileFolderAction);
    FilesToolBar->addAction(openFileAction);
    FilesToolBar->addAction(saveFileAction);
    FilesToolBar->addSeparator();
    FilesToolBar->addAction(addFileFolderAction);
    for (QAction* action :
         {stopSearchAction, openFileFolderAction, openFileAction, saveFileAction, addFileFolderAction})
        action->setEnabled(false);
    connect(searchFilesAction, &QAction::triggered, this, &MainWindow::startFileSearch);
    connect(stopSearchAction, &QAction::triggered, this, &MainWindow::stopFileSearch);
    connect(openFileFolderAction, &QAction::triggered, this, &MainWindow::openFileFolder);
    connect(openFileAction, &QAction::triggered, this, &MainWindow::openFile);
    connect(saveFileAction, &QAction::triggered, this, &MainWindow::saveFile);
    connect(addFileFolderAction, &QAction::triggered, this, &MainWindow::addFileFolderToFavorites);
    connect(clearFilesAction, &QAction::triggered, this, &MainWindow::clearFiles);
    // The page is narrow for eight captions: the file commands show their pictures, their captions as tooltips.
    for (QAction* action : {openFileFolderAction, openFileAction, saveFileAction, addFileFolderAction}) {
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
    ListFiles->addActions(
        {openFileFolderAction, openFileAction, saveFileAction, separator, addFileFolderAction, clearFilesAction});
    connect(ListFiles, &QListWidget::itemSelectionChanged, this, &MainWindow::fileSelected);
    connect(ListFiles, &QListWidget::itemDoubleClicked, this, &MainWindow::fileActivated);

    Pages::SetEmptyHint(ListFiles,
                        tr("Choose a range and the file masks, then press Scan to search the shared folders."));
    Pages::PageLayout(SearchFiles, FilesToolBar)->addWidget(ListFiles);
    return SearchFiles;
}

void MainWindow::ShowFoundFiles()
{
    ListFiles->clear();
    ListFiles->addItems(m_state->FoundFiles);
}

FileSearchSession* MainWindow::FileSearch()
{
    if (m_fileSearch)
        return m_fileSearch;
    m_fileSearch = new FileSearchSession(&m_state->FoundFiles, m_state->DataDir(), this);
    connect(m_fileSearch, &FileSearchSession::ListCleared, this, [this] {
        ListFiles->clear();
        fileSelected();
    });
    connect(m_fileSearch, &FileSearchSession::FilesAdded, this,
            [this](int first, int count) { ListFiles->addItems(m_state->FoundFiles.mid(first, count)); });
    connect(m_fileSearch, &FileSearchSession::StatusChanged, this, [this](const QString& text) {
        if (m_fileSearch->Running())
            m_activity->SetProgress(text);
    });
    connect(m_fileSearch, &FileSearchSession::Finished, this, &MainWindow::FileSearchFinished);
    return m_fileSearch;
}

void MainWindow::startFileSearch()
{
    // One scan, search or check at a time.
    if (m_activity->Busy())
        return;
    ApplySmbLogin();
    ScanOptions options;
    options.scanNetBios = m_state->settings.ScanNetBios;
    m_state->StopScan = false;
    // Refused without a network, a range or masks, silently. The masks field's text is what has been typed so
    // far, Enter or not.
    if (!FileSearch()->Start({m_services.network, m_services.shares}, fileRangeChoice->currentText(),
                             fileMaskEdit->text(), options))
        return;
    m_activity->Begin(Activity::Kind::FileSearch, FilesStatusText(0));
}

void MainWindow::stopFileSearch()
{
    m_state->StopScan = true;
    if (m_fileSearch)
        m_fileSearch->Stop();
}

void MainWindow::FileSearchFinished(bool saved, const QString& error)
{
    // A search ends as a scan does: "Finished", the lamp, the Scan buttons, Exit, the sound.
    ScanFinished(saved, error, FileSearch()->CutWalks());
}

// Also during a search: the files it finds afterwards are listed after the empty start.
void MainWindow::clearFiles()
{
    QString error;
    if (!FileSearch()->Clear(&error))
        Seams::Critical(this, error);
}

void MainWindow::fileSelected()
{
    const bool selected = !ListFiles->selectedItems().isEmpty();
    for (QAction* action : {openFileFolderAction, openFileAction, saveFileAction, addFileFolderAction})
        action->setEnabled(selected);
}

void MainWindow::fileActivated()
{
    openFile();
}

QString MainWindow::FileListEntry() const
{
    const QListWidgetItem* current = ListFiles->currentItem();
    if (!current || ListFiles->selectedItems().isEmpty())
        return {};
    return current->text();
}

void MainWindow::openFileFolder()
{
    const QString entry = FileListEntry();
    if (!entry.isEmpty())
        OpenResource(EntryFolder(entry), u"Folder is not accessible"_s);
}

void MainWindow::openFile()
{
    const QString entry = FileListEntry();
    if (!entry.isEmpty())
        OpenResource(entry, u"Folder is not accessible"_s);
}

void MainWindow::saveFile()
{
    const QString entry = FileListEntry();
    if (entry.isEmpty() || !m_copier)
        return;
    QStringList selected;
    for (int row = 0; row < ListFiles->count(); ++row) {
        if (ListFiles->item(row)->isSelected())
            selected.append(ListFiles->item(row)->text());
    }
    // One file: the save dialog; several: one folder for all, a taken name giving way to a new one.
    m_copier->SaveToDisk(selected, entry);
}

void MainWindow::addFileFolderToFavorites()
{
    const QString entry = FileListEntry();
    if (!m_properties || entry.isEmpty())
        return;
    const QString folder = EntryFolder(entry);
    m_properties->NewFavorite(FolderOwnName(folder), folder);
}
