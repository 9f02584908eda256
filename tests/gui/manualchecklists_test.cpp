// The new-file lists of a manual check: a long list merged on the worker, and "View changed" moving the list
// onto the Found page.

#include "manualcheckfixture.h"

// Each test's cleanup runs the fixture's TearDown, which also drops the echo hook and the fake
// shares.
class ManualCheckListsTest : public QObject, protected ManualCheckFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { TearDown(); }

    // 20,000 new files into a list of 40,000: merged on the worker, whose result carries the final list, so the
    // UI thread only writes it.
    void scanNowMergesALongListOnTheWorker()
    {
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"40000"_s, u"*"_s, checkedAt)});
        QStringList oldList;
        // The old list is written in descending order, with names zero-padded to five digits so
        // that text order matches numeric order.
        for (int i = 39999; i >= 0; --i)
            oldList.append(kFolder + u"old"_s + QString::number(i).rightJustified(5, u'0') + u".doc"_s);
        QVERIFY(WriteTextListFile(NewFilePath(f.DataDir(), u"Reports"_s), oldList));
        MainWindow& form = StartOnFakes();
        QStringList expected;
        for (int i = 0; i < 20000; ++i) {
            const QString name = u"new"_s + QString::number(i).rightJustified(5, u'0') + u".doc"_s;
            shares->AddEntry(kFolder, File(name, 60));
            expected.append(kFolder + name);
        }
        // The expected list is sorted: the new names sort before the old ones, which come back
        // ascending, for 60000 lines in all.
        for (int i = 0; i < 40000; ++i)
            expected.append(kFolder + u"old"_s + QString::number(i).rightJustified(5, u'0') + u".doc"_s);
        QSemaphore gate;
        // The gate holds the worker at its echo, so it can be found and spied on before it emits
        // Checked.
        network->OnEcho([&gate](quint32) { gate.tryAcquire(1, 10000); });
        ClickRow(0);
        ScanNow();
        ManualCheckWorker* worker = form.findChild<ManualCheckWorker*>();
        QVERIFY(worker);
        QSignalSpy checked(worker, &ManualCheckWorker::Checked);
        gate.release(1);
        WaitForTheEnd();

        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Reports\" has been changed"_s);
        QCOMPARE(checked.size(), 1);
        // The signal's first argument is the result handed to the UI thread.
        const CheckResult result = checked.at(0).at(0).value<CheckResult>();
        QCOMPARE(result.outcome, CheckOutcome::Changed);
        // foundFiles holds only the 20000 new files, while newFiles is already the merged list,
        // and mergedFrom is set because an existing list was merged.
        QCOMPARE(result.foundFiles.size(), 20000);
        QVERIFY(result.mergedFrom.has_value());
        QCOMPARE(result.newFiles, expected);
        QCOMPARE(NewList(u"Reports"_s), expected);
        // The count is 20000 new plus 40000 old.
        QCOMPARE(Count(0), u"60000"_s);
    }

    void viewChangedMovesTheListOntoTheFoundPage()
    {
        WriteFavorites({Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"2"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        // One entry sits in a subfolder, to show that paths are moved as they are stored.
        const QStringList entries = {kFolder + u"a.doc"_s, kFolder + u"sub\\b.doc"_s};
        QVERIFY(WriteTextListFile(NewFilePath(f.DataDir(), u"Reports"_s), entries));
        MainWindow& form = StartOnFakes();
        // An item from before, which must be replaced rather than added to.
        FoundList()->addItem(u"from before"_s);
        ClickRow(0);
        QVERIFY(Enabled(u"viewChangedAction"_s));
        f.Find<QAction>(u"viewChangedAction"_s)->trigger();

        QStringList shown;
        for (int i = 0; i < FoundList()->count(); ++i)
            shown << FoundList()->item(i)->text();
        // The Found page shows exactly the stored entries; the list file is deleted and the count
        // is reset to 0, both in the file and in the row.
        QCOMPARE(shown, entries);
        QVERIFY(!QFile::exists(NewFilePath(f.DataDir(), u"Reports"_s)));
        QCOMPARE(ParseGroupFile(StoredGroup()).at(0).NewCount(), u"0"_s);
        QCOMPARE(Count(0), u"0"_s);
        QCOMPARE(form.Navigator().Stack()->currentWidget(), form.Navigator().Pages().found);
        // Once on the Found page, the favorite actions and Scan now are all disabled.
        for (const char* action :
             {"editFavoriteAction", "deleteFavoriteAction", "openFavoriteAction", "viewChangedAction", "scanNowAction"})
            QVERIFY2(!Enabled(QString::fromLatin1(action)), action);
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void viewChangedWithoutItsListSaysDumpNotFound()
    {
        WriteFavorites({Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"3"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        // The count says 3, but no list file exists.
        MainWindow& form = StartOnFakes();
        FoundList()->addItem(u"from before"_s);
        const QByteArray group = StoredGroup();
        ClickRow(0);
        // The double click on a favorite with new files is View changed.
        QTreeWidget* list = List();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        // The only effect is the message: the group, the count and the Found page are untouched,
        // and the Favorites page stays current.
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Dump not found!"_s});
        QCOMPARE(StoredGroup(), group);
        QCOMPARE(Count(0), u"3"_s);
        QCOMPARE(FoundList()->count(), 1);
        QCOMPARE(form.Navigator().Stack()->currentWidget(), form.Navigator().Pages().favorites);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, with init and cleanup
// around each.
QTEST_MAIN(ManualCheckListsTest)
#include "manualchecklists_test.moc"
