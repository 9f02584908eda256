// The Find files page: the file search over a range, the file list of the last search, and its actions.
#include "discovery/filesearch.h"
#include "monitor/programstate.h"
#include "ui/busyindicator.h"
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
    connect(dxBarButton55, &QAction::triggered, this, &TForm1::dxBarButton55Click);
    connect(dxBarButton56, &QAction::triggered, this, &TForm1::dxBarButton56Click);
    connect(dxBarButton51, &QAction::triggered, this, &TForm1::dxBarButton51Click);
    connect(dxBarButton52, &QAction::triggered, this, &TForm1::dxBarButton52Click);
    connect(dxBarButton53, &QAction::triggered, this, &TForm1::dxBarButton53Click);
    connect(dxBarButton54, &QAction::triggered, this, &TForm1::dxBarButton54Click);
    connect(dxBarButton10, &QAction::triggered, this, &TForm1::dxBarButton10Click);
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
    connect(ListFiles, &QListWidget::itemSelectionChanged, this, &TForm1::ListFilesClick);
    connect(ListFiles, &QListWidget::itemDoubleClicked, this, &TForm1::ListFilesDblClick);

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

FileSearchSession* TForm1::FileSearch()
{
    if (m_fileSearch)
        return m_fileSearch;
    m_fileSearch = new FileSearchSession(&m_state->FoundFiles, m_state->DataDir(), this);
    connect(m_fileSearch, &FileSearchSession::ListCleared, this, [this] {
        ListFiles->clear();
        ListFilesClick();
    });
    connect(m_fileSearch, &FileSearchSession::FilesAdded, this,
            [this](int first, int count) { ListFiles->addItems(m_state->FoundFiles.mid(first, count)); });
    connect(m_fileSearch, &FileSearchSession::StatusChanged, this, [this](const QString& text) {
        if (m_fileSearch->Running())
            SetStatusTexts(StatusStateText(), text);
    });
    connect(m_fileSearch, &FileSearchSession::Finished, this, &TForm1::FileSearchFinished);
    return m_fileSearch;
}

void TForm1::dxBarButton55Click()
{
    // One scan, search or check at a time.
    if (Scanning())
        return;
    EnsureServices();
    ApplySmbLogin();
    ScanOptions options;
    options.scanNetBios = m_state->settings.ScanNetBios;
    m_state->StopScan = false;
    // Refused without a network, a range or masks, silently. The masks field's text is what has been typed so
    // far, Enter or not.
    if (!FileSearch()->Start({m_network, m_shares}, dxBarCombo2->currentText(), dxBarEdit2->text(), options))
        return;
    for (QAction* scan : {dxBarButton55, dxBarButton42, dxBarButton7})
        scan->setEnabled(false);
    dxBarButton56->setEnabled(true);
    Indicator()->Start();
    SetStatusTexts(u"Scanning..."_s, FilesStatusText(0));
}

void TForm1::dxBarButton56Click()
{
    m_state->StopScan = true;
    if (m_fileSearch)
        m_fileSearch->Stop();
}

void TForm1::FileSearchFinished(bool saved, const QString& error)
{
    dxBarButton56->setEnabled(false);
    // From here a search ends as a scan does: "Finished", the lamp, the Scan buttons, Exit, the sound.
    ScanFinished(saved, error, FileSearch()->CutWalks());
}

// Also during a search: the files it finds afterwards are listed after the empty start.
void TForm1::dxBarButton10Click()
{
    QString error;
    if (!FileSearch()->Clear(&error))
        Seams::Critical(this, error);
}

void TForm1::ListFilesClick()
{
    const bool selected = !ListFiles->selectedItems().isEmpty();
    for (QAction* action : {dxBarButton51, dxBarButton52, dxBarButton53, dxBarButton54})
        action->setEnabled(selected);
}

void TForm1::ListFilesDblClick()
{
    dxBarButton52Click();
}

QString TForm1::FileListEntry() const
{
    const QListWidgetItem* current = ListFiles->currentItem();
    if (!current || ListFiles->selectedItems().isEmpty())
        return {};
    return current->text();
}

void TForm1::dxBarButton51Click()
{
    const QString entry = FileListEntry();
    if (!entry.isEmpty())
        OpenResource(EntryFolder(entry), u"Folder is not accessible"_s);
}

void TForm1::dxBarButton52Click()
{
    const QString entry = FileListEntry();
    if (!entry.isEmpty())
        OpenResource(entry, u"Folder is not accessible"_s);
}

void TForm1::dxBarButton53Click()
{
    const QString entry = FileListEntry();
    if (entry.isEmpty() || !Copier)
        return;
    QStringList selected;
    for (int row = 0; row < ListFiles->count(); ++row) {
        if (ListFiles->item(row)->isSelected())
            selected.append(ListFiles->item(row)->text());
    }
    // One file: the save dialog; several: one folder for all, a taken name giving way to a new one.
    Copier->SaveToDisk(selected, entry);
}

void TForm1::dxBarButton54Click()
{
    const QString entry = FileListEntry();
    if (!m_form2 || entry.isEmpty())
        return;
    const QString folder = EntryFolder(entry);
    m_form2->Pages->setCurrentWidget(m_form2->NewEditTask);
    m_form2->cxTextEdit1->setText(FolderOwnName(folder));
    m_form2->cxTextEdit2->setText(folder);
    ShowProperties(int(TForm2::Mode::AddFoundFolder));
}
