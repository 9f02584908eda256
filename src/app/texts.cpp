/*
 * Converts between date-time text, wall-clock times and local moments, and reads and writes
 * booleans and integers as text. Two helpers handle the two text forms, the date alone or the date
 * with time; the public functions differ only in how those fields become a QDateTime. A wall-clock
 * time tags the fields as UTC, while TextToDateTime passes them through LocalDateTime.
 * LocalDateTime settles repeated and skipped local times itself by probing the zone offset a day
 * either side. TextToBool tries TextToInt before the words.
 */
#include "app/texts.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

QString FieldsToText(const QDate& date, const QTime& time)
{
    // Milliseconds are ignored both in this test and in the output, so 00:00:00.500 also prints as
    // the date alone.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date.toString(u"yyyy-MM-dd"_s);
    return date.toString(u"yyyy-MM-dd"_s) + u' ' + time.toString(u"HH:mm:ss"_s);
}

// Only two lengths are accepted: 10 characters for the date alone, with the time left at midnight,
// and 19 with a space at index 10. Any other text fails, for example a 'T' separator or a trailing
// blank.
bool TextToFields(const QString& text, QDate* date, QTime* time)
{
    *time = QTime(0, 0);
    if (text.size() == 10) {
        *date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    } else if (text.size() == 19 && text[10] == u' ') {
        *date = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
        *time = QTime::fromString(text.mid(11), u"HH:mm:ss"_s);
    } else {
        return false;
    }
    // fromString gives an invalid value on a mismatch, so a text of the right length with wrong
    // digits still fails here.
    return date->isValid() && time->isValid();
}

} // namespace

QString DateTimeToText(const QDateTime& time)
{
    // The conversion to local comes first, so a UTC input prints as the local clock shows it.
    const QDateTime local = time.toLocalTime();
    return FieldsToText(local.date(), local.time());
}

QDateTime WallClock(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // The local fields tagged as UTC leave later additions and comparisons free of any zone
    // conversion or daylight-saving shift.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QString WallClockToText(const QDateTime& wall)
{
    return FieldsToText(wall.date(), wall.time());
}

std::optional<QDateTime> TextToWallClock(const QString& text)
{
    QDate date;
    QTime time;
    if (!TextToFields(text, &date, &time))
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QDateTime> TextToDateTime(const QString& text)
{
    QDate date;
    QTime time;
    if (!TextToFields(text, &date, &time))
        return std::nullopt;
    // The earlier moment is chosen so that a time read back is never later than the one written.
    const QDateTime result = LocalDateTime(date, time, RepeatedTime::Earlier);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QDateTime LocalDateTime(QDate date, QTime time, RepeatedTime repeated)
{
    if (!date.isValid() || !time.isValid())
        return {};
    // Qt 6.4 leaves a repeated time to mktime(), whose pick depends on the times converted before; so both
    // moments are found here: the wall time less the offset in force a day before, and less the one a day after.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    std::optional<qint64> chosen;
    for (const qint64 probe : {wall - 86400000LL, wall + 86400000LL}) {
        // offsetFromUtc is in seconds, hence the factor of 1000. For 02:30 with +3600 in force,
        // the candidate is wall − 3600000 ms.
        const qint64 moment = wall - 1000LL * QDateTime::fromMSecsSinceEpoch(probe).offsetFromUtc();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(moment);
        // A candidate counts only if converting it back shows the same fields. Inside a
        // daylight-saving gap neither probe passes.
        if (local.date() != date || local.time() != time)
            continue;
        // Outside a transition both probes give the same moment. Only in the repeated hour do they
        // differ, and then `repeated` picks one.
        if (!chosen || (repeated == RepeatedTime::Earlier ? moment < *chosen : moment > *chosen))
            chosen = moment;
    }
    if (chosen)
        return QDateTime::fromMSecsSinceEpoch(*chosen);
    // This is reached only in a gap. If no minute within 180 gives a valid time, the result stays
    // invalid.
    QDateTime result(date, time);
    // Inside a daylight-saving gap: take the first valid time after it.
    for (int minutes = 1; minutes <= 180 && !result.isValid(); ++minutes)
        result = QDateTime(date, time.addSecs(60 * minutes), Qt::LocalTime);
    return result;
}

QString BoolToText(bool value)
{
    return value ? u"-1"_s : u"0"_s;
}

std::optional<int> TextToInt(const QString& text)
{
    bool ok = false;
    // Blanks are trimmed and the base is fixed at 10. A value beyond the int range sets ok to
    // false.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<bool> TextToBool(const QString& text)
{
    // The integer form wins, so " 2 " reads true and "0" false; only after that are the words
    // tried.
    if (const auto number = TextToInt(text))
        return *number != 0;
    const QString t = text.trimmed();
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}
