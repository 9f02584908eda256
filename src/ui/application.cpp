#include "ui/application.h"

#include "app/autostart.h"
#include "app/datadir.h"
#include "app/instance.h"
#include "monitor/programstate.h"
#include "platform/deadlines.h"
#include "platform/smbaccess.h"
#include "ui/commandline.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/seams.h"
#include "ui/sessionend.h"
#include "ui/startup.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

void SetApplicationIdentity()
{
    QApplication::setApplicationName(u"Ostrilo"_s);
    // No display name: X11 and Wayland title bars would append it to every caption ("About - Ostrilo").
    QApplication::setApplicationVersion(u"2.2"_s);
    QApplication::setDesktopFileName(QStringLiteral(OSTRILO_APP_ID));
}

namespace {

// Bounds the end of the program, whatever its threads wait for: once armed they get a grace to stop by
// themselves (they were told to), then the SMB workers are killed, which ends every wait on them, and at last the
// process ends without waiting further. Data files are written to a temporary file and renamed, so an end here
// leaves none torn; the instance lock of a process that is gone is taken over by the next start.
class ExitDeadline
{
public:
    ExitDeadline() = default;
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;

    ~ExitDeadline()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void Arm(int code)
    {
        thread_ = std::thread([this, code] {
            std::unique_lock lock(mutex_);
            const auto start = std::chrono::steady_clock::now();
            if (ended_.wait_until(lock, start + std::chrono::milliseconds(deadlines::kExitGraceMs),
                                  [this] { return done_; }))
                return;
            SmbShareAccess::KillAllWorkers();
            if (ended_.wait_until(lock, start + std::chrono::milliseconds(deadlines::kExitMs),
                                  [this] { return done_; }))
                return;
            std::fflush(nullptr);
            _exit(code);
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

int RunApplication(int argc, char** argv)
{
    // --help and --version answer without a display and beside a running instance.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.run) {
        std::fputs(commandLine.standardOutput.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.standardError.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }

    // Then: a second instance ends at once, silently, and never touches the data folder.
    InstanceLock instance;
    if (instance.AnotherInstanceRunning())
        return 0;

    QApplication app(argc, argv);
    SetApplicationIdentity();
    // The window lives on in the tray; only Exit or the session's end ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Without a desktop that chooses a style, Fusion looks the same everywhere.
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE") && qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP"))
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    ChooseFallbackIconTheme();
    QApplication::setWindowIcon(ProgramIcon());

    // Before everything that may wait at its end, so that it is destroyed after them.
    ExitDeadline exitDeadline;
    SessionEnd sessionEnd;
    ProgramState state(SettleDataDir());
    QStringList errors = state.Load(QDateTime::currentDateTime());
    // Installed after autostart was set from the build folder, or the reverse: the entry starts this program.
    if (QString error; state.settings.StartWithWindows &&
                       !FollowRunEntry(QCoreApplication::applicationFilePath(), DefaultConfigHome(), &error))
        errors.append(error);

    ProgramWindows windows = MakeProgramWindows(&state, {});
    MainWindow& form = *windows.window;
    QObject::connect(&form, &MainWindow::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&sessionEnd, &SessionEnd::Ended, &form, &MainWindow::EndSession);
    form.show();

    // The error boxes come once the window is up, so the user sees what the message is about.
    QTimer::singleShot(0, &form, [&form, errors] {
        for (const QString& error : errors)
            Seams::Critical(&form, error);
    });

    const int code = QApplication::exec();
    exitDeadline.Arm(code);
    return code;
}
