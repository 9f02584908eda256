/*
 * Builds the --help and --version texts and turns the argument list into a CommandLine that says
 * whether to go on running or what to print and with which status. QCommandLineParser learns the
 * two own options plus Qt's and X11's options, so these pass instead of being rejected. Any parse
 * error or positional argument ends with status 2 and a usage hint on standard error. Help is
 * checked before version.
 */
#include "ui/commandline.h"

#include "cli/commands.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

// QGuiApplication's and QApplication's options, and those of the X11 platform plugin: accepted here, so that a
// session manager's restart (-session) or a user's -style keeps working, and consumed by QApplication later.
const QStringList kQtOptionsWithValue = {
    u"platform"_s,    u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s, u"qwindowgeometry"_s,
    u"qwindowicon"_s, u"qwindowtitle"_s,       u"session"_s,       u"style"_s,  u"stylesheet"_s,
    u"display"_s,     u"geometry"_s,           u"name"_s,          u"title"_s,  u"visual"_s,
    u"ncols"_s,       u"qmljsdebugger"_s,
};
// Options without a value. Listing them keeps the parser from failing with an unknown-option error
// when one is given.
const QStringList kQtFlags = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s, u"cmap"_s};

} // namespace

QString HelpText()
{
    // Returned as standard output with status 0, since ParseCommandLine leaves exitCode at its
    // default. The commands' section from CommandsHelpText sits between the fixed head and tail.
    return u"Usage: ostrilo [OPTION]...\n"
           u"  or:  ostrilo COMMAND [ARGUMENT]...\n"
           u"Watch folders on SMB shares and FTP servers of the local network and tell when new files appear in\n"
           u"them; sweep address ranges for hosts, their shares and FTP folders; search shares for files.\n"
           u"\n"
           u"  -h, --help     display this help and exit\n"
           u"  -v, --version  output version information and exit\n"
           u"\n"_s +
           CommandsHelpText() +
           u"\n"
           u"Qt's standard options, such as -platform, -style and -display, are accepted.\n"
           u"Without a command the window opens; a second start while it runs ends at once.\n"
           u"The keyboard shortcuts and the data files are described in ostrilo(1).\n"_s;
}

QString VersionText()
{
    return u"ostrilo 2.2\n"
           u"Copyright (C) 2026 The Ostrilo developers.\n"
           u"License MIT: <https://opensource.org/licenses/MIT>.\n"
           u"This is free software: you are free to change and redistribute it.\n"
           u"There is NO WARRANTY, to the extent permitted by law.\n"_s;
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options have one dash and long names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption version(QStringList{u"v"_s, u"version"_s});
    parser.addOption(help);
    parser.addOption(version);
    // Each option with a value is declared with a value name, so "-style fusion" consumes "fusion"
    // instead of leaving it as a positional argument that would be refused below.
    for (const QString& name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(name, QString(), u"value"_s));
    for (const QString& name : kQtFlags)
        parser.addOption(QCommandLineOption(name));

    CommandLine result;
    // Fills result for a usage error with exit code 2 and a hint pointing to --help, then returns
    // a copy of it.
    const auto refuse = [&result](const QString& what) {
        result.run = false;
        result.exitCode = 2;
        result.standardError = u"ostrilo: "_s + what + u"\nTry 'ostrilo --help' for more information.\n"_s;
        return result;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // Any word not taken as an option or option value is refused, and only the first is named:
    // "ostrilo foo bar" reports 'foo'.
    if (!parser.positionalArguments().isEmpty())
        return refuse(u"unexpected argument '%1'"_s.arg(parser.positionalArguments().constFirst()));
    // Help wins when both are given, so "-h -v" prints only the help.
    if (parser.isSet(help)) {
        result.run = false;
        result.standardOutput = HelpText();
    } else if (parser.isSet(version)) {
        result.run = false;
        result.standardOutput = VersionText();
    }
    return result;
}
