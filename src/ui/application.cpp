#include "ui/application.h"

#include "app/datadir.h"
#include "app/instance.h"
#include "monitor/programstate.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

using namespace Qt::StringLiterals;

int RunApplication(int argc, char** argv)
{
    // Before anything else: a second instance ends at once, silently, and never touches the data folder.
    InstanceLock instance;
    if (instance.AnotherInstanceRunning())
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Ostrilo"_s);
    QApplication::setApplicationDisplayName(u"Ostrilo"_s);

    ProgramState state(SettleDataDir());
    const QStringList errors = state.Load(QDateTime::currentDateTime());

    QMainWindow window;
    window.setObjectName(u"TForm1"_s);
    window.setWindowTitle(u"Ostrilo 2.2"_s);
    auto* placeholder = new QLabel(u"Ostrilo"_s, &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.resize(730, 517);
    window.move(0, 0);
    window.show();

    for (const QString& error : errors)
        QMessageBox::critical(&window, u"Ostrilo"_s, error);

    return QApplication::exec();
}
