/*
 * Holds the program's state and loads it from the data folder in a fixed order: options and window
 * position, tasks, groups and their views, the discovery tree, found files, history, then scanner,
 * SMB and SMTP trust settings. Load collects each step's error and goes on, so one bad file does
 * not stop the rest.
 */
#include "monitor/programstate.h"

#include "app/textlist.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

ProgramState::ProgramState(const QString& dataDir) : Groups(dataDir), m_dataDir(dataDir) {}

QStringList ProgramState::Load(const QDateTime& now)
{
    QStringList errors;
    QString error;
    // A failed step adds its error only when it set one; the error is cleared after each step, so
    // messages never run together.
    auto step = [&](bool ok) {
        if (!ok && !error.isEmpty())
            errors.append(error);
        error.clear();
    };

    ExitRequested = false;
    HistoryExpanded = false;
    LastAlertGroup = 0;

    step(LoadOptions(&settings, m_dataDir, &error));
    LoadPosition(&position, m_dataDir);

    // Without a tasks file, default tasks are made from `now`.
    if (QFile::exists(DataFile(TTasks::FileName)))
        step(Tasks.LoadTasks(m_dataDir, &error));
    else
        step(Tasks.Default(m_dataDir, now, &error));

    step(Groups.LoadGroups(&error));
    step(Groups.CreateGroupViews(&error));

    // A tree file that does not load whole is copied aside before its next save can replace it with what loaded.
    auto loadTree = [&](TreeNodes* tree, const QString& path) {
        if (!QFile::exists(path))
            return;
        if (LoadTreeFile(tree, path, &error))
            return;
        // When a copy was kept, its path joins the message.
        if (const QString copy = KeepDamagedCopy(path); !copy.isEmpty())
            error += u". A copy was kept as "_s + QDir::toNativeSeparators(copy) + u'.';
        step(false);
    };
    loadTree(&DiscoveryTree, DataFile(u"ostrilo.fld"_s));
    const QString files = DataFile(u"ostrilo.fls"_s);
    if (QFile::exists(files))
        step(ReadTextListFile(files, &FoundFiles, &error));
    loadTree(&History, DataFile(u"ostrilo.log"_s));

    step(LoadScannerSettings(&settings, m_dataDir, &error));
    step(LoadSmbLogin(&settings, m_dataDir, &error));
    step(SmtpTrusts.Load(m_dataDir, &error));
    return errors;
}

int LevelImage(int level)
{
    // Level 0 gives image 2, level 1 gives 1, any deeper level 0.
    return level == 0 ? 2 : level == 1 ? 1 : 0;
}
