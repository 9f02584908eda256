// The Favorites page, the Groups tab and the properties dialog, driven through their controls.
#include "app/texts.h"
#include "app/treefile.h"
#include "discovery/ftpaccess.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "favorites/mylistview.h"
#include "favorites/newfilename.h"
#include "monitor/mailer.h"
#include "monitor/scheduler.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/activity.h"
#include "ui/desktopalert.h"
#include "ui/navbar.h"
#include "ui/noticesound.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kShare = u"\\\\Server\\Public\\"_s;
const QString kLongAgo = u"2026-01-02 10:00:00"_s;

Favorite Fav(const QString& title, const QString& group, const QString& count = u"0"_s, const QString& mask = u"*"_s)
{
    return Favorite::Make(title, u"\\\\Host\\"_s + title + u"\\"_s, group, u"Every day"_s, count, mask, kLongAgo);
}

// The test share: every host answers, and each folder lists one file written a minute ago. No mail goes out; nothing
// leaves the process.
NetworkServices CheckFakes()
{
    auto network = std::make_shared<testsupport::FakeNetwork>();
    network->AnswersEveryHost().SetLocalAddress(u"198.18.0.1"_s);
    auto shares = std::make_shared<testsupport::FakeShares>();
    shares->OtherFolders([](const QString&, QList<ShareEntry>* entries) {
        *entries = {
            testsupport::ShareFile(u"report.doc"_s).WrittenAt(QDateTime::currentDateTimeUtc().addSecs(-60)).Sized(10)};
        return ListStatus::Ok;
    });
    auto mailer = std::make_shared<testsupport::FakeMailer>();
    mailer->CannotConnect();
    return {network, shares, std::make_shared<testsupport::FakeFtp>(), mailer};
}

} // namespace

class FavoritesTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;

    void WriteGroup(const QString& name, const QList<Favorite>& favorites)
    {
        f.WriteDataFile(name + u".grp"_s, FormatGroupFile(favorites));
    }
    QList<Favorite> StoredGroup(const QString& name) const { return ParseGroupFile(f.ReadDataFile(name + u".grp"_s)); }
    TMyListView& View(const QString& name) const { return *f.state->Groups.GroupView(name); }

    QTreeWidget* List() const { return f.Find<QTreeWidget>(u"favoritesList"_s); }
    NavBarGroup* Navigation() const { return f.Find<NavBarGroup>(u"FavoritesGroup"_s); }
    QListWidget* Groups() const { return f.Find<QListWidget>(u"ListGroups"_s); }
    // The tray menu's submenu of a group, as the menu holds it now.
    QMenu* TrayGroup(int index) const
    {
        for (QAction* action : f.form->Tray().Menu()->actions()) {
            if (action->menu() && action->menu()->objectName() == u"TrayGroup%1"_s.arg(index))
                return action->menu();
        }
        return nullptr;
    }
    bool Enabled(const QString& action) const { return f.Find<QAction>(action)->isEnabled(); }
    QString ShownPage() const { return f.Find<QStackedWidget>(u"pageStack"_s)->currentWidget()->objectName(); }

    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            rows << List()->topLevelItem(i)->text(0);
        return rows;
    }
    QStringList Captions() const
    {
        QStringList captions;
        for (QAbstractButton* item : Navigation()->Items())
            captions << item->text();
        return captions;
    }

    void ClickGroup(int index) { QTest::mouseClick(Navigation()->Items().at(index), Qt::LeftButton); }
    void ClickRow(int row)
    {
        QTreeWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    }
    // Types into a field as the user would: its old text selected and replaced.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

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
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::mouseClick(dialog.Favorite().applyFavoriteButton, Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QVERIFY(dialog.isHidden());
        QVERIFY(form.isEnabled());
        QCOMPARE(View(u"Music"_s).Count(), 1);
        const Favorite added = View(u"Music"_s).Item(0);
        const std::optional<QDateTime> checkedAt = TextToDateTime(added.CheckedAt());
        QVERIFY(checkedAt && *checkedAt >= before && *checkedAt <= after);
        const QByteArray expected = "FHome\0"_ba + kShare.toLatin1() +
                                    "\0Music\0Manually\0"
                                    "0\0*\0"_ba +
                                    added.CheckedAt().toLatin1() + "\x01"_ba;
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), expected);
        QCOMPARE(Navigation()->SelectedIndex(), 1);
        QCOMPARE(Rows(), QStringList{u"Home"_s});
        QCOMPARE(List()->topLevelItem(0)->text(1), u"0"_s);
        QCOMPARE(List()->topLevelItem(0)->text(2), u"Manually"_s);
        // The tray menu lists it once the dialog is gone.
        QVERIFY(TrayGroup(1));
        QCOMPARE(TrayGroup(1)->actions().size(), 1);
    }

    void theFolderLeftAtItsStartIsStoredAndAnEmptyFieldBlocks()
    {
        f.Start();
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        Type(dialog.Favorite().maskEdit, QString());
        QTest::keyClicks(dialog.Favorite().titleEdit, u"Root"_s);
        QTest::keyClick(dialog.Favorite().titleEdit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(View(u"Documents"_s).Count(), 0);
        QVERIFY(Seams::Testing::Messages().isEmpty());

        QTest::keyClicks(dialog.Favorite().maskEdit, u"*.txt"_s);
        QTest::keyClick(dialog.Favorite().maskEdit, Qt::Key_Return);
        QVERIFY(dialog.isHidden());
        QCOMPARE(View(u"Documents"_s).Count(), 1);
        QCOMPARE(View(u"Documents"_s).Item(0).Folder(), u"\\\\"_s);
        QCOMPARE(View(u"Documents"_s).Item(0).Mask(), u"*.txt"_s);
    }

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

    void aTitleChangeMovesTheNewFileList_data()
    {
        QTest::addColumn<bool>("newListExists");
        QTest::addColumn<bool>("oldTitleShared");
        QTest::newRow("moved") << false << false;
        QTest::newRow("an existing list of the new title is kept") << true << false;
        QTest::newRow("copied while another favorite keeps the old title") << false << true;
    }

    void aTitleChangeMovesTheNewFileList()
    {
        QFETCH(bool, newListExists);
        QFETCH(bool, oldTitleShared);
        QList<Favorite> music = {Fav(u"Home"_s, u"Music"_s, u"2"_s)};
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
        QCOMPARE(StoredGroup(u"Music"_s).at(0).Title, u"Home"_s);
        QCOMPARE(StoredGroup(u"Music"_s).at(0).Mask(), u"*.mp3"_s);
    }

    void aMoveToAGroupWhoseFileCannotBeSavedLeavesTheFavoriteWhereItWas()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s, u"2"_s), Fav(u"Work"_s, u"Music"_s)});
        f.WriteDataFile(u"Home.new"_s, "\\\\Host\\Home\\a.txt\r\n\\\\Host\\Home\\b.txt\r\n");
        f.Start();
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

    void deletingAFavoriteAsksFirst()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s), Fav(u"Work"_s, u"Music"_s)});
        f.WriteDataFile(u"Home.new"_s, "\\\\Host\\Home\\a.txt\r\n");
        const QByteArray before = f.ReadDataFile(u"Music.grp"_s);
        f.Start();
        ClickGroup(1);
        ClickRow(0);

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
        for (const QString& action : {u"editFavoriteAction"_s, u"deleteFavoriteAction"_s, u"openFavoriteAction"_s,
                                      u"viewChangedAction"_s, u"scanNowAction"_s})
            QVERIFY2(!Enabled(action), qPrintable(action));
        QCOMPARE(TrayGroup(1)->actions().size(), 1);
    }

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
        WriteGroup(u"Documents"_s, {Favorite::Make(u"Local"_s, u"\\\\127.0.0.1\\Public\\"_s, u"Documents"_s,
                                                   u"Manually"_s, count, u"*"_s, kLongAgo)});
        f.services = CheckFakes();
        MainWindow& form = f.Start();
        QSignalSpy finished(&form.Opener(), &ResourceOpener::Finished);
        QTreeWidget* list = List();
        const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        // An opening counts as pending from the moment it starts: none pending now means none was started.
        if (opened)
            QTRY_COMPARE(finished.size(), 1);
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
        const QByteArray groupsBefore = f.ReadDataFile(u"Music.grp"_s);
        MainWindow& form = f.Start();
        ClickGroup(1);
        ClickRow(0);
        f.Find<QAction>(u"editFavoriteAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        Type(dialog.Favorite().titleEdit, u"Changed"_s);
        Type(dialog.Favorite().folderEdit, u"ftp://198.18.0.2/pub/"_s);
        Type(dialog.Favorite().maskEdit, u"*.x"_s);
        if (way == u"escape"_s)
            QTest::keyClick(dialog.Favorite().folderEdit, Qt::Key_Escape);
        else if (way == u"cancel"_s)
            QTest::mouseClick(dialog.Favorite().cancelButton, Qt::LeftButton);
        else
            QVERIFY(dialog.close());

        QVERIFY(dialog.isHidden());
        QVERIFY(form.isEnabled());
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), groupsBefore);
        QCOMPARE(View(u"Music"_s).Item(0).Title, u"Home"_s);
        QCOMPARE(dialog.Favorite().titleEdit->text(), QString());
        QCOMPARE(dialog.Favorite().folderEdit->text(), u"\\\\"_s);
        QCOMPARE(dialog.Favorite().maskEdit->text(), u"*"_s);
        QCOMPARE(dialog.Favorite().taskChoice->currentIndex(), -1);
        QCOMPARE(dialog.Favorite().groupChoice->currentIndex(), -1);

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
        QSignalSpy hidden(&dialog, &PropertiesDialog::Hidden);
        auto shown = [&] {
            QCOMPARE(dialog.Favorite().titleEdit->text(), u"Typed"_s);
            QCOMPARE(dialog.Favorite().folderEdit->text(), u"ftp://198.18.0.2/pub/"_s);
            QCOMPARE(dialog.Favorite().maskEdit->text(), u"*.x"_s);
            QCOMPARE(dialog.Favorite().groupChoice->currentText(), u"Music"_s);
            QCOMPARE(dialog.Favorite().taskChoice->currentText(), u"Manually"_s);
            QVERIFY(!form.isEnabled());
            QCOMPARE(hidden.size(), 0);
        };

        dialog.setWindowState(dialog.windowState() | Qt::WindowMinimized);
        QVERIFY(dialog.isMinimized());
        shown();
        if (QTest::currentTestFailed())
            return;
        dialog.setWindowState(dialog.windowState() & ~Qt::WindowMinimized);
        QVERIFY(!dialog.isMinimized());
        shown();
        if (QTest::currentTestFailed())
            return;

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
        f.Start();
        f.Find<QAction>(u"aboutAction"_s)->trigger();
        QCOMPARE(f.dialog->windowTitle(), u"About"_s);
        QTest::keyClick(f.dialog->AboutOkButton(), Qt::Key_Escape);
        QVERIFY(f.dialog->isHidden());
        f.Find<QAction>(u"addFavoriteAction"_s)->trigger();
        QCOMPARE(f.dialog->windowTitle(), u"Properties"_s);
    }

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
        QCOMPARE(dialog.Group().groupNameEdit->text(), u"Public"_s);
        QTest::keyClicks(dialog.Group().groupNameEdit, u"abcdefghijklmn"_s);
        QCOMPARE(dialog.Group().groupNameEdit->text(), u"Publicabcdefghi"_s);
        Type(dialog.Group().groupNameEdit, u"Public"_s);
        QTest::keyClick(dialog.Group().groupNameEdit, Qt::Key_Return);

        QVERIFY(dialog.isHidden());
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nMusic\r\nVideo\r\nOthers\r\nPublic\r\n"_ba);
        QVERIFY(QFile::exists(f.DataFile(u"Public.grp"_s)));
        QCOMPARE(f.ReadDataFile(u"Public.grp"_s), QByteArray());
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Music"_s, u"Video"_s, u"Others"_s, u"Public"_s}));
        QCOMPARE(Groups()->currentRow(), 4);
        QCOMPARE(TrayGroup(4)->title(), u"Public"_s);
    }

    void aGroupNameThatExistsIsRefusedAlsoItsOwn_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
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
        Groups()->setCurrentRow(1);
        f.Find<QAction>(rename ? u"renameGroupAction"_s : u"addGroupAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        QCOMPARE(dialog.Group().groupNameEdit->text(), rename ? u"Music"_s : QString());
        Type(dialog.Group().groupNameEdit, name);
        QTest::mouseClick(dialog.Group().applyGroupButton, Qt::LeftButton);
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"This group already exists!"_s});
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nMusic\r\nVideo\r\nOthers\r\n"_ba);

        // An empty name does nothing and says nothing.
        Seams::Testing::Clear();
        Type(dialog.Group().groupNameEdit, QString());
        QTest::mouseClick(dialog.Group().applyGroupButton, Qt::LeftButton);
        QVERIFY(Seams::Testing::Messages().isEmpty());
        QVERIFY(dialog.isVisible());
    }

    void renamingAGroupRewritesItsFavoritesAndItsFile()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s), Fav(u"Work"_s, u"Music"_s)});
        f.Start();
        ClickGroup(1);
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(1);
        f.Find<QAction>(u"renameGroupAction"_s)->trigger();
        PropertiesDialog& dialog = *f.dialog;
        Type(dialog.Group().groupNameEdit, u"Public"_s);
        // Tab to Apply runs it.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.Group().applyGroupButton->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dialog.isHidden());

        QVERIFY(!QFile::exists(f.DataFile(u"Music.grp"_s)));
        const QList<Favorite> stored = StoredGroup(u"Public"_s);
        QCOMPARE(stored.size(), 2);
        QVERIFY(stored.at(0).SameContent(Fav(u"Home"_s, u"Public"_s)));
        QVERIFY(stored.at(1).SameContent(Fav(u"Work"_s, u"Public"_s)));
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nPublic\r\nVideo\r\nOthers\r\n"_ba);
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Public"_s, u"Video"_s, u"Others"_s}));
        QCOMPARE(Groups()->currentRow(), 1);
        // The renamed group stays the shown one.
        QCOMPARE(Navigation()->SelectedIndex(), 1);
        QCOMPARE(Rows(), (QStringList{u"Home"_s, u"Work"_s}));
    }

    void deletingAGroupAsksFirstAndKeepsTheNewFileLists()
    {
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s, u"1"_s)});
        f.WriteDataFile(u"Films.new"_s, "\\\\Host\\Films\\a.avi\r\n");
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(2);

        Seams::Testing::SetNextAnswer(false);
        f.Find<QAction>(u"deleteGroupAction"_s)->trigger();
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Warning!"_s);
        QCOMPARE(Seams::Testing::Messages().at(0).text, u"Are you sure you want to delete group?"_s);
        QVERIFY(QFile::exists(f.DataFile(u"Video.grp"_s)));
        QCOMPARE(Groups()->count(), 4);

        f.Find<QAction>(u"deleteGroupAction"_s)->trigger();
        QVERIFY(!QFile::exists(f.DataFile(u"Video.grp"_s)));
        QVERIFY(QFile::exists(f.DataFile(u"Films.new"_s)));
        QCOMPARE(f.ReadDataFile(u"ostrilo.grp"_s), "Documents\r\nMusic\r\nOthers\r\n"_ba);
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Music"_s, u"Others"_s}));
        QCOMPARE(Groups()->currentRow(), 0);
        QVERIFY(!TrayGroup(3));
        QCOMPARE(TrayGroup(2)->title(), u"Others"_s);
    }

    void theLastGroupIsNotDeletedAndNothingIsAsked()
    {
        f.WriteDataFile(u"ostrilo.grp"_s, "Only\r\n");
        f.Start();
        f.form->Navigator().Show(Navigation::Place::Groups);
        Groups()->setCurrentRow(0);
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
        QCOMPARE(f.ReadDataFile(u"Music.grp"_s), music);
        QCOMPARE(Groups()->currentRow(), selectedAfter);
        QStringList expected;
        for (const QByteArray& line : names.split('\n')) {
            if (!line.trimmed().isEmpty())
                expected << QString::fromLatin1(line.trimmed());
        }
        QCOMPARE(Captions(), expected);
        QCOMPARE(TrayGroup(0)->title(), expected.first());
    }

    void theGroupCaptionsCountTheFavoritesWithNewFiles()
    {
        WriteGroup(u"Music"_s, {Fav(u"Home"_s, u"Music"_s, u"12"_s), Fav(u"Work"_s, u"Music"_s),
                                Fav(u"Play"_s, u"Music"_s, u"1"_s)});
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s, u"0"_s)});
        f.Start();
        QCOMPARE(Captions(), (QStringList{u"Documents"_s, u"Music (2)"_s, u"Video"_s, u"Others"_s}));

        // Within a second of a change.
        View(u"Music"_s).Item(0).SetNewCount(u"0"_s);
        View(u"Video"_s).Item(0).SetNewCount(u"5"_s);
        QTRY_COMPARE_WITH_TIMEOUT(Captions(),
                                  (QStringList{u"Documents"_s, u"Music (1)"_s, u"Video (1)"_s, u"Others"_s}), 2500);
    }

    void clearHistoryEmptiesTheTreeAndDeletesTheFile()
    {
        TreeNodes history(1);
        history[0].text = u"2026-01-02 10:00:00 - [Every day]"_s;
        history[0].children.push_back({u"\"Home\" is not changed"_s, {}});
        f.WriteDataFile(u"ostrilo.log"_s, FormatTreeText(history));
        f.Start();
        auto* tree = f.Find<QTreeWidget>(u"historyTree"_s);
        QCOMPARE(tree->topLevelItemCount(), 1);
        f.Find<QAction>(u"clearHistoryAction"_s)->trigger();
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(f.state->History.empty());
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.log"_s)));
        QVERIFY(Seams::Testing::Messages().isEmpty());
        // Again, without a file: only the tree.
        f.Find<QAction>(u"clearHistoryAction"_s)->trigger();
        QVERIFY(Seams::Testing::Messages().isEmpty());
    }

    void aClickOnTheAlertShowsTheAlertedGroup()
    {
        WriteGroup(u"Video"_s, {Fav(u"Films"_s, u"Video"_s, u"2"_s)});
        MainWindow& form = f.Start(true);
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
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
        QCOMPARE(form.Checks().Alert()->PopUps().size(), 1);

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
        QTRY_VERIFY_WITH_TIMEOUT(form.Checks().Alert()->PopUps().isEmpty(), 5000);
    }

    void aDueTaskChecksItsFavoritesAndTheWindowShowsWhatItFound()
    {
        Favorite watched = Favorite::Make(u"Reports"_s, u"\\\\198.18.0.2\\Public\\"_s, u"Music"_s, u"Every 15 min"_s,
                                          u"0"_s, u"*"_s, DateTimeToText(QDateTime::currentDateTime().addSecs(-3600)));
        WriteGroup(u"Music"_s, {watched, Fav(u"Idle"_s, u"Music"_s)});
        f.services = CheckFakes();
        MainWindow& form = f.Start(true);
        form.Checks().Alert()->SetBackend(DesktopAlert::Backend::PopUp);
        ClickGroup(1);
        TTask* task = f.state->Tasks.FindByName(u"Every 15 min"_s);
        QVERIFY(task);
        task->NextCheck = DateTimeToText(QDateTime::currentDateTime().addSecs(-5));

        QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItem(0)->text(1), u"1"_s, 5000);
        QTRY_VERIFY(!form.Checks().TaskScheduler()->IsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(Captions().at(1), u"Music (1)"_s, 2500);
        QCOMPARE(List()->topLevelItem(1)->text(1), u"0"_s);
        QCOMPARE(StoredGroup(u"Music"_s).at(0).NewCount(), u"1"_s);
        auto* history = f.Find<QTreeWidget>(u"historyTree"_s);
        QCOMPARE(history->topLevelItemCount(), 1);
        QVERIFY(history->topLevelItem(0)->text(0).endsWith(u" - [Every 15 min]"_s));
        QCOMPARE(f.state->LastAlertGroup, 1);
        QCOMPARE(Seams::Testing::SoundsPlayed(), 1);
        QCOMPARE(form.Checks().Alert()->PopUps().size(), 1);
        QCOMPARE(form.Checks().Alert()->PopUps().first()->findChild<QLabel*>(u"AlertMessage"_s)->text(),
                 u"\"Reports\" has been changed!"_s);
        QVERIFY(QFile::exists(NewFilePath(f.DataDir(), u"Reports"_s)));
    }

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
        auto u16 = [&](int at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
        auto u32 = [&](int at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
        QCOMPARE(u16(20), 1); // PCM
        QCOMPARE(u16(22), 1); // mono
        QCOMPARE(u32(24), 11025u);
        QCOMPARE(u16(34), 16);
        QCOMPARE(bytes.mid(36, 4), "data"_ba);
        QCOMPARE(u32(40), 12464u);
        QCOMPARE(bytes.size(), 44 + 12464);
        // Each request plays it, also while it may still be playing.
        QCOMPARE(Seams::Testing::SoundsPlayed(), 0);
        form.PlayNoticeSound();
        form.PlayNoticeSound();
        QCOMPARE(Seams::Testing::SoundsPlayed(), 2);
    }
};

QTEST_MAIN(FavoritesTest)
#include "favorites_test.moc"
