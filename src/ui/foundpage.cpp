// The Found page: the new files of one favorite, opened or copied to this computer.
#include "discovery/reachability.h"
#include "monitor/programstate.h"
#include "ui/copying.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/pages.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* MainWindow::BuildFoundPage()
{
    Found = Pages::MakePage(u"Found"_s, u"Found"_s);
    FoundToolBar = MakeToolBar(u"FoundToolBar"_s, Found);
    openFoundFolderAction =
        MakeAction(u"openFoundFolderAction"_s, u"Open folder"_s, ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                   tr("Open the folder of the selected file"));
    openFoundFileAction = MakeAction(u"openFoundFileAction"_s, u"Open file"_s,
                                     ThemeIcon(u"document-open"_s, QStyle::SP_FileIcon), tr("Open the selected file"));
    saveFoundFileAction =
        MakeAction(u"saveFoundFileAction"_s, u"Save to disk"_s,
                   ThemeIcon({u"document-save-as"_s, u"document-save"_s}, QStyle::SP_DialogSaveButton),
                   tr("Copy the selected files to this computer"));
    FoundToolBar->addActions({openFoundFolderAction, openFoundFileAction, saveFoundFileAction});

    ListFound = new QListWidget(Found);
    ListFound->setObjectName(u"ListFound"_s);
    ListFound->setAccessibleName(tr("New files"));
    ListFound->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFound->setUniformItemSizes(true);
    ListFound->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListFound->addActions({openFoundFolderAction, openFoundFileAction, saveFoundFileAction});

    // The services as they are when a copy starts: tests set their own after the window was made.
    Copier = new FileCopier(this, [this] {
        ApplySmbLogin();
        const Settings& s = m_state->settings;
        return CopyServices{m_services.network, m_services.shares, FtpLogin{s.FtpUser, s.FtpPassword, s.FtpPassive}};
    });
    Copier->setObjectName(u"Copier"_s);

    connect(openFoundFolderAction, &QAction::triggered, this, &MainWindow::openFoundFolder);
    connect(openFoundFileAction, &QAction::triggered, this, &MainWindow::openFoundFile);
    connect(saveFoundFileAction, &QAction::triggered, this, &MainWindow::saveFoundFile);
    connect(ListFound, &QListWidget::itemDoubleClicked, this, &MainWindow::foundActivated);

    Pages::SetEmptyHint(ListFound, tr("Use View changed on a favorite to list its new files here."));
    Pages::PageLayout(Found, FoundToolBar)->addWidget(ListFound);
    return Found;
}

namespace {

// The folder of a found file: a UNC path up to and including its last "\\"; an FTP URL without its file name,
// ending in "/".
QString FoundFolder(const QString& entry)
{
    if (!IsFtpAddress(entry))
        return entry.left(entry.lastIndexOf(u'\\') + 1);
    const QString rest = entry.mid(entry.indexOf(u"ftp://"_s) + 6);
    QStringList parts = rest.split(u'/');
    parts.removeLast();
    QString folder = u"ftp://"_s;
    for (const QString& part : std::as_const(parts))
        folder += part + u'/';
    return folder;
}

} // namespace

QString MainWindow::FocusedFoundEntry() const
{
    const QListWidgetItem* item = ListFound->currentItem();
    return item ? item->text() : QString();
}

void MainWindow::openFoundFolder()
{
    const QString entry = FocusedFoundEntry();
    if (!entry.isEmpty())
        OpenResource(FoundFolder(entry), u"Folder is not accessible"_s);
}

void MainWindow::openFoundFile()
{
    const QString entry = FocusedFoundEntry();
    if (!entry.isEmpty())
        OpenResource(entry, u"Folder is not accessible"_s);
}

void MainWindow::foundActivated()
{
    openFoundFile();
}

void MainWindow::saveFoundFile()
{
    const QString entry = FocusedFoundEntry();
    if (entry.isEmpty())
        return;
    QStringList selected;
    for (int i = 0; i < ListFound->count(); ++i) {
        if (ListFound->item(i)->isSelected())
            selected.append(ListFound->item(i)->text());
    }
    if (!selected.isEmpty())
        Copier->SaveToDisk(selected, entry);
}
