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
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(u"org.kde.StatusNotifierWatcher"_s).value();
}

} // namespace

void TForm1::BuildTray()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    PopupMenu1->setAccessibleName(u"Ostrilo"_s);
    Open1 = MakeAction(u"Open1"_s, u"Open"_s, QIcon(), tr("Show the Ostrilo window"));
    Exit1 = MakeAction(u"Exit1"_s, u"Exit"_s, ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton),
                       tr("End Ostrilo"));
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    JvTrayIcon1 = new QSystemTrayIcon(ProgramIcon(), this);
    JvTrayIcon1->setObjectName(u"JvTrayIcon1"_s);
    JvTrayIcon1->setToolTip(u"Ostrilo"_s);
    JvTrayIcon1->setContextMenu(PopupMenu1);
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(int(reason)); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        JvTrayIcon1->show();
        return;
    }
    // A session's autostart may come before its panel: look for a tray for a while.
    auto* watch = new QTimer(this);
    watch->setInterval(3000);
    connect(watch, &QTimer::timeout, this, [this, watch, tries = 0]() mutable {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            JvTrayIcon1->show();
        if (JvTrayIcon1->isVisible() || ++tries >= 40)
            watch->deleteLater();
    });
    watch->start();
}

void TForm1::BuildTrayMenu()
{
    PopupMenu1->clear();
    // Submenus are children of the menu; the old ones go with their items.
    const QList<QMenu*> old = PopupMenu1->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    for (QMenu* menu : old)
        menu->deleteLater();

    const QIcon groupIcon = ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
    const QIcon favoriteIcon = ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon);
    const std::vector<TrayMenuItem> model = BuildTrayMenuModel(m_state->Groups);
    for (const TrayMenuItem& item : model) {
        switch (item.kind) {
        case TrayMenuItem::Kind::Open:
            PopupMenu1->addAction(Open1);
            break;
        case TrayMenuItem::Kind::Separator:
            PopupMenu1->addSeparator();
            break;
        case TrayMenuItem::Kind::Exit:
            PopupMenu1->addAction(Exit1);
            break;
        case TrayMenuItem::Kind::Favorite:
            break;
        case TrayMenuItem::Kind::Group: {
            QMenu* submenu = PopupMenu1->addMenu(groupIcon, item.caption);
            submenu->setObjectName(u"TrayGroup%1"_s.arg(item.group));
            submenu->setAccessibleName(item.caption);
            for (const TrayMenuItem& child : item.children) {
                // "&" in a Title is a letter of the Title, not a mnemonic.
                QAction* action = submenu->addAction(favoriteIcon, QString(child.caption).replace(u'&', u"&&"_s));
                action->setToolTip(child.caption);
                action->setData(QVariant::fromValue(child.favoriteId));
                connect(action, &QAction::triggered, this, [this, child] { ListTrayClick(child); });
            }
            break;
        }
        }
    }
}

void TForm1::ListTrayClick(const TrayMenuItem& item)
{
    const std::optional<Favorite> favorite = TrayMenuFavorite(m_state->Groups, item);
    if (!favorite)
        return;
    OpenResource(favorite->Folder(), u"Folder \""_s + favorite->Title + u"\" is not accessible"_s);
}

void TForm1::TrayActivated(int reason)
{
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::DoubleClick:
        JvTrayIcon1DblClick();
        break;
    case QSystemTrayIcon::Trigger:
        if (StatusNotifierTray())
            JvTrayIcon1DblClick();
        break;
    default:
        break;
    }
}

void TForm1::JvTrayIcon1DblClick()
{
    ShowFromTray();
}

void TForm1::Open1Click()
{
    ShowFromTray();
}

void TForm1::SetTrayAvailable(std::optional<bool> available)
{
    m_trayAvailable = available;
}

bool TForm1::TrayAvailable() const
{
    return m_trayAvailable ? *m_trayAvailable : QSystemTrayIcon::isSystemTrayAvailable();
}

void TForm1::HideToTray()
{
    if (!TrayAvailable()) {
        // Nothing would bring a hidden window back: it goes to the task bar instead.
        if (isVisible() && !isMinimized())
            showMinimized();
        return;
    }
    if (isVisible())
        m_wasMaximized = isMaximized();
    hide();
}

void TForm1::ShowFromTray()
{
    if (isMinimized() || isHidden())
        m_wasMaximized ? showMaximized() : showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimizing hides to the tray where there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayAvailable() && isVisible()) {
        m_wasMaximized = windowState().testFlag(Qt::WindowMaximized);
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                hide();
        });
    }
}
