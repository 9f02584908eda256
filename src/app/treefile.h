#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

// The tree text file: UTF-16 LE without a byte-order mark, one node per line in pre-order, the level as leading
// TABs, every line ended by CR LF. Only texts and shape are kept.

struct TreeNode
{
    QString text;
    std::vector<TreeNode> children;
};

using TreeNodes = std::vector<TreeNode>;

struct TreeLine
{
    int level = 0;
    QString text;
};

// Leading TABs and SPACEs, one level each; the text is the rest, unchanged.
TreeLine ParseTreeLine(QStringView line);

// The file reads leading blanks as levels, so a node text that should begin with one carries the visible symbol
// U+2409 (for TAB) or U+2420 (for SPACE) in its place; Unmark turns those leading symbols back.
QString MarkLeadingBlanks(QString text);
QString UnmarkLeadingBlanks(QString text);

// Any text as a node text that a save and a load give back exactly: CR, LF and NUL become the visible symbols
// U+240D, U+240A and U+2400, and leading blanks are marked as above.
QString TreeNodeText(QString text);

// A text holding CR, LF or NUL is written with spaces in their place: one node is always one line, and a NUL
// cannot cut off the nodes after it.
QByteArray FormatTreeText(const TreeNodes& roots);
bool SaveTreeFile(const TreeNodes& roots, const QString& path, QString* error = nullptr);

// Replaces `roots` with the nodes of the text. On an invalid level the nodes before the bad line are kept and
// `error` says "Invalid level (L) for item "T"".
bool ParseTreeText(const QByteArray& bytes, TreeNodes* roots, QString* error = nullptr);
// As ParseTreeText on the file's bytes; every `error` names the file ("<path>: Invalid level ...").
bool LoadTreeFile(TreeNodes* roots, const QString& path, QString* error = nullptr);
