/*
 * Tests of the tray icon's menu: one submenu per group read from the data files, names with "&"
 * shown as typed, and what triggering a favorite opens or reports. Each test writes its group
 * files into the fixture's fresh data folder and picks its fake services before Start, since Start
 * loads the state and builds the window from them. Open triggers a favorite and waits for the
 * opener's Finished signal; only then are the URLs and messages recorded by the seams compared.
 */
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "favorites/mylistview.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "windowfixture.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

// Only 127.0.0.1 answers, and of its share folders those listed exist. Nothing leaves the process.
NetworkServices LocalFakes(const QStringList& folders)
{
    auto network = std::make_shared<testsupport::FakeNetwork>();
    network->Answers({u"127.0.0.1"_s}).SetLocalAddress(u"127.0.0.1"_s);
    auto shares = std::make_shared<testsupport::FakeShares>();
    for (const QString& folder : folders)
        shares->Folder(folder);
    return {network, shares, std::make_shared<testsupport::FakeFtp>(), std::make_shared<testsupport::FakeMailer>()};
}

Favorite Make(const QString& title, const QString& folder, const QString& group)
{
    // All fields but title, folder and group are fixed, so favorites differ only where a test
    // needs them to.
    return Favorite::Make(title, folder, group, u"Manually"_s, u"0"_s, u"*"_s, u"2026-01-01 10:00:00"_s);
}

} // namespace

class TrayTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;

    // Turns a menu into comparable lines: "-" for a separator, a submenu as its text, " >" and its
    // item count (an empty Music group gives "Music >0"), any other item as its raw text, "&&"
    // escapes included.
    QStringList Outline(QMenu* menu) const
    {
        QStringList lines;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                lines << u"-"_s;
            else if (action->menu())
                lines << action->text() + u" >"_s + QString::number(action->menu()->actions().size());
            else
                lines << action->text();
        }
        return lines;
    }

    // The +2 skips "&Open" and the separator ahead of the groups, so group 1 (Music) is the menu's
    // fourth action.
    QMenu* Submenu(int group) const { return f.Find<QMenu>(u"trayMenu"_s)->actions().at(group + 2)->menu(); }

    // Music, the second group, holds three favorites; the third is the share folder that exists.
    void WriteMusic(const QString& thirdFolder) const
    {
        f.WriteDataFile(u"Music.grp"_s, FormatGroupFile({Make(u"One"_s, u"\\\\127.0.0.1\\share\\one\\"_s, u"Music"_s),
                                                         Make(u"Two"_s, u"\\\\127.0.0.1\\share\\two\\"_s, u"Music"_s),
                                                         Make(u"Three"_s, thirdFolder, u"Music"_s)}));
    }

    void Open(int group, int favorite)
    {
        QSignalSpy finished(&f.form->Opener(), &ResourceOpener::Finished);
        Submenu(group)->actions().at(favorite)->trigger();
        // The opener reports through Finished, so the test waits for it, up to 10 s, before
        // reading the seams.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    void theMenuOfTheDefaultGroups()
    {
        f.Start();
        const QStringList expected = {u"&Open"_s,     u"-"_s, u"Documents >0"_s, u"Music >0"_s, u"Video >0"_s,
                                      u"Others >0"_s, u"-"_s, u"E&xit"_s};
        QCOMPARE(Outline(f.Find<QMenu>(u"trayMenu"_s)), expected);
        QCOMPARE(f.form->Tray().Icon()->toolTip(), u"Ostrilo"_s);
        QVERIFY(!f.form->Tray().Icon()->icon().isNull());
    }

    // A "&" in a name is shown, not taken for the key of the item.
    void anAmpersandInANameIsShownAsTyped()
    {
        // The group list names only R&D, so none of the default groups appear in the expected
        // menu.
        f.WriteDataFile(u"ostrilo.grp"_s, "R&D\r\n");
        f.WriteDataFile(u"R&D.grp"_s, FormatGroupFile({Make(u"Tom & Jerry"_s, u"\\\\127.0.0.1\\share\\"_s, u"R&D"_s)}));
        f.Start();
        // A menu text shows "&&" as one "&"; a single "&" would mark the shortcut key instead.
        const QStringList expected = {u"&Open"_s, u"-"_s, u"R&&D >1"_s, u"-"_s, u"E&xit"_s};
        QCOMPARE(Outline(f.Find<QMenu>(u"trayMenu"_s)), expected);
        QCOMPARE(Outline(Submenu(0)), QStringList{u"Tom && Jerry"_s});
    }

    void theThirdFavoriteOfTheSecondGroupOpensItsOwnFolder()
    {
        WriteMusic(u"\\\\127.0.0.1\\share\\third folder\\"_s);
        f.services = LocalFakes({u"\\\\127.0.0.1\\share\\third folder\\"_s});
        f.Start();
        QCOMPARE(Outline(Submenu(1)), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));

        Open(1, 2);
        // The UNC path becomes an smb URL with slashes, and the space in the folder name is
        // encoded as %20.
        QCOMPARE(Seams::Testing::OpenedUrls(), QList<QUrl>{QUrl(u"smb://127.0.0.1/share/third%20folder/"_s)});
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void aFolderThatCannotBeReachedShowsTheFavoritesFailureText()
    {
        WriteMusic(u"\\\\127.0.0.1\\share\\gone\\"_s);
        // The host answers but has no share folders, so the failure is the folder's, not the
        // server's.
        f.services = LocalFakes({});
        f.Start();
        Open(1, 2);
        QVERIFY(Seams::Testing::OpenedUrls().isEmpty());
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Folder \"Three\" is not accessible"_s});
    }

    void aHostThatDoesNotAnswerIsNamed()
    {
        WriteMusic(u"\\\\127.0.0.2\\share\\x\\"_s);
        f.services = LocalFakes({});
        f.Start();
        Open(1, 2);
        QVERIFY(Seams::Testing::OpenedUrls().isEmpty());
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Server \"127.0.0.2\" does not respond!"_s});
    }

    void anFtpFolderOpensWithTheUserButNeverThePassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("url");
        QTest::newRow("anonymous") << u"anonymous"_s << QString() << u"ftp://anonymous@127.0.0.1/pub/"_s;
        QTest::newRow("with password") << u"bob"_s << u"pa:ss@word"_s << u"ftp://bob@127.0.0.1/pub/"_s;
        // An "@" or ":" in the user is percent-encoded so it cannot end the user part; no expected
        // URL carries a password.
        QTest::newRow("user with @ and :") << u"b@b:x"_s << u"p"_s << u"ftp://b%40b%3Ax@127.0.0.1/pub/"_s;
        QTest::newRow("no user") << QString() << QString() << u"ftp://127.0.0.1/pub/"_s;
    }

    void anFtpFolderOpensWithTheUserButNeverThePassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, url);
        f.WriteDataFile(u"Others.grp"_s, FormatGroupFile({Make(u"Pub"_s, u"ftp://127.0.0.1/pub/"_s, u"Others"_s)}));
        f.services = LocalFakes({});
        f.Start();
        // Set after Start: the login is read when the favorite is opened, not when the window is
        // built.
        f.state->settings.FtpUser = user;
        f.state->settings.FtpPassword = password;
        // Others is the fourth default group, and Pub is its only favorite.
        Open(3, 0);
        QCOMPARE(Seams::Testing::OpenedUrls().size(), 1);
        QCOMPARE(Seams::Testing::OpenedUrls().at(0).toString(QUrl::FullyEncoded), url);
    }

    void exitFromTheTrayMenuEndsTheProgramWhileHidden()
    {
        // With the tray available, close() only hides the window and returns false.
        f.Start(true);
        QVERIFY(!f.form->close());
        QVERIFY(f.form->isHidden());
        QSignalSpy closed(f.form.get(), &MainWindow::Closed);
        // The last action is E&xit: it must close the window, request exit and write the position
        // file.
        f.Find<QMenu>(u"trayMenu"_s)->actions().last()->trigger();
        QCOMPARE(closed.size(), 1);
        QVERIFY(f.state->ExitRequested);
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.pos"_s)));
    }

    void closingThePropertiesDialogRebuildsTheMenu()
    {
        f.Start();
        // Appending after Start does not reach the menu, as the empty submenu shows; it is rebuilt
        // only once the properties dialog opened by showAbout is hidden.
        f.state->Groups.GroupView(u"Video"_s)->Append(Make(u"Film"_s, u"\\\\127.0.0.1\\v\\"_s, u"Video"_s));
        QCOMPARE(Submenu(2)->actions().size(), 0);
        f.form->showAbout();
        f.dialog->hide();
        QCOMPARE(Outline(Submenu(2)), QStringList{u"Film"_s});
    }
};

QTEST_MAIN(TrayTest)
#include "tray_test.moc"
