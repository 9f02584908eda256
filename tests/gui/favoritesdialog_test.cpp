// The properties dialog opened from the Favorites page: opening a favorite, reset on hiding, minimizing, About.

#include "favoritesfixture.h"

// Checks the properties dialog that the Favorites page opens through its actions: whether a
// double-click opens a favorite's folder, the fields reset on every way of hiding, typed input
// kept across minimize and restore, the title after About, and typed input kept when another
// operation arrives while it shows. The dialog is one instance reached through f.dialog and reused
// for adding, editing, group pages and About, so several tests check what one use leaves for the
// next. While it shows, the main window is disabled; hiding it enables the window again.
class FavoritesDialogTest : public QObject, protected FavoritesFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // A count of 0 opens the folder once; a non-zero count opens nothing, since the row then leads
    // to the changed files instead.
    void aDoubleClickOpensAFavoriteWithoutNewFiles_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("opened");
        QTest::newRow("no new files: Open in window") << u"0"_s << 1;
        QTest::newRow("new files: View changed instead") << u"3"_s << 0;
    }

    void aDoubleClickOpensAFavoriteWithoutNewFiles()
    {
        QFETCH(QString, count);
        QFETCH(int, opened);
        // The count column is the only thing the two rows change, so it alone decides what the
        // double-click does.
        WriteGroup(u"Documents"_s, {Favorite::Make(u"Local"_s, u"\\\\127.0.0.1\\Public\\"_s, u"Documents"_s,
                                                   u"Manually"_s, count, u"*"_s, kLongAgo)});
        f.services = CheckFakes();
        MainWindow& form = f.Start();
        // Finished is spied on to wait for an opening, which completes later, before Pending is
        // read.
        QSignalSpy finished(&form.Opener(), &ResourceOpener::Finished);
        QTreeWidget* list = List();
        const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
        // A single click first selects the row, so the double-click acts on it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        // An opening counts as pending from the moment it starts: none pending now means none was started.
        if (opened)
            QTRY_COMPARE(finished.size(), 1);
        // Pending is back to 0 in both rows: after Finished when opened, or because no opening
        // began.
        QCOMPARE(form.Opener().Pending(), 0);
        QCOMPARE(Seams::Testing::OpenedUrls().size(), opened);
        if (opened)
            QCOMPARE(Seams::Testing::OpenedUrls().at(0).toString(), u"smb://127.0.0.1/Public/"_s);
    }

    void theDialogIsResetWhenItHides_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("Cancel") << u"cancel"_s;
        QTest::newRow("close box") << u"close"_s;
    }

    void theDialogIsResetWhenItHides()
    {
        QFETCH(QString, way);
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s)});
        // Snapshot of the group file taken before editing, to show that no way of hiding writes
        // it.
        const QByteArray groupsBefore = f.ReadDataFile(u"Music.grp"_s);
        MainWindow& form = f.Start();
        ClickGroup(1);
        ClickRow(0);
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        // Title, folder and mask all change, so a reset of each is visible.
        Type(dialog.Favorite().titleEdit, u"Changed"_s);
        Type(dialog.Favorite().folderEdit, u"ftp://198.18.0.2/pub/"_s);
        Type(dialog.Favorite().maskEdit, u"*.x"_s);
        // The three rows hide by Escape on a field, by Cancel and by close(); close() must return
        // true, so the close is not refused.
        if (way == u"escape"_s)
            QTest::keyClick(dialog.Favorite().folderEdit, Qt::Key_Escape);
        else if (way == u"cancel"_s)
            QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);
        else
            QVERIFY(dialog.close());

        QVERIFY(dialog.isHidden());
        QVERIFY(form.isEnabled());
        // Neither the stored file nor the loaded view keeps anything typed.
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), groupsBefore);
        QCOMPARE(View(u"Music"_s).Item(0).Title, u"Home"_s);
        // After hiding, the fields hold their blank defaults: empty title, a folder of just the
        // two backslashes of a share path, mask *, and no task or group chosen.
        QCOMPARE(dialog.Favorite().titleEdit->text(), QString());
        QCOMPARE(dialog.Favorite().folderEdit->text(), u"\\\\"_s);
        QCOMPARE(dialog.Favorite().maskEdit->text(), u"*"_s);
        QCOMPARE(dialog.Favorite().taskChoice->currentIndex(), -1);
        QCOMPARE(dialog.Favorite().groupChoice->currentIndex(), -1);

        // Add then opens with the same defaults, so nothing typed before carries over.
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        QCOMPARE(dialog.Favorite().titleEdit->text(), QString());
        QCOMPARE(dialog.Favorite().folderEdit->text(), u"\\\\"_s);
        QCOMPARE(dialog.Favorite().maskEdit->text(), u"*"_s);
    }

    void minimizingTheDialogKeepsItOpen_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("Add") << false;
        QTest::newRow("Edit") << true;
    }

    // Minimized and restored by the window manager (a spontaneous hide and show), the dialog is still open: what
    // was typed stays, the main window stays disabled, and Apply stores it.
    void minimizingTheDialogKeepsItOpen()
    {
        // Runs for Add and Edit: Edit works on Home, Add on a new entry in the selected Music
        // group.
        QFETCH(bool, edit);
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s)});
        MainWindow& form = f.Start();
        ClickGroup(1);
        ClickRow(0);
        f.Find<QAction>(edit ? u"editFavoriteAction"_s : u"addFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QVERIFY(dialog.isVisible());
        Type(dialog.Favorite().titleEdit, u"Typed"_s);
        Type(dialog.Favorite().folderEdit, u"ftp://198.18.0.2/pub/"_s);
        Type(dialog.Favorite().maskEdit, u"*.x"_s);
        dialog.Favorite().taskChoice->setCurrentIndex(dialog.Favorite().taskChoice->findText(u"Manually"_s));
        // Hidden must not fire during minimize or restore; only a real close counts as hiding.
        QSignalSpy hidden(&dialog, &PropertiesDialog::Hidden);
        // Checked after each state change: inputs kept, group still Music, main window still
        // disabled.
        auto shown = [&] {
            QCOMPARE(dialog.Favorite().titleEdit->text(), u"Typed"_s);
            QCOMPARE(dialog.Favorite().folderEdit->text(), u"ftp://198.18.0.2/pub/"_s);
            QCOMPARE(dialog.Favorite().maskEdit->text(), u"*.x"_s);
            QCOMPARE(dialog.Favorite().groupChoice->currentText(), u"Music"_s);
            QCOMPARE(dialog.Favorite().taskChoice->currentText(), u"Manually"_s);
            QVERIFY(!form.isEnabled());
            QCOMPARE(hidden.size(), 0);
        };

        // Minimized through the window state, as the window manager would.
        dialog.setWindowState(dialog.windowState() | Qt::WindowMinimized);
        QVERIFY(dialog.isMinimized());
        shown();
        // A failed QCOMPARE inside the lambda returns only from the lambda, so the test must stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        dialog.setWindowState(dialog.windowState() & ~Qt::WindowMinimized);
        QVERIFY(!dialog.isMinimized());
        shown();
        if (QTest::currentTestFailed())
            return;

        // Apply stores what survived: Edit replaces Home, leaving 1 favorite; Add appends, giving
        // 2 with the typed one last.
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        QVERIFY(dialog.isHidden());
        QVERIFY(form.isEnabled());
        const QList<Favorite> stored = StoredGroup(u"Music"_s);
        QCOMPARE(stored.size(), edit ? 1 : 2);
        QCOMPARE(stored.last().Title, u"Typed"_s);
        QCOMPARE(stored.last().Folder(), u"ftp://198.18.0.2/pub/"_s);
        QCOMPARE(stored.last().TaskName(), u"Manually"_s);
    }

    void afterAboutClosedWithEscapeTheEditorIsCalledProperties()
    {
        // About shows in the same dialog under its own title; after Escape hides it, the next
        // operation must show the Properties title again.
        f.Start();
        f.Find<QAction>(u"aboutAction"_s)->trigger();
        QCOMPARE(f.dialog->windowTitle(), u"About"_s);
        QTest::keyClick(f.dialog->AboutOkButton(), Qt::Key_Escape);
        QVERIFY(f.dialog->isHidden());
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        QCOMPARE(f.dialog->windowTitle(), u"Properties"_s);
    }

    // Opening the dialog while it shows (from the tray or an alert, which the disabled window does not block)
    // raises it as it is: what was typed stays; once hidden, the same operation fills it.
    void anOperationWhileTheDialogShowsKeepsWhatWasTyped()
    {
        // NewGroup shows the group page in AddGroup mode, and typing Books puts text in it that a
        // refill would lose.
        MainWindow& form = f.Start();
        PropertiesDialog& dialog = *f.dialog;
        dialog.NewGroup();
        QTest::keyClicks(dialog.Group().groupNameEdit, u"Books"_s);
        // The second operation while shown only raises the dialog: mode, page and typed name stay
        // as they were.
        dialog.NewFavorite(u"Found"_s, u"\\\\Host\\Share\\"_s);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.CurrentMode(), PropertiesDialog::Mode::AddGroup);
        QVERIFY(dialog.ShownPage() == &dialog.Group());
        QCOMPARE(dialog.Group().groupNameEdit->text(), u"Books"_s);
        QVERIFY(!form.isEnabled());

        // Escape hides it and enables the window; the same call then fills the favorite page in
        // AddFoundFolder mode.
        QTest::keyClick(dialog.Group().groupNameEdit, Qt::Key_Escape);
        QVERIFY(dialog.isHidden());
        QVERIFY(form.isEnabled());
        dialog.NewFavorite(u"Found"_s, u"\\\\Host\\Share\\"_s);
        QCOMPARE(dialog.CurrentMode(), PropertiesDialog::Mode::AddFoundFolder);
        QVERIFY(dialog.ShownPage() == &dialog.Favorite());
        QCOMPARE(dialog.Favorite().titleEdit->text(), u"Found"_s);
        QCOMPARE(dialog.Favorite().folderEdit->text(), u"\\\\Host\\Share\\"_s);
        // Books was typed but never applied, so the four starting groups are all there is.
        QCOMPARE(f.state->Groups.Names().size(), 4);
    }
};

QTEST_MAIN(FavoritesDialogTest)
#include "favoritesdialog_test.moc"
