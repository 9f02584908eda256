// The scheduled checks in the window: schedulerTimer's tick, and what a run changes on screen.
#include "monitor/manualcheck.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"
#include "ui/favoritespage.h"
#include "ui/historypage.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/seams.h"

#include <QTimer>

using namespace Qt::StringLiterals;

void MainWindow::CreateScheduler()
{
    const Scheduler::Services services{m_services.network.get(), m_services.shares.get(), m_services.ftp.get(),
                                       m_services.mailer.get()};
    m_scheduler = new Scheduler(*m_state, services, this, this);
    connect(m_scheduler, &Scheduler::schedulerTimerStopped, schedulerTimer, &QTimer::stop);
    connect(m_scheduler, &Scheduler::favoriteCountChanged, this,
            [this](int groupPosition, int, quint64 favoriteId, const QString& newCount) {
                FavoriteCountChanged(groupPosition, favoriteId, newCount);
            });
    connect(m_scheduler, &Scheduler::historyChanged, History, &HistoryPage::ShowHistory);
    connect(m_scheduler, &Scheduler::runError, this, [this](const QString& text) { Seams::Critical(this, text); });
    m_manualCheck = new ManualCheck(*m_state, m_scheduler, m_services, this);
    connect(m_manualCheck, &ManualCheck::Finished, this, &MainWindow::ManualCheckDone);
}

void MainWindow::schedulerTick()
{
    if (!m_scheduler)
        return;
    // The SMB login as the scanner settings hold it now.
    ApplySmbLogin();
    m_scheduler->schedulerTick();
}

// The count of a checked favorite in the shown group's list; the group captions follow by groupCountTimer.
void MainWindow::FavoriteCountChanged(int groupPosition, quint64 favoriteId, const QString& newCount)
{
    if (isMinimized() || FavoritesGroup->SelectedIndex() != groupPosition)
        return;
    Favorites->ShowNewCount(favoriteId, newCount);
}
