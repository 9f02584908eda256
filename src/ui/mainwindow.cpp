// The frame of the main window: construction in the order of start-up, menus, status bar, page switching,
// closing, Exit and the window position.
#include "ui/mainwindow.h"

#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/busyindicator.h"
#include "ui/desktopalert.h"
#include "ui/icons.h"
#include "ui/navbar.h"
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

const QString kScanning = u"Scanning..."_s;
const QString kFinished = u"Finished"_s;
// The designed client area and place, kept when no position was stored.
constexpr int kDesignedWidth = 730;
constexpr int kDesignedHeight = 517;
// The program's web page, opened by "Home page".
const QString kHomePage = u"https://github.com/ostrilo/ostrilo"_s;

} // namespace

TForm1::TForm1(ProgramState* state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(u"TForm1"_s);
    setWindowTitle(u"Ostrilo 2.2"_s);
    setWindowIcon(ProgramIcon());

    BuildMenus();
    BuildStatusBar();
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    BuildNavBar();
    row->addWidget(NavBar1);
    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    row->addWidget(line);
    BuildPages();
    row->addWidget(PageControl1, 1);
    setCentralWidget(central);
    BuildTray();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(u"Timer2"_s);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    RunMinimized = new QTimer(this);
    RunMinimized->setObjectName(u"RunMinimized"_s);
    RunMinimized->setSingleShot(true);
    RunMinimized->setInterval(1000);
    connect(RunMinimized, &QTimer::timeout, this, &TForm1::RunMinimizedTimer);

    DesktopAlert1 = new DesktopAlert(this);
    DesktopAlert1->setObjectName(u"DesktopAlert1"_s);
    connect(DesktopAlert1, &DesktopAlert::MessageClick, this, &TForm1::DesktopAlert1MessageClick);

    FormCreate();
    CreateScheduler();
    Timer1->start();
    Timer2->start();
    RunMinimized->start();
}

TForm1::~TForm1()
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

void TForm1::SetForm2(TForm2* form)
{
    m_form2 = form;
}

TForm2* TForm1::Form2() const
{
    return m_form2;
}

// The controls take what the load sequence read, in its order.
void TForm1::FormCreate()
{
    ShowSettings();
    ApplyLoadedPosition();
    ShowTaskList();
    PagePresets->setCurrentIndex(0);
    ShowPage(Favorites, nullptr);
    ShowFavoritesNavigation();
    ShowDiscoveryTree();
    ShowFoundFiles();
    ShowHistory();
    BuildTrayMenu();
    BindSettings();
}

QAction* TForm1::MakeAction(const QString& name, const QString& caption, const QIcon& icon, const QString& hint)
{
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    return action;
}

QToolBar* TForm1::MakeToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize({16, 16});
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

void TForm1::BuildMenus()
{
    ProgramMenu = menuBar()->addMenu(tr("&Program"));
    ProgramMenu->setObjectName(u"ProgramMenu"_s);
    ProgramMenu->setAccessibleName(u"Program"_s);
    dxBarButton35 = MakeAction(u"dxBarButton35"_s, u"About"_s,
                               ThemeIcon(u"help-about"_s, QStyle::SP_MessageBoxInformation), tr("About Ostrilo"));
    dxBarButton34 = MakeAction(u"dxBarButton34"_s, u"Home page"_s, ThemeIcon(u"go-home"_s, QStyle::SP_DirHomeIcon),
                               tr("Open the program's web page"));
    dxBarButton38 = MakeAction(u"dxBarButton38"_s, u"Options"_s,
                               ThemeIcon(u"preferences-system"_s, QStyle::SP_FileDialogDetailedView),
                               tr("Start, history and notification settings"));
    dxBarButton27 = MakeAction(u"dxBarButton27"_s, u"Exit"_s,
                               ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton), tr("End Ostrilo"));
    dxBarButton27->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    dxBarButton38->setMenuRole(QAction::PreferencesRole);
    dxBarButton27->setMenuRole(QAction::QuitRole);
    ProgramMenu->addAction(dxBarButton35);
    ProgramMenu->addAction(dxBarButton34);
    ProgramMenu->addAction(dxBarButton38);
    ProgramMenu->addSeparator();
    ProgramMenu->addAction(dxBarButton27);

    PresetsMenu = menuBar()->addMenu(tr("P&resets"));
    PresetsMenu->setObjectName(u"PresetsMenu"_s);
    PresetsMenu->setAccessibleName(u"Presets"_s);
    dxBarButton28 = MakeAction(u"dxBarButton28"_s, u"Favorite groups"_s, ThemeIcon(u"folder"_s, QStyle::SP_DirIcon),
                               tr("Add, rename, delete and order the favorite groups"));
    dxBarButton29 = MakeAction(u"dxBarButton29"_s, u"Tasks"_s,
                               ThemeIcon(u"appointment-new"_s, QStyle::SP_BrowserReload), tr("Check schedules"));
    dxBarButton30 =
        MakeAction(u"dxBarButton30"_s, u"Scanner"_s, ThemeIcon(u"network-workgroup"_s, QStyle::SP_DriveNetIcon),
                   tr("What the scanner lists and its logins"));
    PresetsMenu->addAction(dxBarButton28);
    PresetsMenu->addAction(dxBarButton29);
    PresetsMenu->addAction(dxBarButton30);

    connect(dxBarButton35, &QAction::triggered, this, &TForm1::dxBarButton35Click);
    connect(dxBarButton34, &QAction::triggered, this, &TForm1::dxBarButton34Click);
    connect(dxBarButton38, &QAction::triggered, this, &TForm1::dxBarButton38Click);
    connect(dxBarButton27, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(dxBarButton28, &QAction::triggered, this, &TForm1::dxBarButton28Click);
    connect(dxBarButton29, &QAction::triggered, this, &TForm1::dxBarButton29Click);
    connect(dxBarButton30, &QAction::triggered, this, &TForm1::dxBarButton30Click);
}

void TForm1::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(true);
    Indicator1 = new BusyIndicator(StatusBar1);
    Indicator1->setObjectName(u"Indicator1"_s);
    Indicator1->setAccessibleName(tr("Busy"));
    Indicator1->setToolTip(tr("Blinks while a scan, a search or a check runs"));
    StatusPanel2 = new QLabel(StatusBar1);
    StatusPanel2->setObjectName(u"StatusPanel2"_s);
    StatusPanel2->setFixedWidth(118);
    StatusPanel3 = new QLabel(StatusBar1);
    StatusPanel3->setObjectName(u"StatusPanel3"_s);
    StatusPanel3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusBar1->addWidget(Indicator1);
    StatusBar1->addWidget(StatusPanel2);
    StatusBar1->addWidget(StatusPanel3, 1);
    setStatusBar(StatusBar1);
}

void TForm1::SetStatusTexts(const QString& state, const QString& progress)
{
    StatusPanel2->setText(state);
    StatusPanel3->setText(progress);
}

QString TForm1::StatusStateText() const
{
    return StatusPanel2->text();
}

QString TForm1::StatusProgressText() const
{
    return StatusPanel3->text();
}

bool TForm1::Scanning() const
{
    return StatusPanel2->text() == kScanning;
}

void TForm1::ResetFinishedStatus()
{
    if (StatusPanel2->text() == kFinished)
        SetStatusTexts({}, {});
}

void TForm1::ShowPage(QWidget* page, QAbstractButton* navItem)
{
    PageControl1->setCurrentWidget(page);
    NavBar1->SetCurrentItem(navItem);
}

// "Program" menu.

void TForm1::dxBarButton35Click()
{
    if (!m_form2)
        return;
    m_form2->setWindowTitle(u"About"_s);
    m_form2->PropertiesMode = TForm2::Mode::ShowAbout;
    m_form2->show();
    m_form2->raise();
    m_form2->activateWindow();
}

void TForm1::dxBarButton34Click()
{
    Seams::OpenUrl(QUrl(kHomePage));
}

void TForm1::dxBarButton38Click()
{
    ResetFinishedStatus();
    ShowPage(Options, NavBar1Item7);
}

// Closing, Exit and the end of the session.

void TForm1::closeEvent(QCloseEvent* event)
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

bool TForm1::FormCloseQuery()
{
    HideToTray();
    return m_state->ExitRequested;
}

void TForm1::FormClose()
{
    SavePosition();
    if (m_form2)
        m_form2->hide();
    if (JvTrayIcon1)
        JvTrayIcon1->hide();
    Q_EMIT Closed();
}

void TForm1::Exit1Click()
{
    if (Scanning()) {
        Seams::Information(this, u"Wait until scanning is finished"_s);
        return;
    }
    HideToTray();
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    Timer1->stop();
    Timer2->stop();
    RunMinimized->stop();
    close();
}

void TForm1::EndSession()
{
    // As at the end of a Windows session: nothing is asked and nothing is saved, the position neither.
    m_sessionEnding = true;
    m_state->StopScan = true;
    m_state->ExitRequested = true;
    Timer1->stop();
    Timer2->stop();
    RunMinimized->stop();
    QCoreApplication::exit(0);
}

void TForm1::RunMinimizedTimer()
{
    RunMinimized->stop();
    if (m_state->settings.StartMinimized)
        HideToTray();
}

// The window position.

void TForm1::ApplyLoadedPosition()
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

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_positionPending) {
        CorrectLoadedSize();
        // A window manager tells the frame only after it framed the window; give it a moment, then stop looking.
        QTimer::singleShot(2000, this, [this] { m_positionPending = false; });
    }
}

bool TForm1::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (m_positionPending && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        CorrectLoadedSize();
    return handled;
}

// The stored size is the outer one; the window's own size leaves out the frame.
void TForm1::CorrectLoadedSize()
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

void TForm1::SavePosition()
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
