#pragma once

#include <QString>
#include <QStringList>

// The commands without a window. `arguments` begins with the program's name, then the command.
bool IsCommand(const QStringList& arguments);
// Runs the command and gives the exit status: 0 done (for check: nothing new), 1 new files found, 2 an error,
// 130 stopped by Ctrl+C or SIGTERM.
int RunCommand(int argc, char** argv);

// What `ostrilo --help` says of the commands.
QString CommandsHelpText();
