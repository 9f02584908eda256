#include "monitor/programstate.h"

#include "app/textlist.h"

#include <QFile>

using namespace Qt::StringLiterals;

ProgramState::ProgramState(const QString& dataDir)
    : Groups(dataDir), m_dataDir(dataDir)
{
}

QStringList ProgramState::Load(const QDateTime& now)
{
    QStringList errors;
    QString error;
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

    if (QFile::exists(DataFile(TTasks::FileName)))
        step(Tasks.LoadTasks(m_dataDir, &error));
    else
        step(Tasks.Default(m_dataDir, now, &error));

    step(Groups.LoadGroups(&error));
    step(Groups.CreateGroupViews(&error));

    const QString tree = DataFile(u"ostrilo.fld"_s);
    if (QFile::exists(tree)) {
        const bool ok = LoadTreeFile(&DiscoveryTree, tree, &error);
        if (!ok)
            KeepDamagedCopy(tree);
        step(ok);
    }
    const QString files = DataFile(u"ostrilo.fls"_s);
    if (QFile::exists(files))
        step(ReadTextListFile(files, &FoundFiles, &error));
    const QString history = DataFile(u"ostrilo.log"_s);
    if (QFile::exists(history)) {
        const bool ok = LoadTreeFile(&History, history, &error);
        if (!ok)
            KeepDamagedCopy(history);
        step(ok);
    }

    step(LoadScannerSettings(&settings, m_dataDir, &error));
    step(LoadSmbLogin(&settings, m_dataDir, &error));
    return errors;
}

int LevelImage(int level)
{
    return level == 0 ? 2 : level == 1 ? 1 : 0;
}
