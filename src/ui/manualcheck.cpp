// "Scan now" and "View changed" of the Favorites page: the check of one favorite on demand, and its new files
// moved onto the Found page.
#include "ui/manualcheck.h"

#include "app/textlist.h"
#include "discovery/reachability.h"
#include "favorites/newfilename.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/activity.h"
#include "ui/favoritespage.h"
#include "ui/foundpage.h"
#include "ui/mainwindow.h"
#include "ui/seams.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

ManualCheckWorker::ManualCheckWorker(const CheckRequest& request, Services services, QObject* parent)
    : QThread(parent), m_request(request), m_services(std::move(services))
{
    setObjectName(u"ManualCheckWorker"_s);
}

ManualCheckWorker::~ManualCheckWorker()
{
    m_stop = true;
    wait();
}

void ManualCheckWorker::run()
{
    const CheckServices services{m_services.network.get(), m_services.shares.get(), m_services.ftp.get(), &m_stop};
    const CheckResult result = CheckFavorite(m_request, services);
    Q_EMIT Checked(result);
}

// "Scan now". The buttons, the status and the lamp are set at once, so a second click cannot start a second
// check; the check itself starts when no scheduler run is checking the same favorite.
void MainWindow::scanNow()
{
    if (!HasNetworkAddress(*m_services.network))
        return;
    if (m_activity->Busy() || m_manualFavorite != 0)
        return;
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    const quint64 id = FavoriteIdAt(row);
    if (!m_state->Groups.FindFavorite(id))
        return;

    m_activity->Begin(Activity::Kind::ManualCheck);
    m_manualFavorite = id;
    if (m_scheduler) {
        // The scheduler's run waits before this favorite until the manual check has ended.
        m_scheduler->SetManualCheckQuery([this](quint64 favoriteId) { return favoriteId == m_manualFavorite; });
    }
    StartManualCheck();
}

void MainWindow::StartManualCheck()
{
    if (m_scheduler && m_scheduler->IsChecking(m_manualFavorite)) {
        // Queued: the scheduler has recorded its result by the time this check reads the favorite.
        m_manualWaiting = true;
        connect(
            m_scheduler, &Scheduler::checkFinished, this,
            [this](quint64) {
                if (m_manualWaiting)
                    StartManualCheck();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    m_manualWaiting = false;
    // Taken now, not at the click: a scheduler run that just checked the favorite may have moved its CheckedAt.
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(m_manualFavorite);
    if (!place) {
        ManualCheckDone({}, {});
        return;
    }
    QString error;
    const std::optional<CheckRequest> request = MakeCheckRequest(
        place->view->Item(place->row), m_state->settings, m_state->DataDir(), QDateTime::currentDateTime(), &error);
    if (!request) {
        ManualCheckDone({}, error);
        return;
    }

    ApplySmbLogin();
    auto* worker = new ManualCheckWorker(*request, {m_services.network, m_services.shares, m_services.ftp}, this);
    m_checkFolder = worker;
    connect(
        worker, &ManualCheckWorker::Checked, this,
        [this](const CheckResult& result) {
            if (result.favoriteId != m_manualFavorite)
                return;
            AppliedCheck applied;
            QString error;
            if (!ApplyCheckResult(m_state->Groups, result, CheckCaller::Manual, &applied, &error)) {
                ManualCheckDone({}, applied.title + u": "_s + error);
                return;
            }
            if (!applied.found) {
                // Deleted while it was checked: nothing was written.
                ManualCheckDone({}, {});
                return;
            }
            QString text;
            switch (result.outcome) {
            case CheckOutcome::HostDown:
                text = u"Server not found!"_s;
                break;
            case CheckOutcome::NotAccessible:
                text = u"Folder is not accessible"_s;
                break;
            case CheckOutcome::NotChanged:
                text = u"\""_s + applied.title + u"\" is not changed"_s;
                break;
            case CheckOutcome::Changed:
                text = u"\""_s + applied.title + u"\" has been changed"_s;
                ShowGroup(m_state->Groups.Names().value(applied.groupPosition));
                break;
            }
            ManualCheckDone(text, {});
        },
        Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

// The end of a manual check, also after an error: buttons, status and lamp are back, and a scheduler run that
// waited for the favorite goes on.
void MainWindow::ManualCheckDone(const QString& text, const QString& error)
{
    const quint64 id = m_manualFavorite;
    m_manualFavorite = 0;
    m_manualWaiting = false;
    const int row = SelectedFavoriteRow();
    if (row >= 0 && FavoriteIdAt(row) == id && Favorites->HasNewFiles(row))
        Favorites->EnableViewChanged();
    m_activity->Finish(text);
    // Scan now stays on after a check, also when showing the changed group cleared the selection.
    Favorites->EnableScanNow();
    if (m_scheduler)
        m_scheduler->ManualCheckFinished();
    if (!error.isEmpty())
        Seams::Critical(this, error);
}

// "View changed": the favorite's new-file list onto the Found page. The count is set to "0" and saved before the
// list file goes, so a crash in between never leaves a count without its list.
void MainWindow::viewChanged()
{
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(FavoriteIdAt(row));
    if (!place)
        return;
    Favorite& favorite = place->view->Item(place->row);
    const QString path = NewFilePath(m_state->DataDir(), favorite.Title);
    if (!QFile::exists(path)) {
        Seams::Information(this, u"Dump not found!"_s);
        return;
    }
    QStringList entries;
    QString error;
    if (!ReadTextListFile(path, &entries, &error)) {
        ShowError(error);
        return;
    }
    Found->ShowFiles(entries);

    Favorites->ShowNewCount(favorite.Id, u"0"_s);
    favorite.SetNewCount(u"0"_s);
    if (!place->view->Save(m_state->DataDir(), &error))
        ShowError(error);
    else if (!QFile::remove(path))
        ShowError(u"The list of new files "_s + path + u" could not be deleted."_s);

    Favorites->DisableCommands();
    ShowPage(Found, nullptr);
}
