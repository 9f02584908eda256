// The Find files page's list: Clear list, its file, and the list actions (open, save, add to favorites), over
// fakes that answer for srv1's address, so they send nothing anywhere.

#include "findfilesfixture.h"

// Uses the same fixture as the search tests. Lists are seeded by writing ostrilo.fls before the
// window starts.
class FindFilesListTest : public QObject, protected FindFilesFixture
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh fixture for every slot, so list files and recorded messages do not carry over.
    void init() { f.SetUp(); }
    // Opens any held listing gate before the window goes down.
    void cleanup() { TearDown(); }

    void clearListWritesAnEmptyFile()
    {
        // Two entries are written before start, and the window loads them into its list.
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kPublic + u"report.DOC"_s, kPublic + u"budget.xls"_s}));
        StartOnFakes();
        QCOMPARE(List()->count(), 2);
        // With a row selected, all four file actions are on. Their being off afterwards shows that
        // Clear list also dropped the selection.
        Select({0});
        QCOMPARE(FileActions(), All(true));
        Action(u"clearFilesAction"_s)->trigger();
        QCOMPARE(List()->count(), 0);
        QVERIFY(f.state->FoundFiles.isEmpty());
        // Clear list truncates the file to zero bytes rather than deleting it.
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.fls"_s)));
        QCOMPARE(ListFile(), QByteArray());
        QCOMPARE(FileActions(), All(false));
    }

    // A folder where the list file belongs: neither the end of a search nor Clear list can write it; both say so.
    void aListFileThatCannotBeWrittenIsReported()
    {
        // A directory at the list file's path makes every write to that path fail.
        QVERIFY(QDir().mkpath(f.DataFile(u"ostrilo.fls"_s)));
        StartOnFakes();
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        // All four of the fakes' files are listed: report.DOC, budget.xls, docs\plan.xls and
        // one.xls.
        QCOMPARE(List()->count(), 4);
        QList<Seams::Testing::Message> messages = Seams::Testing::Messages();
        // Exactly one Critical message with some text. Its wording is not checked.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        QVERIFY(!messages.at(0).text.isEmpty());
        // Empties the record, so the next count covers Clear list alone.
        Seams::Testing::Clear();
        Action(u"clearFilesAction"_s)->trigger();
        messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        // The window's list still empties even though the file could not be written.
        QCOMPARE(List()->count(), 0);
    }

    void theFileActionsFollowTheSelection()
    {
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kPublic + u"report.DOC"_s, kPublic + u"budget.xls"_s}));
        StartOnFakes();
        // Nothing is selected at start, so all four actions are off.
        QCOMPARE(FileActions(), All(false));
        // A real click on the second row's centre, so the selection comes through the view and its
        // signals.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(1)).center());
        QCOMPARE(FileActions(), All(true));
        List()->clearSelection();
        QCOMPARE(FileActions(), All(false));
    }

    void openFolderOpenFileAndTheDoubleClick()
    {
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kPublic + u"report.DOC"_s}));
        MainWindow& form = StartOnFakes();
        // Finished fires once per open request, whether it succeeds or fails, so each wait counts
        // one request.
        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Select({0});
        Action(u"openFileFolderAction"_s)->trigger();
        QVERIFY(opened.wait(10000));
        Action(u"openFileAction"_s)->trigger();
        QVERIFY(opened.wait(10000));
        const QPoint row = List()->visualItemRect(List()->item(0)).center();
        // The click selects the row and the double-click opens the file, which gives the third
        // Finished.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, row);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 3, 10000);
        const QString share = u"smb://"_s + kSrv1 + u"/Public/"_s;
        QCOMPARE(Seams::Testing::OpenedUrls(),
                 (QList<QUrl>{QUrl(share), QUrl(share + u"report.DOC"_s), QUrl(share + u"report.DOC"_s)}));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // A host that no longer answers: the message, nothing opened.
        network->StopsAnswering(kSrv1);
        // Once srv1 stops answering, the request ends with the message and the opened URLs stay at
        // three.
        Action(u"openFileAction"_s)->trigger();
        QVERIFY(opened.wait(10000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Server \""_s + kSrv1 + u"\" does not respond!"_s});
        QCOMPARE(Seams::Testing::OpenedUrls().size(), 3);
    }

    // Test network: the copies come from srv1's Public share.
    void saveFileWithOneAndWithTwoFiles()
    {
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        // gone.doc is listed but the share does not hold it; it drives the failing case at the
        // end.
        const QStringList names = {u"report.DOC"_s, u"budget.xls"_s, u"gone.doc"_s};
        QStringList entries;
        for (const QString& name : names)
            entries.append(kPublic + name);
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes(entries));
        MainWindow& form = StartWithRange(kServers, false);
        // The copier is found by its object name "Copier".
        QVERIFY(form.findChild<FileCopier*>(u"Copier"_s));
        QSignalSpy saved(&form.Copier(), &FileCopier::saveFinished);
        QTemporaryDir target;
        QVERIFY(target.isValid());
        // Reads the file directly from the share's directory. The placeholder texts show which
        // side is missing when a comparison fails.
        auto onServer = [](const QString& name) {
            QFile file(testnet::ShareDir(u"Public"_s) + u'/' + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing on the server)");
        };
        auto local = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not copied)");
        };

        // One file: the save dialog names the target.
        Select({0});
        // The next file dialog returns this path instead of asking the user.
        Seams::Testing::SetNextPath(target.filePath(u"copy.doc"_s));
        Action(u"saveFileAction"_s)->trigger();
        QVERIFY(saved.wait(30000));
        QCOMPARE(local(target.filePath(u"copy.doc"_s)), onServer(names.at(0)));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // Two files: one folder for both, each under its own name.
        QVERIFY(QDir(target.path()).mkdir(u"both"_s));
        // With two rows selected, the chosen path is a folder, and each copy keeps its server name
        // inside it.
        Select({0, 1});
        Seams::Testing::SetNextPath(target.filePath(u"both"_s));
        Action(u"saveFileAction"_s)->trigger();
        QVERIFY(saved.wait(30000));
        QCOMPARE(local(target.filePath(u"both/report.DOC"_s)), onServer(names.at(0)));
        QCOMPARE(local(target.filePath(u"both/budget.xls"_s)), onServer(names.at(1)));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // One file that the server no longer holds.
        Select({2});
        // saveFinished still arrives when the read fails, and the only message is "File is not
        // accessible".
        Action(u"saveFileAction"_s)->trigger();
        QVERIFY(saved.wait(30000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"File is not accessible"_s});
    }

    void addFolderToFavoritesProposesTheFoldersOwnNameAndPath_data()
    {
        // An entry in a nested folder proposes that folder's name and path. An entry in the share
        // root proposes the share name and kPublic.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        QTest::newRow("in a folder") << kPublic + u"Folder With Spaces\\nested\\deep\\file.txt"_s << u"deep"_s
                                     << kPublic + u"Folder With Spaces\\nested\\deep\\"_s;
        QTest::newRow("in the share") << kPublic + u"report.DOC"_s << u"Public"_s << kPublic;
    }
    void addFolderToFavoritesProposesTheFoldersOwnNameAndPath()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QString, folder);
        // The entry is placed second, after an unrelated one, so the dialog must take the selected
        // row.
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kSecond + u"one.txt"_s, entry}));
        StartOnFakes();
        Select({1});
        Action(u"addFileFolderAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QVERIFY(dialog.isVisible());
        // Opened in AddFoundFolder mode, showing its Favorite page.
        QCOMPARE(dialog.CurrentMode(), PropertiesDialog::Mode::AddFoundFolder);
        QVERIFY(dialog.ShownPage() == &dialog.Favorite());
        QCOMPARE(dialog.Favorite().titleEdit->text(), title);
        QCOMPARE(dialog.Favorite().folderEdit->text(), folder);
        // The first group and the first task are chosen; nothing exists before Apply.
        QCOMPARE(dialog.Favorite().groupChoice->currentIndex(), 0);
        QCOMPARE(dialog.Favorite().taskChoice->currentIndex(), 0);
        // Cancel hides the dialog and leaves the main window enabled.
        QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.form->isEnabled());
    }

    // "Export...": the list as CSV or JSON by the name chosen.
    void exportWritesTheListAsCsvOrJson()
    {
        // The second name contains a comma and quotes, to test CSV quoting.
        const QStringList files = {kPublic + u"report.DOC"_s, kPublic + u"a, \"quoted\" name.xls"_s};
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes(files));
        StartOnFakes();
        QTemporaryDir out;
        QAction* exportAction = Action(u"exportFilesAction"_s);
        // The export action belongs to the list's own actions.
        QVERIFY(List()->actions().contains(exportAction));
        // The extension of the chosen name selects the format: .json here, .csv below.
        Seams::Testing::SetNextPath(out.filePath(u"files.json"_s));
        exportAction->trigger();
        QFile json(out.filePath(u"files.json"_s));
        QVERIFY(json.open(QIODevice::ReadOnly));
        // JSON output is an array of the path strings in list order.
        QCOMPARE(QJsonDocument::fromJson(json.readAll()).array().toVariantList(),
                 QVariantList(files.begin(), files.end()));
        Seams::Testing::SetNextPath(out.filePath(u"files.csv"_s));
        exportAction->trigger();
        QFile csv(out.filePath(u"files.csv"_s));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // CSV output is a "path" header and one line per entry. The second entry is quoted and its
        // inner quotes are doubled.
        QCOMPARE(QString::fromUtf8(csv.readAll()),
                 u"path\n"_s + files.at(0) + u"\n\""_s + kPublic + u"a, \"\"quoted\"\" name.xls\"\n"_s);
    }
};

// Runs the list tests as their own test executable.
QTEST_MAIN(FindFilesListTest)
#include "findfileslist_test.moc"
