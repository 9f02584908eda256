#pragma once

#include <QTimer>
#include <QWidget>

// The busy lamp of the status bar: blinks green (150 ms on, 150 ms off) while an operation runs. A stop request
// is seen after a whole on and off period, so the lamp always ends off.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    // A start while it blinks only withdraws a pending stop.
    void Start();
    void Stop();
    // The lamp off at once.
    void Cancel();

    bool Running() const { return m_timer.isActive(); }
    bool Lit() const { return m_lit; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Tick();
    void SetLit(bool lit);

    QTimer m_timer;
    bool m_lit = false;
    bool m_stopRequested = false;
};
