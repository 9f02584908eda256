// The task file reader on arbitrary bytes: it must never crash, never make more tasks than the file has lines,
// and what it reads must survive a save and a second read unchanged. (An unpaired surrogate from a UTF-16 file is
// no character: it is saved as "?", and from then on the table is stable.)
#include "monitor/tasks.h"

#include <cstdint>
#include <cstdlib>

namespace {

QList<QStringList> Values(const TTasks& tasks)
{
    QList<QStringList> rows;
    for (const TTask& t : tasks.Rows()) {
        if (t.Run != QStringLiteral("No"))
            std::abort();
        rows.append({t.Name, t.Manually, t.Interval, t.IntType, t.Mon, t.Tue, t.Wed, t.Thu, t.Fri, t.Sat, t.Sun,
                     t.LastCheck, t.NextCheck});
    }
    return rows;
}

bool ValidUtf16(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows) {
        for (const QString& value : row) {
            if (!value.isValidUtf16())
                return false;
        }
    }
    return true;
}

QList<QStringList> SavedAndReread(const TTasks& tasks)
{
    TTasks again;
    if (!again.LoadTasksFromBytes(tasks.FormatTaskFile()) || again.Count() != tasks.Count())
        std::abort();
    return Values(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TTasks tasks;
    QString error;
    if (!tasks.LoadTasksFromBytes(bytes, &error)) {
        if (error.isEmpty() || !tasks.IsEmpty())
            std::abort();
        return 0;
    }
    if (tasks.Count() > bytes.count('\n') + bytes.count('\r') + 1)
        std::abort();

    const QList<QStringList> first = Values(tasks);
    if (ValidUtf16(first)) {
        if (SavedAndReread(tasks) != first)
            std::abort();
        return 0;
    }
    TTasks saved;
    saved.LoadTasksFromBytes(tasks.FormatTaskFile());
    if (SavedAndReread(saved) != Values(saved))
        std::abort();
    return 0;
}
