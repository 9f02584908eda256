#pragma once

#include "favorites/favorite.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The group file: per favorite a flag byte ("T"/"F"), the Title, then 0x00 and each sub-item, every one followed by
// 0x00 except the last, which is followed by 0x01 (0x01 right after the Title when there are no sub-items).
// One byte per character while every character is at most U+00FF; otherwise the whole file is UTF-8.
QList<Favorite> ParseGroupFile(const QByteArray& bytes);

// The texts must not hold U+0000 or U+0001, the separators (Save refuses such favorites).
QByteArray FormatGroupFile(const QList<Favorite>& favorites);

// Why a typed Title, Folder or Mask cannot be stored in a group file, or empty when it can.
// `field` names the text in the message, e.g. "Title".
QString FavoriteTextError(const QString& text, const QString& field = QString());

// The longest text a favorite may hold, in characters.
inline constexpr int MaxFavoriteTextLength = 1001;

// The favorites of one group (a GroupView): named after the group, stored in the group's file name + ".grp".
class TMyListView
{
public:
    explicit TMyListView(const QString& name = QString()) : m_name(name) {}

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString FilePath(const QString& dataDir) const;

    int Count() const { return int(m_items.size()); }
    const QList<Favorite>& Items() const { return m_items; }
    Favorite& Item(int index) { return m_items[index]; }
    const Favorite& Item(int index) const { return m_items.at(index); }
    void Append(const Favorite& favorite) { m_items.append(favorite); }
    void Insert(int index, const Favorite& favorite) { m_items.insert(index, favorite); }
    void Delete(int index) { m_items.removeAt(index); }
    void Clear() { m_items.clear(); }
    // The row of the favorite with this identity, or -1.
    int IndexOf(quint64 id) const;

    // Writes every favorite to the group file, replacing it atomically.
    // Refused when a text holds a separator, and after a Load that could not read an existing file (so an
    // unreadable file is never replaced by an empty list).
    bool Save(const QString& dataDir, QString* error = nullptr) const;

    // Replaces the favorites with those of the group file; a missing file is created empty by Save.
    bool Load(const QString& dataDir, QString* error = nullptr);

private:
    QString m_name;
    QList<Favorite> m_items;
    bool m_readFailed = false;
};
