/*
 * Runs scheduled checks as a state machine on the owning thread. schedulerTick or a Start method
 * picks a task, and RunTask lists the task's favorites into a Run. Advance then walks that list
 * one favorite at a time, posting each network check and each notice mail to a worker object on
 * m_thread. Each result returns as a queued call to OnCheckDone or OnMailDone, which drop it
 * unless the run's serial and wait state still match, and then call Advance again. Finish computes
 * the next check, saves the task table and history, and emits the end signals. m_heldBack,
 * m_lastStarted and m_badNextCheck carry state from one tick to the next.
 */
#include "monitor/scheduler.h"

#include "app/texts.h"
#include "discovery/reachability.h"
#include "monitor/history.h"
#include "monitor/programstate.h"
#include "monitor/schedule.h"

using namespace Qt::StringLiterals;

Scheduler::Scheduler(ProgramState& state, const Services& services, NoticeSink* sink, QObject* parent)
    : QObject(parent), m_state(state), m_services(services), m_sink(sink)
{
    m_thread.setObjectName(u"Scheduler worker"_s);
    // The worker has no parent and is moved to m_thread, so queued calls on it run there. The
    // destructor deletes it once the thread has stopped.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

Scheduler::~Scheduler()
{
    // m_stop goes up first because each check job gets a pointer to it and can stop early. quit
    // and wait then let the job in flight return before the worker is deleted.
    m_stop = true;
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

template <typename Job> void Scheduler::Post(Job&& job)
{
    // The job is queued on the worker, so jobs run on m_thread in the order they were posted.
    QMetaObject::invokeMethod(m_worker, std::forward<Job>(job), Qt::QueuedConnection);
}

QString Scheduler::TaskSignature(quint64 taskId) const
{
    const int index = m_state.Tasks.IndexOfId(taskId);
    if (index < 0)
        return {};
    const TTask& t = m_state.Tasks.At(index);
    // The fields are joined with a NUL character, so "1","0" and "10","" give different
    // signatures. An unknown id gives an empty text.
    return QStringList{t.NextCheck, t.Interval, t.IntType, t.Mon, t.Tue, t.Wed, t.Thu, t.Fri, t.Sat, t.Sun}.join(
        QChar(0));
}

void Scheduler::schedulerTick(const QDateTime& now)
{
    // Once exit is requested, the tick only asks for the timer to stop.
    if (m_state.ExitRequested) {
        Q_EMIT schedulerTimerStopped();
        return;
    }
    if (m_run)
        return;
    if (!HasNetworkAddress(*m_services.network))
        return;
    const int chosen = DueTask(now, {});
    if (chosen >= 0)
        RunTask(chosen, now);
}

int Scheduler::DueTask(const QDateTime& now, const QSet<quint64>& except)
{
    // Of the due tasks, the one whose last run started longest ago (table order among equals): a task that is due
    // again at once never keeps the others waiting.
    const QDateTime wallNow = WallClock(now);
    int chosen = -1;
    for (int p = 0; p < m_state.Tasks.Count(); ++p) {
        const TTask& task = m_state.Tasks.At(p);
        // Tasks on "Manually", a task already marked Run "Yes", and those in `except` are never
        // chosen.
        if (task.NextCheck == u"Manually"_s || task.Run == u"Yes"_s || except.contains(task.Id()))
            continue;
        const std::optional<QDateTime> next = TextToWallClock(task.NextCheck);
        if (!next) {
            // Reported once per text, not every second.
            if (m_badNextCheck.value(task.Id()) != task.NextCheck) {
                m_badNextCheck.insert(task.Id(), task.NextCheck);
                Q_EMIT runError(task.Name + u": NextCheck: '"_s + task.NextCheck + u"' is not a valid date and time"_s);
            }
            continue;
        }
        // The marker is cleared once the text reads, so a later bad text is reported afresh.
        m_badNextCheck.remove(task.Id());
        if (const auto held = m_heldBack.constFind(task.Id()); held != m_heldBack.cend()) {
            // A held-back task stays skipped while its schedule fields equal the stored signature;
            // any edit to them releases it.
            if (*held == TaskSignature(task.Id()))
                continue;
            m_heldBack.remove(task.Id());
        }
        // The task must be strictly past its NextCheck. A task never started reads serial 0, so it
        // goes before any task that has run. With serials A = 5 and B = 3 both due, B is chosen;
        // on equal serials the earlier row stays chosen because the test is strict.
        if (wallNow > *next &&
            (chosen < 0 || m_lastStarted.value(task.Id()) < m_lastStarted.value(m_state.Tasks.At(chosen).Id())))
            chosen = p;
    }
    return chosen;
}

bool Scheduler::StartDueTask(const QDateTime& now, const QSet<quint64>& except)
{
    if (m_run)
        return false;
    const int chosen = DueTask(now, except);
    if (chosen < 0)
        return false;
    RunTask(chosen, now);
    return true;
}

bool Scheduler::StartTask(quint64 taskId, const QDateTime& now)
{
    const int index = m_state.Tasks.IndexOfId(taskId);
    // A "Manually" task also runs here; Finish then leaves its NextCheck as it is.
    if (m_run || index < 0)
        return false;
    RunTask(index, now);
    return true;
}

bool Scheduler::StartFavorites(const QList<quint64>& favoriteIds, const QString& taskName, const QDateTime& now)
{
    // The task is found by name; the first row with that name is used.
    const int index = m_state.Tasks.IndexOfName(taskName);
    if (m_run || index < 0 || favoriteIds.isEmpty())
        return false;
    RunTask(index, now, favoriteIds);
    return true;
}

FavoriteReport Scheduler::Report(const Favorite& favorite, int group) const
{
    FavoriteReport report;
    report.favoriteId = favorite.Id;
    report.title = favorite.Title;
    report.folder = favorite.Folder();
    // An out-of-range group gives an empty group name.
    report.group = m_state.Groups.Names().value(group);
    report.task = favorite.TaskName();
    return report;
}

void Scheduler::RunTask(int index, const QDateTime& now, const QList<quint64>& only)
{
    TTask& task = m_state.Tasks.At(index);
    // Run "Yes" keeps DueTask from choosing this task again while it runs.
    task.Run = u"Yes"_s;
    Run run;
    // A new serial per run tags the queued results, so results of an ended run are recognised and
    // dropped.
    run.serial = ++m_serial;
    run.taskId = task.Id();
    run.taskName = task.Name;
    run.schedule = TaskSignature(task.Id());
    run.wholeTask = only.isEmpty();
    m_lastStarted.insert(task.Id(), run.serial);
    // This header is the first notice; Finish records history only when more notices follow it.
    run.notices.append(DateTimeToText(now) + u" - ["_s + task.Name + u']');
    // The favorites bound to the task as the run starts, group by group; each is looked up again by identity
    // when its turn comes, so edits made meanwhile are seen.
    for (int g = 0; g < m_state.Groups.Count(); ++g) {
        const TMyListView* view = m_state.Groups.GroupViewAt(g);
        if (!view)
            continue;
        for (const Favorite& favorite : view->Items()) {
            if (favorite.TaskName() == task.Name && (run.wholeTask || only.contains(favorite.Id)))
                run.items.append({g, favorite.Id});
        }
    }
    // m_run is set before Advance, which works on it by reference.
    m_run = std::move(run);
    Q_EMIT runStarted(m_run->taskId);
    Advance();
}

void Scheduler::Advance()
{
    // Every path below that ends or resets the run returns at once, so `run` is never used after
    // the reset.
    Run& run = *m_run;
    while (true) {
        if (m_state.ExitRequested) {
            // Nothing further of this run: no next check, no save, no history entry.
            const quint64 taskId = run.taskId;
            if (TTask* task = m_state.Tasks.FindById(taskId))
                task->Run = u"No"_s;
            m_run.reset();
            Q_EMIT schedulerTimerStopped();
            Q_EMIT runFinished(taskId);
            return;
        }
        if (run.next >= run.items.size()) {
            Finish();
            return;
        }
        const Item item = run.items[run.next];
        const auto place = m_state.Groups.FindFavorite(item.favoriteId);
        const TTask* task = m_state.Tasks.FindById(run.taskId);
        const QString taskName = task ? task->Name : run.taskName;
        // A favorite deleted, or bound to another task since the run started, is passed over
        // without a report.
        if (!place || place->view->Item(place->row).TaskName() != taskName) {
            ++run.next;
            continue;
        }
        // skipGroup is set by OnCheckDone after a host-down result, or after a share that was not
        // accessible, on an earlier favorite of this group.
        if (item.group == run.skipGroup) {
            FavoriteReport report = Report(place->view->Item(place->row), item.group);
            report.skipped = true;
            Q_EMIT favoriteChecked(report);
            ++run.next;
            continue;
        }
        // `next` is not advanced here, so ManualCheckFinished resumes at this same favorite.
        if (m_manualBusy && m_manualBusy(item.favoriteId)) {
            run.wait = Wait::Manual;
            return;
        }
        const Favorite& favorite = place->view->Item(place->row);
        QString error;
        const std::optional<CheckRequest> request =
            MakeCheckRequest(favorite, m_state.settings, m_state.DataDir(), m_clock(), &error);
        if (!request) {
            run.errors.append(error);
            Finish();
            return;
        }

        // Setting `checking` makes IsChecking true until OnCheckDone.
        run.checking = favorite.Id;
        run.wait = Wait::Check;
        Q_EMIT checkStarted(favorite.Id);
        CheckServices services{m_services.network, m_services.shares, m_services.ftp, &m_stop};
        const quint64 serial = run.serial;
        // The request and services are copied into the job, and the result is sent back with the
        // run's serial.
        Post([this, request = *request, services, serial] {
            CheckResult result = CheckFavorite(request, services);
            QMetaObject::invokeMethod(
                this, [this, serial, result] { OnCheckDone(serial, result); }, Qt::QueuedConnection);
        });
        return;
    }
}

void Scheduler::ManualCheckFinished()
{
    // Only a run waiting on a manual check resumes; otherwise the call does nothing.
    if (m_run && m_run->wait == Wait::Manual) {
        m_run->wait = Wait::None;
        Advance();
    }
}

void Scheduler::OnCheckDone(quint64 serial, const CheckResult& result)
{
    // The result is ignored when the run has ended (for example on exit), or when a different run
    // or another wait is in progress.
    if (!m_run || m_run->serial != serial || m_run->wait != Wait::Check)
        return;
    Run& run = *m_run;
    run.wait = Wait::None;
    run.checking = 0;
    Q_EMIT checkFinished(result.favoriteId);
    // The group is read before `next` moves past this item.
    const int group = run.items[run.next].group;
    ++run.next;

    AppliedCheck applied;
    QString error;
    if (!ApplyCheckResult(m_state.Groups, result, CheckCaller::Scheduler, &applied, &error)) {
        run.errors.append(applied.title + u": "_s + error);
        Finish();
        return;
    }
    // A result whose favorite is no longer found gives no report; the run moves on.
    if (!applied.found) {
        Advance();
        return;
    }
    FavoriteReport report;
    if (const auto place = m_state.Groups.FindFavorite(result.favoriteId))
        report = Report(place->view->Item(place->row), group);
    report.outcome = result.outcome;
    if (result.outcome == CheckOutcome::Changed)
        report.newFiles = applied.newFiles;
    switch (result.outcome) {
    case CheckOutcome::HostDown:
        run.notices.append(result.host + u" not found!"_s);
        // The host is down, so the rest of this group is skipped.
        run.skipGroup = group;
        break;
    case CheckOutcome::NotAccessible:
        run.notices.append(applied.title + u" is not accessible"_s);
        // Only a favorite that is not FTP makes the rest of its group be skipped.
        if (!result.ftp)
            run.skipGroup = group;
        break;
    case CheckOutcome::NotChanged:
        run.notices.append(u"\""_s + applied.title + u"\" is not changed"_s);
        break;
    case CheckOutcome::Changed: {
        const QString count = QString::number(applied.newFiles.size());
        Q_EMIT favoriteCountChanged(applied.groupPosition, applied.row, result.favoriteId, count);
        run.notices.append(u"\""_s + applied.title + u"\" has been changed! "_s + count + u" new file(s)"_s);
        run.notices.append(applied.newFiles);
        if (m_state.settings.NotifyEmail) {
            MailMessage message;
            QString mailError;
            const QString localAddress = GetLocalAddress(*m_services.network);
            switch (PrepareNoticeMail(m_state.settings, localAddress, applied.title, applied.newFiles, &message,
                                      &mailError)) {
            case NoticeMailPlan::Skip:
                break;
            // A mail that cannot be prepared ends the whole run after this favorite is reported.
            case NoticeMailPlan::Error:
                run.errors.append(mailError);
                report.mailError = mailError;
                Q_EMIT favoriteChecked(report);
                Finish();
                return;
            case NoticeMailPlan::Send: {
                ApplySmtpTrust(m_state.SmtpTrusts, &message);
                run.notices.append(MailSendingNotice(message));
                // The run pauses on the mail. The report, the sound and the alert wait for
                // OnMailDone.
                run.wait = Wait::Mail;
                run.mailTitle = applied.title;
                run.mailGroup = applied.groupPosition;
                run.mailReport = report;
                Mailer* mailer = m_services.mailer;
                Post([this, serial, mailer, message] {
                    const NoticeMailOutcome outcome = SendNoticeMail(*mailer, message);
                    QMetaObject::invokeMethod(
                        this, [this, serial, outcome] { OnMailDone(serial, outcome); }, Qt::QueuedConnection);
                });
                return;
            }
            }
        }
        NotifySoundAndAlert(applied.title, applied.groupPosition);
        break;
    }
    }
    Q_EMIT favoriteChecked(report);
    Advance();
}

void Scheduler::OnMailDone(quint64 serial, const NoticeMailOutcome& outcome)
{
    if (!m_run || m_run->serial != serial || m_run->wait != Wait::Mail)
        return;
    Run& run = *m_run;
    run.wait = Wait::None;
    // A failed send is a notice like a failed connect; the run goes on.
    const QStringList failures = MailResultNotices(outcome);
    run.notices.append(failures);
    NotifySoundAndAlert(run.mailTitle, run.mailGroup);
    FavoriteReport report = std::move(run.mailReport);
    report.mailError = failures.join(u'\n');
    Q_EMIT favoriteChecked(report);
    Advance();
}

void Scheduler::NotifySoundAndAlert(const QString& title, int groupPosition)
{
    Run& run = *m_run;
    // The sound plays at most once per run. The message box shows for each changed favorite, and
    // LastAlertGroup keeps the group of the latest one.
    if (m_state.settings.NotifySound && !run.soundPlayed) {
        if (m_sink)
            m_sink->PlayNoticeSound();
        run.soundPlayed = true;
    }
    if (m_state.settings.NotifyMessageBox) {
        if (m_sink)
            m_sink->ShowNoticeAlert(title, groupPosition);
        m_state.LastAlertGroup = groupPosition;
    }
}

void Scheduler::Finish()
{
    // The run is moved out and m_run reset first, so IsRunning is false and late callbacks for it
    // are ignored.
    Run run = std::move(*m_run);
    m_run.reset();
    const QString dataDir = m_state.DataDir();
    QString error;
    TTask* task = m_state.Tasks.FindById(run.taskId);
    // Only a whole-task run updates LastCheck and NextCheck; a run of some favorites leaves the
    // schedule alone.
    if (task && run.wholeTask) {
        const QDateTime end = m_clock();
        if (TaskSignature(run.taskId) != run.schedule || task->NextCheck == u"Manually"_s) {
            // The editor applied the task while it ran, or the task runs only when asked: its NextCheck
            // ("Manually" or its new schedule) stands.
            task->LastCheck = DateTimeToText(end);
        } else if (!NextCheckAfterRun(*task, end, &error)) {
            run.errors.append(task->Name + u": "_s + error);
            // NextCheck stays in the past: without this the run (and its error) would repeat every second.
            m_heldBack.insert(run.taskId, TaskSignature(run.taskId));
        } else if (const auto next = TextToWallClock(task->NextCheck); !next || *next <= WallClock(end)) {
            // An Interval of 0 or less, an unknown IntType: the task would be due again at once, every second.
            run.errors.append(task->Name + u": the schedule ("_s + task->Interval + u' ' + task->IntType +
                              u") does not move the next check past "_s + DateTimeToText(end) +
                              u"; the task is not run again until its schedule is changed"_s);
            m_heldBack.insert(run.taskId, TaskSignature(run.taskId));
        }
        // The task table is saved even after a schedule error.
        if (!m_state.Tasks.SaveTasks(dataDir, &error))
            run.errors.append(error);
    }
    if (run.notices.size() > 1) {
        const bool added =
            AddHistoryEntry(m_state.History, run.notices, m_state.settings.HistoryMaximum, dataDir, &error);
        Q_EMIT historyChanged();
        if (!added)
            run.errors.append(error);
        Q_EMIT runRecorded(run.taskId, run.notices);
    }
    // The task is looked up again before Run is set back to "No".
    if ((task = m_state.Tasks.FindById(run.taskId)))
        task->Run = u"No"_s;
    Q_EMIT runFinished(run.taskId);
    // All errors of the run are joined into one runError.
    if (!run.errors.isEmpty())
        Q_EMIT runError(run.errors.join(u'\n'));
}
