#include "favorites/newfilename.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A mapped name: no "/", no NUL, not hidden, a "~" before 16 hex digits, ".new", and it fits a file name.
void ExpectSafe(const QString& name, const QString& title)
{
    EXPECT_FALSE(name.contains(u'/')) << title.toStdString();
    EXPECT_FALSE(name.contains(QChar(0)));
    EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
    EXPECT_TRUE(name.isValidUtf16());
    static const QRegularExpression tail(u"~[0-9a-f]{16}\\.new$"_s);
    EXPECT_TRUE(tail.match(name).hasMatch()) << name.toStdString();
}

} // namespace

TEST(NewFileName, PlainTitlesKeepTheirName)
{
    const QString titles[] = {
        u"Home"_s,          u"Public documents"_s,   u"Caf\u00E9 \u65E5\u672C \U0001F600"_s, u"..."_s, u".hidden"_s,
        u"a\\b:c*?"_s,                               // only "/" and NUL are special in a Linux file name
        QString(250, u'x'), QString(125, u'\u00E9'), // 250 bytes in UTF-8
    };
    for (const QString& t : titles)
        EXPECT_EQ(NewFileName(t), t + u".new"_s) << t.toStdString();
    EXPECT_EQ(NewFilePath(u"/data/Ostrilo/"_s, u"Home"_s), u"/data/Ostrilo/Home.new"_s);
    EXPECT_EQ(NewFilePath(u"/data/Ostrilo"_s, u"Home"_s), u"/data/Ostrilo/Home.new"_s);
}

TEST(NewFileName, OtherTitlesGetASafeStableName)
{
    struct Case
    {
        QString title;
        QString prefix; // the readable start of the mapped name
    };
    const Case cases[] = {
        {QString(), QString()},
        {u"."_s, u"_"_s},
        {u".."_s, u"_."_s},
        {u"a/b"_s, u"a_b"_s},
        {u"../../etc/passwd"_s, u"_._.._etc_passwd"_s},
        {u"nul\u0000inside"_s, u"nul_inside"_s},
        {QString(251, u'x'), QString(60, u'x')},
        {QString(126, u'\u00E9'), QString(30, u'\u00E9')}, // 252 bytes; the prefix stops on a character boundary
        {QString(100, u'\u65E5'), QString(20, u'\u65E5')},
        {QString(QChar(0xD800)) + u"x"_s, u"\uFFFDx"_s}, // a lone surrogate has no UTF-8 form
    };
    QSet<QString> names;
    for (const Case& c : cases) {
        const QString name = NewFileName(c.title);
        ExpectSafe(name, c.title);
        EXPECT_TRUE(name.startsWith(c.prefix + u'~')) << name.toStdString();
        EXPECT_EQ(NewFileName(c.title), name);
        names.insert(name);
        // Never outside the data folder.
        EXPECT_EQ(QDir::cleanPath(NewFilePath(u"/data/Ostrilo"_s, c.title)), u"/data/Ostrilo/"_s + name);
    }
    EXPECT_EQ(names.size(), qsizetype(std::size(cases)));
}

TEST(NewFileName, StableAcrossRunsAndDistinct)
{
    // A fixed value (SHA-256 of the UTF-16LE title): a list written by one run must be found by the next.
    EXPECT_EQ(NewFileName(u"a/b"_s), u"a_b~6df7cee24c7627c8.new"_s);
    // Titles that clean to the same prefix still get different names.
    QSet<QString> names;
    for (int i = 0; i < 2000; ++i)
        names.insert(NewFileName(QString(300, u'x') + QString::number(i)));
    names.insert(NewFileName(u"a/b"_s));
    names.insert(NewFileName(u"a\u0000b"_s));
    names.insert(NewFileName(u"a_b/"_s));
    EXPECT_EQ(names.size(), 2003);
}
