/*
 * Runs the check command. It parses the options, takes the data-folder lock, loads the program
 * state through cli::Monitoring, and resolves every --task and --favorite into a queue of planned
 * runs before anything starts. Scheduler signals are connected to collect the favorite reports and
 * the ids of the started tasks, and to print each history entry. Runs then start one at a time:
 * each runFinished queues the next start behind the run's own end steps, and the event loop quits
 * when none is left. The exit status is derived from the stop, any errors and the reports.
 */
#include "cli/checkcommand.h"

#include "app/datadir.h"
#include "app/datalock.h"
#include "cli/commandrun.h"
#include "cli/monitoring.h"
#include "discovery/reachability.h"
#include "favorites/mylistview.h"
#include "platform/exitdeadline.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <deque>

using namespace Qt::StringLiterals;

namespace {

QString CheckHelp()
{
    return u"Usage: ostrilo check [OPTION]...\n"
           u"Run the tasks that are due, as the window does: check their favorites, record the history, send the\n"
           u"notice e-mails and desktop notifications. Prints each run's history entry.\n"
           u"Exit status: 0 nothing new, 1 new files found, 2 an error (a host not found, a folder not accessible,\n"
           u"an e-mail not sent, a bad argument).\n"
           u"\n"
           u"      --task NAME        run this task now, due or not (may be repeated)\n"
           u"      --favorite TITLE   check the favorites with this title now (may be repeated)\n"
           u"      --json             print one JSON object per favorite instead\n"
           u"  -h, --help             display this help and exit\n"_s;
}

QString ResultText(const FavoriteReport& report)
{
    // A skipped favorite reads "not checked" whatever its outcome field holds.
    if (report.skipped)
        return u"not checked"_s;
    switch (report.outcome) {
    case CheckOutcome::HostDown:
        return u"host not found"_s;
    case CheckOutcome::NotAccessible:
        return u"not accessible"_s;
    case CheckOutcome::NotChanged:
        return u"not changed"_s;
    case CheckOutcome::Changed:
        return u"changed"_s;
    }
    // Reached only for a value outside the listed outcomes, which then shows as an empty result.
    return {};
}

bool IsFailure(const FavoriteReport& report)
{
    // A Changed outcome still counts as a failure when its notice mail was not sent.
    return report.skipped || report.outcome == CheckOutcome::HostDown ||
           report.outcome == CheckOutcome::NotAccessible || !report.mailError.isEmpty();
}

// One run to start: a task, or some favorites of one task.
struct Planned
{
    quint64 taskId = 0;
    QString taskName;
    // When this is empty the whole task runs; otherwise only these favorite ids of the task run.
    QList<quint64> favorites;
};

} // namespace

QString CheckReportsJson(const QList<FavoriteReport>& reports)
{
    QJsonArray array;
    for (const FavoriteReport& report : reports) {
        QJsonObject object{
            {u"title"_s, report.title},        {u"group"_s, report.group},
            {u"task"_s, report.task},          {u"folder"_s, report.folder},
            {u"result"_s, ResultText(report)}, {u"newFiles"_s, QJsonArray::fromStringList(report.newFiles)}};
        // mailError appears only when non-empty, whereas newFiles is always present, possibly as
        // an empty array.
        if (!report.mailError.isEmpty())
            object.insert(u"mailError"_s, report.mailError);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

int RunCheckCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption task(u"task"_s, {}, u"NAME"_s), favorite(u"favorite"_s, {}, u"TITLE"_s);
    const QCommandLineOption json(u"json"_s);
    parser.addOptions({help, task, favorite, json});
    // On failure Parse has already printed the reason and the hint.
    if (!cli::Parse(parser, arguments, u"check"_s))
        return cli::kError;
    if (parser.isSet(help)) {
        cli::Out(CheckHelp());
        return cli::kDone;
    }
    // The command's name stays as the first positional argument, so more than one means something
    // extra was given.
    if (parser.positionalArguments().size() > 1)
        return cli::Fail(
            u"check takes no arguments but its options\nTry 'ostrilo check --help' for more information."_s);
    if (parser.isSet(task) && parser.isSet(favorite))
        return cli::Fail(u"--task and --favorite exclude each other"_s);

    const QString dataDir = SettleDataDir();
    DataFolderLock lock(dataDir);
    if (!lock.Take(DataFolderLock::Role::Check))
        return cli::Fail(cli::OwnedBy(lock.Holder()) + u"; try again once it has ended"_s);
    cli::StopOnSignals();
    // Destroyed after the monitoring, whose end it bounds.
    ExitDeadline exitDeadline;
    cli::Monitoring monitoring(dataDir);
    ProgramState& state = monitoring.state;
    bool failed = false;
    // Load errors are printed, but the check goes on; they only force status 2 at the end.
    for (const QString& error : std::as_const(monitoring.loadErrors)) {
        cli::Fail(error);
        failed = true;
    }

    // What to run, all looked up before anything runs, so that a misspelt name changes nothing.
    std::deque<Planned> planned;
    for (const QString& name : parser.values(task)) {
        const int index = state.Tasks.IndexOfName(name);
        // An unknown name returns before any run has started.
        if (index < 0)
            return cli::Fail(u"no task is named '%1'"_s.arg(name));
        planned.push_back({state.Tasks.At(index).Id(), name, {}});
    }
    for (const QString& title : parser.values(favorite)) {
        bool found = false;
        for (int g = 0; g < state.Groups.Count(); ++g) {
            const TMyListView* view = state.Groups.GroupViewAt(g);
            // A group without a view contributes no favorites.
            for (const Favorite& item : view ? view->Items() : QList<Favorite>{}) {
                if (item.Title != title)
                    continue;
                found = true;
                const int index = state.Tasks.IndexOfName(item.TaskName());
                if (index < 0)
                    return cli::Fail(u"the task of '%1', '%2', is not in the task list"_s.arg(title, item.TaskName()));
                // Favorites of one task merge into a single planned run, and a duplicate id is
                // dropped. For example, two titles in the same task give one StartFavorites call
                // with both ids.
                const auto same = std::find_if(planned.begin(), planned.end(),
                                               [&item](const Planned& p) { return p.taskName == item.TaskName(); });
                if (same == planned.end())
                    planned.push_back({state.Tasks.At(index).Id(), item.TaskName(), {item.Id}});
                else if (!same->favorites.contains(item.Id))
                    same->favorites.append(item.Id);
            }
        }
        if (!found)
            return cli::Fail(u"no favorite is titled '%1'"_s.arg(title));
    }
    // This test comes after the lookups, so a misspelt name is reported even on a machine without
    // a network.
    if (!HasNetworkAddress(*monitoring.services.network))
        return cli::Fail(u"this machine has no network address"_s);

    Scheduler& scheduler = *monitoring.scheduler;
    const bool asJson = parser.isSet(json);
    const bool dueOnly = !parser.isSet(task) && !parser.isSet(favorite);
    QList<FavoriteReport> reports;
    QSet<quint64> ran;
    // Every started task id is collected here; due mode passes the set to StartDueTask so that a
    // task already run is not started again.
    QObject::connect(&scheduler, &Scheduler::runStarted, [&ran](quint64 taskId) { ran.insert(taskId); });
    QObject::connect(&scheduler, &Scheduler::favoriteChecked,
                     [&reports](const FavoriteReport& report) { reports.append(report); });
    QObject::connect(&scheduler, &Scheduler::runError, [&failed](const QString& text) {
        cli::Fail(text);
        failed = true;
    });
    QObject::connect(&scheduler, &Scheduler::runRecorded, [asJson](quint64, const QStringList& notices) {
        // In JSON mode nothing else goes to standard output, so that it holds only the JSON array.
        if (asJson || notices.isEmpty())
            return;
        // The first notice heads the entry, and each following notice is indented by two spaces.
        QString entry = notices.first() + u'\n';
        for (qsizetype i = 1; i < notices.size(); ++i)
            entry += u"  "_s + notices.at(i) + u'\n';
        cli::Out(entry);
    });

    // Each run once; in due mode the next due task, leaving out those that ran (a task due again at once).
    const auto startNext = [&]() -> bool {
        const QDateTime now = QDateTime::currentDateTime();
        if (dueOnly)
            return scheduler.StartDueTask(now, ran);
        // A planned run that fails to start is dropped and the next one tried. The lambda gives
        // false once the queue is empty.
        while (!planned.empty()) {
            const Planned next = planned.front();
            planned.pop_front();
            if (next.favorites.isEmpty() ? scheduler.StartTask(next.taskId, now)
                                         : scheduler.StartFavorites(next.favorites, next.taskName, now))
                return true;
        }
        return false;
    };
    bool stopped = false;
    // When nothing starts, the event loop never runs and the status rests only on the load errors.
    if (startNext()) {
        QObject::connect(&scheduler, &Scheduler::runFinished, &scheduler, [&] {
            // After the run's own end steps, which follow this signal.
            QTimer::singleShot(0, &scheduler, [&] {
                // The IsRunning test keeps a second run from being started while one is already in
                // progress.
                if (!scheduler.IsRunning() && !startNext())
                    QCoreApplication::quit();
            });
        });
        stopped = monitoring.RunUntilQuitOrStopped();
    }
    if (asJson)
        cli::Out(CheckReportsJson(reports));
    // Precedence: a stop gives 130, then any error gives 2, then a changed favorite gives 1, else
    // 0.
    int code = cli::kDone;
    if (stopped)
        code = cli::kStopped;
    else if (failed || std::any_of(reports.cbegin(), reports.cend(), IsFailure))
        code = cli::kError;
    else if (std::any_of(reports.cbegin(), reports.cend(), [](const FavoriteReport& report) {
                 return !report.skipped && report.outcome == CheckOutcome::Changed;
             }))
        code = cli::kNewFiles;
    exitDeadline.Arm(code);
    return code;
}
