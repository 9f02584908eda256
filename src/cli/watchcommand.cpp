/*
 * Implements the watch command. It takes the data folder lock as watcher for the whole run, builds
 * the monitoring, and logs load errors and a summary line. It then drives the scheduler from a
 * one-second timer until a signal or a quit ends the event loop. Scheduler results and errors
 * reach standard error through Log, whose lines carry journal priority prefixes when
 * JOURNAL_STREAM is set.
 */
#include "cli/watchcommand.h"

#include "app/datadir.h"
#include "app/datalock.h"
#include "cli/commandrun.h"
#include "cli/monitoring.h"
#include "favorites/mylistview.h"
#include "platform/exitdeadline.h"

#include <QSet>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString WatchHelp()
{
    return u"Usage: ostrilo watch\n"
           u"Run the scheduled checks without a window until ended (SIGTERM, Ctrl+C): each task when it is due,\n"
           u"with the history, e-mails and desktop notifications the window would give. Each run is logged to\n"
           u"standard error. Only one of the window and the watcher runs on a data folder.\n"
           u"As a service of your session: systemctl --user enable --now ostrilo\n"
           u"\n"
           u"  -h, --help       display this help and exit\n"_s;
}

// What the watcher has to do, said once at its start: a watcher with nothing scheduled is most likely a mistake.
QString WatchingText(const ProgramState& state)
{
    QSet<QString> scheduled;
    for (int i = 0; i < state.Tasks.Count(); ++i) {
        // Any task whose NextCheck is not "Manually" counts as scheduled.
        if (state.Tasks.At(i).NextCheck != u"Manually"_s)
            scheduled.insert(state.Tasks.At(i).Name);
    }
    int favorites = 0;
    QSet<QString> used;
    // Counts favorites in every group whose task is scheduled; a group without a view adds none.
    // used holds the distinct scheduled tasks that have a favorite, so a scheduled task with no
    // favorite is not counted.
    for (int g = 0; g < state.Groups.Count(); ++g) {
        const TMyListView* view = state.Groups.GroupViewAt(g);
        for (const Favorite& favorite : view ? view->Items() : QList<Favorite>{}) {
            if (scheduled.contains(favorite.TaskName())) {
                ++favorites;
                used.insert(favorite.TaskName());
            }
        }
    }
    return u"Watching %1 favorite(s) on %2 scheduled task(s) in %3"_s.arg(favorites)
        .arg(used.size())
        .arg(state.DataDir());
}

void Log(const QString& text, bool error = false)
{
    // Read once, at the first log call.
    static const bool journal = !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
    std::fputs(LogLine(text, error, journal).toLocal8Bit().constData(), stderr);
    // Flushed after every line so each one is out even if the process ends right after it.
    std::fflush(stderr);
}

} // namespace

QString LogLine(const QString& text, bool error, bool journal)
{
    // Every line of a text of several lines gets the prefix: the journal takes each line as an entry.
    const QString prefix = journal ? (error ? u"<3>"_s : u"<6>"_s) : error ? u"error: "_s : QString();
    QString out;
    for (const QString& line : text.split(u'\n'))
        out += prefix + line + u'\n';
    return out;
}

int RunWatchCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    parser.addOptions({help});
    if (!cli::Parse(parser, arguments, u"watch"_s))
        return cli::kError;
    if (parser.isSet(help)) {
        cli::Out(WatchHelp());
        return cli::kDone;
    }
    // More than one positional means something beyond the command word.
    if (parser.positionalArguments().size() > 1)
        return cli::Fail(u"watch takes no arguments\nTry 'ostrilo watch --help' for more information."_s);

    const QString dataDir = SettleDataDir();
    // The lock lives until the function returns, so the watcher holds the folder for the whole
    // run.
    DataFolderLock lock(dataDir);
    if (!lock.Take(DataFolderLock::Role::Watcher))
        return cli::Fail(cli::OwnedBy(lock.Holder()) + u"; only one of the window and the watcher runs on it"_s);
    cli::StopOnSignals();
    ExitDeadline exitDeadline;
    cli::Monitoring monitoring(dataDir);
    for (const QString& error : std::as_const(monitoring.loadErrors))
        Log(error, true);
    Scheduler& scheduler = *monitoring.scheduler;
    QObject::connect(&scheduler, &Scheduler::runRecorded, [](quint64, const QStringList& notices) {
        // A run's notices form one entry: the first as it is, the rest on lines indented by two
        // spaces. Log then prefixes each of those lines.
        QString entry = notices.value(0);
        for (qsizetype i = 1; i < notices.size(); ++i)
            entry += u"\n  "_s + notices.at(i);
        Log(entry);
    });
    QObject::connect(&scheduler, &Scheduler::runError, [](const QString& text) { Log(text, true); });

    QTimer tick;
    // The scheduler is the context object, so the tick runs in its thread, and the connection ends
    // if it is destroyed.
    QObject::connect(&tick, &QTimer::timeout, &scheduler, [&scheduler] { scheduler.schedulerTick(); });
    // When the scheduler reports that its timer stopped, no further ticks come, but the loop keeps
    // running until a stop.
    QObject::connect(&scheduler, &Scheduler::schedulerTimerStopped, &tick, &QTimer::stop);
    Log(WatchingText(monitoring.state));
    tick.start(1000);
    // The first tick at once: a task that was due while nothing watched runs now.
    QTimer::singleShot(0, &scheduler, [&scheduler] { scheduler.schedulerTick(); });
    monitoring.RunUntilQuitOrStopped();
    Log(u"Stopped"_s);
    exitDeadline.Arm(cli::kDone);
    return cli::kDone;
}
