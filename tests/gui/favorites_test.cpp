// The Favorites page: adding, editing, moving and deleting favorites, driven through their controls.

#include "favoritesfixture.h"

// Each slot drives the Favorites page through its actions, dialog fields, keys and clicks, then
// checks both what the list, navigation and tray show and what the group files in the data folder
// hold. QtTest calls init before and cleanup after every test function, including once per data
// row, so each run starts from its own fresh set-up.
class FavoritesTest : public QObject, protected FavoritesFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // Adds a favorite while the second navigation group, Music, is shown, and checks the dialog's
    // preset fields, that the main window is disabled while the dialog is open, and the exact
    // bytes written to Music.grp.
    void addingAFavoritePreselectsTheShownGroupAndStoresIt()
    {
        MainWindow& form = f.Start();
        ClickGroup(1);
        QCOMPARE(Navigation()->SelectedIndex(), 1);
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QVERIFY(dialog.isVisible());
        QVERIFY(!form.isEnabled());
        QVERIFY(dialog.ShownPage() == &dialog.Favorite());
        QCOMPARE(dialog.windowTitle(), u"Properties"_s);
        QCOMPARE(dialog.Favorite().groupChoice->currentText(), u"Music"_s);
        QCOMPARE(dialog.Favorite().taskChoice->currentIndex(), 0);
        QCOMPARE(dialog.Favorite().taskChoice->count(), f.state->Tasks.Count());
        QCOMPARE(dialog.Favorite().folderEdit->text(), u"\\\\"_s);
        QCOMPARE(dialog.Favorite().maskEdit->text(), u"*"_s);

        QTest::keyClicks(dialog.Favorite().titleEdit, u"Home"_s);
        Type(dialog.Favorite().folderEdit, kShare);
        // The one-second margin on each side of the click keeps the check on CheckedAt from
        // failing when the stored text drops fractions of a second.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QVERIFY(dialog.isHidden());
        QVERIFY(form.isEnabled());
        QCOMPARE(View(u"Music"_s).Count(), 1);
        const Favorite added = View(u"Music"_s).Item(0);
        const std::optional<QDateTime> checkedAt = TextToDateTime(added.CheckedAt());
        QVERIFY(checkedAt && *checkedAt >= before && *checkedAt <= after);
        // The group file's record as this test expects it: F, then title, folder, group, task,
        // count, mask and checked time, each field ended by a NUL byte except the last, with byte
        // 0x01 closing the record. Here that is F Home, kShare, Music, Manually, 0, *, the time,
        // 0x01.
        const QByteArray expected = "FHome\0"_ba + kShare.toLatin1() +
                                    "\0Music\0Manually\0"
                                    "0\0*\0"_ba +
                                    added.CheckedAt().toLatin1() + "\x01"_ba;
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), expected);
        QCOMPARE(Navigation()->SelectedIndex(), 1);
        QCOMPARE(Rows(), QStringList{u"Home"_s});
        // Column 1 shows the count of new files and column 2 the task; a new favorite starts at 0
        // and with the first task, Manually.
        QCOMPARE(List()->topLevelItem(0)->text(1), u"0"_s);
        QCOMPARE(List()->topLevelItem(0)->text(2), u"Manually"_s);
        // The tray menu lists it once the dialog is gone.
        QVERIFY(TrayGroup(1));
        QCOMPARE(TrayGroup(1)->actions().size(), 1);
    }

    // The folder field keeps its preset "\\" and is stored as it is, while an emptied mask keeps
    // the dialog open with no message box at all; Return in a field applies like the button does.
    void theFolderLeftAtItsStartIsStoredAndAnEmptyFieldBlocks()
    {
        f.Start();
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        // Typing an empty string clears the preset mask "*".
        Type(dialog.Favorite().maskEdit, QString());
        QTest::keyClicks(dialog.Favorite().titleEdit, u"Root"_s);
        QTest::keyClick(dialog.Favorite().titleEdit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(View(u"Documents"_s).Count(), 0);
        // The refusal of the empty mask is silent, unlike the refusals in the next test.
        QVERIFY(Seams::Testing::Messages().isEmpty());

        QTest::keyClicks(dialog.Favorite().maskEdit, u"*.txt"_s);
        QTest::keyClick(dialog.Favorite().maskEdit, Qt::Key_Return);
        QVERIFY(dialog.isHidden());
        QCOMPARE(View(u"Documents"_s).Count(), 1);
        QCOMPARE(View(u"Documents"_s).Item(0).Folder(), u"\\\\"_s);
        QCOMPARE(View(u"Documents"_s).Item(0).Mask(), u"*.txt"_s);
    }

    // Each row puts into one field a text the group file cannot hold. U+0000 and U+0001 are the
    // bytes that end a field and close a record in the first test's expected bytes. "\\" plus 1000
    // x's makes 1002 characters, one more than the 1001 the message allows.
    void textsAGroupFileCannotHoldAreRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("title with U+0001") << u"titleEdit"_s << u"Ho\u0001me"_s
                                           << u"The title must not contain the control characters U+0000 or "
                                              u"U+0001."_s;
        QTest::newRow("folder of 1002 characters") << u"folderEdit"_s << (u"\\\\"_s + QString(1000, u'x'))
                                                   << u"The folder is too long: at most 1001 characters."_s;
        QTest::newRow("mask with U+0000") << u"maskEdit"_s << u"*\u0000.doc"_s
                                          << u"The mask must not contain the control characters U+0000 or U+0001."_s;
    }

    // setText is used instead of keystrokes so that control characters reach the field, which
    // findChild looks up by the row's object name. Exactly one message is expected, the dialog
    // stays open, and nothing reaches Documents, the group the dialog picks when no group was
    // clicked, as in the test above.
    void textsAGroupFileCannotHoldAreRefusedWithAMessage()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        f.Start();
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        dialog.Favorite().titleEdit->setText(u"Home"_s);
        dialog.findChild<QLineEdit*>(field)->setText(text);
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{message});
        QVERIFY(dialog.isVisible());
        QCOMPARE(View(u"Documents"_s).Count(), 0);
        QCOMPARE(f.ReadDataFile(u"Documents.grp"_s), QByteArray());
    }

    // Changing only the mask must leave the stored count of 3, the task, the row order and the
    // group as they were. SameContent compares the whole stored record, and the failure text lists
    // its fields joined by "|".
    void editingOnlyTheMaskKeepsCountTimePlaceAndGroup()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s, u"3"_s), Fav(u"Work"_s, u"Music"_s)});
        f.Start();
        ClickGroup(1);
        ClickRow(0);
        QVERIFY(Enabled(u"editFavoriteAction"_s));
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QCOMPARE(dialog.Favorite().titleEdit->text(), u"Home"_s);
        QCOMPARE(dialog.Favorite().folderEdit->text(), u"\\\\Host\\Home\\"_s);
        QCOMPARE(dialog.Favorite().maskEdit->text(), u"*"_s);
        QCOMPARE(dialog.Favorite().groupChoice->currentText(), u"Music"_s);
        QCOMPARE(dialog.Favorite().taskChoice->currentText(), u"Every day"_s);

        Type(dialog.Favorite().maskEdit, u"*.doc;*.txt"_s);
        QTest::keyClick(dialog.Favorite().maskEdit, Qt::Key_Return);
        QVERIFY(dialog.isHidden());

        QList<Favorite> expected = {Fav(u"Home"_s, u"Music"_s, u"3"_s, u"*.doc;*.txt"_s), Fav(u"Work"_s, u"Music"_s)};
        const QList<Favorite> stored = StoredGroup(u"Music"_s);
        QCOMPARE(stored.size(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(stored.at(i).SameContent(expected.at(i)), qPrintable(stored.at(i).SubItems.join(u'|')));
        QCOMPARE(Rows(), (QStringList{u"Home"_s, u"Work"_s}));
        QCOMPARE(List()->topLevelItem(0)->text(1), u"3"_s);
    }

    // Choosing another group removes the favorite from Music and appends it after Video's existing
    // favorite, with the same Id. Its count of 3 is not carried over: the stored copy in Video has
    // 0. Navigation then follows it to Video at index 2.
    void editingIntoAnotherGroupMovesItToTheEndThere()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s, u"3"_s), Fav(u"Work"_s, u"Music"_s)});
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s)});
        f.Start();
        ClickGroup(1);
        ClickRow(0);
        const quint64 id = View(u"Music"_s).Item(0).Id;
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        dialog.Favorite().groupChoice->setCurrentIndex(dialog.Favorite().groupChoice->findText(u"Video"_s));
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);

        const QList<Favorite> music = StoredGroup(u"Music"_s);
        QCOMPARE(music.size(), 1);
        QVERIFY(music.at(0).SameContent(Fav(u"Work"_s, u"Music"_s)));
        const QList<Favorite> video = StoredGroup(u"Video"_s);
        QCOMPARE(video.size(), 2);
        QVERIFY(video.at(0).SameContent(Fav(u"Films"_s, u"Video"_s)));
        QVERIFY2(video.at(1).SameContent(Fav(u"Home"_s, u"Video"_s, u"0"_s)),
                 qPrintable(video.at(1).SubItems.join(u'|')));
        QCOMPARE(View(u"Video"_s).Item(1).Id, id);
        QCOMPARE(Navigation()->SelectedIndex(), 2);
        QCOMPARE(Rows(), (QStringList{u"Films"_s, u"Home"_s}));
    }

    // Three cases for renaming Home to Office/2: no list yet under the new title; a list under the
    // new title already exists; or a second favorite keeps the old title and so still needs the
    // old list.
    void aTitleChangeMovesTheNewFileList_data()
    {
        QTest::addColumn<bool>("newListExists");
        QTest::addColumn<bool>("oldTitleShared");
        QTest::newRow("moved") << false << false;
        QTest::newRow("an existing list of the new title is kept") << true << false;
        QTest::newRow("copied while another favorite keeps the old title") << false << true;
    }

    // Both list paths come from NewFilePath, and only their file-name parts are written into the
    // data folder. The old list survives whenever a list of the new title already exists or the
    // old title is still shared. The new list holds Home's two lines, unless it existed before, in
    // which case its own line is kept.
    void aTitleChangeMovesTheNewFileList()
    {
        QFETCH(bool, newListExists);
        QFETCH(bool, oldTitleShared);
        QList<Favorite> music = {Fav(u"Home"_s, u"Music"_s, u"2"_s)};
        // Writing the group file directly lets two favorites share a title, which the dialog would
        // refuse, as the next test shows.
        if (oldTitleShared)
            music.append(Fav(u"Home"_s, u"Music"_s, u"2"_s));
        WriteGroup(u"Music"_s, music);
        const QString oldList = NewFilePath(f.DataDir(), u"Home"_s);
        const QString newList = NewFilePath(f.DataDir(), u"Office/2"_s);
        f.WriteDataFile(QFileInfo(oldList).fileName(), "\\\\Host\\Home\\a.txt\r\n\\\\Host\\Home\\b.txt\r\n");
        if (newListExists)
            f.WriteDataFile(QFileInfo(newList).fileName(), "\\\\Other\\c.txt\r\n");
        f.Start();
        ClickGroup(1);
        ClickRow(0);
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        Type(f.dialog->Favorite().titleEdit, u"Office/2"_s);
        QTest::mouseClick(f.dialog->Favorite().applyFavoriteButton, Qt::LeftButton);

        QCOMPARE(View(u"Music"_s).Item(0).Title, u"Office/2"_s);
        QCOMPARE(QFile::exists(oldList), newListExists || oldTitleShared);
        QFile list(newList);
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(),
                 newListExists ? "\\\\Other\\c.txt\r\n"_ba : "\\\\Host\\Home\\a.txt\r\n\\\\Host\\Home\\b.txt\r\n"_ba);
    }

    // Titles must be unique across all groups regardless of letter case, because the title names
    // the list of new files. A clash is refused with one message both when adding and when
    // renaming, while a favorite keeping its own title passes.
    void aTitleAnotherFavoriteHasIsRefusedWithAMessage()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s), Fav(u"Work"_s, u"Music"_s)});
        f.Start();
        const QByteArray music = f.ReadDataFile(u"Music.grp"_s);
        const QString taken = u"The title \"Home\" is already used by a favorite in the group \"Music\". Each "
                              u"favorite needs a title of its own (letter case aside), since the title names its "
                              u"list of new files."_s;

        // Added in another group, in other letters.
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        // Later triggers show this same dialog object again, so the reference is still used after
        // each cancel.
        PropertiesDialog& dialog = *f.dialog;
        QTest::keyClicks(dialog.Favorite().titleEdit, u"HOME"_s);
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Ostrilo"_s);
        QCOMPARE(Seams::Testing::Messages().at(0).text, taken);
        QVERIFY(dialog.isVisible());
        QCOMPARE(View(u"Documents"_s).Count(), 0);
        QCOMPARE(f.ReadDataFile(u"Documents.grp"_s), QByteArray());
        QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);

        // Another favorite renamed to it.
        Seams::Testing::Clear();
        ClickGroup(1);
        ClickRow(1);
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        Type(dialog.Favorite().titleEdit, u"home"_s);
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{taken});
        QVERIFY(dialog.isVisible());
        QCOMPARE(View(u"Music"_s).Item(1).Title, u"Work"_s);
        // The group file must keep the bytes read right after start, so the refused rename wrote
        // nothing.
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), music);
        QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);

        // The favorite that has it keeps it at an edit.
        Seams::Testing::Clear();
        ClickRow(0);
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        Type(dialog.Favorite().maskEdit, u"*.mp3"_s);
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        QVERIFY(Seams::Testing::Messages().isEmpty());
        QVERIFY(dialog.isHidden());
        // Editing Home without touching its title does not count as a clash with itself.
        QCOMPARE(StoredGroup(u"Music"_s).at(0).Title, u"Home"_s);
        QCOMPARE(StoredGroup(u"Music"_s).at(0).Mask(), u"*.mp3"_s);
    }

    // A failed write of the target group's file must roll back the whole edit: no move, no rename,
    // and no move of the new-file list from Home.new to Office.new. The dialog stays open so the
    // user can choose again or cancel.
    void aMoveToAGroupWhoseFileCannotBeSavedLeavesTheFavoriteWhereItWas()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s, u"2"_s), Fav(u"Work"_s, u"Music"_s)});
        f.WriteDataFile(u"Home.new"_s, "\\\\Host\\Home\\a.txt\r\n\\\\Host\\Home\\b.txt\r\n");
        f.Start();
        // Read after start, so the comparison below uses the bytes on disk once the window has
        // loaded them.
        const QByteArray music = f.ReadDataFile(u"Music.grp"_s);
        // A folder where the Video group's file should be: it cannot be replaced.
        QVERIFY(QFile::remove(f.DataFile(u"Video.grp"_s)));
        QVERIFY(QDir(f.DataDir()).mkdir(u"Video.grp"_s));
        ClickGroup(1);
        ClickRow(0);
        const quint64 id = View(u"Music"_s).Item(0).Id;
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        Type(dialog.Favorite().titleEdit, u"Office"_s);
        dialog.Favorite().groupChoice->setCurrentIndex(dialog.Favorite().groupChoice->findText(u"Video"_s));
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);

        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).kind, Seams::Testing::Message::Kind::Critical);
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Ostrilo"_s);
        const QString text = Seams::Testing::Messages().at(0).text;
        // Only the start of the message is fixed; the text after the path is the reason for the
        // failed write.
        QVERIFY2(text.startsWith(u"Cannot write "_s + f.DataFile(u"Video.grp"_s) + u": "_s), qPrintable(text));
        QVERIFY(dialog.isVisible()); // to choose again or cancel
        QCOMPARE(View(u"Music"_s).Count(), 2);
        QCOMPARE(View(u"Music"_s).Item(0).Id, id);
        QCOMPARE(View(u"Music"_s).Item(0).Title, u"Home"_s);
        QCOMPARE(View(u"Video"_s).Count(), 0);
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), music);
        QVERIFY(QFile::exists(f.DataFile(u"Home.new"_s)));
        QVERIFY(!QFile::exists(f.DataFile(u"Office.new"_s)));
        QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);
        QCOMPARE(Rows(), (QStringList{u"Home"_s, u"Work"_s}));
    }

    // Delete first asks a question: a No answer changes nothing, and a Yes answer removes the
    // favorite from the list, the file and the tray. Its list of new files, Home.new, stays on
    // disk.
    void deletingAFavoriteAsksFirst()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s), Fav(u"Work"_s, u"Music"_s)});
        f.WriteDataFile(u"Home.new"_s, "\\\\Host\\Home\\a.txt\r\n");
        const QByteArray before = f.ReadDataFile(u"Music.grp"_s);
        f.Start();
        ClickGroup(1);
        ClickRow(0);

        // The answer is queued before the trigger, so the question is answered without anyone
        // clicking.
        Seams::Testing::SetNextAnswer(false);
        f.Find<QAction>(u"deleteFavoriteAction"_s)->trigger();
        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).kind, Seams::Testing::Message::Kind::Question);
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Warning!"_s);
        QCOMPARE(Seams::Testing::Messages().at(0).text, u"Are you sure you want to delete \"Home\"?"_s);
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), before);
        QCOMPARE(Rows(), (QStringList{u"Home"_s, u"Work"_s}));

        Seams::Testing::SetNextAnswer(true);
        f.Find<QAction>(u"deleteFavoriteAction"_s)->trigger();
        QCOMPARE(Rows(), QStringList{u"Work"_s});
        const QList<Favorite> stored = StoredGroup(u"Music"_s);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).Title, u"Work"_s);
        QVERIFY(QFile::exists(f.DataFile(u"Home.new"_s)));
        // After the deletion no row is selected, so every action that needs a favorite is
        // disabled.
        for (const QString& action : {u"editFavoriteAction"_s, u"deleteFavoriteAction"_s, u"openFavoriteAction"_s,
                                      u"viewChangedAction"_s, u"scanNowAction"_s})
            QVERIFY2(!Enabled(action), qPrintable(action));
        QCOMPARE(TrayGroup(1)->actions().size(), 1);
    }

    // Edit also stands for Delete and Open. View changed needs a favorite with new files, which is
    // Work with a count of 4. Scan now is off while a scan is running.
    void theFavoriteButtonsFollowTheSelection_data()
    {
        QTest::addColumn<int>("row"); // -1: a click beside the rows
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("viewChanged");
        QTest::addColumn<bool>("scanNow");
        QTest::newRow("row without new files") << 0 << false << true << false << true;
        QTest::newRow("row with new files") << 1 << false << true << true << true;
        QTest::newRow("row while scanning") << 1 << true << true << true << false;
        QTest::newRow("no row") << -1 << false << false << false << false;
    }

    // The scanning case starts a discovery scan before the click, which must disable only Scan
    // now.
    void theFavoriteButtonsFollowTheSelection()
    {
        QFETCH(int, row);
        QFETCH(bool, scanning);
        QFETCH(bool, edit);
        QFETCH(bool, viewChanged);
        QFETCH(bool, scanNow);
        WriteGroup(u"Documents"_s, {Fav(u"Home"_s, u"Documents"_s), Fav(u"Work"_s, u"Documents"_s, u"4"_s)});
        MainWindow& form = f.Start();
        if (scanning)
            form.CurrentActivity().Begin(Activity::Kind::DiscoveryScan, u"Online 1 of 5"_s);
        if (row >= 0) {
            ClickRow(row);
        } else {
            ClickRow(1);
            List()->clearSelection();
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(5, List()->viewport()->height() - 5));
        }
        QCOMPARE(Enabled(u"addFavoriteAction"_s), true);
        QCOMPARE(Enabled(u"editFavoriteAction"_s), edit);
        QCOMPARE(Enabled(u"deleteFavoriteAction"_s), edit);
        QCOMPARE(Enabled(u"openFavoriteAction"_s), edit);
        QCOMPARE(Enabled(u"viewChangedAction"_s), viewChanged);
        QCOMPARE(Enabled(u"scanNowAction"_s), scanNow);

        // Showing a group by its navigation item disables them all again.
        ClickGroup(0);
        for (const QString& action : {u"editFavoriteAction"_s, u"deleteFavoriteAction"_s, u"openFavoriteAction"_s,
                                      u"viewChangedAction"_s, u"scanNowAction"_s})
            QVERIFY2(!Enabled(action), qPrintable(action));
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(FavoritesTest)
#include "favorites_test.moc"
