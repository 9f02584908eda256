// The window's side of the properties dialog: showing it in a mode, what it asks of the Favorites page, and the
// favorite editor's Apply, which ends with the changed group shown.
#include "app/texts.h"
#include "monitor/programstate.h"
#include "ui/favoritespage.h"
#include "ui/mainwindow.h"
#include "ui/navbar.h"
#include "ui/properties.h"
#include "ui/seams.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

int MainWindow::ShownGroupIndex() const
{
    return FavoritesGroup->SelectedIndex();
}

int MainWindow::SelectedFavoriteRow() const
{
    return Favorites->SelectedRow();
}

quint64 MainWindow::FavoriteIdAt(int row) const
{
    return Favorites->FavoriteIdAt(row);
}

void MainWindow::ShowError(const QString& text)
{
    if (!text.isEmpty())
        Seams::Critical(this, text);
}

void MainWindow::ShowProperties(int mode)
{
    if (!m_properties)
        return;
    m_properties->PropertiesMode = PropertiesDialog::Mode(mode);
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
}

void MainWindow::AddFavorite(const FavoriteInput& input)
{
    TMyListView* view = m_state->Groups.GroupView(input.Group);
    if (!view)
        return;
    view->Append(Favorite::Make(input.Title, input.Folder, input.Group, input.Task, u"0"_s, input.Mask,
                                DateTimeToText(QDateTime::currentDateTime())));
    ShowGroup(input.Group);
    QString error;
    if (!view->Save(m_state->DataDir(), &error))
        ShowError(error);
}

bool MainWindow::EditFavorite(quint64 id, const FavoriteInput& input)
{
    QString error;
    if (!m_state->Groups.EditFavorite(id, {input.Title, input.Folder, input.Mask, input.Group, input.Task}, &error)) {
        ShowError(error);
        return false;
    }
    const std::optional<FavoriteGroups::Place> place = m_state->Groups.FindFavorite(id);
    ShowGroup(place ? place->view->Name() : input.Group);
    return true;
}
