// The frame of the main window: construction in the order of start-up, menus, status bar, page switching,
// closing, Exit and the window position.
#include "ui/mainwindow.h"

#include "discovery/shareaccess.h"
#include "monitor/manualcheck.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/favoritespage.h"
#include "ui/findfilespage.h"
#include "ui/findfolderspage.h"
#include "ui/historypage.h"
#include "ui/icons.h"
#include "ui/navbar.h"
#include "ui/optionspage.h"
#include "ui/pages.h"
#include "ui/presetspage.h"
#include "ui/properties.h"
#include "ui/resourceopener.h"
#include "ui/scheduledchecks.h"
#include "ui/seams.h"
#include "ui/taskstab.h"
#include "ui/traycontrol.h"
#include "ui/windowplacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The program's web page, opened by "Home page".
const QString kHomePage = u"https://github.com/ostrilo/ostrilo"_s;

} // namespace

MainWindow::MainWindow(ProgramState* state, NetworkServices services, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_services(std::move(services))
{
    setObjectName(u"MainWindow"_s);
    setWindowTitle(u"Ostrilo 2.2"_s);
    setWindowIcon(ProgramIcon());

    BuildMenus();
    BuildStatusBar();
    m_placement = new WindowPlacement(*this, *m_state);
    m_tray = new TrayControl(*this, *m_state);
    connect(m_tray, &TrayControl::exitRequested, this, &MainWindow::exitProgram);
    m_opener = new ResourceOpener(*this, *m_state, [this]() -> const NetworkServices& { return Services(); });
    connect(m_tray, &TrayControl::favoriteChosen, this, &MainWindow::OpenResource);
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    BuildNavBar();
    row->addWidget(navBar);
    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    row->addWidget(line);
    BuildPages();
    row->addWidget(pageStack, 1);
    setCentralWidget(central);

    groupCountTimer = new QTimer(this);
    groupCountTimer->setObjectName(u"groupCountTimer"_s);
    groupCountTimer->setInterval(1000);
    connect(groupCountTimer, &QTimer::timeout, this, &MainWindow::groupCountTick);
    RunMinimized = new QTimer(this);
    RunMinimized->setObjectName(u"RunMinimized"_s);
    RunMinimized->setSingleShot(true);
    RunMinimized->setInterval(1000);
    connect(RunMinimized, &QTimer::timeout, this, &MainWindow::hideAtStart);

    m_checks = new ScheduledChecks(*this, *m_state, m_services);
    m_checks->SetBeforeTick([this] { ApplySmbLogin(); });
    connect(m_checks, &ScheduledChecks::alertClicked, this, [this](const QString& group) {
        ShowPage(Favorites, nullptr);
        if (!group.isEmpty()) {
            ShowGroup(group);
            Favorites->DisableCommands();
        }
        m_tray->ShowWindow();
        raise();
        activateWindow();
    });
    Scheduler* scheduler = m_checks->TaskScheduler();
    // The count of a checked favorite in the shown group's list; the group captions follow by groupCountTimer.
    connect(scheduler, &Scheduler::favoriteCountChanged, this,
            [this](int groupPosition, int, quint64 favoriteId, const QString& newCount) {
                if (!isMinimized() && FavoritesGroup->SelectedIndex() == groupPosition)
                    Favorites->ShowNewCount(favoriteId, newCount);
            });
    connect(scheduler, &Scheduler::historyChanged, History, &HistoryPage::ShowHistory);
    Favorites->SetManualCheck(new ManualCheck(*m_state, scheduler, m_services, Favorites));

    FormCreate();
    m_checks->Timer()->start();
    groupCountTimer->start();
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
    ApplySmbLogin();
    return m_services;
}

void MainWindow::ApplySmbLogin()
{
    const Settings& s = m_state->settings;
    m_services.shares->SetLogin({s.SmbUser, s.SmbPassword, s.SmbWorkgroup});
}

void MainWindow::PlayNoticeSound()
{
    m_checks->PlayNoticeSound();
}

void MainWindow::OpenResource(const QString& address, const QString& failureText)
{
    m_opener->Open(address, failureText);
}

// The controls take what the load sequence read, in its order.
void MainWindow::FormCreate()
{
    m_placement->Restore();
    const WindowPosition& pos = m_state->position;
    ScannerGroup->SetExpanded(pos.ScannerExpanded);
    TasksGroup->SetExpanded(pos.TasksExpanded);
    ConfigureGroup->SetExpanded(pos.ConfigureExpanded);
    Presets->Tasks().ShowTasks();
    Presets->ShowTab(PresetsPage::Tab::Groups);
    ShowPage(Favorites, nullptr);
    ShowFavoritesNavigation();
    SearchFolders->ShowDiscoveryTree();
    SearchFiles->ShowFoundFiles();
    History->ShowHistory();
    m_tray->RebuildMenu();
}

QAction* MainWindow::MakeAction(const QString& name, const QString& caption, const QIcon& icon, const QString& hint)
{
    return Pages::MakeAction(this, name, caption, icon, hint);
}

QToolBar* MainWindow::MakeToolBar(const QString& name, QWidget* parent)
{
    return Pages::MakeToolBar(name, parent);
}

void MainWindow::BuildMenus()
{
    QMenu* programMenu = menuBar()->addMenu(tr("&Program"));
    programMenu->setObjectName(u"ProgramMenu"_s);
    programMenu->setAccessibleName(u"Program"_s);
    QAction* about = MakeAction(u"aboutAction"_s, u"About"_s,
                                ThemeIcon(u"help-about"_s, QStyle::SP_MessageBoxInformation), tr("About Ostrilo"));
    QAction* homePage = MakeAction(u"homePageAction"_s, u"Home page"_s, ThemeIcon(u"go-home"_s, QStyle::SP_DirHomeIcon),
                                   tr("Open the program's web page"));
    QAction* options = MakeAction(u"optionsAction"_s, u"Options"_s,
                                  ThemeIcon(u"preferences-system"_s, QStyle::SP_FileDialogDetailedView),
                                  tr("Start, history and notification settings"));
    QAction* exit = MakeAction(u"exitAction"_s, u"Exit"_s,
                               ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton), tr("End Ostrilo"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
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
    QAction* groups = MakeAction(u"groupsAction"_s, u"Favorite groups"_s, ThemeIcon(u"folder"_s, QStyle::SP_DirIcon),
                                 tr("Add, rename, delete and order the favorite groups"));
    QAction* tasks = MakeAction(u"tasksAction"_s, u"Tasks"_s, ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload),
                                tr("Check schedules"));
    QAction* scanner =
        MakeAction(u"scannerAction"_s, u"Scanner"_s, ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon),
                   tr("What the scanner lists and its logins"));
    presetsMenu->addAction(groups);
    presetsMenu->addAction(tasks);
    presetsMenu->addAction(scanner);

    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(homePage, &QAction::triggered, this, &MainWindow::openHomePage);
    connect(options, &QAction::triggered, this, &MainWindow::showOptions);
    connect(exit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(groups, &QAction::triggered, this, &MainWindow::showGroups);
    connect(tasks, &QAction::triggered, this, &MainWindow::showTasks);
    connect(scanner, &QAction::triggered, this, &MainWindow::showScanner);
}

void MainWindow::BuildStatusBar()
{
    mainStatusBar = new QStatusBar(this);
    mainStatusBar->setObjectName(u"mainStatusBar"_s);
    mainStatusBar->setSizeGripEnabled(true);
    auto* busyLamp = new BusyIndicator(mainStatusBar);
    busyLamp->setObjectName(u"busyLamp"_s);
    busyLamp->setAccessibleName(tr("Busy"));
    busyLamp->setToolTip(tr("Blinks while a scan, a search or a check runs"));
    auto* statusStateLabel = new QLabel(mainStatusBar);
    statusStateLabel->setObjectName(u"statusStateLabel"_s);
    statusStateLabel->setFixedWidth(118);
    auto* statusProgressLabel = new QLabel(mainStatusBar);
    statusProgressLabel->setObjectName(u"statusProgressLabel"_s);
    statusProgressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mainStatusBar->addWidget(busyLamp);
    mainStatusBar->addWidget(statusStateLabel);
    mainStatusBar->addWidget(statusProgressLabel, 1);
    setStatusBar(mainStatusBar);
    m_activity = new Activity(statusStateLabel, statusProgressLabel, busyLamp, this);
    m_activity->setObjectName(u"activity"_s);
}

void MainWindow::ShowPage(QWidget* page, QAbstractButton* navItem)
{
    pageStack->setCurrentWidget(page);
    navBar->SetCurrentItem(navItem);
}

// "Program" menu.

void MainWindow::showAbout()
{
    if (m_properties)
        m_properties->ShowAbout();
}

void MainWindow::openHomePage()
{
    Seams::OpenUrl(QUrl(kHomePage));
}

void MainWindow::showOptions()
{
    m_activity->ClearFinished();
    ShowPage(Options, optionsItem);
}

// Closing, Exit and the end of the session.

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_sessionEnding) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_tray->WindowMinimized();
}

bool MainWindow::FormCloseQuery()
{
    m_tray->HideWindow();
    return m_state->ExitRequested;
}

void MainWindow::FormClose()
{
    m_placement->Save(ScannerGroup->Expanded(), TasksGroup->Expanded(), ConfigureGroup->Expanded());
    if (m_properties)
        m_properties->hide();
    m_tray->RemoveIcon();
    Q_EMIT Closed();
}

void MainWindow::exitProgram()
{
    if (m_activity->Busy()) {
        Seams::Information(this, u"Wait until scanning is finished"_s);
        return;
    }
    m_tray->HideWindow();
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    m_checks->Timer()->stop();
    groupCountTimer->stop();
    RunMinimized->stop();
    close();
}

void MainWindow::EndSession()
{
    // As at the end of a Windows session: nothing is asked and nothing is saved, the position neither.
    m_sessionEnding = true;
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    m_checks->Timer()->stop();
    groupCountTimer->stop();
    RunMinimized->stop();
    QCoreApplication::exit(0);
}

void MainWindow::hideAtStart()
{
    RunMinimized->stop();
    if (m_state->settings.StartMinimized)
        m_tray->HideWindow();
}
