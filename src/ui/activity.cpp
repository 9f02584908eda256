#include "ui/activity.h"

#include "ui/busyindicator.h"

#include <QLabel>

using namespace Qt::StringLiterals;

Activity::Activity(QLabel* stateLabel, QLabel* progressLabel, BusyIndicator* lamp, QObject* parent)
    : QObject(parent), m_state(stateLabel), m_progress(progressLabel), m_lamp(lamp)
{
}

bool Activity::Begin(Kind kind, const QString& progress)
{
    if (Busy() || kind == Kind::Idle)
        return false;
    m_kind = kind;
    m_finished = false;
    m_state->setText(u"Scanning..."_s);
    m_progress->setText(progress);
    m_lamp->Start();
    Q_EMIT Changed(m_kind);
    return true;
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
    Q_EMIT Changed(m_kind);
}

void Activity::ClearFinished()
{
    if (!m_finished)
        return;
    m_finished = false;
    m_state->clear();
    m_progress->clear();
}

QString Activity::StateText() const
{
    return m_state->text();
}

QString Activity::ProgressText() const
{
    return m_progress->text();
}
