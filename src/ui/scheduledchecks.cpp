/*
 * Runs the scheduled checks for the window. A one-second timer drives the Scheduler's tick, with
 * an optional hook called before each tick. Notices of a run arrive through the NoticeSink
 * methods: a lazily created sound and a desktop alert whose click emits the name of the last
 * alerted group. The scheduler can stop the timer, and its run errors are shown as critical
 * messages over the window.
 */
#include "ui/scheduledchecks.h"

#include "monitor/networkservices.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/desktopalert.h"
#include "ui/noticesound.h"
#include "ui/seams.h"

#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

ScheduledChecks::ScheduledChecks(QWidget& window, ProgramState& state, const NetworkServices& services)
    : QObject(&window), m_window(window), m_state(state)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(u"schedulerTimer"_s);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ScheduledChecks::schedulerTick);

    m_alert = new DesktopAlert(&window);
    m_alert->setObjectName(u"desktopAlert"_s);
    connect(m_alert, &DesktopAlert::MessageClick, this, [this] {
        // value() gives an empty string when LastAlertGroup is no longer a valid position.
        Q_EMIT alertClicked(m_state.Groups.Names().value(m_state.LastAlertGroup));
        m_alert->CloseClicked();
    });

    const Scheduler::Services schedulerServices{services.network.get(), services.shares.get(), services.ftp.get(),
                                                services.mailer.get()};
    m_scheduler = new Scheduler(state, schedulerServices, this, this);
    connect(m_scheduler, &Scheduler::schedulerTimerStopped, m_timer, &QTimer::stop);
    connect(m_scheduler, &Scheduler::runError, this, [this](const QString& text) { Seams::Critical(&m_window, text); });
}

ScheduledChecks::~ScheduledChecks()
{
    // The scheduler is deleted here, ahead of the QObject base destructor. The pointer is cleared
    // so a tick arriving after this returns at once.
    delete m_scheduler;
    m_scheduler = nullptr;
}

void ScheduledChecks::schedulerTick()
{
    if (!m_scheduler)
        return;
    if (m_beforeTick)
        m_beforeTick();
    m_scheduler->schedulerTick();
}

void ScheduledChecks::PlayNoticeSound()
{
    // The sound object is created on the first notice and reused afterwards.
    if (!m_sound)
        m_sound = new NoticeSound(this);
    Seams::PlaySound(*m_sound);
}

void ScheduledChecks::ShowNoticeAlert(const QString& title, int groupPosition)
{
    Q_UNUSED(groupPosition);
    // A visible window gets a duration of 3000; a minimized or hidden one gets 0.
    const int duration = m_window.isMinimized() || m_window.isHidden() ? 0 : 3000;
    m_alert->Show(NoticeAlertText(title), duration);
}
