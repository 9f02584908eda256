#pragma once

#include "monitor/notifications.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class BusyIndicator;
class DesktopAlert;
class DiscoveryState;
class FileCopier;
class FileSearchSession;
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
class QTreeWidget;
class ScanSession;
class ShareAccess;
class TCheckFolder;
class TForm2;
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
class TForm1 : public QMainWindow, public NoticeSink
{
    Q_OBJECT
public:
    // `state` must be loaded already and outlive the window; FormCreate fills the controls from it.
    explicit TForm1(ProgramState* state, QWidget* parent = nullptr);
    ~TForm1() override;

    ProgramState& State() { return *m_state; }
    void SetForm2(TForm2* form);
    TForm2* Form2() const;

    // The network behind opening a resource; the defaults reach the real network. Both are called from worker
    // threads.
    void SetNetworkAccess(std::shared_ptr<HostNetwork> network, std::shared_ptr<ShareAccess> shares);
    // Whether the desktop has a tray; without one, hide to tray minimizes. Tests set it; otherwise the desktop says.
    void SetTrayAvailable(std::optional<bool> available);
    bool TrayAvailable() const;

    // The shell's operations for the other pages.
    void HideToTray();
    void ShowFromTray();
    void SetStatusTexts(const QString& state, const QString& progress);
    QString StatusStateText() const;
    QString StatusProgressText() const;
    bool Scanning() const;
    void ResetFinishedStatus();
    BusyIndicator* Indicator() const { return Indicator1; }

    void ShowGroup(const QString& name);
    void ShowTask(int index);
    void BuildTrayMenu();

    // Groups: the navigation items and ListGroups rebuilt from the group names, the shown group kept.
    void LoadGroups();
    // The group Apply of the properties dialog; false keeps the dialog open (a refusal was shown, or no name).
    bool ApplyGroupName(bool rename, const QString& name);

    // Favorites: the shown group's position, the selected row of ListView1 (-1: none) and its favorite.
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
    DesktopAlert* Alert() const { return DesktopAlert1; }

    // The scheduled checks, ticked by Timer1. Tests give their own FTP and mail services (the network and the
    // shares are those of SetNetworkAccess); the scheduler is made again with them.
    Scheduler* TaskScheduler() const { return m_scheduler; }
    void SetCheckServices(std::shared_ptr<FtpConnector> ftp, std::shared_ptr<Mailer> mailer);

    // Opening a watched or found folder: the host must answer first; shares are checked through SMB and opened
    // as smb:// URLs, FTP folders as ftp:// URLs with the scanner's user. The check runs off the UI thread; the
    // outcome (a message or an opened URL) follows later. `failureText` is shown when a share folder cannot be
    // reached.
    void OpenResource(const QString& address, const QString& failureText = QStringLiteral("Folder is not accessible"));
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
    void Exit1Click();
    void Open1Click();
    void JvTrayIcon1DblClick();
    void RunMinimizedTimer();
    // Navigation items.
    void NavBar1Item1Click();
    void NavBar1Item2Click();
    void NavBar1Item7Click();
    void NavBar1Item8Click();
    void NavBar1Item9Click();
    void NavBar1Item10Click();
    void FavoritesClick(int index);
    // Menu items.
    void dxBarButton28Click();
    void dxBarButton29Click();
    void dxBarButton30Click();
    void dxBarButton38Click();
    void dxBarButton35Click();
    void dxBarButton34Click();
    // Favorites page.
    void dxBarButton1Click();
    void dxBarButton2Click();
    void dxBarButton3Click();
    void dxBarButton40Click();
    void ListView1Click();
    void ListView1DblClick();
    // Groups tab.
    void dxBarButton13Click();
    void dxBarButton14Click();
    void dxBarButton15Click();
    void dxBarButton16Click();
    void dxBarButton17Click();
    // History page.
    void dxBarButton57Click();
    void dxBarButton58Click();
    // Find files page: Scan, Stop, Clear list, a click and a double click on the list, Open folder, Open file,
    // Save file, Add folder to favorites.
    void dxBarButton55Click();
    void dxBarButton56Click();
    void dxBarButton10Click();
    void ListFilesClick();
    void ListFilesDblClick();
    void dxBarButton51Click();
    void dxBarButton52Click();
    void dxBarButton53Click();
    void dxBarButton54Click();
    // The scheduler's tick, each second.
    void Timer1Timer();
    // The group captions with their counts, each second.
    void Timer2Timer();
    // A click on a desktop alert.
    void DesktopAlert1MessageClick();
    // Tasks tab.
    void ListTasksClick();
    void RadioButton1Click();
    void RadioButton2Click();
    void cxButton1Click();
    void TextEdit1KeyPress();
    void dxBarButton19Click();
    void dxBarButton21Click();
    // Favorites page: "Scan now" (the manual check) and "View changed".
    void dxBarButton7Click();
    void dxBarButton50Click();
    // Found page: "Open folder", "Open file", "Save to disk", a double click on an entry.
    void dxBarButton49Click();
    void dxBarButton47Click();
    void dxBarButton48Click();
    void ListFoundDblClick();
    // Apply of the Options page and of the Scanner tab.
    void cxButton6Click();
    // Options page, beside the SMTP fields: a test message with the settings as they stand, trusting the server's
    // certificate, and the plain login for a server without TLS (each for the server and port in the page).
    void sendTestMessage();
    void trustCertificate();
    void allowPlainLoginClicked(bool on);
    void cxButton7Click();
    // Ranges on the Scanner tab: add, delete, up, down, and the tab shown.
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void cxTabSheet8Show();
    // Find folders page: Scan, Stop, Open in window, Add to favorites, Clear, a click on the tree.
    void dxBarButton42Click();
    void dxBarButton43Click();
    void dxBarButton44Click();
    void dxBarButton45Click();
    void dxBarButton11Click();
    void TreeView1Click();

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
    QWidget* BuildFavoritesPage();
    QWidget* BuildPresetsPage();
    QWidget* BuildGroupsTab();
    QWidget* BuildTasksTab();
    QWidget* BuildScannerTab();
    QWidget* BuildFindFoldersPage();
    QWidget* BuildFoundPage();
    QWidget* BuildFindFilesPage();
    QWidget* BuildHistoryPage();
    QWidget* BuildOptionsPage();
    QWidget* BuildStatisticsPage();
    void BuildTray();
    void BindSettings();
    // The plain-login box shows the stored choice for the server and port in the page.
    void ShowPlainLoginChoice();
    bool SaveSmtpTrust();
    void FinishTestMessage(const QString& recipients, const NoticeMailOutcome& outcome);
    void FinishCertificateFetch(const QString& server, int port, bool fetched, const ServerCertificate& certificate,
                                const QString& error);
    void StartWorker(const QString& name, std::function<void()> work);
    QAction* MakeAction(const QString& name, const QString& caption, const QIcon& icon, const QString& hint = {});
    QToolBar* MakeToolBar(const QString& name, QWidget* parent);

    // What FormCreate shows of the loaded state.
    void ShowTaskList();
    void ShowFavoritesNavigation();
    void ShowDiscoveryTree();
    void ShowFoundFiles();
    void ShowHistory();
    void FillStatistics();
    void ShowSettings();

    void CreateScheduler();
    void EnsureServices();
    void ApplySmbLogin();
    void FavoriteCountChanged(int groupPosition, quint64 favoriteId, const QString& newCount);
    void ShowProperties(int mode);
    void MoveGroup(int step);
    void DisableFavoriteCommands();
    void ShowError(const QString& text);
    void ListTrayClick(const TrayMenuItem& item);
    void TrayActivated(int reason);
    void FinishOpening(const QString& address, const QString& failureText, bool responds, bool accessible);
    // Tasks tab and manual check.
    int SelectedTaskRow() const;
    void ShowFavoriteTasks();
    void StartManualCheck();
    void ManualCheckDone(const QString& text, const QString& error);
    // Found page.
    QString FocusedFoundEntry() const;
    // Ranges and the discovery scan.
    DiscoveryState& Discovery();
    ScanSession* DiscoverySession();
    QString LocalAddress();
    void FillRangeBox(QComboBox* box, bool keepChoice);
    void ShowRanges(int current);
    void RangesEdited(bool written, const QString& error, int current);
    void UpdateRangeEditors();
    void ShowScanStatus(const QString& text);
    void ScanHostAdded(int root);
    void ScanFinished(bool saved, const QString& error, int cutWalks = 0);
    void SetScanButtons(bool running);
    // The file search.
    FileSearchSession* FileSearch();
    void FileSearchFinished(bool saved, const QString& error);
    QString FileListEntry() const;

public:
    // Frame.
    NavBar* NavBar1 = nullptr;
    NavBarGroup* FavoritesGroup = nullptr;
    NavBarGroup* ScannerGroup = nullptr;
    NavBarGroup* TasksGroup = nullptr;
    NavBarGroup* ConfigureGroup = nullptr;
    QAbstractButton* NavBar1Item1 = nullptr;  // "Presets"
    QAbstractButton* NavBar1Item2 = nullptr;  // "Find folders"
    QAbstractButton* NavBar1Item7 = nullptr;  // "Options"
    QAbstractButton* NavBar1Item8 = nullptr;  // "Statictics"
    QAbstractButton* NavBar1Item9 = nullptr;  // "History"
    QAbstractButton* NavBar1Item10 = nullptr; // "Find files"
    QStackedWidget* PageControl1 = nullptr;
    QWidget* Favorites = nullptr;
    QWidget* Presets = nullptr;
    QWidget* SearchFolders = nullptr;
    QWidget* Found = nullptr;
    QWidget* SearchFiles = nullptr;
    QWidget* History = nullptr;
    QWidget* Options = nullptr;
    QWidget* Statistics = nullptr;
    QMenu* ProgramMenu = nullptr;
    QMenu* PresetsMenu = nullptr;
    QAction* dxBarButton35 = nullptr; // "About"
    QAction* dxBarButton34 = nullptr; // "Home page"
    QAction* dxBarButton38 = nullptr; // "Options"
    QAction* dxBarButton27 = nullptr; // "Exit"
    QAction* dxBarButton28 = nullptr; // "Favorite groups"
    QAction* dxBarButton29 = nullptr; // "Tasks"
    QAction* dxBarButton30 = nullptr; // "Scanner"
    QStatusBar* StatusBar1 = nullptr;
    BusyIndicator* Indicator1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QLabel* StatusPanel3 = nullptr;

    // Favorites page.
    QToolBar* FavToolBar = nullptr;
    QAction* dxBarButton1 = nullptr;  // "Add"
    QAction* dxBarButton2 = nullptr;  // "Edit"
    QAction* dxBarButton3 = nullptr;  // "Delete"
    QAction* dxBarButton40 = nullptr; // "Open in window"
    QAction* dxBarButton50 = nullptr; // "View changed"
    QAction* dxBarButton7 = nullptr;  // "Scan now"
    QTreeWidget* ListView1 = nullptr;

    // Presets page.
    QTabWidget* PagePresets = nullptr;
    QWidget* cxTabSheet6 = nullptr; // "Groups"
    QWidget* cxTabSheet7 = nullptr; // "Tasks"
    QWidget* cxTabSheet8 = nullptr; // "Scanner"
    QToolBar* GroupsToolBar = nullptr;
    QAction* dxBarButton13 = nullptr; // "Add"
    QAction* dxBarButton14 = nullptr; // "Rename"
    QAction* dxBarButton15 = nullptr; // "Delete"
    QAction* dxBarButton16 = nullptr; // "Up"
    QAction* dxBarButton17 = nullptr; // "Down"
    QListWidget* ListGroups = nullptr;
    QToolBar* TasksToolBar = nullptr;
    QAction* dxBarButton19 = nullptr; // "Add"
    QAction* dxBarButton21 = nullptr; // "Delete"
    QListWidget* ListTasks = nullptr;
    QGroupBox* cxGroupBox1 = nullptr;
    QLineEdit* TextEdit1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* cxCheckBox1 = nullptr;
    QCheckBox* cxCheckBox2 = nullptr;
    QCheckBox* cxCheckBox3 = nullptr;
    QCheckBox* cxCheckBox4 = nullptr;
    QCheckBox* cxCheckBox5 = nullptr;
    QCheckBox* cxCheckBox6 = nullptr;
    QCheckBox* cxCheckBox7 = nullptr;
    QPushButton* cxButton1 = nullptr; // "Apply" of a task
    QGroupBox* ResourcesBox = nullptr;
    QCheckBox* cxCheckBox13 = nullptr; // "NetBios"
    QCheckBox* cxCheckBox14 = nullptr; // "FTP"
    QGroupBox* FtpPropertiesBox = nullptr;
    QLineEdit* cxTextEdit6 = nullptr;  // "User"
    QLineEdit* cxTextEdit7 = nullptr;  // "Pass"
    QCheckBox* cxCheckBox15 = nullptr; // "Passive mode"
    QGroupBox* SmbLoginBox = nullptr;
    QLineEdit* SmbUser = nullptr;
    QLineEdit* SmbPassword = nullptr;
    QLineEdit* SmbWorkgroup = nullptr;
    QPushButton* cxButton7 = nullptr; // "Apply" of the scanner settings
    QGroupBox* RangesBox = nullptr;
    QLineEdit* IPAddress1 = nullptr;  // "From"
    QLineEdit* IPAddress2 = nullptr;  // "To"
    QPushButton* cxButton2 = nullptr; // add a range
    QListWidget* ListIP = nullptr;
    QPushButton* cxButton4 = nullptr; // up
    QPushButton* cxButton5 = nullptr; // down
    QPushButton* cxButton3 = nullptr; // delete

    // Find folders page.
    QToolBar* FoldersToolBar = nullptr;
    QComboBox* dxBarCombo1 = nullptr;
    QAction* dxBarButton42 = nullptr; // "Scan"
    QAction* dxBarButton43 = nullptr; // "Stop"
    QAction* dxBarButton44 = nullptr; // "Open in window"
    QAction* dxBarButton45 = nullptr; // "Add to favorites"
    QAction* dxBarButton11 = nullptr; // "Clear"
    QTreeWidget* TreeView1 = nullptr;

    // Found page.
    QToolBar* FoundToolBar = nullptr;
    QAction* dxBarButton49 = nullptr; // "Open folder"
    QAction* dxBarButton47 = nullptr; // "Open file"
    QAction* dxBarButton48 = nullptr; // "Save to disk"
    QListWidget* ListFound = nullptr;
    // The copies to this computer, with their progress windows (also for "Save file" of the Find files page).
    FileCopier* Copier = nullptr;

    // Find files page.
    QToolBar* FilesToolBar = nullptr;
    QComboBox* dxBarCombo2 = nullptr;
    QLineEdit* dxBarEdit2 = nullptr;
    QAction* dxBarButton55 = nullptr; // "Scan"
    QAction* dxBarButton56 = nullptr; // "Stop"
    QAction* dxBarButton51 = nullptr; // "Open folder"
    QAction* dxBarButton52 = nullptr; // "Open file"
    QAction* dxBarButton53 = nullptr; // "Save file"
    QAction* dxBarButton54 = nullptr; // "Add folder to favorites"
    QAction* dxBarButton10 = nullptr; // "Clear list"
    QListWidget* ListFiles = nullptr;

    // History page.
    QToolBar* HistoryToolBar = nullptr;
    QAction* dxBarButton57 = nullptr; // "Clear history"
    QAction* dxBarButton58 = nullptr; // "Expand/Collapse"
    QTreeWidget* History1 = nullptr;

    // Options page.
    QCheckBox* cxCheckBox8 = nullptr;  // "Start Ostrilo on system startup"
    QCheckBox* cxCheckBox9 = nullptr;  // "Run minimized"
    QLineEdit* cxMaskEdit1 = nullptr;  // "Maximum entries"
    QCheckBox* cxCheckBox10 = nullptr; // "Sound"
    QCheckBox* cxCheckBox11 = nullptr; // "MessageBox"
    QCheckBox* cxCheckBox12 = nullptr; // "through e-mail:"
    QLineEdit* cxTextEdit1 = nullptr;  // the mail recipient
    QLineEdit* cxTextEdit2 = nullptr;  // "SMTP-server:"
    QLineEdit* cxTextEdit5 = nullptr;  // "Port:"
    QLineEdit* cxTextEdit3 = nullptr;  // "Login:"
    QLineEdit* cxTextEdit4 = nullptr;  // "Pass:"
    QPushButton* cxButton6 = nullptr;  // "Apply"
    QCheckBox* AllowPlainLogin = nullptr;
    QPushButton* SendTestMessage = nullptr;
    QPushButton* TrustCertificate = nullptr;

    // Statistics page.
    QTreeWidget* StatView1 = nullptr;

    // Tray.
    QSystemTrayIcon* JvTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Exit1 = nullptr;

    // Timers: the scheduler's and the group counts' ticks come with their own work; RunMinimized ticks once.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* RunMinimized = nullptr;

    // The desktop alert of a check run that found new files.
    DesktopAlert* DesktopAlert1 = nullptr;

private:
    ProgramState* m_state;
    QPointer<TForm2> m_form2;
    std::shared_ptr<HostNetwork> m_network;
    std::shared_ptr<ShareAccess> m_shares;
    std::optional<bool> m_trayAvailable;
    bool m_wasMaximized = false;
    bool m_sessionEnding = false;
    bool m_positionPending = false;
    int m_pendingOpenings = 0;
    QString m_shownGroup;
    NoticeSound* m_sound = nullptr;
    std::shared_ptr<FtpConnector> m_ftp;
    std::shared_ptr<Mailer> m_mailer;
    // The services the scheduler was made with, kept alive as long as it.
    std::shared_ptr<HostNetwork> m_checkNetwork;
    std::shared_ptr<ShareAccess> m_checkShares;
    Scheduler* m_scheduler = nullptr;
    QList<QPointer<QThread>> m_workers;
    // The manual check ("Scan now"): its favorite (0: none), and whether it waits for a scheduler run to leave it.
    quint64 m_manualFavorite = 0;
    bool m_manualWaiting = false;
    QPointer<TCheckFolder> m_checkFolder;
    // The file search of the Find files page, made at its first use.
    FileSearchSession* m_fileSearch = nullptr;
    DiscoveryState* m_discovery = nullptr;
};
