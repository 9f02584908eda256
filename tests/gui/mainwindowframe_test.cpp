// The main window as a window: its captions, the position file, closing, the tray, the end of the session, the
// tasks' schedule, About, the busy lamp and the accessible names.

#include "mainwindowfixture.h"

// Each test slot runs between init, which prepares the shared fixture f, and cleanup, which takes
// it down again; the tests that need the window then open it with f.Start().
class MainWindowFrameTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // Qt's X11 and Wayland windows append the application's display name to every caption once one is set; left
    // unset, it is only a stand-in for the application name and follows it.
    void captionsStandAsGivenWithoutTheProgramName()
    {
        // The test run's own application name is kept so that it can be put back after the probe
        // below.
        const QString testName = QCoreApplication::applicationName();
        SetApplicationIdentity();
        QCOMPARE(QCoreApplication::applicationName(), u"Ostrilo"_s);
        // A different name is set, and the display name read back, to show that
        // SetApplicationIdentity left the display name unset: an unset one follows the application
        // name and reads back as probe.
        QCoreApplication::setApplicationName(u"probe"_s);
        const QString displayName = QGuiApplication::applicationDisplayName();
        // The name is restored before the comparison, so a failing QCOMPARE, which returns at
        // once, cannot leave probe in place for the rest of the run.
        QCoreApplication::setApplicationName(testName);
        QCOMPARE(displayName, u"probe"_s);

        MainWindow& form = f.Start();
        // The main window's caption must read exactly as the window sets it, with nothing
        // appended.
        QCOMPARE(form.windowTitle(), u"Ostrilo 2.2"_s);
        // The shared dialog carries the Properties caption until About switches it.
        QCOMPARE(f.dialog->windowTitle(), u"Properties"_s);
        Choose(u"aboutAction"_s);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.dialog->windowTitle(), u"About"_s);
    }

    void theFoldOfTheNavigationGroupsIsKeptInThePositionFile()
    {
        // Only bounds and the tasks group's fold are set, so ScannerExpanded and ConfigureExpanded
        // keep the struct's defaults.
        WindowPosition stored;
        stored.HasBounds = true;
        stored.Left = 30;
        stored.Top = 40;
        stored.Width = 760;
        stored.Height = 540;
        stored.TasksExpanded = true;
        f.WriteDataFile(u"ostrilo.pos"_s, FormatPosition(stored));
        MainWindow& form = f.Start();
        // The file did not mark the scanner group as expanded, so the group starts folded, while
        // the tasks group opens as stored.
        QVERIFY(!f.Find<NavBarGroup>(u"ScannerGroup"_s)->Expanded());
        QVERIFY(f.Find<NavBarGroup>(u"TasksGroup"_s)->Expanded());
        // The stored bounds are the outer ones, frame included.
        QCOMPARE(form.frameGeometry(), QRect(30, 40, 760, 540));

        // Clicking the header unfolds the scanner group; exitProgram then writes each group's fold
        // back into the position file.
        QTest::mouseClick(f.Find<NavBarGroup>(u"ScannerGroup"_s)->Header(), Qt::LeftButton);
        form.exitProgram();
        WindowPosition saved;
        QVERIFY(ParsePosition(f.ReadDataFile(u"ostrilo.pos"_s), &saved));
        // The file must now record the scanner group as opened, the tasks group as kept, and the
        // configure group as still folded.
        QVERIFY(saved.ScannerExpanded && saved.TasksExpanded && !saved.ConfigureExpanded);
    }

    void exitFromAMaximizedWindowStoresTheRestoredBounds()
    {
        MainWindow& form = f.Start();
        // The restored bounds are read back as the frame geometry, since the file stores outer
        // bounds.
        form.setGeometry(60, 70, 700, 500);
        const QRect restored = form.frameGeometry();
        form.showMaximized();
        // Maximizing is applied asynchronously, hence QTRY; the second wait makes sure the frame
        // really changed, so that the comparison below tells restored bounds from maximized ones.
        QTRY_VERIFY(form.isMaximized());
        QTRY_VERIFY(form.frameGeometry() != restored);
        QSignalSpy closed(&form, &MainWindow::Closed);

        // A permitted exit emits Closed once, raises both ExitRequested and StopScan, and writes
        // the position file.
        form.exitProgram();
        QCOMPARE(closed.size(), 1);
        QVERIFY(f.state->ExitRequested);
        QVERIFY(f.state->StopScan);
        WindowPosition saved;
        QVERIFY(ParsePosition(f.ReadDataFile(u"ostrilo.pos"_s), &saved));
        // The saved rectangle is the one from before maximizing, not the maximized frame.
        QCOMPARE(QRect(saved.Left, saved.Top, saved.Width, saved.Height), restored);
    }

    void exitIsRefusedWhileScanning()
    {
        MainWindow& form = f.Start();
        // Beginning a discovery scan makes the activity busy, which is what exitProgram checks
        // before it refuses.
        form.CurrentActivity().Begin(Activity::Kind::DiscoveryScan, QString());
        QSignalSpy closed(&form, &MainWindow::Closed);
        form.exitProgram();
        // The refusal is one message, captioned with the application name, and it changes nothing:
        // the window stays, no flag is raised, Closed is not emitted and no position file is
        // written.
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
        // With Start(true), close() is refused (it returns false) and the window is hidden
        // instead; the program keeps running, so Closed is not emitted and no position is saved.
        MainWindow& form = f.Start(true);
        QSignalSpy closed(&form, &MainWindow::Closed);
        QVERIFY(!form.close());
        QVERIFY(form.isHidden());
        QCOMPARE(closed.size(), 0);
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.pos"_s)));

        // The tray's open action brings the hidden window back.
        f.Find<QAction>(u"trayOpenAction"_s)->trigger();
        QVERIFY(form.isVisible());
    }

    void withoutATrayClosingMinimizes()
    {
        // With Start(false), close() is refused as well, but the window is minimized rather than
        // hidden.
        MainWindow& form = f.Start(false);
        QVERIFY(!form.close());
        QVERIFY(form.isMinimized());
        QVERIFY(!form.isHidden());
        // Leaving the minimized state is asynchronous, hence QTRY.
        form.Tray().ShowWindow();
        QTRY_VERIFY(!form.isMinimized());
    }

    void showFromTheTrayRestoresAMaximizedWindow()
    {
        MainWindow& form = f.Start(true);
        // The maximized state must survive a hide through the tray and the show on a double click
        // of its icon.
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
        form.Tray().HideWindow();
        QVERIFY(form.isHidden());
        // Emitting activated by hand stands for a double click on the icon.
        Q_EMIT form.Tray().Icon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(form.isVisible());
        QVERIFY(form.isMaximized());
    }

    void runMinimizedHidesTheWindowAfterASecond()
    {
        // StartMinimized is written to the options file before Start, since the window reads the
        // file when it opens.
        Settings options;
        options.StartMinimized = true;
        f.WriteDataFile(u"ostrilo.lv"_s, FormatOptions(options));
        MainWindow& form = f.Start(true);
        // The window first shows with the RunMinimized timer pending; it hides once the timer
        // fires, well within the 5000 ms allowed, and the timer does not restart.
        QVERIFY(form.isVisible());
        QVERIFY(form.RunMinimized->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        QVERIFY(!form.RunMinimized->isActive());
    }

    void withoutRunMinimizedTheWindowStays()
    {
        MainWindow& form = f.Start(true);
        // Without the option, the timer is inactive within the wait, and the window is still
        // visible.
        QTRY_VERIFY_WITH_TIMEOUT(!form.RunMinimized->isActive(), 5000);
        QVERIFY(form.isVisible());
    }

    void theEndOfTheSessionEndsWithoutSavingThePosition()
    {
        MainWindow& form = f.Start(true);
        // EndSession raises ExitRequested, after which close() is accepted (it returns true) but
        // writes no position file.
        form.EndSession();
        QVERIFY(f.state->ExitRequested);
        QVERIFY(form.close());
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.pos"_s)));
    }

    void sigtermIsReportedAsTheEndOfTheSession()
    {
        SessionEnd sessionEnd;
        QSignalSpy ended(&sessionEnd, &SessionEnd::Ended);
        // raise returns 0 once the handler has run; Ended comes later through the event loop,
        // hence QTRY.
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(ended.size(), 1);
        // A second signal is not a second end: once its byte has been read, still one end.
        auto* notifier = sessionEnd.findChild<QSocketNotifier*>();
        QVERIFY(notifier);
        // The spy is attached after the first end, so it counts only the second signal's
        // activation; Ended must still be 1 after it.
        QSignalSpy read(notifier, &QSocketNotifier::activated);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(read.size(), 1);
        QCOMPARE(ended.size(), 1);
    }

    void aTaskClickShowsItsScheduleAndTheManualTaskKeepsItsMode()
    {
        f.Start();
        auto* list = f.Find<QListWidget>(u"ListTasks"_s);
        auto* scheduler = f.Find<QRadioButton>(u"schedulerModeRadio"_s);
        auto* schedule = f.Find<QGroupBox>(u"scheduleBox"_s);
        auto* name = f.Find<QLineEdit>(u"taskNameEdit"_s);
        f.form->Navigator().Show(Navigation::Place::Tasks);

        // The scheduled task lies past row 0, which holds the manual task, as checked below.
        const int scheduled = f.state->Tasks.IndexOfName(u"Every 15 min"_s);
        QVERIFY(scheduled > 0);
        // Selecting the row fills the editor: the name is editable, the scheduler mode is shown
        // and checked, and the schedule box shows the task's interval.
        list->setCurrentRow(scheduled);
        QCOMPARE(name->text(), u"Every 15 min"_s);
        QVERIFY(name->isEnabled());
        QVERIFY(!scheduler->isHidden() && scheduler->isChecked());
        QVERIFY(!schedule->isHidden());
        QCOMPARE(f.Find<QLineEdit>(u"intervalEdit"_s)->text(), u"15"_s);

        // Row 0 is the manual task: its name is fixed, the scheduler radio is hidden, manual mode
        // is checked and there is no schedule to show.
        list->setCurrentRow(0);
        QCOMPARE(name->text(), u"Manually"_s);
        QVERIFY(!name->isEnabled());
        QVERIFY(scheduler->isHidden());
        QVERIFY(f.Find<QRadioButton>(u"manualModeRadio"_s)->isChecked());
        QVERIFY(schedule->isHidden());
    }

    void theModeButtonsShowAndHideTheSchedule()
    {
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Tasks);
        auto* schedule = f.Find<QGroupBox>(u"scheduleBox"_s);
        auto* tasks = f.form->findChild<TasksTab*>();
        QVERIFY(tasks);
        // The tab's slots are called directly rather than by clicking, to show that each mode
        // alone decides whether the schedule is shown.
        tasks->schedulerModeClicked();
        QVERIFY(!schedule->isHidden());
        tasks->manualModeClicked();
        QVERIFY(schedule->isHidden());
    }

    void aboutShowsThePropertiesDialogWithItsAboutPage()
    {
        MainWindow& form = f.Start();
        // About reuses the properties dialog: it switches to the about page and caption, and
        // disables the main window while the dialog is shown.
        f.Find<QAction>(u"aboutAction"_s)->trigger();
        PropertiesDialog& about = *f.dialog;
        QVERIFY(about.isVisible());
        QCOMPARE(about.windowTitle(), u"About"_s);
        QCOMPARE(about.ShownPage(), about.AboutPage());
        QVERIFY(!form.isEnabled());

        // OK hides the dialog, gives back the Properties caption and enables the main window
        // again.
        QTest::mouseClick(about.AboutOkButton(), Qt::LeftButton);
        QVERIFY(about.isHidden());
        QCOMPARE(about.windowTitle(), u"Properties"_s);
        QVERIFY(form.isEnabled());
    }

    void homePageOpensTheReadmeWhileNoAddressIsSet()
    {
        f.Start();
        // With no address set, the action opens a local README; Seams::Testing records the URL
        // instead of launching anything.
        f.Find<QAction>(u"homePageAction"_s)->trigger();
        QCOMPARE(Seams::Testing::OpenedUrls().size(), 1);
        const QUrl opened = Seams::Testing::OpenedUrls().at(0);
        QVERIFY(opened.isLocalFile());
        QVERIFY(QFileInfo(opened.toLocalFile()).isFile());
        QCOMPARE(QFileInfo(opened.toLocalFile()).fileName(), u"README.md"_s);
    }

    void homePageChoosesTheAddressThenTheInstalledThenTheSourceReadme()
    {
        // A temporary tree with a bin directory, an installed README path located relative to bin,
        // and a source README path; a file exists only once a QFile opens it for writing.
        QTemporaryDir root;
        const QString bin = root.filePath(u"usr/bin"_s);
        const QString installed = root.filePath(u"usr/share/doc/ostrilo/README.md"_s);
        const QString source = root.filePath(u"src/README.md"_s);
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(QFileInfo(installed).path()) &&
                QDir().mkpath(root.filePath(u"src"_s)));

        // A set address wins outright; with none, and neither README present, the result is an
        // empty QUrl.
        QCOMPARE(HomePage(u"https://ostrilo.example/"_s, bin, source), QUrl(u"https://ostrilo.example/"_s));
        QCOMPARE(HomePage({}, bin, source), QUrl());
        QVERIFY(QFile(source).open(QIODevice::WriteOnly));
        // The source README is used only while the installed one is missing; once both exist, the
        // installed one is chosen.
        QCOMPARE(HomePage({}, bin, source), QUrl::fromLocalFile(source));
        QVERIFY(QFile(installed).open(QIODevice::WriteOnly));
        QCOMPARE(HomePage({}, bin, source), QUrl::fromLocalFile(installed));
    }

    void theBusyLampEndsOffAfterAWholePeriod()
    {
        MainWindow& form = f.Start();
        BusyIndicator* lamp = form.CurrentActivity().Lamp();
        // Start lights the lamp at once; Stop does not put it out but lets it run to the end of a
        // whole period, and it ends unlit within 2000 ms.
        lamp->Start();
        QVERIFY(lamp->Lit());
        lamp->Stop();
        QVERIFY(lamp->Running());
        QTRY_VERIFY_WITH_TIMEOUT(!lamp->Running(), 2000);
        QVERIFY(!lamp->Lit());
    }

    // Captions beside the icons while they fit; under them in a narrower window, so that no command of the
    // toolbar hides behind its extension arrow.
    void aNarrowWindowPutsTheCaptionsUnderTheIcons()
    {
        MainWindow& form = f.Start();
        // Layout happens only once the window is exposed, so the toolbar's widths mean nothing
        // before this.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* toolBar = f.Find<QToolBar>(u"FavToolBar"_s);
        const auto extensionShown = [toolBar] {
            // The extension button is found by the object name Qt's toolbar layout gives it; it
            // counts as shown only while visible.
            auto* extension = toolBar->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
            return extension && extension->isVisible();
        };
        form.resize(1200, 517);
        QTRY_COMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(!extensionShown());
        // Just too narrow for the captions beside.
        const int beside = toolBar->sizeHint().width();
        // The rest of the window keeps its width, so the toolbar gets beside - 30: with a
        // 1200-wide window, a 1000-wide toolbar and a 900-wide hint, the window becomes 1070 and
        // the toolbar about 870.
        form.resize(form.width() - toolBar->width() + beside - 30, 517);
        QTRY_COMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // After the switch, every command must fit with captions under the icons; on failure the
        // message gives the width against the hint.
        QTRY_VERIFY2(!extensionShown(),
                     qPrintable(u"%1 of %2"_s.arg(toolBar->width()).arg(toolBar->sizeHint().width())));
        // Widening again brings the captions back beside the icons.
        form.resize(1200, 517);
        QTRY_COMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }

    void controlsCarryTheirCaptionsAsAccessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Presets") << u"presetsItem"_s << u"Presets"_s;
        QTest::newRow("Find folders") << u"findFoldersItem"_s << u"Find folders"_s;
        QTest::newRow("Options") << u"optionsItem"_s << u"Options"_s;
        QTest::newRow("Statictics") << u"statisticsItem"_s << u"Statictics"_s;
        QTest::newRow("History") << u"historyItem"_s << u"History"_s;
        QTest::newRow("Find files") << u"findFilesItem"_s << u"Find files"_s;
        QTest::newRow("Manually") << u"manualModeRadio"_s << u"Manually"_s;
        QTest::newRow("Scheduler") << u"schedulerModeRadio"_s << u"Scheduler"_s;
        QTest::newRow("Run minimized") << u"runMinimizedCheck"_s << u"Run minimized"_s;
        QTest::newRow("Maximum entries") << u"maxEntriesEdit"_s << u"Maximum entries"_s;
        QTest::newRow("Passive mode") << u"passiveModeCheck"_s << u"Passive mode"_s;
        QTest::newRow("SMB user") << u"SmbUser"_s << u"SMB user"_s;
        QTest::newRow("Options Apply") << u"applyOptionsButton"_s << u"Apply"_s;
    }

    void controlsCarryTheirCaptionsAsAccessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        f.Start();
        // f.Find looks the control up by object name in the started window.
        QCOMPARE(f.Find<QWidget>(name)->accessibleName(), caption);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, with init and cleanup
// around each.
QTEST_MAIN(MainWindowFrameTest)
#include "mainwindowframe_test.moc"
