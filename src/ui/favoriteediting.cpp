// The window's side of the properties dialog: what its Apply changed is shown in the navigation and the lists.
#include "ui/groupstab.h"
#include "ui/mainwindow.h"
#include "ui/presetspage.h"
#include "ui/properties.h"
#include "ui/seams.h"

void MainWindow::SetPropertiesDialog(PropertiesDialog* dialog)
{
    m_properties = dialog;
    connect(dialog, &PropertiesDialog::favoriteStored, this, &MainWindow::ShowGroup);
    connect(dialog, &PropertiesDialog::groupNamed, this,
            [this](int position, const QString& oldName, const QString& newName) {
                if (!oldName.isEmpty() && m_shownGroup == oldName)
                    m_shownGroup = newName;
                LoadGroups();
                Presets->Groups().SelectGroup(position);
            });
}

void MainWindow::ShowError(const QString& text)
{
    if (!text.isEmpty())
        Seams::Critical(this, text);
}
