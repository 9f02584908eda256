/*
 * Keeps one table that pairs command object names with their keys, and applies it to a window by
 * matching each QAction's objectName against it. The same key may appear for several names, such
 * as F5 for scanNowAction, scanAction and searchFilesAction, because each entry names a different
 * action. ApplyCommandKeys turns the table into a hash, walks every action under the window once,
 * sets the matching key as its shortcut and adds the key's text to its tooltip. Actions whose
 * names are not in the table are left untouched.
 */
#include "ui/shortcuts.h"

#include <QAction>
#include <QHash>
#include <QWidget>

using namespace Qt::StringLiterals;

const QList<CommandKey>& CommandKeys()
{
    // Built once on the first call and then returned by reference. Entries given as QKeySequence
    // standard keys, such as HelpContents, Delete and Save, take the platform's own binding, so
    // the key text shown can differ between desktops.
    static const QList<CommandKey> keys = {
        // The Program menu.
        {u"aboutAction"_s, QKeySequence(QKeySequence::HelpContents)},
        {u"optionsAction"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {u"exitAction"_s, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        // Favorites.
        {u"addFavoriteAction"_s, QKeySequence(Qt::Key_Insert)},
        {u"editFavoriteAction"_s, QKeySequence(Qt::Key_F2)},
        {u"deleteFavoriteAction"_s, QKeySequence(QKeySequence::Delete)},
        {u"openFavoriteAction"_s, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {u"viewChangedAction"_s, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {u"scanNowAction"_s, QKeySequence(Qt::Key_F5)},
        // Groups and tasks.
        {u"addGroupAction"_s, QKeySequence(Qt::Key_Insert)},
        {u"renameGroupAction"_s, QKeySequence(Qt::Key_F2)},
        {u"deleteGroupAction"_s, QKeySequence(QKeySequence::Delete)},
        {u"groupUpAction"_s, QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {u"groupDownAction"_s, QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {u"addTaskAction"_s, QKeySequence(Qt::Key_Insert)},
        {u"deleteTaskAction"_s, QKeySequence(QKeySequence::Delete)},
        // Find folders.
        {u"scanAction"_s, QKeySequence(Qt::Key_F5)},
        {u"stopScanAction"_s, QKeySequence(Qt::Key_Escape)},
        {u"openFolderInWindowAction"_s, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {u"addFolderToFavoritesAction"_s, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {u"clearFoldersAction"_s, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {u"exportFoldersAction"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        // Found.
        {u"openFoundFolderAction"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {u"openFoundFileAction"_s, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {u"saveFoundFileAction"_s, QKeySequence(QKeySequence::Save)},
        // Find files.
        {u"searchFilesAction"_s, QKeySequence(Qt::Key_F5)},
        {u"stopSearchAction"_s, QKeySequence(Qt::Key_Escape)},
        {u"openFileFolderAction"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {u"openFileAction"_s, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {u"saveFileAction"_s, QKeySequence(QKeySequence::Save)},
        {u"addFileFolderAction"_s, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {u"clearFilesAction"_s, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {u"exportFilesAction"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        // History.
        {u"clearHistoryAction"_s, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {u"expandHistoryAction"_s, QKeySequence(Qt::CTRL | Qt::Key_E)},
    };
    return keys;
}

void ApplyCommandKeys(QWidget* window)
{
    // One walk over the window's actions, at start-up.
    QHash<QString, QKeySequence> keys;
    // QHash::insert replaces an earlier value, so if an action name were listed twice, the later
    // entry's key would win.
    for (const CommandKey& entry : CommandKeys())
        keys.insert(entry.action, entry.key);
    // findChildren searches recursively, so the actions of every page and toolbar below the window
    // are reached, not only the window's own.
    for (QAction* action : window->findChildren<QAction*>()) {
        const auto key = keys.constFind(action->objectName());
        // Actions with an empty or unlisted object name keep their shortcut and tooltip as they
        // were.
        if (key == keys.cend())
            continue;
        action->setShortcut(*key);
        // The key is added to the current tooltip, so a tooltip "T" with F5 becomes "T (F5)";
        // running this a second time on the same window would add the key again.
        action->setToolTip(action->toolTip() + u" ("_s + key->toString(QKeySequence::NativeText) + u')');
    }
}
