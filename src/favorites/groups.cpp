#include "favorites/groups.h"

#include "app/textlist.h"
#include "favorites/newfilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// "ostrilo" + ".grp" is the names file itself.
bool IsReservedName(const QString& name)
{
    return name.compare(u"ostrilo"_s, Qt::CaseInsensitive) == 0;
}

// A name read from the names file must at least name a file inside the data folder.
bool IsUsableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name.isValidUtf16() &&
           (name + u".grp"_s).toUtf8().size() <= 255 && !IsReservedName(name);
}

} // namespace

QStringList FavoriteGroups::DefaultGroups()
{
    return {u"Documents"_s, u"Music"_s, u"Video"_s, u"Others"_s};
}

bool FavoriteGroups::IsGroupName(const QString& name)
{
    if (name.isEmpty() || name.size() > 15)
        return false;
    for (QChar c : name) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

QString FavoriteGroups::AlreadyExistsMessage()
{
    return u"This group already exists!"_s;
}

QString FavoriteGroups::GroupsFilePath() const
{
    return QDir(m_dataDir).filePath(u"ostrilo.grp"_s);
}

QString FavoriteGroups::GroupFilePath(const QString& name) const
{
    return QDir(m_dataDir).filePath(name + u".grp"_s);
}

bool FavoriteGroups::LoadGroups(QString* error)
{
    const QString path = GroupsFilePath();
    m_names.clear();
    if (QFileInfo::exists(path)) {
        QByteArray bytes;
        QString why;
        if (!ReadWholeFile(path, &bytes, &why)) {
            // Not replaced by the defaults: it may still be readable later.
            m_names = DefaultGroups();
            if (error)
                *error = why;
            return false;
        }
        for (const QString& line : ParseTextList(bytes)) {
            if (IsUsableName(line) && IndexOf(line) < 0)
                m_names.append(line);
        }
        if (!m_names.isEmpty())
            return true;
        if (!bytes.trimmed().isEmpty())
            KeepDamagedCopy(path);
    }
    m_names = DefaultGroups();
    QString why;
    if (!WriteTextListFile(path, m_names, &why)) {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

bool FavoriteGroups::CreateGroupViews(QString* error)
{
    m_views.clear();
    QStringList failures;
    for (const QString& name : std::as_const(m_names)) {
        auto view = std::make_unique<TMyListView>(name);
        QString why;
        if (!view->Load(m_dataDir, &why))
            failures.append(why);
        m_views.push_back(std::move(view));
    }
    if (error)
        *error = failures.join(u'\n');
    return failures.isEmpty();
}

int FavoriteGroups::IndexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

TMyListView* FavoriteGroups::GroupView(const QString& name) const
{
    for (const auto& view : m_views) {
        if (view->Name().compare(name, Qt::CaseInsensitive) == 0)
            return view.get();
    }
    return nullptr;
}

TMyListView* FavoriteGroups::GroupViewAt(int position) const
{
    if (position < 0 || position >= m_names.size())
        return nullptr;
    return GroupView(m_names.at(position));
}

std::optional<FavoriteGroups::Place> FavoriteGroups::FindFavorite(quint64 id) const
{
    for (const auto& view : m_views) {
        const int row = view->IndexOf(id);
        if (row >= 0)
            return Place{view.get(), row};
    }
    return std::nullopt;
}

QString FavoriteGroups::TitleError(const QString& title, quint64 id) const
{
    if (const std::optional<Place> self = FindFavorite(id); self && self->view->Item(self->row).Title == title)
        return QString();
    for (const auto& view : m_views) {
        for (const Favorite& favorite : view->Items()) {
            if (favorite.Id != id && favorite.Title.compare(title, Qt::CaseInsensitive) == 0) {
                return u"The title \"%1\" is already used by a favorite in the group \"%2\". Each favorite needs a "
                       u"title of its own (letter case aside), since the title names its list of new files."_s.arg(
                           favorite.Title, view->Name());
            }
        }
    }
    return QString();
}

bool FavoriteGroups::EditFavorite(quint64 id, const FavoriteEdit& edit, QString* message)
{
    QString why;
    const auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const std::optional<Place> place = FindFavorite(id);
    if (!place)
        return fail(u"The favorite \""_s + edit.Title + u"\" no longer exists."_s);
    if (const QString taken = TitleError(edit.Title, id); !taken.isEmpty())
        return fail(taken);
    TMyListView* oldView = place->view;
    const int row = place->row;
    const Favorite original = oldView->Item(row);
    const auto notChanged = [&](const QString& reason) {
        return fail(reason + u"\nThe favorite \""_s + original.Title + u"\" was left as it was."_s);
    };

    // The new-file list follows the Title. An existing list of the new Title is never replaced (the favorite then
    // uses it); a list that another favorite still uses under the old Title (stored before titles had to differ) is
    // copied, not taken away. Undone when a group file cannot be written.
    const QString oldList = NewFilePath(m_dataDir, original.Title);
    const QString newList = NewFilePath(m_dataDir, edit.Title);
    bool listRenamed = false;
    bool listCopied = false;
    if (oldList != newList && QFile::exists(oldList) && !QFile::exists(newList)) {
        bool shared = false;
        for (const auto& view : m_views) {
            for (const Favorite& favorite : view->Items())
                shared = shared || (favorite.Id != id && favorite.Title == original.Title);
        }
        QFile list(oldList);
        if (shared ? !list.copy(newList) : !list.rename(newList)) {
            return notChanged(u"Cannot %1 %2 to %3: %4"_s.arg(shared ? u"copy"_s : u"rename"_s,
                                                              QDir::toNativeSeparators(oldList),
                                                              QDir::toNativeSeparators(newList), list.errorString()));
        }
        listCopied = shared;
        listRenamed = !shared;
    }
    const auto undoList = [&] {
        if (listRenamed)
            QFile::rename(newList, oldList);
        else if (listCopied)
            QFile::remove(newList);
    };

    TMyListView* newView = GroupView(edit.Group);
    if (!newView || newView == oldView) {
        Favorite& favorite = oldView->Item(row);
        favorite.Title = edit.Title;
        favorite.SetFolder(edit.Folder);
        favorite.SetGroupName(oldView->Name());
        favorite.SetTaskName(edit.Task);
        favorite.SetMask(edit.Mask);
        if (oldView->Save(m_dataDir, &why))
            return true;
        favorite = original;
        undoList();
        return notChanged(why);
    }

    // Moved to the end of another group: the same favorite (its identity kept), its count starting again. The new
    // group's file is written first, so a failure at either write leaves the favorite where it was.
    Favorite moved = original;
    moved.Title = edit.Title;
    moved.SetFolder(edit.Folder);
    moved.SetGroupName(newView->Name());
    moved.SetTaskName(edit.Task);
    moved.SetNewCount(u"0"_s);
    moved.SetMask(edit.Mask);
    newView->Append(moved);
    if (!newView->Save(m_dataDir, &why)) {
        newView->Delete(newView->Count() - 1);
        undoList();
        return notChanged(why);
    }
    oldView->Delete(row);
    if (!oldView->Save(m_dataDir, &why)) {
        oldView->Insert(row, original);
        newView->Delete(newView->Count() - 1);
        QString undoWhy;
        if (!newView->Save(m_dataDir, &undoWhy))
            why += u'\n' + undoWhy;
        undoList();
        return notChanged(why);
    }
    return true;
}

bool FavoriteGroups::WriteNames(const QStringList& names, QString* message)
{
    if (WriteTextListFile(GroupsFilePath(), names, message)) {
        m_names = names;
        return true;
    }
    return false;
}

// Names differing only in letter case are refused: GroupViews are found without regard to case, and on a
// case-insensitive file system both would share one group file.
bool FavoriteGroups::CheckNewName(const QString& name, QString* message) const
{
    QString text;
    if (IndexOf(name) >= 0)
        text = AlreadyExistsMessage();
    else if (!IsGroupName(name))
        text = u"A group name is 1 to 15 letters A-Z or a-z."_s;
    else if (IsReservedName(name))
        text = u"The name \""_s + name + u"\" is taken by the program's own file. Choose another name."_s;
    if (message)
        *message = text;
    return text.isEmpty();
}

bool FavoriteGroups::AddGroup(const QString& name, QString* message)
{
    if (message)
        message->clear();
    if (name.isEmpty() || !CheckNewName(name, message))
        return false;
    if (!WriteNames(m_names + QStringList{name}, message))
        return false;
    // A group file left under this name (by hand, or by a delete that could not remove it) is taken up.
    auto view = std::make_unique<TMyListView>(name);
    QString why;
    if (!view->Load(m_dataDir, &why) && message)
        *message = why;
    m_views.push_back(std::move(view));
    return true;
}

bool FavoriteGroups::RenameGroup(int position, const QString& name, QString* message)
{
    if (message)
        message->clear();
    if (position < 0 || position >= m_names.size() || name.isEmpty() || !CheckNewName(name, message))
        return false;
    const QString oldName = m_names.at(position);
    TMyListView* view = GroupView(oldName);
    if (!view) {
        if (message)
            *message = u"The favorites of group \""_s + oldName + u"\" are not loaded."_s;
        return false;
    }
    // Moving onto an existing file would either fail (leaving the favorites under the old name) or replace
    // favorites kept there; both lose track of data, so the rename is refused.
    const QString newPath = GroupFilePath(name);
    if (QFileInfo::exists(newPath)) {
        if (message)
            *message = u"The file \""_s + newPath + u"\" already exists. Choose another name."_s;
        return false;
    }
    // The new file is written in full before the old one goes, so a failure at any step leaves a complete
    // group file under the name the names file holds.
    TMyListView renamed = *view;
    renamed.SetName(name);
    for (int i = 0; i < renamed.Count(); ++i)
        renamed.Item(i).SetGroupName(name);
    QString why;
    if (!renamed.Save(m_dataDir, &why)) {
        if (message)
            *message = why;
        return false;
    }
    QStringList names = m_names;
    names[position] = name;
    if (!WriteNames(names, message)) {
        QFile::remove(newPath);
        return false;
    }
    *view = renamed;
    QFile oldFile(GroupFilePath(oldName));
    if (oldFile.exists() && !oldFile.remove() && message)
        *message =
            u"The old group file \""_s + oldFile.fileName() + u"\" cannot be removed: "_s + oldFile.errorString();
    return true;
}

bool FavoriteGroups::DeleteGroup(int position, QString* message)
{
    if (message)
        message->clear();
    if (m_names.size() <= 1 || position < 0 || position >= m_names.size())
        return false;
    const QString name = m_names.at(position);
    QStringList names = m_names;
    names.removeAt(position);
    if (!WriteNames(names, message))
        return false;
    for (auto it = m_views.begin(); it != m_views.end(); ++it) {
        if ((*it)->Name() == name) {
            m_views.erase(it);
            break;
        }
    }
    QFile file(GroupFilePath(name));
    if (file.exists() && !file.remove() && message)
        *message = u"The group file \""_s + file.fileName() + u"\" cannot be removed: "_s + file.errorString();
    return true;
}

bool FavoriteGroups::Swap(int a, int b, QString* message)
{
    if (message)
        message->clear();
    QStringList names = m_names;
    names.swapItemsAt(a, b);
    return WriteNames(names, message);
}

bool FavoriteGroups::MoveGroupUp(int position, QString* message)
{
    if (position <= 0 || position >= m_names.size()) {
        if (message)
            message->clear();
        return false;
    }
    return Swap(position, position - 1, message);
}

bool FavoriteGroups::MoveGroupDown(int position, QString* message)
{
    if (position < 0 || position + 1 >= m_names.size()) {
        if (message)
            message->clear();
        return false;
    }
    return Swap(position, position + 1, message);
}
