#pragma once

#include "monitor/notifications.h"

#include <QDBusMessage>
#include <QString>
#include <QStringList>

// The desktop's notification server (org.freedesktop.Notifications), as the window's alert and the commands reach it.
namespace notifications {

inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A session bus is there and a notification server is registered on it.
bool ServerRuns();

// The Notify call of a notice: the program's name as its summary, `text` as its body (escaped for a server that
// reads markup, since a Title may hold "<" or "&"), the program's desktop entry, `actions` and `durationMs`.
QDBusMessage NoticeCall(const QString& text, bool markup, const QStringList& actions, int durationMs);

} // namespace notifications

namespace cli {

// The alert of a changed favorite as a desktop notification, where a session bus has a notification server;
// nothing elsewhere. No sound: a program without a window has no player of its own, and the notification server
// plays the desktop's.
class DesktopNotices : public NoticeSink
{
public:
    void PlayNoticeSound() override {}
    void ShowNoticeAlert(const QString& title, int groupPosition) override;
};

} // namespace cli
