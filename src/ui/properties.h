#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QStackedWidget;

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

    explicit TForm2(QWidget* mainWindow);

    Mode PropertiesMode = Mode::AddFavorite;

    QStackedWidget* Pages = nullptr;
    QWidget* NewEditTask = nullptr;
    QWidget* NewEditGroup = nullptr;
    QWidget* About = nullptr;
    QPushButton* cxButton4 = nullptr; // "OK" of the About page

Q_SIGNALS:
    // Hidden in any way; the tray menu is rebuilt then.
    void Hidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();
    QWidget* BuildAboutPage();

    QPointer<QWidget> m_mainWindow;
};
