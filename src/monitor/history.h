#pragma once

#include "app/treefile.h"

#include <QList>
#include <QString>
#include <QStringList>

class FavoriteGroups;
class TTasks;

inline const QString kHistoryFileName = QStringLiteral("ostrilo.log");

// Adds one run to the history: a first-level node with the notice list's first line (the run header) and one
// child per further line, before the older entries. Each line becomes its TreeNodeText, which the file gives back
// exactly. When the history already had entries, the oldest are removed whole until `historyMaximum` remain (a
// negative maximum counts as 0). Then "ostrilo.log" in `dataDir` is saved. An empty list adds nothing. A maximum
// that is not a number fails with `error` set: the entry stays, nothing is trimmed, and the file is still saved so
// it matches what is shown.
bool AddHistoryEntry(TreeNodes& history, const QStringList& notices, const QString& historyMaximum,
                     const QString& dataDir, QString* error = nullptr);

// "Clear history": every entry goes, and so does "ostrilo.log" when it exists.
bool ClearHistory(TreeNodes& history, const QString& dataDir, QString* error = nullptr);

// Per group, in the order of the group names: how many of its favorites have NewCount other than "0".
QList<int> GroupNewCounts(const FavoriteGroups& groups);

// A group item's caption: the name alone for 0, else "Name (N)".
QString GroupCaption(const QString& name, int count);

// The Statistics page: one row per task in table order, its texts as stored.
struct StatisticsRow
{
    QString task;
    QString lastCheck;
    QString nextCheck;
};
QList<StatisticsRow> StatisticsRows(const TTasks& tasks);
