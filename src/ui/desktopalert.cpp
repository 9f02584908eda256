/*
 * Shows new-file alerts as freedesktop notifications over the session bus, or as frameless pop-ups
 * stacked at the screen's bottom-right corner, and turns a click on either into MessageClick. The
 * notification path asks the server's capabilities once and caches whether the body takes markup.
 * It records the ids the server returns, which ActionInvoked and NotificationClosed keep current.
 * The pop-up path keeps QPointers to its pop-ups and restacks them whenever one is shown or
 * destroyed. CloseClicked acts on the alert clicked last: each click sets one target and clears
 * the other.
 */
#include "ui/desktopalert.h"

#include "cli/desktopnotices.h"
#include "ui/icons.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using notifications::kPath;
using notifications::kService;
const QString kHeader = u"Ostrilo"_s;

// The pop-up: the program's icon, the header in bold, the message and a close button. A click anywhere else on
// it is the alert click.
class AlertPopUp : public QFrame
{
public:
    // A tool window that stays on top without taking focus, so an alert does not pull the keyboard
    // from the current window. It deletes itself when closed.
    AlertPopUp(const QString& message, std::function<void()> clicked)
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          m_clicked(std::move(clicked))
    {
        setObjectName(u"AlertPopUp"_s);
        setAccessibleName(kHeader);
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFrameShape(QFrame::Box);
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(320);
        // The desktop's colours, light or dark, so the text stays readable.
        setStyleSheet(u"AlertPopUp { background: palette(window); border: 1px solid palette(highlight); }"_s);

        auto* icon = new QLabel(this);
        icon->setPixmap(ProgramIcon().pixmap(40, 40));
        icon->setAlignment(Qt::AlignTop);
        auto* header = new QLabel(kHeader, this);
        header->setObjectName(u"AlertHeader"_s);
        QFont bold = header->font();
        bold.setBold(true);
        bold.setPixelSize(14);
        header->setFont(bold);
        auto* text = new QLabel(message, this);
        text->setObjectName(u"AlertMessage"_s);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        auto* close = new QToolButton(this);
        close->setObjectName(u"AlertClose"_s);
        close->setAccessibleName(tr("Close"));
        close->setToolTip(tr("Close"));
        close->setAutoRaise(true);
        close->setText(u"\u2715"_s);
        connect(close, &QToolButton::clicked, this, &QWidget::close);

        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* top = new QHBoxLayout;
        top->addWidget(header, 1);
        top->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(top);
        column->addWidget(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 8, 12);
        row->setSpacing(12);
        row->addWidget(icon);
        row->addLayout(column, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a release inside the frame counts, so pressing and then dragging off the pop-up is
        // no click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

DesktopAlert::DesktopAlert(QObject* parent) : QObject(parent) {}

DesktopAlert::~DesktopAlert()
{
    // Pop-ups have no parent, so the alert deletes those still alive; ones already gone read as
    // null.
    for (const QPointer<QWidget>& popUp : std::as_const(m_popUps))
        delete popUp.data();
}

bool DesktopAlert::NotificationServerRuns()
{
    return notifications::ServerRuns();
}

void DesktopAlert::Show(const QString& message, int durationMs)
{
    // Automatic asks the bus at each Show, so a notification server started or stopped later is
    // noticed.
    const bool notifications =
        m_backend == Backend::Notifications || (m_backend == Backend::Automatic && NotificationServerRuns());
    if (notifications)
        ShowNotification(message, durationMs);
    else
        ShowPopUp(message, durationMs);
}

void DesktopAlert::ShowNotification(const QString& message, int durationMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The signal connections are made only on first use, so each slot is called once per signal.
    if (!m_signalsConnected) {
        bus.connect(kService, kPath, kService, u"ActionInvoked"_s, this, SLOT(ActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kService, u"NotificationClosed"_s, this, SLOT(NotificationClosed(uint, uint)));
        m_signalsConnected = true;
    }
    auto notify = [this, message, durationMs] {
        const QDBusMessage call =
            notifications::NoticeCall(message, m_markup == 1, QStringList{u"default"_s, tr("Show")}, durationMs);
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            // Only accepted notifications are tracked, so a failed call leaves no id behind.
            if (!reply.isError())
                m_notifications.append(reply.value());
            w->deleteLater();
        });
    };
    // Once the markup answer is cached, the notice is sent at once. Otherwise the first one waits
    // for GetCapabilities, and an error there counts as no markup.
    if (m_markup >= 0) {
        notify();
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kService, u"GetCapabilities"_s);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notify](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        m_markup = !reply.isError() && reply.value().contains(u"body-markup"_s) ? 1 : 0;
        w->deleteLater();
        notify();
    });
}

void DesktopAlert::ActionInvoked(uint id, const QString& action)
{
    // Ids of notifications not tracked here, and actions other than "default", are ignored.
    if (!m_notifications.contains(id) || action != u"default"_s)
        return;
    m_clickedNotification = id;
    // Clearing the pop-up makes CloseClicked close only this notification.
    m_clickedPopUp = nullptr;
    Q_EMIT MessageClick();
}

void DesktopAlert::NotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_notifications.removeAll(id);
}

void DesktopAlert::ShowPopUp(const QString& message, int durationMs)
{
    // The click callback needs the pop-up, which does not exist yet when the lambda is built, so
    // the shared QPointer is filled right after construction.
    auto self = std::make_shared<QPointer<QWidget>>();
    auto* popUp = new AlertPopUp(message, [this, self] {
        m_clickedPopUp = *self;
        m_clickedNotification = 0;
        Q_EMIT MessageClick();
    });
    *self = popUp;
    m_popUps.removeAll(nullptr);
    m_popUps.append(popUp);
    // The ones left close up the gap.
    connect(popUp, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &DesktopAlert::PlacePopUps); });
    // The timer is a child of the pop-up and dies with it. A duration of 0 or less leaves the
    // pop-up until it is clicked or closed.
    if (durationMs > 0) {
        auto* closeTimer = new QTimer(popUp);
        closeTimer->setObjectName(u"AlertCloseTimer"_s);
        closeTimer->setSingleShot(true);
        connect(closeTimer, &QTimer::timeout, popUp, &QWidget::close);
        closeTimer->start(durationMs);
    }
    popUp->show();
    PlacePopUps();
}

void DesktopAlert::CloseClicked()
{
    // The QPointer is null if that pop-up was already closed and deleted.
    if (m_clickedPopUp) {
        m_clickedPopUp->close();
        m_clickedPopUp = nullptr;
    }
    if (m_clickedNotification != 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, u"CloseNotification"_s);
        call << QVariant::fromValue(m_clickedNotification);
        QDBusConnection::sessionBus().asyncCall(call);
        m_notifications.removeAll(m_clickedNotification);
        m_clickedNotification = 0;
    }
}

QList<QWidget*> DesktopAlert::PopUps() const
{
    QList<QWidget*> open;
    for (const QPointer<QWidget>& popUp : m_popUps) {
        if (popUp && popUp->isVisible())
            open.append(popUp);
    }
    return open;
}

void DesktopAlert::PlacePopUps()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Stacks upward on the primary screen's available area, with 12 px margins and 8 px gaps,
    // oldest lowest. With a bottom at 1040 and pop-ups 80 and 100 high, the first top is
    // 1028-80=948 and the second is 940-100=840.
    int bottom = area.bottom() - 12;
    for (QWidget* popUp : PopUps()) {
        popUp->adjustSize();
        const QSize size = popUp->size();
        popUp->move(area.right() - 12 - size.width(), bottom - size.height());
        bottom -= size.height() + 8;
    }
}
