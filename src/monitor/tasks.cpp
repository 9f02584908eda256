/*
 * Keeps the task table: a list of TTask rows, each given an identity by Append from a counter,
 * with lookups by identity or by name. The file holds a count line and then fourteen lines per
 * task. LoadTasks reads the file and keeps a copy of a damaged one; SaveTasks writes it
 * atomically. BuiltInTasks and Default build the starting table and compute each scheduled task's
 * first NextCheck through AddInterval.
 */
#include "monitor/tasks.h"

#include "app/textlist.h"
#include "app/texts.h"
#include "monitor/schedule.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Thirteen fields plus a Run line, which is always written as "No" and ignored on load.
constexpr int LinesPerTask = 14;

// A bounded, one-line quote of a damaged value for a message.
QString Quoted(const QString& text)
{
    constexpr int MaxShown = 40;
    // Made one line, then cut to 40 characters with "..." added.
    QString shown = OneLine(text);
    if (shown.size() > MaxShown)
        shown = shown.left(MaxShown) + u"..."_s;
    return u"\""_s + shown + u"\""_s;
}

} // namespace

QString TaskFilePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(TTasks::FileName);
}

QStringList TTasks::Names() const
{
    QStringList names;
    names.reserve(rows_.size());
    for (const TTask& task : rows_)
        names.append(task.Name);
    return names;
}

quint64 TTasks::Append(TTask task)
{
    // Identities come from lastId_, which RemoveAt does not lower, so Append never hands out a
    // removed task's identity again.
    task.id_ = ++lastId_;
    rows_.append(std::move(task));
    return lastId_;
}

void TTasks::RemoveAt(int index)
{
    rows_.removeAt(index);
}

int TTasks::IndexOfId(quint64 id) const
{
    for (int i = 0; i < Count(); ++i) {
        if (rows_[i].id_ == id)
            return i;
    }
    return -1;
}

int TTasks::IndexOfName(const QString& name) const
{
    // Names may repeat; the first match wins.
    for (int i = 0; i < Count(); ++i) {
        if (rows_[i].Name == name)
            return i;
    }
    return -1;
}

TTask* TTasks::FindById(quint64 id)
{
    const int i = IndexOfId(id);
    // The pointer points into rows_ and is good only until rows_ changes.
    return i < 0 ? nullptr : &rows_[i];
}

TTask* TTasks::FindByName(const QString& name)
{
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : &rows_[i];
}

bool TTasks::LoadTasksFromBytes(const QByteArray& bytes, QString* error)
{
    const QStringList lines = ParseTextList(bytes);
    // An empty file gives an empty first line, which fails as not a number.
    const QString first = lines.value(0);
    const std::optional<int> count = TextToInt(first);
    if (!count) {
        if (error)
            *error = Quoted(first) + u" is not a number of tasks"_s;
        return false;
    }
    // A count larger than the file holds would make millions of empty tasks: a task only exists when at least
    // its first line (the name) is in the file; its other missing lines read as empty texts.
    for (qsizetype n = 0, at = 1; n < *count && at < lines.size(); ++n, at += LinesPerTask) {
        TTask task;
        task.Name = lines.value(at);
        task.Manually = lines.value(at + 1);
        task.Interval = lines.value(at + 2);
        task.IntType = lines.value(at + 3);
        task.Mon = lines.value(at + 4);
        task.Tue = lines.value(at + 5);
        task.Wed = lines.value(at + 6);
        task.Thu = lines.value(at + 7);
        task.Fri = lines.value(at + 8);
        task.Sat = lines.value(at + 9);
        task.Sun = lines.value(at + 10);
        task.LastCheck = lines.value(at + 11);
        task.NextCheck = lines.value(at + 12);
        task.Run = u"No"_s;
        // Tasks are appended to the rows already held; this does not clear the table.
        Append(std::move(task));
    }
    return true;
}

bool TTasks::LoadTasks(const QString& dataDir, QString* error)
{
    const QString path = TaskFilePath(dataDir);
    QByteArray bytes;
    // A file that cannot be read leaves the table unchanged and counts as success.
    if (!ReadWholeFile(path, &bytes))
        return true;
    QString why;
    if (LoadTasksFromBytes(bytes, &why))
        return true;
    // An empty path means no copy was kept, and the message then does not mention one.
    const QString copy = KeepDamagedCopy(path);
    if (error) {
        *error = u"The task file %1 is damaged: %2."_s.arg(QDir::toNativeSeparators(path), why);
        if (!copy.isEmpty())
            *error += u" A copy was kept as %1."_s.arg(QDir::toNativeSeparators(copy));
    }
    return false;
}

QByteArray TTasks::FormatTaskFile() const
{
    QStringList lines;
    lines.reserve(1 + LinesPerTask * rows_.size());
    lines.append(QString::number(rows_.size()));
    for (const TTask& task : rows_) {
        lines << task.Name << task.Manually << task.Interval << task.IntType << task.Mon << task.Tue << task.Wed
              << task.Thu << task.Fri << task.Sat << task.Sun << task.LastCheck << task.NextCheck << u"No"_s;
    }
    return FormatTextList(lines);
}

bool TTasks::SaveTasks(const QString& dataDir, QString* error) const
{
    return WriteFileAtomic(TaskFilePath(dataDir), FormatTaskFile(), error);
}

QList<TTask> BuiltInTasks(const QDateTime& now)
{
    struct BuiltIn
    {
        const char16_t* name;
        const char16_t* interval;
        const char16_t* intType;
        const char16_t* manually;
        const char16_t* days; // Mon .. Sun
    };
    // Each days text has one character per day from Monday to Sunday, so "1111100" allows Monday
    // to Friday.
    static constexpr BuiltIn builtIns[] = {
        {u"Manually", u"5", u"Minutes", u"1", u"1111111"},
        {u"Every 5 min", u"5", u"Minutes", u"0", u"1111111"},
        {u"Every 10 min", u"10", u"Minutes", u"0", u"1111111"},
        {u"Every 15 min", u"15", u"Minutes", u"0", u"1111111"},
        {u"Every 30 min", u"30", u"Minutes", u"0", u"1111111"},
        {u"Every 1 hour, except: saturday, sunday", u"1", u"Hours", u"0", u"1111100"},
        {u"Every day", u"1", u"Days", u"0", u"1111111"},
        {u"Every week", u"1", u"Weeks", u"0", u"1111111"},
        {u"Monday, Friday", u"1", u"Days", u"0", u"1000100"},
    };
    QList<TTask> tasks;
    for (const BuiltIn& b : builtIns) {
        TTask task;
        task.Name = QString::fromUtf16(b.name);
        task.Interval = QString::fromUtf16(b.interval);
        task.IntType = QString::fromUtf16(b.intType);
        task.Manually = QString::fromUtf16(b.manually);
        QString* const days[] = {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun};
        for (int d = 0; d < 7; ++d)
            *days[d] = QString(QChar(b.days[d]));
        task.Run = u"No"_s;
        // A manual task keeps "Manually" in both times.
        if (task.Manually == u"1"_s) {
            task.LastCheck = u"Manually"_s;
            task.NextCheck = u"Manually"_s;
        } else {
            task.LastCheck = DateTimeToText(now);
            std::optional<QDateTime> next;
            // Every built-in IntType is known, so `next` always has a value. The time is not moved
            // to an allowed weekday here.
            AddInterval(now, task, &next);
            task.NextCheck = WallClockToText(next.value());
        }
        tasks.append(std::move(task));
    }
    return tasks;
}

bool TTasks::Default(const QString& dataDir, const QDateTime& now, QString* error)
{
    // The table is cleared, but the identities continue from the counter.
    rows_.clear();
    for (TTask& task : BuiltInTasks(now))
        Append(std::move(task));
    // The built-in table is written to the file at once.
    return SaveTasks(dataDir, error);
}
