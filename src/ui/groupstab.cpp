/*
 * Lists the group names and turns the toolbar's commands into changes. Add and Rename only emit
 * requests, with Rename carrying the current row. Delete, Up and Down change the program's
 * FavoriteGroups directly and emit groupsChanged with a row number. ShowGroups refills the list,
 * and SelectedGroup and SelectGroup read and set its current row. Failures come back from
 * FavoriteGroups as message text, which is shown in the window's message box.
 */
#include "ui/groupstab.h"

#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/pages.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

GroupsTab::GroupsTab(PageShell& shell, QWidget* parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(u"groupsTab"_s);
    setAccessibleName(u"Groups"_s);
    QToolBar* toolBar = Pages::MakeToolBar(u"GroupsToolBar"_s, this);
    QAction* add = Pages::MakeAction(this, u"addGroupAction"_s, u"Add"_s,
                                     ThemeIcon(u"list-add"_s, QStyle::SP_FileDialogNewFolder), tr("Add a group"));
    QAction* rename =
        Pages::MakeAction(this, u"renameGroupAction"_s, u"Rename"_s,
                          ThemeIcon({u"edit-rename"_s, u"document-edit"_s}, QStyle::SP_FileDialogDetailedView),
                          tr("Rename the selected group"));
    QAction* remove = Pages::MakeAction(this, u"deleteGroupAction"_s, u"Delete"_s,
                                        ThemeIcon({u"edit-delete"_s, u"list-remove"_s}, QStyle::SP_TrashIcon),
                                        tr("Delete the selected group"));
    QAction* up = Pages::MakeAction(this, u"groupUpAction"_s, u"Up"_s, ThemeIcon(u"go-up"_s, QStyle::SP_ArrowUp),
                                    tr("Move the selected group up"));
    QAction* down =
        Pages::MakeAction(this, u"groupDownAction"_s, u"Down"_s, ThemeIcon(u"go-down"_s, QStyle::SP_ArrowDown),
                          tr("Move the selected group down"));
    toolBar->addActions({add, rename, remove, up, down});
    connect(add, &QAction::triggered, this, &GroupsTab::addGroupRequested);
    connect(rename, &QAction::triggered, this, &GroupsTab::renameGroup);
    connect(remove, &QAction::triggered, this, &GroupsTab::deleteGroup);
    connect(up, &QAction::triggered, this, &GroupsTab::moveGroupUp);
    connect(down, &QAction::triggered, this, &GroupsTab::moveGroupDown);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"ListGroups"_s);
    m_list->setAccessibleName(u"Groups"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    Pages::PageLayout(this, toolBar)->addWidget(m_list);
}

void GroupsTab::ShowGroups(const QStringList& names)
{
    m_list->clear();
    m_list->addItems(names);
}

int GroupsTab::SelectedGroup() const
{
    return m_list->currentRow();
}

void GroupsTab::SelectGroup(int row)
{
    // A row of -1 or a row past the end is ignored, and the current row stays as it was.
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
}

void GroupsTab::renameGroup()
{
    // With no current row, currentRow is -1 and no request is emitted.
    if (const int position = m_list->currentRow(); position >= 0)
        Q_EMIT renameGroupRequested(position);
}

void GroupsTab::deleteGroup()
{
    FavoriteGroups& groups = m_shell.State().Groups;
    const int position = m_list->currentRow();
    // The last remaining group is never deleted. With one group left, or with no row selected,
    // Delete returns before asking.
    if (groups.Count() <= 1 || position < 0)
        return;
    if (!Seams::AskYesNo(u"Warning!"_s, u"Are you sure you want to delete group?"_s))
        return;
    QString message;
    const bool done = groups.DeleteGroup(position, &message);
    // Any message is shown, whether or not the delete succeeded. After a successful delete,
    // groupsChanged is emitted with row 0.
    ShowError(message);
    if (done)
        Q_EMIT groupsChanged(0);
}

void GroupsTab::moveGroupUp()
{
    MoveGroup(-1);
}

void GroupsTab::moveGroupDown()
{
    MoveGroup(+1);
}

void GroupsTab::MoveGroup(int step)
{
    const int position = m_list->currentRow();
    FavoriteGroups& groups = m_shell.State().Groups;
    QString message;
    // The position is passed on even when it is -1, and FavoriteGroups decides whether the move
    // can be made. After a successful move the group sits at position + step, so moving row 2 up
    // gives row 1.
    const bool done = step < 0 ? groups.MoveGroupUp(position, &message) : groups.MoveGroupDown(position, &message);
    ShowError(message);
    if (done)
        Q_EMIT groupsChanged(position + step);
}

// The window's own message box, as for the window's other commands.
void GroupsTab::ShowError(const QString& text)
{
    // Empty text means there was no error, and no box is shown.
    if (!text.isEmpty())
        Seams::Critical(window(), text);
}
