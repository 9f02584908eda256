#pragma once

// The window on the Find folders page, over fakes that answer for the test hosts' addresses or on the test
// network, with the page's tree, actions and status reached by name.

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
#include "support/gate.h"
#include "ui/activity.h"
#include "ui/busyindicator.h"
#include "ui/navbar.h"
#include "ui/noticesound.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;
using testsupport::ShareFolder;

inline const QString kSrv1 = testnet::kSrv1Address;
inline const QString kSrv2 = testnet::kSrv2Address;

// srv1's folders below its shares Public (docs with incoming, the hidden HiddenDir, more) and Second (sub): the
// listing of every folder of srv1 the tree does not hold finds nothing, or, `endless`, below Second\sub one more
// folder: a tree without end.
inline FakeShares::OtherFolderLister Srv1OtherFolders(bool endless)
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
inline QTreeWidgetItem* FindNode(QTreeWidget* tree, const QStringList& path)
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
inline QTreeWidgetItem* HostNode(QTreeWidget* tree, const QString& address)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString text = tree->topLevelItem(i)->text(0);
        if (text == address || text.startsWith(address + u" - "_s))
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// The shown tree as nodes, with what other tests put on the servers meanwhile left out.
inline TreeNodes Shown(const QTreeWidgetItem* item)
{
    TreeNodes nodes;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (!testnet::IsScratchName(child->text(0)))
            nodes.push_back({child->text(0), Shown(child)});
    }
    return nodes;
}

inline TreeNodes Shown(QTreeWidget* tree)
{
    TreeNodes nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        nodes.push_back({tree->topLevelItem(i)->text(0), Shown(tree->topLevelItem(i))});
    return nodes;
}

inline QString Outline(const TreeNodes& nodes, int level = 0)
{
    QString text;
    for (const TreeNode& node : nodes)
        text += QString(level, u' ') + node.text + u'\n' + Outline(node.children, level + 1);
    return text;
}

// Siblings in name order, for servers whose listing order the test does not know.
inline TreeNodes Sorted(TreeNodes nodes)
{
    std::sort(nodes.begin(), nodes.end(), [](const TreeNode& a, const TreeNode& b) { return a.text < b.text; });
    for (TreeNode& node : nodes)
        node.children = Sorted(std::move(node.children));
    return nodes;
}

inline TreeNode Chain(const QStringList& names)
{
    TreeNode node{names.last(), {}};
    for (qsizetype i = names.size() - 2; i >= 0; --i)
        node = TreeNode{names.at(i), {node}};
    return node;
}

// Every node of a tree from the top down, as "depth image text": the image is the picture index of its level.
inline void AddRows(const QTreeWidgetItem* item, int depth, QStringList* rows, QMap<int, QSet<qint64>>* pictures)
{
    const int image = item->data(0, Qt::UserRole).toInt();
    rows->append(u"%1 %2 %3"_s.arg(depth).arg(image).arg(item->text(0)));
    (*pictures)[image].insert(item->icon(0).cacheKey());
    for (int i = 0; i < item->childCount(); ++i)
        AddRows(item->child(i), depth + 1, rows, pictures);
}

inline QStringList Rows(QTreeWidget* tree, QMap<int, QSet<qint64>>* pictures)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        AddRows(tree->topLevelItem(i), 0, &rows, pictures);
    return rows;
}

// The same rows for nodes read from a file: a host shows image 2, a share 1, any folder below 0.
inline QStringList Rows(const TreeNodes& nodes, int depth = 0)
{
    QStringList rows;
    const int image = depth == 0 ? 2 : depth == 1 ? 1 : 0;
    for (const TreeNode& node : nodes)
        rows << u"%1 %2 %3"_s.arg(depth).arg(image).arg(node.text) << Rows(node.children, depth + 1);
    return rows;
}

class DiscoveryFixture
{
protected:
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
