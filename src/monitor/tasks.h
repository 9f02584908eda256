#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One task: a named check schedule. Every value is text, as stored in the task file.
class TTask
{
public:
    QString Name;
    QString Interval;                   // decimal count
    QString IntType;                    // "Minutes", "Hours", "Days" or "Weeks"
    QString Manually;                   // "0": scheduled; anything else: manual
    QString Run = QStringLiteral("No"); // "Yes" while the scheduler checks this task's favorites; never stored
    QString LastCheck;                  // date-time text, or "Manually"
    QString NextCheck;                  // date-time text; "Manually" means never due
    QString Mon;
    QString Tue;
    QString Wed;
    QString Thu;
    QString Fri;
    QString Sat;
    QString Sun;

    // In-memory identity, never stored: work in flight finds its task again after rows moved or were deleted.
    // Zero for a task not (yet) in a table.
    quint64 Id() const { return id_; }

private:
    friend class TTasks;
    quint64 id_ = 0;
};

// The task table: one row per task, in table order. Task names may repeat.
class TTasks
{
public:
    static inline const QString FileName = QStringLiteral("ostrilo.tsk");

    int Count() const { return int(rows_.size()); }
    bool IsEmpty() const { return rows_.isEmpty(); }
    TTask& At(int index) { return rows_[index]; }
    const TTask& At(int index) const { return rows_.at(index); }
    const QList<TTask>& Rows() const { return rows_; }
    QStringList Names() const;

    // Appends a copy of `task` under a new identity and returns that identity.
    quint64 Append(TTask task);
    void RemoveAt(int index);
    void Clear() { rows_.clear(); }

    // -1 / nullptr when absent. By name: the first task of that name (letter case significant).
    int IndexOfId(quint64 id) const;
    int IndexOfName(const QString& name) const;
    TTask* FindById(quint64 id);
    TTask* FindByName(const QString& name);

    // Appends the tasks of a task file's bytes. A first line that is not an integer fails with `error` set and
    // nothing appended; lines missing at the end read as empty texts; `Run` is always "No"; extra lines are ignored.
    bool LoadTasksFromBytes(const QByteArray& bytes, QString* error = nullptr);

    // Appends the tasks of "ostrilo.tsk" in `dataDir`. A missing or unreadable file leaves the table as it is and
    // is no error. A damaged file fails with `error` set and is copied aside to "ostrilo.tsk.bad" first, so that a
    // later save cannot destroy it.
    bool LoadTasks(const QString& dataDir, QString* error = nullptr);

    // The task file's bytes: N, then 14 lines per task, CR LF; the place of `Run` always "No".
    QByteArray FormatTaskFile() const;

    // Replaces "ostrilo.tsk" in `dataDir` atomically.
    bool SaveTasks(const QString& dataDir, QString* error = nullptr) const;

    // The nine built-in tasks in place of the whole table, created at `now`, then saved. (The original method
    // name `default` is a C++ keyword.)
    bool Default(const QString& dataDir, const QDateTime& now, QString* error = nullptr);

private:
    QList<TTask> rows_;
    quint64 lastId_ = 0;
};

// The built-in tasks as created at `now`: LastCheck = now, NextCheck = now + the task's own interval.
QList<TTask> BuiltInTasks(const QDateTime& now);

QString TaskFilePath(const QString& dataDir);
