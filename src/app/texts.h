#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date-time text: "yyyy-MM-dd HH:mm:ss" in local time; at exactly midnight the date alone.
QString DateTimeToText(const QDateTime& time);

// Either form back to a local time; anything else is no value. A local time inside a daylight-saving gap
// reads as the nearest valid time.
std::optional<QDateTime> TextToDateTime(const QString& text);

// Booleans as text: written "-1" / "0"; read as any integer (non-zero is true) or "True"/"False" in any case.
QString BoolToText(bool value);
std::optional<bool> TextToBool(const QString& text);

// Integer text as the platform read it: optional sign, decimal digits, surrounding blanks allowed.
std::optional<int> TextToInt(const QString& text);
