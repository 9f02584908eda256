// "Scan now" and "View changed" of the Favorites page: the check of one favorite on demand, and its new files
// moved onto the Found page.
#include "monitor/manualcheck.h"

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

// "Scan now". The buttons, the status and the lamp are set at once, so a second click cannot start a second
// check; the check itself starts when no scheduler run is checking the same favorite.
void MainWindow::scanNow()
{
    if (!HasNetworkAddress(*m_services.network))
        return;
    if (m_activity->Busy() || m_manualCheck->Favorite() != 0)
        return;
    const int row = SelectedFavoriteRow();
    if (row < 0)
        return;
    const quint64 id = FavoriteIdAt(row);
    if (!m_state->Groups.FindFavorite(id))
        return;

    m_activity->Begin(Activity::Kind::ManualCheck);
    Services(); // the SMB login as the scanner settings hold it now
    m_manualCheck->Start(id);
}

// The end of a manual check, also after an error: buttons, status and lamp are back.
void MainWindow::ManualCheckDone(quint64 id, const QString& text, const QString& error, int changedGroup)
{
    if (changedGroup >= 0)
        ShowGroup(m_state->Groups.Names().value(changedGroup));
    const int row = SelectedFavoriteRow();
    if (row >= 0 && FavoriteIdAt(row) == id && Favorites->HasNewFiles(row))
        Favorites->EnableViewChanged();
    m_activity->Finish(text);
    // Scan now stays on after a check, also when showing the changed group cleared the selection.
    Favorites->EnableScanNow();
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
