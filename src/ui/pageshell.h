#pragma once

#include <QString>

class Activity;
class FileCopier;
class ProgramState;
struct NetworkServices;

// What a page may ask of the window around it. Pages never see the window's class: they get this, and tell the
// window what changed through their own signals.
class PageShell
{
public:
    virtual ~PageShell() = default;

    virtual ProgramState& State() = 0;
    // The network services, with the scanner settings' SMB login applied to the shares.
    virtual const NetworkServices& Services() = 0;
    virtual Activity& CurrentActivity() = 0;

    // Opening a folder or file in the file manager once its host answers; `failureText` when a share folder
    // cannot be reached.
    virtual void OpenResource(const QString& address, const QString& failureText) = 0;
    // The copies to this computer with their progress windows.
    virtual FileCopier& Copier() = 0;
    // The notice sound, when the options ask for it at the end of a scan.
    virtual void PlayNoticeSound() = 0;
};
