/*
 * Computes when a task is due next. AddInterval advances a base time by the task's Interval in its
 * IntType as wall-clock time, and SkipToAllowedDay pushes the stored NextCheck forward to a
 * weekday the task allows. NextCheckAfterRun and NextCheckFromLastCheck chain the two: they first
 * write NextCheck as text, and the weekday step then reads that text back. The helpers in the
 * anonymous namespace move a time out of the spring gap and check that a result survives its own
 * text. Every error goes through Fail, which fills the optional message and returns false.
 */
#include "monitor/schedule.h"

#include "app/texts.h"

using namespace Qt::StringLiterals;

namespace {

// Always false, so a caller can write `return Fail(...)`; the message is written only when a
// target was given.
bool Fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Cut to 40 characters so a long damaged value keeps the message short.
QString Quoted(const QString& text)
{
    return u"\""_s + text.left(40) + u"\""_s;
}

// A wall-clock time that the local clock skips (the spring gap) becomes the first time after the gap, as its text
// would read back; every other one stays as it is.
QDateTime Normalized(const QDateTime& wall)
{
    // Any wall time whose local date-time is valid comes back untouched, milliseconds included.
    if (QDateTime(wall.date(), wall.time()).isValid())
        return wall;
    // The date-time text round trip resolves a gap time to a moment that WallClock turns back into
    // wall time. Milliseconds are added again because the text holds whole seconds. If the text
    // does not read back, the input is returned as it was.
    const auto local = TextToDateTime(WallClockToText(wall));
    return local ? WallClock(*local).addMSecs(wall.time().msec()) : wall;
}

// A time whose date-time text reads back (a year of four digits).
bool Storable(const QDateTime& wall)
{
    return wall.isValid() && TextToWallClock(WallClockToText(wall)).has_value();
}

QDateTime AddDays(const QDateTime& wall, qint64 days)
{
    return Normalized(wall.addDays(days));
}

// `field` names the value in the message, for example NextCheck: "x" is not a valid date and time.
// `time` is written only on success.
bool ParseTime(const QString& text, const char16_t* field, QDateTime* time, QString* error)
{
    const auto parsed = TextToWallClock(text);
    if (!parsed)
        return Fail(error, QString::fromUtf16(field) + u": "_s + Quoted(text) + u" is not a valid date and time"_s);
    *time = *parsed;
    return true;
}

// Flags by Qt's day of week, 1 = Monday .. 7 = Sunday.
bool DayAllowed(const TTask& task, int dayOfWeek, bool* allowed, QString* error)
{
    // Both tables are indexed by dayOfWeek - 1: Monday (1) gives Mon at index 0 and Sunday (7)
    // gives Sun at index 6. The caller must pass a value from 1 to 7.
    static constexpr const char16_t* names[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
    const QString* const flags[] = {&task.Mon, &task.Tue, &task.Wed, &task.Thu, &task.Fri, &task.Sat, &task.Sun};
    const QString& flag = *flags[dayOfWeek - 1];
    const auto value = TextToBool(flag);
    if (!value) {
        return Fail(error, QString::fromUtf16(names[dayOfWeek - 1]) + u": "_s + Quoted(flag) +
                               u" is not a valid boolean value"_s);
    }
    *allowed = *value;
    return true;
}

// Stores a computed NextCheck and moves it to an allowed day. An unknown unit computes nothing and leaves
// NextCheck exactly as it was.
bool StoreNextCheck(TTask& task, const std::optional<QDateTime>& next, QString* error)
{
    // An empty `next` means an unknown IntType: it gives success and leaves NextCheck alone.
    if (!next)
        return true;
    // NextCheck is written before the weekday step because that step parses NextCheck back from
    // this text.
    task.NextCheck = WallClockToText(*next);
    return SkipToAllowedDay(task, error);
}

} // namespace

bool AddInterval(const QDateTime& base, const TTask& task, std::optional<QDateTime>* result, QString* error)
{
    // The result is cleared first, so a failure or an unknown IntType leaves it empty.
    result->reset();
    const auto n = TextToInt(task.Interval);
    if (!n)
        return Fail(error, u"Interval: "_s + Quoted(task.Interval) + u" is not a valid integer value"_s);
    // A UTC base is taken as a wall-clock time already; any other base is converted with
    // WallClock.
    const QDateTime wall = base.timeSpec() == Qt::UTC ? base : WallClock(base);
    // Minutes and hours add seconds to the wall time, so 10:50 plus 15 Minutes gives 11:05. Days
    // and weeks go through AddDays, which keeps the time of day.
    if (task.IntType == u"Minutes"_s)
        *result = Normalized(wall.addSecs(qint64(*n) * 60));
    else if (task.IntType == u"Hours"_s)
        *result = Normalized(wall.addSecs(qint64(*n) * 3600));
    else if (task.IntType == u"Days"_s)
        *result = AddDays(wall, *n);
    else if (task.IntType == u"Weeks"_s)
        *result = AddDays(wall, qint64(*n) * 7);
    // A time that no longer reads back from its text, such as a year past four digits after a huge
    // Interval, is dropped and reported.
    if (*result && !Storable(**result)) {
        result->reset();
        return Fail(error, u"Interval: "_s + Quoted(task.Interval) + u" is out of range"_s);
    }
    return true;
}

QDateTime DayStart(const QDateTime& t)
{
    const bool wallClock = t.timeSpec() == Qt::UTC;
    const QDateTime wall = wallClock ? t : WallClock(t);
    // Only hour and minute are zeroed, so 14:37:25.300 becomes 00:00:25.300. Normalized moves a
    // midnight that falls in the gap; a base that was not UTC is turned back into a local time.
    const QDateTime start =
        Normalized(QDateTime(wall.date(), QTime(0, 0, wall.time().second(), wall.time().msec()), Qt::UTC));
    return wallClock ? start : QDateTime(start.date(), start.time());
}

bool SkipToAllowedDay(TTask& task, QString* error)
{
    QDateTime next;
    if (!ParseTime(task.NextCheck, u"NextCheck", &next, error))
        return false;
    const int d = next.date().dayOfWeek();
    // k counts days ahead, and the expression wraps Sunday to Monday: with d = 6 (Saturday) and k
    // = 2, (5 + 2) % 7 + 1 gives 1 (Monday).
    for (int k = 0; k < 7; ++k) {
        bool allowed = false;
        if (!DayAllowed(task, (d - 1 + k) % 7 + 1, &allowed, error))
            return false;
        if (allowed) {
            if (k == 0)
                return true;
            // AddDays keeps the time of day and moves a result that lands in the gap.
            const QDateTime moved = AddDays(next, k);
            if (!Storable(moved))
                return Fail(error, u"NextCheck: "_s + Quoted(task.NextCheck) + u" cannot be moved to an allowed day"_s);
            task.NextCheck = WallClockToText(moved);
            return true;
        }
    }
    // When no weekday is allowed, NextCheck stays and the call still succeeds.
    return true;
}

bool NextCheckAfterRun(TTask& task, const QDateTime& now, QString* error)
{
    // LastCheck is set first and keeps its new value even if the interval step fails.
    task.LastCheck = DateTimeToText(now);
    const QDateTime wall = WallClock(now);
    const bool wholeDays = task.IntType == u"Days"_s || task.IntType == u"Weeks"_s;
    std::optional<QDateTime> next;
    // For days and weeks the interval starts at the day's start: a run ending at 14:37:25 on a 1
    // Days task gives 00:00:25 the next day.
    if (!AddInterval(wholeDays ? DayStart(wall) : wall, task, &next, error))
        return false;
    return StoreNextCheck(task, next, error);
}

bool NextCheckFromLastCheck(TTask& task, QString* error)
{
    QDateTime last;
    // A LastCheck of "Manually" fails here as an unreadable date and time.
    if (!ParseTime(task.LastCheck, u"LastCheck", &last, error))
        return false;
    std::optional<QDateTime> next;
    if (!AddInterval(last, task, &next, error))
        return false;
    return StoreNextCheck(task, next, error);
}
