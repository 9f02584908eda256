// The range list of the Scanner tab and the Range boxes of the two Find pages. Nothing here reaches the network:
// the local address comes from a fake.
#include "discovery/hostnetwork.h"
#include "discovery/shareaccess.h"
#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

// Collects the text of each entry in index order, so a whole box can be compared with one
// QStringList; an empty box gives an empty list.
QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Same as above for the range list: row texts in display order, empty for an empty list.
QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Builds the bytes the range file must hold. Each line is converted to Latin-1 and ends in CR LF,
// so two ranges give two CR LF-ended lines. An empty list gives an empty array, which is what the
// tests expect once every range is deleted.
QByteArray FileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

} // namespace

class ScannerRangesTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;

    // The four fake services are assigned before f.Start(), so the window starts with them. The
    // default local address decides the default range that the empty-list tests expect in both
    // boxes and in the editors.
    MainWindow& Start(const QString& local = u"192.168.1.33"_s)
    {
        // Knows only its own address; never answers.
        auto network = std::make_shared<testsupport::FakeNetwork>();
        network->SetLocalAddress(local);
        f.services = {network, std::make_shared<testsupport::FakeShares>(), std::make_shared<testsupport::FakeFtp>(),
                      std::make_shared<testsupport::FakeMailer>()};
        return f.Start();
    }
    // Clicks the named button with the left mouse button, so the action runs through the button's
    // click signal as a user's click would.
    void Click(const QString& name) const { QTest::mouseClick(f.Find<QAbstractButton>(name), Qt::LeftButton); }
    // The Scanner tab through its menu item, as the user reaches it.
    void ShowScannerTab() const { f.form->findChild<QAction*>(u"scannerAction"_s)->trigger(); }
    // Widgets are looked up by object name each time they are needed rather than kept in fields.
    QListWidget* List() const { return f.Find<QListWidget>(u"ListIP"_s); }
    QLineEdit* From() const { return f.Find<QLineEdit>(u"rangeFromEdit"_s); }
    QLineEdit* To() const { return f.Find<QLineEdit>(u"rangeToEdit"_s); }
    QComboBox* FoldersBox() const { return f.Find<QComboBox>(u"folderRangeChoice"_s); }
    QComboBox* FilesBox() const { return f.Find<QComboBox>(u"fileRangeChoice"_s); }
    // The stored range file as raw bytes, compared with FileBytes output to check exactly what was
    // written.
    QByteArray RangeFile() const { return f.ReadDataFile(u"ostrilo.rng"_s); }
    // Replaces the text key by key: select all, delete, then type. The editor therefore filters
    // every keystroke as it would a user's, which the address cases below rely on.
    void Type(QLineEdit* editor, const QString& text) const
    {
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    }
    // Clicks the centre of the row's rectangle inside the viewport, then checks that the row
    // became current. A click that misses the row fails here, before any button is pressed.
    void Select(int row) const
    {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        QCOMPARE(list->currentRow(), row);
    }

private Q_SLOTS:
    // Qt Test calls init before each test function and cleanup after it, so every test starts with
    // a freshly set up fixture.
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // Two rows: an empty range file and no range file at all must both behave as an empty list.
    void emptyListOffersTheLocalNetworkInBothBoxesOnly_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("empty file") << true;
        QTest::newRow("no file") << false;
    }
    void emptyListOffersTheLocalNetworkInBothBoxesOnly()
    {
        QFETCH(bool, fileExists);
        // The file is written only for the empty-file row. The checks below then show that the
        // window neither creates the file nor fills it with the default range.
        if (fileExists)
            f.WriteDataFile(u"ostrilo.rng"_s, {});
        Start();
        Click(u"findFoldersItem"_s);
        QCOMPARE(Items(FoldersBox()), QStringList{u"192.168.1.1-192.168.1.254"_s});
        QCOMPARE(FoldersBox()->currentText(), u"192.168.1.1-192.168.1.254"_s);
        Click(u"findFilesItem"_s);
        QCOMPARE(Items(FilesBox()), QStringList{u"192.168.1.1-192.168.1.254"_s});
        QCOMPARE(QFile::exists(f.DataFile(u"ostrilo.rng"_s)), fileExists);
        QCOMPARE(RangeFile(), QByteArray());

        // The editors of the Scanner tab take the same network.
        ShowScannerTab();
        QCOMPARE(From()->text(), u"192.168.1.1"_s);
        QCOMPARE(To()->text(), u"192.168.1.254"_s);
        QCOMPARE(List()->count(), 0);
    }

    // Ranges are stored one per line. The list and both Find boxes show them in file order, and
    // the folder box chooses the first.
    void storedRangesAreShownAndOfferedFirstToLast()
    {
        const QStringList stored = {u"10.0.0.1-10.0.0.20"_s, u"172.16.0.1-172.16.0.9"_s};
        f.WriteDataFile(u"ostrilo.rng"_s, FileBytes(stored));
        Start();
        ShowScannerTab();
        QCOMPARE(Items(List()), stored);
        // A list with ranges leaves the editors' own defaults.
        QCOMPARE(From()->text(), u"192.168.0.1"_s);
        QCOMPARE(To()->text(), u"192.168.0.254"_s);
        Click(u"findFoldersItem"_s);
        QCOMPARE(Items(FoldersBox()), stored);
        QCOMPARE(FoldersBox()->currentIndex(), 0);
        Click(u"findFilesItem"_s);
        QCOMPARE(Items(FilesBox()), stored);
    }

    // Each step edits through the buttons; the list and the file always agree.
    void addUpDownDeleteKeepListAndFileEqual()
    {
        Start();
        ShowScannerTab();
        // Each step pairs an action with the whole list expected after it. The loop checks that
        // list against both the widget and the file.
        struct Step
        {
            const char* what;
            std::function<void()> act;
            QStringList expected;
        };
        const QString a = u"10.0.0.20-10.0.0.10"_s; // inverted: stored as it stands
        const QString b = u"10.0.0.1-10.0.0.9"_s;
        const QString c = u"10.0.1.1-10.0.1.254"_s;
        // Returns an action rather than running it, so the steps table can be built before
        // anything is clicked. The action types both ends into the editors, then presses Add.
        auto add = [this](const QString& from, const QString& to) {
            return [=, this] {
                Type(From(), from);
                Type(To(), to);
                Click(u"addRangeButton"_s);
            };
        };
        // Returns an action that selects the row and clicks the button. The row and button name
        // are captured by value when the table is built.
        auto on = [this](int row, const QString& button) {
            return [=, this] {
                Select(row);
                Click(button);
            };
        };
        // Trace: a, then b, then b again, gives a, b, b. Deleting row 1 leaves a, b, and adding c
        // gives a, b, c. Up on row 2 swaps it with row 1, giving a, c, b. Up on the first row and
        // down on the last change nothing. Down on row 0 gives c, a, b. Three deletes of row 0
        // empty the list.
        const Step steps[] = {
            {"add inverted", add(u"10.0.0.20"_s, u"10.0.0.10"_s), {a}},
            {"add", add(u"10.0.0.1"_s, u"10.0.0.9"_s), {a, b}},
            {"add duplicate", add(u"10.0.0.1"_s, u"10.0.0.9"_s), {a, b, b}},
            {"delete middle", on(1, u"deleteRangeButton"_s), {a, b}},
            {"add", add(u"10.0.1.1"_s, u"10.0.1.254"_s), {a, b, c}},
            {"up", on(2, u"rangeUpButton"_s), {a, c, b}},
            {"first up", on(0, u"rangeUpButton"_s), {a, c, b}},
            {"down", on(0, u"rangeDownButton"_s), {c, a, b}},
            {"last down", on(2, u"rangeDownButton"_s), {c, a, b}},
            {"delete first", on(0, u"deleteRangeButton"_s), {a, b}},
            {"delete", on(0, u"deleteRangeButton"_s), {b}},
            {"delete last remaining", on(0, u"deleteRangeButton"_s), {}},
        };
        // After every step, both the widget and the file must equal the expected list; step.what
        // names the step that failed.
        for (const Step& step : steps) {
            step.act();
            QVERIFY2(Items(List()) == step.expected, step.what);
            QVERIFY2(RangeFile() == FileBytes(step.expected), step.what);
        }
        // The moved range stays selected, so it can be moved again.
        Type(From(), u"10.0.2.1"_s);
        // The To editor still holds its last typed address, so two identical ranges are added. Row
        // 1 is then moved up and must end as the current row 0.
        Click(u"addRangeButton"_s);
        Click(u"addRangeButton"_s);
        Select(1);
        Click(u"rangeUpButton"_s);
        QCOMPARE(List()->currentRow(), 0);

        // An empty list offers the default range again, and the file stays empty.
        on(0, u"deleteRangeButton"_s)();
        on(0, u"deleteRangeButton"_s)();
        QCOMPARE(RangeFile(), QByteArray());
        Click(u"findFoldersItem"_s);
        QCOMPARE(Items(FoldersBox()), QStringList{u"192.168.1.1-192.168.1.254"_s});
    }

    // With no current row, the up, down and delete buttons must each leave the list and the file
    // exactly as stored.
    void upDownDeleteWithoutSelectionDoNothing()
    {
        const QStringList stored = {u"10.0.0.1-10.0.0.2"_s, u"10.0.0.3-10.0.0.4"_s};
        f.WriteDataFile(u"ostrilo.rng"_s, FileBytes(stored));
        Start();
        ShowScannerTab();
        // Clears any current row that loading the list may have set.
        List()->setCurrentRow(-1);
        for (const QString& button : {u"rangeUpButton"_s, u"rangeDownButton"_s, u"deleteRangeButton"_s}) {
            Click(button);
            QCOMPARE(Items(List()), stored);
        }
        QCOMPARE(RangeFile(), FileBytes(stored));
    }

    void addressEditorsTakeOnlyAddresses()
    {
        Start();
        ShowScannerTab();
        // typed is what the keys send, shown is what the editor keeps, and complete says whether
        // Add is enabled for that text.
        struct Case
        {
            QString typed;
            QString shown;
            bool complete;
        };
        // Worked cases: the x in the second case is dropped, leaving a complete address. Three
        // parts leave Add off. A first part of 300 is kept as typed but leaves Add off. In the
        // last case the fourth dot is refused, so the 1 and 5 join into a last part of 15.
        const Case cases[] = {
            {u"10.0.0.7"_s, u"10.0.0.7"_s, true},    {u"10.0.x0.7"_s, u"10.0.0.7"_s, true}, // a letter is refused
            {u"10.0.0"_s, u"10.0.0"_s, false},       {u"300.0.0.1"_s, u"300.0.0.1"_s, false},
            {u"10.0.0.1.5"_s, u"10.0.0.15"_s, true}, // no fifth part
        };
        for (const Case& c : cases) {
            Type(From(), c.typed);
            QCOMPARE(From()->text(), c.shown);
            QCOMPARE(f.Find<QPushButton>(u"addRangeButton"_s)->isEnabled(), c.complete);
        }
        // Leading zeros are decimal, and stored without them.
        Type(From(), u"010.000.000.001"_s);
        Type(To(), u"10.0.0.9"_s);
        Click(u"addRangeButton"_s);
        QCOMPARE(Items(List()), QStringList{u"10.0.0.1-10.0.0.9"_s});
    }

    // Adding a range refreshes both Find boxes with the new list while each box keeps its chosen
    // entry. Deleting the folder box's chosen entry moves that box to the first range.
    void boxesFollowAnEditOfTheList()
    {
        const QStringList stored = {u"10.0.0.1-10.0.0.2"_s, u"10.0.0.3-10.0.0.4"_s};
        f.WriteDataFile(u"ostrilo.rng"_s, FileBytes(stored));
        Start();
        // Both Find pages are opened first, so their boxes are filled before the list is edited.
        Click(u"findFoldersItem"_s);
        Click(u"findFilesItem"_s);
        // Only the folder box moves to the second range; the file box stays on the first.
        FoldersBox()->setCurrentIndex(1);
        ShowScannerTab();
        Type(From(), u"10.0.9.1"_s);
        Type(To(), u"10.0.9.5"_s);
        Click(u"addRangeButton"_s);
        const QStringList now = stored + QStringList{u"10.0.9.1-10.0.9.5"_s};
        QCOMPARE(Items(FoldersBox()), now);
        QCOMPARE(Items(FilesBox()), now);
        // The chosen range stays chosen while it exists.
        QCOMPARE(FoldersBox()->currentText(), stored.at(1));
        QCOMPARE(FilesBox()->currentText(), stored.at(0));
        // Row 1 is the range chosen in the folder box; once it is deleted, that box falls back to
        // the first range.
        Select(1);
        Click(u"deleteRangeButton"_s);
        QCOMPARE(FoldersBox()->currentText(), stored.at(0));
    }
};

// Creates the application object and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ScannerRangesTest)
#include "scannerranges_test.moc"
