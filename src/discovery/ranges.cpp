/*
 * Keeps the Scanner tab's range list in memory and in its file, and supplies the default range
 * texts for an empty list. Reload fills the list from the file. Add, Up, Down and Delete change
 * the list in memory first and then rewrite the whole file through Save. DefaultEditors,
 * DefaultRangeText and RangeChoices build the editor and box texts from the local address through
 * LocalPrefix.
 */
#include "discovery/ranges.h"

#include "app/textlist.h"
#include "discovery/addresses.h"

#include <QFile>

using namespace Qt::StringLiterals;

bool RangeList::Reload(QString* error)
{
    const QString path = FilePath();
    if (!QFile::exists(path))
        return true;
    // The list is replaced only after a successful read, so a failed read keeps the current items.
    QStringList lines;
    if (!ReadTextListFile(path, &lines, error))
        return false;
    m_items = lines;
    return true;
}

bool RangeList::Add(const QString& from, const QString& to, QString* error)
{
    // An edit that fails in Save has already changed m_items, so memory and file then differ until
    // the next successful write.
    m_items.append(from + u'-' + to);
    return Save(error);
}

bool RangeList::Up(int index, QString* error)
{
    // Index 0 has no item above it; -1 (no selection) and out-of-range indexes fall here too.
    if (index <= 0 || index >= m_items.size())
        return true;
    m_items.move(index, index - 1);
    return Save(error);
}

bool RangeList::Down(int index, QString* error)
{
    // The last item, at size - 1, fails index + 1 >= size and stays where it is.
    if (index < 0 || index + 1 >= m_items.size())
        return true;
    m_items.move(index, index + 1);
    return Save(error);
}

bool RangeList::Delete(int index, QString* error)
{
    if (index < 0 || index >= m_items.size())
        return true;
    m_items.removeAt(index);
    return Save(error);
}

bool RangeList::Save(QString* error) const
{
    return WriteTextListFile(FilePath(), m_items, error);
}

DefaultEditorTexts DefaultEditors(const QString& localAddress)
{
    const QString prefix = LocalPrefix(localAddress);
    return {prefix + u"1"_s, prefix + u"254"_s};
}

QString DefaultRangeText(const QString& localAddress)
{
    const QString prefix = LocalPrefix(localAddress);
    return prefix + u"1-"_s + prefix + u"254"_s;
}

QStringList RangeChoices(const QStringList& ranges, const QString& localAddress)
{
    // The default range is offered only as a choice and is never stored in the list.
    return ranges.isEmpty() ? QStringList{DefaultRangeText(localAddress)} : ranges;
}
