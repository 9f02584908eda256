/*
 * Tests the task table and its text file ostrilo.tsk: the built-in tasks written by Default, save
 * and load round trips, the reader's tolerance of short, empty and overlong input, a damaged
 * count, a missing file, a failed save, and row identities. The file holds a count line and then
 * fourteen lines per task in the order Values lists them, so nine tasks take 1 + 9 × 14 = 127 line
 * ends. Helpers flatten each task to strings so a whole table compares in one expectation, and
 * read or write raw bytes so the file itself can be checked.
 */
#include "app/textlist.h"
#include "monitor/schedule.h"
#include "monitor/tasks.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Prints QString values quoted in gtest failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Every stored value of a task in file order, and Run.
QStringList Values(const TTask& t)
{
    // Run is the fourteenth value, at index 13.
    return {t.Name, t.Manually, t.Interval, t.IntType, t.Mon,       t.Tue,       t.Wed,
            t.Thu,  t.Fri,      t.Sat,      t.Sun,     t.LastCheck, t.NextCheck, t.Run};
}

QList<QStringList> AllValues(const TTasks& tasks)
{
    QList<QStringList> out;
    // Rows keeps table order, so two tables compare row by row.
    for (const TTask& t : tasks.Rows())
        out.append(Values(t));
    return out;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A marker instead of empty bytes, so a missing file cannot pass for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Being an ASSERT inside a helper, a failed open only returns from the helper; the calling
    // test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Created on Saturday 2026-01-10 at 23:55:00: the five-minute task lands exactly on midnight (date alone), and
// the weekday-only task is first due on the Sunday, with no weekday adjustment.
const QByteArray BuiltInFile =
    "9\r\n"
    "Manually\r\n1\r\n5\r\nMinutes\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\nManually\r\nManually\r\nNo\r\n"
    "Every 5 min\r\n0\r\n5\r\nMinutes\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11\r\nNo\r\n"
    "Every 10 min\r\n0\r\n10\r\nMinutes\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11 00:05:00\r\nNo\r\n"
    "Every 15 min\r\n0\r\n15\r\nMinutes\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11 00:10:00\r\nNo\r\n"
    "Every 30 min\r\n0\r\n30\r\nMinutes\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11 00:25:00\r\nNo\r\n"
    "Every 1 hour, except: saturday, sunday\r\n0\r\n1\r\nHours\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11 00:55:00\r\nNo\r\n"
    "Every day\r\n0\r\n1\r\nDays\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11 23:55:00\r\nNo\r\n"
    "Every week\r\n0\r\n1\r\nWeeks\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n"
    "2026-01-10 23:55:00\r\n2026-01-17 23:55:00\r\nNo\r\n"
    "Monday, Friday\r\n0\r\n1\r\nDays\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n"
    "2026-01-10 23:55:00\r\n2026-01-11 23:55:00\r\nNo\r\n";

} // namespace

TEST(TaskFile, BuiltInTasksAreWrittenByteExact)
{
    QTemporaryDir dir;
    TTasks tasks;
    QString error;
    // Saturday 23:55 is the creation time from which every schedule in BuiltInFile is counted.
    ASSERT_TRUE(tasks.Default(dir.path(), QDateTime(QDate(2026, 1, 10), QTime(23, 55)), &error)) << error.toStdString();
    const QByteArray bytes = ReadAll(dir.filePath(u"ostrilo.tsk"_s));
    EXPECT_EQ(bytes, BuiltInFile);
    // One count line plus nine tasks of fourteen lines each.
    EXPECT_EQ(bytes.count("\r\n"), 127);
    ASSERT_EQ(tasks.Count(), 9);
    EXPECT_EQ(tasks.At(0).Name, u"Manually"_s);
    EXPECT_EQ(tasks.At(8).Run, u"No"_s);

    // Loading the file gives the same table.
    TTasks loaded;
    ASSERT_TRUE(loaded.LoadTasks(dir.path()));
    // Reading the written file back yields the same fourteen values per row as the tasks Default
    // built in memory.
    EXPECT_EQ(AllValues(loaded), AllValues(tasks));
}

TEST(TaskFile, SaveAndLoadKeepEveryValueButRun)
{
    QTemporaryDir dir;
    TTasks tasks;
    tasks.Append(BuiltInTasks(QDateTime(QDate(2026, 5, 4), QTime(8, 1, 2))).at(5));
    // Values outside the usual forms: a non-ASCII name, an empty interval, an unknown interval
    // type, mixed weekday spellings and a date without a time; saving and loading keep each one as
    // written.
    TTask odd;
    odd.Name = u"Caf\u00E9 \u20AC \u0416\u0443\u0440\u043D\u0430\u043B \u65E5\u672C"_s;
    odd.Manually = u"-1"_s;
    odd.Interval = u""_s;
    odd.IntType = u"Fortnights"_s;
    odd.Mon = u"-1"_s, odd.Tue = u"0"_s, odd.Wed = u"True"_s, odd.Thu = u"x"_s, odd.Fri = u""_s;
    odd.Sat = u"1"_s, odd.Sun = u"0"_s;
    odd.LastCheck = u"2026-05-04"_s;
    odd.NextCheck = u"Manually"_s;
    odd.Run = u"Yes"_s; // saved mid-run
    tasks.Append(odd);

    ASSERT_TRUE(tasks.SaveTasks(dir.path()));
    const QByteArray bytes = ReadAll(dir.filePath(u"ostrilo.tsk"_s));
    // The file starts with the UTF-8 byte order mark, then the count line.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF") && bytes.mid(3).startsWith("2\r\n"));
    // A count line plus two tasks of fourteen lines: 29 line ends.
    EXPECT_EQ(bytes.count("\r\n"), 1 + 14 * 2);
    // Run is written as No although it is Yes in memory.
    EXPECT_TRUE(bytes.endsWith("\r\n2026-05-04\r\nManually\r\nNo\r\n"));

    TTasks loaded;
    ASSERT_TRUE(loaded.LoadTasks(dir.path()));
    QList<QStringList> expected = AllValues(tasks);
    // Index 13 is the second task's Run, which comes back as No.
    expected[1][13] = u"No"_s;
    EXPECT_EQ(AllValues(loaded), expected);
}

TEST(TaskFile, ReadsShortZeroAndOverlongFiles)
{
    // Ten empty strings fill the fields a short file leaves out; with the leading fields and Run
    // each row still has fourteen values.
    const QStringList empties(10);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QList<QStringList> rows;
    };
    // Every case loads successfully. A count of zero or below gives no rows, and a task exists
    // once its name line does, with missing fields read as empty. A count larger than the tasks
    // present ends where the lines end, and lines past the count are ignored. Bare line feeds work
    // like CR LF, and Run always loads as No, even from "Yes".
    const Case cases[] = {
        {"zero tasks", "0\r\n", {}},
        {"negative count", "-2\r\nA\r\n", {}},
        {"short file", "1\r\nA\r\n0\r\n15", {QStringList{u"A"_s, u"0"_s, u"15"_s} + empties + QStringList{u"No"_s}}},
        {"count beyond the file",
         "2\r\nA\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\nYes\r\n",
         {QStringList{u"A"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s,
                      u"12"_s, u"No"_s}}},
        {"second task's name only",
         "2\r\nA\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\nNo\r\nB",
         {QStringList{u"A"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s,
                      u"12"_s, u"No"_s},
          QStringList{u"B"_s} + empties + QStringList{u""_s, u""_s, u"No"_s}}},
        {"extra lines",
         "1\nA\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\nNo\nB\n0\n",
         {QStringList{u"A"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s,
                      u"12"_s, u"No"_s}}},
    };
    for (const Case& c : cases) {
        TTasks tasks;
        EXPECT_TRUE(tasks.LoadTasksFromBytes(c.bytes)) << c.what;
        EXPECT_EQ(AllValues(tasks), c.rows) << c.what;
    }
}

TEST(TaskFile, MinusOneWeekdayLoadsAsAllowed)
{
    // Sunday's NextCheck; only Monday is allowed, written by the editor as "-1".
    TTasks tasks;
    // "-1" for Monday counts as allowed, like "1".
    ASSERT_TRUE(tasks.LoadTasksFromBytes("1\r\nT\r\n0\r\n1\r\nDays\r\n-1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                                         "2026-01-10 12:00:00\r\n2026-01-11 12:00:00\r\nNo\r\n"));
    ASSERT_TRUE(SkipToAllowedDay(tasks.At(0)));
    // Sunday 2026-01-11 is moved on to Monday 2026-01-12, keeping the time of day.
    EXPECT_EQ(tasks.At(0).NextCheck, u"2026-01-12 12:00:00"_s);
    // Monday itself stays.
    ASSERT_TRUE(SkipToAllowedDay(tasks.At(0)));
    EXPECT_EQ(tasks.At(0).NextCheck, u"2026-01-12 12:00:00"_s);
}

TEST(TaskFile, DamagedCountFailsAndKeepsACopy)
{
    // A word, a fraction and an empty file each fail as a count; each case gets its own folder.
    for (const QByteArray& bytes : {QByteArray("nine\r\nManually\r\n"), QByteArray("1.5\r\n"), QByteArray("")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ostrilo.tsk"_s);
        WriteAll(path, bytes);
        TTasks tasks;
        // One row already in the table shows that a failed load does not clear it.
        tasks.Append(TTask{});
        QString error;
        EXPECT_FALSE(tasks.LoadTasks(dir.path(), &error)) << bytes.constData();
        // The message names the file and its copy with a ".bad" suffix, and the copy holds the
        // damaged bytes unchanged.
        EXPECT_TRUE(error.contains(path) && error.contains(u".bad"_s)) << error.toStdString();
        EXPECT_EQ(tasks.Count(), 1) << "the table keeps what it held";
        EXPECT_EQ(ReadAll(path + u".bad"_s), bytes);
    }
}

TEST(TaskFile, MissingFileLeavesTheTable)
{
    QTemporaryDir dir;
    TTasks tasks;
    tasks.Append(TTask{});
    QString error;
    // Unlike a damaged file, an absent one is a success with no message, and the table keeps its
    // row.
    EXPECT_TRUE(tasks.LoadTasks(dir.path(), &error));
    EXPECT_EQ(tasks.Count(), 1);
    EXPECT_TRUE(error.isEmpty());
}

TEST(TaskFile, SaveFailureIsReported)
{
    QTemporaryDir dir;
    TTasks tasks;
    QString error;
    // Saving into a folder that does not exist fails and fills the error text.
    EXPECT_FALSE(tasks.SaveTasks(dir.filePath(u"no/such/folder"_s), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TaskTable, IdentityOutlivesMovesAndDeletes)
{
    TTasks tasks;
    TTask task;
    task.Name = u"A"_s;
    // Append returns the row's identity; another row with an equal name still gets a new one.
    const quint64 a = tasks.Append(task);
    task.Name = u"B"_s;
    const quint64 b = tasks.Append(task);
    const quint64 b2 = tasks.Append(task); // same name, new identity
    EXPECT_EQ(QSet<quint64>({a, b, b2}).size(), 3);
    // Name lookup matches case exactly and gives the first matching row.
    EXPECT_EQ(tasks.IndexOfName(u"B"_s), 1);
    EXPECT_EQ(tasks.IndexOfName(u"b"_s), -1);

    // Removing the first row shifts indices down, e.g. b2 from 2 to 1, while identities stay with
    // their rows.
    tasks.RemoveAt(0);
    EXPECT_EQ(tasks.FindById(a), nullptr);
    ASSERT_NE(tasks.FindById(b2), nullptr);
    EXPECT_EQ(tasks.IndexOfId(b2), 1);
    EXPECT_EQ(tasks.FindById(b2)->Id(), b2);
    // With two rows named B, FindByName returns the first, b, not b2.
    EXPECT_EQ(tasks.FindByName(u"B"_s)->Id(), b);

    // A removed identity is never handed out again.
    const quint64 c = tasks.Append(task);
    EXPECT_FALSE(c == a || c == b || c == b2);
    EXPECT_EQ(tasks.Names(), QStringList({u"B"_s, u"B"_s, u"B"_s}));
}
