// The Found page: opening found files and their folders, and "Save to disk" with its copies, progress windows and
// messages. Against share and FTP fakes in the process, and against srv1 on the test network.
#include "../integration/testnet.h"
#include "discovery/addresses.h"
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "ui/copying.h"
#include "windowfixture.h"
#include "workfakes.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace Qt::StringLiterals;
using namespace workfakes;
using testsupport::FakeFtp;
using testsupport::FakeMailer;
using testsupport::FakeNetwork;
using testsupport::FakeShares;

namespace {

// kHost is the fake host that answers; kDeadHost is never made to answer; kDir is a folder on
// kHost's Public share, written with a trailing backslash.
const QString kHost = u"198.18.0.2"_s;
const QString kDeadHost = u"198.18.0.50"_s;
const QString kDir = u"\\\\198.18.0.2\\Public\\dir\\"_s;

// Returns "<missing>" for a file that cannot be opened, so a failed comparison shows that the file
// was absent.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The Found list is filled directly by Fill rather than by a search. Each test saves into its own
// temporary folder.
class FoundTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;
    // Kept so that cleanup can open its read gate.
    std::shared_ptr<FakeShares> shares;
    // Made fresh in init as the target of saves, and removed with the test.
    std::unique_ptr<QTemporaryDir> target;
    // Folders created on the test servers, removed recursively in cleanup.
    QStringList serverDirs;

    QListWidget* List() const { return f.Find<QListWidget>(u"ListFound"_s); }
    // With no name this gives the folder path with a trailing slash.
    QString Target(const QString& name = {}) const { return target->path() + u'/' + name; }
    QStringList TargetFiles() const
    {
        // Files only, hidden ones included, sorted by name: the exact contents of the target
        // folder.
        return QDir(target->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The window on fakes: the listed hosts answer, the share holds `files` in kDir, read 4 bytes at a time, so a
    // copy takes several reads. No mail goes out.
    void StartOnFakes(const QHash<QString, QByteArray>& files, const QStringList& alive = {kHost})
    {
        auto network = std::make_shared<FakeNetwork>();
        network->Answers(alive).SetLocalAddress(u"198.18.0.1"_s);
        shares = std::make_shared<FakeShares>();
        // Four bytes per read, so "the report" (10 bytes) takes three reads.
        shares->Folder(kDir).ReadBlock(4);
        // Each file is keyed by its full UNC path.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            shares->File(it.key(), it.value());
        auto mailer = std::make_shared<FakeMailer>();
        // The fake mailer cannot connect.
        mailer->CannotConnect();
        f.services = {network, shares, std::make_shared<FakeFtp>(), mailer};
        MainWindow& form = f.Start();
        // The checks timer is stopped right after start.
        form.Checks().Timer()->stop();
    }
    // The entries on the list, `selected` of them selected, `focused` the current one.
    void Fill(const QStringList& entries, const QList<int>& selected, int focused)
    {
        QListWidget* list = List();
        list->clear();
        list->addItems(entries);
        // NoUpdate makes the row current without selecting it, so the selection comes only from
        // `selected`.
        list->setCurrentRow(focused, QItemSelectionModel::NoUpdate);
        list->clearSelection();
        for (int i : selected)
            list->item(i)->setSelected(true);
    }
    // "Save to disk", waited for to its end.
    void Save()
    {
        // The spy is made before the trigger, so a copy that ends at once is not missed.
        QSignalSpy finished(&f.form->Copier(), &FileCopier::saveFinished);
        f.Find<QAction>(u"saveFoundFileAction"_s)->trigger();
        QVERIFY(finished.wait(30000));
        // No copy may still be running once saveFinished has arrived.
        QCOMPARE(f.form->Copier().Running(), 0);
    }

private Q_SLOTS:
    void init()
    {
        f.SetUp();
        target = std::make_unique<QTemporaryDir>();
        // A temporary folder that fails to be created stops the test here.
        QVERIFY(target->isValid());
    }
    void cleanup()
    {
        // A copy still held would keep the window from closing.
        if (shares)
            shares->ReadGate().Open();
        // Taken down before the server folders are removed.
        f.Down();
        shares.reset();
        for (const QString& dir : std::as_const(serverDirs))
            QDir(dir).removeRecursively();
        serverDirs.clear();
    }

    void theFolderOfAnEntryIsOpened_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("url");
        // A share entry opens its folder as an smb URL. An FTP entry opens its folder with
        // "anonymous" as the user.
        QTest::newRow("share") << kDir + u"file.txt"_s << u"smb://198.18.0.2/Public/dir/"_s;
        QTest::newRow("ftp") << u"ftp://198.18.0.2/dir/sub/file.txt"_s << u"ftp://anonymous@198.18.0.2/dir/sub/"_s;
    }
    void theFolderOfAnEntryIsOpened()
    {
        QFETCH(QString, entry);
        QFETCH(QString, url);
        StartOnFakes({{kDir + u"file.txt"_s, "x"}});
        Fill({entry}, {0}, 0);
        QSignalSpy opened(&f.form->Opener(), &ResourceOpener::Finished);
        f.Find<QAction>(u"openFoundFolderAction"_s)->trigger();
        QVERIFY(opened.wait(10000));
        QCOMPARE(Seams::Testing::OpenedUrls(), QList<QUrl>{QUrl(url)});
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());
    }

    void aDoubleClickOpensTheFile()
    {
        StartOnFakes({{kDir + u"file.txt"_s, "x"}});
        Fill({kDir + u"other.txt"_s, kDir + u"file.txt"_s}, {1}, 1);
        // Shows the Found page, so the clicks reach a visible list.
        f.form->Navigator().Stack()->setCurrentWidget(f.Find<QWidget>(u"Found"_s));
        QSignalSpy opened(&f.form->Opener(), &ResourceOpener::Finished);
        QListWidget* list = List();
        const QPoint at = list->visualItemRect(list->item(1)).center();
        // A click and then a double-click, as a user does. Only the file URL is opened.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(opened.wait(10000));
        QCOMPARE(Seams::Testing::OpenedUrls(), QList<QUrl>{QUrl(u"smb://198.18.0.2/Public/dir/file.txt"_s)});
    }

    void oneShareFileIsCopiedWithoutAMessage()
    {
        StartOnFakes({{kDir + u"report.doc"_s, "the report"}});
        // The old file is longer than the new content, so a plain in-place overwrite would leave
        // its tail behind.
        QVERIFY(WriteFile(Target(u"saved.doc"_s), "older content, longer than the new one"));
        Fill({kDir + u"report.doc"_s}, {0}, 0);
        Seams::Testing::SetNextPath(Target(u"saved.doc"_s));
        Save();
        QCOMPARE(ReadFile(Target(u"saved.doc"_s)), "the report"_ba);
        // The copy leaves no other file beside it.
        QCOMPARE(TargetFiles(), QStringList{u"saved.doc"_s});
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());
    }

    void threeShareFilesGoIntoOneFolderAndATakenNameGetsANewOne()
    {
        // sub\c sits in a subfolder and is saved under its last name, "c".
        StartOnFakes({{kDir + u"a.txt"_s, "A"}, {kDir + u"b.txt"_s, "B"}, {kDir + u"sub\\c"_s, "C"}});
        // b.txt already exists, so b's copy becomes "b (2).txt" and the user's file is kept.
        QVERIFY(WriteFile(Target(u"b.txt"_s), "mine"));
        Fill({kDir + u"a.txt"_s, kDir + u"b.txt"_s, kDir + u"sub\\c"_s}, {0, 1, 2}, 1);
        // With several files selected, the chosen path is the folder for all of them.
        Seams::Testing::SetNextPath(target->path());
        Save();
        QCOMPARE(TargetFiles(), (QStringList{u"a.txt"_s, u"b (2).txt"_s, u"b.txt"_s, u"c"_s}));
        QCOMPARE(ReadFile(Target(u"a.txt"_s)), "A"_ba);
        QCOMPARE(ReadFile(Target(u"b (2).txt"_s)), "B"_ba);
        QCOMPARE(ReadFile(Target(u"b.txt"_s)), "mine"_ba);
        QCOMPARE(ReadFile(Target(u"c"_s)), "C"_ba);
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());
    }

    void freeNamesCountUpBeforeTheExtension_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen");
        // Worked cases: with a.txt and a (2).txt present, the result is a (3).txt. Only the last
        // dot counts, so a.tar.gz becomes a.tar (2).gz. A leading dot is not an extension, so
        // .profile becomes .profile (2).
        QTest::newRow("free") << QStringList{} << u"a.txt"_s << u"a.txt"_s;
        QTest::newRow("taken twice") << QStringList{u"a.txt"_s, u"a (2).txt"_s} << u"a.txt"_s << u"a (3).txt"_s;
        QTest::newRow("last dot") << QStringList{u"a.tar.gz"_s} << u"a.tar.gz"_s << u"a.tar (2).gz"_s;
        QTest::newRow("no extension") << QStringList{u"README"_s} << u"README"_s << u"README (2)"_s;
        QTest::newRow("leading dot") << QStringList{u".profile"_s} << u".profile"_s << u".profile (2)"_s;
    }
    void freeNamesCountUpBeforeTheExtension()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        for (const QString& file : present)
            QVERIFY(WriteFile(Target(file), "x"));
        // Calls FreeTargetName directly, without a window.
        QCOMPARE(FreeTargetName(target->path(), name), Target(chosen));
    }

    void aNameThatWouldLeaveTheFolderIsNotCopied()
    {
        // An entry whose last name is "..".
        StartOnFakes({{kDir + u"a.txt"_s, "A"}, {kDir + u".."_s, "escape"}});
        Fill({kDir + u"a.txt"_s, kDir + u".."_s}, {0, 1}, 0);
        // The target is the subfolder "inner", so a copy that escaped one level would land in the
        // test's folder, which must stay empty.
        Seams::Testing::SetNextPath(target->path() + u"/inner"_s);
        QVERIFY(QDir(target->path()).mkdir(u"inner"_s));
        Save();
        QCOMPARE(QDir(Target(u"inner"_s)).entryList(QDir::Files), QStringList{u"a.txt"_s});
        QCOMPARE(TargetFiles(), QStringList{});
        const QStringList messages = Seams::Testing::MessageTexts();
        QCOMPARE(messages.size(), 1);
        // One "Copy Failed" message naming the refused entry, while a.txt is still copied.
        QVERIFY2(messages.at(0).startsWith(u"Copy Failed\n"_s) && messages.at(0).contains(kDir + u".."_s),
                 qPrintable(messages.at(0)));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        // A dead host alone, a dead host before a live entry, and a file the share does not hold.
        QTest::newRow("dead host") << QStringList{u"\\\\198.18.0.50\\Public\\a.txt"_s}
                                   << u"Server \"198.18.0.50\" does not respond!"_s;
        // With a dead host among several, only the host message appears and nothing is copied, not
        // even kDir's a.txt.
        QTest::newRow("dead host, several") << QStringList{u"\\\\198.18.0.50\\Public\\a.txt"_s, kDir + u"a.txt"_s}
                                            << u"Server \"198.18.0.50\" does not respond!"_s;
        QTest::newRow("vanished share file") << QStringList{kDir + u"gone.txt"_s} << u"File is not accessible"_s;
    }
    void failuresAreReported()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        StartOnFakes({{kDir + u"a.txt"_s, "A"}});
        QList<int> all;
        for (int i = 0; i < entries.size(); ++i)
            all << i;
        Fill(entries, all, 0);
        // A dialog would take this; none may open.
        Seams::Testing::SetNextPath(Target(u"chosen"_s));
        Save();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{message});
        QCOMPARE(TargetFiles(), QStringList{});
        // The queued path is still unused afterwards, so no dialog asked for it.
        QCOMPARE(Seams::GetSaveFileName(nullptr, {}, {}), Target(u"chosen"_s));
    }

    void aShareCopyThatFailsShowsCopyFailedAndLeavesNothing()
    {
        // Twelve bytes at four per read.
        StartOnFakes({{kDir + u"a.txt"_s, "AAAAAAAAAAAA"}});
        // The second block never comes: the read fails midway.
        shares->ReadsFailAfter(4);
        Fill({kDir + u"a.txt"_s}, {0}, 0);
        Seams::Testing::SetNextPath(Target(u"a.txt"_s));
        Save();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"Copy Failed"_s});
        // The partly written file is removed, so the target folder stays empty.
        QCOMPARE(TargetFiles(), QStringList{});
    }

    void aCancelledCopyLeavesNothingAndNoMessage()
    {
        StartOnFakes({{kDir + u"a.txt"_s, "AAAAAAAAAAAA"}});
        // The copy pauses after its first four-byte block.
        shares->HoldsReadsAt(4);
        // The chosen path is this existing file, so a cancelled copy must leave "kept" as it is.
        QVERIFY(WriteFile(Target(u"a.txt"_s), "kept"));
        Fill({kDir + u"a.txt"_s}, {0}, 0);
        Seams::Testing::SetNextPath(Target(u"a.txt"_s));
        QPointer<CopyProgressDialog> dialog;
        // copyStarted hands over the progress window. The QPointer becomes null when that window
        // is deleted, which the last check waits for.
        connect(&f.form->Copier(), &FileCopier::copyStarted, this, [&](CopyProgressDialog* d) { dialog = d; });
        QSignalSpy finished(&f.form->Copier(), &FileCopier::saveFinished);
        f.Find<QAction>(u"saveFoundFileAction"_s)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(dialog, 10000);
        // The copy has written one block and waits for the next; the window is up by now.
        QTRY_VERIFY_WITH_TIMEOUT(shares->ReadGate().Reached(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->isVisible(), 5000);
        // Cancel is pressed while the read is held; the gate then opens so the worker can end.
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        shares->ReadGate().Open();
        QVERIFY(finished.wait(10000));
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());
        // Only the old file remains, unchanged, and a cancel brings no message.
        QCOMPARE(TargetFiles(), QStringList{u"a.txt"_s});
        QCOMPARE(ReadFile(Target(u"a.txt"_s)), "kept"_ba);
        QTRY_VERIFY(!dialog);
    }

    // On the test network: srv1's share Public and its FTP server.

    void onTheTestNetworkShareFilesAreCopied()
    {
        // Skips, giving the reason the test network is unavailable.
        if (const QString why = testnet::WhyUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString tag = testnet::ScratchName(u"found"_s);
        // Public's folder on disk, listed for removal in cleanup.
        const QString dir = testnet::ShareDir(u"Public"_s) + u'/' + tag;
        serverDirs << dir;
        for (const char* name : {"one.txt", "two.txt", "three.txt"})
            QVERIFY(WriteServerFile(dir + u'/' + QString::fromLatin1(name), QByteArray("content of ") + name));
        // The same folder as the client sees it, as a UNC path.
        const QString unc = u"\\\\"_s + testnet::kSrv1Address + u"\\Public\\"_s + tag + u'\\';
        f.Start();
        f.form->Checks().Timer()->stop();

        // One file through the save dialog.
        Fill({unc + u"one.txt"_s}, {0}, 0);
        Seams::Testing::SetNextPath(Target(u"first.txt"_s));
        Save();
        QCOMPARE(ReadFile(Target(u"first.txt"_s)), "content of one.txt"_ba);
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // Three into one folder, where "two.txt" is taken.
        QVERIFY(WriteFile(Target(u"two.txt"_s), "mine"));
        // Three files are selected and "two.txt" is taken, so b's rule applies: "two (2).txt".
        Fill({unc + u"one.txt"_s, unc + u"two.txt"_s, unc + u"three.txt"_s}, {0, 1, 2}, 0);
        Seams::Testing::SetNextPath(target->path());
        Save();
        // first.txt from the first save is still there.
        QCOMPARE(TargetFiles(),
                 (QStringList{u"first.txt"_s, u"one.txt"_s, u"three.txt"_s, u"two (2).txt"_s, u"two.txt"_s}));
        QCOMPARE(ReadFile(Target(u"two (2).txt"_s)), "content of two.txt"_ba);
        QCOMPARE(ReadFile(Target(u"two.txt"_s)), "mine"_ba);
        QVERIFY(Seams::Testing::MessageTexts().isEmpty());

        // A file removed since it was found, and a host that does not answer.
        QVERIFY(QFile::remove(dir + u"/three.txt"_s));
        Fill({unc + u"three.txt"_s}, {0}, 0);
        // No path is queued for this save or the next; the two messages below come in order.
        Save();
        Fill({u"\\\\"_s + testnet::kDeadOnLinkAddress + u"\\Public\\a.txt"_s}, {0}, 0);
        Save();
        QCOMPARE(Seams::Testing::MessageTexts(),
                 (QStringList{u"File is not accessible"_s,
                              u"Server \""_s + testnet::kDeadOnLinkAddress + u"\" does not respond!"_s}));
    }

    void onTheTestNetworkFtpFilesAreDownloadedAndACancelledOneLeavesNothing()
    {
        if (const QString why = testnet::WhyUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString tag = testnet::ScratchName(u"foundftp"_s);
        const QString dir = testnet::FtpAnonymousHome(1) + u"/pub/"_s + tag;
        serverDirs << dir;
        // Large enough that a download takes many blocks after its cancel was asked for.
        const QByteArray big(32 * 1024 * 1024, 'b');
        QVERIFY(WriteServerFile(dir + u"/big.bin"_s, big));
        QVERIFY(WriteServerFile(dir + u"/small.txt"_s, "small file"));
        const QString url = u"ftp://"_s + testnet::kSrv1Address + u"/pub/"_s + tag + u'/';
        f.Start();
        f.form->Checks().Timer()->stop();

        // One file.
        Fill({url + u"small.txt"_s}, {0}, 0);
        Seams::Testing::SetNextPath(Target(u"one.txt"_s));
        Save();
        QCOMPARE(ReadFile(Target(u"one.txt"_s)), "small file"_ba);
        // Unlike share copies, an FTP download reports success in a message.
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"File has been successfully copied"_s});
        Seams::Testing::Clear();

        // Two files: the first download is cancelled through its window as soon as it starts.
        int started = 0;
        connect(&f.form->Copier(), &FileCopier::copyStarted, this, [&started](CopyProgressDialog* dialog) {
            if (++started == 1)
                dialog->CancelButton()->click();
        });
        Fill({url + u"big.bin"_s, url + u"small.txt"_s}, {0, 1}, 0);
        // One path is queued per file, in list order. The cancelled big.bin leaves no file behind.
        Seams::Testing::SetNextPath(Target(u"big.bin"_s));
        Seams::Testing::SetNextPath(Target(u"two.txt"_s));
        Save();
        QCOMPARE(TargetFiles(), (QStringList{u"one.txt"_s, u"two.txt"_s}));
        QCOMPARE(ReadFile(Target(u"two.txt"_s)), "small file"_ba);
        // Only small.txt brings a success message; the cancel brings none.
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"File has been successfully copied"_s});
        Seams::Testing::Clear();

        // A file that is gone: the test fetch fails.
        Fill({url + u"gone.txt"_s}, {0}, 0);
        // Downloading a missing file ends with "File not found".
        Save();
        QCOMPARE(Seams::Testing::MessageTexts(), QStringList{u"File not found"_s});
    }
};

// Runs the Found page tests as their own test executable.
QTEST_MAIN(FoundTest)
#include "found_test.moc"
