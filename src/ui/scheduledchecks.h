#pragma once

#include "monitor/notifications.h"

#include <QObject>
#include <functional>

class DesktopAlert;
class NoticeSound;
class ProgramState;
class QTimer;
class QWidget;
class Scheduler;
struct NetworkServices;

// The scheduled checks in the window: the scheduler ticked each second, and the notices of a run that found new
// files (the sound once, a desktop alert per changed favorite, and a click on the alert).
class ScheduledChecks : public QObject, public NoticeSink
{
    Q_OBJECT
public:
    // `services` must outlive the scheduler: the window deletes this object before its services go. Messages and
    // the alert go over `window`.
    ScheduledChecks(QWidget& window, ProgramState& state, const NetworkServices& services);
    // The scheduler waits for its job in flight.
    ~ScheduledChecks() override;

    Scheduler* TaskScheduler() const { return m_scheduler; }
    DesktopAlert* Alert() const { return m_alert; }
    // The scheduler's tick, each second; stopped at exit and when the scheduler asks.
    QTimer* Timer() const { return m_timer; }
    // Called before each tick: the SMB login as the scanner settings hold it now.
    void SetBeforeTick(std::function<void()> beforeTick) { m_beforeTick = std::move(beforeTick); }

    void PlayNoticeSound() override;
    // A window the user cannot see (minimized, or hidden in the tray) keeps the alert until it is clicked or closed.
    void ShowNoticeAlert(const QString& title, int groupPosition) override;

public Q_SLOTS:
    void schedulerTick();

Q_SIGNALS:
    // The alert was clicked: the group of the last alert (empty when it is gone) is to be shown.
    void alertClicked(const QString& group);

private:
    QWidget& m_window;
    ProgramState& m_state;
    Scheduler* m_scheduler = nullptr;
    DesktopAlert* m_alert = nullptr;
    NoticeSound* m_sound = nullptr;
    QTimer* m_timer = nullptr;
    std::function<void()> m_beforeTick;
};
