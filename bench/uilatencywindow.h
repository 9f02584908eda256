#pragma once

// The window of the UI-latency benchmark as the program starts it, and the measure of the UI thread's longest
// stall while it takes in a result.
#include "app/datadir.h"
#include "monitor/programstate.h"
#include "ui/activity.h"
#include "ui/mainwindow.h"
#include "ui/seams.h"
#include "ui/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace uilatency {

using namespace Qt::StringLiterals;

constexpr int kTickMs = 10;
constexpr int kGoalMs = 50;
constexpr int kBoundMs = 120'000;
// Measured on after the end, so that the layout and paint of what was added last count too.
constexpr int kTailMs = 300;

struct Measure
{
    double stallMs = 0;
    qint64 wallMs = 0;
};

// The window as the program starts it, on fresh user folders and a fresh data folder; the seams in test mode so
// nothing modal can block the run (a message would show up in Seams::Testing::Messages()).
class Window
{
public:
    bool SetUp()
    {
        if (!m_dir.isValid())
            return false;
        for (const char* name : {"appdata", "run", "config"}) {
            if (!QDir(m_dir.path()).mkpath(QString::fromLatin1(name)))
                return false;
        }
        // The runtime folder must be the owner's alone, or Qt complains.
        if (!QFile::setPermissions(m_dir.path() + u"/run"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        qputenv("APPDATA", (m_dir.path() + u"/appdata"_s).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (m_dir.path() + u"/run"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + u"/config"_s).toUtf8());
        m_dataDir = SettleDataDir();
        Seams::Testing::Enable();
        return !m_dataDir.isEmpty();
    }
    ~Window()
    {
        m_windows = {};
        m_state.reset();
        Seams::Testing::Disable();
    }

    const QString& DataDir() const { return m_dataDir; }
    bool WriteDataFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_dataDir + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    MainWindow& Start(const NetworkServices& services)
    {
        m_state = std::make_unique<ProgramState>(m_dataDir);
        m_state->Load(QDateTime::currentDateTime());
        m_windows = MakeProgramWindows(m_state.get(), services, false);
        m_state->settings.NotifySound = false;
        m_windows.window->show();
        return *m_windows.window;
    }
    MainWindow& Form() const { return *m_windows.window; }

    template <typename T> T* Find(const QString& name) const
    {
        T* child = m_windows.window->findChild<T*>(name);
        if (!child)
            std::fprintf(stderr, "uilatency: no %s named %s\n", T::staticMetaObject.className(), qPrintable(name));
        return child;
    }

private:
    QTemporaryDir m_dir;
    QString m_dataDir;
    std::unique_ptr<ProgramState> m_state;
    ProgramWindows m_windows;
};

// Lets the window settle (first layout and paint) before a measurement.
inline void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Triggers `act` on the UI thread and records the lateness of a 10 ms timer until `done` holds and kTailMs more
// have passed. `done` is asked at every tick, so it must be cheap. None when kBoundMs ran out first.
inline std::optional<Measure> MeasureStall(const std::function<void()>& act, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickMs);
    QElapsedTimer clock;
    qint64 previous = 0;
    qint64 worst = 0;
    qint64 doneAt = -1;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - previous - qint64(kTickMs) * 1'000'000);
        previous = now;
        if (doneAt < 0 && done())
            doneAt = now;
        if (doneAt >= 0 && now - doneAt >= qint64(kTailMs) * 1'000'000)
            loop.quit();
    });
    bool timedOut = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        bound.start(kBoundMs);
        clock.start();
        ticker.start();
        act();
    });
    loop.exec();
    if (timedOut || doneAt < 0)
        return std::nullopt;
    return Measure{double(worst) / 1e6, doneAt / 1'000'000};
}

inline bool Finished(MainWindow& form)
{
    return !form.CurrentActivity().Busy() && form.CurrentActivity().StateText() == u"Finished"_s;
}

inline int CountNodes(const QTreeWidgetItem* item)
{
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i)
        count += CountNodes(item->child(i));
    return count;
}

inline bool NoMessages()
{
    const QList<Seams::Testing::Message> messages = Seams::Testing::Messages();
    for (const Seams::Testing::Message& message : messages)
        std::fprintf(stderr, "uilatency: the window said: %s\n", qPrintable(message.text));
    return messages.isEmpty();
}

} // namespace uilatency
