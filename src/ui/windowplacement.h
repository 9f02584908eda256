#pragma once

#include <QObject>

class ProgramState;
class QWidget;

// The window's place and size as the data folder keeps them: restored at start, stored at exit. The stored size
// is the outer one, with the frame, which a window manager tells only once it framed the window.
class WindowPlacement : public QObject
{
public:
    WindowPlacement(QWidget& window, ProgramState& state);

    // The loaded place and size, or the designed size at the corner when none was stored.
    void Restore();
    // The restored window's bounds (also when it is maximized or minimized) into the state's position, which is
    // then written to the position file.
    void Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CorrectLoadedSize();

    QWidget& m_window;
    ProgramState& m_state;
    bool m_pending = false;
};
