// The file search against srv1's shares on the test network. Only ranges inside 198.18.0.0/16.
#include "../eventloop.h"
#include "discovery/filesearch.h"
#include "platform/smbaccess.h"
#include "platform/systemhostnetwork.h"
#include "testnet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString kPublic = u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s;

// Paths without what other tests put into the shares meanwhile (their scratch folders).
QStringList Own(const QStringList& paths)
{
    QStringList own;
    for (const QString& path : paths) {
        if (!path.contains(u"\\scratch-"_s))
            own.append(path);
    }
    return own;
}

QStringList InPublic(const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths.append(kPublic + name);
    return paths;
}

// Each call makes its own SmbShareAccess with default options, so no login is used. The search
// result is reported before Own filters the paths, so it covers the whole walk, scratch folders
// included.
QStringList SearchPublic(const QString& masks, WalkResult* result = nullptr)
{
    SmbShareAccess access;
    QStringList found;
    const WalkResult r = SearchShare(access, kPublic, NameMasks(SplitSearchMasks(masks)), &found);
    if (result)
        *result = r;
    return Own(found);
}

} // namespace

TEST(FileSearchNet, MasksOnPublic)
{
    RequireTestNet();
    // The cases show how SplitSearchMasks and NameMasks behave. Matching ignores case, so
    // report.DOC and HiddenDir\inside.txt are found. An empty mask between ";;" adds nothing. The
    // space in "*.doc; *.xls" stays part of the second mask, so budget.xls is not found.
    const struct
    {
        QString masks;
        QStringList names; // sorted
    } cases[] = {
        {u"*.doc;*.xls"_s, {u"budget.xls"_s, u"hidden-only.doc"_s, u"report.DOC"_s}},
        {u"*.doc; *.xls"_s, {u"hidden-only.doc"_s, u"report.DOC"_s}},
        {u"*.doc;;*.xls"_s, {u"budget.xls"_s, u"hidden-only.doc"_s, u"report.DOC"_s}},
        {u"a?c.txt"_s, {u"a1c.txt"_s, u"abc.txt"_s}},
        {u"INSIDE.TXT;été.txt"_s, {u"Caf\u00e9\\\u00e9t\u00e9.txt"_s, u"HiddenDir\\inside.txt"_s}},
        {u"*.nothing"_s, {}},
    };
    for (const auto& c : cases) {
        // Starts as Failed, so only the search itself can produce Complete.
        WalkResult result = WalkResult::Failed;
        QStringList found = SearchPublic(c.masks, &result);
        // Found paths come in walk order, while each case lists its names sorted.
        found.sort();
        EXPECT_EQ(found, InPublic(c.names)) << c.masks.toStdString();
        EXPECT_EQ(result, WalkResult::Complete) << c.masks.toStdString();
    }
}

TEST(FileSearchNet, RootFilesComeBeforeTheFilesOfSubfolders)
{
    RequireTestNet();
    const QStringList found = SearchPublic(u"*.txt"_s);
    const QStringList root = InPublic({u"readme.txt"_s, u"abc.txt"_s, u"a1c.txt"_s});
    const QStringList below = InPublic({u"Folder With Spaces\\nested\\deep\\file.txt"_s,
                                        u"\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b\\"
                                        u"\u043e\u0442\u0447\u0451\u0442.txt"_s,
                                        u"\u65e5\u672c\\\u30d5\u30a1\u30a4\u30eb.txt"_s});
    // Three root files plus five below make 8. The three root paths must then fill indexes 0 to 2,
    // which puts every listed subfolder file at 3 or later.
    ASSERT_EQ(found.size(), 3 + 5) << found.join(u' ').toStdString();
    for (const QString& path : root)
        EXPECT_LT(found.indexOf(path), 3) << path.toStdString();
    for (const QString& path : below)
        EXPECT_GE(found.indexOf(path), 3) << path.toStdString();
}

TEST(FileSearchNet, SessionOverBothServersFindsSrv1sFilesOnlyAndSavesThem)
{
    RequireTestNet();
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + u'/';
    QStringList files;
    FileSearchSession session(&files, data);
    bool finished = false;
    bool saved = false;
    QObject::connect(&session, &FileSearchSession::Finished, [&](bool s, const QString&) {
        finished = true;
        saved = s;
    });
    const FileSearchServices services{std::make_shared<SystemHostNetwork>(), std::make_shared<SmbShareAccess>()};
    // The host text is a range from srv1 to srv2. Start returning false ends the test at once.
    ASSERT_TRUE(session.Start(services, testnet::kSrv1Address + u'-' + testnet::kSrv2Address, u"*.xls;one.txt"_s,
                              ScanOptions()));
    // The session reports through its Finished signal, so the test waits up to 60 s for it.
    ASSERT_TRUE(WaitFor([&] { return finished; }, 60000));
    // Public before Second, as the server enumerates them; srv2 has no shares, and Private refuses guests.
    const QStringList expected = {kPublic + u"budget.xls"_s,
                                  u"\\\\"_s + testnet::kSrv1Address + u"\\Second\\one.txt"_s};
    EXPECT_EQ(Own(files), expected);
    EXPECT_TRUE(saved);
    QFile file(data + FileSearchSession::FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes;
    // The saved file holds every found path, scratch paths included, in Latin-1 and in the
    // session's order, each followed by CRLF.
    for (const QString& path : std::as_const(files))
        bytes += path.toLatin1() + "\r\n";
    EXPECT_EQ(file.readAll(), bytes);
}

TEST(FileSearchNet, WithTheSmbLoginThePrivateShareIsSearchedToo)
{
    RequireTestNet();
    SmbShareAccess guest;
    SmbOptions options;
    options.login = {testnet::kSmbUser, testnet::kSmbPassword, testnet::kWorkgroup};
    SmbShareAccess user(options);
    // The guest sees all three shares listed, Private included, although it cannot search Private.
    const QStringList shares = ListHostShares(guest, testnet::kSrv1Address);
    EXPECT_EQ(shares, (QStringList{u"Public"_s, u"Second"_s, u"Private"_s}));
    const NameMasks masks({u"secret.*"_s});
    QList<QStringList> asGuest, asUser;
    // SearchHostShares calls the last callback once per share, in order, so each run adds three
    // lists.
    SearchHostShares(
        guest, testnet::kSrv1Address, shares, masks, [] { return false; }, [] { return false; },
        [&](const QStringList& paths) { asGuest.append(Own(paths)); });
    SearchHostShares(
        user, testnet::kSrv1Address, shares, masks, [] { return false; }, [] { return false; },
        [&](const QStringList& paths) { asUser.append(Own(paths)); });
    EXPECT_EQ(asGuest, (QList<QStringList>{{}, {}, {}}));
    // Only the login reaches Private's secret.txt; neither Public nor Second holds a file matching
    // secret.*.
    EXPECT_EQ(asUser, (QList<QStringList>{{}, {}, {u"\\\\"_s + testnet::kSrv1Address + u"\\Private\\secret.txt"_s}}));
}
