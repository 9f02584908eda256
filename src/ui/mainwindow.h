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
class PresetsPage;
class StatisticsPage;
class ResourceOpener;
class TrayControl;
class ScheduledChecks;
class WindowPlacement;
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
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QSystemTrayIcon;
class QThread;
class QTimer;
class QToolBar;
class ShareAccess;
class ManualCheck;
class PropertiesDialog;

// The main window: navigation bar, menus, pages and status bar over the program state. Every control carries the
// name the program gives it, as member and as objectName. The handlers of each page live in that page's file.
class MainWindow : public QMainWindow, public PageShell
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
    // The dialog's operations open it from the pages; what its Apply changed is shown here.
    void SetPropertiesDialog(PropertiesDialog* dialog);

    // The shell's operations for the other pages.
    // The tray icon and the hiding to the tray.
    TrayControl& Tray() const { return *m_tray; }
    // What the program is busy with; it owns the status line and the busy lamp.
    Activity& CurrentActivity() override { return *m_activity; }

    void ShowGroup(const QString& name);

    // Groups: the navigation items and the Groups tab rebuilt from the group names, the shown group kept.
    void LoadGroups();

    // Notices of a check run: the sound once, an alert per changed favorite (the scheduler remembers its group
    // in LastAlertGroup for the click).
    void PlayNoticeSound() override;

    // The scheduled checks and their notices.
    ScheduledChecks& Checks() const { return *m_checks; }

    // Opening a watched or found folder once its host answers; `failureText` when a share folder cannot be reached.
    void OpenResource(const QString& address, const QString& failureText) override;
    ResourceOpener& Opener() const { return *m_opener; }

    // The end of the desktop session: ends at once, saving nothing.
    void EndSession();

Q_SIGNALS:
    // The window has closed after Exit: the program ends.
    void Closed();

public Q_SLOTS:
    // Program menu and tray.
    void exitProgram();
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
    // The group captions with their counts, each second.
    void groupCountTick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void ShowPage(QWidget* page, QAbstractButton* navItem);

    // Building, one per part of the window (each in its own file).
    void BuildMenus();
    void BuildNavBar();
    void BuildStatusBar();
    void BuildPages();
    QAction* MakeAction(const QString& name, const QString& caption, const QIcon& icon, const QString& hint = {});
    QToolBar* MakeToolBar(const QString& name, QWidget* parent);

    // What FormCreate shows of the loaded state.
    void ShowFavoritesNavigation();

    void ApplySmbLogin();
    void ShowError(const QString& text);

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
    PresetsPage* Presets = nullptr;
    FindFoldersPage* SearchFolders = nullptr;
    FoundPage* Found = nullptr;
    FindFilesPage* SearchFiles = nullptr;
    HistoryPage* History = nullptr;
    OptionsPage* Options = nullptr;
    StatisticsPage* Statistics = nullptr;
    QStatusBar* mainStatusBar = nullptr;

    // Timers: the group counts' tick comes with its own work; RunMinimized ticks once.
    QTimer* groupCountTimer = nullptr;
    QTimer* RunMinimized = nullptr;

private:
    ProgramState* m_state;
    TrayControl* m_tray = nullptr;
    ScheduledChecks* m_checks = nullptr;
    WindowPlacement* m_placement = nullptr;
    ResourceOpener* m_opener = nullptr;
    Activity* m_activity = nullptr;
    // The copies to this computer, with their progress windows (also for "Save file" of the Find files page).
    FileCopier* m_copier = nullptr;
    QPointer<PropertiesDialog> m_properties;
    const NetworkServices m_services;
    bool m_sessionEnding = false;
    QString m_shownGroup;
};
