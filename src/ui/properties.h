#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class MainWindow;

// The properties dialog: one window for the favorite editor, the group name and About, chosen by the mode set
// before each showing. Created once at start-up and only hidden and shown; while shown, the main window is
// disabled.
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

    explicit PropertiesDialog(MainWindow* mainWindow);

    Mode PropertiesMode = Mode::AddFavorite;

    QStackedWidget* Pages = nullptr;
    // The favorite editor.
    QWidget* favoriteEditor = nullptr;
    QLineEdit* titleEdit = nullptr;             // "Title"
    QLineEdit* folderEdit = nullptr;            // "Folder"
    QLineEdit* maskEdit = nullptr;              // "Mask"
    QComboBox* groupChoice = nullptr;           // "Group"
    QComboBox* taskChoice = nullptr;            // "Check"
    QPushButton* cancelButton = nullptr;        // "Cancel"
    QPushButton* applyFavoriteButton = nullptr; // "Apply"
    // The group name.
    QWidget* groupEditor = nullptr;
    QLineEdit* groupNameEdit = nullptr;
    QPushButton* applyGroupButton = nullptr; // "Apply"
    // About.
    QWidget* About = nullptr;
    QPushButton* aboutOkButton = nullptr; // "OK" of the About page

    // The shown group's position and the selected favorite's row, taken when the dialog was shown.
    int ShownGroup() const { return m_group; }
    int SelectedRow() const { return m_row; }

public Q_SLOTS:
    void cancelClicked();
    void applyFavorite();
    void applyGroupName();
    void closeAbout();

Q_SIGNALS:
    // Hidden in any way; the tray menu is rebuilt then.
    void Hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormHide();
    QWidget* BuildFavoritePage();
    QWidget* BuildGroupPage();
    QWidget* BuildAboutPage();

    QPointer<MainWindow> m_mainWindow;
    int m_group = 0;
    int m_row = 0;
    quint64 m_favoriteId = 0;
};
