#pragma once

#include <QString>
#include <QStringList>

// The range list of the Scanner tab, kept in "ostrilo.rng" in the data folder: one range text per line, in the
// user's order, duplicates allowed. Every edit writes the whole file at once. The Scanner tab binds `ListIP`, the two
// address editors and the four buttons to this model.
class RangeList
{
public:
    static inline const QString FileName = QStringLiteral("ostrilo.rng");

    explicit RangeList(const QString& dataDir) : m_dataDir(dataDir) {}

    const QStringList& Items() const { return m_items; }
    QString FilePath() const { return m_dataDir + FileName; }

    // Replaces the list with the file's lines when the file exists; a missing file leaves the list as it is.
    bool Reload(QString* error = nullptr);

    // Appends "from-to" as it stands: neither the order of the two addresses nor duplicates are checked.
    bool Add(const QString& from, const QString& to, QString* error = nullptr);
    // Up, Down and Delete take the selected index (-1: none). An item they cannot move or remove (none selected,
    // the first item up, the last item down) changes nothing and writes nothing.
    bool Up(int index, QString* error = nullptr);
    bool Down(int index, QString* error = nullptr);
    bool Delete(int index, QString* error = nullptr);

    bool Save(QString* error = nullptr) const;

private:
    QString m_dataDir;
    QStringList m_items;
};

// The editors' texts for an empty list: the local prefix followed by "1" and by "254".
struct DefaultEditorTexts
{
    QString from;
    QString to;
};
DefaultEditorTexts DefaultEditors(const QString& localAddress);

// The range offered in a Range box while the list is empty: "10.0.5.1-10.0.5.254" for the local address
// 10.0.5.17. It goes into the box only, never into the list or the file.
QString DefaultRangeText(const QString& localAddress);

// The items of a Range box: the list's ranges, or the default range alone when the list is empty.
QStringList RangeChoices(const QStringList& ranges, const QString& localAddress);
