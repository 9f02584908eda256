// The Find folders page: the discovery scan in the window, its tree, its buttons and status, Stop and Clear, and
// the tree actions Open in window and Add to favorites. The tests marked "test network" scan the two test hosts
// with the real services; the others drive the window over fakes that answer for the same addresses.
#include "../integration/testnet.h"
#include "app/textlist.h"
#include "app/treefile.h"
#include "discovery/addresses.h"
#include "discovery/ftpaccess.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "favorites/mylistview.h"
#include "heldshares.h"
#include "platform/ftpclient.h"
#include "platform/smbaccess.h"
#include "platform/systemhostnetwork.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/navbar.h"
#include "ui/noticesound.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;
using testsupport::ShareFolder;

namespace {

const QString kSrv1 = testnet::kSrv1Address;
const QString kSrv2 = testnet::kSrv2Address;

// srv1's folders below its shares Public (docs with incoming, the hidden HiddenDir, more) and Second (sub): the
// listing of every folder of srv1 the tree does not hold finds nothing, or, `endless`, below Second\sub one more
// folder: a tree without end.
FakeShares::OtherFolderLister Srv1OtherFolders(bool endless)
{
    return [endless](const QString& folder, QList<ShareEntry>* entries) {
        const QString root = u"\\\\"_s + kSrv1 + u'\\';
        if (!folder.startsWith(root))
            return ListStatus::NotFound;
        if (endless && folder.startsWith(root + u"Second\\sub\\"_s))
            *entries = {ShareFolder(u"deeper"_s)};
        return ListStatus::Ok;
    };
}

// A node of the shown tree by its path of texts; null when there is none.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !found; ++i) {
        if (tree->topLevelItem(i)->text(0) == path.value(0))
            found = tree->topLevelItem(i);
    }
    for (qsizetype level = 1; found && level < path.size(); ++level) {
        QTreeWidgetItem* parent = found;
        found = nullptr;
        for (int i = 0; i < parent->childCount() && !found; ++i) {
            if (parent->child(i)->text(0) == path.at(level))
                found = parent->child(i);
        }
    }
    return found;
}

// The root whose host text starts with the address.
QTreeWidgetItem* HostNode(QTreeWidget* tree, const QString& address)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString text = tree->topLevelItem(i)->text(0);
        if (text == address || text.startsWith(address + u" - "_s))
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// The shown tree as nodes, with what other tests put on the servers meanwhile left out.
TreeNodes Shown(const QTreeWidgetItem* item)
{
    TreeNodes nodes;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (!testnet::IsScratchName(child->text(0)))
            nodes.push_back({child->text(0), Shown(child)});
    }
    return nodes;
}

TreeNodes Shown(QTreeWidget* tree)
{
    TreeNodes nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        nodes.push_back({tree->topLevelItem(i)->text(0), Shown(tree->topLevelItem(i))});
    return nodes;
}

QString Outline(const TreeNodes& nodes, int level = 0)
{
    QString text;
    for (const TreeNode& node : nodes)
        text += QString(level, u' ') + node.text + u'\n' + Outline(node.children, level + 1);
    return text;
}

// Siblings in name order, for servers whose listing order the test does not know.
TreeNodes Sorted(TreeNodes nodes)
{
    std::sort(nodes.begin(), nodes.end(), [](const TreeNode& a, const TreeNode& b) { return a.text < b.text; });
    for (TreeNode& node : nodes)
        node.children = Sorted(std::move(node.children));
    return nodes;
}

TreeNode Chain(const QStringList& names)
{
    TreeNode node{names.last(), {}};
    for (qsizetype i = names.size() - 2; i >= 0; --i)
        node = TreeNode{names.at(i), {node}};
    return node;
}

// Every node of a tree from the top down, as "depth image text": the image is the picture index of its level.
void AddRows(const QTreeWidgetItem* item, int depth, QStringList* rows, QMap<int, QSet<qint64>>* pictures)
{
    const int image = item->data(0, Qt::UserRole).toInt();
    rows->append(u"%1 %2 %3"_s.arg(depth).arg(image).arg(item->text(0)));
    (*pictures)[image].insert(item->icon(0).cacheKey());
    for (int i = 0; i < item->childCount(); ++i)
        AddRows(item->child(i), depth + 1, rows, pictures);
}

QStringList Rows(QTreeWidget* tree, QMap<int, QSet<qint64>>* pictures)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        AddRows(tree->topLevelItem(i), 0, &rows, pictures);
    return rows;
}

// The same rows for nodes read from a file: a host shows image 2, a share 1, any folder below 0.
QStringList Rows(const TreeNodes& nodes, int depth = 0)
{
    QStringList rows;
    const int image = depth == 0 ? 2 : depth == 1 ? 1 : 0;
    for (const TreeNode& node : nodes)
        rows << u"%1 %2 %3"_s.arg(depth).arg(image).arg(node.text) << Rows(node.children, depth + 1);
    return rows;
}

} // namespace

class DiscoveryTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<FakeShares> shares;
    std::shared_ptr<FakeShares> heldShares;

    QTreeWidget* Tree() const { return f.Find<QTreeWidget>(u"foldersTree"_s); }
    QAction* Action(const QString& name) const { return f.form->findChild<QAction*>(name); }
    QString StateText() const { return f.Find<QLabel>(u"statusStateLabel"_s)->text(); }
    QString ProgressText() const { return f.Find<QLabel>(u"statusProgressLabel"_s)->text(); }
    QByteArray TreeFile() const { return f.ReadDataFile(u"ostrilo.fld"_s); }

    static bool OnTestNet()
    {
        const QString why = testnet::WhyUnavailable();
        if (!why.isEmpty())
            return false;
        return testnet::StateDirIsValid();
    }

    // The window over the fakes, with the range chosen as the user does: stored, then offered by the page.
    MainWindow& StartOnFakes(const QString& range, bool sound = false)
    {
        WriteRange(range);
        // The client itself and srv1 answer; srv1 has a name.
        network = std::make_shared<FakeNetwork>();
        network->Answers({testnet::kClientAddress, kSrv1}).Named(kSrv1, u"srv1"_s);
        network->SetLocalAddress(testnet::kClientAddress);
        const QString root = u"\\\\"_s + kSrv1 + u'\\';
        shares = std::make_shared<FakeShares>();
        shares->Shares(kSrv1, {{u"Public"_s, kShareDisk}, {u"Admin$"_s, kShareDisk}, {u"Second"_s, kShareDisk}})
            .Folder(root + u"Public\\"_s,
                    {ShareFolder(u"docs"_s), ShareFolder(u"HiddenDir"_s).Hidden(), ShareFolder(u"more"_s)})
            .Folder(root + u"Public\\docs\\"_s, {ShareFolder(u"incoming"_s)})
            .Folder(root + u"Second\\"_s, {ShareFolder(u"sub"_s)})
            .OtherFolders(Srv1OtherFolders(false));
        f.services = {network, shares, std::make_shared<FakeFtp>(), std::make_shared<FakeMailer>()};
        MainWindow& form = f.Start();
        f.state->settings.NotifySound = sound;
        QTest::mouseClick(f.Find<QAbstractButton>(u"findFoldersItem"_s), Qt::LeftButton);
        return form;
    }
    void WriteRange(const QString& range) const { f.WriteDataFile(u"ostrilo.rng"_s, range.toLatin1() + "\r\n"); }
    MainWindow& StartOnTestNet(const QString& range, bool netBios, bool ftp)
    {
        WriteRange(range);
        MainWindow& form = f.Start();
        Settings& settings = f.state->settings;
        settings.NotifySound = false;
        settings.ScanNetBios = netBios;
        settings.ScanFtp = ftp;
        QTest::mouseClick(f.Find<QAbstractButton>(u"findFoldersItem"_s), Qt::LeftButton);
        return form;
    }
    void Scan() const { Action(u"scanAction"_s)->trigger(); }
    bool Finished() const { return StateText() == u"Finished"_s; }
    void Click(QTreeWidgetItem* item) const
    {
        QTreeWidget* tree = Tree();
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        QCOMPARE(tree->currentItem(), item);
    }
    bool ActionsEnabled() const { return Action(u"openFolderInWindowAction"_s)->isEnabled(); }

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

    void withoutANetworkOrARangeScanDoesNothing_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("clearRange");
        QTest::newRow("no network") << u"127.0.0.1"_s << false;
        QTest::newRow("no range") << testnet::kClientAddress << true;
    }
    void withoutANetworkOrARangeScanDoesNothing()
    {
        QFETCH(QString, local);
        QFETCH(bool, clearRange);
        const QByteArray before = FormatTreeText({{u"10.9.9.9"_s, {}}});
        f.WriteDataFile(u"ostrilo.fld"_s, before);
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        network->SetLocalAddress(local);
        if (clearRange)
            f.Find<QComboBox>(u"folderRangeChoice"_s)->clear();
        Scan();
        QCOMPARE(StateText(), QString());
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        QVERIFY(Action(u"scanAction"_s)->isEnabled());
        QVERIFY(!Action(u"stopScanAction"_s)->isEnabled());
        QCOMPARE(TreeFile(), before);
    }

    void stopAndExitRequestedMeanwhile()
    {
        MainWindow& form = StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        shares->HoldsListingOf(u"\\\\"_s + kSrv1 + u"\\Public\\"_s);
        QSignalSpy closed(&form, &MainWindow::Closed);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        Action(u"stopScanAction"_s)->trigger();
        QVERIFY(f.state->StopScan);
        f.state->ExitRequested = true;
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
        shares->HoldsListingOf(u"\\\\"_s + kSrv1 + u"\\Second\\"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(shares->ListingGate().Reached(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(HostNode(Tree(), testnet::kClientAddress), 5000);
        Click(Tree()->topLevelItem(0));
        Action(u"clearFoldersAction"_s)->trigger();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QVERIFY(f.state->DiscoveryTree.empty());
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(TreeFile(), QByteArray());
        shares->ListingGate().Open();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        const QString srv1Text = kSrv1 + u" - srv1"_s;
        const TreeNodes expected = {
            {srv1Text,
             {{u"Public"_s, {Chain({u"docs"_s, u"incoming"_s}), {u"more"_s, {}}}}, {u"Second"_s, {{u"sub"_s, {}}}}}}};
        QCOMPARE(Outline(Shown(Tree())), Outline(expected));
        TreeNodes saved;
        QVERIFY(LoadTreeFile(&saved, f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(Outline(saved), Outline(expected));
    }

    // A folder where the tree file belongs: neither the end of a scan nor Clear can write it, and both say so.
    void aTreeFileThatCannotBeWrittenIsReported()
    {
        QVERIFY(QDir().mkpath(f.DataFile(u"ostrilo.fld"_s)));
        StartOnFakes(u"198.18.0.2-198.18.0.2"_s);
        Scan();
        QTRY_VERIFY_WITH_TIMEOUT(Finished(), 10000);
        QVERIFY(HostNode(Tree(), kSrv1));
        QList<Seams::Testing::Message> messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        QVERIFY(!messages.at(0).text.isEmpty());
        Seams::Testing::Clear();
        Action(u"clearFoldersAction"_s)->trigger();
        messages = Seams::Testing::Messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).kind, Seams::Testing::Message::Kind::Critical);
        QCOMPARE(Tree()->topLevelItemCount(), 0);
    }

    void clearSavesAnEmptyTreeThatARestartShows()
    {
        f.WriteDataFile(u"ostrilo.fld"_s, FormatTreeText({{kSrv1, {{u"Public"_s, {}}}}}));
        StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        Click(Tree()->topLevelItem(0)->child(0));
        QVERIFY(ActionsEnabled());
        Action(u"clearFoldersAction"_s)->trigger();
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QVERIFY(!ActionsEnabled());
        QVERIFY(!Action(u"addFolderToFavoritesAction"_s)->isEnabled());
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.fld"_s)));
        QCOMPARE(TreeFile(), QByteArray());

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
        const QString host = kSrv1 + u" - srv1"_s;
        const QString unc = u"\\\\"_s + kSrv1 + u'\\';
        QTest::newRow("share") << QStringList{host, u"Public"_s} << true << u"smb://198.18.0.2/Public/"_s << u"Public"_s
                               << unc + u"Public\\"_s;
        QTest::newRow("folder") << QStringList{host, u"Public"_s, u"docs"_s} << true
                                << u"smb://198.18.0.2/Public/docs/"_s << u"docs"_s << unc + u"Public\\docs\\"_s;
        QTest::newRow("folder, host without name")
            << QStringList{kSrv1, u"Second"_s, u"old docs"_s} << true << u"smb://198.18.0.2/Second/old%20docs/"_s
            << u"old docs"_s << unc + u"Second\\old docs\\"_s;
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
            Tree()->setCurrentItem(node);
        }

        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Action(u"openFolderInWindowAction"_s)->trigger();
        QVERIFY(opened.wait(5000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList());
        QCOMPARE(Seams::Testing::OpenedUrls().value(0).toString(QUrl::FullyEncoded), url);

        Action(u"addFolderToFavoritesAction"_s)->trigger();
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.dialog->CurrentMode(), PropertiesDialog::Mode::AddFoundFolder);
        QVERIFY(f.dialog->ShownPage() == &f.dialog->Favorite());
        QCOMPARE(f.dialog->Favorite().titleEdit->text(), title);
        QCOMPARE(f.dialog->Favorite().folderEdit->text(), folder);
        // The first group and the first task; the favorite exists once applied.
        QCOMPARE(f.dialog->Favorite().groupChoice->currentIndex(), 0);
        QCOMPARE(f.dialog->Favorite().taskChoice->currentIndex(), 0);
        QTest::mouseClick(f.dialog->Favorite().applyFavoriteButton, Qt::LeftButton);
        QVERIFY(!f.dialog->isVisible());
        const TMyListView* group = f.state->Groups.GroupViewAt(0);
        QCOMPARE(group->Count(), 1);
        QCOMPARE(group->Item(0).Title, title);
        QCOMPARE(group->Item(0).Folder(), folder);
    }

    void openInWindowOnAHostThatDoesNotAnswer()
    {
        f.WriteDataFile(u"ostrilo.fld"_s, FormatTreeText({{kSrv1, {{u"Public"_s, {}}}}}));
        MainWindow& form = StartOnFakes(u"198.18.0.1-198.18.0.10"_s);
        network->StopsAnswering(kSrv1);
        Click(Tree()->topLevelItem(0)->child(0));
        QSignalSpy opened(&form.Opener(), &ResourceOpener::Finished);
        Action(u"openFolderInWindowAction"_s)->trigger();
        QVERIFY(opened.wait(5000));
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Server \"198.18.0.2\" does not respond!"_s});
        QVERIFY(Seams::Testing::OpenedUrls().isEmpty());
    }
};

QTEST_MAIN(DiscoveryTest)
#include "discovery_test.moc"
