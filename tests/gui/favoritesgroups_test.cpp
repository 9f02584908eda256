// The Groups tab: adding, renaming, deleting and moving groups, and the group captions.

#include "favoritesfixture.h"

class FavoritesGroupsTest : public QObject, protected FavoritesFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    void addingAGroup()
    {
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        f.Find<QAction>(u"addGroupAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QVERIFY(dialog.ShownPage() == &dialog.Group());
        QCOMPARE(dialog.Group().groupNameEdit->text(), QString());
        // Only letters, at most 15.
        QTest::keyClicks(dialog.Group().groupNameEdit, u"Pub 1li-c"_s);
        // Space, digit and hyphen are dropped as they are typed: Pub 1li-c keeps only Public.
        QCOMPARE(dialog.Group().groupNameEdit->text(), u"Public"_s);
        // The cap is 15 letters in all: Public has 6, so only the 9 letters a to i fit and the
        // rest are dropped.
        QTest::keyClicks(dialog.Group().groupNameEdit, u"abcdefghijklmn"_s);
        QCOMPARE(dialog.Group().groupNameEdit->text(), u"Publicabcdefghi"_s);
        Type(dialog.Group().groupNameEdit, u"Public"_s);
        // Return applies the group page just as the Apply button does.
        QTest::keyClick(dialog.Group().groupNameEdit, Qt::Key_Return);

        QVERIFY(dialog.isHidden());
        // The new name is appended at the end of the list file, and an empty Public.grp is created
        // for it.
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nMusic\r\nVideo\r\nOthers\r\nPublic\r\n"_ba);
        QVERIFY(QFile::exists(f.DataFile(u"Public.grp"_s)));
        QCOMPARE(f.ReadDataFile(u"Public.grp"_s), QByteArray());
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Music"_s, u"Video"_s, u"Others"_s, u"Public"_s}));
        // The new group becomes the selected row, and its tray submenu is numbered by its index,
        // 4.
        QCOMPARE(Groups()->currentRow(), 4);
        QCOMPARE(TrayGroup(4)->title(), u"Public"_s);
    }

    void aGroupNameThatExistsIsRefusedAlsoItsOwn_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        // The comparison ignores case, and renaming a group to its own unchanged name is refused
        // too.
        QTest::newRow("add Music") << false << u"Music"_s;
        QTest::newRow("add music") << false << u"music"_s;
        QTest::newRow("rename Music to itself") << true << u"Music"_s;
        QTest::newRow("rename Music to Video") << true << u"Video"_s;
    }

    void aGroupNameThatExistsIsRefusedAlsoItsOwn()
    {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        // Row 1 is Music, whose name rename puts in the field.
        Groups()->setCurrentRow(1);
        f.Find<QAction>(rename ? u"renameGroupAction"_s : u"addGroupAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QCOMPARE(dialog.Group().groupNameEdit->text(), rename ? u"Music"_s : QString());
        Type(dialog.Group().groupNameEdit, name);
        QTest::mouseClick(dialog.Group().applyGroupButton, Qt::LeftButton);
        // A refusal shows exactly one message, leaves the dialog open and the list file as it was.
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"This group already exists!"_s});
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nMusic\r\nVideo\r\nOthers\r\n"_ba);

        // An empty name does nothing and says nothing.
        Seams::Testing::Clear();
        Type(dialog.Group().groupNameEdit, QString());
        QTest::mouseClick(dialog.Group().applyGroupButton, Qt::LeftButton);
        // Empty because Clear dropped the earlier refusal, so the empty name raised no message of
        // its own.
        QVERIFY(Seams::Testing::Messages().isEmpty());
        QVERIFY(dialog.isVisible());
    }

    void renamingAGroupRewritesItsFavoritesAndItsFile()
    {
        // Two favorites in Music, to see that renaming rewrites every entry.
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s), Fav(u"Work"_s, u"Music"_s)});
        f.Start();
        // Music is first shown on the Favorites page, to check it stays shown after being renamed.
        ClickGroup(1);
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(1);
        f.Find<QAction>(u"renameGroupAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        Type(dialog.Group().groupNameEdit, u"Public"_s);
        // Tab to Apply runs it.
        dialog.activateWindow();
        // The dialog must be the active window for the focus change to act; moving tab focus to
        // Apply applies it, and the hide comes through events, hence QTRY.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.Group().applyGroupButton->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dialog.isHidden());

        // Rename moves the file: Music.grp is gone and Public.grp holds the same favorites with
        // their group rewritten to Public.
        QVERIFY(!QFile::exists(f.DataFile(u"Music.grp"_s)));
        const QList<Favorite> stored = StoredGroup(u"Public"_s);
        QCOMPARE(stored.size(), 2);
        QVERIFY(stored.at(0).SameContent(Fav(u"Home"_s, u"Public"_s)));
        QVERIFY(stored.at(1).SameContent(Fav(u"Work"_s, u"Public"_s)));
        // The new name keeps the old one's place in the list file.
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nPublic\r\nVideo\r\nOthers\r\n"_ba);
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Public"_s, u"Video"_s, u"Others"_s}));
        QCOMPARE(Groups()->currentRow(), 1);
        // The renamed group stays the shown one.
        QCOMPARE(Navigation()->SelectedIndex(), 1);
        QCOMPARE(Rows(), (QStringList{u"Home"_s, u"Work"_s}));
    }

    void deletingAGroupAsksFirstAndKeepsTheNewFileLists()
    {
        // Films has a count of 1 and a new-file list written by the test, to show that deleting
        // its group leaves Films.new in place.
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s, u"1"_s)});
        f.WriteDataFile(u"Films.new"_s, "\\\\Host\\Films\\a.avi\r\n");
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(2);

        // The first confirmation is answered no: the warning is shown but nothing is deleted.
        Seams::Testing::SetNextAnswer(false);
        f.Find<QAction>(u"deleteGroupAction"_s)->trigger();
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Warning!"_s);
        QCOMPARE(Seams::Testing::Messages().at(0).text, u"Are you sure you want to delete group?"_s);
        QVERIFY(QFile::exists(f.DataFile(u"Video.grp"_s)));
        QCOMPARE(Groups()->count(), 4);

        // This time the answer lets the deletion go ahead, as the missing Video.grp shows.
        f.Find<QAction>(u"deleteGroupAction"_s)->trigger();
        QVERIFY(!QFile::exists(f.DataFile(u"Video.grp"_s)));
        QVERIFY(QFile::exists(f.DataFile(u"Films.new"_s)));
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nMusic\r\nOthers\r\n"_ba);
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Music"_s, u"Others"_s}));
        // The selection goes back to row 0 and the tray submenus are renumbered: Others, once 3,
        // is now 2, and no 3 is left.
        QCOMPARE(Groups()->currentRow(), 0);
        QVERIFY(!TrayGroup(3));
        QCOMPARE(TrayGroup(2)->title(), u"Others"_s);
    }

    void theLastGroupIsNotDeletedAndNothingIsAsked()
    {
        // A list file with a single name makes it the only group.
        f.WriteDataFile(u"ostrilo.grp"_s, "Only\r\n");
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(0);
        // Deleting the last group does nothing and asks nothing; its file stays.
        f.Find<QAction>(u"deleteGroupAction"_s)->trigger();
        QVERIFY(Seams::Testing::Messages().isEmpty());
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Only\r\n"_ba);
        QVERIFY(QFile::exists(f.DataFile(u"Only.grp"_s)));
    }

    void movingGroupsUpAndDown_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<int>("selectedAfter");
        // Moving the first group up or the last down leaves the order and the file unchanged;
        // otherwise the selection follows the moved group.
        QTest::newRow("second up") << 1 << u"groupUpAction"_s << "Music\r\nDocuments\r\nVideo\r\nOthers\r\n"_ba << 0;
        QTest::newRow("first up") << 0 << u"groupUpAction"_s << "Documents\r\nMusic\r\nVideo\r\nOthers\r\n"_ba << 0;
        QTest::newRow("third down") << 2 << u"groupDownAction"_s << "Documents\r\nMusic\r\nOthers\r\nVideo\r\n"_ba << 3;
        QTest::newRow("last down") << 3 << u"groupDownAction"_s << "Documents\r\nMusic\r\nVideo\r\nOthers\r\n"_ba << 3;
    }

    void movingGroupsUpAndDown()
    {
        QFETCH(int, selected);
        QFETCH(QString, action);
        QFETCH(QByteArray, names);
        QFETCH(int, selectedAfter);
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s)});
        const QByteArray music = f.ReadDataFile(u"Music.grp"_s);
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(selected);
        f.Find<QAction>(action)->trigger();
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), names);
        // Reordering rewrites only the list file, never a group's own file.
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), music);
        QCOMPARE(Groups()->currentRow(), selectedAfter);
        // The expected captions are the file's names split on LF with the CR trimmed off, in file
        // order.
        QStringList expected;
        for (const QByteArray& line : names.split('\n')) {
            if (!line.trimmed().isEmpty())
                expected << QString::fromLatin1(line.trimmed());
        }
        QCOMPARE(Captions(), expected);
        // Tray submenu 0 follows whichever group is now first.
        QCOMPARE(TrayGroup(0)->title(), expected.first());
    }

    void theGroupCaptionsCountTheFavoritesWithNewFiles()
    {
        // Two of Music's favorites have non-zero counts, 12 and 1, so its caption shows (2): it
        // counts favorites, not files.
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s, u"12"_s), Fav(u"Work"_s, u"Music"_s),
                                Fav(u"Play"_s, u"Music"_s, u"1"_s)});
        // Video's only favorite has a count of 0, so its caption has no number.
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s, u"0"_s)});
        f.Start();
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Music (2)"_s, u"Video"_s, u"Others"_s}));

        // Within a second of a change.
        View(u"Music"_s).Item(0).SetNewCount(u"0"_s);
        View(u"Video"_s).Item(0).SetNewCount(u"5"_s);
        QTRY_COMPARE_WITH_TIMEOUT(Captions(),
                                  (QStringList{u"Documents"_s, u"Music (1)"_s, u"Video (1)"_s, u"Others"_s}), 2500);
    }
};

QTEST_MAIN(FavoritesGroupsTest)
#include "favoritesgroups_test.moc"
