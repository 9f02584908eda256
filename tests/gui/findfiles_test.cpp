// The Find files page: the file search in the window, its list, buttons and status, Stop and Exit meanwhile. The
// tests marked "test network" search srv1's shares with the real services; the others drive the window over fakes
// that answer for the same addresses, so they send nothing anywhere.

#include "findfilesfixture.h"

// Each slot gets a fresh window from init and has it taken down by cleanup. The fixture's helpers
// are reached through protected inheritance, and they find widgets and actions by object name.
class FindFilesTest : public QObject, protected FindFilesFixture
{
    Q_OBJECT

private Q_SLOTS:
    // f.SetUp runs before every slot, data rows included, so no test sees the window, data files
    // or recorded messages of another.
    void init() { f.SetUp(); }
    // TearDown opens any held listing gate before taking the window down, then drops the fakes, so
    // the next init starts without them.
    void cleanup() { TearDown(); }

    // Test network.
    void masksOnTheTestServers_data()
    {
        // Each row pairs the text typed into the masks with the names expected under Public, in
        // sorted order. For example, "*.doc;*.xls" gives budget.xls, hidden-only.doc and
        // report.DOC, so an extension matches regardless of case.
        QTest::addColumn<QString>("masks");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("*.doc;*.xls") << u"*.doc;*.xls"_s
                                     << QStringList{u"budget.xls"_s, u"hidden-only.doc"_s, u"report.DOC"_s};
        // With a blank after the semicolon, " *.xls" matches no file, so only the two .doc names
        // are expected.
        QTest::newRow("blank after ;") << u"*.doc; *.xls"_s << QStringList{u"hidden-only.doc"_s, u"report.DOC"_s};
        QTest::newRow("a?c.txt") << u"a?c.txt"_s << QStringList{u"a1c.txt"_s, u"abc.txt"_s};
        // An empty piece between two semicolons adds nothing: the result equals the "*.doc;*.xls"
        // row.
        QTest::newRow("empty piece") << u"*.doc;;*.xls"_s
                                     << QStringList{u"budget.xls"_s, u"hidden-only.doc"_s, u"report.DOC"_s};
        // The expected names include HiddenDir\inside.txt and hidden-only.doc, so items marked
        // hidden or system are searched too.
        QTest::newRow("hidden alone, hidden and system")
            << u"hidden-*;inside.txt"_s << QStringList{u"HiddenDir\\inside.txt"_s, u"hidden-only.doc"_s};
    }
    void masksOnTheTestServers()
    {
        // Skips rather than fails when the test network is down or its state directory is not
        // valid.
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        QFETCH(QString, masks);
        QFETCH(QStringList, names);
        // kServers covers srv1 and srv2, and srv2 has no shares, so every expected path lies under
        // Public. Sound is off.
        StartWithRange(kServers, false);
        SetMasks(masks);
        Scan();
        // Right after the trigger the state already reads "Scanning...", before any result has
        // come in.
        QCOMPARE(StateText(), u"Scanning..."_s);
        // Waits up to a minute for the real shares. Finished() means the state label reads
        // "Finished".
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 60000);
        QStringList shown = Shown();
        // Shown() drops scratch entries left by other tests. Sorting makes this check independent
        // of the walk order, which the next test checks instead.
        shown.sort();
        QStringList expected;
        // Each name gets the Public UNC prefix: "a1c.txt" becomes kPublic + "a1c.txt".
        for (const QString& name : std::as_const(names))
            expected.append(kPublic + name);
        QCOMPARE(shown, expected);
        // The progress label, the state's FoundFiles and the list must all give the same count.
        QCOMPARE(ProgressText(), u"Files: "_s + QString::number(List()->count()));
        QCOMPARE(f.state->FoundFiles.size(), List()->count());
        // ostrilo.fls is read back, so the written file must match the found files line by line.
        QCOMPARE(ListFileLines(), f.state->FoundFiles);
    }

    // Test network.
    void aShareRootFilesComeBeforeItsSubfoldersFiles()
    {
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        StartWithRange(kServers, false);
        SetMasks(u"*.txt"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 60000);
        // Kept in list order, unsorted, because the order itself is under test here.
        const QStringList shown = Shown();
        // The three text files in Public's root. Each must come before the file four folders down.
        const QStringList root = {kPublic + u"readme.txt"_s, kPublic + u"abc.txt"_s, kPublic + u"a1c.txt"_s};
        const QString deep = kPublic + u"Folder With Spaces\\nested\\deep\\file.txt"_s;
        // On failure the whole list is printed, one path per line.
        QVERIFY2(shown.contains(deep), qPrintable(shown.join(u'\n')));
        for (const QString& path : root) {
            QVERIFY2(shown.contains(path), qPrintable(path));
            QVERIFY(shown.indexOf(path) < shown.indexOf(deep));
        }
        // Then Second, its root before its subfolder.
        QVERIFY(shown.indexOf(kSecond + u"one.txt"_s) > shown.indexOf(deep));
        // Second's subfolder file comes after Second's root file.
        QVERIFY(shown.indexOf(kSecond + u"sub\\two.txt"_s) > shown.indexOf(kSecond + u"one.txt"_s));
    }

    // Test network: the real shares, one listing held until Stop has been pressed.
    void stopEndsTheSearchWithinTheShareBeingSearched()
    {
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        // Wraps the real share access and holds the listing of the "nested" folder, so the search
        // pauses inside Public after its root has been read.
        heldShares = HeldRealShares(kPublic + u"Folder With Spaces\\nested\\"_s);
        // Set before StartWithRange, because the window takes its services from f.services when it
        // starts.
        f.services.shares = heldShares;
        MainWindow& form = StartWithRange(kServers, true);
        SetMasks(u"*.txt"_s);
        // No sound has played yet, so the count at the end shows exactly one notice.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
        Scan();
        // Once the worker reaches the held listing, the search is known to be midway through
        // Public.
        QTRY_VERIFY_WITH_TIMEOUT(heldShares->ListingGate().Reached(), 30000);

        // While it runs: the state, the lamp, the buttons; Exit is refused.
        QCOMPARE(StateText(), u"Scanning..."_s);
        QVERIFY(form.CurrentActivity().Busy());
        QVERIFY(form.CurrentActivity().Lamp()->Running());
        for (const QString& name : {u"searchFilesAction"_s, u"scanAction"_s, u"scanNowAction"_s})
            QVERIFY2(!Action(name)->isEnabled(), qPrintable(name));
        QVERIFY(Action(u"stopSearchAction"_s)->isEnabled());
        // Exit while busy only shows the wait message. ExitRequested stays false, so the window
        // does not close.
        form.exitProgram();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Wait until scanning is finished"_s});
        QVERIFY(!f.state->ExitRequested);

        // Stop is pressed before the gate opens. When the held listing returns, the walk ends at
        // its next folder.
        Action(u"stopSearchAction"_s)->trigger();
        heldShares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 30000);

        // Public's walk ended at its next folder (a huge or stalled share must not hold Stop), what it had found
        // stays; Second was not begun.
        const QStringList shown = Shown();
        // The deep file lay below the held folder, so it must be absent.
        QVERIFY2(!shown.contains(kPublic + u"Folder With Spaces\\nested\\deep\\file.txt"_s),
                 qPrintable(shown.join(u'\n')));
        for (const QString& name : {u"readme.txt"_s, u"abc.txt"_s, u"a1c.txt"_s})
            QVERIFY2(shown.contains(kPublic + name), qPrintable(name));
        // Every path is under Public, so Second was never started.
        for (const QString& path : shown)
            QVERIFY2(path.startsWith(kPublic), qPrintable(path));
        QCOMPARE(ListFileLines(), f.state->FoundFiles);
        QCOMPARE(ProgressText(), u"Files: "_s + QString::number(List()->count()));

        // Idle again; the notice sound was played (Sound is on).
        QVERIFY(!form.CurrentActivity().Busy());
        // The lamp may stop a little after the activity turns idle, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!form.CurrentActivity().Lamp()->Running(), 5000);
        QVERIFY(Action(u"searchFilesAction"_s)->isEnabled());
        QVERIFY(Action(u"scanAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopSearchAction"_s)->isEnabled());
        QCOMPARE(Seams::Testing::SoundsPlayed(), 1);
        // Navigating away clears "Finished".
        QTest::mouseClick(f.Find<QAbstractButton>(u"historyItem"_s), Qt::LeftButton);
        QCOMPARE(StateText(), QString());
    }

    // Test network.
    void aSearchThatFindsNothingLeavesTheFileAsItWas()
    {
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        // One line from an earlier run, at an address outside the searched range.
        const QByteArray before = ListFileBytes({u"\\\\10.9.9.9\\Old\\kept.doc"_s});
        f.WriteDataFile(u"ostrilo.fls"_s, before);
        StartWithRange(kServers, false);
        // The window loads the list from ostrilo.fls when it starts.
        QCOMPARE(List()->count(), 1);
        SetMasks(u"*.nothing-here"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 60000);
        // The window's list is emptied, but the file keeps its old bytes: an empty result does not
        // overwrite it.
        QCOMPARE(List()->count(), 0);
        QCOMPARE(ProgressText(), u"Files: 0"_s);
        QCOMPARE(ListFile(), before);
    }

    void whatIsTypedInTheMasksCountsWithoutEnter()
    {
        StartOnFakes();
        // The text is typed without Enter and the action is triggered directly, so the search must
        // read the edit's current text.
        SetMasks(u"*.xls"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        // Public's root file comes first, then docs\plan.xls, then Second. report.DOC does not
        // match "*.xls".
        QCOMPARE(Shown(),
                 (QStringList{kPublic + u"budget.xls"_s, kPublic + u"docs\\plan.xls"_s, kSecond + u"one.xls"_s}));
        QCOMPARE(ProgressText(), u"Files: 3"_s);
        // The search's sweep counted in the bar, its time shown at the end.
        QCOMPARE(f.Find<QProgressBar>(u"statusProgressBar"_s)->text(), u"10 of 10"_s);
        QVERIFY(f.Find<QLabel>(u"statusElapsedLabel"_s)->text().startsWith(u"Took "_s));
        // One path per line in list order, each line ending in CRLF.
        QCOMPARE(ListFile(), QByteArray("\\\\198.18.0.2\\Public\\budget.xls\r\n"
                                        "\\\\198.18.0.2\\Public\\docs\\plan.xls\r\n"
                                        "\\\\198.18.0.2\\Second\\one.xls\r\n"));
    }

    void withoutANetworkARangeOrMasksScanDoesNothing_data()
    {
        // Each row breaks one precondition: a loopback local address, an empty range combo, or
        // empty masks.
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("clearRange");
        QTest::addColumn<QString>("masks");
        QTest::newRow("no network") << u"127.0.0.1"_s << false << u"*"_s;
        QTest::newRow("no range") << testnet::kClientAddress << true << u"*"_s;
        QTest::newRow("no masks") << testnet::kClientAddress << false << QString();
    }
    void withoutANetworkARangeOrMasksScanDoesNothing()
    {
        QFETCH(QString, local);
        QFETCH(bool, clearRange);
        QFETCH(QString, masks);
        const QByteArray before = ListFileBytes({u"\\\\10.9.9.9\\Old\\kept.doc"_s});
        f.WriteDataFile(u"ostrilo.fls"_s, before);
        StartOnFakes();
        // Applied after start, so it replaces the client address that StartOnFakes set.
        network->SetLocalAddress(local);
        if (clearRange)
            f.Find<QComboBox>(u"fileRangeChoice"_s)->clear();
        SetMasks(masks);
        Scan();
        // No search began: the state stays blank, the loaded entry stays, Search stays on and Stop
        // off, and the file is unchanged.
        QCOMPARE(StateText(), QString());
        QCOMPARE(List()->count(), 1);
        QVERIFY(Action(u"searchFilesAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopSearchAction"_s)->isEnabled());
        QCOMPARE(ListFile(), before);
    }

    void exitRequestedMeanwhileClosesTheWindowAfterwards()
    {
        MainWindow& form = StartOnFakes();
        // Holds the listing of Public's docs folder, so the worker waits there until the gate
        // opens.
        shares->HoldsListingOf(kPublic + u"docs\\"_s);
        QSignalSpy closed(&form, &MainWindow::Closed);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        // Set while the worker is held, as if Exit had been asked for during the search.
        f.state->ExitRequested = true;
        shares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        // Closed fires exactly once, after the search has finished.
        QCOMPARE(closed.count(), 1);
        // Sound off: no notice sound.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
    }
};

// QTEST_MAIN builds the application and runs each slot once per data row. The moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(FindFilesTest)
#include "findfiles_test.moc"
