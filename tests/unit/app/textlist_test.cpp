/*
 * Checks the small text and file helpers the settings code uses. It covers text lists (line ends,
 * byte order marks, NUL, and the Windows-1252 or UTF-8 choice when writing), numbered damaged
 * copies, and the wording of read and write errors. It also covers Windows-1252 conversion and the
 * text forms of booleans and local date-times. The date-time tests set TZ to Berlin, call tzset,
 * and restore the old value at the end.
 */
#include "app/codepage.h"
#include "app/settings.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "app/treefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a QStringList from UTF-16 literals, so the expected lists in the tables stay short.
QStringList L(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (auto* s : items)
        out.append(QString::fromUtf16(s));
    return out;
}

} // namespace

TEST(TextList, ReadsLineEndsBomsAndNul)
{
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    };
    // CR, LF and CR LF each end a line, and a final break adds no empty line. A NUL ends the list,
    // so c and d in the 10-byte case are dropped. Bytes without a byte order mark read as
    // Windows-1252, while a UTF-8, UTF-16 LE or UTF-16 BE mark selects that encoding.
    const Case cases[] = {
        {QByteArray(""), {}},
        {QByteArray("a\r\nb\r\n"), L({u"a", u"b"})},
        {QByteArray("a\nb"), L({u"a", u"b"})},
        {QByteArray("a\rb\r"), L({u"a", u"b"})},
        {QByteArray("a\r\n\r\nb"), L({u"a", u"", u"b"})},
        {QByteArray("\r\n"), L({u""})},
        {QByteArray("a\r\nb\0c\r\nd", 10), L({u"a", u"b"})},
        {QByteArray("caf\xE9 \x80\r\n"), L({u"caf\u00E9 \u20AC"})},
        {QByteArray("\xEF\xBB\xBF\xD0\x96\r\n"), L({u"\u0416"})},
        {QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0\x16\x04",
                    10),
         L({u"a", u"\u0416"})},
        {QByteArray("\xFE\xFF\0a\0\n\x04\x16", 8), L({u"a", u"\u0416"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTextList(c.bytes), c.lines) << c.bytes.toHex().constData();
}

TEST(TextList, WritesWindows1252OrUtf8WithBom)
{
    // When every character fits Windows-1252 there is no mark, and each line, including the last,
    // ends in CR LF; an empty list gives no bytes at all.
    EXPECT_EQ(FormatTextList(L({u"a", u"caf\u00E9 \u20AC"})), QByteArray("a\r\ncaf\xE9 \x80\r\n"));
    EXPECT_EQ(FormatTextList({}), QByteArray());
    // One character without a Windows-1252 byte turns the whole file into UTF-8.
    EXPECT_EQ(FormatTextList(L({u"caf\u00E9", u"\u0416"})), QByteArray("\xEF\xBB\xBF"
                                                                       "caf\xC3\xA9\r\n\xD0\x96\r\n"));
    // A name holding a line break stays one line.
    EXPECT_EQ(FormatTextList(L({u"a\r\nb"})), QByteArray("a  b\r\n"));
}

TEST(TextList, TextThatLooksLikeAByteOrderMarkSurvives)
{
    // Each first line begins with characters that, written out, could look like a byte order mark.
    // The round trip must give them back, so writing must never produce bytes that parsing
    // mistakes for a mark.
    for (const QString& first : {u"\u00EF\u00BB\u00BFx"_s, u"\u00FF\u00FEx"_s, u"\u00FE\u00FFx"_s, u"\uFEFFx"_s}) {
        const QStringList lines{first, u"y"_s};
        EXPECT_EQ(ParseTextList(FormatTextList(lines)), lines) << first.toStdString();
    }
}

TEST(TextList, FileRoundTripKeepsEveryCharacter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.txt"_s);
    // The backslash path, the empty line, the CJK name and a character outside the Basic
    // Multilingual Plane must all come back unchanged from the file.
    const QStringList lines = L({u"\\\\host\\share\\caf\u00E9.doc", u"", u"\u65E5\u672C.txt", u"\U0001F600"});
    ASSERT_TRUE(WriteTextListFile(path, lines));
    QStringList back;
    ASSERT_TRUE(ReadTextListFile(path, &back));
    EXPECT_EQ(back, lines);
    // A missing file makes ReadTextListFile return false.
    EXPECT_FALSE(ReadTextListFile(dir.filePath(u"missing"_s), &back));
}

TEST(DamagedCopy, NumberedAndNeverOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ostrilo.log"_s);
    auto put = [&](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // Each failed start with another damaged content: a new copy, every older one kept as it was. The same
    // content again: the copy it already has is named, nothing is added.
    const struct
    {
        QByteArray content;
        const char16_t* copy;
    } starts[] = {{"first", u".bad"}, {"second", u".bad2"}, {"first", u".bad"}, {"third", u".bad3"}};
    for (const auto& start : starts) {
        put(path, start.content);
        // KeepDamagedCopy returns the path of the copy it used, new or already there.
        EXPECT_EQ(KeepDamagedCopy(path), path + QString::fromUtf16(start.copy)) << start.content.constData();
    }
    EXPECT_EQ(read(path + u".bad"_s), "first");
    EXPECT_EQ(read(path + u".bad2"_s), "second");
    EXPECT_EQ(read(path + u".bad3"_s), "third");
    EXPECT_FALSE(QFile::exists(path + u".bad4"_s));
    // A missing source gives an empty path and makes no copy.
    EXPECT_EQ(KeepDamagedCopy(dir.filePath(u"missing"_s)), QString());
}

TEST(FileErrors, EveryWriteAndReadErrorNamesItsFile)
{
    QTemporaryDir dir;
    // A folder that does not exist: every write into it fails.
    const QString gone = dir.filePath(u"gone"_s) + u'/';
    const Settings settings;
    const struct
    {
        QString file;
        std::function<bool(QString*)> write;
    } writes[] = {
        {u"a.bin"_s, [&](QString* e) { return WriteFileAtomic(gone + u"a.bin"_s, "x", e); }},
        {u"ostrilo.rng"_s, [&](QString* e) { return WriteTextListFile(gone + u"ostrilo.rng"_s, {u"x"_s}, e); }},
        {u"ostrilo.log"_s,
         [&](QString* e) {
             return SaveTreeFile({{u"x"_s, {}}}, gone + u"ostrilo.log"_s, e);
         }},
        {u"ostrilo.lv"_s, [&](QString* e) { return SaveOptions(settings, gone, u"/p"_s, dir.path(), e); }},
        {u"ostrilo.rs2"_s, [&](QString* e) { return SaveScannerSettings(settings, gone, e); }},
        {u"ostrilo.smb"_s, [&](QString* e) { return SaveSmbLogin(settings, gone, e); }},
        {u"ostrilo.pos"_s, [&](QString* e) { return SavePosition(WindowPosition(), false, gone, e); }},
    };
    for (const auto& w : writes) {
        QString error;
        EXPECT_FALSE(w.write(&error));
        const QString prefix = u"Cannot write "_s + gone + w.file + u": "_s;
        // The message must be "Cannot write", the full path, a colon and a space, followed by a
        // reason that is not empty.
        EXPECT_TRUE(error.startsWith(prefix) && error.size() > prefix.size()) << error.toStdString();
    }

    QString error;
    QByteArray bytes;
    EXPECT_FALSE(ReadWholeFile(gone + u"ostrilo.fls"_s, &bytes, &error));
    EXPECT_TRUE(error.startsWith(u"Cannot read "_s + gone + u"ostrilo.fls: "_s)) << error.toStdString();
}

TEST(Windows1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    bool lossless = false;
    // Every byte value survives FromWindows1252 and then ToWindows1252, and the lossless flag
    // confirms nothing was replaced.
    EXPECT_EQ(ToWindows1252(FromWindows1252(all), &lossless), all);
    EXPECT_TRUE(lossless);
    // The Cyrillic letter and the emoji each become one '?', even though the emoji takes two
    // UTF-16 units in a QString.
    EXPECT_EQ(ToWindows1252(u"\u0416\U0001F600x"_s, &lossless), QByteArray("??x"));
    EXPECT_FALSE(lossless);
}

TEST(DateTimeText, FormsAndMidnight)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(14, 37, 25));
    // A time of midnight is written as the date alone, and reading a bare date gives midnight.
    EXPECT_EQ(DateTimeToText(t), u"2026-03-04 14:37:25"_s);
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2026, 3, 5), QTime(0, 0))), u"2026-03-05"_s);
    EXPECT_EQ(TextToDateTime(u"2026-03-04 14:37:25"_s), t);
    EXPECT_EQ(TextToDateTime(u"2026-03-05"_s), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    // Empty text, a word, month 13, hour 25 and a day-first dotted form are each rejected as no
    // value.
    for (const QString& bad : {u""_s, u"Manually"_s, u"2026-13-01"_s, u"2026-03-04 25:00:00"_s, u"04.03.2026"_s})
        EXPECT_FALSE(TextToDateTime(bad).has_value()) << bad.toStdString();
}

TEST(DateTimeText, DaylightSavingGapReadsAsValidTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library take up the new TZ before any conversion.
    tzset();
    // 2026-03-29 02:30 does not exist in Berlin.
    const auto t = TextToDateTime(u"2026-03-29 02:30:00"_s);
    ASSERT_TRUE(t.has_value());
    // A local time that does not exist still gives a valid QDateTime on the same day.
    EXPECT_TRUE(t->isValid());
    EXPECT_EQ(t->date(), QDate(2026, 3, 29));
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST(DateTimeText, RepeatedHourReadsAsTheChosenMomentWhateverWasConvertedBefore)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 02:30 on 2026-10-25 happens twice in Berlin: 00:30 UTC (summer time) and 01:30 UTC. The C library's pick
    // follows the last time it converted, so each case first converts a winter and a summer time.
    const QDateTime winter(QDate(2026, 12, 1), QTime(12, 0));
    const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0));
    const QDateTime earlier(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC);
    const QDateTime later(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC);
    for (const QDateTime& before : {winter, summer}) {
        SCOPED_TRACE(before.toString(Qt::ISODate).toStdString());
        (void)before.toMSecsSinceEpoch();
        const auto read = TextToDateTime(u"2026-10-25 02:30:00"_s);
        ASSERT_TRUE(read.has_value());
        // Reading text takes the earlier of the two moments, 00:30 UTC, whichever season was
        // converted just before.
        EXPECT_EQ(read->toUTC(), earlier);
        (void)before.toMSecsSinceEpoch();
        EXPECT_EQ(LocalDateTime(QDate(2026, 10, 25), QTime(2, 30), RepeatedTime::Earlier).toUTC(), earlier);
        (void)before.toMSecsSinceEpoch();
        EXPECT_EQ(LocalDateTime(QDate(2026, 10, 25), QTime(2, 30), RepeatedTime::Later).toUTC(), later);
        // Outside the repeated hour both picks are the one moment; in the spring gap, the first time after it.
        for (RepeatedTime pick : {RepeatedTime::Earlier, RepeatedTime::Later}) {
            // After the repeated hour 03:30 is UTC+1, giving 02:30 UTC; just before it 01:59:59 is
            // UTC+2, giving 23:59:59 UTC the day before. The spring 02:30 moves to 03:00, which is
            // 01:00 UTC.
            EXPECT_EQ(LocalDateTime(QDate(2026, 10, 25), QTime(3, 30), pick).toUTC(),
                      QDateTime(QDate(2026, 10, 25), QTime(2, 30), Qt::UTC));
            EXPECT_EQ(LocalDateTime(QDate(2026, 10, 25), QTime(1, 59, 59), pick).toUTC(),
                      QDateTime(QDate(2026, 10, 24), QTime(23, 59, 59), Qt::UTC));
            EXPECT_EQ(LocalDateTime(QDate(2026, 3, 29), QTime(2, 30), pick).toUTC(),
                      QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC));
        }
    }
    // A date that does not exist gives an invalid result.
    EXPECT_FALSE(LocalDateTime(QDate(2026, 2, 30), QTime(1, 0), RepeatedTime::Earlier).isValid());
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST(BoolText, ReadsNumbersAndWords)
{
    // True is written as -1 and false as 0. Reading takes any integer, nonzero meaning true, and
    // true or false in any case; other text, including yes and empty text, gives no value.
    EXPECT_EQ(BoolToText(true), u"-1"_s);
    EXPECT_EQ(BoolToText(false), u"0"_s);
    const std::pair<QString, std::optional<bool>> cases[] = {
        {u"-1"_s, true},   {u"1"_s, true},      {u"7"_s, true},           {u"0"_s, false},       {u"TRUE"_s, true},
        {u"true"_s, true}, {u"False"_s, false}, {u"yes"_s, std::nullopt}, {u""_s, std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TextToBool(text), value) << text.toStdString();
}
