#include "ui/application.h"

#include "app/datadir.h"
#include "app/instance.h"
#include "monitor/programstate.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/properties.h"
#include "ui/seams.h"
#include "ui/sessionend.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

using namespace Qt::StringLiterals;

void SetApplicationIdentity()
{
    QApplication::setApplicationName(u"Ostrilo"_s);
    // No display name: X11 and Wayland title bars would append it to every caption ("About - Ostrilo").
    QApplication::setApplicationVersion(u"2.2"_s);
    QApplication::setDesktopFileName(u"ostrilo"_s);
}

int RunApplication(int argc, char** argv)
{
    // Before anything else: a second instance ends at once, silently, and never touches the data folder.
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

    SessionEnd sessionEnd;
    ProgramState state(SettleDataDir());
    const QStringList errors = state.Load(QDateTime::currentDateTime());

    TForm1 form(&state);
    TForm2 properties(&form);
    form.SetForm2(&properties);
    QObject::connect(&properties, &TForm2::Hidden, &form, &TForm1::BuildTrayMenu);
    QObject::connect(&form, &TForm1::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&sessionEnd, &SessionEnd::Ended, &form, &TForm1::EndSession);
    form.show();

    // The error boxes come once the window is up, so the user sees what the message is about.
    QTimer::singleShot(0, &form, [&form, errors] {
        for (const QString& error : errors)
            Seams::Critical(&form, error);
    });

    return QApplication::exec();
}
