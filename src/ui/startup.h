#pragma once

#include "monitor/networkservices.h"

#include <memory>
#include <optional>

class MainWindow;
class ProgramState;
class PropertiesDialog;

// The windows as the program starts them: the main window over a loaded state and the services, and its
// properties dialog, wired to each other. The dialog is declared last, so it goes before the window.
struct ProgramWindows
{
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PropertiesDialog> properties;

    ProgramWindows();
    ProgramWindows(ProgramWindows&&) noexcept;
    ProgramWindows& operator=(ProgramWindows&&) noexcept;
    ~ProgramWindows();
};

// `state` must be loaded and outlive the windows. Services missing from `services` are those of this machine.
// `trayAvailable` overrides what the desktop says about its tray (tests). The window is not shown yet.
ProgramWindows MakeProgramWindows(ProgramState* state, NetworkServices services,
                                  std::optional<bool> trayAvailable = std::nullopt);
