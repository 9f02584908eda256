#pragma once

#include "monitor/tasks.h"

#include <QDateTime>
#include <QString>
#include <optional>

// When a task is due next. Schedules are computed, stored and compared as wall-clock time (app/texts.h): the
// stored text carries no offset, so this is the one reading under which a time means one moment, and a task runs
// at most once per interval through the repeated hour of autumn. A computed time that falls into the spring gap
// becomes the first time after it. The computed times are stored in the task as date-time text (whole seconds)
// and read back from that text by every later step. A conversion error (a malformed Interval, LastCheck,
// NextCheck or weekday flag) stops a computation where it met the value: the fields already written keep their new
// values, and the function returns false with `error` set.

// `base` (a local time, or a wall-clock time held as UTC) advanced by the task's Interval in its IntType, as a
// wall-clock time: minutes and hours as on the clock, days and weeks as calendar days at the same time of day.
// An unknown IntType gives no `result` and is no error.
bool AddInterval(const QDateTime& base, const TTask& task, std::optional<QDateTime>* result, QString* error = nullptr);

// `t` with hour and minute set to zero; seconds and milliseconds stay. A wall-clock time gives a wall-clock time.
QDateTime DayStart(const QDateTime& t);

// Moves the stored NextCheck forward by whole days to the first weekday the task allows; it stays when its own
// weekday is allowed, and also when no weekday is.
bool SkipToAllowedDay(TTask& task, QString* error = nullptr);

// At the end of a scheduler run that ended at `now`: LastCheck := now; NextCheck := now + interval (from the day's
// start for days and weeks), moved to an allowed weekday.
bool NextCheckAfterRun(TTask& task, const QDateTime& now, QString* error = nullptr);

// When the editor applies a scheduled task: NextCheck := LastCheck + interval, moved to an allowed weekday.
bool NextCheckFromLastCheck(TTask& task, QString* error = nullptr);
