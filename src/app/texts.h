#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Date-time text: "yyyy-MM-dd HH:mm:ss" in local time; at exactly midnight the date alone.
QString DateTimeToText(const QDateTime& time);

// Either form back to a local time; anything else is no value. A local time inside a daylight-saving gap
// reads as the nearest valid time; one inside the repeated hour of autumn as the earlier of its two moments, so a
// time read back is never later than the moment it was written.
std::optional<QDateTime> TextToDateTime(const QString& text);

// Wall-clock time: the local date and time as the clock shows them, without a zone (held as UTC, so Qt converts
// nothing). Schedules add, store, read and compare in it: the stored text carries no offset, so only this reading
// gives each text one meaning through the repeated hour of autumn.
QDateTime WallClock(const QDateTime& time);
// The date-time text of a wall-clock time.
QString WallClockToText(const QDateTime& wall);
// Either form of the date-time text as a wall-clock time; anything else is no value.
std::optional<QDateTime> TextToWallClock(const QString& text);

// Which moment a local wall time names when the clock was turned back and the time occurred twice.
enum class RepeatedTime
{
    Earlier,
    Later,
};

// A local date and time as one moment: in the repeated hour the one `repeated` asks for, in a daylight-saving gap
// the first valid time after it. Invalid only for an invalid date or time.
QDateTime LocalDateTime(QDate date, QTime time, RepeatedTime repeated);

// Booleans as text: written "-1" / "0"; read as any integer (non-zero is true) or "True"/"False" in any case.
QString BoolToText(bool value);
std::optional<bool> TextToBool(const QString& text);

// Integer text as the platform read it: optional sign, decimal digits, surrounding blanks allowed.
std::optional<int> TextToInt(const QString& text);
