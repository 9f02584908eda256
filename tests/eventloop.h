#pragma once

// The event loop of a GoogleTest program whose code under test answers through queued signals.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <functional>

// The program's one application object, made at the first call.
inline QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "ostrilo-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Turns the event loop until `done` answers true; false when the time ran out first. Between events it looks
// again every few milliseconds, for conditions that other threads change without posting an event.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    App();
    const QDeadlineTimer deadline(timeoutMs);
    QTimer look;
    look.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
