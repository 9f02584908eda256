#pragma once

#include <QObject>
#include <QString>

class BusyIndicator;
class QLabel;

// What the program is busy with, one thing at a time: a discovery scan, a file search or a manual check. It owns
// what the status bar says of it ("Scanning..." with a progress text, then "Finished" with the outcome) and the busy
// lamp; pages enable their Scan commands from Changed. A scheduled run does not make the program busy.
class Activity : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Idle,
        DiscoveryScan,
        FileSearch,
        ManualCheck,
    };

    Activity(QLabel* stateLabel, QLabel* progressLabel, BusyIndicator* lamp, QObject* parent = nullptr);

    Kind Current() const { return m_kind; }
    bool Busy() const { return m_kind != Kind::Idle; }

    // Starts `kind` when idle: "Scanning...", `progress` and the lamp. False, and nothing changed, when busy.
    bool Begin(Kind kind, const QString& progress = {});
    // The progress text of the running activity; ignored when idle.
    void SetProgress(const QString& text);
    // The end of the running activity: "Finished", `outcome`, the lamp stopping.
    void Finish(const QString& outcome);
    // Leaving a page clears a "Finished" line; a running activity keeps its line.
    void ClearFinished();

    QString StateText() const;
    QString ProgressText() const;
    BusyIndicator* Lamp() const { return m_lamp; }

Q_SIGNALS:
    void Changed(Activity::Kind kind);

private:
    QLabel* m_state;
    QLabel* m_progress;
    BusyIndicator* m_lamp;
    Kind m_kind = Kind::Idle;
    bool m_finished = false;
};
