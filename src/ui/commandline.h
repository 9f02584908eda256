#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, read before any window or lock exists, so that --help and --version work
// without a display and beside a running instance. Qt's own options (-platform, -style, -display, ...) are left to
// QApplication.
struct CommandLine
{
    bool run = true;
    // When not running: the status to end with and what to print.
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

CommandLine ParseCommandLine(const QStringList& arguments);

QString HelpText();
QString VersionText();
