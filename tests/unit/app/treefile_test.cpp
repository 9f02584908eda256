/*
 * Checks the reader and writer of indented tree text, where each node is one line and its leading
 * tabs or blanks give its depth. ParseTreeLine splits one line into a level and a text,
 * ParseTreeText builds nodes from little-endian UTF-16 bytes, and FormatTreeText and SaveTreeFile
 * write nodes back. LoadTreeFile reads a file and puts the path in front of any error. The tests
 * compare trees as strings: Shape flattens a tree, Utf16 builds input bytes by hand, and Node
 * builds expected trees.
 */
#include "app/treefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Lets GoogleTest show QString values as quoted text in failure messages instead of as raw bytes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Writes each UTF-16 code unit low byte first, one unit at a time, so unpaired surrogates come out
// as they are; no byte order mark is added.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// "A[B[C]],D": each node's text, its children in brackets, siblings separated by commas.
QString Shape(const TreeNodes& nodes)
{
    QStringList parts;
    // Recurses into each child list, and a leaf adds only its text, so an empty list and a single
    // root with empty text both give an empty string.
    for (const TreeNode& n : nodes)
        parts.append(n.children.empty() ? n.text : n.text + u'[' + Shape(n.children) + u']');
    return parts.join(u',');
}

TreeNode Node(const QString& text, TreeNodes children = {})
{
    return TreeNode{text, std::move(children)};
}

} // namespace

TEST(TreeFile, ParseTreeLineCountsTabsAndSpacesAlike)
{
    struct Case
    {
        QString line;
        int level;
        QString text;
    };
    // Each leading tab or blank adds one level, in any mix, until the first other character; a
    // blank, a tab and a blank before x give level 3 and text x. Blanks and tabs after that
    // character, trailing ones included, stay in the text.
    const Case cases[] = {
        {u""_s, 0, u""_s},       {u"A"_s, 0, u"A"_s},    {u"\t\tA b "_s, 2, u"A b "_s},
        {u" \t x"_s, 3, u"x"_s}, {u"\t \t"_s, 3, u""_s}, {u"x\ty"_s, 0, u"x\ty"_s},
    };
    for (const Case& c : cases) {
        const TreeLine parsed = ParseTreeLine(c.line);
        EXPECT_EQ(parsed.level, c.level) << c.line.toStdString();
        EXPECT_EQ(parsed.text, c.text) << c.line.toStdString();
    }
}

TEST(TreeFile, ReadsShapeFromLevels)
{
    struct Case
    {
        QString text;
        QString shape;
        QString error;
    };
    // A line may be at most one level deeper than the line before it and may climb back any number
    // of levels. A deeper jump stops with an error naming the level and the item, keeps the nodes
    // read so far and shows the item text verbatim, %1 included. A first line deeper than 0 is
    // taken as a root. CR, LF and CRLF each end a line, an empty line is an empty node, and a NUL
    // ends the whole text, so D after it is never read.
    const Case cases[] = {
        {u""_s, u""_s, {}},
        {u"A\r\nB\r\n"_s, u"A,B"_s, {}},
        {u"A\r\n\tB\r\n\t\tC\r\nD\r\n"_s, u"A[B[C]],D"_s, {}},
        {u"A\r\n\tB\r\n\t\tC\r\n\tE\r\n"_s, u"A[B[C],E]"_s, {}},
        {u"A\n\tB\n\t\tC\n\t\t\tD\n\t\tF\nG"_s, u"A[B[C[D],F]],G"_s, {}},
        {u"A\r\n\t\tB\r\n"_s, u"A"_s, u"Invalid level (2) for item \"B\""_s},
        {u"A\r\n\tB\r\n \tX\r\n\tC\r\n"_s, u"A[B[X],C]"_s, {}},
        {u"A\r\n \tX %1\r\n"_s, u"A"_s, u"Invalid level (2) for item \"X %1\""_s},
        {u"\t\tX\r\n\tY\r\n"_s, u"X[Y]"_s, {}},
        {u"A\nB\n"_s, u"A,B"_s, {}},
        {u"A\rB\r"_s, u"A,B"_s, {}},
        {u"A\r\n\r\nB"_s, u"A,,B"_s, {}},
        {u"A\r\nB"_s + QChar(0) + u"C\r\nD\r\n"_s, u"A,B"_s, {}},
        {u"  x  \r\n"_s, u"x  "_s, {}},
    };
    for (const Case& c : cases) {
        // Starts with a stale root, so every case also checks that parsing replaces the list
        // rather than adding to it.
        TreeNodes roots{Node(u"old"_s)};
        QString error;
        const bool ok = ParseTreeText(Utf16(c.text), &roots, &error);
        EXPECT_EQ(Shape(roots), c.shape) << c.text.toStdString();
        // A case succeeds exactly when it expects no error, and on success the error stays empty.
        EXPECT_EQ(ok, c.error.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
    }
}

TEST(TreeFile, SkipsByteOrderMarkAndKeepsCodeUnitsAsTheyAre)
{
    // A high surrogate with no low one after it; the text also holds a surrogate pair and two CJK
    // characters, and all of them must come back as the same code units.
    const QChar lone(0xD800);
    const QString text = u"\u65E5\u672C\r\n\t\U0001F600 "_s + lone + u"\r\n"_s;
    TreeNodes plain, marked;
    ASSERT_TRUE(ParseTreeText(Utf16(text), &plain));
    // FF FE is the little-endian byte order mark, and it is skipped, so both parses give the same
    // tree.
    ASSERT_TRUE(ParseTreeText("\xFF\xFE" + Utf16(text), &marked));
    EXPECT_EQ(Shape(plain), u"\u65E5\u672C[\U0001F600 "_s + lone + u"]"_s);
    EXPECT_EQ(Shape(marked), Shape(plain));
}

TEST(TreeFile, WritesUtf16WithTabsAndCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ostrilo.fld"_s);
    const TreeNodes tree{Node(u"198.18.0.5 - SERVER"_s, {Node(u"Public"_s, {Node(u"Docs"_s)})}), Node(u"B"_s)};
    ASSERT_TRUE(SaveTreeFile(tree, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected bytes have no byte order mark, one tab per level and CRLF after every line, the
    // last one included.
    EXPECT_EQ(file.readAll(), Utf16(u"198.18.0.5 - SERVER\r\n\tPublic\r\n\t\tDocs\r\nB\r\n"_s));
    file.close();

    // An empty tree empties the file.
    ASSERT_TRUE(SaveTreeFile({}, path));
    // An empty tree leaves a zero-byte file, and loading it succeeds with no nodes, which clears
    // the stale root.
    EXPECT_EQ(QFileInfo(path).size(), 0);
    TreeNodes back{Node(u"old"_s)};
    EXPECT_TRUE(LoadTreeFile(&back, path));
    EXPECT_TRUE(back.empty());
}

TEST(TreeFile, LineBreakOrNulInATextStaysOneLine)
{
    const TreeNodes tree{Node(u"a"_s, {Node(u"x\r\ny\nz\r"_s), Node(u"n"_s + QChar(0) + u"ul"_s)}), Node(u"b"_s)};
    TreeNodes back;
    ASSERT_TRUE(ParseTreeText(FormatTreeText(tree), &back));
    // After writing and reading back, each CR, LF and NUL in a text is one blank, so a CRLF
    // becomes two blanks and the node does not split into extra lines.
    EXPECT_EQ(Shape(back), u"a[x  y z ,n ul],b"_s);
}

TEST(TreeFile, LargeTreeRoundTrips)
{
    // Wide and deep: long chains that climb back many levels at once.
    TreeNodes roots;
    // 20 roots, each with 50 chains 30 folders deep, make 30000 folders. After each chain ends at
    // level 30 the next line is back at level 1, so the reader climbs 29 levels at once.
    for (int r = 0; r < 20; ++r) {
        roots.push_back(Node(u"host %1"_s.arg(r)));
        for (int s = 0; s < 50; ++s) {
            TreeNode* at = &roots.back();
            for (int d = 0; d < 30; ++d) {
                at->children.push_back(Node(u"folder %1.%2"_s.arg(s).arg(d)));
                at = &at->children.back();
            }
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ostrilo.log"_s);
    ASSERT_TRUE(SaveTreeFile(roots, path));
    TreeNodes back;
    QString error;
    ASSERT_TRUE(LoadTreeFile(&back, path, &error)) << error.toStdString();
    EXPECT_EQ(Shape(back), Shape(roots));
}

TEST(TreeFile, MissingFileEmptiesTheTreeAndSaysWhy)
{
    QTemporaryDir dir;
    TreeNodes roots{Node(u"old"_s)};
    QString error;
    // A failed load still clears the list and fills the error.
    EXPECT_FALSE(LoadTreeFile(&roots, dir.filePath(u"missing"_s), &error));
    EXPECT_TRUE(roots.empty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(TreeFile, NodeTextsMadeByTreeNodeTextReadBackExactly)
{
    // Texts that begin with blanks (a Title " x", an empty host in " not found!"), break lines or hold a NUL.
    const QString texts[] = {u" not found!"_s,
                             u"\t x is not accessible"_s,
                             u"  "_s,
                             u"a\r\nb\rc\nd"_s,
                             u"nul"_s + QChar(0) + u"after"_s,
                             u""_s,
                             u"\u2420already a symbol"_s,
                             u"plain text "_s};
    TreeNodes roots;
    for (const QString& text : texts)
        roots.push_back(Node(TreeNodeText(text), {Node(TreeNodeText(text), {Node(TreeNodeText(text))})}));
    TreeNodes back;
    QString error;
    ASSERT_TRUE(ParseTreeText(FormatTreeText(roots), &back, &error)) << error.toStdString();
    EXPECT_EQ(Shape(back), Shape(roots));

    // Only leading blanks become symbols, U+2420 for a blank and U+2409 for a tab; inner and
    // trailing blanks stay.
    EXPECT_EQ(TreeNodeText(u" \tx y "_s), u"\u2420\u2409x y "_s);
    // CR, LF and NUL become U+240D, U+240A and U+2400 wherever they stand.
    EXPECT_EQ(TreeNodeText(u"a\r\n"_s + QChar(0)), u"a\u240D\u240A\u2400"_s);
    // Unmarking undoes marking exactly, and the trailing tab is kept.
    EXPECT_EQ(UnmarkLeadingBlanks(MarkLeadingBlanks(u"\t \tx \t"_s)), u"\t \tx \t"_s);
}

TEST(TreeFile, LoadErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ostrilo.log"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Utf16(u"A\r\n\t\tB\r\n"_s));
    file.close();
    TreeNodes roots;
    QString error;
    EXPECT_FALSE(LoadTreeFile(&roots, path, &error));
    // A load error is the parse error with the file path, a colon and a blank in front.
    EXPECT_EQ(error, path + u": Invalid level (2) for item \"B\""_s);
}
