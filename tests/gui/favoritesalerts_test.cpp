// What the Favorites page shows after checks: the history, the desktop alert, the scheduler's runs and the
// notice sound.

#include "favoritesfixture.h"

// Drives the main window through its fixture to check what follows a check: the history tree and
// its log file being cleared, pop-up desktop alerts and how they close, a due scheduler task
// updating counts, captions, history and the alert, the timers stopped on exit, and the format and
// replays of the notice sound. Each test starts from SetUp in init and ends with Down in cleanup,
// so data files written before Start are what the window loads. The pop-up backend is selected
// right after Start so each alert appears as a widget in PopUps(). Seams::Testing records messages
// and sounds for the assertions.
class FavoritesAlertsTest : public QObject, protected FavoritesFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    void clearHistoryEmptiesTheTreeAndDeletesTheFile()
    {
        // One dated entry with one child line, written in the tree text format as the log file the
        // window reads at Start, so the history tree starts with one top-level item.
        TreeNodes history(1);
        history[0].text = u"2026-01-02 10:00:00 - [Every day]"_s;
        history[0].children.push_back({u"\"Home\" is not changed"_s, {}});
        f.WriteDataFile(u"ostrilo.log"_s, FormatTreeText(history));
        f.Start();
        auto* tree = f.Find<QTreeWidget>(u"historyTree"_s);
        QCOMPARE(tree->topLevelItemCount(), 1);
        // Clearing must empty the tree and the shared state's History and remove the log file, all
        // without a message box.
        f.Find<QAction>(u"clearHistoryAction"_s)->trigger();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(f.state->History.empty());
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.log"_s)));
        QVERIFY(Seams::Testing::Messages().isEmpty());
        // Again, without a file: only the tree.
        f.Find<QAction>(u"clearHistoryAction"_s)->trigger();
        // A missing log file on the second clear must not raise a message either.
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void aClickOnTheAlertShowsTheAlertedGroup()
    {
        // Video is the third group, index 2, matching the group number given to LastAlertGroup and
        // to the alert below.
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s, u"2"_s)});
        MainWindow& form = f.Start(true);
        // The pop-up backend makes alerts real widgets, so their labels and close timer can be
        // inspected.
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        // Leaving the Favorites page for Options and hiding to the tray means the click must both
        // restore the window and switch back to Favorites.
        f.form->Navigator().Show(Navigation::Place::Options);
        form.Tray().HideWindow();
        QVERIFY(form.isHidden());

        f.state->LastAlertGroup = 2;
        form.Checks().ShowNoticeAlert(u"Films"_s, 2);
        QCOMPARE(form.Checks().Alert()->PopUps().size(), 1);
        QWidget* alert = form.Checks().Alert()->PopUps().first();
        QCOMPARE(alert->findChild<QLabel*>(u"AlertHeader"_s)->text(), u"Ostrilo"_s);
        QCOMPARE(alert->findChild<QLabel*>(u"AlertMessage"_s)->text(), u"\"Films\" has been changed!"_s);
        // Shown while the window is hidden, it waits for the user: nothing is set to close it.
        QVERIFY(!alert->findChild<QTimer*>(u"AlertCloseTimer"_s));
        // Still one pop-up: with no close timer it stays until clicked.
        QCOMPARE(form.Checks().Alert()->PopUps().size(), 1);

        // The click inside the pop-up restores the window, shows group 2 and removes the alert;
        // the removal is awaited with QTRY since it may come only after events run.
        QTest::mouseClick(alert, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(form.isVisible());
        QCOMPARE(ShownPage(), u"Favorites"_s);
        QCOMPARE(Navigation()->SelectedIndex(), 2);
        QCOMPARE(Rows(), QStringList{u"Films"_s});
        QTRY_VERIFY(form.Checks().Alert()->PopUps().isEmpty());
    }

    void anAlertOverAVisibleWindowClosesByItself()
    {
        MainWindow& form = f.Start(true);
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        // Two alerts while the window is visible; each gets its own active close timer of 3000 ms.
        form.Checks().ShowNoticeAlert(u"Home"_s, 0);
        form.Checks().ShowNoticeAlert(u"Work"_s, 0);
        QCOMPARE(form.Checks().Alert()->PopUps().size(), 2);
        for (QWidget* popUp : form.Checks().Alert()->PopUps()) {
            const auto* timer = popUp->findChild<QTimer*>(u"AlertCloseTimer"_s);
            QVERIFY(timer && timer->isActive());
            QCOMPARE(timer->interval(), 3000);
        }
        // Stacked, not on top of each other.
        QVERIFY(form.Checks().Alert()->PopUps().at(0)->geometry().bottom() >
                form.Checks().Alert()->PopUps().at(1)->geometry().bottom());
        // Waits up to 5000 ms, leaving a margin over the 3000 ms timers for both pop-ups to go.
        QTRY_VERIFY_WITH_TIMEOUT(form.Checks().Alert()->PopUps().isEmpty(), 5000);
    }

    void aDueTaskChecksItsFavoritesAndTheWindowShowsWhatItFound()
    {
        // Last checked an hour ago, so the file the fake share reports as written a minute ago
        // counts as new for this favorite.
        Favorite watched = Favorite::Make(u"Reports"_s, u"\\\\198.18.0.2\\Public\\"_s, u"Music"_s, u"Every 15 min"_s,
                                          u"0"_s, u"*"_s, DateTimeToText(QDateTime::currentDateTime().addSecs(-3600)));
        // Idle stays on the Every day task, which is not made due, so its count in row 1 stays 0.
        WriteGroup(u"Music"_s, {watched, Fav(u"Idle"_s, u"Music"_s)});
        // The fakes are set before Start so the window's checks go to them.
        f.services = CheckFakes();
        MainWindow& form = f.Start(true);
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        ClickGroup(1);
        TTask* task = f.state->Tasks.FindByName(u"Every 15 min"_s);
        QVERIFY(task);
        // Setting the next check five seconds in the past makes the task due; nothing else in the
        // test starts a check.
        task->NextCheck = DateTimeToText(QDateTime::currentDateTime().addSecs(-5));

        // Waits for Reports' count to become 1, then for the scheduler to finish before looking at
        // what the run left.
        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItem(0)->text(1), u"1"_s, 5000);
        QTRY_VERIFY(!form.Checks().TaskScheduler()->IsRunning());
        // The caption is updated separately from the row, hence its own wait.
        QTRY_COMPARE_WITH_TIMEOUT(Captions().at(1), u"Music (1)"_s, 2500);
        QCOMPARE(List()->topLevelItem(1)->text(1), u"0"_s);
        QCOMPARE(StoredGroup(u"Music"_s).at(0).NewCount(), u"1"_s);
        auto* history = f.Find<QTreeWidget>(u"historyTree"_s);
        QCOMPARE(history->topLevelItemCount(), 1);
        QVERIFY(history->topLevelItem(0)->text(0).endsWith(u" - [Every 15 min]"_s));
        // LastAlertGroup becomes 1, the Music group's index, which a click on the alert would
        // show.
        QCOMPARE(f.state->LastAlertGroup, 1);
        QCOMPARE(Seams::Testing::SoundsPlayed(), 1);
        QCOMPARE(form.Checks().Alert()->PopUps().size(), 1);
        QCOMPARE(form.Checks().Alert()->PopUps().first()->findChild<QLabel*>(u"AlertMessage"_s)->text(),
                 u"\"Reports\" has been changed!"_s);
        // The new-file list is written to the data folder under the favorite's title.
        QVERIFY(QFile::exists(NewFilePath(f.DataDir(), u"Reports"_s)));
    }

    // Start(true) leaves the check timer and the navigator's count timer running; exit must stop
    // both.
    void exitStopsTheScheduler()
    {
        MainWindow& form = f.Start(true);
        QVERIFY(form.Checks().Timer()->isActive());
        QVERIFY(form.Navigator().CountTimer()->isActive());
        form.exitProgram();
        QVERIFY(!form.Checks().Timer()->isActive());
        QVERIFY(!form.Navigator().CountTimer()->isActive());
    }

    void theNoticeSoundIsAShortMonoWave()
    {
        MainWindow& form = f.Start();
        QFile wave(NoticeSound::Source());
        QVERIFY(wave.open(QIODevice::ReadOnly));
        const QByteArray bytes = wave.readAll();
        QCOMPARE(bytes.left(4), "RIFF"_ba);
        QCOMPARE(bytes.mid(8, 8), "WAVEfmt "_ba);
        // Reads little-endian 16-bit values: bytes 0x34 then 0x12 give 0x1234. u32 joins two such
        // halves, the low one first.
        auto u16 = [&](int at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
        auto u32 = [&](int at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
        // Offsets follow the 44-byte WAV header: audio format at 20, channels at 22, sample rate
        // at 24, bits per sample at 34, data chunk id at 36 and its size at 40.
        QCOMPARE(u16(20), 1); // PCM
        QCOMPARE(u16(22), 1); // mono
        // At 11025 samples a second, 16 bits and one channel, that is 22050 bytes a second, so the
        // 12464 data bytes last about 0.57 s.
        QCOMPARE(u32(24), 11025u);
        QCOMPARE(u16(34), 16);
        QCOMPARE(bytes.mid(36, 4), "data"_ba);
        QCOMPARE(u32(40), 12464u);
        // The file ends right after the data chunk: 44 header bytes plus the data size, with
        // nothing appended.
        QCOMPARE(bytes.size(), 44 + 12464);
        // Each request plays it, also while it may still be playing.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
        // Two requests in a row count twice, so a request is neither dropped nor delayed while the
        // sound may still be playing.
        form.PlayNoticeSound();
        form.PlayNoticeSound();
        QCOMPARE(Seams::Testing::SoundsPlayed(), 2);
    }
};

QTEST_MAIN(FavoritesAlertsTest)
#include "favoritesalerts_test.moc"
