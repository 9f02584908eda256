#pragma once

#include "favorites/mylistview.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The ordered group names ("ostrilo.grp", a text list file) and one GroupView per name.
// The window asks the user first and then calls an operation; each returns whether something changed, and
// `message`, when not empty, is to be shown (a refusal, a failure, or a warning after a change that was made).
// The names file is rewritten after every change. Group operations keep the GroupViews in memory (they are the
// only copy of the favorites), so favorites keep their identities across them.
class FavoriteGroups
{
public:
    explicit FavoriteGroups(const QString& dataDir) : m_dataDir(dataDir) {}
    FavoriteGroups(const FavoriteGroups&) = delete;
    FavoriteGroups& operator=(const FavoriteGroups&) = delete;

    static QStringList DefaultGroups();
    // The group name rule: 1 to 15 letters A-Z or a-z.
    static bool IsGroupName(const QString& name);
    static QString AlreadyExistsMessage();

    const QString& DataDir() const { return m_dataDir; }
    QString GroupsFilePath() const;

    // Reads the names. A missing file, or one without a usable name, gives the default groups, which are written
    // (a file with content is first kept as "ostrilo.grp.bad"). Empty lines, names that cannot name a file in the
    // data folder and names equal to an earlier one except in letter case are skipped.
    bool LoadGroups(QString* error = nullptr);
    // One GroupView per name, each loaded from its group file (a missing one is created empty). For start-up:
    // reading the files again gives every favorite a new identity.
    bool CreateGroupViews(QString* error = nullptr);
    void FreeGroupViews() { m_views.clear(); }

    const QStringList& Names() const { return m_names; }
    int Count() const { return int(m_names.size()); }
    // The position of a name, without regard to case, or -1.
    int IndexOf(const QString& name) const;
    // The GroupView of a name, without regard to case, or null.
    TMyListView* GroupView(const QString& name) const;
    TMyListView* GroupViewAt(int position) const;

    struct Place
    {
        TMyListView* view;
        int row;
    };
    // Where the favorite with this identity is now.
    std::optional<Place> FindFavorite(quint64 id) const;

    // Why the favorite `id` (0 for a new one) cannot take this Title, or empty: another favorite, in any group,
    // has it already, letter case aside. The Title names the new-file list, so the two would write into one list.
    // A favorite keeping its own Title is never refused.
    QString TitleError(const QString& title, quint64 id = 0) const;

    // What the favorite editor hands over.
    struct FavoriteEdit
    {
        QString Title;
        QString Folder;
        QString Mask;
        QString Group;
        QString Task;
    };
    // Edits the favorite `id` in place or, for another group, moves it to that group's end with NewCount "0"; its
    // new-file list follows the Title. A new Title that another favorite has is refused. All or nothing: when the
    // list cannot be moved or a group file cannot be written, the favorite, its list and both group files stay as
    // they were, and `message` says why.
    bool EditFavorite(quint64 id, const FavoriteEdit& edit, QString* message = nullptr);

    bool AddGroup(const QString& name, QString* message = nullptr);
    // Rewrites GroupName in every favorite of the group and moves its group file to the new name.
    bool RenameGroup(int position, const QString& name, QString* message = nullptr);
    // Only while more than one group exists. The group file goes; the favorites' new-file lists stay.
    bool DeleteGroup(int position, QString* message = nullptr);
    bool MoveGroupUp(int position, QString* message = nullptr);
    bool MoveGroupDown(int position, QString* message = nullptr);

private:
    QString GroupFilePath(const QString& name) const;
    bool WriteNames(const QStringList& names, QString* message);
    bool CheckNewName(const QString& name, QString* message) const;
    bool Swap(int a, int b, QString* message);

    QString m_dataDir;
    QStringList m_names;
    std::vector<std::unique_ptr<TMyListView>> m_views;
};
