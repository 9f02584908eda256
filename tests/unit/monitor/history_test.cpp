/*
 * Checks the history kept as a tree of run entries, newest first, each holding its notice lines as
 * children, and mirrored to ostrilo.log. The file holds each text's UTF-16 code units, children
 * indented by a tab, and CRLF line ends. Adding trims the tree to a maximum given as text, and
 * clearing removes both tree and file. The file also checks per-group counts of favorites that
 * have new files, and the statistics rows built from the built-in tasks.
 */
#include "app/textlist.h"
#include "favorites/groups.h"
#include "monitor/history.h"
#include "monitor/tasks.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Lets gtest print a QString as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class HistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
    }

    // Entries "run N" with N children each, newest first, as the scheduler leaves them.
    void Fill(int count)
    {
        // Adds "run 0" to "run count-1" in turn, so the last one added is at the front. A maximum
        // of 9999 keeps them all.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(AddHistoryEntry(history, {u"run "_s + QString::number(i), u"a"_s, u"b"_s}, u"9999"_s, data));
    }

    QByteArray File() const
    {
        QByteArray bytes;
        ReadWholeFile(data + u"ostrilo.log"_s, &bytes);
        return bytes;
    }

    QTemporaryDir dir;
    QString data;
    TreeNodes history;
};

// Builds the raw bytes of a text's UTF-16 code units, two per unit in machine byte order, to
// compare with what the log file holds.
QByteArray Utf16(const char* text)
{
    const QString s = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

TEST_F(HistoryTest, NewestFirstWithItsNoticesAsChildrenInTheTreeFile)
{
    ASSERT_TRUE(
        AddHistoryEntry(history, {u"2026-05-06 10:00:00 - [Every day]"_s, u"\"A\" is not changed"_s}, u"50"_s, data));
    ASSERT_TRUE(AddHistoryEntry(history, {u"2026-05-07 - [Every day]"_s, u"srv not found!"_s}, u"50"_s, data));
    EXPECT_EQ(File(), Utf16("2026-05-07 - [Every day]\r\n\tsrv not found!\r\n"
                            "2026-05-06 10:00:00 - [Every day]\r\n\t\"A\" is not changed\r\n"));
    // An empty notice list adds no entry and still reports success.
    EXPECT_TRUE(AddHistoryEntry(history, {}, u"50"_s, data)); // nothing to add
    EXPECT_EQ(history.size(), 2u);
}

TEST_F(HistoryTest, NoticesBeginningWithBlanksReadBackExactlyAfterARestart)
{
    // A Title " Home", a Folder "\\" (its host is empty), a name beginning with a TAB, a line break.
    const QStringList notices{u"2026-05-06 10:00:00 - [Every day]"_s, u" not found!"_s,
                              u" Home is not accessible"_s,           u"\"  Music\" has been changed"_s,
                              u"\t\\\\srv\\share\\\tnew.txt"_s,       u"a\r\nb"_s};
    ASSERT_TRUE(AddHistoryEntry(history, notices, u"50"_s, data));
    // A second run whose own text begins with a blank, so both entries hold such lines.
    ASSERT_TRUE(AddHistoryEntry(history, {u" second run"_s, u" x"_s}, u"50"_s, data));
    // Shown as the discovery tree shows such names: leading blanks as visible symbols.
    EXPECT_EQ(history[1].children[0].text, u"\u2420not found!"_s);
    EXPECT_EQ(history[1].children[3].text, u"\u2409\\\\srv\\share\\\tnew.txt"_s);

    // Reloading the file must give back every text exactly, with the leading blanks and tab, and
    // "a\r\nb" as one child with no children of its own.
    TreeNodes back;
    QString error;
    ASSERT_TRUE(LoadTreeFile(&back, data + u"ostrilo.log"_s, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), history.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].text, history[i].text);
        ASSERT_EQ(back[i].children.size(), history[i].children.size());
        for (size_t j = 0; j < back[i].children.size(); ++j) {
            EXPECT_EQ(back[i].children[j].text, history[i].children[j].text);
            EXPECT_TRUE(back[i].children[j].children.empty());
        }
    }
}

TEST_F(HistoryTest, TrimmingTable)
{
    struct Case
    {
        int before;
        const char16_t* maximum;
        size_t after;
    };
    // Trace for {50, "50", 50}: runs 0 to 49 plus "new" make 51, and the oldest, run 0, goes,
    // leaving run 1 at the back (50 - 50 + 1). For {2, "5", 3} nothing goes.
    const Case cases[] = {
        {50, u"50", 50}, // the oldest goes, whole
        {3, u"0", 0},    // every entry goes, the new one too
        {0, u"0", 1},    // no trimming on the first addition
        {4, u"-2", 0},   // a negative maximum is 0
        {2, u"5", 3},
    };
    for (const Case& c : cases) {
        history.clear();
        Fill(c.before);
        ASSERT_TRUE(AddHistoryEntry(history, {u"new"_s, u"x"_s}, QString::fromUtf16(c.maximum), data));
        ASSERT_EQ(history.size(), c.after) << c.before << " " << QString::fromUtf16(c.maximum).toStdString();
        if (c.after > 0) {
            EXPECT_EQ(history.front().text, u"new"_s);
            // Checked only where enough runs existed to fill the kept entries.
            if (c.before >= int(c.after)) {
                EXPECT_EQ(history.back().text, u"run "_s + QString::number(c.before - int(c.after) + 1));
            }
        }
        TreeNodes onDisk;
        ASSERT_TRUE(LoadTreeFile(&onDisk, data + u"ostrilo.log"_s));
        EXPECT_EQ(onDisk.size(), c.after);
        if (c.after == 0) {
            // Trimming to nothing still writes the log, as a file with no bytes.
            EXPECT_TRUE(QFile::exists(data + u"ostrilo.log"_s) && File().isEmpty()); // an empty file, not none
        }
    }
}

TEST_F(HistoryTest, ClearRemovesTreeAndFile)
{
    Fill(2);
    ASSERT_TRUE(QFile::exists(data + u"ostrilo.log"_s));
    // Clearing empties the tree and deletes ostrilo.log.
    EXPECT_TRUE(ClearHistory(history, data));
    EXPECT_TRUE(history.empty());
    EXPECT_FALSE(QFile::exists(data + u"ostrilo.log"_s));
    // Clearing again with no file still succeeds and touches only the tree.
    EXPECT_TRUE(ClearHistory(history, data)); // no file: only the tree
}

TEST(GroupCounts, FavoritesWithNewFilesPerGroupAndCaptions)
{
    QTemporaryDir dir;
    const QString data = dir.path() + u'/';
    ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s}));
    FavoriteGroups groups(data);
    ASSERT_TRUE(groups.LoadGroups());
    ASSERT_TRUE(groups.CreateGroupViews());
    TMyListView* docs = groups.GroupView(u"Documents"_s);
    for (const char16_t* count : {u"0", u"12", u"3"})
        docs->Append(Favorite::Make(u"t"_s, u"f"_s, u"Documents"_s, u"Manually"_s, QString::fromUtf16(count), u"*"_s,
                                    u"2026-05-06"_s));
    // "Documents" holds two favorites whose count is not "0", and "Music" holds none.
    EXPECT_EQ(GroupNewCounts(groups), (QList<int>{2, 0}));
    EXPECT_EQ(GroupCaption(u"Documents"_s, 2), u"Documents (2)"_s);
    EXPECT_EQ(GroupCaption(u"Music"_s, 0), u"Music"_s);
    docs->Item(1).SetNewCount(u"0"_s);
    docs->Item(2).SetNewCount(u"0"_s);
    EXPECT_EQ(GroupNewCounts(groups), (QList<int>{0, 0}));
}

TEST(Statistics, RowsAsStored)
{
    TTasks tasks;
    for (const TTask& t : BuiltInTasks(QDateTime(QDate(2026, 5, 6), QTime(10, 0, 0))))
        tasks.Append(t);
    const QList<StatisticsRow> rows = StatisticsRows(tasks);
    // Nine built-in tasks. "Manually" shows its name in both time columns, and "Every 5 min" shows
    // a next check five minutes after the last.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0].task, u"Manually"_s);
    EXPECT_EQ(rows[0].lastCheck, u"Manually"_s);
    EXPECT_EQ(rows[0].nextCheck, u"Manually"_s);
    EXPECT_EQ(rows[1].task, u"Every 5 min"_s);
    EXPECT_EQ(rows[1].lastCheck, u"2026-05-06 10:00:00"_s);
    EXPECT_EQ(rows[1].nextCheck, u"2026-05-06 10:05:00"_s);
}
