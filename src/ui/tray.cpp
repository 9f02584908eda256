// The tray icon, its menu and the hiding to and showing from the tray.
#include "favorites/traymenu.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Qt draws the icon as a StatusNotifierItem when a watcher runs; such trays report only single clicks.
bool StatusNotifierTray()
{
    // Any missing piece, whether no session bus, no bus interface or no registered watcher,
    // answers false, so such trays keep the double-click rule.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(u"org.kde.StatusNotifierWatcher"_s).value();
}

} // namespace

void MainWindow::BuildTray()
{
    trayMenu = new QMenu(this);
    trayMenu->setObjectName(u"trayMenu"_s);
    trayMenu->setAccessibleName(u"Ostrilo"_s);
    trayOpenAction = MakeAction(u"trayOpenAction"_s, u"Open"_s, QIcon(), tr("Show the Ostrilo window"));
    trayExitAction = MakeAction(u"trayExitAction"_s, u"Exit"_s,
                                ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton), tr("End Ostrilo"));
    // These two actions are made once and kept: BuildTrayMenu adds the same objects again on each
    // rebuild, so their connections are made only here.
    connect(trayOpenAction, &QAction::triggered, this, &MainWindow::openFromTray);
    connect(trayExitAction, &QAction::triggered, this, &MainWindow::exitProgram);

    trayIcon = new QSystemTrayIcon(ProgramIcon(), this);
    trayIcon->setObjectName(u"trayIcon"_s);
    trayIcon->setToolTip(u"Ostrilo"_s);
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(int(reason)); });
    // With a tray present, the icon is shown at once and no watch timer is made.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon->show();
        return;
    }
    // A session's autostart may come before its panel: look for a tray for a while.
    auto* watch = new QTimer(this);
    // The timer checks every 3 s and gives up after 40 ticks, so a tray that appears within about
    // 120 s still gets the icon. Once the icon is visible or the tries run out, the timer deletes
    // itself.
    watch->setInterval(3000);
    connect(watch, &QTimer::timeout, this, [this, watch, tries = 0]() mutable {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            trayIcon->show();
        if (trayIcon->isVisible() || ++tries >= 40)
            watch->deleteLater();
    });
    watch->start();
}

void MainWindow::BuildTrayMenu()
{
    trayMenu->clear();
    // Submenus are children of the menu; the old ones go with their items.
    const QList<QMenu*> old = trayMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    // deleteLater waits for the event loop, so the old submenus outlive this call. They are
    // collected before any new submenu is added, so only the previous ones go.
    for (QMenu* menu : old)
        menu->deleteLater();

    const QIcon groupIcon = ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
    const QIcon favoriteIcon = ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon);
    const std::vector<TrayMenuItem> model = BuildTrayMenuModel(m_state->Groups);
    for (const TrayMenuItem& item : model) {
        switch (item.kind) {
        case TrayMenuItem::Kind::Open:
            trayMenu->addAction(trayOpenAction);
            break;
        case TrayMenuItem::Kind::Separator:
            trayMenu->addSeparator();
            break;
        case TrayMenuItem::Kind::Exit:
            trayMenu->addAction(trayExitAction);
            break;
        case TrayMenuItem::Kind::Favorite:
            // A favorite at the model's top level adds nothing; favorites reach the menu only as
            // children of a Group.
            break;
        case TrayMenuItem::Kind::Group: {
            QMenu* submenu = trayMenu->addMenu(groupIcon, item.caption);
            submenu->setObjectName(u"TrayGroup%1"_s.arg(item.group));
            submenu->setAccessibleName(item.caption);
            for (const TrayMenuItem& child : item.children) {
                // "&" in a Title is a letter of the Title, not a mnemonic.
                QAction* action = submenu->addAction(favoriteIcon, QString(child.caption).replace(u'&', u"&&"_s));
                // The tooltip keeps the raw caption: a Title "Tom & Jerry" has the label text "Tom
                // && Jerry" but the tooltip "Tom & Jerry".
                action->setToolTip(child.caption);
                action->setData(QVariant::fromValue(child.favoriteId));
                // child is captured by value because the model vector is destroyed when this
                // method returns, while the action lives on.
                connect(action, &QAction::triggered, this, [this, child] { ListTrayClick(child); });
            }
            break;
        }
        }
    }
}

void MainWindow::ListTrayClick(const TrayMenuItem& item)
{
    // The item is resolved against the groups as they are at click time; when no favorite comes
    // back, the click does nothing.
    const std::optional<Favorite> favorite = TrayMenuFavorite(m_state->Groups, item);
    if (!favorite)
        return;
    OpenResource(favorite->Folder(), u"Folder \""_s + favorite->Title + u"\" is not accessible"_s);
}

void MainWindow::TrayActivated(int reason)
{
    // A double click always shows the window. A single click (Trigger) does so only on a
    // StatusNotifierItem tray, asked anew at each click, since such trays send no double clicks.
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::DoubleClick:
        trayDoubleClicked();
        break;
    case QSystemTrayIcon::Trigger:
        if (StatusNotifierTray())
            trayDoubleClicked();
        break;
    default:
        break;
    }
}

void MainWindow::trayDoubleClicked()
{
    ShowFromTray();
}

void MainWindow::openFromTray()
{
    ShowFromTray();
}

void MainWindow::SetTrayAvailable(std::optional<bool> available)
{
    m_trayAvailable = available;
}

bool MainWindow::TrayAvailable() const
{
    return m_trayAvailable ? *m_trayAvailable : QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::HideToTray()
{
    if (!TrayAvailable()) {
        // Nothing would bring a hidden window back: it goes to the task bar instead.
        if (isVisible() && !isMinimized())
            showMinimized();
        return;
    }
    // Only a visible window's state is recorded, so a second call on a hidden window keeps the
    // state from the first.
    if (isVisible())
        m_wasMaximized = isMaximized();
    hide();
}

void MainWindow::ShowFromTray()
{
    // A minimized or hidden window returns maximized or normal, as it was when it went to the
    // tray. A window already shown is only shown again.
    if (isMinimized() || isHidden())
        m_wasMaximized ? showMaximized() : showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimizing hides to the tray where there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayAvailable() && isVisible()) {
        m_wasMaximized = windowState().testFlag(Qt::WindowMaximized);
        // The hide waits for the next event loop turn and checks the window's state again then, so
        // a window restored meanwhile stays shown.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                hide();
        });
    }
}
