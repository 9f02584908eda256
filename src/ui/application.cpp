#include "ui/application.h"

#include <QApplication>
#include <QMainWindow>

using namespace Qt::StringLiterals;

int RunApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Ostrilo"_s);
    QMainWindow window;
    window.setWindowTitle(u"Ostrilo 2.2"_s);
    window.show();
    return QApplication::exec();
}
