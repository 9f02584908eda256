#include "ui/foundpage.h"

#include "discovery/reachability.h"
#include "ui/copying.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FoundPage::FoundPage(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"Found"_s);
    setAccessibleName(u"Found"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"FoundToolBar"_s, this);
    m_openFolder = Pages::MakeAction(this, u"openFoundFolderAction"_s, u"Open folder"_s,
                                     ThemeIcon(u"folder-open"_s, QStyle::SP_DirOpenIcon),
                                     tr("Open the folder of the selected file"));
    m_openFile = Pages::MakeAction(this, u"openFoundFileAction"_s, u"Open file"_s,
                                   ThemeIcon(u"document-open"_s, QStyle::SP_FileIcon), tr("Open the selected file"));
    m_save = Pages::MakeAction(this, u"saveFoundFileAction"_s, u"Save to disk"_s,
                               ThemeIcon({u"document-save-as"_s, u"document-save"_s}, QStyle::SP_DialogSaveButton),
                               tr("Copy the selected files to this computer"));
    toolBar->addActions({m_openFolder, m_openFile, m_save});

    m_list = new QListWidget(this);
    m_list->setObjectName(u"ListFound"_s);
    m_list->setAccessibleName(tr("New files"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addActions({m_openFolder, m_openFile, m_save});

    connect(m_openFolder, &QAction::triggered, this, &FoundPage::openFoundFolder);
    connect(m_openFile, &QAction::triggered, this, &FoundPage::openFoundFile);
    connect(m_save, &QAction::triggered, this, &FoundPage::saveFoundFile);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &FoundPage::openFoundFile);
    Pages::OnReturn(m_list, [this] { openFoundFile(); });

    Pages::SetEmptyHint(m_list, tr("Use View changed on a favorite to list its new files here."));
    Pages::PageLayout(this, toolBar)->addWidget(m_list);
}

void FoundPage::ShowFiles(const QStringList& entries)
{
    // Any earlier list is dropped before the new entries are added.
    m_list->clear();
    m_list->addItems(entries);
}

namespace {

// The folder of a found file: a UNC path up to and including its last "\\"; an FTP URL without its file name,
// ending in "/".
QString FoundFolder(const QString& entry)
{
    // A non-FTP entry keeps everything up to and including its last backslash, so
    // "\\srv\pub\a.txt" gives "\\srv\pub\". With no backslash, lastIndexOf gives -1 and the result
    // is empty.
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

QString FoundPage::FocusedEntry() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // With no current item the entry is empty, and each command then does nothing.
    return item ? item->text() : QString();
}

void FoundPage::openFoundFolder()
{
    const QString entry = FocusedEntry();
    if (!entry.isEmpty())
        m_shell.OpenResource(FoundFolder(entry), u"Folder is not accessible"_s);
}

void FoundPage::openFoundFile()
{
    const QString entry = FocusedEntry();
    // Opens the file itself, with the same failure message text as opening its folder.
    if (!entry.isEmpty())
        m_shell.OpenResource(entry, u"Folder is not accessible"_s);
}

void FoundPage::saveFoundFile()
{
    const QString entry = FocusedEntry();
    // Nothing is saved without a focused entry, even if rows are selected.
    if (entry.isEmpty())
        return;
    QStringList selected;
    // Collects the text of every selected row, in list order. The focused entry is passed to
    // SaveToDisk separately.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isSelected())
            selected.append(m_list->item(i)->text());
    }
    if (!selected.isEmpty())
        m_shell.Copier().SaveToDisk(selected, entry);
}
