#pragma once

#include "monitor/networkservices.h"
#include "monitor/notifications.h"
#include "ui/pageshell.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class Activity;
class BusyIndicator;
class DesktopAlert;
class FileCopier;
class FavoritesPage;
class FindFilesPage;
class FindFoldersPage;
class FoundPage;
class HistoryPage;
class OptionsPage;
class ScannerTab;
class StatisticsPage;
class FtpConnector;
class Mailer;
class Scheduler;
class HostNetwork;
class NavBar;
class NavBarGroup;
class NoticeSound;
class ProgramState;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QThread;
class QTimer;
class QToolBar;
class ShareAccess;
class ManualCheck;
class PropertiesDialog;
struct TrayMenuItem;

// What the favorite editor hands over at its Apply, every text checked already.
struct FavoriteInput
{
    QString Title;
    QString Folder;
    QString Mask;
    QString Group;
    QString Task;
};

// The main window: navigation bar, menus, pages and status bar over the program state. Every control carries the
// name the program gives it, as member and as objectName. The handlers of each page live in that page's file.
class MainWindow : public QMainWindow, public NoticeSink, public PageShell
{
    Q_OBJECT
public:
    // `state` must be loaded already and outlive the window; FormCreate fills the controls from it. Every service
    // of `services` is set.
    MainWindow(ProgramState* state, NetworkServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the pages ask of the window.
    ProgramState& State() override { return *m_state; }
    const NetworkServices& Services() override;
    FileCopier& Copier() override { return *m_copier; }
    void SetPropertiesDialog(PropertiesDialog* form);
    PropertiesDialog* PropertiesWindow() const;

    // Whether the desktop has a tray; without one, hide to tray minimizes. Tests set it; otherwise the desktop says.
    void SetTrayAvailable(std::optional<bool> available);
    bool TrayAvailable() const;

    // The shell's operations for the other pages.
    void HideToTray();
    void ShowFromTray();
    // What the program is busy with; it owns the status line and the busy lamp.
    Activity& CurrentActivity() override { return *m_activity; }

    void ShowGroup(const QString& name);
    void ShowTask(int index);
    void BuildTrayMenu();

    // Groups: the navigation items and ListGroups rebuilt from the group names, the shown group kept.
    void LoadGroups();
    // The group Apply of the properties dialog; false keeps the dialog open (a refusal was shown, or no name).
    bool ApplyGroupName(bool rename, const QString& name);

    // Favorites: the shown group's position, the selected row of the Favorites page (-1: none) and its favorite.
    int ShownGroupIndex() const;
    int SelectedFavoriteRow() const;
    quint64 FavoriteIdAt(int row) const;
    // The favorite Apply of the properties dialog: a new favorite, or the changed favorite `id` (found by its
    // identity, wherever it is now).
    void AddFavorite(const FavoriteInput& input);
    // False (and the error shown) when nothing was changed; the editor then stays open.
    bool EditFavorite(quint64 id, const FavoriteInput& input);

    // Notices of a check run: the sound once, an alert per changed favorite (the scheduler remembers its group
    // in LastAlertGroup for the click).
    void PlayNoticeSound() override;
    void ShowNoticeAlert(const QString& title, int groupPosition) override;
    DesktopAlert* Alert() const { return desktopAlert; }

    // The scheduled checks, ticked by schedulerTimer.
    Scheduler* TaskScheduler() const { return m_scheduler; }

    // Opening a watched or found folder: the host must answer first; shares are checked through SMB and opened
    // as smb:// URLs, FTP folders as ftp:// URLs with the scanner's user. The check runs off the UI thread; the
    // outcome (a message or an opened URL) follows later. `failureText` is shown when a share folder cannot be
    // reached.
    void OpenResource(const QString& address, const QString& failureText) override;
    void OpenFtpFolder(const QString& url);
    // Checks started and not yet answered.
    int PendingOpenings() const { return m_pendingOpenings; }

    // The end of the desktop session: ends at once, saving nothing.
    void EndSession();

Q_SIGNALS:
    // The window has closed after Exit: the program ends.
    void Closed();
    // An opening finished (its message shown or its URL opened).
    void OpeningFinished();

public Q_SLOTS:
    // Program menu and tray.
    void exitProgram();
    void openFromTray();
    void trayDoubleClicked();
    void hideAtStart();
    // Navigation items.
    void showPresets();
    void showFindFolders();
    void showOptionsPage();
    void showStatistics();
    void showHistory();
    void showFindFiles();
    void FavoritesClick(int index);
    // Menu items.
    void showGroups();
    void showTasks();
    void showScanner();
    void showOptions();
    void showAbout();
    void openHomePage();
    // Groups tab.
    void addGroup();
    void renameGroup();
    void deleteGroup();
    void moveGroupUp();
    void moveGroupDown();
    // The scheduler's tick, each second.
    void schedulerTick();
    // The group captions with their counts, each second.
    void groupCountTick();
    // A click on a desktop alert.
    void alertClicked();
    // Tasks tab.
    void taskSelected();
    void manualModeClicked();
    void schedulerModeClicked();
    void applyTask();
    void taskNameEntered();
    void addTask();
    void deleteTask();
    // Favorites page: "Scan now" (the manual check) and "View changed".
    void scanNow();
    void viewChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void ShowPage(QWidget* page, QAbstractButton* navItem);
    void ApplyLoadedPosition();
    void CorrectLoadedSize();
    void SavePosition();

    // Building, one per part of the window (each in its own file).
    void BuildMenus();
    void BuildNavBar();
    void BuildStatusBar();
    void BuildPages();
    QWidget* BuildPresetsPage();
    QWidget* BuildGroupsTab();
    QWidget* BuildTasksTab();
    void BuildTray();
    QAction* MakeAction(const QString& name, const QString& caption, const QIcon& icon, const QString& hint = {});
    QToolBar* MakeToolBar(const QString& name, QWidget* parent);

    // What FormCreate shows of the loaded state.
    void ShowTaskList();
    void ShowFavoritesNavigation();

    void CreateScheduler();
    void ApplySmbLogin();
    void FavoriteCountChanged(int groupPosition, quint64 favoriteId, const QString& newCount);
    void ShowProperties(int mode);
    void MoveGroup(int step);
    void ShowError(const QString& text);
    void ListTrayClick(const TrayMenuItem& item);
    void TrayActivated(int reason);
    void FinishOpening(const QString& address, const QString& failureText, bool responds, bool accessible);
    // Tasks tab and manual check.
    int SelectedTaskRow() const;
    void ShowFavoriteTasks();
    void ManualCheckDone(quint64 id, const QString& text, const QString& error, int changedGroup);

public:
    // Frame.
    NavBar* navBar = nullptr;
    NavBarGroup* FavoritesGroup = nullptr;
    NavBarGroup* ScannerGroup = nullptr;
    NavBarGroup* TasksGroup = nullptr;
    NavBarGroup* ConfigureGroup = nullptr;
    QAbstractButton* presetsItem = nullptr;     // "Presets"
    QAbstractButton* findFoldersItem = nullptr; // "Find folders"
    QAbstractButton* optionsItem = nullptr;     // "Options"
    QAbstractButton* statisticsItem = nullptr;  // "Statictics"
    QAbstractButton* historyItem = nullptr;     // "History"
    QAbstractButton* findFilesItem = nullptr;   // "Find files"
    QStackedWidget* pageStack = nullptr;
    FavoritesPage* Favorites = nullptr;
    QWidget* Presets = nullptr;
    FindFoldersPage* SearchFolders = nullptr;
    FoundPage* Found = nullptr;
    FindFilesPage* SearchFiles = nullptr;
    HistoryPage* History = nullptr;
    OptionsPage* Options = nullptr;
    ScannerTab* Scanner = nullptr;
    StatisticsPage* Statistics = nullptr;
    QMenu* ProgramMenu = nullptr;
    QMenu* PresetsMenu = nullptr;
    QAction* aboutAction = nullptr;    // "About"
    QAction* homePageAction = nullptr; // "Home page"
    QAction* optionsAction = nullptr;  // "Options"
    QAction* exitAction = nullptr;     // "Exit"
    QAction* groupsAction = nullptr;   // "Favorite groups"
    QAction* tasksAction = nullptr;    // "Tasks"
    QAction* scannerAction = nullptr;  // "Scanner"
    QStatusBar* mainStatusBar = nullptr;

    // Presets page.
    QTabWidget* PagePresets = nullptr;
    QWidget* groupsTab = nullptr; // "Groups"
    QWidget* tasksTab = nullptr;  // "Tasks"
    QToolBar* GroupsToolBar = nullptr;
    QAction* addGroupAction = nullptr;    // "Add"
    QAction* renameGroupAction = nullptr; // "Rename"
    QAction* deleteGroupAction = nullptr; // "Delete"
    QAction* groupUpAction = nullptr;     // "Up"
    QAction* groupDownAction = nullptr;   // "Down"
    QListWidget* ListGroups = nullptr;
    QToolBar* TasksToolBar = nullptr;
    QAction* addTaskAction = nullptr;    // "Add"
    QAction* deleteTaskAction = nullptr; // "Delete"
    QListWidget* ListTasks = nullptr;
    QGroupBox* taskPropertiesBox = nullptr;
    QLineEdit* taskNameEdit = nullptr;
    QRadioButton* manualModeRadio = nullptr;
    QRadioButton* schedulerModeRadio = nullptr;
    QGroupBox* scheduleBox = nullptr;
    QLineEdit* intervalEdit = nullptr;
    QComboBox* intervalUnitChoice = nullptr;
    QCheckBox* mondayCheck = nullptr;
    QCheckBox* tuesdayCheck = nullptr;
    QCheckBox* wednesdayCheck = nullptr;
    QCheckBox* thursdayCheck = nullptr;
    QCheckBox* fridayCheck = nullptr;
    QCheckBox* saturdayCheck = nullptr;
    QCheckBox* sundayCheck = nullptr;
    QPushButton* applyTaskButton = nullptr; // "Apply" of a task

    // Tray.
    QSystemTrayIcon* trayIcon = nullptr;
    QMenu* trayMenu = nullptr;
    QAction* trayOpenAction = nullptr;
    QAction* trayExitAction = nullptr;

    // Timers: the scheduler's and the group counts' ticks come with their own work; RunMinimized ticks once.
    QTimer* schedulerTimer = nullptr;
    QTimer* groupCountTimer = nullptr;
    QTimer* RunMinimized = nullptr;

    // The desktop alert of a check run that found new files.
    DesktopAlert* desktopAlert = nullptr;

private:
    ProgramState* m_state;
    Activity* m_activity = nullptr;
    // The copies to this computer, with their progress windows (also for "Save file" of the Find files page).
    FileCopier* m_copier = nullptr;
    QPointer<PropertiesDialog> m_properties;
    const NetworkServices m_services;
    std::optional<bool> m_trayAvailable;
    bool m_wasMaximized = false;
    bool m_sessionEnding = false;
    bool m_positionPending = false;
    int m_pendingOpenings = 0;
    QString m_shownGroup;
    NoticeSound* m_sound = nullptr;
    Scheduler* m_scheduler = nullptr;
    QList<QPointer<QThread>> m_workers;
    // "Scan now", beside the scheduler.
    ManualCheck* m_manualCheck = nullptr;
};
