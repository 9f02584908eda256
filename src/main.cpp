/*
 * Runs a command-line command when IsCommand accepts the arguments, otherwise the application.
 */
#include "cli/commands.h"
#include "ui/application.h"

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (IsCommand(arguments))
        return RunCommand(argc, argv);
    return RunApplication(argc, argv);
}
