/*
 * Keeps the run history as a tree of entries, newest first, and keeps the history file in the data
 * folder in step with it; it also derives group captions, per-group new counts and statistics
 * rows. AddHistoryEntry and ClearHistory change the caller's tree first and then the file, so what
 * is shown and what is stored match. GroupNewCounts, GroupCaption and StatisticsRows only read.
 */
#include "monitor/history.h"

#include "app/textlist.h"
#include "app/texts.h"
#include "favorites/groups.h"
#include "monitor/tasks.h"

#include <QFile>

using namespace Qt::StringLiterals;

bool AddHistoryEntry(TreeNodes& history, const QStringList& notices, const QString& historyMaximum,
                     const QString& dataDir, QString* error)
{
    if (notices.isEmpty())
        return true;
    // The maximum applies only when older entries existed, so the first entry of an empty history
    // is kept even with a maximum of 0.
    const bool hadEntries = !history.empty();
    // A notice may begin with a blank (a Title " x", a host "" in " not found!"): as node texts they read back
    // exactly from the history file, as the discovery tree's do.
    TreeNode entry{TreeNodeText(notices.first()), {}};
    // Here notices has at least one line, so the count cannot go negative.
    entry.children.reserve(size_t(notices.size() - 1));
    for (qsizetype i = 1; i < notices.size(); ++i)
        entry.children.push_back(TreeNode{TreeNodeText(notices[i]), {}});
    // Newest at the front, so the resize below cuts from the end, the oldest. E.g. 5 entries plus
    // the new one make 6; a maximum of 4 keeps the new one and the three newest older ones.
    history.insert(history.begin(), std::move(entry));

    QString trimError;
    if (hadEntries) {
        const std::optional<int> maximum = TextToInt(historyMaximum);
        if (!maximum) {
            trimError = u"Maximum entries: '"_s + historyMaximum + u"' is not a valid integer value"_s;
        } else {
            // A maximum of 0 empties the whole history, the new entry included.
            const size_t keep = size_t(std::max(0, *maximum));
            if (history.size() > keep)
                history.resize(keep);
        }
    }
    QString saveError;
    // Saved even after a trim error, so the file holds the new entry as well.
    const bool saved = SaveTreeFile(history, dataDir + kHistoryFileName, &saveError);
    if (error)
        *error = trimError.isEmpty() ? saveError : saveError.isEmpty() ? trimError : trimError + u'\n' + saveError;
    return saved && trimError.isEmpty();
}

bool ClearHistory(TreeNodes& history, const QString& dataDir, QString* error)
{
    history.clear();
    QFile file(dataDir + kHistoryFileName);
    // A missing file counts as success; the tree is already empty even when removal fails.
    if (file.exists() && !file.remove()) {
        if (error)
            *error = FileErrorText(u"Cannot remove"_s, file.fileName(), file.errorString());
        return false;
    }
    return true;
}

QList<int> GroupNewCounts(const FavoriteGroups& groups)
{
    QList<int> counts;
    for (int i = 0; i < groups.Count(); ++i) {
        int count = 0;
        // A group without a view still adds a 0, so positions in the list match group indices.
        if (const TMyListView* view = groups.GroupViewAt(i)) {
            for (const Favorite& favorite : view->Items())
                count += favorite.NewCount() != u"0"_s ? 1 : 0;
        }
        counts.append(count);
    }
    return counts;
}

QString GroupCaption(const QString& name, int count)
{
    // E.g. "Work" with 3 gives "Work (3)".
    return count == 0 ? name : name + u" ("_s + QString::number(count) + u')';
}

QList<StatisticsRow> StatisticsRows(const TTasks& tasks)
{
    QList<StatisticsRow> rows;
    for (const TTask& task : tasks.Rows())
        rows.append({task.Name, task.LastCheck, task.NextCheck});
    return rows;
}
