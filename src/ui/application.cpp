#include "ui/application.h"

#include "app/autostart.h"
#include "app/datadir.h"
#include "app/datalock.h"
#include "app/instance.h"
#include "monitor/programstate.h"
#include "platform/exitdeadline.h"
#include "platform/smbaccess.h"
#include "ui/commandline.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/seams.h"
#include "ui/sessionend.h"
#include "ui/startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

void SetApplicationIdentity()
{
    QApplication::setApplicationName(u"Ostrilo"_s);
    // No display name: X11 and Wayland title bars would append it to every caption ("About - Ostrilo").
    QApplication::setApplicationVersion(u"2.2"_s);
    QApplication::setDesktopFileName(QStringLiteral(OSTRILO_APP_ID));
}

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
    // The data folder has one writer: a watcher (or a check) that holds it is named, and the window does not start.
    const QString dataDir = SettleDataDir();
    DataFolderLock dataLock(dataDir);
    if (!dataLock.Take(DataFolderLock::Role::Window)) {
        const QString text = dataLock.Holder() + u" runs and owns the data folder\n"_s + dataDir +
                             u"\n\nOnly one of the window and the watcher can run on a data folder: end the other "
                             u"first (the watcher: systemctl --user stop ostrilo)."_s;
        std::fputs(("ostrilo: "_L1 + text + u'\n').toLocal8Bit().constData(), stderr);
        // Before the window exists, the box is the program's only window: it ends when the box is closed.
        QMessageBox box(QMessageBox::Critical, Seams::Caption, text, QMessageBox::Ok);
        box.exec();
        return 2;
    }
    SessionEnd sessionEnd;
    ProgramState state(dataDir);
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
