#pragma once

#include <QObject>
#include <optional>

class ProgramState;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;
struct TrayMenuItem;

// The tray icon with its menu of groups and favorites, and the window's hiding to and showing from the tray.
class TrayControl : public QObject
{
    Q_OBJECT
public:
    // The icon, its menu and actions are children of `window`, so they can be found by name.
    TrayControl(QWidget& window, ProgramState& state);

    // Whether the desktop has a tray; without one, hiding minimizes. Tests set it; otherwise the desktop says.
    void SetAvailable(std::optional<bool> available);
    bool Available() const;
    // The window minimized hides to the tray where there is one.
    void WindowMinimized();
    // At exit: the icon goes at once.
    void RemoveIcon();

    QSystemTrayIcon* Icon() const { return m_icon; }
    QMenu* Menu() const { return m_menu; }

public Q_SLOTS:
    void HideWindow();
    void ShowWindow();
    // The menu anew from the groups and favorites.
    void RebuildMenu();

Q_SIGNALS:
    void exitRequested();
    // A favorite of the menu was chosen: its folder is to be opened.
    void favoriteChosen(const QString& address, const QString& failureText);

private:
    void Activated(int reason);
    void FavoriteClicked(const TrayMenuItem& item);

    QWidget& m_window;
    ProgramState& m_state;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_open = nullptr;
    QAction* m_exit = nullptr;
    std::optional<bool> m_available;
    bool m_wasMaximized = false;
};
