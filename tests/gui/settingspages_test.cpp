/*
 * Drives the Options and Scanner pages of the main window with real clicks and key presses. Each
 * test checks both the live settings in f.state and the files the pages write. Every test starts
 * from a fresh fixture: init calls SetUp, the test calls f.Start, and widgets are found by object
 * name. Edits change f.state->settings at once, while only the Apply buttons write the options,
 * scanner, SMB login and autostart files. A failing Apply is recorded as a critical message in
 * Seams::Testing::Messages.
 */
#include "app/autostart.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

class SettingsPagesTest : public QObject
{
    Q_OBJECT

private:
    WindowFixture f;

    // The entry path is derived from the fixture's config home, and the tests check that path.
    QString AutostartEntry() const { return AutostartEntryPath(f.ConfigHome()); }

    // A click on the box itself (a check box toggles only where its box and caption are).
    void Toggle(const QString& name) const
    {
        auto* box = f.Find<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // Clears the field, then types key by key, so each key passes the field's input filter and
    // edit signals as a user's would.
    void Type(const QString& edit, const QString& text) const
    {
        auto* field = f.Find<QLineEdit>(edit);
        field->clear();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void init() { f.SetUp(); }
    void cleanup() { f.Down(); }

    // Only three values are set; the rest keep the Settings defaults. That is why the message box
    // stays checked and the port shows 25. The password field must hide its text.
    void theOptionsShowTheLoadedFile()
    {
        Settings stored;
        stored.HistoryMaximum = u"120"_s;
        stored.NotifySound = false;
        stored.SmtpPassword = u"s3cret"_s;
        f.WriteDataFile(u"ostrilo.lv"_s, FormatOptions(stored));
        f.Start();
        QCOMPARE(f.Find<QLineEdit>(u"maxEntriesEdit"_s)->text(), u"120"_s);
        QVERIFY(!f.Find<QCheckBox>(u"soundCheck"_s)->isChecked());
        QVERIFY(f.Find<QCheckBox>(u"messageBoxCheck"_s)->isChecked());
        QCOMPARE(f.Find<QLineEdit>(u"smtpPortEdit"_s)->text(), u"25"_s);
        QCOMPARE(f.Find<QLineEdit>(u"smtpPasswordEdit"_s)->text(), u"s3cret"_s);
        QCOMPARE(f.Find<QLineEdit>(u"smtpPasswordEdit"_s)->echoMode(), QLineEdit::Password);
    }

    // Each widget edit must update f.state->settings immediately, with no Apply.
    void everyEditChangesTheLiveSettingsAtOnce()
    {
        f.Start();
        Toggle(u"soundCheck"_s);
        QVERIFY(!f.state->settings.NotifySound);
        Type(u"smtpServerEdit"_s, u"mail.example.org"_s);
        QCOMPARE(f.state->settings.SmtpServer, u"mail.example.org"_s);
        Type(u"ftpUserEdit"_s, u"bob"_s);
        QCOMPARE(f.state->settings.FtpUser, u"bob"_s);
        Type(u"SmbWorkgroup"_s, u"HOME"_s);
        QCOMPARE(f.state->settings.SmbWorkgroup, u"HOME"_s);
        // Nothing is stored before Apply.
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.lv"_s)));
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.rs2"_s)));
    }

    // Worked: in 12a34567 the letter is refused and typing stops after four digits, so the field
    // and the setting both read 1234. Clearing the field stores an empty string rather than
    // keeping the old value.
    void maximumEntriesTakesAtMostFourDigits()
    {
        f.Start();
        Type(u"maxEntriesEdit"_s, u"12a34567"_s);
        QCOMPARE(f.Find<QLineEdit>(u"maxEntriesEdit"_s)->text(), u"1234"_s);
        QCOMPARE(f.state->settings.HistoryMaximum, u"1234"_s);
        Type(u"maxEntriesEdit"_s, QString());
        QCOMPARE(f.state->settings.HistoryMaximum, QString());
    }

    // Autostart and start-minimized are toggled on from their defaults. The options file must then
    // equal FormatOptions of default Settings with only those two values and the login changed. A
    // second Apply with autostart off removes the entry and rewrites the options file.
    void optionsApplyWritesTheFileAndTheAutostartEntry()
    {
        f.Start();
        Toggle(u"autostartCheck"_s);
        Toggle(u"runMinimizedCheck"_s);
        Type(u"smtpLoginEdit"_s, u"alice"_s);
        QTest::mouseClick(f.Find<QPushButton>(u"applyOptionsButton"_s), Qt::LeftButton);
        QVERIFY(Seams::Testing::Messages().isEmpty());

        Settings expected;
        expected.StartWithWindows = true;
        expected.StartMinimized = true;
        expected.SmtpLogin = u"alice"_s;
        QCOMPARE(f.ReadDataFile(u"ostrilo.lv"_s), FormatOptions(expected));
        QFile entry(AutostartEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), FormatAutostartEntry(QCoreApplication::applicationFilePath()));
        entry.close();

        Toggle(u"autostartCheck"_s);
        QTest::mouseClick(f.Find<QPushButton>(u"applyOptionsButton"_s), Qt::LeftButton);
        QVERIFY(!QFile::exists(AutostartEntry()));
        expected.StartWithWindows = false;
        QCOMPARE(f.ReadDataFile(u"ostrilo.lv"_s), FormatOptions(expected));
    }

    void aFailingApplyIsShownInAnErrorBox()
    {
        f.Start();
        // A folder where the autostart folder must be created: the entry cannot be written.
        QFile blocker(f.ConfigHome() + u"/autostart"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Toggle(u"autostartCheck"_s);
        QTest::mouseClick(f.Find<QPushButton>(u"applyOptionsButton"_s), Qt::LeftButton);
        // Exactly one critical message is expected, and its caption is the program name.
        QCOMPARE(Seams::Testing::Messages().size(), 1);
        QCOMPARE(Seams::Testing::Messages().at(0).kind, Seams::Testing::Message::Kind::Critical);
        QCOMPARE(Seams::Testing::Messages().at(0).caption, u"Ostrilo"_s);
        // The options themselves are stored before the entry is tried.
        QVERIFY(QFile::exists(f.DataFile(u"ostrilo.lv"_s)));
    }

    // The scanner Apply writes two files, the scanner settings and the SMB login, and leaves the
    // options file unwritten. Passive mode starts checked, so one toggle stores it as false.
    void scannerApplyWritesTheScannerSettingsAndTheSmbLogin()
    {
        f.Start();
        // The Scanner page is reached through the navigator here, not through the menu.
        f.form->Navigator().Show(Navigation::Place::Scanner);
        Toggle(u"ftpCheck"_s);
        Toggle(u"passiveModeCheck"_s);
        Type(u"ftpPasswordEdit"_s, u"ftp-pass"_s);
        Type(u"SmbUser"_s, u"carol"_s);
        Type(u"SmbPassword"_s, u"smb-pass"_s);
        QCOMPARE(f.Find<QLineEdit>(u"SmbPassword"_s)->echoMode(), QLineEdit::Password);
        QTest::mouseClick(f.Find<QPushButton>(u"applyScannerButton"_s), Qt::LeftButton);
        QVERIFY(Seams::Testing::Messages().isEmpty());

        Settings expected;
        expected.ScanFtp = true;
        expected.FtpPassive = false;
        expected.FtpPassword = u"ftp-pass"_s;
        expected.SmbUser = u"carol"_s;
        expected.SmbPassword = u"smb-pass"_s;
        QCOMPARE(f.ReadDataFile(u"ostrilo.rs2"_s), FormatScannerSettings(expected));
        QCOMPARE(f.ReadDataFile(u"ostrilo.smb"_s), FormatSmbLogin(expected));
        QVERIFY(!QFile::exists(f.DataFile(u"ostrilo.lv"_s)));
    }
};

QTEST_MAIN(SettingsPagesTest)
#include "settingspages_test.moc"
