// "Scan now" of the Favorites page: the check of the selected favorite off the UI thread with its status texts,
// lamp and buttons, and its sharing of favorites with the scheduler. Against fakes in the process, and against srv1
// on the test network.

#include "manualcheckfixture.h"

// Each test's cleanup runs the fixture's TearDown, which also drops the echo hook and the fake
// shares.
class ManualCheckTest : public QObject, protected ManualCheckFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { TearDown(); }

    void onADeadHostTheStatusSaysServerNotFoundAndEverythingComesBack()
    {
        // The favorite lies on kDeadFolder, whose host the fakes never answer.
        WriteFavorites({Favorite::Make(u"Dead"_s, kDeadFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        MainWindow& form = StartOnFakes();
        QSemaphore gate;
        // The hook blocks the worker at its echo, for up to 10 s, until the test releases the
        // gate; this keeps the check running long enough to observe its in-progress state.
        network->OnEcho([&gate](quint32) { gate.tryAcquire(1, 10000); });
        // A snapshot of the group file, to show later that a failed check leaves it byte for byte
        // unchanged.
        const QByteArray group = StoredGroup();
        ClickRow(0);
        // Scan now is offered once a favorite is selected and nothing is running.
        QVERIFY(Enabled(u"scanNowAction"_s));
        ScanNow();

        // While it runs.
        QCOMPARE(form.CurrentActivity().StateText(), u"Scanning..."_s);
        QCOMPARE(form.CurrentActivity().ProgressText(), QString());
        QVERIFY(form.CurrentActivity().Busy());
        QVERIFY(ScanButtonsDisabled());
        QVERIFY(form.CurrentActivity().Lamp()->Running());
        // One recorded echo shows that the worker has reached the network and is now held by the
        // gate.
        QTRY_COMPARE(network->Echoes().size(), 1);
        // A click on the row meanwhile does not offer a second check.
        ClickRow(0);
        QVERIFY(!Enabled(u"scanNowAction"_s));

        // Once released, the echo finds no host, and the check ends with Server not found!.
        gate.release(1);
        WaitForTheEnd();
        QCOMPARE(form.CurrentActivity().ProgressText(), u"Server not found!"_s);
        // The selection stays, the count stays 0 (so View changed is not offered), and there is no
        // new-file list, no listing and no message.
        QCOMPARE(SelectedRow(), 0);
        QCOMPARE(Count(0), u"0"_s);
        QVERIFY(!Enabled(u"viewChangedAction"_s));
        QCOMPARE(StoredGroup(), group);
        QVERIFY(!QFile::exists(NewFilePath(f.DataDir(), u"Dead"_s)));
        QCOMPARE(shares->Listed().size(), 0);
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void aChangedShareGetsItsNewFilesAndTheGroupIsShownAgain()
    {
        // CheckedAt lies an hour back, so only files written after that count as new.
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Other"_s, kDeadFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s, checkedAt),
             Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*.doc"_s, checkedAt)});
        MainWindow& form = StartOnFakes();
        // old.doc predates CheckedAt and new.txt fails the *.doc mask, so new.doc is the only new
        // file.
        shares->Folder(kFolder, {File(u"old.doc"_s, 7200), File(u"new.doc"_s, 60), File(u"new.txt"_s, 60)});
        ClickRow(1);
        // Taken a second early, so that a CheckedAt written in the same second still does not
        // compare as earlier.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ScanNow();
        WaitForTheEnd();

        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Reports\" has been changed"_s);
        QCOMPARE(Count(1), u"1"_s);
        // After a change, the selection is cleared and View changed is not offered, even though
        // the count is now 1.
        QCOMPARE(SelectedRow(), -1);
        QVERIFY(!Enabled(u"viewChangedAction"_s));
        QCOMPARE(NewList(u"Reports"_s), QStringList{kFolder + u"new.doc"_s});
        // Row 1 of the stored group is Reports; its count and CheckedAt were written back by the
        // check.
        const Favorite stored = ParseGroupFile(StoredGroup()).at(1);
        QCOMPARE(stored.NewCount(), u"1"_s);
        const std::optional<QDateTime> newCheckedAt = TextToDateTime(stored.CheckedAt());
        QVERIFY(newCheckedAt && *newCheckedAt >= before);
        // A manual check tells nobody: no history, no alert.
        QVERIFY(f.state->History.empty());
        QVERIFY(form.Checks().Alert()->PopUps().isEmpty());
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void aFavoriteWhoseCountStaysTwoCanBeViewedAfterwards()
    {
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"2"_s, u"*"_s, checkedAt)});
        QVERIFY(WriteTextListFile(NewFilePath(f.DataDir(), u"Reports"_s), {kFolder + u"a"_s, kFolder + u"b"_s}));
        MainWindow& form = StartOnFakes();
        shares->Folder(kFolder, {File(u"old.doc"_s, 7200)});
        const QByteArray group = StoredGroup();
        ClickRow(0);
        ScanNow();
        WaitForTheEnd();
        // Nothing is newer than CheckedAt, so the group file, the list and the count stay as they
        // were, and View changed is offered because the count is not 0.
        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Reports\" is not changed"_s);
        QCOMPARE(SelectedRow(), 0);
        QCOMPARE(Count(0), u"2"_s);
        QVERIFY(Enabled(u"viewChangedAction"_s));
        QCOMPARE(StoredGroup(), group);
        QCOMPARE(NewList(u"Reports"_s).size(), 2);
    }

    // An error inside the check ends it with everything restored, and says why.
    void anErrorInsideTheCheckRestoresButtonsStatusAndLamp()
    {
        WriteFavorites(
            {Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Every day"_s, u"0"_s, u"*"_s, u"not a time"_s)});
        MainWindow& form = StartOnFakes();
        const QByteArray group = StoredGroup();
        ClickRow(0);
        ScanNow();
        WaitForTheEnd();
        QVERIFY(!form.CurrentActivity().Busy());
        QCOMPARE(form.CurrentActivity().ProgressText(), QString());
        const QList<Seams::Testing::Message> messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        // The critical message quotes the bad text, and the group file is not rewritten.
        QVERIFY2(messages.at(0).text.contains(u"not a time"_s), qPrintable(messages.at(0).text));
        QCOMPARE(StoredGroup(), group);
        QCOMPARE(network->Echoes().size(), 0);
        // Exit is allowed again.
        form.exitProgram();
        QVERIFY(f.state->ExitRequested);
    }

    void withoutANetworkScanNowDoesNothing()
    {
        WriteFavorites({Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        MainWindow& form = StartOnFakes();
        // A loopback local address counts as having no network, so Scan now starts nothing: no
        // state text, no lamp, no echo, and the action stays enabled.
        network->SetLocalAddress(u"127.0.0.1"_s);
        ClickRow(0);
        ScanNow();
        QCOMPARE(form.CurrentActivity().StateText(), QString());
        QVERIFY(!form.CurrentActivity().Lamp()->Running());
        QVERIFY(Enabled(u"scanNowAction"_s));
        QCOMPARE(network->Echoes().size(), 0);
    }

    // The scheduler is checking the favorite: the manual check waits for it, then runs.
    void aManualCheckWaitsForTheSchedulersCheckOfTheSameFavorite()
    {
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Every 5 min"_s, u"0"_s, u"*"_s, checkedAt)});
        MainWindow& form = StartOnFakes();
        shares->Folder(kFolder, {File(u"new.doc"_s, 60)});
        QSemaphore gate;
        network->OnEcho([&gate](quint32) { gate.tryAcquire(1, 10000); });
        Scheduler* scheduler = form.Checks().TaskScheduler();
        QSignalSpy runFinished(scheduler, &Scheduler::runFinished);
        // A tick 600 s ahead makes the every-5-minutes favorite due, so the scheduler starts its
        // check, which the gate then holds at its echo.
        scheduler->schedulerTick(QDateTime::currentDateTime().addSecs(600));
        QVERIFY(scheduler->IsChecking(form.State().Groups.GroupView(u"Documents"_s)->Item(0).Id));
        QTRY_COMPARE(network->Echoes().size(), 1);

        ClickRow(0);
        QVERIFY(Enabled(u"scanNowAction"_s));
        // The manual check reports Scanning at once, although it is waiting for the scheduler's
        // check of the same favorite.
        ScanNow();
        QCOMPARE(form.CurrentActivity().StateText(), u"Scanning..."_s);
        // It waits: no worker of its own was started, so nothing but the scheduler's check can have echoed.
        QVERIFY(!form.findChild<ManualCheckWorker*>());
        QCOMPARE(network->Echoes().size(), 1);

        // Two releases let through the scheduler's held echo and the manual check's later one.
        gate.release(2);
        QTRY_COMPARE_WITH_TIMEOUT(runFinished.size(), 1, 10000);
        WaitForTheEnd();
        // Two echoes and two listings, never more than one listing at once, show that the checks
        // ran one after the other.
        QCOMPARE(network->Echoes().size(), 2);
        QCOMPARE(shares->Listed().size(), 2);
        QCOMPARE(shares->MostListingsAtOnce(), 1);
        // The scheduler found the file; the manual check, started after it, looked from its new CheckedAt on.
        QCOMPARE(NewList(u"Reports"_s), QStringList{kFolder + u"new.doc"_s});
        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Reports\" is not changed"_s);
        // The count of 1 comes from the scheduler's check; the manual check found nothing newer,
        // so it keeps that count and offers View changed.
        QCOMPARE(Count(0), u"1"_s);
        QVERIFY(Enabled(u"viewChangedAction"_s));
    }

    // A manual check is running: the scheduler's run waits before that favorite until it has ended.
    void aSchedulerRunWaitsForTheManualCheckOfTheSameFavorite()
    {
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Every 5 min"_s, u"0"_s, u"*"_s, checkedAt)});
        MainWindow& form = StartOnFakes();
        shares->Folder(kFolder, {File(u"new.doc"_s, 60)});
        QSemaphore gate;
        network->OnEcho([&gate](quint32) { gate.tryAcquire(1, 10000); });
        ClickRow(0);
        // The manual check starts first, and the gate holds it at its echo.
        ScanNow();
        QTRY_COMPARE(network->Echoes().size(), 1);

        Scheduler* scheduler = form.Checks().TaskScheduler();
        QSignalSpy runFinished(scheduler, &Scheduler::runFinished);
        QSignalSpy checkStarted(scheduler, &Scheduler::checkStarted);
        // The tick is past due, so the run starts, but it stops before this favorite while the
        // manual check holds it.
        scheduler->schedulerTick(QDateTime::currentDateTime().addSecs(600));
        // The run starts a check at once or not at all: it waits before the favorite.
        QVERIFY(scheduler->IsRunning());
        QCOMPARE(checkStarted.size(), 0);
        QVERIFY(!scheduler->IsChecking(form.State().Groups.GroupView(u"Documents"_s)->Item(0).Id));
        QCOMPARE(network->Echoes().size(), 1);

        // Both releases let the manual check finish first; only then does the run start its one
        // check, making a second echo.
        gate.release(2);
        WaitForTheEnd();
        QTRY_COMPARE_WITH_TIMEOUT(runFinished.size(), 1, 10000);
        QCOMPARE(checkStarted.size(), 1);
        QCOMPARE(network->Echoes().size(), 2);
        QCOMPARE(shares->MostListingsAtOnce(), 1);
    }

    // On the test network: srv1 and an address nobody answers.
    void onTheTestNetworkScanNowReportsEachOutcome()
    {
        // The test is skipped, with the reason given, when the test network cannot be used.
        if (const QString why = testnet::WhyUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // A scratch folder name keeps runs apart; serverDir is recorded so that TearDown removes
        // the folder.
        const QString tag = testnet::ScratchName(u"manual"_s);
        serverDir = testnet::ShareDir(u"Public"_s) + u'/' + tag;
        // A UNC path to the scratch folder on srv1's Public share, ending in a backslash like
        // kFolder.
        const QString share = u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s + tag + u'\\';
        // A path on an address where nobody answers, so the check ends with Server not found!.
        const QString dead = u"\\\\"_s + testnet::kDeadOnLinkAddress + u"\\Public\\"_s;
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-60));
        QVERIFY(WriteServerFile(serverDir + u"/sub/new.txt"_s));
        // Newer than CheckedAt, and older than any check's start by more than the share's two-second rounding.
        QFile written(serverDir + u"/sub/new.txt"_s);
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime));
        written.close();
        WriteFavorites({Favorite::Make(u"Dead"_s, dead, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s, checkedAt),
                        Favorite::Make(u"Share"_s, share, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s, checkedAt)});
        MainWindow& form = f.Start();
        // Stopping the scheduler's timer keeps it from checking the favorites during the test.
        form.Checks().Timer()->stop();

        ClickRow(0);
        ScanNow();
        QCOMPARE(form.CurrentActivity().StateText(), u"Scanning..."_s);
        WaitForTheEnd();
        QCOMPARE(form.CurrentActivity().ProgressText(), u"Server not found!"_s);

        ClickRow(1);
        ScanNow();
        WaitForTheEnd();
        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Share\" has been changed"_s);
        QCOMPARE(Count(1), u"1"_s);
        // The list holds the full path with a backslash separator, so the file in the subfolder
        // was found.
        QCOMPARE(NewList(u"Share"_s), QStringList{share + u"sub\\new.txt"_s});

        // Nothing new since: the count stays and View changed is offered.
        ClickRow(1);
        ScanNow();
        WaitForTheEnd();
        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Share\" is not changed"_s);
        QCOMPARE(Count(1), u"1"_s);
        QVERIFY(Enabled(u"viewChangedAction"_s));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, with init and cleanup
// around each.
QTEST_MAIN(ManualCheckTest)
#include "manualcheck_test.moc"
