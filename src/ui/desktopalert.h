#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The alert of a check that found new files: a desktop notification (org.freedesktop.Notifications) where a
// notification server runs, else a small frameless pop-up near the bottom-right corner of the screen. Each Show is
// a further alert; a click on any of them is MessageClick.
class DesktopAlert : public QObject
{
    Q_OBJECT
public:
    enum class Backend
    {
        Automatic, // the notification server when one runs, else the pop-up
        Notifications,
        PopUp,
    };

    explicit DesktopAlert(QObject* parent = nullptr);
    ~DesktopAlert() override;

    void SetBackend(Backend backend) { m_backend = backend; }
    // Whether a notification server owns its bus name now.
    static bool NotificationServerRuns();

    // Header "Ostrilo"; `durationMs` 0 keeps the alert until the user clicks or closes it.
    void Show(const QString& message, int durationMs);
    // Closes the alert that was clicked last.
    void CloseClicked();

    // The pop-ups on screen, oldest first.
    QList<QWidget*> PopUps() const;
    // The ids of the notifications the server shows for this alert, oldest first.
    QList<uint> Notifications() const { return m_notifications; }

Q_SIGNALS:
    void MessageClick();

private Q_SLOTS:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    void ShowNotification(const QString& message, int durationMs);
    void ShowPopUp(const QString& message, int durationMs);
    void PlacePopUps();

    Backend m_backend = Backend::Automatic;
    QList<QPointer<QWidget>> m_popUps;
    QList<uint> m_notifications;
    QPointer<QWidget> m_clickedPopUp;
    uint m_clickedNotification = 0;
    bool m_signalsConnected = false;
    int m_markup = -1; // whether the server reads markup in the body; -1 not asked yet
};
