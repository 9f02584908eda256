/*
 * Keeps the status bar in step with one activity at a time. Begin sets the labels and starts the
 * lamp, SetProgress changes text only while busy, Finish leaves a Finished line that ClearFinished
 * removes. With a bar from SetAmountDisplay, a sweep's amount query is polled by a timer into the
 * bar. When the sweep ends, the bar gives way to its elapsed time.
 */
#include "ui/activity.h"

#include "ui/busyindicator.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace Qt::StringLiterals;

Activity::Activity(QLabel* stateLabel, QLabel* progressLabel, BusyIndicator* lamp, QObject* parent)
    : QObject(parent), m_state(stateLabel), m_progress(progressLabel), m_lamp(lamp)
{
}

namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr int kAmountIntervalMs = 200;

} // namespace

// Both widgets start hidden, and the timer is only started for a sweep; Begin, Finish and
// ClearFinished test for these widgets before touching them.
void Activity::SetAmountDisplay(QProgressBar* bar, QLabel* elapsedLabel)
{
    m_bar = bar;
    m_elapsedLabel = elapsedLabel;
    m_bar->hide();
    m_elapsedLabel->hide();
    m_amountTimer = new QTimer(this);
    m_amountTimer->setInterval(kAmountIntervalMs);
    connect(m_amountTimer, &QTimer::timeout, this, &Activity::ShowAmount);
}

bool Activity::Begin(Kind kind, const QString& progress)
{
    return Begin(kind, progress, {});
}

bool Activity::Begin(Kind kind, const QString& progress, AmountQuery amount)
{
    // Kind::Idle is refused too, since beginning it would leave Busy() false while the labels say
    // Scanning.
    if (Busy() || kind == Kind::Idle)
        return false;
    m_kind = kind;
    m_finished = false;
    m_state->setText(u"Scanning..."_s);
    m_progress->setText(progress);
    m_lamp->Start();
    m_amount = std::move(amount);
    if (m_bar) {
        // A Took line from the previous sweep disappears when anything new begins.
        m_elapsedLabel->hide();
        if (m_amount) {
            m_elapsed.start();
            ShowAmount();
            m_bar->show();
            m_amountTimer->start();
        } else {
            m_bar->hide();
        }
    }
    Q_EMIT Changed(m_kind);
    return true;
}

void Activity::ShowAmount()
{
    if (!m_amount || !m_bar)
        return;
    const Amount amount = m_amount();
    // Negative totals count as zero and done is kept within total; done 3 of total 254 gives 3 *
    // 1000 / 254 = 11 per mille.
    const qint64 total = std::max<qint64>(amount.total, 0);
    const qint64 done = std::clamp<qint64>(amount.done, 0, total);
    // Per mille: a range may hold more addresses than the bar's int counts.
    m_bar->setRange(0, 1000);
    m_bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
    m_bar->setFormat(tr("%1 of %2").arg(done).arg(total));
    m_bar->setAccessibleDescription(tr("%1 of %2 addresses probed").arg(done).arg(total));
}

void Activity::SetProgress(const QString& text)
{
    if (Busy())
        m_progress->setText(text);
}

void Activity::Finish(const QString& outcome)
{
    if (!Busy())
        return;
    m_kind = Kind::Idle;
    m_finished = true;
    m_state->setText(u"Finished"_s);
    m_progress->setText(outcome);
    m_lamp->Stop();
    if (m_bar && m_amount) {
        m_amountTimer->stop();
        ShowAmount();
        m_bar->hide();
        // m_elapsed was started in Begin only when an amount was given, which is why this part is
        // guarded by m_amount.
        const qint64 ms = m_elapsed.elapsed();
        m_elapsedLabel->setText(tr("Took %1").arg(ElapsedText(ms)));
        m_elapsedLabel->setToolTip(tr("How long the last scan or search took"));
        m_elapsedLabel->show();
    }
    m_amount = {};
    Q_EMIT Changed(m_kind);
}

void Activity::ClearFinished()
{
    if (!m_finished)
        return;
    m_finished = false;
    m_state->clear();
    m_progress->clear();
    if (m_elapsedLabel)
        m_elapsedLabel->hide();
}

QString Activity::StateText() const
{
    return m_state->text();
}

QString Activity::ProgressText() const
{
    return m_progress->text();
}

QString ElapsedText(qint64 ms)
{
    // Worked values: 4321 gives 4.3 s, 42000 gives 42 s, 187000 gives 3:07, and 3723000 gives
    // 1:02:03, its minutes part padded to five characters.
    ms = std::max<qint64>(ms, 0);
    if (ms < 10'000)
        return QString::number(double(ms) / 1000.0, 'f', 1) + u" s"_s;
    const qint64 seconds = ms / 1000;
    if (seconds < 60)
        return QString::number(seconds) + u" s"_s;
    const QString minutesSeconds = u"%1:%2"_s.arg((seconds / 60) % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return minutesSeconds;
    return u"%1:%2"_s.arg(seconds / 3600).arg(minutesSeconds.rightJustified(5, u'0'));
}
