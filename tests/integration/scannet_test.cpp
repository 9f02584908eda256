// The discovery scan against the real servers of the test network. Only ranges inside 198.18.0.0/16.
#include "../eventloop.h"
#include "discovery/scan.h"
#include "platform/ftpclient.h"
#include "platform/smbaccess.h"
#include "platform/systemhostnetwork.h"
#include "support/fakeshares.h"
#include "testnet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString kSrv1Host = testnet::kSrv1Address + u" - "_s + testnet::kSrv1HostName;
const QString kSrv2Host = testnet::kSrv2Address + u" - "_s + testnet::kSrv2HostName;

QStringList Texts(const TreeNodes& nodes)
{
    QStringList texts;
    for (const TreeNode& node : nodes)
        texts.append(node.text);
    return texts;
}

const TreeNode* Child(const TreeNode& node, const QString& text)
{
    for (const TreeNode& child : node.children) {
        if (child.text == text)
            return &child;
    }
    return nullptr;
}

// "a/b/c" paths of every folder below a node.
QStringList Paths(const TreeNode& node, const QString& prefix = {})
{
    QStringList paths;
    for (const TreeNode& child : node.children) {
        const QString path = prefix.isEmpty() ? child.text : prefix + u'/' + child.text;
        paths.append(path);
        paths.append(Paths(child, path));
    }
    return paths;
}

int CountNodes(const TreeNodes& nodes)
{
    int count = 0;
    for (const TreeNode& node : nodes)
        count += 1 + CountNodes(node.children);
    return count;
}

class ScanNet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RequireTestNet();
        App();
        ASSERT_TRUE(dir.isValid());
        session = std::make_unique<ScanSession>(&tree, dir.path() + u'/', services);
        QObject::connect(session.get(), &ScanSession::Finished, [this](bool s, const QString&) {
            finished = true;
            saved = s;
        });
    }

    // Runs the test's event loop until the run has ended; bounded.
    bool WaitFinished(int ms = 60000)
    {
        return WaitFor([this] { return finished; }, ms);
    }

    bool Scan(const QString& range, const ScanOptions& options)
    {
        finished = false;
        return session->Start(range, options) && WaitFinished();
    }

    QTemporaryDir dir;
    SystemHostNetwork network;
    SmbShareAccess shares;
    PlatformFtpConnector ftp;
    ScanServices services{network, shares, ftp};
    TreeNodes tree;
    std::unique_ptr<ScanSession> session;
    bool finished = false;
    bool saved = false;
};

} // namespace

TEST_F(ScanNet, HostsOnlyWithNetBiosAndFtpOff)
{
    ScanOptions options;
    options.scanNetBios = false;
    options.scanFtp = false;
    ASSERT_TRUE(Scan(u"198.18.0.2-198.18.0.40"_s, options));
    QStringList roots = Texts(tree);
    roots.sort();
    EXPECT_EQ(roots, (QStringList{kSrv1Host, kSrv2Host}));
    EXPECT_EQ(CountNodes(tree), 2);
    EXPECT_EQ(session->ProbedCount(), 39);
    EXPECT_EQ(session->OnlineCount(), 2);
    EXPECT_TRUE(saved);
    TreeNodes reloaded;
    ASSERT_TRUE(LoadTreeFile(&reloaded, dir.path() + u"/ostrilo.fld"_s));
    EXPECT_EQ(Texts(reloaded), Texts(tree));
}

TEST_F(ScanNet, SharesAndFtpFoldersOfBothHosts)
{
    ScanOptions options;
    options.scanNetBios = true;
    options.scanFtp = true;
    ASSERT_TRUE(Scan(u"198.18.0.2-198.18.0.3"_s, options));
    QStringList roots = Texts(tree);
    roots.sort();
    ASSERT_EQ(roots, (QStringList{kSrv1Host, kSrv2Host}));
    const TreeNode& srv1 = tree[0].text == kSrv1Host ? tree[0] : tree[1];
    const TreeNode& srv2 = tree[0].text == kSrv1Host ? tree[1] : tree[0];

    // Shares in the server's order, "Admin$" and the printer dropped, then "ftp://" last.
    EXPECT_EQ(Texts(srv1.children), (QStringList{u"Public"_s, u"Second"_s, u"Private"_s, u"ftp://"_s}));
    const QStringList publicFolders = Paths(*Child(srv1, u"Public"_s));
    for (const QString& folder : {u"Folder With Spaces/nested/deep"_s, u"Café"_s, u"Документы"_s, u"日本"_s})
        EXPECT_TRUE(publicFolders.contains(folder)) << folder.toStdString();
    EXPECT_FALSE(publicFolders.join(u'|').contains(u"HiddenDir"_s));
    EXPECT_EQ(Paths(*Child(srv1, u"Second"_s)), QStringList{u"sub"_s});
    EXPECT_TRUE(Child(srv1, u"Private"_s)->children.empty()); // guests are refused

    // srv2 has no SMB: its FTP root alone.
    EXPECT_EQ(Texts(srv2.children), QStringList{u"ftp://"_s});
    for (const TreeNode* host : {&srv1, &srv2}) {
        const TreeNode& root = host->children.back();
        ASSERT_TRUE(Child(root, u"pub"_s)) << host->text.toStdString();
        // Other tests may add folders of their own to pub meanwhile; the fixed ones are all there.
        const TreeNode& pub = *Child(root, u"pub"_s);
        const QStringList paths = Paths(pub);
        for (const QString& folder :
             {u"Café"_s, u"folder with spaces"_s, u"folder with spaces/inner"_s, u"Документы"_s})
            EXPECT_TRUE(paths.contains(folder)) << host->text.toStdString() << ' ' << folder.toStdString();
        ASSERT_TRUE(Child(pub, u"sub1"_s));
        EXPECT_EQ(Paths(*Child(pub, u"sub1"_s)), (QStringList{u"sub2"_s, u"sub2/sub3"_s}));
    }

    // The saved file reads back as the same tree.
    TreeNodes reloaded;
    ASSERT_TRUE(LoadTreeFile(&reloaded, dir.path() + u"/ostrilo.fld"_s));
    ASSERT_EQ(reloaded.size(), tree.size());
    for (size_t i = 0; i < tree.size(); ++i)
        EXPECT_EQ(Paths(reloaded[i]), Paths(tree[i]));
}

TEST_F(ScanNet, StopDuringLongWalk)
{
    // A folder of its own in Public with 40 x 40 folders: a walk of seconds. Other tests use the share too.
    const QString name = testnet::ScratchName(u"scan-long"_s);
    const QString disk = testnet::ShareDir(u"Public"_s) + u'/' + name;
    struct Remove
    {
        QString path;
        ~Remove() { QDir(path).removeRecursively(); }
    } remove{disk};
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j)
            ASSERT_TRUE(QDir().mkpath(disk + u"/d"_s + QString::number(i) + u"/e"_s + QString::number(j)));
    }

    // The real shares, with the walk held inside its listing of "d5": Stop comes while it is there.
    testsupport::FakeShares held;
    held.PassesTo(shares).HoldsListingOf(u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s + name + u"\\d5\\"_s);
    const ScanServices heldServices{network, held, ftp};
    session = std::make_unique<ScanSession>(&tree, dir.path() + u'/', heldServices);
    // Whatever fails below, the run ends before the held shares go.
    struct EndRun
    {
        std::unique_ptr<ScanSession>& session;
        testsupport::FakeShares& held;
        ~EndRun()
        {
            held.ListingGate().Open();
            session.reset();
        }
    } endRun{session, held};
    QObject::connect(session.get(), &ScanSession::Finished, [this](bool s, const QString&) {
        finished = true;
        saved = s;
    });
    ScanOptions options;
    options.scanNetBios = true;
    options.scanFtp = true;
    finished = false;
    ASSERT_TRUE(session->Start(u"198.18.0.2-198.18.0.2"_s, options));
    ASSERT_TRUE(WaitFor([&] { return held.ListingGate().Reached(); }, 30000)) << "the walk never reached d5";
    QCoreApplication::processEvents();
    ASSERT_FALSE(finished) << "the run ended while its walk was held";
    QElapsedTimer sinceStop;
    sinceStop.start();
    session->Stop();
    held.ListingGate().Open();
    ASSERT_TRUE(WaitFinished(20000));
    EXPECT_LT(sinceStop.elapsed(), 5000);

    // The host with the part of Public walked up to d5: d5 itself is not entered, no folder after it, no
    // further share and no FTP folder.
    ASSERT_EQ(Texts(tree), QStringList{kSrv1Host});
    const QStringList shares = Texts(tree[0].children);
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_EQ(shares.first(), u"Public"_s);
    EXPECT_FALSE(shares.contains(u"Second"_s));
    EXPECT_FALSE(shares.contains(u"Private"_s));
    if (const TreeNode* ftpRoot = Child(tree[0], u"ftp://"_s)) {
        EXPECT_TRUE(ftpRoot->children.empty());
    }
    const TreeNode& publicNode = tree[0].children.front();
    ASSERT_FALSE(publicNode.children.empty());
    const TreeNode& folder = publicNode.children.back();
    EXPECT_EQ(folder.text, name);
    ASSERT_FALSE(folder.children.empty());
    EXPECT_EQ(folder.children.back().text, u"d5"_s);
    EXPECT_TRUE(folder.children.back().children.empty());
    for (size_t i = 0; i + 1 < folder.children.size(); ++i)
        EXPECT_EQ(folder.children[i].children.size(), 40u) << folder.children[i].text.toStdString();
    EXPECT_TRUE(saved);
}
