#pragma once

#include <QWidget>

class PageShell;
class QListWidget;

// The Groups tab of the Presets page: the favorite groups in navigation order and their commands. A name is typed
// in the properties dialog, which the window opens on this tab's requests; after a delete or a move the window
// rebuilds the navigation, this list and the tray menu.
class GroupsTab : public QWidget
{
    Q_OBJECT
public:
    explicit GroupsTab(PageShell& shell, QWidget* parent = nullptr);

    // The list refilled with the group names.
    void ShowGroups(const QStringList& names);
    // The current row (-1: none), and a row made current (a row not listed is ignored).
    int SelectedGroup() const;
    void SelectGroup(int row);

public Q_SLOTS:
    void renameGroup();
    void deleteGroup();
    void moveGroupUp();
    void moveGroupDown();

Q_SIGNALS:
    // The group editor, for a new group or for the group at `position`.
    void addGroupRequested();
    void renameGroupRequested(int position);
    // A group was deleted or moved: the navigation, this list and the tray menu are to be rebuilt, with `row`
    // selected here once the list is filled again.
    void groupsChanged(int row);

private:
    void MoveGroup(int step);
    void ShowError(const QString& text);

    PageShell& m_shell;
    QListWidget* m_list = nullptr;
};
