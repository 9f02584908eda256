#pragma once

#include <QObject>
#include <QString>
#include <map>

class Activity;
class FavoritesPage;
class FindFilesPage;
class FindFoldersPage;
class FoundPage;
class HistoryPage;
class NavBar;
class NavBarGroup;
class OptionsPage;
class PageShell;
class PresetsPage;
class ProgramState;
class QAbstractButton;
class QStackedWidget;
class QTimer;
class QWidget;
class StatisticsPage;
struct WindowPosition;

// The window's pages, in the order of the page area.
struct PageSet
{
    FavoritesPage* favorites = nullptr;
    PresetsPage* presets = nullptr;
    FindFoldersPage* findFolders = nullptr;
    FoundPage* found = nullptr;
    FindFilesPage* findFiles = nullptr;
    HistoryPage* history = nullptr;
    OptionsPage* options = nullptr;
    StatisticsPage* statistics = nullptr;
};

// The navigation bar and the page area: the pages, which one shows, and the group items with their new-file counts
// and the group shown on the Favorites page.
class Navigation : public QObject
{
    Q_OBJECT
public:
    // Where the navigation bar and the menus lead.
    enum class Place
    {
        Presets,
        Groups,
        Tasks,
        Scanner,
        FindFolders,
        FindFiles,
        Statistics,
        History,
        Options,
    };

    // The bar, the page area and the pages are made as children of `window`; the pages talk to `shell`.
    Navigation(QWidget& window, PageShell& shell);

    NavBar* Bar() const { return m_bar; }
    QStackedWidget* Stack() const { return m_stack; }
    const PageSet& Pages() const { return m_pages; }
    // The group captions' tick, each second; it stops itself at exit.
    QTimer* CountTimer() const { return m_countTimer; }

    // Which groups of the bar are expanded, as kept with the window's position.
    void RestoreExpanded(const WindowPosition& position);
    void StoreExpanded(WindowPosition& position) const;

    // The Favorites page with the first group, as at start.
    void ShowStart();
    void ShowPage(QWidget* page, QAbstractButton* item = nullptr);
    // The group items and the Groups tab rebuilt from the group names, the shown group kept.
    void LoadGroups();
    void ShowGroup(const QString& name);
    // A group renamed keeps being the shown one under its new name.
    void GroupRenamed(const QString& oldName, const QString& newName);
    // The position of the group selected in the bar (-1: none).
    int SelectedGroup() const;

public Q_SLOTS:
    void Show(Navigation::Place place);
    void groupCountTick();

private:
    void BuildBar();
    void BuildPages();
    void FavoritesClick(int index);

    PageShell& m_shell;
    ProgramState& m_state;
    Activity& m_activity;
    NavBar* m_bar = nullptr;
    NavBarGroup* m_favoritesGroup = nullptr;
    NavBarGroup* m_scannerGroup = nullptr;
    NavBarGroup* m_tasksGroup = nullptr;
    NavBarGroup* m_configureGroup = nullptr;
    std::map<Place, QAbstractButton*> m_items;
    QStackedWidget* m_stack = nullptr;
    PageSet m_pages;
    QTimer* m_countTimer = nullptr;
    QString m_shownGroup;
};
