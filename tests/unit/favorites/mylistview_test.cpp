#include "favorites/mylistview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

template <size_t N> QByteArray B(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Saves `items` as group "G" and loads them into a fresh view.
QList<Favorite> SaveAndReload(const QString& dataDir, const QList<Favorite>& items, QByteArray* bytes = nullptr)
{
    TMyListView out(u"G"_s);
    for (const Favorite& f : items)
        out.Append(f);
    EXPECT_TRUE(out.Save(dataDir));
    if (bytes)
        *bytes = ReadFile(out.FilePath(dataDir));
    TMyListView in(u"G"_s);
    EXPECT_TRUE(in.Load(dataDir));
    return in.Items();
}

void ExpectSameContent(const QList<Favorite>& a, const QList<Favorite>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Title, b[i].Title) << i;
        EXPECT_EQ(a[i].SubItems, b[i].SubItems) << i;
        EXPECT_EQ(a[i].Checked, b[i].Checked) << i;
    }
}

const QByteArray HomeRecord = B("Home\0\\\\Server\\Public\\\0Documents\0Every day\0"
                                "3\0*\0"
                                "2026-12-13 10:00:00\x01");

} // namespace

TEST(GroupFile, HomeExampleWithEitherFlag)
{
    for (const char flag : {'T', 'F'}) {
        const QByteArray bytes = QByteArray(1, flag) + HomeRecord;
        const QList<Favorite> items = ParseGroupFile(bytes);
        ASSERT_EQ(items.size(), 1);
        const Favorite& f = items[0];
        EXPECT_EQ(f.Title, u"Home"_s);
        EXPECT_EQ(f.Folder(), u"\\\\Server\\Public\\"_s);
        EXPECT_EQ(f.GroupName(), u"Documents"_s);
        EXPECT_EQ(f.TaskName(), u"Every day"_s);
        EXPECT_EQ(f.NewCount(), u"3"_s);
        EXPECT_EQ(f.Mask(), u"*"_s);
        EXPECT_EQ(f.CheckedAt(), u"2026-12-13 10:00:00"_s);
        EXPECT_EQ(f.SubItems.size(), 6);
        EXPECT_EQ(f.Checked, flag == 'T');
        EXPECT_EQ(FormatGroupFile(items), bytes);
    }
}

TEST(GroupFile, RecordsOfAnyShapeKeepTheirBytes)
{
    struct Case
    {
        QByteArray bytes;
        int count;
    };
    const Case cases[] = {
        {B(""), 0},
        {B("TNote\x01"), 1},   // no sub-items
        {B("FNote\0\x01"), 1}, // one empty sub-item
        {B("Fa\0x\0y\x01"
           "Tb\0"
           "1\0"
           "2\0"
           "3\0"
           "4\0"
           "5\0"
           "6\0"
           "7\0"
           "8\x01"),
         2},                         // three and eight sub-items
        {B("F\0\0\0\0\0\0\x01"), 1}, // all empty
    };
    for (const Case& c : cases) {
        const QList<Favorite> items = ParseGroupFile(c.bytes);
        EXPECT_EQ(items.size(), c.count) << c.bytes.toHex().constData();
        EXPECT_EQ(FormatGroupFile(items), c.bytes) << c.bytes.toHex().constData();
    }
    const QList<Favorite> two = ParseGroupFile(cases[3].bytes);
    EXPECT_EQ(two[0].SubItems, QStringList({u"x"_s, u"y"_s}));
    EXPECT_EQ(two[1].SubItems.size(), 8);
    EXPECT_TRUE(ParseGroupFile(cases[1].bytes)[0].SubItems.isEmpty());
    EXPECT_EQ(ParseGroupFile(cases[2].bytes)[0].SubItems, QStringList({QString()}));
}

TEST(GroupFile, ReadingEdges)
{
    // Text after the last separator is dropped.
    EXPECT_EQ(FormatGroupFile(ParseGroupFile(B("THome\0a\x01"
                                               "Ftrailing"))),
              B("THome\0a\x01"));
    // An item still open at the end keeps the sub-items read so far.
    EXPECT_EQ(FormatGroupFile(ParseGroupFile(B("THome\0a\0b"))), B("THome\0a\x01"));
    // Any flag other than "T" reads as unchecked.
    EXPECT_FALSE(ParseGroupFile(B("XHome\x01"))[0].Checked);
    EXPECT_EQ(ParseGroupFile(B("XHome\x01"))[0].Title, u"Home"_s);
    // In a UTF-8 file the flag is one character, even one outside the BMP.
    EXPECT_EQ(ParseGroupFile(B("\xF0\x9F\x98\x80Home\x01"))[0].Title, u"Home"_s);
}

TEST(GroupFile, Encodings)
{
    struct Case
    {
        QByteArray bytes;
        QString title;
    };
    const Case cases[] = {
        // Latin-1: one byte per character.
        {B("TCaf\xE9\x01"), u"Caf\u00E9"_s},
        // Valid UTF-8 holding a multi-byte sequence.
        {B("T\xD0\x96"
           "ena\x01"),
         u"\u0416ena"_s},
        // A valid sequence next to a byte that is not UTF-8: the whole file is Latin-1.
        {B("TR\xC3\xA9sum\xE9\x01"), u"R\u00C3\u00A9sum\u00E9"_s},
        // Not UTF-8 as the standard has it: an encoded surrogate, a cut sequence.
        {B("T\xED\xA0\x80\x01"), u"\u00ED\u00A0\u0080"_s},
        {B("T\xE6\x97\x01"), u"\u00E6\u0097"_s},
        // Pure ASCII.
        {B("TPlain\x01"), u"Plain"_s},
    };
    for (const Case& c : cases) {
        const QList<Favorite> items = ParseGroupFile(c.bytes);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].Title, c.title) << c.bytes.toHex().constData();
    }
}

TEST(TMyListView, SavesByteExactAndReloads)
{
    QTemporaryDir dir;
    const QString checkedAt = u"2026-12-13 10:00:00"_s;
    struct Case
    {
        QString title;
        QString mask;
        QByteArray bytes; // empty: UTF-8 of the whole text
    };
    const Case cases[] = {
        {u"Caf\u00E9"_s, u"*"_s,
         B("FCaf\xE9\0\\\\S\\P\\\0G\0Manually\0"
           "0\0*\0"
           "2026-12-13 10:00:00\x01")},
        // One character above U+00FF turns the whole file, the Latin-1 letters too, into UTF-8.
        {u"\u65E5\u672C"_s, u"caf\u00E9"_s,
         B("F\xE6\x97\xA5\xE6\x9C\xAC\0\\\\S\\P\\\0G\0Manually\0"
           "0\0"
           "caf\xC3\xA9\0"
           "2026-12-13 10:00:00\x01")},
        // Latin-1 letters whose bytes would read as UTF-8 ("Ã©" is C3 A9) are written as UTF-8 too.
        {u"\u00C3\u00A9"_s, u"*"_s,
         B("F\xC3\x83\xC2\xA9\0\\\\S\\P\\\0G\0Manually\0"
           "0\0*\0"
           "2026-12-13 10:00:00\x01")},
    };
    for (const Case& c : cases) {
        const Favorite f = Favorite::Make(c.title, u"\\\\S\\P\\"_s, u"G"_s, u"Manually"_s, u"0"_s, c.mask, checkedAt);
        QByteArray bytes;
        ExpectSameContent(SaveAndReload(dir.path(), {f}, &bytes), {f});
        EXPECT_EQ(bytes, c.bytes) << bytes.toHex().constData();
    }
}

TEST(TMyListView, EmptyAndMissingFiles)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"Music.grp"_s);
    TMyListView view(u"Music"_s);
    ASSERT_TRUE(view.Load(dir.path()));
    EXPECT_EQ(view.Count(), 0);
    EXPECT_EQ(ReadFile(path), QByteArray()); // created, zero bytes

    view.Append(Favorite::Make(u"a"_s, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(view.Save(dir.path()));
    view.Delete(0);
    ASSERT_TRUE(view.Save(dir.path()));
    EXPECT_EQ(ReadFile(path), QByteArray());

    WriteFile(path, B("Tx\x01"));
    ASSERT_TRUE(view.Load(dir.path()));
    EXPECT_EQ(view.Count(), 1); // replaced, not appended
    ASSERT_TRUE(view.Load(dir.path()));
    EXPECT_EQ(view.Count(), 1);
}

TEST(TMyListView, RefusesSeparatorsWithoutTouchingTheFile)
{
    QTemporaryDir dir;
    TMyListView view(u"G"_s);
    view.Append(Favorite::Make(u"ok"_s, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(view.Save(dir.path()));
    const QByteArray before = ReadFile(view.FilePath(dir.path()));
    view.Append(Favorite::Make(u"bad\u0001"_s, {}, {}, {}, {}, {}, {}));
    QString error;
    EXPECT_FALSE(view.Save(dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(view.FilePath(dir.path())), before);
}

TEST(TMyListView, IdentityFollowsTheFavorite)
{
    TMyListView view(u"G"_s);
    for (const char* t : {"a", "b", "c"})
        view.Append(Favorite::Make(QString::fromLatin1(t), {}, {}, {}, {}, {}, {}));
    const quint64 c = view.Item(2).Id;
    EXPECT_NE(view.Item(0).Id, view.Item(1).Id);
    EXPECT_NE(c, 0u);
    view.Delete(0);
    EXPECT_EQ(view.IndexOf(c), 1);
    EXPECT_EQ(view.Item(view.IndexOf(c)).Title, u"c"_s);
    view.Delete(1);
    EXPECT_EQ(view.IndexOf(c), -1);
}

TEST(FavoriteText, RefusedWhereTheFormatCannotCarryIt)
{
    struct Case
    {
        QString text;
        bool ok;
    };
    const Case cases[] = {
        {QString(), true},
        {u"Public documents"_s, true},
        {QString(1001, u'x'), true},
        {QString(1002, u'x'), false},
        {QString(1000, u'x') + u"\U0001F600"_s, true}, // 1001 characters in 1002 UTF-16 units
        {u"a\u0001b"_s, false},
        {QString(QChar(0)) + u"a"_s, false},
        {u"\u0100\u0101"_s, true}, // low bytes 00 and 01 are fine: such files are UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(FavoriteTextError(c.text).isEmpty(), c.ok) << c.text.size();
    EXPECT_TRUE(FavoriteTextError(u"a\u0001"_s, u"Title"_s).startsWith(u"Title"_s));
}
