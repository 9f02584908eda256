#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

class BusyIndicator;
class QLabel;
class QProgressBar;
class QTimer;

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

    // How far a sweep has come: addresses probed, of all. Read on the UI thread while the activity runs.
    struct Amount
    {
        qint64 done = 0;
        qint64 total = 0;
    };
    using AmountQuery = std::function<Amount()>;

    Activity(QLabel* stateLabel, QLabel* progressLabel, BusyIndicator* lamp, QObject* parent = nullptr);
    // The bar that shows the amount of a sweep while it runs, and the label that shows its time once it ended.
    void SetAmountDisplay(QProgressBar* bar, QLabel* elapsedLabel);

    Kind Current() const { return m_kind; }
    bool Busy() const { return m_kind != Kind::Idle; }

    // Starts `kind` when idle: "Scanning...", `progress` and the lamp. False, and nothing changed, when busy.
    bool Begin(Kind kind, const QString& progress = {});
    // The same for a sweep, whose amount shows in the bar until it ends, and its time after.
    bool Begin(Kind kind, const QString& progress, AmountQuery amount);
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
    void ShowAmount();

    QLabel* m_state;
    QLabel* m_progress;
    BusyIndicator* m_lamp;
    Kind m_kind = Kind::Idle;
    bool m_finished = false;
    QProgressBar* m_bar = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QTimer* m_amountTimer = nullptr;
    AmountQuery m_amount;
    QElapsedTimer m_elapsed;
};

// "0.4 s", "12 s", "3:07", "1:02:03": how long a sweep took.
QString ElapsedText(qint64 ms);
