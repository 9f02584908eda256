// The notices of a check run in the window: the sound, the alert and the click on it.
#include "monitor/programstate.h"
#include "ui/desktopalert.h"
#include "ui/favoritespage.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/noticesound.h"
#include "ui/seams.h"

#include <QStackedWidget>

using namespace Qt::StringLiterals;

void MainWindow::PlayNoticeSound()
{
    if (!m_sound)
        m_sound = new NoticeSound(this);
    Seams::PlaySound(*m_sound);
}

// A window the user cannot see (minimized, or hidden in the tray) keeps the alert until it is clicked or closed.
void MainWindow::ShowNoticeAlert(const QString& title, int groupPosition)
{
    Q_UNUSED(groupPosition);
    const int duration = isMinimized() || isHidden() ? 0 : 3000;
    desktopAlert->Show(NoticeAlertText(title), duration);
}

void MainWindow::alertClicked()
{
    ShowPage(Favorites, nullptr);
    const QString group = m_state->Groups.Names().value(m_state->LastAlertGroup);
    if (!group.isEmpty()) {
        ShowGroup(group);
        Favorites->DisableCommands();
    }
    ShowFromTray();
    raise();
    activateWindow();
    desktopAlert->CloseClicked();
}
