// The Find folders page: the discovery scan in the window, its tree, its buttons and status while it runs and when
// it ends. The tests marked "test network" scan the two test hosts with the real services; the others drive the
// window over fakes that answer for the same addresses.

#include "discoveryfixture.h"

class DiscoveryTest : public QObject, protected DiscoveryFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { TearDown(); }

    // Test network.
    void scanShowsTheTestHostsWithSharesAndFtpFolders()
    {
        if (!OnTestNet())
            QSKIP("needs the test network (tests/run-all.sh)");
        MainWindow& form = StartOnTestNet(u"198.18.0.1-198.18.0.10"_s, true, true);
        QCOMPARE(f.Find<QComboBox>(u"folderRangeChoice"_s)->currentText(), u"198.18.0.1-198.18.0.10"_s);
        Scan();
        QCOMPARE(StateText(), u"Scanning..."_s);
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 60000);

        QTreeWidget* tree = Tree();
        QTreeWidgetItem* srv1 = HostNode(tree, kSrv1);
        QTreeWidgetItem* srv2 = HostNode(tree, kSrv2);
        QVERIFY(srv1 && srv2);
        QCOMPARE(srv1->data(0, Qt::UserRole).toInt(), 2);

        // Shares in enumeration order without Admin$ and Printer, then "ftp://"; Private refuses the guest.
        QStringList children;
        for (int i = 0; i < srv1->childCount(); ++i)
            children << srv1->child(i)->text(0);
        QCOMPARE(children, (QStringList{u"Public"_s, u"Second"_s, u"Private"_s, u"ftp://"_s}));
        const TreeNodes srv1Tree = Shown(srv1);
        const TreeNodes expectedPublic = Sorted({Chain({u"Folder With Spaces"_s, u"nested"_s, u"deep"_s}),
                                                 {u"Café"_s, {}},
                                                 {u"Документы"_s, {}},
                                                 {u"日本"_s, {}}});
        QCOMPARE(Outline(Sorted(srv1Tree.at(0).children)), Outline(expectedPublic)); // HiddenDir absent
        QCOMPARE(Outline(srv1Tree.at(1).children), Outline({Chain({u"sub"_s})}));
        QVERIFY(srv1Tree.at(2).children.empty());
        const TreeNodes expectedPub = Sorted({{u"pub"_s,
                                               {Chain({u"folder with spaces"_s, u"inner"_s}),
                                                {u"Café"_s, {}},
                                                {u"Документы"_s, {}},
                                                Chain({u"sub1"_s, u"sub2"_s, u"sub3"_s})}}});
        QCOMPARE(Outline(Sorted(srv1Tree.at(3).children)), Outline(expectedPub));
        // srv2 has no SMB: only its FTP root.
        QCOMPARE(Outline(Sorted(Shown(srv2))), Outline({{u"ftp://"_s, expectedPub}}));
        QCOMPARE(FindNode(tree, {srv1->text(0), u"Public"_s})->data(0, Qt::UserRole).toInt(), 1);
        QCOMPARE(FindNode(tree, {srv1->text(0), u"Public"_s, u"Café"_s})->data(0, Qt::UserRole).toInt(), 0);
        QCOMPARE(FindNode(tree, {srv2->text(0), u"ftp://"_s})->data(0, Qt::UserRole).toInt(), 1);

        // The saved file is the tree shown.
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(saved.size(), size_t(tree->topLevelItemCount()));
        QVERIFY(QRegularExpression(u"^Online [1-9][0-9]* of ([1-9]|10)$"_s).match(ProgressText()).hasMatch());
        QVERIFY(Action(u"scanAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopScanAction"_s)->isEnabled());

        // The actions on what was found, against the real servers.
        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Click(FindNode(tree, {srv1->text(0), u"Public"_s, u"Café"_s}));
        Action(u"openFolderInWindowAction"_s)->trigger();
        QVERIFY(opened.wait(20000));
        QCOMPARE(Seams::Testing::OpenedUrls().value(0).toString(QUrl::FullyEncoded),
                 u"smb://"_s + kSrv1 + u"/Public/Caf%C3%A9/"_s);
        Click(FindNode(tree, {srv2->text(0), u"ftp://"_s}));
        Action(u"openFolderInWindowAction"_s)->trigger();
        QVERIFY(opened.wait(20000));
        QCOMPARE(Seams::Testing::OpenedUrls().value(1), QUrl(u"ftp://anonymous@"_s + kSrv2 + u'/'));
        Action(u"addFolderToFavoritesAction"_s)->trigger();
        QCOMPARE(f.dialog->Favorite().titleEdit->text(), u"ftp on "_s + kSrv2);
        QCOMPARE(f.dialog->Favorite().folderEdit->text(), u"ftp://"_s + kSrv2 + u'/');
    }

    // Test network.
    void withNetBiosAndFtpOffTheTreeHoldsHostsOnly()
    {
        if (!OnTestNet())
            QSKIP("needs the test network (tests/run-all.sh)");
        StartOnTestNet(u"198.18.0.1-198.18.0.10"_s, false, false);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 30000);
        QTreeWidget* tree = Tree();
        QVERIFY(HostNode(tree, kSrv1) && HostNode(tree, kSrv2));
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
    }

    // Test network: a walk held on srv1's Public share; Stop ends it after its current entry, skips the other
    // shares and the next address of the same thread (srv2), and the partial tree is saved.
    void stopDuringALongWalkSavesThePartialTree()
    {
        if (!OnTestNet())
            QSKIP("needs the test network (tests/run-all.sh)");
        heldShares = HeldRealShares(u"\\\\"_s + kSrv1 + u"\\Public\\"_s);
        f.services.shares = heldShares;
        StartOnTestNet(u"198.18.0.1-198.18.0.30"_s, true, false);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(heldShares->ListingGate().Reached(), 30000);
        Action(u"stopScanAction"_s)->trigger();
        QVERIFY(f.state->StopScan);
        heldShares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 30000);

        QTreeWidget* tree = Tree();
        QTreeWidgetItem* srv1 = HostNode(tree, kSrv1);
        QVERIFY(srv1);
        QCOMPARE(srv1->childCount(), 1);
        QCOMPARE(srv1->child(0)->text(0), u"Public"_s);
        QCOMPARE(srv1->child(0)->childCount(), 0);
        QVERIFY(!HostNode(tree, kSrv2));
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(Outline(saved), Outline(Shown(tree)));
    }

    // Test network.
    void aScanThatFindsNothingLeavesTheFileAsItWas()
    {
        if (!OnTestNet())
            QSKIP("needs the test network (tests/run-all.sh)");
        const QByteArray before = FormatTreeText({{u"10.9.9.9 - OLD"_s, {{u"Share"_s, {}}}}});
        f.WriteDataFile(u"ostrilo.fld"_s, before);
        StartOnTestNet(testnet::kDeadOnLinkAddress + u'-' + testnet::kDeadOnLinkAddress, true, true);
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 30000);
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QCOMPARE(TreeFile(), before);
        QCOMPARE(ProgressText(), QString());
    }

    // A walk that the depth cap cuts short is named when the scan has finished.
    void aWalkCutShortIsNamedInTheFinalStatus()
    {
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        shares->OtherFolders(Srv1OtherFolders(true));
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QCOMPARE(ProgressText(), u"Online 2 of 10; 1 folder walk cut short (too deep or too large)"_s);
        // The tree keeps what the walk found, down to the cap.
        QStringList path = {kSrv1 + u" - srv1"_s, u"Second"_s, u"sub"_s};
        for (int depth = 0; depth < kMaxWalkDepth - 3; ++depth)
            path.append(u"deeper"_s);
        QVERIFY(FindNode(f.Find<QTreeWidget>(u"foldersTree"_s), path));
        for (int more = 0; more < 5; ++more)
            path.append(u"deeper"_s);
        QVERIFY(!FindNode(f.Find<QTreeWidget>(u"foldersTree"_s), path));
    }

    void whileRunningTheScanButtonsAreOffAndExitIsRefused()
    {
        // A chosen favorite, so that Scan now is on before the scan.
        QVERIFY(WriteTextListFile(f.DataFile(u"ostrilo.grp"_s), {u"Watched"_s}));
        f.WriteDataFile(u"Watched.grp"_s,
                        FormatGroupFile({Favorite::Make(u"Local"_s, u"\\\\127.0.0.1\\Public\\"_s, u"Watched"_s,
                                                        u"Manually"_s, u"0"_s, u"*"_s, u"2020-01-01"_s)}));
        MainWindow& form = StartOnFakes(u"198.18.0.1-198.18.0.10"_s, true);
        QTest::mouseClick(f.Find<NavBarGroup>(u"FavoritesGroup"_s)->Items().at(0), Qt::LeftButton);
        auto* favorites = f.Find<QTreeWidget>(u"favoritesList"_s);
        QTest::mouseClick(favorites->viewport(), Qt::LeftButton, {},
                          favorites->visualItemRect(favorites->topLevelItem(0)).center());
        QVERIFY(Action(u"scanNowAction"_s)->isEnabled());
        QTest::mouseClick(f.Find<QAbstractButton>(u"findFoldersItem"_s), Qt::LeftButton);
        shares->HoldsListingOf(u"\\\\"_s + kSrv1 + u"\\Public\\docs\\"_s);
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        QCOMPARE(StateText(), u"Scanning..."_s);
        QVERIFY(form.CurrentActivity().Busy());
        QVERIFY(form.CurrentActivity().Lamp()->Running());
        for (const QString& name : {u"scanAction"_s, u"searchFilesAction"_s, u"scanNowAction"_s})
            QVERIFY2(!Action(name)->isEnabled(), qPrintable(name));
        QVERIFY(Action(u"stopScanAction"_s)->isEnabled());
        // The client itself answered already (one thread per address); its status line shows.
        QTRY_COMPARE_WITH_TIMEOUT(ProgressText().left(7), u"Online "_s, 5000);
        form.exitProgram();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Wait until scanning is finished"_s});
        QVERIFY(!f.state->ExitRequested);
        // A second Scan while one runs does nothing.
        Action(u"scanAction"_s)->setEnabled(true);
        Scan();
        QVERIFY(shares->ListingGate().Reached());

        shares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QVERIFY(!form.CurrentActivity().Busy());
        QTRY_VERIFY_WITH_TIMEOUT(!form.CurrentActivity().Lamp()->Running(), 5000);
        QVERIFY(Action(u"scanAction"_s)->isEnabled());
        QVERIFY(Action(u"searchFilesAction"_s)->isEnabled());
        QVERIFY(Action(u"scanNowAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopScanAction"_s)->isEnabled());
        QCOMPARE(ProgressText(), u"Online 2 of 10"_s);
        // Sound on: the notice sound was played at the end.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 1);

        // srv1 with its kept shares and folders (the "$" share and the hidden folder left out), then the client.
        const QString srv1Text = kSrv1 + u" - srv1"_s;
        const TreeNodes expected = {
            {srv1Text,
             {{u"Public"_s, {Chain({u"docs"_s, u"incoming"_s}), {u"more"_s, {}}}}, {u"Second"_s, {{u"sub"_s, {}}}}}}};
        TreeNodes shown = Shown(Tree());
        QCOMPARE(shown.size(), size_t(2));
        const auto srv1 =
            std::find_if(shown.begin(), shown.end(), [&](const TreeNode& n) { return n.text == srv1Text; });
        QVERIFY(srv1 != shown.end());
        QCOMPARE(Outline({*srv1}), Outline(expected));
        QCOMPARE(FindNode(Tree(), {srv1Text, u"Public"_s, u"docs"_s, u"incoming"_s})->data(0, Qt::UserRole).toInt(), 0);
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(Outline(saved), Outline(shown));

        // Navigating away clears "Finished".
        QTest::mouseClick(f.Find<QAbstractButton>(u"historyItem"_s), Qt::LeftButton);
        QCOMPARE(StateText(), QString());
    }

    // A host arrives from a scan whole, its folders made before it joins the tree; at a restart the saved tree is
    // shown the same way. Both show the same nodes in the same order, with the picture of their level.
    void aScannedTreeLooksAsTheLoadedOne()
    {
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QMap<int, QSet<qint64>> scannedPictures;
        const QStringList scanned = Rows(Tree(), &scannedPictures);
        // srv1 with Public (docs, incoming, more) and Second (sub), and the client: in the order of the file.
        QCOMPARE(scanned.size(), 8);
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(scanned, Rows(saved));
        // One picture for each level, a different one per level.
        QCOMPARE(scannedPictures.keys(), (QList<int>{0, 1, 2}));
        QSet<qint64> distinct;
        for (const QSet<qint64>& keys : std::as_const(scannedPictures)) {
            QCOMPARE(keys.size(), 1);
            distinct += keys;
        }
        QCOMPARE(distinct.size(), 3);

        f.dialog.reset();
        f.form.reset();
        f.state.reset();
        f.Start();
        QMap<int, QSet<qint64>> loadedPictures;
        QCOMPARE(Rows(Tree(), &loadedPictures), scanned);
        QCOMPARE(loadedPictures, scannedPictures);
    }

    // The bar beside the status texts counts the addresses probed of all while the sweep runs; at the end it makes
    // way for the time the run took.
    void theProgressBarFollowsTheSweepAndTheTimeShowsAtTheEnd()
    {
        StartOnFakes(u"198.18.0.1-198.18.0.254"_s);
        testsupport::Gate held;
        const quint32 last = *AddressFromText(u"198.18.0.254"_s);
        network->OnEchoMany([&held, last](const std::vector<quint32>& batch) {
            if (std::find(batch.begin(), batch.end(), last) != batch.end())
                held.Wait();
        });
        auto* bar = f.Find<QProgressBar>(u"statusProgressBar"_s);
        auto* elapsed = f.Find<QLabel>(u"statusElapsedLabel"_s);
        QVERIFY(bar->isHidden() && elapsed->isHidden());

        Scan();
        QVERIFY(held.WaitUntilReached(10000));
        QVERIFY(bar->isVisible());
        // Every sub-range but the held one is swept: the bar stands between the start and the end.
        const QRegularExpression amount(u"^([0-9]+) of 254$"_s);
        QTRY_VERIFY_WITH_TIMEOUT(amount.match(bar->text()).captured(1).toInt() > 200, 5000);
        const int done = amount.match(bar->text()).captured(1).toInt();
        QVERIFY2(done < 254, qPrintable(bar->text()));
        QCOMPARE(bar->value(), done * 1000 / 254);
        QVERIFY(elapsed->isHidden());

        held.Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QCOMPARE(bar->text(), u"254 of 254"_s);
        QVERIFY(bar->isHidden());
        QVERIFY(elapsed->isVisible());
        QVERIFY2(QRegularExpression(u"^Took [0-9]+\\.[0-9] s$"_s).match(elapsed->text()).hasMatch(),
                 qPrintable(elapsed->text()));

        // Leaving the page clears the finished line with its time.
        QTest::mouseClick(f.Find<QAbstractButton>(u"historyItem"_s), Qt::LeftButton);
        QVERIFY(elapsed->isHidden());
    }

    void elapsedTimesReadAsUsersExpect_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a second") << qint64(400) << u"0.4 s"_s;
        QTest::newRow("under ten seconds") << qint64(9'940) << u"9.9 s"_s;
        QTest::newRow("seconds") << qint64(59'999) << u"59 s"_s;
        QTest::newRow("minutes") << qint64(187'000) << u"3:07"_s;
        QTest::newRow("hours") << qint64(3'723'000) << u"1:02:03"_s;
    }

    void elapsedTimesReadAsUsersExpect()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ElapsedText(ms), text);
    }

    // Many hosts found at once join the view a few at a time; the run ends (Finished, the buttons) only once every
    // one of them is shown.
    void aRunEndsWithEveryFoundHostShown()
    {
        StartOnFakes(u"198.18.0.1-198.18.0.30"_s);
        network->AnswersEveryHost();
        QStringList shownAtEnd;
        Activity& activity = f.form->CurrentActivity();
        connect(&activity, &Activity::Changed, &activity, [&](Activity::Kind kind) {
            QMap<int, QSet<qint64>> pictures;
            if (kind == Activity::Kind::Idle)
                shownAtEnd = Rows(Tree(), &pictures);
        });
        Scan();
        // The window busy while the fakes answer: every host and the run's end wait for it together.
        QThread::msleep(1000);
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(saved.size(), size_t(30));
        QCOMPARE(shownAtEnd, Rows(saved));
    }
};

QTEST_MAIN(DiscoveryTest)
#include "discovery_test.moc"
