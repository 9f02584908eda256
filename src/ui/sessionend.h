#pragma once

#include <QObject>

class QSocketNotifier;

// The end of the desktop session: SIGTERM (the way a session ends its programs) or the session manager's
// request to save. Either is reported once by `Ended` on the UI thread.
class SessionEnd : public QObject
{
    Q_OBJECT
public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

Q_SIGNALS:
    void Ended();

private:
    void Report();

    QSocketNotifier* m_notifier = nullptr;
    bool m_reported = false;
};
