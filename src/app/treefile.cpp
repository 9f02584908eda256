#include "app/treefile.h"

#include "app/textlist.h"

#include <QDir>
#include <QtEndian>
#include <climits>

using namespace Qt::StringLiterals;

TreeLine ParseTreeLine(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u'\t' || line[n] == u' '))
        ++n;
    return {static_cast<int>(qMin<qsizetype>(n, INT_MAX)), line.mid(n).toString()};
}

QString MarkLeadingBlanks(QString text)
{
    for (QChar& c : text) {
        if (c == u'\t')
            c = QChar(0x2409);
        else if (c == u' ')
            c = QChar(0x2420);
        else
            break;
    }
    return text;
}

QString UnmarkLeadingBlanks(QString text)
{
    for (QChar& c : text) {
        if (c == QChar(0x2409))
            c = u'\t';
        else if (c == QChar(0x2420))
            c = u' ';
        else
            break;
    }
    return text;
}

QString TreeNodeText(QString text)
{
    text.replace(u'\r', QChar(0x240D));
    text.replace(u'\n', QChar(0x240A));
    text.replace(QChar(0), QChar(0x2400));
    return MarkLeadingBlanks(std::move(text));
}

namespace {

void AppendUnits(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * text.size());
    char* p = out.data() + at;
    for (QChar c : text) {
        qToLittleEndian<quint16>(c.unicode(), p);
        p += 2;
    }
}

QString SafeNodeText(const QString& text)
{
    QString line = OneLine(text);
    line.replace(QChar(0), u' ');
    return line;
}

} // namespace

QByteArray FormatTreeText(const TreeNodes& roots)
{
    QByteArray out;
    // Pre-order with an explicit stack: (list, next index). No recursion, whatever the depth.
    std::vector<std::pair<const TreeNodes*, size_t>> stack{{&roots, 0}};
    QString tabs;
    while (!stack.empty()) {
        auto& [nodes, index] = stack.back();
        if (index == nodes->size()) {
            stack.pop_back();
            continue;
        }
        const TreeNode& node = (*nodes)[index++];
        const auto level = static_cast<qsizetype>(stack.size() - 1);
        if (tabs.size() < level)
            tabs.fill(u'\t', level);
        AppendUnits(out, QStringView(tabs).left(level));
        AppendUnits(out, SafeNodeText(node.text));
        AppendUnits(out, u"\r\n");
        if (!node.children.empty())
            stack.emplace_back(&node.children, 0);
    }
    return out;
}

bool SaveTreeFile(const TreeNodes& roots, const QString& path, QString* error)
{
    return WriteFileAtomic(path, FormatTreeText(roots), error);
}

bool ParseTreeText(const QByteArray& bytes, TreeNodes* roots, QString* error)
{
    roots->clear();
    qsizetype start = bytes.startsWith("\xFF\xFE") ? 2 : 0;
    // Code units as they are: no decoder, so even a lone surrogate survives. An odd last byte is no unit.
    QString text((bytes.size() - start) / 2, Qt::Uninitialized);
    QChar* units = text.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        units[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + start + 2 * i));

    // path[k] is the last node added at level k; the previous node is path.back(). A node's children vector
    // may move when a sibling is added, but only nodes below that level are then dropped from the path.
    std::vector<TreeNode*> path;
    for (const QString& line : SplitLines(std::move(text))) {
        TreeLine parsed = ParseTreeLine(line);
        const auto level = static_cast<size_t>(parsed.level);
        TreeNodes* parent = roots;
        if (path.empty()) {
            // The first line is a root whatever its level.
        } else if (level == path.size()) {
            parent = &path.back()->children;
        } else if (level < path.size()) {
            path.resize(level);
            if (level > 0)
                parent = &path.back()->children;
        } else {
            if (error)
                *error = u"Invalid level (%1) for item \"%2\""_s.arg(QString::number(parsed.level), parsed.text);
            return false;
        }
        parent->push_back(TreeNode{std::move(parsed.text), {}});
        path.push_back(&parent->back());
    }
    return true;
}

bool LoadTreeFile(TreeNodes* roots, const QString& path, QString* error)
{
    roots->clear();
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    if (ParseTreeText(bytes, roots, error))
        return true;
    if (error)
        *error = QDir::toNativeSeparators(path) + u": "_s + *error;
    return false;
}
