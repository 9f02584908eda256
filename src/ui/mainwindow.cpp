// The frame of the main window: construction in the order of start-up, menus, status bar, page switching,
// closing, Exit and the window position.
#include "ui/mainwindow.h"

#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/desktopalert.h"
#include "ui/favoritespage.h"
#include "ui/findfilespage.h"
#include "ui/findfolderspage.h"
#include "ui/historypage.h"
#include "ui/icons.h"
#include "ui/navbar.h"
#include "ui/optionspage.h"
#include "ui/pages.h"
#include "ui/properties.h"
#include "ui/seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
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

// The designed client area and place, kept when no position was stored.
constexpr int kDesignedWidth = 730;
constexpr int kDesignedHeight = 517;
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
    BuildTray();

    schedulerTimer = new QTimer(this);
    schedulerTimer->setObjectName(u"schedulerTimer"_s);
    schedulerTimer->setInterval(1000);
    connect(schedulerTimer, &QTimer::timeout, this, &MainWindow::schedulerTick);
    groupCountTimer = new QTimer(this);
    groupCountTimer->setObjectName(u"groupCountTimer"_s);
    groupCountTimer->setInterval(1000);
    connect(groupCountTimer, &QTimer::timeout, this, &MainWindow::groupCountTick);
    RunMinimized = new QTimer(this);
    RunMinimized->setObjectName(u"RunMinimized"_s);
    RunMinimized->setSingleShot(true);
    RunMinimized->setInterval(1000);
    connect(RunMinimized, &QTimer::timeout, this, &MainWindow::hideAtStart);

    desktopAlert = new DesktopAlert(this);
    desktopAlert->setObjectName(u"desktopAlert"_s);
    connect(desktopAlert, &DesktopAlert::MessageClick, this, &MainWindow::alertClicked);

    FormCreate();
    CreateScheduler();
    schedulerTimer->start();
    groupCountTimer->start();
    RunMinimized->start();
}

MainWindow::~MainWindow()
{
    // Before the services it uses go; it waits for its job in flight.
    delete m_scheduler;
    m_scheduler = nullptr;
    // A check still running posts its outcome to this window; it must end first. Each is bounded in time.
    for (const QPointer<QThread>& worker : std::as_const(m_workers)) {
        if (worker)
            worker->wait();
    }
}

void MainWindow::SetPropertiesDialog(PropertiesDialog* form)
{
    m_properties = form;
}

PropertiesDialog* MainWindow::PropertiesWindow() const
{
    return m_properties;
}

// The controls take what the load sequence read, in its order.
void MainWindow::FormCreate()
{
    ApplyLoadedPosition();
    ShowTaskList();
    PagePresets->setCurrentIndex(0);
    ShowPage(Favorites, nullptr);
    ShowFavoritesNavigation();
    SearchFolders->ShowDiscoveryTree();
    SearchFiles->ShowFoundFiles();
    History->ShowHistory();
    BuildTrayMenu();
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
    ProgramMenu = menuBar()->addMenu(tr("&Program"));
    ProgramMenu->setObjectName(u"ProgramMenu"_s);
    ProgramMenu->setAccessibleName(u"Program"_s);
    aboutAction = MakeAction(u"aboutAction"_s, u"About"_s, ThemeIcon(u"help-about"_s, QStyle::SP_MessageBoxInformation),
                             tr("About Ostrilo"));
    homePageAction = MakeAction(u"homePageAction"_s, u"Home page"_s, ThemeIcon(u"go-home"_s, QStyle::SP_DirHomeIcon),
                                tr("Open the program's web page"));
    optionsAction = MakeAction(u"optionsAction"_s, u"Options"_s,
                               ThemeIcon(u"preferences-system"_s, QStyle::SP_FileDialogDetailedView),
                               tr("Start, history and notification settings"));
    exitAction = MakeAction(u"exitAction"_s, u"Exit"_s, ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton),
                            tr("End Ostrilo"));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    optionsAction->setMenuRole(QAction::PreferencesRole);
    exitAction->setMenuRole(QAction::QuitRole);
    ProgramMenu->addAction(aboutAction);
    ProgramMenu->addAction(homePageAction);
    ProgramMenu->addAction(optionsAction);
    ProgramMenu->addSeparator();
    ProgramMenu->addAction(exitAction);

    PresetsMenu = menuBar()->addMenu(tr("P&resets"));
    PresetsMenu->setObjectName(u"PresetsMenu"_s);
    PresetsMenu->setAccessibleName(u"Presets"_s);
    groupsAction = MakeAction(u"groupsAction"_s, u"Favorite groups"_s, ThemeIcon(u"folder"_s, QStyle::SP_DirIcon),
                              tr("Add, rename, delete and order the favorite groups"));
    tasksAction = MakeAction(u"tasksAction"_s, u"Tasks"_s, ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload),
                             tr("Check schedules"));
    scannerAction =
        MakeAction(u"scannerAction"_s, u"Scanner"_s, ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon),
                   tr("What the scanner lists and its logins"));
    PresetsMenu->addAction(groupsAction);
    PresetsMenu->addAction(tasksAction);
    PresetsMenu->addAction(scannerAction);

    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(homePageAction, &QAction::triggered, this, &MainWindow::openHomePage);
    connect(optionsAction, &QAction::triggered, this, &MainWindow::showOptions);
    connect(exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(groupsAction, &QAction::triggered, this, &MainWindow::showGroups);
    connect(tasksAction, &QAction::triggered, this, &MainWindow::showTasks);
    connect(scannerAction, &QAction::triggered, this, &MainWindow::showScanner);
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
    if (!m_properties)
        return;
    m_properties->setWindowTitle(u"About"_s);
    m_properties->PropertiesMode = PropertiesDialog::Mode::ShowAbout;
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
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

bool MainWindow::FormCloseQuery()
{
    HideToTray();
    return m_state->ExitRequested;
}

void MainWindow::FormClose()
{
    SavePosition();
    if (m_properties)
        m_properties->hide();
    if (trayIcon)
        trayIcon->hide();
    Q_EMIT Closed();
}

void MainWindow::exitProgram()
{
    if (m_activity->Busy()) {
        Seams::Information(this, u"Wait until scanning is finished"_s);
        return;
    }
    HideToTray();
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    schedulerTimer->stop();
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
    schedulerTimer->stop();
    groupCountTimer->stop();
    RunMinimized->stop();
    QCoreApplication::exit(0);
}

void MainWindow::hideAtStart()
{
    RunMinimized->stop();
    if (m_state->settings.StartMinimized)
        HideToTray();
}

// The window position.

void MainWindow::ApplyLoadedPosition()
{
    const WindowPosition& pos = m_state->position;
    if (pos.HasBounds) {
        // The stored size includes the frame; the frame is known only once shown, so the size is corrected then.
        resize(qMax(pos.Width, 1), qMax(pos.Height, 1));
        move(pos.Left, pos.Top);
        m_positionPending = true;
    } else {
        resize(kDesignedWidth, kDesignedHeight);
        move(0, 0);
    }
    ScannerGroup->SetExpanded(pos.ScannerExpanded);
    TasksGroup->SetExpanded(pos.TasksExpanded);
    ConfigureGroup->SetExpanded(pos.ConfigureExpanded);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_positionPending) {
        CorrectLoadedSize();
        // A window manager tells the frame only after it framed the window; give it a moment, then stop looking.
        QTimer::singleShot(2000, this, [this] { m_positionPending = false; });
    }
}

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (m_positionPending && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        CorrectLoadedSize();
    return handled;
}

// The stored size is the outer one; the window's own size leaves out the frame.
void MainWindow::CorrectLoadedSize()
{
    if (!windowHandle() || !isVisible())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    m_positionPending = false;
    const WindowPosition& pos = m_state->position;
    resize(qMax(pos.Width - frame.left() - frame.right(), 1), qMax(pos.Height - frame.top() - frame.bottom(), 1));
}

void MainWindow::SavePosition()
{
    // The bounds of the restored window, also when it is maximized or minimized.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    WindowPosition pos = m_state->position;
    pos.HasBounds = true;
    pos.Left = normal.x() - frame.left();
    pos.Top = normal.y() - frame.top();
    pos.Width = normal.width() + frame.left() + frame.right();
    pos.Height = normal.height() + frame.top() + frame.bottom();
    pos.ScannerExpanded = ScannerGroup->Expanded();
    pos.TasksExpanded = TasksGroup->Expanded();
    pos.ConfigureExpanded = ConfigureGroup->Expanded();
    m_state->position = pos;
    QString error;
    if (!::SavePosition(pos, false, m_state->DataDir(), &error))
        qWarning("Window position not saved: %s", qUtf8Printable(error));
}
