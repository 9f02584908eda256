#pragma once

#include "monitor/foldercheck.h"
#include "monitor/notifications.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>

class HostNetwork;
class Mailer;
class ProgramState;

// What a run did with one favorite, for a caller that reports each (the command line).
struct FavoriteReport
{
    quint64 favoriteId = 0;
    QString title;
    QString folder;
    QString group;
    QString task;
    // Not checked: an earlier favorite of its group had its host down (or its share not accessible).
    bool skipped = false;
    CheckOutcome outcome = CheckOutcome::NotChanged;
    QStringList newFiles;
    // The notice e-mail's failure; empty when none was due or it was sent.
    QString mailError;
};

// The scheduled checks. The window owns it and calls schedulerTick once a second (from its QTimer); tests call it
// with a time of their own. A due task (NextCheck passed, Run "No", not "Manually") starts a run: every favorite
// bound to the task, group by group in order, is checked one at a time. The network part of each check and each
// notice e-mail runs on the scheduler's worker thread; its result comes back as a queued call and moves the run on,
// so the UI thread never waits. One run at a time; a tick during a run does nothing.
//
// Everything here except the worker's jobs runs on the thread that owns the scheduler (the UI thread), which owns
// the state.
class Scheduler : public QObject
{
    Q_OBJECT

public:
    // Reached from the worker thread (network, shares, ftp, mailer) and from the UI thread (network: the own
    // address only). They must outlive the scheduler.
    struct Services
    {
        HostNetwork* network = nullptr;
        ShareAccess* shares = nullptr;
        FtpConnector* ftp = nullptr;
        Mailer* mailer = nullptr;
    };

    Scheduler(ProgramState& state, const Services& services, NoticeSink* sink, QObject* parent = nullptr);
    // Waits for a job in flight to return (a share or FTP walk stops at its next folder).
    ~Scheduler() override;

    // The clock of a run: the time of the run's end steps and of each check's start. Tests set their own.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The tick: starts the first due task in table order unless a run is in progress, the program is ending or
    // the machine has no network address.
    void schedulerTick(const QDateTime& now);
    void schedulerTick() { schedulerTick(m_clock()); }

    // Runs started by a caller rather than the tick; each gives false when a run is in progress (or there is
    // nothing to run). The first due task as the tick chooses it, leaving out the tasks in `except`:
    bool StartDueTask(const QDateTime& now, const QSet<quint64>& except = {});
    // A task now, due or not; a task on "Manually" stays so:
    bool StartTask(quint64 taskId, const QDateTime& now);
    // Some favorites of one task (`taskName`), in group order, as its run would check them; the task's schedule
    // is left as it is:
    bool StartFavorites(const QList<quint64>& favoriteIds, const QString& taskName, const QDateTime& now);

    bool IsRunning() const { return m_run.has_value(); }
    // The task of the run in progress, or 0.
    quint64 RunningTaskId() const { return m_run ? m_run->taskId : 0; }
    // Whether a run is checking this favorite now (from the start of its check until its result is applied).
    // A manual check must not start on it; it waits for checkFinished.
    bool IsChecking(quint64 favoriteId) const { return m_run && m_run->checking == favoriteId && favoriteId != 0; }

    // The favorites a manual check is working on: the run waits before such a favorite until ManualCheckFinished.
    void SetManualCheckQuery(std::function<bool(quint64 favoriteId)> busy) { m_manualBusy = std::move(busy); }

public Q_SLOTS:
    // A manual check has ended: a run waiting for its favorite goes on.
    void ManualCheckFinished();

Q_SIGNALS:
    // ExitRequested was seen: schedulerTimer is to be stopped.
    void schedulerTimerStopped();
    void runStarted(quint64 taskId);
    // The run ended (also when it was abandoned for the program's exit). Task table and history are saved.
    void runFinished(quint64 taskId);
    void checkStarted(quint64 favoriteId);
    void checkFinished(quint64 favoriteId);
    // A favorite got new files: the window updates its count in favoritesList when that group is shown and the window
    // is not minimized.
    void favoriteCountChanged(int groupPosition, int row, quint64 favoriteId, const QString& newCount);
    void historyChanged();
    // A favorite of the run was checked (or skipped), its notice mail sent or failed.
    void favoriteChecked(const FavoriteReport& report);
    // The run's history entry as it was recorded: the header, then the notices.
    void runRecorded(quint64 taskId, const QStringList& notices);
    // An error inside a run (a malformed value, a file that could not be written), reported once per run: the
    // window shows it in an error box.
    void runError(const QString& text);

private:
    struct Item
    {
        int group = 0;
        quint64 favoriteId = 0;
    };
    enum class Wait
    {
        None,
        Check,
        Mail,
        Manual,
    };
    struct Run
    {
        quint64 serial = 0;
        quint64 taskId = 0;
        QString taskName;
        QString schedule;      // the task's schedule fields as the run started (TaskSignature)
        bool wholeTask = true; // false: some of its favorites only, and its schedule stays
        QStringList notices;
        QList<Item> items;
        qsizetype next = 0;
        int skipGroup = -1;
        bool soundPlayed = false;
        quint64 checking = 0;
        Wait wait = Wait::None;
        QString mailTitle; // the changed favorite whose e-mail is being sent
        int mailGroup = -1;
        FavoriteReport mailReport; // reported once the mail is sent
        QStringList errors;
    };

    int DueTask(const QDateTime& now, const QSet<quint64>& except);
    void RunTask(int index, const QDateTime& now, const QList<quint64>& only = {});
    FavoriteReport Report(const Favorite& favorite, int group) const;
    void Advance();
    void OnCheckDone(quint64 serial, const CheckResult& result);
    void OnMailDone(quint64 serial, const NoticeMailOutcome& outcome);
    void NotifySoundAndAlert(const QString& title, int groupPosition);
    void Finish();
    QString TaskSignature(quint64 taskId) const;
    template <typename Job> void Post(Job&& job);

    ProgramState& m_state;
    Services m_services;
    NoticeSink* m_sink;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::function<bool(quint64)> m_manualBusy;
    std::optional<Run> m_run;
    quint64 m_serial = 0;
    // Tasks whose NextCheck could not be computed: not run again until their schedule changes (else the error
    // would come back every second). By task identity, the schedule's fields as they were.
    QHash<quint64, QString> m_heldBack;
    // The serial of each task's latest run, by task identity: the due task that waited longest goes first.
    QHash<quint64, quint64> m_lastStarted;
    // NextCheck texts already reported as unreadable, by task identity.
    QHash<quint64, QString> m_badNextCheck;
    std::atomic<bool> m_stop{false};
    QThread m_thread;
    QObject* m_worker = nullptr;
};
