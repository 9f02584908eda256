#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TForm1;

// The properties dialog: one window for the favorite editor, the group name and About, chosen by the mode set
// before each showing. Created once at start-up and only hidden and shown; while shown, the main window is
// disabled.
class TForm2 : public QDialog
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

    explicit TForm2(TForm1* mainWindow);

    Mode PropertiesMode = Mode::AddFavorite;

    QStackedWidget* Pages = nullptr;
    // The favorite editor.
    QWidget* NewEditTask = nullptr;
    QLineEdit* cxTextEdit1 = nullptr; // "Title"
    QLineEdit* cxTextEdit2 = nullptr; // "Folder"
    QLineEdit* cxTextEdit3 = nullptr; // "Mask"
    QComboBox* ComboBox2 = nullptr;   // "Group"
    QComboBox* ComboBox1 = nullptr;   // "Check"
    QPushButton* cxButton1 = nullptr; // "Cancel"
    QPushButton* cxButton2 = nullptr; // "Apply"
    // The group name.
    QWidget* NewEditGroup = nullptr;
    QLineEdit* TextEdit3 = nullptr;
    QPushButton* cxButton3 = nullptr; // "Apply"
    // About.
    QWidget* About = nullptr;
    QPushButton* cxButton4 = nullptr; // "OK" of the About page

    // The shown group's position and the selected favorite's row, taken when the dialog was shown.
    int ShownGroup() const { return m_group; }
    int SelectedRow() const { return m_row; }

public Q_SLOTS:
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();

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

    QPointer<TForm1> m_mainWindow;
    int m_group = 0;
    int m_row = 0;
    quint64 m_favoriteId = 0;
};
