// The tray icon, its menu and the hiding to and showing from the tray.
#include "ui/traycontrol.h"

#include "favorites/traymenu.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/pages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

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

// TrayControl is a child of the window and ends with it; the menu, the actions and the icon are
// also parented to the window.
TrayControl::TrayControl(QWidget& window, ProgramState& state) : QObject(&window), m_window(window), m_state(state)
{
    m_menu = new QMenu(&window);
    m_menu->setObjectName(u"trayMenu"_s);
    m_menu->setAccessibleName(u"Ostrilo"_s);
    // The open and exit actions are made once; RebuildMenu adds these same objects again after
    // each clear.
    m_open = Pages::MakeAction(&window, u"trayOpenAction"_s, u"&Open"_s, QIcon(), tr("Show the Ostrilo window"));
    m_exit = Pages::MakeAction(&window, u"trayExitAction"_s, u"E&xit"_s,
                               ThemeIcon(u"application-exit"_s, QStyle::SP_DialogCloseButton), tr("End Ostrilo"));
    connect(m_open, &QAction::triggered, this, &TrayControl::ShowWindow);
    connect(m_exit, &QAction::triggered, this, &TrayControl::exitRequested);

    m_icon = new QSystemTrayIcon(ProgramIcon(), &window);
    m_icon->setObjectName(u"trayIcon"_s);
    m_icon->setToolTip(u"Ostrilo"_s);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { Activated(int(reason)); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon->show();
        return;
    }
    // A session's autostart may come before its panel: look for a tray for a while.
    auto* watch = new QTimer(this);
    // The timer ticks every 3 s for at most 40 ticks (about 120 s). It deletes itself once the
    // icon is visible or the tries run out, and a tray that never comes leaves the icon hidden.
    watch->setInterval(3000);
    connect(watch, &QTimer::timeout, this, [this, watch, tries = 0]() mutable {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            m_icon->show();
        if (m_icon->isVisible() || ++tries >= 40)
            watch->deleteLater();
    });
    watch->start();
}

void TrayControl::RebuildMenu()
{
    m_menu->clear();
    // Submenus are children of the menu; the old ones go with their items.
    const QList<QMenu*> old = m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    for (QMenu* menu : old)
        menu->deleteLater();

    const QIcon groupIcon = ThemeIcon(u"folder"_s, QStyle::SP_DirIcon);
    const QIcon favoriteIcon = ThemeIcon(u"folder-remote"_s, QStyle::SP_DriveNetIcon);
    const std::vector<TrayMenuItem> model = BuildTrayMenuModel(m_state.Groups);
    for (const TrayMenuItem& item : model) {
        switch (item.kind) {
        case TrayMenuItem::Kind::Open:
            m_menu->addAction(m_open);
            break;
        case TrayMenuItem::Kind::Separator:
            m_menu->addSeparator();
            break;
        case TrayMenuItem::Kind::Exit:
            m_menu->addAction(m_exit);
            break;
        case TrayMenuItem::Kind::Favorite:
            break;
        case TrayMenuItem::Kind::Group: {
            // The group caption is escaped like a Title, so "A&B" shows both letters; the
            // accessible name keeps the raw caption.
            QMenu* submenu = m_menu->addMenu(groupIcon, QString(item.caption).replace(u'&', u"&&"_s));
            submenu->setObjectName(u"TrayGroup%1"_s.arg(item.group));
            submenu->setAccessibleName(item.caption);
            for (const TrayMenuItem& child : item.children) {
                // "&" in a Title is a letter of the Title, not a mnemonic.
                QAction* action = submenu->addAction(favoriteIcon, QString(child.caption).replace(u'&', u"&&"_s));
                action->setToolTip(child.caption);
                // The favorite id rides on the action's data, but the click goes through the
                // captured copy of child, which outlives the local model.
                action->setData(QVariant::fromValue(child.favoriteId));
                connect(action, &QAction::triggered, this, [this, child] { FavoriteClicked(child); });
            }
            break;
        }
        }
    }
}

void TrayControl::FavoriteClicked(const TrayMenuItem& item)
{
    // The item is looked up in the groups at click time; when no favorite comes back, nothing is
    // emitted.
    const std::optional<Favorite> favorite = TrayMenuFavorite(m_state.Groups, item);
    if (!favorite)
        return;
    // The window is not touched here: the folder and the failure text go out through
    // favoriteChosen for a receiver to open.
    Q_EMIT favoriteChosen(favorite->Folder(), u"Folder \""_s + favorite->Title + u"\" is not accessible"_s);
}

void TrayControl::Activated(int reason)
{
    // DoubleClick always shows the window. Trigger does so only on a StatusNotifierItem tray,
    // checked at each click. Other reasons are ignored.
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::DoubleClick:
        ShowWindow();
        break;
    case QSystemTrayIcon::Trigger:
        if (StatusNotifierTray())
            ShowWindow();
        break;
    default:
        break;
    }
}

void TrayControl::SetAvailable(std::optional<bool> available)
{
    m_available = available;
}

bool TrayControl::Available() const
{
    // Without an override, each call asks the desktop again, so the answer follows a tray that
    // comes or goes.
    return m_available ? *m_available : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayControl::HideWindow()
{
    if (!Available()) {
        // Nothing would bring a hidden window back: it goes to the task bar instead.
        if (m_window.isVisible() && !m_window.isMinimized())
            m_window.showMinimized();
        return;
    }
    // A hidden window keeps the earlier record, so hiding twice does not lose a maximized state.
    if (m_window.isVisible())
        m_wasMaximized = m_window.isMaximized();
    m_window.hide();
}

void TrayControl::ShowWindow()
{
    // This restores the state recorded on the way to the tray: a window that was maximized before
    // minimizing comes back maximized.
    if (m_window.isMinimized() || m_window.isHidden())
        m_wasMaximized ? m_window.showMaximized() : m_window.showNormal();
    else
        m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void TrayControl::WindowMinimized()
{
    // Nothing happens unless the window is minimized, a tray exists and the window is still
    // visible, so a window already hidden is left alone.
    if (!m_window.isMinimized() || !Available() || !m_window.isVisible())
        return;
    m_wasMaximized = m_window.windowState().testFlag(Qt::WindowMaximized);
    // The hide waits one event loop turn and checks both conditions again, so a window restored
    // before then is not hidden.
    QTimer::singleShot(0, this, [this] {
        if (m_window.isMinimized() && m_window.isVisible())
            m_window.hide();
    });
}

void TrayControl::RemoveIcon()
{
    m_icon->hide();
}
