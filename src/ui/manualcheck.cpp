// "Scan now" and "View changed" of the Favorites page: the check of one favorite on demand, and its new files
// moved onto the Found page.
#include "monitor/manualcheck.h"

#include "app/textlist.h"
#include "discovery/reachability.h"
#include "favorites/newfilename.h"
#include "monitor/networkservices.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/favoritespage.h"
#include "ui/pageshell.h"
#include "ui/seams.h"

#include <QAction>
#include <QFile>

using namespace Qt::StringLiterals;

void FavoritesPage::SetManualCheck(ManualCheck* check)
{
    m_manualCheck = check;
    connect(check, &ManualCheck::Finished, this, &FavoritesPage::ManualCheckDone);
}

// The buttons, the status and the lamp are set at once, so a second click cannot start a second check; the check
// itself starts when no scheduler run is checking the same favorite.
void FavoritesPage::scanNow()
{
    // The SMB login as the scanner settings hold it now comes with the services.
    const NetworkServices& services = m_shell.Services();
    if (!m_manualCheck || !HasNetworkAddress(*services.network))
        return;
    Activity& activity = m_shell.CurrentActivity();
    if (activity.Busy() || m_manualCheck->Favorite() != 0)
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    const quint64 id = FavoriteIdAt(row);
    if (!m_shell.State().Groups.FindFavorite(id))
        return;

    activity.Begin(Activity::Kind::ManualCheck);
    m_manualCheck->Start(id);
}

// The end of a manual check, also after an error: buttons, status and lamp are back.
void FavoritesPage::ManualCheckDone(quint64 id, const QString& text, const QString& error, int changedGroup)
{
    if (changedGroup >= 0)
        Q_EMIT groupShowRequested(m_shell.State().Groups.Names().value(changedGroup));
    const int row = SelectedRow();
    if (row >= 0 && FavoriteIdAt(row) == id && HasNewFiles(row))
        m_viewChanged->setEnabled(true);
    m_shell.CurrentActivity().Finish(text);
    // Scan now stays on after a check, also when showing the changed group cleared the selection.
    m_scanNow->setEnabled(true);
    if (!error.isEmpty())
        Seams::Critical(window(), error);
}

// The count is set to "0" and saved before the list file goes, so a crash in between never leaves a count without
// its list.
void FavoritesPage::viewChanged()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    ProgramState& state = m_shell.State();
    const std::optional<FavoriteGroups::Place> place = state.Groups.FindFavorite(FavoriteIdAt(row));
    if (!place)
        return;
    Favorite& favorite = place->view->Item(place->row);
    const QString path = NewFilePath(state.DataDir(), favorite.Title);
    if (!QFile::exists(path)) {
        Seams::Information(window(), u"Dump not found!"_s);
        return;
    }
    QStringList entries;
    QString error;
    if (!ReadTextListFile(path, &entries, &error)) {
        if (!error.isEmpty())
            Seams::Critical(window(), error);
        return;
    }

    ShowNewCount(favorite.Id, u"0"_s);
    favorite.SetNewCount(u"0"_s);
    if (!place->view->Save(state.DataDir(), &error)) {
        if (!error.isEmpty())
            Seams::Critical(window(), error);
    } else if (!QFile::remove(path)) {
        Seams::Critical(window(), u"The list of new files "_s + path + u" could not be deleted."_s);
    }

    DisableCommands();
    Q_EMIT newFilesShown(entries);
}
