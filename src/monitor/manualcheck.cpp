/*
 * Runs an on-demand check of one favorite. ManualCheck, on the UI thread, finds the favorite,
 * builds a CheckRequest and hands it to a ManualCheckWorker thread, whose Checked signal comes
 * back queued for recording. It works with the scheduler two ways: an installed query tells the
 * scheduler which favorite is being checked by hand, and when the scheduler is checking that
 * favorite, the start waits for its checkFinished. Each path past the start ends in Done, which
 * clears the state, emits Finished and tells the scheduler.
 */
#include "monitor/manualcheck.h"

#include "monitor/programstate.h"
#include "monitor/scheduler.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

ManualCheckWorker::ManualCheckWorker(const CheckRequest& request, NetworkServices services, QObject* parent)
    : QThread(parent), m_request(request), m_services(std::move(services))
{
    setObjectName(u"ManualCheckWorker"_s);
}

ManualCheckWorker::~ManualCheckWorker()
{
    // m_stop reaches the check through CheckServices; it is set before wait so a running walk can
    // stop early instead of holding up destruction.
    m_stop = true;
    wait();
}

void ManualCheckWorker::run()
{
    // Raw pointers borrowed from m_services, which the worker keeps alive for the whole run.
    const CheckServices services{m_services.network.get(), m_services.shares.get(), m_services.ftp.get(), &m_stop};
    const CheckResult result = CheckFavorite(m_request, services);
    Q_EMIT Checked(result);
}

ManualCheck::ManualCheck(ProgramState& state, Scheduler* scheduler, NetworkServices services, QObject* parent)
    : QObject(parent), m_state(state), m_scheduler(scheduler), m_services(std::move(services))
{
    setObjectName(u"ManualCheck"_s);
    if (m_scheduler)
        m_scheduler->SetManualCheckQuery([this](quint64 favoriteId) { return favoriteId == m_favorite; });
}

ManualCheck::~ManualCheck()
{
    if (m_scheduler)
        m_scheduler->SetManualCheckQuery({});
}

bool ManualCheck::Start(quint64 favoriteId)
{
    // One manual check at a time: m_favorite stays set until Done.
    if (m_favorite != 0 || favoriteId == 0)
        return false;
    m_favorite = favoriteId;
    StartWhenFree();
    return true;
}

void ManualCheck::StartWhenFree()
{
    if (m_scheduler && m_scheduler->IsChecking(m_favorite)) {
        // Queued: the scheduler has recorded its result by the time this check reads the favorite.
        m_waiting = true;
        // Single-shot and queued: each scheduler finish tries once more, and StartWhenFree
        // connects again while the favorite is still busy; with m_waiting false a late delivery
        // does nothing.
        connect(
            m_scheduler, &Scheduler::checkFinished, this,
            [this](quint64) {
                if (m_waiting)
                    StartWhenFree();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    m_waiting = false;
    // Taken now, not at the click: a scheduler run that just checked the favorite may have moved its CheckedAt.
    const std::optional<FavoriteGroups::Place> place = m_state.Groups.FindFavorite(m_favorite);
    if (!place) {
        // The favorite was deleted meanwhile: the check ends with no text and no error.
        Done({}, {});
        return;
    }
    QString error;
    const std::optional<CheckRequest> request = MakeCheckRequest(
        place->view->Item(place->row), m_state.settings, m_state.DataDir(), QDateTime::currentDateTime(), &error);
    if (!request) {
        Done({}, error);
        return;
    }
    // Parented to this, so destroying ManualCheck destroys a running worker, whose destructor
    // stops and waits; a finished worker deletes itself.
    auto* worker = new ManualCheckWorker(*request, m_services, this);
    connect(worker, &ManualCheckWorker::Checked, this, &ManualCheck::Checked, Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ManualCheck::Checked(const CheckResult& result)
{
    // A result for any other favorite is ignored.
    if (result.favoriteId != m_favorite)
        return;
    AppliedCheck applied;
    QString error;
    if (!ApplyCheckResult(m_state.Groups, result, CheckCaller::Manual, &applied, &error)) {
        Done({}, applied.title + u": "_s + error);
        return;
    }
    if (!applied.found) {
        // Deleted while it was checked: nothing was written.
        Done({}, {});
        return;
    }
    switch (result.outcome) {
    case CheckOutcome::HostDown:
        Done(u"Server not found!"_s, {});
        break;
    case CheckOutcome::NotAccessible:
        Done(u"Folder is not accessible"_s, {});
        break;
    case CheckOutcome::NotChanged:
        Done(u"\""_s + applied.title + u"\" is not changed"_s, {});
        break;
    case CheckOutcome::Changed:
        // Only a change reports its group position; the other outcomes leave -1.
        Done(u"\""_s + applied.title + u"\" has been changed"_s, {}, applied.groupPosition);
        break;
    }
}

// Also after an error: a scheduler run that waited for the favorite goes on once the window has shown the end.
void ManualCheck::Done(const QString& text, const QString& error, int changedGroup)
{
    // The id is taken and m_favorite cleared before the signal, so a Finished handler may Start
    // another check.
    const quint64 id = m_favorite;
    m_favorite = 0;
    m_waiting = false;
    Q_EMIT Finished(id, text, error, changedGroup);
    if (m_scheduler)
        m_scheduler->ManualCheckFinished();
}
