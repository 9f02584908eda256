/*
 * Dispatches the commands that run without a window. A fixed table maps each name to its run
 * function. IsCommand tests the second argument against it, and RunCommand builds a core
 * application and passes the full argument list to the matching function.
 */
#include "cli/commands.h"

#include "cli/checkcommand.h"
#include "cli/scancommand.h"
#include "cli/searchcommand.h"
#include "cli/watchcommand.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

struct Command
{
    QString name;
    int (*run)(const QStringList& arguments);
};

// The only table of names; the help text in CommandsHelpText is written separately.
const Command kCommands[] = {
    {u"check"_s, RunCheckCommand},
    {u"scan"_s, RunScanCommand},
    {u"search"_s, RunSearchCommand},
    {u"watch"_s, RunWatchCommand},
};

} // namespace

bool IsCommand(const QStringList& arguments)
{
    // value(1) gives an empty string when no command was given, which matches no name.
    const QString first = arguments.value(1);
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&first](const Command& command) { return command.name == first; });
}

QString CommandsHelpText()
{
    return u"Commands, each with its own --help:\n"
           u"  check          run the due tasks now (or a named task or favorite), as the window does\n"
           u"  scan RANGE     sweep a range for hosts, their shared folders and FTP folders\n"
           u"  search RANGE MASKS\n"
           u"                 search the shared folders of a range for files by name\n"
           u"  watch          run the scheduled checks without a window, as a service of the session\n"_s;
}

int RunCommand(int argc, char** argv)
{
    // No window and no display: the core and the network only.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Ostrilo"_s);
    QCoreApplication::setApplicationVersion(u"2.2"_s);
    const QStringList arguments = QCoreApplication::arguments();
    for (const Command& command : kCommands) {
        if (command.name == arguments.value(1))
            return command.run(arguments);
    }
    // A name not in the table gives 2, the error status.
    return 2;
}
