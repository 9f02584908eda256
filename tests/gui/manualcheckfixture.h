/*
 * Gives the Favorites-page tests a main window whose network, share, FTP and mail services are
 * in-process fakes, plus helpers that read the favorites list, the stored group file and a
 * favorite's new-file list. A test writes its group file with WriteFavorites before StartOnFakes,
 * because the window reads the file when it starts; StartOnFakes puts new fakes into network and
 * shares, which the test then fills and hooks. ClickRow selects a row as a user would, ScanNow
 * triggers the action, and WaitForTheEnd waits until the activity, lamp and buttons are back.
 * TearDown, called from cleanup, undoes the hook, the window and any server folder.
 */
#pragma once

// The window on fakes that answer for one share folder, with a clock-free scheduler, for the tests of "Scan now"
// and "View changed" of the Favorites page.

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

// The share folder on the one host the fakes answer.
inline const QString kFolder = u"\\\\198.18.0.2\\Public\\reports\\"_s;
// A folder on a host the fakes never answer.
inline const QString kDeadFolder = u"\\\\198.18.0.50\\Public\\"_s;

// Makes a share entry written secondsAgo seconds before now, in UTC, with size 1.
inline ShareEntry File(const QString& name, int secondsAgo)
{
    ShareEntry entry;
    entry.name = name;
    entry.lastWrite = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    entry.size = 1;
    return entry;
}

class ManualCheckFixture
{
protected:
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
    // Column 1 of a favorite's row holds its count of new files.
    QString Count(int row) const { return List()->topLevelItem(row)->text(1); }
    int SelectedRow() const
    {
        const QList<QTreeWidgetItem*> selected = List()->selectedItems();
        // Returns -1 when nothing is selected, otherwise the row of the first selected item.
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
        // The services must be in place before Start, so that the window is built on them.
        f.services = {network, shares, std::make_shared<FakeFtp>(), mailer};
        MainWindow& form = f.Start(true);
        // With the timer stopped, only schedulerTick calls from a test drive the scheduler.
        form.Checks().Timer()->stop();
        // The pop-up backend records alerts in PopUps(), so a test can check that none were
        // raised.
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        return form;
    }
    void ClickRow(int row)
    {
        QTreeWidget* list = List();
        // Mouse events go to the viewport, at the centre of the row's rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        QCOMPARE(SelectedRow(), row);
    }
    QListWidget* FoundList() const { return f.Find<QListWidget>(u"ListFound"_s); }
    void ScanNow() { f.Find<QAction>(u"scanNowAction"_s)->trigger(); }
    void WaitForTheEnd()
    {
        // A check may take up to 15 s to finish; the lamp can then run for up to one more period
        // before it is out.
        QTRY_COMPARE_WITH_TIMEOUT(f.form->CurrentActivity().StateText(), u"Finished"_s, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->CurrentActivity().Lamp()->Running(), 2000);
        QVERIFY(!f.form->CurrentActivity().Lamp()->Lit());
        QVERIFY(ScanButtonsEnabled());
    }

    // The end of each test, from cleanup().
    void TearDown()
    {
        // The hook's gate belonged to the test that ended.
        if (network)
            network->OnEcho({});
        // The window comes down before the fakes it used are released.
        f.Down();
        network.reset();
        shares.reset();
        // Only the test-network test sets serverDir.
        if (!serverDir.isEmpty())
            QDir(serverDir).removeRecursively();
        serverDir.clear();
    }
};
