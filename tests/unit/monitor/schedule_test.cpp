/*
 * Checks the scheduling helpers against fixed local times: DayStart, SkipToAllowedDay, and the two
 * ways of recomputing NextCheck, from a run's end with NextCheckAfterRun and from LastCheck with
 * NextCheckFromLastCheck. A zone with daylight saving is set during static initialisation, so
 * cases can land in the spring gap and in the repeated autumn hour. Task builds a TTask from an
 * interval, a unit and seven day flags, and At gives a local time counted in days from a fixed
 * Monday. Each case compares the text that DateTimeToText writes.
 */
#include "app/texts.h"
#include "monitor/schedule.h"

#include <QByteArray>
#include <ctime>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// gtest prints a QString in failure messages through this overload, as quoted text; it sits at
// global scope beside QString so gtest's lookup finds it.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A zone with daylight saving, fixed before Qt reads local time: clocks go 02:00 -> 03:00 on 2026-03-29.
const bool zoneFixed = [] {
    qputenv("TZ", "Europe/Berlin");
    // Setting TZ alone does not change the C runtime's zone; tzset makes it reread the variable
    // before any test builds a QDateTime.
    tzset();
    return true;
}();

// Monday 2026-01-05; a week of January has no clock change.
const QDate Monday(2026, 1, 5);

// `days`: the flags Mon .. Sun, one letter each, taken as they stand except 'y', which stands for "-1".
TTask Task(const char16_t* interval, const char16_t* intType, QStringView days = u"1111111")
{
    TTask t;
    t.Interval = QString::fromUtf16(interval);
    t.IntType = QString::fromUtf16(intType);
    t.Manually = u"0"_s;
    // Index 0 is Monday, matching At's day offset, so days[d] is the flag of At(d, ...) for d up
    // to 6.
    QString* const flags[] = {&t.Mon, &t.Tue, &t.Wed, &t.Thu, &t.Fri, &t.Sat, &t.Sun};
    // days needs at least seven characters; any other character, such as 'x', is copied as a
    // one-letter string, which is how the error cases feed in malformed flags.
    for (int d = 0; d < 7; ++d)
        *flags[d] = days[d] == u'y' ? u"-1"_s : QString(days[d]);
    return t;
}

QDateTime At(int dayOffset, int h, int m, int s, int ms = 0)
{
    // At(2, 14, 37, 25) is Wednesday 14:37:25 local time; offsets of 7 and more fall in later
    // weeks, as the ladder's d + k, up to 12, needs.
    return QDateTime(Monday.addDays(dayOffset), QTime(h, m, s, ms));
}

} // namespace

TEST(Schedule, ZoneIsFixed)
{
    ASSERT_TRUE(zoneFixed);
    // On the spring-change day 02:30 lies in the skipped hour, so the later expectations hold only
    // while this QDateTime is invalid.
    EXPECT_FALSE(QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid()) << "tests below assume Europe/Berlin";
}

TEST(Schedule, DayStartKeepsSecondsAndMilliseconds)
{
    // Only hours and minutes are cleared: 14:37:25.120 becomes 00:00:25.120 on the same day.
    EXPECT_EQ(DayStart(At(2, 14, 37, 25, 120)), At(2, 0, 0, 25, 120));
    EXPECT_EQ(DayStart(At(2, 0, 0, 0)), At(2, 0, 0, 0));
}

// Every weekday of NextCheck against every distance k to the first allowed day: the days before it are not
// allowed, every day from it on is, so only the first one may be taken.
TEST(Schedule, WeekdayLadder)
{
    for (int d = 0; d < 7; ++d) {
        for (int k = 0; k < 7; ++k) {
            QString days(7, u'1');
            // Clears the k days from d on, wrapping past Sunday: d = 6, k = 3 clears Sunday,
            // Monday and Tuesday, so the next week's Wednesday, At(9, ...), is expected.
            for (int j = 0; j < k; ++j)
                days[(d + j) % 7] = u'0';
            // Odd d + k use 'y': d = 2, k = 3 marks Saturday 'y' and expects Saturday 07:08:09.
            if ((d + k) % 2)
                days[(d + k) % 7] = u'y'; // the editor's "-1" counts as allowed too
            TTask task = Task(u"1", u"Days", days);
            // The time of day must survive the move; only the date changes, and k = 0 leaves
            // NextCheck as it was.
            task.NextCheck = DateTimeToText(At(d, 7, 8, 9));
            ASSERT_TRUE(SkipToAllowedDay(task)) << d << ' ' << k;
            EXPECT_EQ(task.NextCheck, DateTimeToText(At(d + k, 7, 8, 9)))
                << "day " << d << ", flags " << days.toStdString();
        }
    }
}

TEST(Schedule, NextCheckAfterRun)
{
    struct Case
    {
        const char* what;
        TTask task;
        QDateTime end;
        QString nextCheck;
    };
    // Minutes and hours are added to the end as it stands, while days and weeks land on the
    // DayStart of the target day: Wednesday 14:37:25 plus a day is Thursday 00:00:25. Hourly from
    // Friday 23:30:10 gives Saturday 00:30:10, moved past the weekend to Monday 00:30:10. With no
    // day allowed the computed Thursday is kept. In the repeated hour the interval is added on the
    // clock: 02:50 plus 15 minutes is 03:05 on either pass.
    const Case cases[] = {
        {"15 minutes", Task(u"15", u"Minutes"), At(2, 10, 7, 33), u"2026-01-07 10:22:33"_s},
        {"Every day", Task(u"1", u"Days"), At(2, 14, 37, 25), u"2026-01-08 00:00:25"_s},
        {"Every week", Task(u"1", u"Weeks"), At(2, 14, 37, 25), u"2026-01-14 00:00:25"_s},
        {"milliseconds are dropped in the text", Task(u"1", u"Days"), At(2, 14, 37, 25, 999), u"2026-01-08 00:00:25"_s},
        {"hourly except weekend, Friday late", Task(u"1", u"Hours", u"1111100"), At(4, 23, 30, 10),
         u"2026-01-12 00:30:10"_s},
        {"Monday, Friday", Task(u"1", u"Days", u"1000100"), At(0, 0, 0, 26), u"2026-01-09 00:00:26"_s},
        {"no day allowed", Task(u"1", u"Days", u"0000000"), At(2, 14, 37, 25), u"2026-01-08 00:00:25"_s},
        {"exactly midnight: date alone", Task(u"5", u"Minutes"), At(2, 23, 55, 0), u"2026-01-08"_s},
        {"unknown unit leaves NextCheck", Task(u"1", u"Fortnights"), At(2, 14, 37, 25), u"old"_s},
        // 02:50 summer time, an hour before the clock shows 02:50 again: the next check is after both.
        {"first pass through the repeated hour", Task(u"15", u"Minutes"),
         QDateTime(QDate(2026, 10, 25), QTime(0, 50), Qt::UTC).toLocalTime(), u"2026-10-25 03:05:00"_s},
        {"second pass through the repeated hour", Task(u"1", u"Hours"),
         QDateTime(QDate(2026, 10, 25), QTime(1, 50), Qt::UTC).toLocalTime(), u"2026-10-25 03:50:00"_s},
        {"a day from inside the repeated hour", Task(u"1", u"Days"),
         QDateTime(QDate(2026, 10, 25), QTime(0, 30, 7), Qt::UTC).toLocalTime(), u"2026-10-26 00:00:07"_s},
    };
    for (const Case& c : cases) {
        TTask task = c.task;
        task.LastCheck = u"2020-01-01 00:00:01"_s;
        // "old" shows which cases leave NextCheck untouched, such as the unknown unit, which still
        // returns true.
        task.NextCheck = u"old"_s;
        QString error;
        EXPECT_TRUE(NextCheckAfterRun(task, c.end, &error)) << c.what << ": " << error.toStdString();
        // In every case LastCheck becomes the end's text, so its milliseconds are lost too.
        EXPECT_EQ(task.LastCheck, DateTimeToText(c.end)) << c.what;
        EXPECT_EQ(task.NextCheck, c.nextCheck) << c.what;
    }
}

TEST(Schedule, NextCheckFromLastCheck)
{
    struct Case
    {
        const char* what;
        TTask task;
        QString lastCheck;
        QString nextCheck;
    };
    // From LastCheck, days keep the time of day, and the interval is added once however far back
    // LastCheck lies. A week from Monday 09:00 is the next Monday; with Monday and Tuesday off it
    // moves on to Wednesday 09:00. A result inside the spring gap, such as 01:50 plus 15 minutes,
    // becomes 03:00.
    const Case cases[] = {
        {"2 hours", Task(u"2", u"Hours"), u"2026-01-05 09:00:00"_s, u"2026-01-05 11:00:00"_s},
        {"days: no DayStart", Task(u"1", u"Days"), u"2026-01-05 09:00:00"_s, u"2026-01-06 09:00:00"_s},
        {"far in the past stays in the past", Task(u"10", u"Minutes"), u"2019-06-01"_s, u"2019-06-01 00:10:00"_s},
        {"moved to an allowed day", Task(u"1", u"Weeks", u"0011111"), u"2026-01-05 09:00:00"_s,
         u"2026-01-14 09:00:00"_s},
        {"into the spring gap: nearest valid time", Task(u"1", u"Days"), u"2026-03-28 02:30:00"_s,
         u"2026-03-29 03:00:00"_s},
        {"minutes on the clock: into the spring gap, the first time after it", Task(u"15", u"Minutes"),
         u"2026-03-29 01:50:00"_s, u"2026-03-29 03:00:00"_s},
        {"minutes on the clock through the repeated hour", Task(u"15", u"Minutes"), u"2026-10-25 02:50:00"_s,
         u"2026-10-25 03:05:00"_s},
    };
    for (const Case& c : cases) {
        TTask task = c.task;
        task.LastCheck = c.lastCheck;
        QString error;
        EXPECT_TRUE(NextCheckFromLastCheck(task, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(task.NextCheck, c.nextCheck) << c.what;
        EXPECT_EQ(task.LastCheck, c.lastCheck) << c.what;
    }
}

TEST(Schedule, MidnightTextReadsBackAsMidnight)
{
    TTask task = Task(u"1", u"Days");
    task.LastCheck = u"2026-01-06"_s;
    // A date-only LastCheck is read as midnight; a day later is again exactly midnight, so it is
    // written date-only too.
    ASSERT_TRUE(NextCheckFromLastCheck(task));
    EXPECT_EQ(task.NextCheck, u"2026-01-07"_s);
    // That date-only text reads back as 00:00:00.000 on Wednesday.
    EXPECT_EQ(TextToDateTime(task.NextCheck), At(2, 0, 0, 0));
}

// A malformed value stops the computation where it is met; what was written before keeps its new value.
TEST(Schedule, ConversionErrorsStopTheComputation)
{
    struct Case
    {
        const char* what;
        TTask task;
        bool afterRun;
        QString lastCheck; // after the call
        QString nextCheck; // after the call
        const char* inError;
    };
    // After a run LastCheck is written first, so it holds the end, Wednesday 10:00, even when
    // Interval fails. A malformed flag stops the walk: hourly from Tuesday 09:00 gives Tuesday
    // 10:00, Tuesday and Wednesday are off, and Thursday's 'x' fails, yet NextCheck still shows
    // Tuesday 10:00, the last value written.
    const Case cases[] = {
        {"empty interval after a run", Task(u"", u"Minutes"), true, u"2026-01-07 10:00:00"_s, u"old"_s, "Interval"},
        {"interval out of range", Task(u"2147483647", u"Weeks"), true, u"2026-01-07 10:00:00"_s, u"old"_s, "Interval"},
        {"no allowed day before the end of the calendar", Task(u"1", u"Days", u"1000000"), false,
         u"9999-12-30 10:00:00"_s, u"9999-12-31 10:00:00"_s, "NextCheck"},
        {"malformed LastCheck in the editor", Task(u"5", u"Minutes"), false, u"07.01.2026 10:00"_s, u"old"_s,
         "LastCheck"},
        {"malformed flag of the computed day", Task(u"1", u"Hours", u"11x1111"), true, u"2026-01-07 10:00:00"_s,
         u"2026-01-07 11:00:00"_s, "Wed"},
        {"malformed flag on the way to an allowed day", Task(u"1", u"Hours", u"100x111"), false,
         u"2026-01-06 09:00:00"_s, u"2026-01-06 10:00:00"_s, "Thu"},
    };
    for (const Case& c : cases) {
        TTask task = c.task;
        task.NextCheck = u"old"_s;
        QString error;
        bool ok;
        if (c.afterRun) {
            ok = NextCheckAfterRun(task, At(2, 10, 0, 0), &error);
        } else {
            task.LastCheck = c.lastCheck;
            ok = NextCheckFromLastCheck(task, &error);
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.inError))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(task.LastCheck, c.lastCheck) << c.what;
        EXPECT_EQ(task.NextCheck, c.nextCheck) << c.what;
    }

    // A malformed flag beyond the first allowed day is never read.
    TTask task = Task(u"1", u"Hours", u"01xxxxx");
    // Monday is off and Tuesday on, so the walk stops at Tuesday 10:00 before reading any 'x' from
    // Wednesday on.
    task.NextCheck = u"2026-01-05 10:00:00"_s;
    EXPECT_TRUE(SkipToAllowedDay(task));
    EXPECT_EQ(task.NextCheck, u"2026-01-06 10:00:00"_s);
}
