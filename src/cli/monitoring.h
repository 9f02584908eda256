#pragma once

#include "cli/desktopnotices.h"
#include "monitor/networkservices.h"
#include "monitor/programstate.h"
#include "monitor/scheduler.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace cli {

// The data folder's checks as the window runs them: its state as the window loads it, this machine's services with
// the SMB login of the scanner settings, the scheduler and the desktop notices.
struct Monitoring
{
    explicit Monitoring(const QString& dataDir);
    ~Monitoring();

    // The application's loop, until quit() or SIGINT/SIGTERM; on a signal the check in flight is dropped (nothing
    // of it is written). True when a signal ended it.
    bool RunUntilQuitOrStopped();

    ProgramState state;
    // What the load sequence reported, one text per failing step.
    QStringList loadErrors;
    NetworkServices services;
    DesktopNotices notices;
    std::unique_ptr<Scheduler> scheduler;
};

// The message of a refusal: `holder` (DataFolderLock::Holder) owns the data folder.
QString OwnedBy(const QString& holder);

} // namespace cli
