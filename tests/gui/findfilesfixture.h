#pragma once

// The window on the Find files page, over fakes that answer for srv1's address or on the test network, with the
// page's list, masks, actions and status reached by name.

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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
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

inline const QString kSrv1 = testnet::kSrv1Address;
inline const QString kPublic = u"\\\\"_s + kSrv1 + u"\\Public\\"_s;
inline const QString kSecond = u"\\\\"_s + kSrv1 + u"\\Second\\"_s;
// Both test servers: srv2 answers but has no shares.
inline const QString kServers = testnet::kSrv1Address + u'-' + testnet::kSrv2Address;

inline QByteArray ListFileBytes(const QStringList& paths)
{
    QByteArray bytes;
    for (const QString& path : paths)
        bytes += path.toUtf8() + "\r\n";
    return bytes;
}

class FindFilesFixture
{
protected:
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

    // The end of each test, from cleanup().
    void TearDown()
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
};
