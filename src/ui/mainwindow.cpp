// The shell of the main window: construction in the order of start-up, menus, status bar, what the pages ask of
// the dialog and the tray, closing, Exit and the end of the session.
#include "ui/mainwindow.h"

#include "discovery/shareaccess.h"
#include "monitor/manualcheck.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/copying.h"
#include "ui/favoritespage.h"
#include "ui/findfilespage.h"
#include "ui/findfolderspage.h"
#include "ui/groupstab.h"
#include "ui/historypage.h"
#include "ui/icons.h"
#include "ui/navbar.h"
#include "ui/navigation.h"
#include "ui/pages.h"
#include "ui/presetspage.h"
#include "ui/properties.h"
#include "ui/resourceopener.h"
#include "ui/scheduledchecks.h"
#include "ui/seams.h"
#include "ui/shortcuts.h"
#include "ui/traycontrol.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

// The order of construction matters. The status bar and tray exist before ConnectPages connects
// page signals to them. The pages exist before ConnectChecks wires the scheduler to them.
// FormCreate fills the controls before any timer starts.
MainWindow::MainWindow(ProgramState* state, NetworkServices services, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_services(std::move(services))
{
    setObjectName(u"MainWindow"_s);
    setWindowTitle(u"Ostrilo 2.2"_s);
    setWindowIcon(ProgramIcon());

    // BuildStatusBar creates m_activity, which CurrentActivity dereferences, so it runs before the
    // navigation builds the pages.
    BuildMenus();
    BuildStatusBar();
    m_placement = new WindowPlacement(*this, *m_state);
    // The tray is made before ConnectPages, which connects the Favorites page and the Groups tab
    // straight to m_tray; a null receiver there would leave those connections unmade.
    m_tray = new TrayControl(*this, *m_state);
    connect(m_tray, &TrayControl::exitRequested, this, &MainWindow::exitProgram);
    // The opener gets the services through a callback rather than a copy, so each open goes
    // through Services() and uses the SMB login of that moment.
    m_opener = new ResourceOpener(*this, *m_state, [this]() -> const NetworkServices& { return Services(); });
    connect(m_tray, &TrayControl::favoriteChosen, this, &MainWindow::OpenResource);
    // The services as they are when a copy starts.
    m_copier = new FileCopier(this, [this] {
        // This is read on each call, so the FTP login comes from the settings at that moment,
        // after Services() has refreshed the SMB login.
        const Settings& s = m_state->settings;
        const NetworkServices& services = Services();
        return CopyServices{services.network, services.shares, FtpLogin{s.FtpUser, s.FtpPassword, s.FtpPassive}};
    });
    m_copier->setObjectName(u"Copier"_s);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_navigation = new Navigation(*this, *this);
    row->addWidget(m_navigation->Bar());
    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    row->addWidget(line);
    // Stretch 1 gives the page stack all the width the window gains; the bar and the rule keep
    // their own width.
    row->addWidget(m_navigation->Stack(), 1);
    setCentralWidget(central);
    // This needs the pages the navigation has just built and the tray made above.
    ConnectPages();
    ApplyCommandKeys(this);

    // A single shot one second after the constructor starts it: hideAtStart runs once and hides
    // the window only if StartMinimized is set.
    RunMinimized = new QTimer(this);
    RunMinimized->setObjectName(u"RunMinimized"_s);
    RunMinimized->setSingleShot(true);
    RunMinimized->setInterval(1000);
    connect(RunMinimized, &QTimer::timeout, this, &MainWindow::hideAtStart);

    // The checks get the services held in m_services; Services() keeps their SMB login current.
    m_checks = new ScheduledChecks(*this, *m_state, m_services);
    ConnectChecks();

    // The timers start only after the controls are filled, so no check tick or count tick runs
    // against empty lists.
    FormCreate();
    m_checks->Timer()->start();
    m_navigation->CountTimer()->start();
    RunMinimized->start();
}

MainWindow::~MainWindow()
{
    // Before the services it uses go; it waits for its job in flight.
    delete m_checks;
    m_checks = nullptr;
}

const NetworkServices& MainWindow::Services()
{
    // The SMB login as the scanner settings hold it now.
    const Settings& s = m_state->settings;
    // SetLogin runs on every call, so a change to the scanner settings takes effect at the next
    // use. m_services stays const because only the object its shares member points to is changed.
    m_services.shares->SetLogin({s.SmbUser, s.SmbPassword, s.SmbWorkgroup});
    return m_services;
}

void MainWindow::PlayNoticeSound()
{
    m_checks->PlayNoticeSound();
}

void MainWindow::OpenResource(const QString& address, const QString& failureText)
{
    m_opener->Open(address, failureText);
}

void MainWindow::ConnectPages()
{
    const PageSet& pages = m_navigation->Pages();
    FavoritesPage* favorites = pages.favorites;
    connect(favorites, &FavoritesPage::addRequested, this, [this] {
        // m_properties is a QPointer, so until SetPropertiesDialog is called, or once the dialog
        // is destroyed, the request does nothing.
        if (m_properties)
            m_properties->NewFavorite(m_navigation->SelectedGroup());
    });
    connect(favorites, &FavoritesPage::editRequested, this, [this, favorites] {
        // With no row selected, the editor is asked for id 0.
        const int row = favorites->SelectedRow();
        if (m_properties)
            m_properties->EditFavorite(row >= 0 ? favorites->FavoriteIdAt(row) : 0);
    });
    connect(favorites, &FavoritesPage::favoriteDeleted, m_tray, &TrayControl::RebuildMenu);

    GroupsTab* groups = &pages.presets->Groups();
    connect(groups, &GroupsTab::addGroupRequested, this, [this] {
        if (m_properties)
            m_properties->NewGroup();
    });
    connect(groups, &GroupsTab::renameGroupRequested, this, [this](int position) {
        if (m_properties)
            m_properties->RenameGroup(position);
    });
    // After the navigation has taken the changed groups.
    connect(groups, &GroupsTab::groupsChanged, m_tray, &TrayControl::RebuildMenu);

    // Both Find pages propose a found folder to the favorite editor; Exit asked during their run closes the window
    // at its end.
    const auto addFoundFolder = [this](const QString& title, const QString& folder) {
        if (m_properties)
            m_properties->NewFavorite(title, folder);
    };
    // close() with ExitRequested set is accepted in closeEvent and goes on to FormClose and the
    // Closed signal.
    const auto closeIfExitAsked = [this] {
        if (m_state->ExitRequested)
            close();
    };
    connect(pages.findFolders, &FindFoldersPage::addToFavoritesRequested, this, addFoundFolder);
    connect(pages.findFiles, &FindFilesPage::addToFavoritesRequested, this, addFoundFolder);
    connect(pages.findFolders, &FindFoldersPage::scanEnded, this, closeIfExitAsked);
    connect(pages.findFiles, &FindFilesPage::scanEnded, this, closeIfExitAsked);
}

void MainWindow::ConnectChecks()
{
    const PageSet& pages = m_navigation->Pages();
    // pages is captured by value, so the lambda keeps the page pointers after ConnectChecks
    // returns.
    connect(m_checks, &ScheduledChecks::alertClicked, this, [this, pages](const QString& group) {
        m_navigation->ShowPage(pages.favorites);
        if (!group.isEmpty()) {
            m_navigation->ShowGroup(group);
            pages.favorites->DisableCommands();
        }
        // The window is shown from the tray, then raised and activated to come to the front.
        m_tray->ShowWindow();
        raise();
        activateWindow();
    });
    // The result is dropped: Services() is called only to set the current SMB login on the shares
    // service.
    m_checks->SetBeforeTick([this] { Services(); });
    Scheduler* scheduler = m_checks->TaskScheduler();
    // The count of a checked favorite in the shown group's list; the group captions follow by their own tick.
    connect(scheduler, &Scheduler::favoriteCountChanged, this,
            [this, pages](int groupPosition, int, quint64 favoriteId, const QString& newCount) {
                // A new count is shown only in the selected group's list and not while minimized.
                // For example, a change in group 2 while group 0 is selected is skipped here.
                if (!isMinimized() && m_navigation->SelectedGroup() == groupPosition)
                    pages.favorites->ShowNewCount(favoriteId, newCount);
            });
    // Each history change rebuilds the History page, which keeps opened entries open.
    connect(scheduler, &Scheduler::historyChanged, pages.history, &HistoryPage::ShowHistory);
    pages.favorites->SetManualCheck(new ManualCheck(*m_state, scheduler, m_services, pages.favorites));
}

void MainWindow::SetPropertiesDialog(PropertiesDialog* dialog)
{
    m_properties = dialog;
    // A stored favorite makes the navigation show the group it names.
    connect(dialog, &PropertiesDialog::favoriteStored, m_navigation, &Navigation::ShowGroup);
    connect(dialog, &PropertiesDialog::groupNamed, this,
            [this](int position, const QString& oldName, const QString& newName) {
                // The navigation learns the rename before LoadGroups reloads the names; then the
                // renamed group is selected again at its position in the Groups tab.
                m_navigation->GroupRenamed(oldName, newName);
                m_navigation->LoadGroups();
                m_navigation->Pages().presets->Groups().SelectGroup(position);
            });
}

// The controls take what the load sequence read, in its order.
void MainWindow::FormCreate()
{
    m_placement->Restore();
    m_navigation->RestoreExpanded(m_state->position);
    m_navigation->ShowStart();
    const PageSet& pages = m_navigation->Pages();
    pages.findFolders->ShowDiscoveryTree();
    pages.findFiles->ShowFoundFiles();
    pages.history->ShowHistory();
    m_tray->RebuildMenu();
}

void MainWindow::BuildMenus()
{
    QMenu* programMenu = menuBar()->addMenu(tr("&Program"));
    programMenu->setObjectName(u"ProgramMenu"_s);
    programMenu->setAccessibleName(u"Program"_s);
    QAction* about =
        Pages::MakeAction(this, u"aboutAction"_s, u"&About"_s,
                          ThemeIcon(u"help-about"_s, QStyle::SP_MessageBoxInformation), tr("About Ostrilo"));
    QAction* homePage = Pages::MakeAction(
        this, u"homePageAction"_s, u"&Home page"_s, ThemeIcon(u"go-home"_s, QStyle::SP_DirHomeIcon),
        sizeof(OSTRILO_HOME_PAGE) > 1 ? tr("Open the program's web page") : tr("Open the program's README"));
    QAction* options = Pages::MakeAction(this, u"optionsAction"_s, u"&Options"_s,
                                         ThemeIcon(u"preferences-system"_s, QStyle::SP_FileDialogDetailedView),
                                         tr("Start, history and notification settings"));
    QAction* exit =
        Pages::MakeAction(this, u"exitAction"_s, u"E&xit"_s,
                          ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton), tr("End Ostrilo"));
    // With these roles Qt can move Options and Exit into the application menu on macOS.
    options->setMenuRole(QAction::PreferencesRole);
    exit->setMenuRole(QAction::QuitRole);
    programMenu->addAction(about);
    programMenu->addAction(homePage);
    programMenu->addAction(options);
    programMenu->addSeparator();
    programMenu->addAction(exit);

    QMenu* presetsMenu = menuBar()->addMenu(tr("P&resets"));
    presetsMenu->setObjectName(u"PresetsMenu"_s);
    presetsMenu->setAccessibleName(u"Presets"_s);
    QAction* groups =
        Pages::MakeAction(this, u"groupsAction"_s, u"Favorite &groups"_s, ThemeIcon(u"folder"_s, QStyle::SP_DirIcon),
                          tr("Add, rename, delete and order the favorite groups"));
    QAction* tasks =
        Pages::MakeAction(this, u"tasksAction"_s, u"&Tasks"_s,
                          ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload), tr("Check schedules"));
    QAction* scanner = Pages::MakeAction(this, u"scannerAction"_s, u"&Scanner"_s,
                                         ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon),
                                         tr("What the scanner lists and its logins"));
    presetsMenu->addAction(groups);
    presetsMenu->addAction(tasks);
    presetsMenu->addAction(scanner);

    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(homePage, &QAction::triggered, this, &MainWindow::openHomePage);
    // Options, Groups, Tasks and Scanner each switch the navigation to their place instead of
    // opening a dialog.
    connect(options, &QAction::triggered, this, [this] { m_navigation->Show(Navigation::Place::Options); });
    connect(exit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(groups, &QAction::triggered, this, [this] { m_navigation->Show(Navigation::Place::Groups); });
    connect(tasks, &QAction::triggered, this, [this] { m_navigation->Show(Navigation::Place::Tasks); });
    connect(scanner, &QAction::triggered, this, [this] { m_navigation->Show(Navigation::Place::Scanner); });
}

void MainWindow::BuildStatusBar()
{
    auto* mainStatusBar = new QStatusBar(this);
    mainStatusBar->setObjectName(u"mainStatusBar"_s);
    mainStatusBar->setSizeGripEnabled(true);
    auto* busyLamp = new BusyIndicator(mainStatusBar);
    busyLamp->setObjectName(u"busyLamp"_s);
    busyLamp->setAccessibleName(tr("Busy"));
    busyLamp->setToolTip(tr("Blinks while a scan, a search or a check runs"));
    auto* statusStateLabel = new QLabel(mainStatusBar);
    statusStateLabel->setObjectName(u"statusStateLabel"_s);
    // Wider where a large font needs it.
    statusStateLabel->setFixedWidth(
        std::max(118, statusStateLabel->fontMetrics().horizontalAdvance(u"Scanning..."_s) + 12));
    auto* statusProgressLabel = new QLabel(mainStatusBar);
    statusProgressLabel->setObjectName(u"statusProgressLabel"_s);
    statusProgressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mainStatusBar->addWidget(busyLamp);
    mainStatusBar->addWidget(statusStateLabel);
    mainStatusBar->addWidget(statusProgressLabel, 1);
    auto* sweepBar = new QProgressBar(mainStatusBar);
    sweepBar->setObjectName(u"statusProgressBar"_s);
    sweepBar->setAccessibleName(tr("Addresses probed"));
    sweepBar->setTextVisible(true);
    // The width of the widest expected text, six digits on each side, plus 24.
    sweepBar->setFixedWidth(sweepBar->fontMetrics().horizontalAdvance(u"000000 of 000000"_s) + 24);
    auto* elapsedLabel = new QLabel(mainStatusBar);
    elapsedLabel->setObjectName(u"statusElapsedLabel"_s);
    mainStatusBar->addPermanentWidget(sweepBar);
    mainStatusBar->addPermanentWidget(elapsedLabel);
    setStatusBar(mainStatusBar);
    // Activity drives the lamp and both labels; the progress bar and the elapsed label become its
    // amount display.
    m_activity = new Activity(statusStateLabel, statusProgressLabel, busyLamp, this);
    m_activity->SetAmountDisplay(sweepBar, elapsedLabel);
    m_activity->setObjectName(u"activity"_s);
}

// "Program" menu.

void MainWindow::showAbout()
{
    if (m_properties)
        m_properties->ShowAbout();
}

void MainWindow::openHomePage()
{
    // An empty URL is reported as a missing README; any other URL is handed to the desktop.
    const QUrl page = HomePage(QStringLiteral(OSTRILO_HOME_PAGE), QCoreApplication::applicationDirPath(),
                               QStringLiteral(OSTRILO_SOURCE_README));
    if (page.isEmpty()) {
        Seams::Information(this, tr("The program's README is not installed."));
        return;
    }
    if (!Seams::OpenUrl(page))
        Seams::Information(this, tr("No program opens \"%1\".").arg(page.toDisplayString(QUrl::PreferLocalFile)));
}

// Closing, Exit and the end of the session.

void MainWindow::closeEvent(QCloseEvent* event)
{
    // At the end of a session the close is accepted at once, without hiding to the tray or calling
    // FormClose, so nothing is saved.
    if (m_sessionEnding) {
        event->accept();
        return;
    }
    // Closing the window hides it to the tray; only Exit ends the program.
    m_tray->HideWindow();
    // Without Exit the close is refused, so the window is only hidden.
    if (!m_state->ExitRequested) {
        event->ignore();
        return;
    }
    event->accept();
    // FormClose saves the expanded groups and the placement, hides the dialog, removes the tray
    // icon and emits Closed.
    FormClose();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Every window-state change, not only minimizing, goes to the tray after the base class has
    // handled it.
    if (event->type() == QEvent::WindowStateChange)
        m_tray->WindowMinimized();
}

void MainWindow::FormClose()
{
    m_navigation->StoreExpanded(m_state->position);
    m_placement->Save();
    if (m_properties)
        m_properties->hide();
    m_tray->RemoveIcon();
    Q_EMIT Closed();
}

void MainWindow::exitProgram()
{
    // While the activity is busy, Exit is refused: nothing is stopped and the window stays as it
    // is.
    if (m_activity->Busy()) {
        Seams::Information(this, u"Wait until scanning is finished"_s);
        return;
    }
    // The flags are set and every timer stopped before close(), so closeEvent accepts and no tick
    // starts during the shutdown.
    m_tray->HideWindow();
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    m_checks->Timer()->stop();
    m_navigation->CountTimer()->stop();
    RunMinimized->stop();
    close();
}

void MainWindow::EndSession()
{
    // As at the end of a Windows session: nothing is asked and nothing is saved, the position neither.
    m_sessionEnding = true;
    // The flags and timers are handled as in Exit, but the event loop is left directly; a close
    // that still arrives is accepted in closeEvent without FormClose.
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    m_checks->Timer()->stop();
    m_navigation->CountTimer()->stop();
    RunMinimized->stop();
    QCoreApplication::exit(0);
}

void MainWindow::hideAtStart()
{
    RunMinimized->stop();
    // Otherwise the window stays as it was shown.
    if (m_state->settings.StartMinimized)
        m_tray->HideWindow();
}
