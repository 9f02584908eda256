#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Date-time text: "yyyy-MM-dd HH:mm:ss" in local time; at exactly midnight the date alone.
QString DateTimeToText(const QDateTime& time);

// Either form back to a local time; anything else is no value. A local time inside a daylight-saving gap
// reads as the nearest valid time.
std::optional<QDateTime> TextToDateTime(const QString& text);

// Wall-clock time: the local date and time as the clock shows them, without a zone (held as UTC, so Qt converts
// nothing). Schedules add, store, read and compare in it: the stored text carries no offset, so only this reading
// gives each text one meaning through the repeated hour of autumn.
QDateTime WallClock(const QDateTime& time);
// The date-time text of a wall-clock time.
QString WallClockToText(const QDateTime& wall);
// Either form of the date-time text as a wall-clock time; anything else is no value.
std::optional<QDateTime> TextToWallClock(const QString& text);

// Booleans as text: written "-1" / "0"; read as any integer (non-zero is true) or "True"/"False" in any case.
QString BoolToText(bool value);
std::optional<bool> TextToBool(const QString& text);

// Integer text as the platform read it: optional sign, decimal digits, surrounding blanks allowed.
std::optional<int> TextToInt(const QString& text);
