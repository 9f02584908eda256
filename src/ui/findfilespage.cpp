// The Find files page: the file search over a range, the file list of the last search, and its actions.
#include "ui/findfilespage.h"

#include "cli/searchcommand.h"
#include "discovery/filesearch.h"
#include "monitor/networkservices.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/copying.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The folder of a found file: the entry up to and including its last "\".
QString EntryFolder(const QString& entry)
{
    // For \\Srv\Pub\a.doc the last backslash is at index 9, so left(10) gives \\Srv\Pub\; an entry
    // without a backslash gives -1 + 1 = 0 and so an empty folder.
    return entry.left(entry.lastIndexOf(u'\\') + 1);
}

// The last name of a folder path ending in "\"; for a share's root, the share's name.
QString FolderOwnName(const QString& folder)
{
    const QString path = folder.endsWith(u'\\') ? folder.chopped(1) : folder;
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

} // namespace

// The toolbar holds the range choice and the masks field, then the commands. Scan, Clear list and
// Export start enabled; the others follow the selection and the activity.
FindFilesPage::FindFilesPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"SearchFiles"_s);
    setAccessibleName(u"Find files"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"FilesToolBar"_s, this);
    m_range = Pages::AddRangeChoice(toolBar, u"fileRangeChoice"_s, tr("The address range to search"));
    auto* masksLabel = new QLabel(u"Masks"_s, toolBar);
    masksLabel->setContentsMargins(8, 0, 4, 0);
    m_masks = new QLineEdit(u"*"_s, toolBar);
    m_masks->setObjectName(u"fileMaskEdit"_s);
    m_masks->setAccessibleName(u"Masks"_s);
    m_masks->setToolTip(tr("File name masks separated by \";\", for example *.doc;*.txt"));
    // Room for a couple of masks at the desktop's font size, however crowded the toolbar.
    const int maskWidth = m_masks->fontMetrics().horizontalAdvance(u"*.doc;*.txt"_s) + 16;
    m_masks->setMinimumWidth(maskWidth);
    // Twice the minimum is the limit, so the field never takes the whole toolbar.
    m_masks->setMaximumWidth(2 * maskWidth);
    masksLabel->setBuddy(m_masks);
    toolBar->addWidget(masksLabel);
    toolBar->addWidget(m_masks);
    m_search = Pages::MakeAction(this, u"searchFilesAction"_s, u"Scan"_s,
                                 ThemeIcon({u"media-playback-start"_s, u"system-run"_s}, QStyle::SP_MediaPlay),
                                 tr("Search the shares of the range for files"));
    m_stop = Pages::MakeAction(this, u"stopSearchAction"_s, u"Stop"_s,
                               ThemeIcon(u"media-playback-stop"_s, QStyle::SP_MediaStop), tr("Stop the search"));
    m_openFolder = Pages::MakeAction(this, u"openFileFolderAction"_s, u"Open folder"_s,
                                     ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                                     tr("Open the folder of the selected file"));
    m_openFile = Pages::MakeAction(this, u"openFileAction"_s, u"Open file"_s,
                                   ThemeIcon(u"document-open"_s, QStyle::SP_FileIcon), tr("Open the selected file"));
    m_save = Pages::MakeAction(this, u"saveFileAction"_s, u"Save file"_s,
                               ThemeIcon({u"document-save-as"_s, u"document-save"_s}, QStyle::SP_DialogSaveButton),
                               tr("Copy the selected files to this computer"));
    m_addFolder = Pages::MakeAction(this, u"addFileFolderAction"_s, u"Add folder to favorites"_s,
                                    ThemeIcon({u"bookmark-new"_s, u"list-add"_s}, QStyle::SP_DialogApplyButton),
                                    tr("Watch the selected file's folder as a favorite"));
    m_clear = Pages::MakeAction(this, u"clearFilesAction"_s, u"Clear list"_s,
                                ThemeIcon(u"edit-clear"_s, QStyle::SP_DialogResetButton), tr("Empty the file list"));
    m_export = Pages::MakeAction(this, u"exportFilesAction"_s, u"Export..."_s,
                                 ThemeIcon({u"document-export"_s, u"document-save-as"_s}, QStyle::SP_DialogSaveButton),
                                 tr("Write the file list to a CSV or JSON file"));
    toolBar->addAction(m_search);
    toolBar->addAction(m_stop);
    toolBar->addSeparator();
    toolBar->addAction(m_openFolder);
    toolBar->addAction(m_openFile);
    toolBar->addAction(m_save);
    toolBar->addSeparator();
    toolBar->addAction(m_addFolder);
    // Clear list is not on the toolbar; the list's context menu is its only place.
    toolBar->addAction(m_export);
    for (QAction* action : {m_stop, m_openFolder, m_openFile, m_save, m_addFolder})
        action->setEnabled(false);
    connect(m_search, &QAction::triggered, this, &FindFilesPage::startFileSearch);
    connect(m_stop, &QAction::triggered, this, &FindFilesPage::stopFileSearch);
    connect(m_openFolder, &QAction::triggered, this, &FindFilesPage::openFileFolder);
    connect(m_openFile, &QAction::triggered, this, &FindFilesPage::openFile);
    connect(m_save, &QAction::triggered, this, &FindFilesPage::saveFile);
    connect(m_addFolder, &QAction::triggered, this, &FindFilesPage::addFileFolderToFavorites);
    connect(m_clear, &QAction::triggered, this, &FindFilesPage::clearFiles);
    connect(m_export, &QAction::triggered, this, &FindFilesPage::exportFiles);
    // Scan is enabled only while the program is idle and Stop only during a file search, so a scan
    // or check run from elsewhere turns both off.
    connect(&m_shell.CurrentActivity(), &Activity::Changed, this, [this](Activity::Kind kind) {
        m_search->setEnabled(kind == Activity::Kind::Idle);
        m_stop->setEnabled(kind == Activity::Kind::FileSearch);
    });
    // The page is narrow for eight captions: the file commands show their pictures, their captions as tooltips.
    for (QAction* action : {m_openFolder, m_openFile, m_save, m_addFolder, m_export}) {
        // widgetForAction gives the button the toolbar made for the action; the cast skips any
        // widget that is not a tool button.
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    m_list = new QListWidget(this);
    m_list->setObjectName(u"ListFiles"_s);
    m_list->setAccessibleName(tr("Found files"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    // The list's own actions form its context menu, so the same QAction objects, with their
    // enabled states, serve the toolbar and the menu; the separator exists only in the menu.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(m_list);
    separator->setSeparator(true);
    m_list->addActions({m_openFolder, m_openFile, m_save, separator, m_addFolder, m_clear, m_export});
    connect(m_list, &QListWidget::itemSelectionChanged, this, &FindFilesPage::fileSelected);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &FindFilesPage::fileActivated);
    // Enter on the list opens the file, as a double click does.
    Pages::OnReturn(m_list, [this] { fileActivated(); });

    Pages::SetEmptyHint(m_list, tr("Choose a range and the file masks, then press Scan to search the shared folders."));
    Pages::PageLayout(this, toolBar)->addWidget(m_list);
}

// The list is replaced with the whole of the state's FoundFiles; during a search, rows are added
// through FilesAdded instead.
void FindFilesPage::ShowFoundFiles()
{
    m_list->clear();
    m_list->addItems(m_shell.State().FoundFiles);
}

void FindFilesPage::FocusList()
{
    m_list->setFocus();
}

// The session is made on first use and kept, so its signals are connected once. It writes into
// state.FoundFiles, which the list mirrors. FilesAdded gives the range just appended, e.g. first
// 40 and count 5 add entries 40 to 44. ListCleared empties the list and refreshes the file
// commands.
FileSearchSession* FindFilesPage::FileSearch()
{
    if (m_fileSearch)
        return m_fileSearch;
    ProgramState& state = m_shell.State();
    m_fileSearch = new FileSearchSession(&state.FoundFiles, state.DataDir(), this);
    connect(m_fileSearch, &FileSearchSession::ListCleared, this, [this] {
        m_list->clear();
        fileSelected();
    });
    connect(m_fileSearch, &FileSearchSession::FilesAdded, this,
            [this](int first, int count) { m_list->addItems(m_shell.State().FoundFiles.mid(first, count)); });
    connect(m_fileSearch, &FileSearchSession::StatusChanged, this, [this](const QString& text) {
        // Status texts that arrive once the search is no longer running are not shown as progress.
        if (m_fileSearch->Running())
            m_shell.CurrentActivity().SetProgress(text);
    });
    connect(m_fileSearch, &FileSearchSession::Finished, this,
            [this](bool, const QString& error) { FileSearchFinished(error); });
    return m_fileSearch;
}

void FindFilesPage::startFileSearch()
{
    // One scan, search or check at a time.
    Activity& activity = m_shell.CurrentActivity();
    // When a scan, search or check is already running, nothing starts.
    if (activity.Busy())
        return;
    // With the SMB login as the scanner settings hold it now.
    const NetworkServices& services = m_shell.Services();
    ProgramState& state = m_shell.State();
    ScanOptions options;
    // Only the NetBios choice comes from the settings; StopScan, which Stop sets to true, is reset
    // before the start.
    options.scanNetBios = state.settings.ScanNetBios;
    state.StopScan = false;
    // Refused without a network, a range or masks, silently. The masks field's text is what has been typed so
    // far, Enter or not.
    if (!FileSearch()->Start({services.network, services.shares}, m_range->currentText(), m_masks->text(), options))
        return;
    // The activity begins only after Start succeeded. Its amount callback reads the probed count
    // against the address count from the session, which it captures as a pointer copy rather than
    // through this.
    activity.Begin(Activity::Kind::FileSearch, FilesStatusText(0), [search = m_fileSearch] {
        return Activity::Amount{search->ProbedCount(), search->AddressCount()};
    });
}

void FindFilesPage::stopFileSearch()
{
    // The shared StopScan flag is set even when no session exists yet; the session's own Stop is
    // called only once it has been made.
    m_shell.State().StopScan = true;
    if (m_fileSearch)
        m_fileSearch->Stop();
}

// A search ends as a scan does: "Finished", the lamp, the Scan buttons, Exit, the sound.
void FindFilesPage::FileSearchFinished(const QString& error)
{
    Activity& activity = m_shell.CurrentActivity();
    // The final status is the last progress text followed by CutWalksText of the session's
    // CutWalks value.
    activity.Finish(activity.ProgressText() + CutWalksText(m_fileSearch->CutWalks()));
    if (!error.isEmpty())
        Seams::Critical(window(), error);
    Q_EMIT scanEnded();
    if (m_shell.State().settings.NotifySound)
        m_shell.PlayNoticeSound();
}

// Also during a search: the files it finds afterwards are listed after the empty start.
void FindFilesPage::clearFiles()
{
    // Clear makes the session when needed; the list itself empties through ListCleared, not here.
    QString error;
    if (!FileSearch()->Clear(&error))
        Seams::Critical(window(), error);
}

void FindFilesPage::fileSelected()
{
    // Any selected item enables the four file commands, whichever item is current.
    const bool selected = !m_list->selectedItems().isEmpty();
    for (QAction* action : {m_openFolder, m_openFile, m_save, m_addFolder})
        action->setEnabled(selected);
}

void FindFilesPage::fileActivated()
{
    openFile();
}

// The current item counts only while something is selected, so a current item left after the
// selection was cleared gives an empty entry; with several rows selected it is the current one,
// not the first.
QString FindFilesPage::FileListEntry() const
{
    const QListWidgetItem* current = m_list->currentItem();
    if (!current || m_list->selectedItems().isEmpty())
        return {};
    return current->text();
}

void FindFilesPage::openFileFolder()
{
    const QString entry = FileListEntry();
    // The folder opened is the entry up to and including its last backslash.
    if (!entry.isEmpty())
        m_shell.OpenResource(EntryFolder(entry), u"Folder is not accessible"_s);
}

void FindFilesPage::openFile()
{
    const QString entry = FileListEntry();
    if (!entry.isEmpty())
        m_shell.OpenResource(entry, u"Folder is not accessible"_s);
}

void FindFilesPage::saveFile()
{
    const QString entry = FileListEntry();
    if (entry.isEmpty())
        return;
    // The selected entries are gathered in list order; the current entry goes along as the second
    // argument.
    QStringList selected;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->isSelected())
            selected.append(m_list->item(row)->text());
    }
    // One file: the save dialog; several: one folder for all, a taken name giving way to a new one.
    m_shell.Copier().SaveToDisk(selected, entry);
}

void FindFilesPage::addFileFolderToFavorites()
{
    const QString entry = FileListEntry();
    if (entry.isEmpty())
        return;
    // The proposed title is the folder's last name, e.g. Pub for \\Srv\Pub\a.doc.
    const QString folder = EntryFolder(entry);
    Q_EMIT addToFavoritesRequested(FolderOwnName(folder), folder);
}

void FindFilesPage::exportFiles()
{
    // The export reads state.FoundFiles, which the list mirrors, and builds the CSV or JSON text
    // only through these callbacks; ostrilo-files.csv is the offered file name.
    const QStringList& files = m_shell.State().FoundFiles;
    Pages::ExportToFile(
        window(), u"ostrilo-files.csv"_s, [&files] { return FileListCsv(files); },
        [&files] { return FileListJson(files); });
}
