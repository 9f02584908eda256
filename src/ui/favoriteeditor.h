#pragma once

#include <QWidget>

class ProgramState;
class QComboBox;
class QLineEdit;
class QPushButton;

// The favorite editor of the properties dialog: a favorite's title, folder, mask, group and task. Its Apply
// refuses what a group file cannot hold and a title already taken, then stores the favorite.
class FavoriteEditor : public QWidget
{
    Q_OBJECT
public:
    FavoriteEditor(ProgramState& state, QWidget* parent);

    // A new favorite in the group at `groupPosition` (none chosen past the last), checked by the first task.
    void StartNew(int groupPosition);
    // A new favorite with a proposed title and folder, in the first group and task.
    void StartProposed(const QString& title, const QString& folder);
    // The favorite `id` as stored; the fields stay empty when there is none, and Apply then fails.
    void StartEdit(quint64 id);
    // Back to the empty editor of a new favorite.
    void Clear();

    QLineEdit* titleEdit = nullptr;             // "Title"
    QLineEdit* folderEdit = nullptr;            // "Folder"
    QLineEdit* maskEdit = nullptr;              // "Mask"
    QComboBox* groupChoice = nullptr;           // "Group"
    QComboBox* taskChoice = nullptr;            // "Check"
    QPushButton* cancelButton = nullptr;        // "Cancel"
    QPushButton* applyFavoriteButton = nullptr; // "Apply"

public Q_SLOTS:
    void applyFavorite();

Q_SIGNALS:
    void cancelled();
    // A favorite was added (before it is saved) or changed; `group` holds it now.
    void stored(const QString& group);
    // Apply is done: the editor may close.
    void finished();

private:
    void OfferChoices();
    bool Store(const QString& title, const QString& folder, const QString& mask, const QString& group,
               const QString& task);

    ProgramState& m_state;
    bool m_editing = false;
    quint64 m_favoriteId = 0;
};
