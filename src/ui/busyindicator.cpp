/*
 * Blinks a lamp while busy: a 150 ms timer alternates lit and unlit, and Stop only marks a request
 * that Tick honours at the end of a whole period, so the lamp always ends unlit after a complete
 * blink; Cancel stops and darkens it at once.
 */
#include "ui/busyindicator.h"

#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(150);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BusyIndicator::Tick);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BusyIndicator::Start()
{
    // Clearing a pending stop lets a Start that follows Stop within the same period keep blinking
    // without restarting the timer.
    m_stopRequested = false;
    if (m_timer.isActive())
        return;
    SetLit(true);
    m_timer.start();
}

void BusyIndicator::Stop()
{
    if (m_timer.isActive())
        m_stopRequested = true;
}

void BusyIndicator::Cancel()
{
    m_timer.stop();
    m_stopRequested = false;
    SetLit(false);
}

void BusyIndicator::Tick()
{
    if (m_lit) {
        SetLit(false);
        return;
    }
    // The end of a whole period: only here a stop takes effect.
    if (m_stopRequested) {
        m_timer.stop();
        m_stopRequested = false;
        return;
    }
    SetLit(true);
}

void BusyIndicator::SetLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

QSize BusyIndicator::sizeHint() const
{
    return {22, 16};
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter leaves a 2-pixel margin beside the shorter edge; at the 22x16 hint it is 12,
    // placed 5 pixels in from the left and 2 from the top.
    const qreal d = qMin(width(), height()) - 4;
    const QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
    // Off, the lamp is drawn between the background and the text colour, so it shows on light and dark themes.
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    // mix(share) moves from the window colour toward the text colour; share 0.3 lies 30% of the
    // way.
    const auto mix = [&](qreal share) {
        return QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * share,
                                window.greenF() + (text.greenF() - window.greenF()) * share,
                                window.blueF() + (text.blueF() - window.blueF()) * share);
    };
    const QColor base = m_lit ? QColor(0x2e, 0xc2, 0x4a) : mix(0.3);
    QRadialGradient g(r.center() - QPointF(d / 5, d / 5), d * 0.7);
    g.setColorAt(0, m_lit ? base.lighter(160) : mix(0.15));
    g.setColorAt(1, base);
    p.setBrush(g);
    p.setPen(QPen(mix(0.6), 1));
    p.drawEllipse(r);
}
