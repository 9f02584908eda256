#include "app/treefile.h"
#include "monitor/history.h"
#include "monitor/scheduler.h"
#include "ui/application.h"
#include "ui/busyindicator.h"
#include "ui/navbar.h"
#include "ui/sessionend.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>

using namespace Qt::StringLiterals;

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;

    QString CurrentPage() const { return f.Find<QStackedWidget>(u"PageControl1"_s)->currentWidget()->objectName(); }
    QString CurrentSubPage() const { return f.Find<QTabWidget>(u"PagePresets"_s)->currentWidget()->objectName(); }
    QString Panel(int n) const { return f.Find<QLabel>(u"StatusPanel%1"_s.arg(n))->text(); }

    // A click on a navigation item or a menu item by its name.
    void Choose(const QString& name) const
    {
        if (auto* action = f.form->findChild<QAction*>(name))
            action->trigger();
        else if (auto* item = f.Find<QAbstractButton>(name))
            QTest::mouseClick(item, Qt::LeftButton);
    }

    static QStringList Texts(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // Two days of "Every day" runs in the history file.
    void WriteTwoHistoryEntries()
    {
        TreeNodes history(2);
        history[0].text = u"2026-01-02 10:00:00 - [Every day]"_s;
        history[0].children.push_back({u"\"Home\" has been changed! 1 new file(s)"_s, {}});
        history[1].text = u"2026-01-01 10:00:00 - [Every day]"_s;
        history[1].children.push_back({u"\"Home\" is not changed"_s, {}});
        f.WriteDataFile(u"ostrilo.log"_s, FormatTreeText(history));
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    void firstStartOnAnEmptyDataFolder()
    {
        TForm1& form = f.Start();
        QVERIFY(f.loadErrors.isEmpty());
        QCOMPARE(form.windowTitle(), u"Ostrilo 2.2"_s);
        QCOMPARE(form.size(), QSize(730, 517));
        QCOMPARE(CurrentPage(), u"Favorites"_s);
        QCOMPARE(CurrentSubPage(), u"cxTabSheet6"_s);
        QCOMPARE(f.Find<QTabWidget>(u"PagePresets"_s)->tabText(0), u"Groups"_s);

        const QStringList groups = {u"Documents"_s, u"Music"_s, u"Video"_s, u"Others"_s};
        QCOMPARE(Texts(f.Find<QListWidget>(u"ListGroups"_s)), groups);
        auto* favorites = f.Find<NavBarGroup>(u"FavoritesGroup"_s);
        QStringList items;
        for (QAbstractButton* item : favorites->Items())
            items << item->text();
        QCOMPARE(items, groups);
        QCOMPARE(favorites->SelectedIndex(), 0);
        for (const QString& group : {u"ScannerGroup"_s, u"TasksGroup"_s, u"ConfigureGroup"_s}) {
            QVERIFY2(!f.Find<NavBarGroup>(group)->Expanded(), qPrintable(group));
            const QList<QAbstractButton*> items = f.Find<NavBarGroup>(group)->Items();
            QVERIFY2(!items.isEmpty(), qPrintable(group));
            for (QAbstractButton* item : items)
                QVERIFY2(!item->isVisible(), qPrintable(group + u' ' + item->text()));
        }

        QCOMPARE(f.Find<QTreeWidget>(u"ListView1"_s)->topLevelItemCount(), 0);
        QCOMPARE(f.Find<QTreeWidget>(u"TreeView1"_s)->topLevelItemCount(), 0);
        QCOMPARE(f.Find<QTreeWidget>(u"History1"_s)->topLevelItemCount(), 0);
        QCOMPARE(f.Find<QListWidget>(u"ListFiles"_s)->count(), 0);
        QCOMPARE(f.Find<QListWidget>(u"ListTasks"_s)->count(), 9);
        QCOMPARE(f.Find<QListWidget>(u"ListTasks"_s)->item(0)->text(), u"Manually"_s);
        QVERIFY(f.Find<QRadioButton>(u"RadioButton2"_s)->isHidden());
        QVERIFY(!f.Find<QLineEdit>(u"TextEdit1"_s)->isEnabled());
        QVERIFY(f.Find<QGroupBox>(u"GroupBox2"_s)->isHidden());
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.tsk"_s)));
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), QByteArray("Documents\r\nMusic\r\nVideo\r\nOthers\r\n"));
        QVERIFY(Panel(2).isEmpty());
        QVERIFY(!f.Find<BusyIndicator>(u"Indicator1"_s)->Lit());
    }

    void toolbarStatesAtStartUp_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Add") << u"dxBarButton1"_s << true;
        QTest::newRow("Edit") << u"dxBarButton2"_s << false;
        QTest::newRow("Delete") << u"dxBarButton3"_s << false;
        QTest::newRow("Open in window") << u"dxBarButton40"_s << false;
        QTest::newRow("View changed") << u"dxBarButton50"_s << false;
        QTest::newRow("Scan now") << u"dxBarButton7"_s << false;
        QTest::newRow("Find folders Scan") << u"dxBarButton42"_s << true;
        QTest::newRow("Find folders Stop") << u"dxBarButton43"_s << false;
        QTest::newRow("Find folders Open in window") << u"dxBarButton44"_s << false;
        QTest::newRow("Find folders Add to favorites") << u"dxBarButton45"_s << false;
        QTest::newRow("Find files Scan") << u"dxBarButton55"_s << true;
        QTest::newRow("Find files Stop") << u"dxBarButton56"_s << false;
        QTest::newRow("Open folder") << u"dxBarButton51"_s << false;
        QTest::newRow("Open file") << u"dxBarButton52"_s << false;
        QTest::newRow("Save file") << u"dxBarButton53"_s << false;
        QTest::newRow("Add folder to favorites") << u"dxBarButton54"_s << false;
        QTest::newRow("Found Open folder") << u"dxBarButton49"_s << true;
        QTest::newRow("Clear history") << u"dxBarButton57"_s << true;
    }

    void toolbarStatesAtStartUp()
    {
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        f.Start();
        QCOMPARE(f.Find<QAction>(action)->isEnabled(), enabled);
    }

    void navigationAndMenuShowTheirPagesAfterTheFinishedReset_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("subPage"); // empty: not looked at
        QTest::newRow("Presets") << u"NavBar1Item1"_s << u"Presets"_s << QString();
        QTest::newRow("Find folders") << u"NavBar1Item2"_s << u"SearchFolders"_s << QString();
        QTest::newRow("Options") << u"NavBar1Item7"_s << u"Options"_s << QString();
        QTest::newRow("Statictics") << u"NavBar1Item8"_s << u"Statistics"_s << QString();
        QTest::newRow("History") << u"NavBar1Item9"_s << u"History"_s << QString();
        QTest::newRow("Find files") << u"NavBar1Item10"_s << u"SearchFiles"_s << QString();
        QTest::newRow("Favorites Video") << u"FavoritesItem2"_s << u"Favorites"_s << QString();
        QTest::newRow("menu Favorite groups") << u"dxBarButton28"_s << u"Presets"_s << u"cxTabSheet6"_s;
        QTest::newRow("menu Tasks") << u"dxBarButton29"_s << u"Presets"_s << u"cxTabSheet7"_s;
        QTest::newRow("menu Scanner") << u"dxBarButton30"_s << u"Presets"_s << u"cxTabSheet8"_s;
        QTest::newRow("menu Options") << u"dxBarButton38"_s << u"Options"_s << QString();
    }

    void navigationAndMenuShowTheirPagesAfterTheFinishedReset()
    {
        QFETCH(QString, item);
        QFETCH(QString, page);
        QFETCH(QString, subPage);
        TForm1& form = f.Start();
        for (const QString& group : {u"ScannerGroup"_s, u"TasksGroup"_s, u"ConfigureGroup"_s})
            f.Find<NavBarGroup>(group)->SetExpanded(true);
        form.SetStatusTexts(u"Finished"_s, u"Files: 3"_s);
        Choose(item);
        QCOMPARE(CurrentPage(), page);
        if (!subPage.isEmpty())
            QCOMPARE(CurrentSubPage(), subPage);
        QCOMPARE(Panel(2), QString());
        QCOMPARE(Panel(3), QString());
    }

    void navigationWhileScanningKeepsTheStatus()
    {
        TForm1& form = f.Start();
        form.SetStatusTexts(u"Scanning..."_s, u"Online 2 of 17"_s);
        Choose(u"dxBarButton38"_s);
        QCOMPARE(CurrentPage(), u"Options"_s);
        QCOMPARE(Panel(2), u"Scanning..."_s);
        QCOMPARE(Panel(3), u"Online 2 of 17"_s);
    }

    void presetsFromTheNavigationKeepsTheSubPage()
    {
        f.Start();
        f.Find<NavBarGroup>(u"ConfigureGroup"_s)->SetExpanded(true);
        Choose(u"dxBarButton30"_s);
        Choose(u"NavBar1Item7"_s);
        Choose(u"NavBar1Item1"_s);
        QCOMPARE(CurrentPage(), u"Presets"_s);
        QCOMPARE(CurrentSubPage(), u"cxTabSheet8"_s);
        QCOMPARE(f.Find<QListWidget>(u"ListTasks"_s)->currentRow(), 0);
        QCOMPARE(f.Find<QListWidget>(u"ListGroups"_s)->currentRow(), 0);
    }

    void staticticsListsEveryTaskAsStored()
    {
        f.Start();
        f.Find<NavBarGroup>(u"TasksGroup"_s)->SetExpanded(true);
        Choose(u"NavBar1Item8"_s);
        auto* view = f.Find<QTreeWidget>(u"StatView1"_s);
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
        Choose(u"NavBar1Item8"_s);
        QCOMPARE(view->topLevelItem(1)->text(2), u"2030-01-02 03:04:05"_s);
    }

    void expandCollapseTwiceLeavesTheHistoryCollapsed()
    {
        WriteTwoHistoryEntries();
        f.Start();
        auto* tree = f.Find<QTreeWidget>(u"History1"_s);
        QCOMPARE(tree->topLevelItemCount(), 2);
        auto* expandCollapse = f.Find<QAction>(u"dxBarButton58"_s);

        expandCollapse->trigger();
        QVERIFY(tree->topLevelItem(0)->isExpanded() && tree->topLevelItem(1)->isExpanded());
        expandCollapse->trigger();
        QVERIFY(!tree->topLevelItem(0)->isExpanded() && !tree->topLevelItem(1)->isExpanded());
        QVERIFY(!f.state->HistoryExpanded);
    }

    void aRunKeepsTheHistoryEntriesTheUserOpened()
    {
        WriteTwoHistoryEntries();
        TForm1& form = f.Start();
        auto* tree = f.Find<QTreeWidget>(u"History1"_s);
        tree->expandItem(tree->topLevelItem(1));

        // A run records its entry, as the scheduler does.
        QVERIFY(AddHistoryEntry(f.state->History,
                                {u"2026-01-03 10:00:00 - [Every hour]"_s, u"\"Work\" is not changed"_s}, u"50"_s,
                                f.DataDir()));
        Q_EMIT form.TaskScheduler()->historyChanged();

        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), u"2026-01-03 10:00:00 - [Every hour]"_s);
        QVERIFY(!tree->topLevelItem(0)->isExpanded());
        QVERIFY(!tree->topLevelItem(1)->isExpanded());
        QVERIFY(tree->topLevelItem(2)->isExpanded());
        QCOMPARE(tree->topLevelItem(2)->child(0)->text(0), u"\"Home\" is not changed"_s);
    }

    // Qt's X11 and Wayland windows append the application's display name to every caption once one is set; left
    // unset, it is only a stand-in for the application name and follows it.
    void captionsStandAsGivenWithoutTheProgramName()
    {
        const QString testName = QCoreApplication::applicationName();
        SetApplicationIdentity();
        QCOMPARE(QCoreApplication::applicationName(), u"Ostrilo"_s);
        QCoreApplication::setApplicationName(u"probe"_s);
        const QString displayName = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(testName);
        QCOMPARE(displayName, u"probe"_s);

        TForm1& form = f.Start();
        QCOMPARE(form.windowTitle(), u"Ostrilo 2.2"_s);
        QCOMPARE(f.form2->windowTitle(), u"Properties"_s);
        Choose(u"dxBarButton35"_s);
        QVERIFY(f.form2->isVisible());
        QCOMPARE(f.form2->windowTitle(), u"About"_s);
    }

    void theFoldOfTheNavigationGroupsIsKeptInThePositionFile()
    {
        WindowPosition stored;
        stored.HasBounds = true;
        stored.Left = 30;
        stored.Top = 40;
        stored.Width = 760;
        stored.Height = 540;
        stored.TasksExpanded = true;
        f.WriteDataFile(u"ostrilo.pos"_s, FormatPosition(stored));
        TForm1& form = f.Start();
        QVERIFY(!f.Find<NavBarGroup>(u"ScannerGroup"_s)->Expanded());
        QVERIFY(f.Find<NavBarGroup>(u"TasksGroup"_s)->Expanded());
        // The stored bounds are the outer ones, frame included.
        QCOMPARE(form.frameGeometry(), QRect(30, 40, 760, 540));

        QTest::mouseClick(f.Find<NavBarGroup>(u"ScannerGroup"_s)->Header(), Qt::LeftButton);
        form.Exit1Click();
        WindowPosition saved;
        QVERIFY(ParsePosition(f.ReadDataFile(u"ostrilo.pos"_s), &saved));
        QVERIFY(saved.ScannerExpanded && saved.TasksExpanded && !saved.ConfigureExpanded);
    }

    void exitFromAMaximizedWindowStoresTheRestoredBounds()
    {
        TForm1& form = f.Start();
        form.setGeometry(60, 70, 700, 500);
        const QRect restored = form.frameGeometry();
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
        QTRY_VERIFY(form.frameGeometry() != restored);
        QSignalSpy closed(&form, &TForm1::Closed);

        form.Exit1Click();
        QCOMPARE(closed.size(), 1);
        QVERIFY(f.state->ExitRequested);
        QVERIFY(f.state->StopScan);
        WindowPosition saved;
        QVERIFY(ParsePosition(f.ReadDataFile(u"ostrilo.pos"_s), &saved));
        QCOMPARE(QRect(saved.Left, saved.Top, saved.Width, saved.Height), restored);
    }

    void exitIsRefusedWhileScanning()
    {
        TForm1& form = f.Start();
        form.SetStatusTexts(u"Scanning..."_s, QString());
        QSignalSpy closed(&form, &TForm1::Closed);
        form.Exit1Click();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Wait until scanning is finished"_s});
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Ostrilo"_s);
        QVERIFY(form.isVisible());
        QVERIFY(!f.state->ExitRequested);
        QVERIFY(!f.state->StopScan);
        QCOMPARE(closed.size(), 0);
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.pos"_s)));
    }

    void closingHidesToTheTrayAndTheProgramGoesOn()
    {
        TForm1& form = f.Start(true);
        QSignalSpy closed(&form, &TForm1::Closed);
        QVERIFY(!form.close());
        QVERIFY(form.isHidden());
        QCOMPARE(closed.size(), 0);
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.pos"_s)));

        f.Find<QAction>(u"Open1"_s)->trigger();
        QVERIFY(form.isVisible());
    }

    void withoutATrayClosingMinimizes()
    {
        TForm1& form = f.Start(false);
        QVERIFY(!form.close());
        QVERIFY(form.isMinimized());
        QVERIFY(!form.isHidden());
        form.Open1Click();
        QTRY_VERIFY(!form.isMinimized());
    }

    void showFromTheTrayRestoresAMaximizedWindow()
    {
        TForm1& form = f.Start(true);
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
        form.HideToTray();
        QVERIFY(form.isHidden());
        form.JvTrayIcon1DblClick();
        QVERIFY(form.isVisible());
        QVERIFY(form.isMaximized());
    }

    void runMinimizedHidesTheWindowAfterASecond()
    {
        Settings options;
        options.StartMinimized = true;
        f.WriteDataFile(u"ostrilo.lv"_s, FormatOptions(options));
        TForm1& form = f.Start(true);
        QVERIFY(form.isVisible());
        QVERIFY(form.RunMinimized->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        QVERIFY(!form.RunMinimized->isActive());
    }

    void withoutRunMinimizedTheWindowStays()
    {
        TForm1& form = f.Start(true);
        QTRY_VERIFY_WITH_TIMEOUT(!form.RunMinimized->isActive(), 5000);
        QVERIFY(form.isVisible());
    }

    void theEndOfTheSessionEndsWithoutSavingThePosition()
    {
        TForm1& form = f.Start(true);
        form.EndSession();
        QVERIFY(f.state->ExitRequested);
        QVERIFY(form.close());
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.pos"_s)));
    }

    void sigtermIsReportedAsTheEndOfTheSession()
    {
        SessionEnd sessionEnd;
        QSignalSpy ended(&sessionEnd, &SessionEnd::Ended);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(ended.size(), 1);
        // A second signal is not a second end: once its byte has been read, still one end.
        auto* notifier = sessionEnd.findChild<QSocketNotifier*>();
        QVERIFY(notifier);
        QSignalSpy read(notifier, &QSocketNotifier::activated);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(read.size(), 1);
        QCOMPARE(ended.size(), 1);
    }

    void aTaskClickShowsItsScheduleAndTheManualTaskKeepsItsMode()
    {
        f.Start();
        auto* list = f.Find<QListWidget>(u"ListTasks"_s);
        auto* scheduler = f.Find<QRadioButton>(u"RadioButton2"_s);
        auto* schedule = f.Find<QGroupBox>(u"GroupBox2"_s);
        auto* name = f.Find<QLineEdit>(u"TextEdit1"_s);
        f.form->dxBarButton29Click();

        const int scheduled = f.state->Tasks.IndexOfName(u"Every 15 min"_s);
        QVERIFY(scheduled > 0);
        list->setCurrentRow(scheduled);
        QCOMPARE(name->text(), u"Every 15 min"_s);
        QVERIFY(name->isEnabled());
        QVERIFY(!scheduler->isHidden() && scheduler->isChecked());
        QVERIFY(!schedule->isHidden());
        QCOMPARE(f.Find<QLineEdit>(u"MaskEdit1"_s)->text(), u"15"_s);

        list->setCurrentRow(0);
        QCOMPARE(name->text(), u"Manually"_s);
        QVERIFY(!name->isEnabled());
        QVERIFY(scheduler->isHidden());
        QVERIFY(f.Find<QRadioButton>(u"RadioButton1"_s)->isChecked());
        QVERIFY(schedule->isHidden());
    }

    void theModeButtonsShowAndHideTheSchedule()
    {
        f.Start();
        f.form->dxBarButton29Click();
        auto* schedule = f.Find<QGroupBox>(u"GroupBox2"_s);
        f.form->RadioButton2Click();
        QVERIFY(!schedule->isHidden());
        f.form->RadioButton1Click();
        QVERIFY(schedule->isHidden());
    }

    void aboutShowsThePropertiesDialogWithItsAboutPage()
    {
        TForm1& form = f.Start();
        f.Find<QAction>(u"dxBarButton35"_s)->trigger();
        TForm2& about = *f.form2;
        QVERIFY(about.isVisible());
        QCOMPARE(about.windowTitle(), u"About"_s);
        QCOMPARE(about.Pages->currentWidget(), about.About);
        QVERIFY(!form.isEnabled());

        QTest::mouseClick(about.cxButton4, Qt::LeftButton);
        QVERIFY(about.isHidden());
        QCOMPARE(about.windowTitle(), u"Properties"_s);
        QVERIFY(form.isEnabled());
    }

    void homePageOpensTheProgramsWebPage()
    {
        f.Start();
        f.Find<QAction>(u"dxBarButton34"_s)->trigger();
        QCOMPARE(Seams::Testing::OpenedUrls().size(), 1);
        QCOMPARE(Seams::Testing::OpenedUrls().at(0).scheme(), u"https"_s);
    }

    void theBusyLampEndsOffAfterAWholePeriod()
    {
        TForm1& form = f.Start();
        BusyIndicator* lamp = form.Indicator();
        lamp->Start();
        QVERIFY(lamp->Lit());
        lamp->Stop();
        QVERIFY(lamp->Running());
        QTRY_VERIFY_WITH_TIMEOUT(!lamp->Running(), 2000);
        QVERIFY(!lamp->Lit());
    }

    void controlsCarryTheirCaptionsAsAccessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Presets") << u"NavBar1Item1"_s << u"Presets"_s;
        QTest::newRow("Find folders") << u"NavBar1Item2"_s << u"Find folders"_s;
        QTest::newRow("Options") << u"NavBar1Item7"_s << u"Options"_s;
        QTest::newRow("Statictics") << u"NavBar1Item8"_s << u"Statictics"_s;
        QTest::newRow("History") << u"NavBar1Item9"_s << u"History"_s;
        QTest::newRow("Find files") << u"NavBar1Item10"_s << u"Find files"_s;
        QTest::newRow("Manually") << u"RadioButton1"_s << u"Manually"_s;
        QTest::newRow("Scheduler") << u"RadioButton2"_s << u"Scheduler"_s;
        QTest::newRow("Run minimized") << u"cxCheckBox9"_s << u"Run minimized"_s;
        QTest::newRow("Maximum entries") << u"cxMaskEdit1"_s << u"Maximum entries"_s;
        QTest::newRow("Passive mode") << u"cxCheckBox15"_s << u"Passive mode"_s;
        QTest::newRow("SMB user") << u"SmbUser"_s << u"SMB user"_s;
        QTest::newRow("Options Apply") << u"cxButton6"_s << u"Apply"_s;
    }

    void controlsCarryTheirCaptionsAsAccessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        f.Start();
        QCOMPARE(f.Find<QWidget>(name)->accessibleName(), caption);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
