#pragma once

#include "app/settings.h"
#include "app/smtptrust.h"
#include "app/treefile.h"
#include "favorites/groups.h"
#include "monitor/tasks.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

// Everything the program keeps between runs, loaded at start-up in a fixed order. The window binds its controls
// to it; only the UI thread reads or writes it.
class ProgramState
{
public:
    explicit ProgramState(const QString& dataDir);

    // The load sequence of start-up: options, window position, tasks (or the built-in tasks, written at once),
    // groups and their favorites, the discovery tree, the found-file list, the history, the scanner settings and
    // the SMB login, then the SMTP servers the user trusted. A missing file falls back to its defaults; a failing step
    // is reported in the returned list (one text per error box, in order) and the steps after it still run.
    QStringList Load(const QDateTime& now);

    const QString& DataDir() const { return m_dataDir; }
    QString DataFile(const QString& name) const { return m_dataDir + name; }

    Settings settings;
    SmtpTrust SmtpTrusts; // "ostrilo.trust"
    WindowPosition position;
    TTasks Tasks;
    FavoriteGroups Groups;
    TreeNodes DiscoveryTree; // "ostrilo.fld"
    QStringList FoundFiles;  // "ostrilo.fls"
    TreeNodes History;       // "ostrilo.log"

    bool ExitRequested = false;
    bool StopScan = false;
    bool HistoryExpanded = false;
    int LastAlertGroup = 0;

private:
    QString m_dataDir;
};

// The image of a discovery tree node by its level: 2 for a host, 1 for a share, 0 deeper.
int LevelImage(int level);
