/*
 * Restores the window's stored place and size at start and writes them back at exit as outer
 * bounds that include the frame. After a restore with stored bounds, an event filter on the window
 * waits for the window manager to report frame margins. It then shrinks the client size by those
 * margins once. Save adds the margins back, so the stored values stay outer ones.
 */
#include "ui/windowplacement.h"

#include "monitor/programstate.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The designed client area, kept when no position was stored.
constexpr int kDesignedWidth = 730;
constexpr int kDesignedHeight = 517;

} // namespace

WindowPlacement::WindowPlacement(QWidget& window, ProgramState& state)
    : QObject(&window), m_window(window), m_state(state)
{
    window.installEventFilter(this);
}

void WindowPlacement::Restore()
{
    const WindowPosition& pos = m_state.position;
    if (pos.HasBounds) {
        // The size is corrected for the frame once the window is shown.
        m_window.resize(qMax(pos.Width, 1), qMax(pos.Height, 1));
        m_window.move(pos.Left, pos.Top);
        m_pending = true;
    } else {
        m_window.resize(kDesignedWidth, kDesignedHeight);
        m_window.move(0, 0);
    }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || !m_pending)
        return false;
    if (event->type() == QEvent::Show) {
        // The frame may already be known at show. The 2 s timer ends the wait even if no frame is
        // ever reported.
        CorrectLoadedSize();
        // A window manager tells the frame only after it framed the window; give it a moment, then stop looking.
        QTimer::singleShot(2000, this, [this] { m_pending = false; });
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        CorrectLoadedSize();
    }
    return false;
}

void WindowPlacement::CorrectLoadedSize()
{
    if (!m_window.windowHandle() || !m_window.isVisible())
        return;
    const QMargins frame = m_window.windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    m_pending = false;
    const WindowPosition& pos = m_state.position;
    // Stored 800×600 with margins of 1 left, 30 top, 1 right and 1 bottom gives a client size of
    // 798×569.
    m_window.resize(qMax(pos.Width - frame.left() - frame.right(), 1),
                    qMax(pos.Height - frame.top() - frame.bottom(), 1));
}

void WindowPlacement::Save()
{
    // normalGeometry holds the restored bounds of a maximized or minimized window; when it is
    // invalid, the current geometry is used.
    const QRect normal = m_window.normalGeometry().isValid() ? m_window.normalGeometry() : m_window.geometry();
    const QMargins frame = m_window.windowHandle() ? m_window.windowHandle()->frameMargins() : QMargins();
    WindowPosition pos = m_state.position;
    pos.HasBounds = true;
    // A client x of 100 with a left margin of 1 stores Left 99, the frame's outer edge.
    pos.Left = normal.x() - frame.left();
    pos.Top = normal.y() - frame.top();
    pos.Width = normal.width() + frame.left() + frame.right();
    pos.Height = normal.height() + frame.top() + frame.bottom();
    m_state.position = pos;
    QString error;
    if (!SavePosition(pos, false, m_state.DataDir(), &error))
        qWarning("Window position not saved: %s", qUtf8Printable(error));
}
