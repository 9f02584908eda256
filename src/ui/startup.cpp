/*
 * Creates the main window and its properties dialog as one owned pair and wires them together: the
 * window is given the dialog, hiding the dialog rebuilds the tray menu, and the tray's
 * availability is set.
 */
#include "ui/startup.h"

#include "platform/systemservices.h"
#include "ui/mainwindow.h"
#include "ui/properties.h"
#include "ui/traycontrol.h"

// Defined here, where MainWindow and PropertiesDialog are complete types, since the unique_ptr
// members can only be destroyed or move-assigned over complete types.
ProgramWindows::ProgramWindows() = default;
ProgramWindows::ProgramWindows(ProgramWindows&&) noexcept = default;
ProgramWindows& ProgramWindows::operator=(ProgramWindows&&) noexcept = default;
ProgramWindows::~ProgramWindows()
{
    // The dialog, created over the window, is released before the window itself.
    properties.reset();
    window.reset();
}

ProgramWindows MakeProgramWindows(ProgramState* state, NetworkServices services, std::optional<bool> trayAvailable)
{
    ProgramWindows windows;
    windows.window = std::make_unique<MainWindow>(state, SystemNetworkServices(std::move(services)));
    windows.properties = std::make_unique<PropertiesDialog>(state, windows.window.get());
    windows.window->SetPropertiesDialog(windows.properties.get());
    QObject::connect(windows.properties.get(), &PropertiesDialog::Hidden, &windows.window->Tray(),
                     &TrayControl::RebuildMenu);
    windows.window->Tray().SetAvailable(trayAvailable);
    return windows;
}
