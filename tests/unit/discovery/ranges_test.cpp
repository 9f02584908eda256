/*
 * Checks RangeList, which keeps address ranges as "from-to" texts in a file in the data folder,
 * and the helpers that derive a default range from a local address. After each Add, Up, Down or
 * Delete the test compares Items() with the file read back through ReadTextListFile, so the list
 * in memory and the stored one cannot drift apart unnoticed.
 */
#include "app/textlist.h"
#include "discovery/addresses.h"
#include "discovery/ranges.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A missing or unreadable file yields "<missing>" rather than empty bytes, so the empty file left
// by the last delete stays distinguishable from no file at all.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class RangesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Data() const { return dir.path() + u'/'; }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RangesTest, EditsWriteTheWholeFileEachTime)
{
    RangeList list(Data());
    ASSERT_TRUE(list.Add(u"192.168.0.1"_s, u"192.168.0.254"_s));
    // Inverted and duplicate ranges are stored as they stand.
    ASSERT_TRUE(list.Add(u"10.0.0.20"_s, u"10.0.0.10"_s));
    ASSERT_TRUE(list.Add(u"10.0.0.20"_s, u"10.0.0.10"_s));
    // Entries are written in the order they were added, each ended by CRLF, with no sorting,
    // merging or swapping of inverted bounds.
    EXPECT_EQ(Bytes(list.FilePath()), "192.168.0.1-192.168.0.254\r\n10.0.0.20-10.0.0.10\r\n10.0.0.20-10.0.0.10\r\n");

    struct Step
    {
        char op; // u(p), d(own), x (delete)
        int index;
        QStringList after;
    };
    const QString a = u"192.168.0.1-192.168.0.254"_s, b = u"10.0.0.20-10.0.0.10"_s;
    ASSERT_TRUE(list.Add(u"1.1.1.1"_s, u"1.1.1.2"_s));
    const QString c = u"1.1.1.1-1.1.1.2"_s;
    // Starting from a, b, b, c: Up(3) moves c to index 2. Up at the top, Down at the bottom and
    // out-of-range indexes such as -1 or 7 leave the order as it is and still return true. Down(0)
    // swaps a and b, and the deletes then empty the list one item at a time.
    const Step steps[] = {
        {'u', 3, {a, b, c, b}}, {'u', 0, {a, b, c, b}},  {'u', -1, {a, b, c, b}}, {'d', 0, {b, a, c, b}},
        {'d', 3, {b, a, c, b}}, {'d', -1, {b, a, c, b}}, {'x', 1, {b, c, b}},     {'x', 7, {b, c, b}},
        {'x', -1, {b, c, b}},   {'x', 0, {c, b}},        {'x', 1, {c}},           {'x', 0, {}},
    };
    for (const Step& s : steps) {
        // Any op other than 'u' or 'd' is taken as a delete.
        const bool ok = s.op == 'u' ? list.Up(s.index) : s.op == 'd' ? list.Down(s.index) : list.Delete(s.index);
        ASSERT_TRUE(ok);
        EXPECT_EQ(list.Items(), s.after) << s.op << s.index;
        QStringList stored;
        ASSERT_TRUE(ReadTextListFile(list.FilePath(), &stored));
        EXPECT_EQ(stored, s.after) << s.op << s.index;
    }
    EXPECT_EQ(Bytes(list.FilePath()), QByteArray()); // the last range deleted: an empty file
}

TEST_F(RangesTest, ReloadReplacesListOnlyWhenFileExists)
{
    RangeList list(Data());
    ASSERT_TRUE(list.Reload());
    EXPECT_TRUE(list.Items().isEmpty());
    EXPECT_FALSE(QFile::exists(list.FilePath())); // nothing written by a reload

    // The file mixes CRLF and bare LF endings, and both split into lines.
    ASSERT_TRUE(WriteFileAtomic(list.FilePath(), "10.0.0.1-10.0.0.9\r\n10.0.1.1-10.0.1.9\n"));
    ASSERT_TRUE(list.Reload());
    EXPECT_EQ(list.Items(), (QStringList{u"10.0.0.1-10.0.0.9"_s, u"10.0.1.1-10.0.1.9"_s}));

    ASSERT_TRUE(QFile::remove(list.FilePath()));
    ASSERT_TRUE(list.Reload());
    EXPECT_EQ(list.Items().size(), 2); // a missing file leaves the list as it is
}

TEST(Ranges, Defaults)
{
    EXPECT_EQ(DefaultRangeText(u"192.168.1.33"_s), u"192.168.1.1-192.168.1.254"_s);
    EXPECT_EQ(DefaultRangeText(u"127.0.0.1"_s), u"127.0.0.1-127.0.0.254"_s);
    const DefaultEditorTexts editors = DefaultEditors(u"10.0.5.17"_s);
    EXPECT_EQ(editors.from, u"10.0.5.1"_s);
    EXPECT_EQ(editors.to, u"10.0.5.254"_s);

    // An empty list offers the local address's default range. A stored list is offered unchanged,
    // duplicates included, whatever the local address.
    EXPECT_EQ(RangeChoices({}, u"192.168.1.33"_s), QStringList{u"192.168.1.1-192.168.1.254"_s});
    const QStringList ranges{u"10.0.0.1-10.0.0.9"_s, u"10.0.0.1-10.0.0.9"_s};
    EXPECT_EQ(RangeChoices(ranges, u"192.168.1.33"_s), ranges);

    const AddressRange range = ParseRange(DefaultRangeText(u"192.168.0.77"_s)).value();
    EXPECT_EQ(range.first, 0xC0A80001u);
    EXPECT_EQ(range.last, 0xC0A800FEu);
}
