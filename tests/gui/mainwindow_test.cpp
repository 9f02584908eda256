// The main window at start-up: its toolbar, the navigation and the menu showing their pages, the scan commands
// following the activity, and the history tree.

#include "mainwindowfixture.h"

// Qt Test runs init before and cleanup after every test function and every data row, so each test
// starts its own window through the fixture.
class MainWindowTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // With nothing in the data folder, start-up fills in defaults: four favorite groups, nine
    // tasks led by "Manually", an empty history and empty searches. It also writes the defaults
    // back to the data folder.
    void firstStartOnAnEmptyDataFolder()
    {
        MainWindow& form = f.Start();
        QVERIFY(f.loadErrors.isEmpty());
        QCOMPARE(form.windowTitle(), u"Ostrilo 2.2"_s);
        QCOMPARE(form.size(), QSize(730, 517));
        QCOMPARE(CurrentPage(), u"Favorites"_s);
        QCOMPARE(CurrentSubPage(), u"groupsTab"_s);
        QCOMPARE(f.Find<QTabWidget>(u"PagePresets"_s)->tabText(0), u"Groups"_s);

        // The same four names must appear, in this order, both in the Groups list and as the
        // Favorites navigation items, and the first item is the selected one.
        const QStringList groups = {u"Documents"_s, u"Music"_s, u"Video"_s, u"Others"_s};
        QCOMPARE(Texts(f.Find<QListWidget>(u"ListGroups"_s)), groups);
        auto* favorites = f.Find<NavBarGroup>(u"FavoritesGroup"_s);
        QStringList items;
        for (QAbstractButton* item : favorites->Items())
            items << item->text();
        QCOMPARE(items, groups);
        QCOMPARE(favorites->SelectedIndex(), 0);
        // The other three navigation groups start collapsed. Each must still have items, so the
        // check that none of them is visible cannot pass on an empty group.
        for (const QString& group : {u"ScannerGroup"_s, u"TasksGroup"_s, u"ConfigureGroup"_s}) {
            QVERIFY2(!f.Find<NavBarGroup>(group)->Expanded(), qPrintable(group));
            const QList<QAbstractButton*> items = f.Find<NavBarGroup>(group)->Items();
            QVERIFY2(!items.isEmpty(), qPrintable(group));
            for (QAbstractButton* item : items)
                QVERIFY2(!item->isVisible(), qPrintable(group + u' ' + item->text()));
        }

        QCOMPARE(f.Find<QTreeWidget>(u"favoritesList"_s)->topLevelItemCount(), 0);
        QCOMPARE(f.Find<QTreeWidget>(u"foldersTree"_s)->topLevelItemCount(), 0);
        QCOMPARE(f.Find<QTreeWidget>(u"historyTree"_s)->topLevelItemCount(), 0);
        QCOMPARE(f.Find<QListWidget>(u"ListFiles"_s)->count(), 0);
        QCOMPARE(f.Find<QListWidget>(u"ListTasks"_s)->count(), 9);
        QCOMPARE(f.Find<QListWidget>(u"ListTasks"_s)->item(0)->text(), u"Manually"_s);
        QVERIFY(f.Find<QRadioButton>(u"schedulerModeRadio"_s)->isHidden());
        QVERIFY(!f.Find<QLineEdit>(u"taskNameEdit"_s)->isEnabled());
        QVERIFY(f.Find<QGroupBox>(u"scheduleBox"_s)->isHidden());
        // The tasks file only has to exist. The groups file is compared byte for byte, so each
        // name must end with "\r\n".
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.tsk"_s)));
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), QByteArray("Documents\r\nMusic\r\nVideo\r\nOthers\r\n"));
        // No activity has run yet, so the state label is empty and the busy lamp is off.
        QVERIFY(StateText().isEmpty());
        QVERIFY(!f.Find<BusyIndicator>(u"busyLamp"_s)->Lit());
    }

    // One row per command, with whether it is on right after start-up. Commands that need a chosen
    // favorite, found folder or found file start off. Add, both Scans, the found-folder Open and
    // Clear history start on.
    void toolbarStatesAtStartUp_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Add") << u"addFavoriteAction"_s << true;
        QTest::newRow("Edit") << u"editFavoriteAction"_s << false;
        QTest::newRow("Delete") << u"deleteFavoriteAction"_s << false;
        QTest::newRow("Open in window") << u"openFavoriteAction"_s << false;
        QTest::newRow("View changed") << u"viewChangedAction"_s << false;
        QTest::newRow("Scan now") << u"scanNowAction"_s << false;
        QTest::newRow("Find folders Scan") << u"scanAction"_s << true;
        QTest::newRow("Find folders Stop") << u"stopScanAction"_s << false;
        QTest::newRow("Find folders Open in window") << u"openFolderInWindowAction"_s << false;
        QTest::newRow("Find folders Add to favorites") << u"addFolderToFavoritesAction"_s << false;
        QTest::newRow("Find files Scan") << u"searchFilesAction"_s << true;
        QTest::newRow("Find files Stop") << u"stopSearchAction"_s << false;
        QTest::newRow("Open folder") << u"openFileFolderAction"_s << false;
        QTest::newRow("Open file") << u"openFileAction"_s << false;
        QTest::newRow("Save file") << u"saveFileAction"_s << false;
        QTest::newRow("Add folder to favorites") << u"addFileFolderAction"_s << false;
        QTest::newRow("Found Open folder") << u"openFoundFolderAction"_s << true;
        QTest::newRow("Clear history") << u"clearHistoryAction"_s << true;
    }

    // Each row starts its own window, because init runs again for every data row.
    void toolbarStatesAtStartUp()
    {
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        f.Start();
        QCOMPARE(f.Find<QAction>(action)->isEnabled(), enabled);
    }

    // Each row names a navigation item or menu action and the page it should show. For the menu's
    // preset entries it also names the Presets tab.
    void navigationAndMenuShowTheirPagesAfterTheFinishedReset_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("subPage"); // empty: not looked at
        QTest::newRow("Presets") << u"presetsItem"_s << u"Presets"_s << QString();
        QTest::newRow("Find folders") << u"findFoldersItem"_s << u"SearchFolders"_s << QString();
        QTest::newRow("Options") << u"optionsItem"_s << u"Options"_s << QString();
        QTest::newRow("Statictics") << u"statisticsItem"_s << u"Statistics"_s << QString();
        QTest::newRow("History") << u"historyItem"_s << u"History"_s << QString();
        QTest::newRow("Find files") << u"findFilesItem"_s << u"SearchFiles"_s << QString();
        // FavoritesItem2 is the third Favorites item, "Video" among the default groups, and it
        // leads to the Favorites page.
        QTest::newRow("Favorites Video") << u"FavoritesItem2"_s << u"Favorites"_s << QString();
        QTest::newRow("menu Favorite groups") << u"groupsAction"_s << u"Presets"_s << u"groupsTab"_s;
        QTest::newRow("menu Tasks") << u"tasksAction"_s << u"Presets"_s << u"tasksTab"_s;
        QTest::newRow("menu Scanner") << u"scannerAction"_s << u"Presets"_s << u"scannerTab"_s;
        QTest::newRow("menu Options") << u"optionsAction"_s << u"Options"_s << QString();
    }

    // A finished scan leaves "Finished" and its result in the status bar. Choosing any page must
    // empty both labels, so a scan is finished before the choice and the labels are checked after
    // it.
    void navigationAndMenuShowTheirPagesAfterTheFinishedReset()
    {
        QFETCH(QString, item);
        QFETCH(QString, page);
        QFETCH(QString, subPage);
        MainWindow& form = f.Start();
        // The groups are expanded first, so that their items are shown and can be clicked.
        // firstStartOnAnEmptyDataFolder shows these items hidden while their groups are collapsed.
        for (const QString& group : {u"ScannerGroup"_s, u"TasksGroup"_s, u"ConfigureGroup"_s})
            f.Find<NavBarGroup>(group)->SetExpanded(true);
        form.CurrentActivity().Begin(Activity::Kind::DiscoveryScan);
        form.CurrentActivity().Finish(u"Files: 3"_s);
        Choose(item);
        QCOMPARE(CurrentPage(), page);
        if (!subPage.isEmpty())
            QCOMPARE(CurrentSubPage(), subPage);
        QCOMPARE(StateText(), QString());
        QCOMPARE(ProgressText(), QString());
    }

    // One thing at a time: while any activity runs, every Scan command is off and only its own Stop is on.
    void theScanCommandsFollowTheActivity_data()
    {
        // For each kind, a row says which Stop command must be on. A manual check has neither Stop
        // on, so both stay off.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("stopScan");
        QTest::addColumn<bool>("stopSearch");
        QTest::newRow("discovery scan") << int(Activity::Kind::DiscoveryScan) << true << false;
        QTest::newRow("file search") << int(Activity::Kind::FileSearch) << false << true;
        QTest::newRow("manual check") << int(Activity::Kind::ManualCheck) << false << false;
    }

    void theScanCommandsFollowTheActivity()
    {
        QFETCH(int, kind);
        QFETCH(bool, stopScan);
        QFETCH(bool, stopSearch);
        MainWindow& form = f.Start();
        Activity& activity = form.CurrentActivity();
        const auto enabled = [this](const QString& name) { return f.Find<QAction>(name)->isEnabled(); };
        // Begin succeeds only while nothing runs. The second Begin, of another kind, must fail and
        // leave the first kind current. The second argument of Begin becomes the progress text.
        QVERIFY(activity.Begin(Activity::Kind(kind), u"Online 1 of 2"_s));
        QVERIFY(activity.Lamp()->Running());
        QVERIFY(!activity.Begin(Activity::Kind::DiscoveryScan));
        QCOMPARE(activity.Current(), Activity::Kind(kind));
        // The state label reads "Scanning..." whatever the kind, whether a file search or a manual
        // check.
        QCOMPARE(StateText(), u"Scanning..."_s);
        for (const QString& scan : {u"scanAction"_s, u"searchFilesAction"_s, u"scanNowAction"_s})
            QVERIFY2(!enabled(scan), qPrintable(scan));
        QCOMPARE(enabled(u"stopScanAction"_s), stopScan);
        QCOMPARE(enabled(u"stopSearchAction"_s), stopSearch);

        // Finish ends the activity. The state label reads "Finished", the given text becomes the
        // progress label, and Scan and Search come back on.
        activity.Finish(u"Files: 2"_s);
        QVERIFY(!activity.Busy());
        QCOMPARE(StateText(), u"Finished"_s);
        QCOMPARE(ProgressText(), u"Files: 2"_s);
        QVERIFY(enabled(u"scanAction"_s));
        QVERIFY(enabled(u"searchFilesAction"_s));
        // No favorite is chosen.
        QVERIFY(!enabled(u"scanNowAction"_s));
        QVERIFY(!enabled(u"stopScanAction"_s));
        QVERIFY(!enabled(u"stopSearchAction"_s));
        // Both labels keep the finished result until ClearFinished empties them.
        activity.ClearFinished();
        QCOMPARE(StateText(), QString());
        QCOMPARE(ProgressText(), QString());
    }

    // Unlike a finished activity, a running one keeps its state and progress text when the page
    // changes.
    void navigationWhileScanningKeepsTheStatus()
    {
        MainWindow& form = f.Start();
        form.CurrentActivity().Begin(Activity::Kind::DiscoveryScan, u"Online 2 of 17"_s);
        Choose(u"optionsAction"_s);
        QCOMPARE(CurrentPage(), u"Options"_s);
        QCOMPARE(StateText(), u"Scanning..."_s);
        QCOMPARE(ProgressText(), u"Online 2 of 17"_s);
    }

    // ConfigureGroup is expanded so that its Options and Presets items can be clicked. Going to
    // Options and back by the navigation item returns to the tab shown last, Scanner rather than
    // Groups, and both preset lists keep their first row current.
    void presetsFromTheNavigationKeepsTheSubPage()
    {
        f.Start();
        f.Find<NavBarGroup>(u"ConfigureGroup"_s)->SetExpanded(true);
        Choose(u"scannerAction"_s);
        Choose(u"optionsItem"_s);
        Choose(u"presetsItem"_s);
        QCOMPARE(CurrentPage(), u"Presets"_s);
        QCOMPARE(CurrentSubPage(), u"scannerTab"_s);
        QCOMPARE(f.Find<QListWidget>(u"ListTasks"_s)->currentRow(), 0);
        QCOMPARE(f.Find<QListWidget>(u"ListGroups"_s)->currentRow(), 0);
    }

    // The Statistics tree has one row per stored task, in storage order. Its columns are the name,
    // last check and next check read from f.state->Tasks. The first task, "Manually", shows
    // "Manually" in both check columns.
    void staticticsListsEveryTaskAsStored()
    {
        f.Start();
        f.Find<NavBarGroup>(u"TasksGroup"_s)->SetExpanded(true);
        Choose(u"statisticsItem"_s);
        auto* view = f.Find<QTreeWidget>(u"statisticsTree"_s);
        const TTasks& tasks = f.state->Tasks;
        QCOMPARE(view->topLevelItemCount(), tasks.Count());
        for (int i = 0; i < tasks.Count(); ++i) {
            QCOMPARE(view->topLevelItem(i)->text(0), tasks.At(i).Name);
            QCOMPARE(view->topLevelItem(i)->text(1), tasks.At(i).LastCheck);
            QCOMPARE(view->topLevelItem(i)->text(2), tasks.At(i).NextCheck);
        }
        QCOMPARE(view->topLevelItem(0)->text(1), u"Manually"_s);
        QCOMPARE(view->topLevelItem(0)->text(2), u"Manually"_s);
        QCOMPARE(view->headerItem()->text(0), u"Task"_s);
        QCOMPARE(view->headerItem()->text(1), u"Last check"_s);
        QCOMPARE(view->headerItem()->text(2), u"Next check"_s);

        // Chosen again, the page shows the table as it is then.
        f.state->Tasks.At(1).NextCheck = u"2030-01-02 03:04:05"_s;
        // The same tree widget shows the changed next check of task 1. So choosing the page again
        // refreshes the existing view from the stored tasks.
        Choose(u"statisticsItem"_s);
        QCOMPARE(view->topLevelItem(1)->text(2), u"2030-01-02 03:04:05"_s);
    }

    // Expand and collapse is one toggling action. The first trigger opens both entries, the second
    // closes them and stores the collapsed state in HistoryExpanded.
    void expandCollapseTwiceLeavesTheHistoryCollapsed()
    {
        WriteTwoHistoryEntries();
        f.Start();
        auto* tree = f.Find<QTreeWidget>(u"historyTree"_s);
        QCOMPARE(tree->topLevelItemCount(), 2);
        auto* expandCollapse = f.Find<QAction>(u"expandHistoryAction"_s);

        expandCollapse->trigger();
        QVERIFY(tree->topLevelItem(0)->isExpanded() && tree->topLevelItem(1)->isExpanded());
        expandCollapse->trigger();
        QVERIFY(!tree->topLevelItem(0)->isExpanded() && !tree->topLevelItem(1)->isExpanded());
        QVERIFY(!f.state->HistoryExpanded);
    }

    // The user opens the older entry, at row 1. After a new run is added, that entry moves to row
    // 2 and stays open, while the other two, the new one included, stay closed.
    void aRunKeepsTheHistoryEntriesTheUserOpened()
    {
        WriteTwoHistoryEntries();
        MainWindow& form = f.Start();
        auto* tree = f.Find<QTreeWidget>(u"historyTree"_s);
        tree->expandItem(tree->topLevelItem(1));

        // A run records its entry, as the scheduler does.
        QVERIFY(AddHistoryEntry(f.state->History,
                                {u"2026-01-03 10:00:00 - [Every hour]"_s, u"\"Work\" is not changed"_s}, u"50"_s,
                                f.DataDir()));
        // The window reloads the tree on the scheduler's historyChanged signal, which the test
        // emits itself after writing the entry.
        Q_EMIT form.Checks().TaskScheduler()->historyChanged();

        // Newest first: the new run is on top, and the two entries written before it follow.
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), u"2026-01-03 10:00:00 - [Every hour]"_s);
        QVERIFY(!tree->topLevelItem(0)->isExpanded());
        QVERIFY(!tree->topLevelItem(1)->isExpanded());
        QVERIFY(tree->topLevelItem(2)->isExpanded());
        QCOMPARE(tree->topLevelItem(2)->child(0)->text(0), u"\"Home\" is not changed"_s);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
