// "Scan now" and "View changed" of the Favorites page: the check of the selected favorite off the UI thread with
// its status texts, lamp and buttons, its sharing of favorites with the scheduler, and the new files moved onto
// the Found page. Against fakes in the process, and against srv1 on the test network.
#include "../integration/testnet.h"
#include "app/textlist.h"
#include "app/texts.h"
#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "favorites/mylistview.h"
#include "favorites/newfilename.h"
#include "monitor/manualcheck.h"
#include "monitor/scheduler.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/desktopalert.h"
#include "ui/favoritespage.h"
#include "ui/foundpage.h"
#include "windowfixture.h"
#include "workfakes.h"

#include <QAction>
#include <QListWidget>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace workfakes;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;

namespace {

const QString kFolder = u"\\\\198.18.0.2\\Public\\reports\\"_s;
const QString kDeadFolder = u"\\\\198.18.0.50\\Public\\"_s;

ShareEntry File(const QString& name, int secondsAgo)
{
    ShareEntry entry;
    entry.name = name;
    entry.lastWrite = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    entry.size = 1;
    return entry;
}

} // namespace

class ManualCheckTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<FakeShares> shares;
    QString serverDir;

    QTreeWidget* List() const { return f.Find<QTreeWidget>(u"favoritesList"_s); }
    bool Enabled(const QString& action) const { return f.Find<QAction>(action)->isEnabled(); }
    bool ScanButtonsEnabled() const
    {
        return Enabled(u"scanNowAction"_s) && Enabled(u"scanAction"_s) && Enabled(u"searchFilesAction"_s);
    }
    bool ScanButtonsDisabled() const
    {
        return !Enabled(u"scanNowAction"_s) && !Enabled(u"scanAction"_s) && !Enabled(u"searchFilesAction"_s);
    }
    QString Count(int row) const { return List()->topLevelItem(row)->text(1); }
    int SelectedRow() const
    {
        const QList<QTreeWidgetItem*> selected = List()->selectedItems();
        return selected.isEmpty() ? -1 : List()->indexOfTopLevelItem(selected.first());
    }
    QByteArray StoredGroup() const { return f.ReadDataFile(u"Documents.grp"_s); }
    QStringList NewList(const QString& title) const
    {
        QStringList lines;
        ReadTextListFile(NewFilePath(f.DataDir(), title), &lines);
        return lines;
    }

    void WriteFavorites(const QList<Favorite>& favorites)
    {
        f.WriteDataFile(u"Documents.grp"_s, FormatGroupFile(favorites));
    }
    // The window on the fakes; its scheduler ticks only when a test tells it to.
    MainWindow& StartOnFakes()
    {
        // Only 198.18.0.2 answers; its one share folder kFolder holds what a test puts there. No mail goes out.
        network = std::make_shared<FakeNetwork>();
        network->Answers({u"198.18.0.2"_s}).SetLocalAddress(u"198.18.0.1"_s);
        shares = std::make_shared<FakeShares>();
        shares->Folder(kFolder);
        auto mailer = std::make_shared<FakeMailer>();
        mailer->CannotConnect();
        f.services = {network, shares, std::make_shared<FakeFtp>(), mailer};
        MainWindow& form = f.Start(true);
        form.Checks().Timer()->stop();
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        return form;
    }
    void ClickRow(int row)
    {
        QTreeWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        QCOMPARE(SelectedRow(), row);
    }
    QListWidget* FoundList() const { return f.Find<QListWidget>(u"ListFound"_s); }
    void ScanNow() { f.Find<QAction>(u"scanNowAction"_s)->trigger(); }
    void WaitForTheEnd()
    {
        QTRY_COMPARE_WITH_TIMEOUT(f.form->CurrentActivity().StateText(), u"Finished"_s, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->CurrentActivity().Lamp()->Running(), 2000);
        QVERIFY(!f.form->CurrentActivity().Lamp()->Lit());
        QVERIFY(ScanButtonsEnabled());
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup()
    {
        // The hook's gate belonged to the test that ended.
        if (network)
            network->OnEcho({});
        f.Down();
        network.reset();
        shares.reset();
        if (!serverDir.isEmpty())
            QDir(serverDir).removeRecursively();
        serverDir.clear();
    }

    void onADeadHostTheStatusSaysServerNotFoundAndEverythingComesBack()
    {
        WriteFavorites({Favorite::Make(u"Dead"_s, kDeadFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        MainWindow& form = StartOnFakes();
        QSemaphore gate;
        network->OnEcho([&gate](quint32) { gate.tryAcquire(1, 10000); });
        const QByteArray group = StoredGroup();
        ClickRow(0);
        QVERIFY(Enabled(u"scanNowAction"_s));
        ScanNow();

        // While it runs.
        QCOMPARE(form.CurrentActivity().StateText(), u"Scanning..."_s);
        QCOMPARE(form.CurrentActivity().ProgressText(), QString());
        QVERIFY(form.CurrentActivity().Busy());
        QVERIFY(ScanButtonsDisabled());
        QVERIFY(form.CurrentActivity().Lamp()->Running());
        QTRY_COMPARE(network->Echoes().size(), 1);
        // A click on the row meanwhile does not offer a second check.
        ClickRow(0);
        QVERIFY(!Enabled(u"scanNowAction"_s));

        gate.release(1);
        WaitForTheEnd();
        QCOMPARE(form.CurrentActivity().ProgressText(), u"Server not found!"_s);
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
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Other"_s, kDeadFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*"_s, checkedAt),
             Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"0"_s, u"*.doc"_s, checkedAt)});
        MainWindow& form = StartOnFakes();
        shares->Folder(kFolder, {File(u"old.doc"_s, 7200), File(u"new.doc"_s, 60), File(u"new.txt"_s, 60)});
        ClickRow(1);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ScanNow();
        WaitForTheEnd();

        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Reports\" has been changed"_s);
        QCOMPARE(Count(1), u"1"_s);
        QCOMPARE(SelectedRow(), -1);
        QVERIFY(!Enabled(u"viewChangedAction"_s));
        QCOMPARE(NewList(u"Reports"_s), QStringList{kFolder + u"new.doc"_s});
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
        scheduler->schedulerTick(QDateTime::currentDateTime().addSecs(600));
        QVERIFY(scheduler->IsChecking(form.State().Groups.GroupView(u"Documents"_s)->Item(0).Id));
        QTRY_COMPARE(network->Echoes().size(), 1);

        ClickRow(0);
        QVERIFY(Enabled(u"scanNowAction"_s));
        ScanNow();
        QCOMPARE(form.CurrentActivity().StateText(), u"Scanning..."_s);
        // It waits: no worker of its own was started, so nothing but the scheduler's check can have echoed.
        QVERIFY(!form.findChild<ManualCheckWorker*>());
        QCOMPARE(network->Echoes().size(), 1);

        gate.release(2);
        QTRY_COMPARE_WITH_TIMEOUT(runFinished.size(), 1, 10000);
        WaitForTheEnd();
        QCOMPARE(network->Echoes().size(), 2);
        QCOMPARE(shares->Listed().size(), 2);
        QCOMPARE(shares->MostListingsAtOnce(), 1);
        // The scheduler found the file; the manual check, started after it, looked from its new CheckedAt on.
        QCOMPARE(NewList(u"Reports"_s), QStringList{kFolder + u"new.doc"_s});
        QCOMPARE(form.CurrentActivity().ProgressText(), u"\"Reports\" is not changed"_s);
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
        ScanNow();
        QTRY_COMPARE(network->Echoes().size(), 1);

        Scheduler* scheduler = form.Checks().TaskScheduler();
        QSignalSpy runFinished(scheduler, &Scheduler::runFinished);
        QSignalSpy checkStarted(scheduler, &Scheduler::checkStarted);
        scheduler->schedulerTick(QDateTime::currentDateTime().addSecs(600));
        // The run starts a check at once or not at all: it waits before the favorite.
        QVERIFY(scheduler->IsRunning());
        QCOMPARE(checkStarted.size(), 0);
        QVERIFY(!scheduler->IsChecking(form.State().Groups.GroupView(u"Documents"_s)->Item(0).Id));
        QCOMPARE(network->Echoes().size(), 1);

        gate.release(2);
        WaitForTheEnd();
        QTRY_COMPARE_WITH_TIMEOUT(runFinished.size(), 1, 10000);
        QCOMPARE(checkStarted.size(), 1);
        QCOMPARE(network->Echoes().size(), 2);
        QCOMPARE(shares->MostListingsAtOnce(), 1);
    }

    // 20,000 new files into a list of 40,000: merged on the worker, whose result carries the final list, so the
    // UI thread only writes it.
    void scanNowMergesALongListOnTheWorker()
    {
        const QString checkedAt = DateTimeToText(QDateTime::currentDateTime().addSecs(-3600));
        WriteFavorites(
            {Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"40000"_s, u"*"_s, checkedAt)});
        QStringList oldList;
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
        for (int i = 0; i < 40000; ++i)
            expected.append(kFolder + u"old"_s + QString::number(i).rightJustified(5, u'0') + u".doc"_s);
        QSemaphore gate;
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
        const CheckResult result = checked.at(0).at(0).value<CheckResult>();
        QCOMPARE(result.outcome, CheckOutcome::Changed);
        QCOMPARE(result.foundFiles.size(), 20000);
        QVERIFY(result.mergedFrom.has_value());
        QCOMPARE(result.newFiles, expected);
        QCOMPARE(NewList(u"Reports"_s), expected);
        QCOMPARE(Count(0), u"60000"_s);
    }

    void viewChangedMovesTheListOntoTheFoundPage()
    {
        WriteFavorites({Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"2"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        const QStringList entries = {kFolder + u"a.doc"_s, kFolder + u"sub\\b.doc"_s};
        QVERIFY(WriteTextListFile(NewFilePath(f.DataDir(), u"Reports"_s), entries));
        MainWindow& form = StartOnFakes();
        FoundList()->addItem(u"from before"_s);
        ClickRow(0);
        QVERIFY(Enabled(u"viewChangedAction"_s));
        f.Find<QAction>(u"viewChangedAction"_s)->trigger();

        QStringList shown;
        for (int i = 0; i < FoundList()->count(); ++i)
            shown << FoundList()->item(i)->text();
        QCOMPARE(shown, entries);
        QVERIFY(!QFile::exists(NewFilePath(f.DataDir(), u"Reports"_s)));
        QCOMPARE(ParseGroupFile(StoredGroup()).at(0).NewCount(), u"0"_s);
        QCOMPARE(Count(0), u"0"_s);
        QCOMPARE(form.Navigator().Stack()->currentWidget(), form.Navigator().Pages().found);
        for (const char* action :
             {"editFavoriteAction", "deleteFavoriteAction", "openFavoriteAction", "viewChangedAction", "scanNowAction"})
            QVERIFY2(!Enabled(QString::fromLatin1(action)), action);
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void viewChangedWithoutItsListSaysDumpNotFound()
    {
        WriteFavorites({Favorite::Make(u"Reports"_s, kFolder, u"Documents"_s, u"Manually"_s, u"3"_s, u"*"_s,
                                       u"2026-01-02 10:00:00"_s)});
        MainWindow& form = StartOnFakes();
        FoundList()->addItem(u"from before"_s);
        const QByteArray group = StoredGroup();
        ClickRow(0);
        // The double click on a favorite with new files is View changed.
        QTreeWidget* list = List();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Dump not found!"_s});
        QCOMPARE(StoredGroup(), group);
        QCOMPARE(Count(0), u"3"_s);
        QCOMPARE(FoundList()->count(), 1);
        QCOMPARE(form.Navigator().Stack()->currentWidget(), form.Navigator().Pages().favorites);
    }

    // On the test network: srv1 and an address nobody answers.
    void onTheTestNetworkScanNowReportsEachOutcome()
    {
        if (const QString why = testnet::WhyUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString tag = testnet::ScratchName(u"manual"_s);
        serverDir = testnet::ShareDir(u"Public"_s) + u'/' + tag;
        const QString share = u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s + tag + u'\\';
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

QTEST_MAIN(ManualCheckTest)
#include "manualcheck_test.moc"
