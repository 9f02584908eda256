// The Find files page: the file search in the window, its list, buttons and status, Stop and Clear list, and the
// list actions. The tests marked "test network" search srv1's shares with the real services; the others drive the
// window over fakes that answer for the same addresses, so they send nothing anywhere.
#include "../integration/testnet.h"
#include "app/textlist.h"
#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "heldshares.h"
#include "platform/smbaccess.h"
#include "platform/systemhostnetwork.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/copying.h"
#include "ui/noticesound.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;
using testsupport::ShareFile;
using testsupport::ShareFolder;

namespace {

const QString kSrv1 = testnet::kSrv1Address;
const QString kPublic = u"\\\\"_s + kSrv1 + u"\\Public\\"_s;
const QString kSecond = u"\\\\"_s + kSrv1 + u"\\Second\\"_s;
// Both test servers: srv2 answers but has no shares.
const QString kServers = testnet::kSrv1Address + u'-' + testnet::kSrv2Address;

QByteArray ListFileBytes(const QStringList& paths)
{
    QByteArray bytes;
    for (const QString& path : paths)
        bytes += path.toUtf8() + "\r\n";
    return bytes;
}

} // namespace

class FindFilesTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<FakeShares> shares;
    std::shared_ptr<FakeShares> heldShares;

    QListWidget* List() const { return f.Find<QListWidget>(u"ListFiles"_s); }
    QLineEdit* Masks() const { return f.Find<QLineEdit>(u"fileMaskEdit"_s); }
    QAction* Action(const QString& name) const { return f.form->findChild<QAction*>(name); }
    QString StateText() const { return f.Find<QLabel>(u"statusStateLabel"_s)->text(); }
    QString ProgressText() const { return f.Find<QLabel>(u"statusProgressLabel"_s)->text(); }
    QByteArray ListFile() const { return f.ReadDataFile(u"ostrilo.fls"_s); }
    // The file list as written, read back (names from the servers may need UTF-8).
    QStringList ListFileLines() const
    {
        QStringList lines;
        if (!ReadTextListFile(f.DataFile(u"ostrilo.fls"_s), &lines))
            lines = {u"(unreadable)"_s};
        return lines;
    }
    bool Finished() const { return StateText() == u"Finished"_s; }
    void Scan() const { Action(u"searchFilesAction"_s)->trigger(); }

    static bool TestNetUp() { return testnet::WhyUnavailable().isEmpty() && testnet::StateDirIsValid(); }

    // The list as shown, without what other tests put on the servers meanwhile.
    QStringList Shown() const
    {
        QStringList paths;
        for (int i = 0; i < List()->count(); ++i) {
            if (!List()->item(i)->text().contains(u"\\scratch-"_s))
                paths.append(List()->item(i)->text());
        }
        return paths;
    }

    // The window on the Find files page with the range chosen, as the user does: stored, then offered there.
    MainWindow& StartWithRange(const QString& range, bool sound)
    {
        f.WriteDataFile(u"ostrilo.rng"_s, range.toLatin1() + "\r\n");
        MainWindow& form = f.Start();
        f.state->settings.NotifySound = sound;
        f.state->settings.ScanNetBios = true;
        QTest::mouseClick(f.Find<QAbstractButton>(u"findFilesItem"_s), Qt::LeftButton);
        auto* combo = f.Find<QComboBox>(u"fileRangeChoice"_s);
        if (combo->currentText() != range) {
            combo->clear();
            combo->addItem(range);
        }
        return form;
    }
    MainWindow& StartOnFakes(const QString& range = u"198.18.0.1-198.18.0.10"_s, bool sound = false)
    {
        // srv1 answers, nothing else does.
        network = std::make_shared<FakeNetwork>();
        network->Answers({kSrv1}).SetLocalAddress(testnet::kClientAddress);
        // srv1's shares: Public holds report.DOC, budget.xls and docs\plan.xls; Second holds one.xls.
        shares = std::make_shared<FakeShares>();
        shares->Share(kSrv1, u"Public"_s)
            .Share(kSrv1, u"Second"_s)
            .Folder(kPublic, {ShareFile(u"report.DOC"_s), ShareFolder(u"docs"_s), ShareFile(u"budget.xls"_s)})
            .Folder(kPublic + u"docs\\"_s, {ShareFile(u"plan.xls"_s)})
            .Folder(kSecond, {ShareFile(u"one.xls"_s)})
            .File(kPublic + u"report.DOC"_s, "report");
        f.services = {network, shares, std::make_shared<FakeFtp>(), std::make_shared<FakeMailer>()};
        return StartWithRange(range, sound);
    }
    void SetMasks(const QString& masks) const
    {
        Masks()->selectAll();
        QTest::keyClick(Masks(), Qt::Key_Delete);
        QTest::keyClicks(Masks(), masks);
    }
    void Select(const QList<int>& rows) const
    {
        List()->clearSelection();
        for (int row : rows) {
            List()->setCurrentRow(row, QItemSelectionModel::Select);
        }
    }
    // Open folder, Open file, Save file, Add folder to favorites.
    QList<bool> FileActions() const
    {
        QList<bool> states;
        for (const QString& name :
             {u"openFileFolderAction"_s, u"openFileAction"_s, u"saveFileAction"_s, u"addFileFolderAction"_s})
            states.append(Action(name)->isEnabled());
        return states;
    }
    static QList<bool> All(bool on) { return {on, on, on, on}; }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup()
    {
        // A worker still held would keep the window from closing.
        if (shares)
            shares->ListingGate().Open();
        if (heldShares)
            heldShares->ListingGate().Open();
        f.Down();
        shares.reset();
        heldShares.reset();
        network.reset();
    }

    // Test network.
    void masksOnTheTestServers_data()
    {
        QTest::addColumn<QString>("masks");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("*.doc;*.xls") << u"*.doc;*.xls"_s
                                     << QStringList{u"budget.xls"_s, u"hidden-only.doc"_s, u"report.DOC"_s};
        QTest::newRow("blank after ;") << u"*.doc; *.xls"_s << QStringList{u"hidden-only.doc"_s, u"report.DOC"_s};
        QTest::newRow("a?c.txt") << u"a?c.txt"_s << QStringList{u"a1c.txt"_s, u"abc.txt"_s};
        QTest::newRow("empty piece") << u"*.doc;;*.xls"_s
                                     << QStringList{u"budget.xls"_s, u"hidden-only.doc"_s, u"report.DOC"_s};
        QTest::newRow("hidden alone, hidden and system")
            << u"hidden-*;inside.txt"_s << QStringList{u"HiddenDir\\inside.txt"_s, u"hidden-only.doc"_s};
    }
    void masksOnTheTestServers()
    {
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        QFETCH(QString, masks);
        QFETCH(QStringList, names);
        StartWithRange(kServers, false);
        SetMasks(masks);
        Scan();
        QCOMPARE(StateText(), u"Scanning..."_s);
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 60000);
        QStringList shown = Shown();
        shown.sort();
        QStringList expected;
        for (const QString& name : std::as_const(names))
            expected.append(kPublic + name);
        QCOMPARE(shown, expected);
        QCOMPARE(ProgressText(), u"Files: "_s + QString::number(List()->count()));
        QCOMPARE(f.state->FoundFiles.size(), List()->count());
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
        const QStringList shown = Shown();
        const QStringList root = {kPublic + u"readme.txt"_s, kPublic + u"abc.txt"_s, kPublic + u"a1c.txt"_s};
        const QString deep = kPublic + u"Folder With Spaces\\nested\\deep\\file.txt"_s;
        QVERIFY2(shown.contains(deep), qPrintable(shown.join(u'\n')));
        for (const QString& path : root) {
            QVERIFY2(shown.contains(path), qPrintable(path));
            QVERIFY(shown.indexOf(path) < shown.indexOf(deep));
        }
        // Then Second, its root before its subfolder.
        QVERIFY(shown.indexOf(kSecond + u"one.txt"_s) > shown.indexOf(deep));
        QVERIFY(shown.indexOf(kSecond + u"sub\\two.txt"_s) > shown.indexOf(kSecond + u"one.txt"_s));
    }

    // Test network: the real shares, one listing held until Stop has been pressed.
    void stopEndsTheSearchWithinTheShareBeingSearched()
    {
        if (!TestNetUp())
            QSKIP("needs the test network (tests/run-all.sh)");
        heldShares = HeldRealShares(kPublic + u"Folder With Spaces\\nested\\"_s);
        f.services.shares = heldShares;
        MainWindow& form = StartWithRange(kServers, true);
        SetMasks(u"*.txt"_s);
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(heldShares->ListingGate().Reached(), 30000);

        // While it runs: the state, the lamp, the buttons; Exit is refused.
        QCOMPARE(StateText(), u"Scanning..."_s);
        QVERIFY(form.CurrentActivity().Busy());
        QVERIFY(form.CurrentActivity().Lamp()->Running());
        for (const QString& name : {u"searchFilesAction"_s, u"scanAction"_s, u"scanNowAction"_s})
            QVERIFY2(!Action(name)->isEnabled(), qPrintable(name));
        QVERIFY(Action(u"stopSearchAction"_s)->isEnabled());
        form.exitProgram();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Wait until scanning is finished"_s});
        QVERIFY(!f.state->ExitRequested);

        Action(u"stopSearchAction"_s)->trigger();
        heldShares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 30000);

        // Public's walk ended at its next folder (a huge or stalled share must not hold Stop), what it had found
        // stays; Second was not begun.
        const QStringList shown = Shown();
        QVERIFY2(!shown.contains(kPublic + u"Folder With Spaces\\nested\\deep\\file.txt"_s),
                 qPrintable(shown.join(u'\n')));
        for (const QString& name : {u"readme.txt"_s, u"abc.txt"_s, u"a1c.txt"_s})
            QVERIFY2(shown.contains(kPublic + name), qPrintable(name));
        for (const QString& path : shown)
            QVERIFY2(path.startsWith(kPublic), qPrintable(path));
        QCOMPARE(ListFileLines(), f.state->FoundFiles);
        QCOMPARE(ProgressText(), u"Files: "_s + QString::number(List()->count()));

        // Idle again; the notice sound was played (Sound is on).
        QVERIFY(!form.CurrentActivity().Busy());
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
        const QByteArray before = ListFileBytes({u"\\\\10.9.9.9\\Old\\kept.doc"_s});
        f.WriteDataFile(u"ostrilo.fls"_s, before);
        StartWithRange(kServers, false);
        QCOMPARE(List()->count(), 1);
        SetMasks(u"*.nothing-here"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 60000);
        QCOMPARE(List()->count(), 0);
        QCOMPARE(ProgressText(), u"Files: 0"_s);
        QCOMPARE(ListFile(), before);
    }

    void whatIsTypedInTheMasksCountsWithoutEnter()
    {
        StartOnFakes();
        SetMasks(u"*.xls"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QCOMPARE(Shown(),
                 (QStringList{kPublic + u"budget.xls"_s, kPublic + u"docs\\plan.xls"_s, kSecond + u"one.xls"_s}));
        QCOMPARE(ProgressText(), u"Files: 3"_s);
        QCOMPARE(ListFile(), QByteArray("\\\\198.18.0.2\\Public\\budget.xls\r\n"
                                        "\\\\198.18.0.2\\Public\\docs\\plan.xls\r\n"
                                        "\\\\198.18.0.2\\Second\\one.xls\r\n"));
    }

    void withoutANetworkARangeOrMasksScanDoesNothing_data()
    {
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
        network->SetLocalAddress(local);
        if (clearRange)
            f.Find<QComboBox>(u"fileRangeChoice"_s)->clear();
        SetMasks(masks);
        Scan();
        QCOMPARE(StateText(), QString());
        QCOMPARE(List()->count(), 1);
        QVERIFY(Action(u"searchFilesAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopSearchAction"_s)->isEnabled());
        QCOMPARE(ListFile(), before);
    }

    void exitRequestedMeanwhileClosesTheWindowAfterwards()
    {
        MainWindow& form = StartOnFakes();
        shares->HoldsListingOf(kPublic + u"docs\\"_s);
        QSignalSpy closed(&form, &MainWindow::Closed);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        f.state->ExitRequested = true;
        shares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QCOMPARE(closed.count(), 1);
        // Sound off: no notice sound.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
    }

    void clearListWritesAnEmptyFile()
    {
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kPublic + u"report.DOC"_s, kPublic + u"budget.xls"_s}));
        StartOnFakes();
        QCOMPARE(List()->count(), 2);
        Select({0});
        QCOMPARE(FileActions(), All(true));
        Action(u"clearFilesAction"_s)->trigger();
        QCOMPARE(List()->count(), 0);
        QVERIFY(f.state->FoundFiles.isEmpty());
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.fls"_s)));
        QCOMPARE(ListFile(), QByteArray());
        QCOMPARE(FileActions(), All(false));
    }

    // A folder where the list file belongs: neither the end of a search nor Clear list can write it; both say so.
    void aListFileThatCannotBeWrittenIsReported()
    {
        QVERIFY(QDir().mkpath(f.DataFile(u"ostrilo.fls"_s)));
        StartOnFakes();
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QCOMPARE(List()->count(), 4);
        QList<Seams::Testing::Message> messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        QVERIFY(!messages.at(0).text.isEmpty());
        Seams::Testing::Clear();
        Action(u"clearFilesAction"_s)->trigger();
        messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        QCOMPARE(List()->count(), 0);
    }

    void theFileActionsFollowTheSelection()
    {
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kPublic + u"report.DOC"_s, kPublic + u"budget.xls"_s}));
        StartOnFakes();
        QCOMPARE(FileActions(), All(false));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(1)).center());
        QCOMPARE(FileActions(), All(true));
        List()->clearSelection();
        QCOMPARE(FileActions(), All(false));
    }

    void openFolderOpenFileAndTheDoubleClick()
    {
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kPublic + u"report.DOC"_s}));
        MainWindow& form = StartOnFakes();
        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Select({0});
        Action(u"openFileFolderAction"_s)->trigger();
        QVERIFY(opened.wait(10000));
        Action(u"openFileAction"_s)->trigger();
        QVERIFY(opened.wait(10000));
        const QPoint row = List()->visualItemRect(List()->item(0)).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, row);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 3, 10000);
        const QString share = u"smb://"_s + kSrv1 + u"/Public/"_s;
        QCOMPARE(Seams::Testing::OpenedUrls(),
                 (QList<QUrl>{QUrl(share), QUrl(share + u"report.DOC"_s), QUrl(share + u"report.DOC"_s)}));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // A host that no longer answers: the message, nothing opened.
        network->StopsAnswering(kSrv1);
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
        const QStringList names = {u"report.DOC"_s, u"budget.xls"_s, u"gone.doc"_s};
        QStringList entries;
        for (const QString& name : names)
            entries.append(kPublic + name);
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes(entries));
        MainWindow& form = StartWithRange(kServers, false);
        QVERIFY(form.findChild<FileCopier*>(u"Copier"_s));
        QSignalSpy saved(&form.Copier(), &FileCopier::saveFinished);
        QTemporaryDir target;
        QVERIFY(target.isValid());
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
        Seams::Testing::SetNextPath(target.filePath(u"copy.doc"_s));
        Action(u"saveFileAction"_s)->trigger();
        QVERIFY(saved.wait(30000));
        QCOMPARE(local(target.filePath(u"copy.doc"_s)), onServer(names.at(0)));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // Two files: one folder for both, each under its own name.
        QVERIFY(QDir(target.path()).mkdir(u"both"_s));
        Select({0, 1});
        Seams::Testing::SetNextPath(target.filePath(u"both"_s));
        Action(u"saveFileAction"_s)->trigger();
        QVERIFY(saved.wait(30000));
        QCOMPARE(local(target.filePath(u"both/report.DOC"_s)), onServer(names.at(0)));
        QCOMPARE(local(target.filePath(u"both/budget.xls"_s)), onServer(names.at(1)));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // One file that the server no longer holds.
        Select({2});
        Action(u"saveFileAction"_s)->trigger();
        QVERIFY(saved.wait(30000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"File is not accessible"_s});
    }

    void addFolderToFavoritesProposesTheFoldersOwnNameAndPath_data()
    {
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
        f.WriteDataFile(u"ostrilo.fls"_s, ListFileBytes({kSecond + u"one.txt"_s, entry}));
        StartOnFakes();
        Select({1});
        Action(u"addFileFolderAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.CurrentMode(), PropertiesDialog::Mode::AddFoundFolder);
        QVERIFY(dialog.ShownPage() == &dialog.Favorite());
        QCOMPARE(dialog.Favorite().titleEdit->text(), title);
        QCOMPARE(dialog.Favorite().folderEdit->text(), folder);
        // The first group and the first task are chosen; nothing exists before Apply.
        QCOMPARE(dialog.Favorite().groupChoice->currentIndex(), 0);
        QCOMPARE(dialog.Favorite().taskChoice->currentIndex(), 0);
        QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.form->isEnabled());
    }
};

QTEST_MAIN(FindFilesTest)
#include "findfiles_test.moc"
