// The Tasks tab of the Presets page: Apply, Enter in the name field, Add and Delete, and what they do to the task
// file and to the favorites in every group file.
#include "app/textlist.h"
#include "app/texts.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "favorites/mylistview.h"
#include "monitor/scheduler.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;

namespace {

// Checked-at stamp written into each favorite made by Fav.
const QString kCheckedAt = u"2026-01-02 10:00:00"_s;
// A Monday.
const QString kLastCheck = u"2026-03-02 10:00:00"_s;

// Builds a favorite whose path is a share named after the title on the host Host, with the given
// group and task. The two fixed fields and the stamp are the same for all favorites.
Favorite Fav(const QString& title, const QString& group, const QString& task)
{
    return Favorite::Make(title, u"\\\\Host\\"_s + title + u"\\"_s, group, task, u"0"_s, u"*"_s, kCheckedAt);
}

} // namespace

class TasksTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;

    QListWidget* List() const { return f.Find<QListWidget>(u"ListTasks"_s); }
    QLineEdit* Name() const { return f.Find<QLineEdit>(u"taskNameEdit"_s); }
    // Texts of the task list in row order.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->count(); ++i)
            rows << List()->item(i)->text();
        return rows;
    }
    // The task file as stored now.
    QList<TTask> StoredTasks() const
    {
        // Loads the task file from disk afresh, so tests see what was written rather than the
        // window's memory. A load error is only logged as a warning.
        TTasks tasks;
        QString error;
        if (!tasks.LoadTasks(f.DataDir(), &error))
            qWarning("%s", qPrintable(error));
        return tasks.Rows();
    }
    QStringList StoredTaskNames() const
    {
        QStringList names;
        for (const TTask& task : StoredTasks())
            names << task.Name;
        return names;
    }
    // Task names of the favorites parsed from the group's file, in file order.
    QStringList StoredFavoriteTasks(const QString& group) const
    {
        QStringList tasks;
        for (const Favorite& favorite : ParseGroupFile(f.ReadDataFile(group + u".grp"_s)))
            tasks << favorite.TaskName();
        return tasks;
    }
    // QVERIFY inside a helper returns only from the helper on failure; the calling test goes on.
    void WriteGroups(const QStringList& names) { QVERIFY(WriteTextListFile(f.DataFile(u"ostrilo.grp"_s), names)); }
    void WriteGroup(const QString& name, const QList<Favorite>& favorites)
    {
        f.WriteDataFile(name + u".grp"_s, FormatGroupFile(favorites));
    }
    // The built-in tasks with the given LastCheck for every scheduled one, stored before the window starts.
    void WriteBuiltInTasks(const QString& lastCheck)
    {
        TTasks tasks;
        for (TTask task : BuiltInTasks(QDateTime::currentDateTime())) {
            // Tasks whose LastCheck is Manually keep it. Every other task gets the given text,
            // including the unreadable text used by the error cases.
            if (task.LastCheck != u"Manually"_s)
                task.LastCheck = lastCheck;
            tasks.Append(task);
        }
        QVERIFY(tasks.SaveTasks(f.DataDir()));
    }

    // The Tasks tab, through the menu.
    MainWindow& StartOnTasksTab()
    {
        MainWindow& form = f.Start();
        // The checks timer is stopped so no timed run starts while the test edits tasks.
        form.Checks().Timer()->stop();
        f.Find<QAction>(u"tasksAction"_s)->trigger();
        return form;
    }
    void ClickTask(int row)
    {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QCOMPARE(list->currentRow(), row);
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Presses Apply on the Tasks tab; Enter in the name field is tested separately.
    void Apply() { QTest::mouseClick(f.Find<QPushButton>(u"applyTaskButton"_s), Qt::LeftButton); }
    void ChooseMode(const QString& button) { f.Find<QRadioButton>(button)->click(); }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // Task row 1 is named Every 5 min. Renaming it rewrites every group file. Matching is exact,
    // so favorite C with the lower-case name keeps its task, and Other.grp, which has no match, is
    // rewritten in the program's own format.
    void renamingATaskRenamesItInEveryFavoriteAndRewritesEveryGroupFile()
    {
        WriteGroups({u"Work"_s, u"Home"_s, u"Other"_s});
        WriteGroup(u"Work"_s, {Fav(u"A"_s, u"Work"_s, u"Every 5 min"_s), Fav(u"B"_s, u"Work"_s, u"Every day"_s),
                               Fav(u"C"_s, u"Work"_s, u"every 5 min"_s)});
        WriteGroup(u"Home"_s, {Fav(u"D"_s, u"Home"_s, u"Every 5 min"_s)});
        // Holds no favorite of the task, and is stored in a form the program does not write (UTF-8 for Latin-1
        // text): the save writes it anew all the same.
        const Favorite other = Fav(u"Caf\u00e9"_s, u"Other"_s, u"Every day"_s);
        f.WriteDataFile(u"Other.grp"_s, "F"_ba + u"Caf\u00e9"_s.toUtf8() +
                                            "\0\\\\Host\\Caf\xc3\xa9\\\0Other\0Every day\0"
                                            "0\0*\0"_ba +
                                            kCheckedAt.toLatin1() + "\x01"_ba);
        MainWindow& form = StartOnTasksTab();
        // The title reads back as the accented text, so the hand-written record was loaded before
        // the rename.
        QCOMPARE(form.State().Groups.GroupView(u"Other"_s)->Item(0).Title, other.Title);

        ClickTask(1);
        QCOMPARE(Name()->text(), u"Every 5 min"_s);
        QVERIFY(Name()->isEnabled());
        Type(Name(), u"Five minutes"_s);
        Apply();

        QCOMPARE(StoredFavoriteTasks(u"Work"_s), (QStringList{u"Five minutes"_s, u"Every day"_s, u"every 5 min"_s}));
        QCOMPARE(StoredFavoriteTasks(u"Home"_s), QStringList{u"Five minutes"_s});
        QCOMPARE(f.ReadDataFile(u"Other.grp"_s), FormatGroupFile({other}));
        QCOMPARE(StoredTaskNames().at(1), u"Five minutes"_s);
        QCOMPARE(Rows().at(1), u"Five minutes"_s);
        // The renamed row stays current after Apply.
        QCOMPARE(List()->currentRow(), 1);
        // The shown group's Task column follows.
        auto* favorites = f.Find<QTreeWidget>(u"favoritesList"_s);
        // Column 2 of the favorites tree holds the task; its first row must show the new name.
        QCOMPARE(favorites->topLevelItem(0)->text(2), u"Five minutes"_s);
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    // Names are not unique: both tasks then check the favorites of that name.
    void twoTasksGivenOneNameBothCheckItsFavorites()
    {
        // Task row 2, Every 10 min, is renamed to the name of row 1, so both favorites then belong
        // to both tasks.
        WriteGroup(u"Documents"_s, {Fav(u"Five"_s, u"Documents"_s, u"Every 5 min"_s),
                                    Fav(u"Ten"_s, u"Documents"_s, u"Every 10 min"_s)});
        // Every host answers and every folder is empty: checks find nothing. No mail goes out.
        auto network = std::make_shared<FakeNetwork>();
        // Every host answers, the host Host resolves, and the local address is set; the calls
        // chain on the same fake.
        network->AnswersEveryHost().Resolves(u"Host"_s, u"198.18.0.2"_s).SetLocalAddress(u"198.18.0.1"_s);
        auto shares = std::make_shared<FakeShares>();
        shares->OtherFolders([](const QString&, QList<ShareEntry>*) { return ListStatus::Ok; });
        auto mailer = std::make_shared<FakeMailer>();
        mailer->CannotConnect();
        f.services = {network, shares, std::make_shared<FakeFtp>(), mailer};
        MainWindow& form = StartOnTasksTab();
        ClickTask(2);
        Type(Name(), u"Every 5 min"_s);
        Apply();

        // mid(1, 2) takes rows 1 and 2, the two tasks now sharing one name.
        QCOMPARE(StoredTaskNames().mid(1, 2), (QStringList{u"Every 5 min"_s, u"Every 5 min"_s}));
        QCOMPARE(StoredFavoriteTasks(u"Documents"_s), (QStringList{u"Every 5 min"_s, u"Every 5 min"_s}));
        QCOMPARE(Rows().mid(1, 2), (QStringList{u"Every 5 min"_s, u"Every 5 min"_s}));

        // Both due: each run checks both favorites.
        Scheduler* scheduler = form.Checks().TaskScheduler();
        QSignalSpy runs(scheduler, &Scheduler::runStarted);
        QSignalSpy checks(scheduler, &Scheduler::checkStarted);
        QSignalSpy finished(scheduler, &Scheduler::runFinished);
        const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
        // A run's next check counts from this time: the first task is not due again in the second tick.
        scheduler->SetClock([later] { return later; });
        for (int run = 0; run < 2; ++run) {
            // Each tick starts one run; the test waits up to ten seconds for that run's
            // runFinished before the next tick.
            scheduler->schedulerTick(later);
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), run + 1, 10000);
        }
        // Ids of tasks 1 and 2. The two runs must be one of each, in either order, hence the sets.
        const quint64 five = form.State().Tasks.At(1).Id();
        const quint64 ten = form.State().Tasks.At(2).Id();
        QCOMPARE(runs.size(), 2);
        QCOMPARE((QSet<quint64>{runs.at(0).at(0).value<quint64>(), runs.at(1).at(0).value<quint64>()}),
                 (QSet<quint64>{five, ten}));
        const TMyListView* view = form.State().Groups.GroupView(u"Documents"_s);
        const QList<quint64> both = {view->Item(0).Id, view->Item(1).Id};
        QList<quint64> checked;
        for (const QList<QVariant>& check : std::as_const(checks))
            checked << check.at(0).value<quint64>();
        // Each run checks the two favorites in list order, so the check ids are the pair twice.
        QCOMPARE(checked, both + both);
    }

    // Row 6 is Every day. After Yes, its favorites in every group turn to Manually and the task
    // leaves the file. Row 0, the manual task, becomes current, with its name field disabled and
    // scheduled mode hidden.
    void deletingATaskMovesItsFavoritesToManuallyAndShowsManually()
    {
        WriteGroups({u"Work"_s, u"Home"_s});
        WriteGroup(u"Work"_s, {Fav(u"A"_s, u"Work"_s, u"Every day"_s), Fav(u"B"_s, u"Work"_s, u"Every week"_s)});
        WriteGroup(u"Home"_s, {Fav(u"C"_s, u"Home"_s, u"Every day"_s)});
        StartOnTasksTab();
        ClickTask(6);
        QCOMPARE(Name()->text(), u"Every day"_s);
        QVERIFY(Name()->isEnabled());
        Seams::Testing::SetNextAnswer(true);
        f.Find<QAction>(u"deleteTaskAction"_s)->trigger();

        const QList<Seams::Testing::Message> asked = Seams::Testing::Messages();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).caption, u"Warning!"_s);
        QCOMPARE(asked.at(0).text, u"Are you sure you want to delete?"_s);
        QCOMPARE(StoredFavoriteTasks(u"Work"_s), (QStringList{u"Manually"_s, u"Every week"_s}));
        QCOMPARE(StoredFavoriteTasks(u"Home"_s), QStringList{u"Manually"_s});
        QVERIFY(!StoredTaskNames().contains(u"Every day"_s));
        // The nine tasks shown before, less the deleted one.
        QCOMPARE(StoredTaskNames().size(), 8);
        QCOMPARE(Rows(), StoredTaskNames());
        QCOMPARE(List()->currentRow(), 0);
        QCOMPARE(Name()->text(), u"Manually"_s);
        QVERIFY(!Name()->isEnabled());
        QVERIFY(f.Find<QRadioButton>(u"schedulerModeRadio"_s)->isHidden());
        QVERIFY(f.Find<QRadioButton>(u"manualModeRadio"_s)->isChecked());
    }

    // Three refused deletes: No to the question, the manual task at row 0, and no selection. Each
    // still shows exactly one message.
    void aDeleteThatIsRefusedChangesNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("yes");
        QTest::newRow("answered No") << 6 << false;
        QTest::newRow("the manual task") << 0 << true;
        QTest::newRow("nothing selected") << -1 << true;
    }
    void aDeleteThatIsRefusedChangesNothing()
    {
        QFETCH(int, row);
        QFETCH(bool, yes);
        WriteGroup(u"Documents"_s, {Fav(u"A"_s, u"Documents"_s, u"Every day"_s)});
        f.Start();
        f.form->Checks().Timer()->stop();
        f.Find<QAction>(u"tasksAction"_s)->trigger();
        // For row -1, both the selection and the current row are cleared instead of clicking.
        if (row >= 0) {
            ClickTask(row);
        } else {
            List()->clearSelection();
            List()->setCurrentRow(-1);
        }
        // Both files are captured before the delete, to be compared byte for byte afterwards.
        const QByteArray tasks = f.ReadDataFile(u"ostrilo.tsk"_s);
        const QByteArray group = f.ReadDataFile(u"Documents.grp"_s);
        Seams::Testing::SetNextAnswer(yes);
        f.Find<QAction>(u"deleteTaskAction"_s)->trigger();
        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), tasks);
        QCOMPARE(f.ReadDataFile(u"Documents.grp"_s), group);
        // All nine tasks must still be listed.
        QCOMPARE(Rows().size(), 9);
    }

    void theLastTaskIsNeverDeleted()
    {
        TTasks one;
        // A file with this one task only; deleting it is refused, and both the file and the list
        // keep it.
        TTask task = BuiltInTasks(QDateTime::currentDateTime()).at(3);
        one.Append(task);
        QVERIFY(one.SaveTasks(f.DataDir()));
        StartOnTasksTab();
        ClickTask(0);
        f.Find<QAction>(u"deleteTaskAction"_s)->trigger();
        QCOMPARE(StoredTaskNames(), QStringList{u"Every 15 min"_s});
        QCOMPARE(Rows(), QStringList{u"Every 15 min"_s});
    }

    // Worked: LastCheck is fixed on a Monday, so a ten-minute interval gives a next check ten
    // minutes after it on the same day. Unchecking Monday then moves that check to the next day at
    // the same time.
    void manualModeStoresManuallyAndScheduledModeLastCheckPlusTheInterval()
    {
        WriteBuiltInTasks(kLastCheck);
        StartOnTasksTab();
        ClickTask(3);
        QVERIFY(f.Find<QRadioButton>(u"schedulerModeRadio"_s)->isChecked());

        ChooseMode(u"manualModeRadio"_s);
        QVERIFY(f.Find<QWidget>(u"scheduleBox"_s)->isHidden());
        Apply();
        TTask stored = StoredTasks().at(3);
        // Manual mode stores Manually as -1 and NextCheck as the text Manually, and leaves
        // LastCheck as it was.
        QCOMPARE(stored.Manually, u"-1"_s);
        QCOMPARE(stored.NextCheck, u"Manually"_s);
        QCOMPARE(stored.LastCheck, kLastCheck);

        ChooseMode(u"schedulerModeRadio"_s);
        QVERIFY(f.Find<QWidget>(u"scheduleBox"_s)->isVisible());
        Type(f.Find<QLineEdit>(u"intervalEdit"_s), u"10"_s);
        // Index 0 of the unit choice is Minutes, as the stored IntType shows.
        f.Find<QComboBox>(u"intervalUnitChoice"_s)->setCurrentIndex(0);
        Apply();
        stored = StoredTasks().at(3);
        QCOMPARE(stored.Manually, u"0"_s);
        QCOMPARE(stored.Interval, u"10"_s);
        QCOMPARE(stored.IntType, u"Minutes"_s);
        QCOMPARE(stored.LastCheck, kLastCheck);
        QCOMPARE(stored.NextCheck, u"2026-03-02 10:10:00"_s);
        QCOMPARE(f.state->Tasks.At(3).NextCheck, u"2026-03-02 10:10:00"_s);

        // Monday not allowed: moved to Tuesday. The flags are stored as the editor writes them.
        f.Find<QCheckBox>(u"mondayCheck"_s)->click();
        Apply();
        stored = StoredTasks().at(3);
        QCOMPARE(stored.NextCheck, u"2026-03-03 10:10:00"_s);
        // Day flags as written: 0 for unchecked, -1 for checked.
        QCOMPARE((QStringList{stored.Mon, stored.Tue, stored.Sun}), (QStringList{u"0"_s, u"-1"_s, u"-1"_s}));
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    // Return in the name field applies the task just as the Apply button does.
    void enterInTheNameFieldApplies()
    {
        StartOnTasksTab();
        ClickTask(4);
        Type(Name(), u"Half-hourly"_s);
        QTest::keyClick(Name(), Qt::Key_Return);
        QCOMPARE(StoredTaskNames().at(4), u"Half-hourly"_s);
        QCOMPARE(Rows().at(4), u"Half-hourly"_s);
    }

    // Row 0 is the manual task; its name field is disabled.
    void applyOnTheManualTaskDoesNothing()
    {
        StartOnTasksTab();
        ClickTask(0);
        QVERIFY(!Name()->isEnabled());
        const QByteArray before = f.ReadDataFile(u"ostrilo.tsk"_s);
        // setText changes even a disabled field, so Apply itself must refuse to store the manual
        // task.
        Name()->setText(u"Renamed"_s);
        Apply();
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), before);
        QCOMPARE(Rows().at(0), u"Manually"_s);
    }

    // A next check that cannot be computed changes nothing: not the favorites, not the table, not the list.
    void anApplyThatCannotComputeTheNextCheckChangesNothing_data()
    {
        QTest::addColumn<QString>("lastCheck");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inMessage");
        // Each row breaks one input; inMessage is text the error box must contain.
        QTest::newRow("empty interval") << kLastCheck << QString() << u"Renamed"_s << u"Interval"_s;
        QTest::newRow("interval of 0: the task would never advance")
            << kLastCheck << u"0"_s << u"Renamed"_s << u"at least 1"_s;
        QTest::newRow("interval of 000") << kLastCheck << u"000"_s << u"Renamed"_s << u"at least 1"_s;
        QTest::newRow("unreadable last check") << u"yesterday"_s << u"5"_s << u"Renamed"_s << u"LastCheck"_s;
        QTest::newRow("empty name") << kLastCheck << u"5"_s << QString() << QString();
    }
    void anApplyThatCannotComputeTheNextCheckChangesNothing()
    {
        QFETCH(QString, lastCheck);
        QFETCH(QString, interval);
        QFETCH(QString, name);
        QFETCH(QString, inMessage);
        WriteBuiltInTasks(lastCheck);
        WriteGroup(u"Documents"_s, {Fav(u"A"_s, u"Documents"_s, u"Every 30 min"_s)});
        StartOnTasksTab();
        const QByteArray tasks = f.ReadDataFile(u"ostrilo.tsk"_s);
        const QByteArray group = f.ReadDataFile(u"Documents.grp"_s);
        // Row 4 is Every 30 min, the task of favorite A.
        ClickTask(4);
        Type(Name(), name);
        Type(f.Find<QLineEdit>(u"intervalEdit"_s), interval);
        Apply();
        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).kind, Seams::Testing::Message::Kind::Critical);
        QVERIFY2(Seams::Testing::Messages().at(0).text.contains(inMessage),
                 qPrintable(Seams::Testing::Messages().at(0).text));
        // Nothing may change on disk or in memory: both files byte for byte, the task, the
        // favorite and the list row.
        QCOMPARE(f.ReadDataFile(u"ostrilo.tsk"_s), tasks);
        QCOMPARE(f.ReadDataFile(u"Documents.grp"_s), group);
        QCOMPARE(f.state->Tasks.At(4).Name, u"Every 30 min"_s);
        QCOMPARE(f.state->Groups.GroupView(u"Documents"_s)->Item(0).TaskName(), u"Every 30 min"_s);
        QCOMPARE(Rows().at(4), u"Every 30 min"_s);
    }

    // A click on the task already selected shows it as stored again: edits not applied are dropped.
    void aClickOnTheSelectedTaskDropsEditsNotApplied()
    {
        StartOnTasksTab();
        // The row is found by name, not by a fixed index, and must not be the manual row 0.
        const int row = f.state->Tasks.IndexOfName(u"Every 15 min"_s);
        QVERIFY(row > 0);
        ClickTask(row);
        auto* every = f.Find<QLineEdit>(u"intervalEdit"_s);
        auto* unit = f.Find<QComboBox>(u"intervalUnitChoice"_s);
        auto* monday = f.Find<QCheckBox>(u"mondayCheck"_s);
        // A copy of the stored task, taken before the edits, for comparison after the second
        // click.
        const TTask stored = f.state->Tasks.At(row);
        Type(Name(), u"Renamed"_s);
        Type(every, u"7"_s);
        unit->setCurrentIndex(unit->findText(u"Days"_s));
        monday->setChecked(!monday->isChecked());
        ChooseMode(u"manualModeRadio"_s);

        ClickTask(row);
        QCOMPARE(Name()->text(), stored.Name);
        QCOMPARE(every->text(), stored.Interval);
        QCOMPARE(unit->currentText(), stored.IntType);
        // TextToBool gives no value for unreadable text, which counts as unchecked here.
        QCOMPARE(monday->isChecked(), TextToBool(stored.Mon).value_or(false));
        QVERIFY(f.Find<QRadioButton>(u"schedulerModeRadio"_s)->isChecked());
        QVERIFY(!f.Find<QWidget>(u"scheduleBox"_s)->isHidden());
        QCOMPARE(StoredTasks().at(row).Name, stored.Name);
    }

    // Add appends New task after the nine existing rows and selects it. It is stored as manual,
    // with five minutes and all days set.
    void addingATaskStoresItManualAndSelectsIt()
    {
        StartOnTasksTab();
        ClickTask(0);
        QVERIFY(!Name()->isEnabled());
        // The stored LastCheck must fall within one second either side of the Add.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        f.Find<QAction>(u"addTaskAction"_s)->trigger();
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QCOMPARE(Rows().size(), 10);
        QCOMPARE(Rows().last(), u"New task"_s);
        QCOMPARE(List()->currentRow(), 9);
        QCOMPARE(Name()->text(), u"New task"_s);
        QVERIFY(Name()->isEnabled());
        QVERIFY(f.Find<QRadioButton>(u"manualModeRadio"_s)->isChecked());
        QVERIFY(!f.Find<QRadioButton>(u"schedulerModeRadio"_s)->isHidden());
        QVERIFY(f.Find<QWidget>(u"scheduleBox"_s)->isHidden());
        QCOMPARE(f.Find<QLineEdit>(u"intervalEdit"_s)->text(), u"5"_s);
        QCOMPARE(f.Find<QComboBox>(u"intervalUnitChoice"_s)->currentText(), u"Minutes"_s);

        const TTask stored = StoredTasks().last();
        QCOMPARE(stored.Name, u"New task"_s);
        QCOMPARE((QStringList{stored.Manually, stored.Interval, stored.IntType, stored.NextCheck}),
                 (QStringList{u"1"_s, u"5"_s, u"Minutes"_s, u"Manually"_s}));
        QCOMPARE((QStringList{stored.Mon, stored.Tue, stored.Wed, stored.Thu, stored.Fri, stored.Sat, stored.Sun}),
                 QStringList(7, u"1"_s));
        const std::optional<QDateTime> last = TextToDateTime(stored.LastCheck);
        QVERIFY(last && *last >= before && *last <= after);
    }
};

QTEST_MAIN(TasksTest)
#include "taskstab_test.moc"
