#pragma once

#include <QDialog>
#include <QPointer>

class FavoriteEditor;
class GroupEditor;
class ProgramState;
class QPushButton;
class QStackedWidget;

// The properties dialog: one window for the favorite editor, the group name and About. Created once at start-up
// and opened only through its operations, each of which fills it; while shown, its owner is disabled. Its Apply
// stores what was typed in the program state and tells the owner what changed.
class PropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        AddFavorite = 0,
        EditFavorite = 1,
        AddGroup = 2,
        RenameGroup = 3,
        AddFoundFolder = 4,
        ShowAbout = 5,
    };

    // `state` must outlive the dialog; `owner` (the main window) is disabled while the dialog shows.
    PropertiesDialog(ProgramState* state, QWidget* owner);

    // Each operation fills the dialog and shows it; while it shows already, it is only raised.
    // A new favorite in the group at `groupPosition`, checked by the first task.
    void NewFavorite(int groupPosition);
    // A new favorite of a found folder: its proposed title and folder, in the first group and task.
    void NewFavorite(const QString& title, const QString& folder);
    // The favorite `id` as it is stored.
    void EditFavorite(quint64 id);
    void NewGroup();
    // The group at `position`, its name offered for editing.
    void RenameGroup(int position);
    void ShowAbout();

    Mode CurrentMode() const { return m_mode; }
    QWidget* ShownPage() const;
    FavoriteEditor& Favorite() const { return *m_favorite; }
    GroupEditor& Group() const { return *m_group; }
    QWidget* AboutPage() const { return m_about; }
    QPushButton* AboutOkButton() const { return m_aboutOk; }

Q_SIGNALS:
    // Hidden in any way; the tray menu is rebuilt then.
    void Hidden();
    // A favorite was added (not yet saved) or changed; `group` holds it now and is to be shown.
    void favoriteStored(const QString& group);
    // A group was added (`oldName` empty) or renamed; it is now at `position`.
    void groupNamed(int position, const QString& oldName, const QString& newName);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Readies `page` in `mode` with `focus` to take the focus; false (the dialog raised) when it shows already.
    bool Open(Mode mode, QWidget* page, QWidget* focus);
    void Present();
    void FormShow();
    void FormHide();
    QWidget* BuildAboutPage();

    QPointer<QWidget> m_owner;
    Mode m_mode = Mode::AddFavorite;
    QStackedWidget* m_pages = nullptr;
    FavoriteEditor* m_favorite = nullptr;
    GroupEditor* m_group = nullptr;
    QWidget* m_about = nullptr;
    QPushButton* m_aboutOk = nullptr;
    QPointer<QWidget> m_focus;
};
