#include "ui/startup.h"

#include "platform/systemservices.h"
#include "ui/mainwindow.h"
#include "ui/properties.h"

ProgramWindows::ProgramWindows() = default;
ProgramWindows::ProgramWindows(ProgramWindows&&) noexcept = default;
ProgramWindows& ProgramWindows::operator=(ProgramWindows&&) noexcept = default;
ProgramWindows::~ProgramWindows()
{
    properties.reset();
    window.reset();
}

ProgramWindows MakeProgramWindows(ProgramState* state, NetworkServices services, std::optional<bool> trayAvailable)
{
    ProgramWindows windows;
    windows.window = std::make_unique<MainWindow>(state, SystemNetworkServices(std::move(services)));
    windows.properties = std::make_unique<PropertiesDialog>(windows.window.get());
    windows.window->SetPropertiesDialog(windows.properties.get());
    QObject::connect(windows.properties.get(), &PropertiesDialog::Hidden, windows.window.get(),
                     &MainWindow::BuildTrayMenu);
    windows.window->SetTrayAvailable(trayAvailable);
    return windows;
}
