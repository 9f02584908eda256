#pragma once

#include "monitor/foldercheck.h"
#include "monitor/networkservices.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>

class ProgramState;
class Scheduler;

// The worker of a manual check: runs the network part of one favorite's check (the echo and the listing) off the UI
// thread. It holds its own references to the services, so they outlive it; destroying it stops a walk at its next
// folder and waits.
class ManualCheckWorker : public QThread
{
    Q_OBJECT
public:
    ManualCheckWorker(const CheckRequest& request, NetworkServices services, QObject* parent = nullptr);
    ~ManualCheckWorker() override;

    // The favorite as the check took it.
    const CheckRequest& Request() const { return m_request; }

Q_SIGNALS:
    // Emitted on the worker thread; receivers on the UI thread get it queued.
    void Checked(const CheckResult& result);

protected:
    void run() override;

private:
    const CheckRequest m_request;
    const NetworkServices m_services;
    std::atomic<bool> m_stop{false};
};

// "Scan now": one favorite checked on demand beside the scheduler. A scheduler run waits before that favorite
// until the manual check has ended; a manual check of a favorite the scheduler is checking right now starts once
// the scheduler has recorded its result, so the two never check one favorite at once. Lives on the UI thread,
// where it records the result (ApplyCheckResult).
class ManualCheck : public QObject
{
    Q_OBJECT
public:
    // `scheduler` may be null; it must outlive this object or be null.
    ManualCheck(ProgramState& state, Scheduler* scheduler, NetworkServices services, QObject* parent = nullptr);
    ~ManualCheck() override;

    // Starts the check of favorite `favoriteId`; false when a manual check runs already.
    bool Start(quint64 favoriteId);
    // The favorite being checked; 0 when none.
    quint64 Favorite() const { return m_favorite; }

Q_SIGNALS:
    // The check of `favoriteId` ended. `text` is the status line's outcome ("Server not found!", "\"Title\" is not
    // changed", ...; empty when the favorite went or an error stopped it), `error` a message to show, `changedGroup`
    // the position of the group of a favorite that has new files (-1: none).
    void Finished(quint64 favoriteId, const QString& text, const QString& error, int changedGroup);

private:
    void StartWhenFree();
    void Checked(const CheckResult& result);
    void Done(const QString& text, const QString& error, int changedGroup = -1);

    ProgramState& m_state;
    QPointer<Scheduler> m_scheduler;
    const NetworkServices m_services;
    // Read by the scheduler's query.
    std::atomic<quint64> m_favorite{0};
    bool m_waiting = false;
};
