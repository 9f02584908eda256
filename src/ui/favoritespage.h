#pragma once

#include <QWidget>

class ManualCheck;
class PageShell;
class QAction;
class QTreeWidget;

// The Favorites page: the favorites of the shown group and their commands. The window chooses the group (the
// navigation bar is its own), opens the favorite editor, and runs "Scan now" and "View changed" when asked.
class FavoritesPage : public QWidget
{
    Q_OBJECT
public:
    explicit FavoritesPage(PageShell& shell, QWidget* parent = nullptr);

    // The list replaced by the favorites of the group `name` (empty when there is no such group).
    void ShowGroup(const QString& name);
    // The selected row (-1: none), the favorite of a row (0: none), and whether its row shows new files.
    int SelectedRow() const;
    quint64 FavoriteIdAt(int row) const;
    bool HasNewFiles(int row) const;
    // A favorite's new-file count in its row, bold while it is not "0"; nothing when it is not listed.
    void ShowNewCount(quint64 favoriteId, const QString& newCount);
    // The Task column anew, after a task was renamed or deleted.
    void ShowTaskNames();
    // The commands of a selected favorite off, until a row is chosen again.
    void DisableCommands();
    // "Scan now" runs through `check`, made once the scheduler is.
    void SetManualCheck(ManualCheck* check);

public Q_SLOTS:
    void addFavorite();
    void editFavorite();
    void deleteFavorite();
    void openFavorite();
    void favoriteSelected();
    void favoriteActivated();
    // "Scan now": the check of the selected favorite on demand; "View changed": its new files onto the Found page.
    void scanNow();
    void viewChanged();

Q_SIGNALS:
    // The favorite editor, for a new favorite of the shown group or for the selected one.
    void addRequested();
    void editRequested();
    // A check changed the group `name`: it is to be shown.
    void groupShowRequested(const QString& name);
    // "View changed" took the new files of a favorite: the Found page is to show them.
    void newFilesShown(const QStringList& entries);
    // A favorite was deleted: the tray menu no longer matches.
    void favoriteDeleted();

private:
    void ManualCheckDone(quint64 id, const QString& text, const QString& error, int changedGroup);

    PageShell& m_shell;
    ManualCheck* m_manualCheck = nullptr;
    QAction* m_add = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_open = nullptr;
    QAction* m_viewChanged = nullptr;
    QAction* m_scanNow = nullptr;
    QTreeWidget* m_list = nullptr;
};
