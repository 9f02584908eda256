// `ostrilo check` and `ostrilo watch`, the real program on the test network: exit statuses, the JSON report, a task
// or favorite named, refusals that change nothing; the watcher running due tasks, and it and a check ending on
// SIGTERM while a check hangs on a silent server; and the window and the watcher refusing each other, each naming the
// first.
#include "../integration/testnet.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "favorites/mylistview.h"
#include "monitor/tasks.h"
#include "windowfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

struct Ran
{
    int code = -1;
    QString out;
    QString err;
};

Ran Run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(OSTRILO_PROGRAM), arguments);
    Ran ran;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        ran.err = u"did not end within 90 s"_s;
        return ran;
    }
    ran.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

QJsonObject ByTitle(const QString& json, const QString& title)
{
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        if (value.toObject().value(u"title"_s).toString() == title)
            return value.toObject();
    }
    return {};
}

bool WriteServerFile(const QString& path)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    file.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// A started program, ended (SIGKILL) when the test ends however it ends.
class Started
{
public:
    explicit Started(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(OSTRILO_PROGRAM), arguments);
    }
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits (at most `ms`) for `text` on its standard error.
    bool ErrorShows(const QString& text, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!err.contains(text) && timer.elapsed() < ms) {
            process.waitForReadyRead(100);
            err += QString::fromLocal8Bit(process.readAllStandardError());
            if (process.state() == QProcess::NotRunning)
                break;
        }
        err += QString::fromLocal8Bit(process.readAllStandardError());
        return err.contains(text);
    }

    QProcess process;
    QString err;
};

} // namespace

class CommandsNetTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    QString shareDir;
    QString share;

    // The built-in tasks, "Every 5 min" and "Every 10 min" due when `due`; the groups and their favorites.
    void WriteData(bool due, const QMap<QString, QList<Favorite>>& groups)
    {
        const QDateTime now = QDateTime::currentDateTime();
        TTasks tasks;
        for (const TTask& task : BuiltInTasks(now))
            tasks.Append(task);
        for (int i : {1, 2})
            tasks.At(i).NextCheck = DateTimeToText(due ? now.addSecs(-5 * i) : now.addSecs(3600));
        QVERIFY(tasks.SaveTasks(f.DataDir()));
        QVERIFY(WriteTextListFile(f.DataFile(u"ostrilo.grp"_s), groups.keys()));
        for (auto group = groups.cbegin(); group != groups.cend(); ++group)
            f.WriteDataFile(group.key() + u".grp"_s, FormatGroupFile(group.value()));
    }

    Favorite Make(const QString& title, const QString& folder, const QString& group,
                  const QString& task = u"Every 5 min"_s) const
    {
        return Favorite::Make(title, folder, group, task, u"0"_s, u"*"_s,
                              DateTimeToText(QDateTime::currentDateTime().addSecs(-60)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = testnet::WhyUnavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(testnet::StateDirIsValid());
    }

    void init()
    {
        f.SetUp();
        const QString tag = testnet::ScratchName(u"commands"_s);
        shareDir = testnet::ShareDir(u"Public"_s) + u'/' + tag;
        share = u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s + tag + u'\\';
        QVERIFY(QDir().mkpath(shareDir));
    }

    void cleanup()
    {
        f.Down();
        QDir(shareDir).removeRecursively();
    }

    void checkGivesItsStatusAndReportsEachFavorite()
    {
        const QString dead = u"\\\\"_s + testnet::kDeadRoutedAddress + u"\\Public\\"_s;
        WriteData(false, {{u"Watched"_s, {Make(u"Share"_s, share, u"Watched"_s)}},
                          {u"Far"_s, {Make(u"Dead"_s, dead, u"Far"_s), Make(u"Behind dead"_s, share, u"Far"_s)}}});
        const QByteArray tasks = f.ReadDataFile(u"ostrilo.tsk"_s);

        // Nothing due: nothing runs, nothing printed.
        Ran ran = Run({u"check"_s});
        QCOMPARE(ran.err, QString());
        QCOMPARE(ran.code, 0);
        QCOMPARE(ran.out, QString());
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), tasks);

        // Arguments that name nothing run nothing and change nothing.
        const struct
        {
            QStringList arguments;
            QString error;
        } refused[] = {
            {{u"check"_s, u"--task"_s, u"Every 7 min"_s}, u"no task is named 'Every 7 min'"_s},
            {{u"check"_s, u"--favorite"_s, u"Nope"_s}, u"no favorite is titled 'Nope'"_s},
            {{u"check"_s, u"--task"_s, u"Every 5 min"_s, u"--favorite"_s, u"Share"_s}, u"exclude each other"_s},
            {{u"check"_s, u"now"_s}, u"check takes no arguments"_s},
            {{u"check"_s, u"--bogus"_s}, u"Unknown option 'bogus'"_s},
        };
        for (const auto& r : refused) {
            ran = Run(r.arguments);
            QVERIFY2(ran.code == 2 && ran.err.contains(r.error),
                     qPrintable(r.arguments.join(u' ') + u": "_s + ran.err));
            QCOMPARE(ran.out, QString());
        }
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.log"_s)));
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), tasks);

        // One favorite with a new file: status 1, the file in the report; the task's schedule stays.
        QVERIFY(WriteServerFile(shareDir + u"/one.txt"_s));
        // Older than the check's two-second span (share times may be FAT's), so that the next check does not count
        // it again.
        {
            QFile file(shareDir + u"/one.txt"_s);
            QVERIFY(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
        }
        ran = Run({u"check"_s, u"--favorite"_s, u"Share"_s, u"--json"_s});
        QCOMPARE(ran.err, QString());
        QCOMPARE(ran.code, 1);
        const QJsonObject changed = ByTitle(ran.out, u"Share"_s);
        QCOMPARE(QJsonDocument::fromJson(ran.out.toUtf8()).array().size(), 1);
        QCOMPARE(changed.value(u"result"_s).toString(), u"changed"_s);
        QCOMPARE(changed.value(u"group"_s).toString(), u"Watched"_s);
        QCOMPARE(changed.value(u"task"_s).toString(), u"Every 5 min"_s);
        QCOMPARE(changed.value(u"folder"_s).toString(), share);
        QCOMPARE(changed.value(u"newFiles"_s).toArray(), QJsonArray::fromStringList({share + u"one.txt"_s}));
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), tasks);

        // The same again finds nothing new, and prints the history entry.
        ran = Run({u"check"_s, u"--favorite"_s, u"Share"_s});
        QCOMPARE(ran.code, 0);
        const QStringList lines = ran.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].endsWith(u" - [Every 5 min]"_s), qPrintable(lines[0]));
        QCOMPARE(lines[1], u"  \"Share\" is not changed"_s);

        // The whole task: a host that is down makes it an error, and its group's next favorite is not checked.
        QVERIFY(WriteServerFile(shareDir + u"/two.txt"_s));
        ran = Run({u"check"_s, u"--task"_s, u"Every 5 min"_s, u"--json"_s});
        QCOMPARE(ran.code, 2);
        // The favorite's new files as the history counts them: those the user has not yet looked at.
        QCOMPARE(ByTitle(ran.out, u"Share"_s).value(u"newFiles"_s).toArray(),
                 QJsonArray::fromStringList({share + u"one.txt"_s, share + u"two.txt"_s}));
        QCOMPARE(ByTitle(ran.out, u"Dead"_s).value(u"result"_s).toString(), u"host not found"_s);
        QCOMPARE(ByTitle(ran.out, u"Behind dead"_s).value(u"result"_s).toString(), u"not checked"_s);
        QVERIFY(f.ReadDataFile(u"ostrilo.tsk"_s) != tasks);
        QStringList history;
        QVERIFY(ReadTextListFile(f.DataFile(u"ostrilo.tsk"_s), &history));
        QVERIFY2(history.at(1 + 14 + 12).startsWith(QDate::currentDate().toString(u"yyyy-MM-dd"_s)),
                 "the task ran but its NextCheck did not move");
    }

    void theWatcherAndACheckEndOnSigtermWhileACheckHangs()
    {
        // "Every 5 min" finds a new file; then "Every 10 min" hangs on an SMB server that accepts and never answers.
        const QString silent = u"\\\\"_s + testnet::kStallAddress + u"\\Public\\"_s;
        WriteData(true, {{u"Watched"_s, {Make(u"Share"_s, share, u"Watched"_s)}},
                         {u"Stalled"_s, {Make(u"Silent"_s, silent, u"Stalled"_s, u"Every 10 min"_s)}}});
        QVERIFY(WriteServerFile(shareDir + u"/new.txt"_s));

        const auto stallConnections = [] {
            QFile log(testnet::StallLog());
            return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
        };
        const qsizetype stalledBefore = stallConnections();
        Started watcher({u"watch"_s});
        QVERIFY2(watcher.ErrorShows(u"Watching 2 favorite(s) on 2 scheduled task(s) in "_s + f.DataDir()),
                 qPrintable(watcher.err));
        QVERIFY2(watcher.ErrorShows(u"\"Share\" has been changed! 1 new file(s)"_s), qPrintable(watcher.err));
        QVERIFY2(watcher.ErrorShows(u"  "_s + share + u"new.txt"_s), qPrintable(watcher.err));
        QVERIFY(watcher.err.contains(u" - [Every 5 min]"_s));
        // The next tick starts the hanging run.
        QTRY_VERIFY_WITH_TIMEOUT(stallConnections() > stalledBefore, 10000);
        QCOMPARE(watcher.process.state(), QProcess::Running);

        // Beside it, the data folder has one writer.
        Ran ran = Run({u"check"_s});
        QCOMPARE(ran.code, 2);
        const QString owner = u"ostrilo watch (process %1) runs"_s.arg(watcher.process.processId());
        QVERIFY2(ran.err.contains(owner), qPrintable(ran.err));
        ran = Run({u"watch"_s});
        QCOMPARE(ran.code, 2);
        QVERIFY2(ran.err.contains(owner), qPrintable(ran.err));
        {
            Started window({});
            QVERIFY2(window.ErrorShows(owner), qPrintable(window.err));
        }

        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(watcher.process.processId()), SIGTERM);
        QVERIFY(watcher.process.waitForFinished(10000));
        QVERIFY2(stopping.elapsed() < 3000, qPrintable(QString::number(stopping.elapsed()) + u" ms"_s));
        QCOMPARE(watcher.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watcher.process.exitCode(), 0);
        // Only the finished run is in the history; the hanging one left nothing.
        QStringList tasks;
        QVERIFY(ReadTextListFile(f.DataFile(u"ostrilo.tsk"_s), &tasks));
        const QString tenMinutesNext = tasks.at(1 + 2 * 14 + 12);
        QVERIFY2(QDateTime::fromString(tenMinutesNext, u"yyyy-MM-dd HH:mm:ss"_s) < QDateTime::currentDateTime(),
                 qPrintable(tenMinutesNext));

        // A check hanging on the same server ends on SIGTERM too, with 130, and writes nothing.
        const QByteArray tasksBefore = f.ReadDataFile(u"ostrilo.tsk"_s);
        const QByteArray stalledGroup = f.ReadDataFile(u"Stalled.grp"_s);
        const qsizetype stalledBeforeCheck = stallConnections();
        Started check({u"check"_s, u"--task"_s, u"Every 10 min"_s});
        QTRY_VERIFY_WITH_TIMEOUT(stallConnections() > stalledBeforeCheck, 10000);
        stopping.restart();
        ::kill(pid_t(check.process.processId()), SIGTERM);
        QVERIFY(check.process.waitForFinished(10000));
        QVERIFY2(stopping.elapsed() < 3000, qPrintable(QString::number(stopping.elapsed()) + u" ms"_s));
        QCOMPARE(check.process.exitCode(), 130);
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), tasksBefore);
        QCOMPARE(f.ReadDataFile(u"Stalled.grp"_s), stalledGroup);
    }

    void theWindowRefusesTheWatcherAndTheCheck()
    {
        WriteData(false, {{u"Watched"_s, {Make(u"Share"_s, share, u"Watched"_s)}}});
        Started window({});
        const QString lock = f.DataFile(u"ostrilo.lock"_s);
        const QByteArray holder = "window " + QByteArray::number(window.process.processId());
        QTRY_VERIFY_WITH_TIMEOUT(f.ReadDataFile(u"ostrilo.lock"_s).startsWith(holder), 20000);
        const QString owner = u"Ostrilo's window (process %1) runs"_s.arg(window.process.processId());
        for (const QStringList& arguments : {QStringList{u"watch"_s}, QStringList{u"check"_s}}) {
            const Ran ran = Run(arguments);
            QCOMPARE(ran.code, 2);
            QVERIFY2(ran.err.contains(owner), qPrintable(ran.err));
        }
    }
};

QTEST_MAIN(CommandsNetTest)
#include "commandsnet_test.moc"
