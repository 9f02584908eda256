// The Find folders page: a scan that cannot start, Stop, Exit and Clear meanwhile, the tree file, and the tree
// actions Open in window and Add to favorites, over fakes that answer for the test hosts' addresses.

#include "discoveryfixture.h"

// Drives the Find folders page over the fakes from DiscoveryFixture. Each test first writes the
// data files it needs, such as the tree file ostrilo.fld, then starts the window with StartOnFakes
// and acts through named actions. It then checks the tree, the status labels, the saved file, and
// the messages and URLs recorded by Seams::Testing. Runs are held mid-walk on the fakes' listing
// gate, so Stop, Exit and Clear land while a scan is under way; opening the gate then lets the
// test wait for "Finished". Each _data function fills the rows that the test of the same name
// fetches.
class DiscoveryTreeTest : public QObject, protected DiscoveryFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    // TearDown opens any listing gate still held before the window goes down; otherwise a held
    // worker would keep the window from closing.
    void cleanup() { TearDown(); }

    void withoutANetworkOrARangeScanDoesNothing_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("clearRange");
        // A loopback local address stands for no network. The other row keeps the client address
        // but empties the range choice, so each row fails one precondition of Scan.
        QTest::newRow("no network") << u"127.0.0.1"_s << false;
        QTest::newRow("no range") << testnet::kClientAddress << true;
    }
    void withoutANetworkOrARangeScanDoesNothing()
    {
        QFETCH(QString, local);
        QFETCH(bool, clearRange);
        // A one-root tree file loaded at start. After the refused Scan it must be byte-identical,
        // so a scan that never starts neither clears nor rewrites the file.
        const QByteArray before = FormatTreeText({{u"10.9.9.9"_s, {}}});
        f.WriteDataFile(u"ostrilo.fld"_s, before);
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        // The address is changed after the window is up, so the refusal comes from what Scan
        // finds, not from startup.
        network->SetLocalAddress(local);
        if (clearRange)
            f.Find<QComboBox>(u"folderRangeChoice"_s)->clear();
        Scan();
        // An empty state label shows that the run never began; "Scanning..." was never set.
        QCOMPARE(StateText(), QString());
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        QVERIFY(Action(u"scanAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopScanAction"_s)->isEnabled());
        QCOMPARE(TreeFile(), before);
    }

    void stopAndExitRequestedMeanwhile()
    {
        MainWindow& form = StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        // The walk of srv1's Public share waits at the gate. Reached turns true once a worker is
        // waiting there.
        shares->HoldsListingOf(u"\\\\"_s + kSrv1 + u"\\Public\\"_s);
        QSignalSpy closed(&form, &MainWindow::Closed);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        Action(u"stopScanAction"_s)->trigger();
        // Stop sets the shared StopScan flag at once. ExitRequested is then set as if Exit came
        // during the run; the window is expected to close only after the run ends (closed counts
        // 1).
        QVERIFY(f.state->StopScan);
        f.state->ExitRequested = true;
        // Releasing the gate lets the held walk see the stop flag and end before its first entry.
        shares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        // The walk ended before its first entry; no further share was added. The window closed after the run.
        QTreeWidgetItem* srv1 = HostNode(Tree(), kSrv1);
        QVERIFY(srv1);
        QCOMPARE(srv1->childCount(), 1);
        QCOMPARE(srv1->child(0)->childCount(), 0);
        QCOMPARE(closed.count(), 1);
        // Sound off: no notice sound.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
    }

    // Clear during a run empties the tree and its file; the run goes on, and the host whose walk was under way
    // comes whole, as a new root (a walk never writes into the shown tree).
    void clearDuringARunEmptiesTheTreeAndTheRunGoesOn()
    {
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        // srv1's walk waits on Second while the client, answered by its own thread, can already
        // join the tree.
        shares->HoldsListingOf(u"\\\\"_s + kSrv1 + u"\\Second\\"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        // Clear is only meaningful once a root is shown, so the test waits for the client's root
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(HostNode(Tree(), testnet::kClientAddress), 5000);
        Click(Tree()->topLevelItem(0));
        Action(u"clearFoldersAction"_s)->trigger();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        // Clear empties both the in-memory tree and the file. The file is kept as zero bytes
        // rather than removed.
        QVERIFY(f.state->DiscoveryTree.empty());
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(TreeFile(), QByteArray());
        shares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        const QString srv1Text = kSrv1 + u" - srv1"_s;
        const TreeNodes expected = {
            {srv1Text,
             {{u"Public"_s, {Chain({u"docs"_s, u"incoming"_s}), {u"more"_s, {}}}}, {u"Second"_s, {{u"sub"_s, {}}}}}}};
        // Only srv1 is shown at the end. The cleared client root does not come back, and srv1
        // arrives whole with Public as well, since its walk built the host apart from the shown
        // tree.
        QCOMPARE(Outline(Shown(Tree())), Outline(expected));
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(Outline(saved), Outline(expected));
    }

    // A folder where the tree file belongs: neither the end of a scan nor Clear can write it, and both say so.
    void aTreeFileThatCannotBeWrittenIsReported()
    {
        // A directory at the tree file's path makes every write of that file fail.
        QVERIFY(QDir().mkpath(f.DataFile(u"ostrilo.fld"_s)));
        StartOnFakes(u"198.18.0.2-198.18.0.2"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QVERIFY(HostNode(Tree(), kSrv1));
        QList<Seams::Testing::Message> messages = Seams::Testing::Messages();
        // Exactly one critical message, from the save at the end of the scan. The record is
        // cleared so that Clear's own message is counted alone.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        QVERIFY(!messages.at(0).text.isEmpty());
        Seams::Testing::Clear();
        Action(u"clearFoldersAction"_s)->trigger();
        messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        // The tree is emptied on screen even though its file could not be written.
        QCOMPARE(Tree()->topLevelItemCount(), 0);
    }

    void clearSavesAnEmptyTreeThatARestartShows()
    {
        f.WriteDataFile(u"ostrilo.fld"_s, FormatTreeText({{kSrv1, {{u"Public"_s, {}}}}}));
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        // Selecting a share turns the actions on, so their going off after Clear shows that Clear
        // left no current node.
        Click(Tree()->topLevelItem(0)->child(0));
        QVERIFY(ActionsEnabled());
        Action(u"clearFoldersAction"_s)->trigger();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QVERIFY(!ActionsEnabled());
        QVERIFY(!Action(u"addFolderToFavoritesAction"_s)->isEnabled());
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(TreeFile(), QByteArray());

        // The window is torn down and started again over the same data files, as at a restart. The
        // empty file must load as an empty tree.
        f.dialog.reset();
        f.form.reset();
        f.state.reset();
        f.Start();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
    }

    // The actions on a saved tree: the level of the clicked node enables them; the URLs opened and the favorite
    // proposed follow from the node's path.
    void openInWindowAndAddToFavorites_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        // A named host reads "address - name". The unnamed root below has the bare address, so
        // FindNode tells the two roots apart by exact text.
        const QString host = kSrv1 + u" - srv1"_s;
        const QString unc = u"\\\\"_s + kSrv1 + u'\\';
        QTest::newRow("share") << QStringList{host, u"Public"_s} << true << u"smb://198.18.0.2/Public/"_s << u"Public"_s
                               << unc + u"Public\\"_s;
        QTest::newRow("folder") << QStringList{host, u"Public"_s, u"docs"_s} << true
                                << u"smb://198.18.0.2/Public/docs/"_s << u"docs"_s << unc + u"Public\\docs\\"_s;
        // A space in a folder name is percent-encoded in the URL but kept as is in the UNC folder.
        QTest::newRow("folder, host without name")
            << QStringList{kSrv1, u"Second"_s, u"old docs"_s} << true << u"smb://198.18.0.2/Second/old%20docs/"_s
            << u"old docs"_s << unc + u"Second\\old docs\\"_s;
        // The FTP root opens with the anonymous user in the URL, while the favorite's folder
        // carries no user. Its title is "ftp on" plus the address.
        QTest::newRow("ftp root") << QStringList{host, u"ftp://"_s} << true << u"ftp://anonymous@198.18.0.2/"_s
                                  << u"ftp on 198.18.0.2"_s << u"ftp://198.18.0.2/"_s;
        QTest::newRow("ftp folder") << QStringList{host, u"ftp://"_s, u"pub"_s, u"incoming"_s} << true
                                    << u"ftp://anonymous@198.18.0.2/pub/incoming/"_s << u"incoming"_s
                                    << u"ftp://198.18.0.2/pub/incoming/"_s;
        QTest::newRow("host") << QStringList{host} << false << u"smb://198.18.0.2/"_s << host << unc;
    }
    void openInWindowAndAddToFavorites()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, enabled);
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, folder);
        const QString host = kSrv1 + u" - srv1"_s;
        const TreeNodes tree = {
            {host, {{u"Public"_s, {Chain({u"docs"_s})}}, {u"ftp://"_s, {Chain({u"pub"_s, u"incoming"_s})}}}},
            {kSrv1, {Chain({u"Second"_s, u"old docs"_s})}},
        };
        f.WriteDataFile(u"ostrilo.fld"_s, FormatTreeText(tree));
        MainWindow& form = StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        QTreeWidgetItem* node = FindNode(Tree(), path);
        QVERIFY(node);
        // First a share, so the actions are on; then the node. A host is reached by the keyboard as well.
        Click(FindNode(Tree(), {host, u"Public"_s}));
        QVERIFY(ActionsEnabled());
        Click(node);
        QCOMPARE(ActionsEnabled(), enabled);
        QCOMPARE(Action(u"addFolderToFavoritesAction"_s)->isEnabled(), enabled);
        if (!enabled) {
            Click(FindNode(Tree(), {host, u"Public"_s}));
            // The current item moves to the host without a click, the way the keyboard reaches it.
            Tree()->setCurrentItem(node);
        }

        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Action(u"openFolderInWindowAction"_s)->trigger();
        // The opener's Finished signal marks the end of the attempt. The URL is recorded by
        // Seams::Testing rather than really opened.
        QVERIFY(opened.wait(5000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList());
        QCOMPARE(Seams::Testing::OpenedUrls().value(0).toString(QUrl::FullyEncoded), url);

        Action(u"addFolderToFavoritesAction"_s)->trigger();
        QVERIFY(f.dialog->isVisible());
        // The dialog opens in the found-folder mode, defaulting to the first group and the first
        // task.
        QCOMPARE(f.dialog->CurrentMode(), PropertiesDialog::Mode::AddFoundFolder);
        QVERIFY(f.dialog->ShownPage() == &f.dialog->Favorite());
        QCOMPARE(f.dialog->Favorite().titleEdit->text(), title);
        QCOMPARE(f.dialog->Favorite().folderEdit->text(), folder);
        // The first group and the first task; the favorite exists once applied.
        QCOMPARE(f.dialog->Favorite().groupChoice->currentIndex(), 0);
        QCOMPARE(f.dialog->Favorite().taskChoice->currentIndex(), 0);
        QTest::mouseClick(f.dialog->Favorite().applyFavoriteButton, Qt::LeftButton);
        QVERIFY(!f.dialog->isVisible());
        // Applying stores the favorite in group 0 as that group's only item.
        const TMyListView* group = f.state->Groups.GroupViewAt(0);
        QCOMPARE(group->Count(), 1);
        QCOMPARE(group->Item(0).Title, title);
        QCOMPARE(group->Item(0).Folder(), folder);
    }

    void openInWindowOnAHostThatDoesNotAnswer()
    {
        f.WriteDataFile(u"ostrilo.fld"_s, FormatTreeText({{kSrv1, {{u"Public"_s, {}}}}}));
        MainWindow& form = StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        // The host stops answering only after start, so the loaded tree still shows it. Opening
        // then reports that it does not respond and records no URL.
        network->StopsAnswering(kSrv1);
        Click(Tree()->topLevelItem(0)->child(0));
        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Action(u"openFolderInWindowAction"_s)->trigger();
        QVERIFY(opened.wait(5000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Server \"198.18.0.2\" does not respond!"_s});
        QVERIFY(Seams::Testing::OpenedUrls().isEmpty());
    }

    // "Export...": the tree shown, as JSON or CSV by the name chosen; a cancelled dialog writes nothing, a file that
    // cannot be written is reported.
    void exportWritesTheTreeAsJsonOrCsvByTheNameChosen()
    {
        const QString srv1 = kSrv1 + u" - srv1"_s;
        f.WriteDataFile(
            u"ostrilo.fld"_s,
            FormatTreeText({{srv1, {{u"Public"_s, {{u"docs"_s, {}}}}, {u"ftp://"_s, {{u"pub"_s, {}}}}}}, {kSrv2, {}}}));
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        QTemporaryDir out;
        QAction* exportAction = Action(u"exportFoldersAction"_s);
        // The export action is attached to the tree widget itself, not only to a menu.
        QVERIFY(Tree()->actions().contains(exportAction));

        // SetNextPath supplies the path the save dialog returns. The upper-case ".JSON" still
        // selects JSON.
        Seams::Testing::SetNextPath(out.filePath(u"tree.JSON"_s));
        exportAction->trigger();
        QFile json(out.filePath(u"tree.JSON"_s));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonArray hosts = QJsonDocument::fromJson(json.readAll()).array();
        QCOMPARE(hosts.size(), 2);
        const QJsonObject first = hosts.at(0).toObject();
        QCOMPARE(first[u"address"_s].toString(), kSrv1);
        QCOMPARE(first[u"name"_s].toString(), u"srv1"_s);
        const QJsonObject share = first[u"shares"_s].toArray().at(0).toObject();
        QCOMPARE(share[u"name"_s].toString(), u"Public"_s);
        QCOMPARE(share[u"folders"_s].toArray().at(0).toObject()[u"name"_s].toString(), u"docs"_s);
        QCOMPARE(first[u"ftp"_s].toArray().at(0).toObject()[u"name"_s].toString(), u"pub"_s);
        // kSrv2 has no FTP node, so its "ftp" entry is null; its bare-address text gives it no
        // name.
        QVERIFY(hosts.at(1).toObject()[u"ftp"_s].isNull());

        Seams::Testing::SetNextPath(out.filePath(u"tree.csv"_s));
        exportAction->trigger();
        QFile csv(out.filePath(u"tree.csv"_s));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString root = u"\\\\"_s + kSrv1 + u"\\"_s;
        // One CSV row for each share, folder, FTP root and FTP folder, with the resource as a UNC
        // path or an ftp URL. A host with nothing below it gets one row with an empty name and
        // resource.
        QCOMPARE(QString::fromUtf8(csv.readAll()),
                 u"host,name,resource\n"_s + kSrv1 + u",srv1,"_s + root + u"Public\\\n"_s + kSrv1 + u",srv1,"_s + root +
                     u"Public\\docs\\\n"_s + kSrv1 + u",srv1,ftp://"_s + kSrv1 + u"/\n"_s + kSrv1 + u",srv1,ftp://"_s +
                     kSrv1 + u"/pub/\n"_s + kSrv2 + u",,\n"_s);

        // With no path set, the dialog counts as cancelled: still two files and no message.
        exportAction->trigger(); // cancelled: no path set
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());
        // The "missing" directory does not exist, so the write fails and one message names the
        // path.
        Seams::Testing::SetNextPath(out.filePath(u"missing/tree.csv"_s));
        exportAction->trigger();
        QCOMPARE(Seams::Testing::MessageTexts().size(), 1);
        QVERIFY2(Seams::Testing::MessageTexts().at(0).contains(u"missing"_s),
                 qPrintable(Seams::Testing::MessageTexts().at(0)));
    }
};

QTEST_MAIN(DiscoveryTreeTest)
#include "discoverytree_test.moc"
