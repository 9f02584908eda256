/*
 * Checks that the options, scanner, SMB-login and window-position files are written byte for byte
 * and read back into Settings and WindowPosition. It also checks that the autostart desktop entry
 * is written, followed and removed. The SettingsFiles fixture gives each test a fresh temporary
 * folder: its data subfolder is created in SetUp, and its config folder is left for the code under
 * test to make. Most tests save from one Settings value and load into a fresh one, so a field that
 * silently keeps its default would show. Damaged input must keep what can be read and leave a .bad
 * copy of the bytes.
 */
#include "app/autostart.h"
#include "app/codepage.h"
#include "app/crypt32.h"
#include "app/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// gtest looks up this overload to print QString values in failure messages as quoted text rather
// than as raw object bytes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class SettingsFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Members are initialized in declaration order, so dir already exists when data and config
    // take paths inside it.
    QString data = dir.filePath(u"data"_s);
    QString config = dir.filePath(u"config"_s);
    QString program = u"/opt/Ostrilo/ostrilo"_s;

    // Only the data folder is created; config stays absent, so the autostart code has to create
    // the folders it needs.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(data)); }

    QString Path(const QString& name) const { return data + u'/' + name; }

    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        // A missing file reads as the "<missing>" marker rather than as empty bytes, so a test
        // that expects an empty file cannot pass when the file was never written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        // The file closes when it goes out of scope, which flushes the bytes before the caller
        // loads them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The path AutostartEntryPath gives for the fixture's config folder; tests use it to check the
    // entry file directly.
    QString Entry() const { return AutostartEntryPath(config); }
};

// The password whose scrambled bytes are exactly `scrambled`.
QString PasswordScramblingTo(const QByteArray& scrambled)
{
    // Decodes the wanted bytes with the password key and maps them back from Windows-1252. Saving
    // the resulting password therefore scrambles to exactly those bytes, which lets a test put
    // line breaks or an escape-like prefix into the stored form.
    return FromWindows1252(
        CryptDecode(scrambled, kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend));
}

} // namespace

TEST_F(SettingsFiles, MissingFilesGiveDefaults)
{
    // These fields start away from their defaults, so the checks below show that loading with no
    // files resets them instead of leaving them.
    Settings s;
    s.NotifySound = false;
    s.FtpUser = u"x"_s;
    s.SmbUser = u"y"_s;
    QString error;
    EXPECT_TRUE(LoadOptions(&s, data, &error));
    EXPECT_TRUE(LoadScannerSettings(&s, data, &error));
    EXPECT_TRUE(LoadSmbLogin(&s, data, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(s.StartWithWindows);
    EXPECT_FALSE(s.StartMinimized);
    EXPECT_EQ(s.HistoryMaximum, u"50"_s);
    EXPECT_TRUE(s.NotifySound);
    EXPECT_TRUE(s.NotifyMessageBox);
    EXPECT_FALSE(s.NotifyEmail);
    EXPECT_EQ(s.SmtpPort, u"25"_s);
    EXPECT_TRUE(s.ScanNetBios);
    EXPECT_FALSE(s.ScanFtp);
    EXPECT_EQ(s.FtpUser, u"anonymous"_s);
    EXPECT_TRUE(s.FtpPassive);
    EXPECT_TRUE(s.SmbUser.isEmpty());
    // A missing file is not damage, so no .bad copy appears.
    EXPECT_FALSE(QFile::exists(Path(u"ostrilo.lv.bad"_s)));
}

TEST_F(SettingsFiles, OptionsFileIsByteExactAndReadsBack)
{
    Settings s;
    s.StartMinimized = true;
    s.HistoryMaximum = u"120"_s;
    s.NotifySound = false;
    s.NotifyEmail = true;
    s.MailRecipient = u"ren\u00E9@example.org \u20AC \u0416"_s; // the Cyrillic letter has no Windows-1252 byte
    s.SmtpServer = u"mail.example.org"_s;
    s.SmtpPort = u"587"_s;
    s.SmtpLogin = u"line\r\nbreak"_s;
    ASSERT_TRUE(SaveOptions(s, data, program, config));
    // The value with a character Windows-1252 lacks is escaped (its UTF-8 bytes in hexadecimal), the others stay.
    EXPECT_EQ(
        Read(u"ostrilo.lv"_s),
        QByteArray("0\r\n-1\r\n120\r\n0\r\n-1\r\n-1\r\n\x7Futf8:72656ec3a9406578616d706c652e6f726720e282ac20d096\r\n"
                   "mail.example.org\r\n587\r\nline  break\r\n\r\n"));
    // Only the group and other bits must be clear; the owner's own bits are not checked.
    const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFileInfo(Path(u"ostrilo.lv"_s)).permissions() & others, 0);

    Settings back;
    EXPECT_TRUE(LoadOptions(&back, data));
    EXPECT_EQ(back.MailRecipient, s.MailRecipient);
    EXPECT_EQ(back.SmtpLogin, u"line  break"_s);
    EXPECT_EQ(back.HistoryMaximum, u"120"_s);
    EXPECT_TRUE(back.StartMinimized && back.NotifyEmail && back.NotifyMessageBox);
    EXPECT_FALSE(back.NotifySound || back.StartWithWindows);
    // The SMTP password was never set, so it must stay empty after the round trip.
    EXPECT_TRUE(back.SmtpPassword.isEmpty());
}

TEST_F(SettingsFiles, PasswordWithLineBreakBytesKeepsTheLinesAfterIt)
{
    Settings s;
    s.ScanFtp = true;
    // These scrambled bytes hold LF and CR, which a CR LF line cannot carry, so the file holds the
    // escape prefix followed by their hexadecimal instead.
    s.FtpPassword = PasswordScramblingTo(QByteArray("p\n\r\x1A"));
    s.FtpPassive = false; // not the default, so a shifted line would show
    s.SmbPassword = PasswordScramblingTo(QByteArray("\r\n"));
    s.SmbWorkgroup = u"WORK"_s;
    s.SmtpPassword = u"plain"_s;
    ASSERT_TRUE(SaveScannerSettings(s, data));
    ASSERT_TRUE(SaveSmbLogin(s, data));
    ASSERT_TRUE(SaveOptions(s, data, program, config));

    // kPasswordEscape starts a line whose rest is the scrambled bytes in hexadecimal; the expected
    // contents below are built from it.
    const QByteArray escape(kPasswordEscape);
    EXPECT_EQ(Read(u"ostrilo.rs2"_s), QByteArray("-1\r\n-1\r\nanonymous\r\n") + escape + "700a0d1a\r\n0\r\n");
    EXPECT_EQ(Read(u"ostrilo.smb"_s), QByteArray("\r\n") + escape + "0d0a\r\nWORK\r\n");
    // A password whose scrambled bytes a line can carry is written plain.
    EXPECT_EQ(Read(u"ostrilo.lv"_s).split('\n').at(10),
              CryptEncode("plain", kPasswordKey.initialKey, kPasswordKey.multiplier, kPasswordKey.addend) + '\r');

    Settings back;
    // Preset to true, so only reading the saved false line can make it false; a shifted line would
    // leave it true.
    back.FtpPassive = true;
    EXPECT_TRUE(LoadScannerSettings(&back, data));
    EXPECT_TRUE(LoadSmbLogin(&back, data));
    EXPECT_TRUE(LoadOptions(&back, data));
    EXPECT_EQ(back.FtpPassword, s.FtpPassword);
    EXPECT_FALSE(back.FtpPassive);
    EXPECT_EQ(back.SmbPassword, s.SmbPassword);
    EXPECT_EQ(back.SmbWorkgroup, u"WORK"_s);
    EXPECT_EQ(back.SmtpPassword, u"plain"_s);
    for (const QString& name : {u"ostrilo.rs2"_s, u"ostrilo.smb"_s})
        EXPECT_EQ(QFileInfo(Path(name)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << name.toStdString();
}

TEST_F(SettingsFiles, LoginsPasswordsAndServersOutsideWindows1252ReadBackExactly)
{
    Settings s;
    s.MailRecipient = u"\u0141ukasz@example.org"_s;
    s.SmtpServer = u"\u043F\u043E\u0447\u0442\u0430.example"_s;
    s.SmtpLogin = u"\u0142ukasz"_s;
    s.SmtpPassword = u"pa\u0142\U0001F511"_s;
    s.FtpUser = u"\u7528\u6237"_s;
    s.FtpPassword = u"\u0416\r\u0416"_s;
    s.SmbUser = u"\x7Futf8:41"_s;                        // a value that merely looks like the escape
    s.SmbPassword = PasswordScramblingTo("\x7Futf8:41"); // a password whose scrambled bytes do
    s.SmbWorkgroup = u"\u0158EZ"_s;
    ASSERT_TRUE(SaveOptions(s, data, program, config));
    ASSERT_TRUE(SaveScannerSettings(s, data));
    ASSERT_TRUE(SaveSmbLogin(s, data));
    // A '?' would mark a character lost to Windows-1252, as ToWindows1252 writes for characters it
    // cannot map, so none may appear in any of the three files.
    for (const QString& name : {u"ostrilo.lv"_s, u"ostrilo.rs2"_s, u"ostrilo.smb"_s})
        EXPECT_FALSE(Read(name).contains('?')) << name.toStdString();
    // A value that fits stays as it is.
    EXPECT_EQ(Read(u"ostrilo.lv"_s).split('\n').at(8), "25\r");

    Settings back;
    ASSERT_TRUE(LoadOptions(&back, data));
    ASSERT_TRUE(LoadScannerSettings(&back, data));
    ASSERT_TRUE(LoadSmbLogin(&back, data));
    // Walks the listed string fields through pointers to members, so one loop compares each of
    // them between the saved and the loaded Settings.
    for (QString Settings::*field : {&Settings::MailRecipient, &Settings::SmtpServer, &Settings::SmtpLogin,
                                     &Settings::SmtpPassword, &Settings::FtpUser, &Settings::FtpPassword,
                                     &Settings::SmbUser, &Settings::SmbPassword, &Settings::SmbWorkgroup})
        EXPECT_EQ(back.*field, s.*field);
}

TEST_F(SettingsFiles, SwitchLinesReadNumbersAndTrueFalse)
{
    struct Case
    {
        const char* line;
        bool on;
    };
    // Any nonzero number and any case of True read as on. The spaced " 0 " reads as off, so
    // surrounding spaces are not what decides the value.
    const Case cases[] = {{"-1", true},   {"1", true},  {"7", true},      {"True", true},   {"TRUE", true},
                          {"tRuE", true}, {"0", false}, {"False", false}, {"FALSE", false}, {" 0 ", false}};
    for (const Case& c : cases) {
        Write(u"ostrilo.rs2"_s, QByteArray(c.line) + "\r\n" + c.line + "\r\nu\r\n\r\n" + c.line + "\r\n");
        Settings s;
        EXPECT_TRUE(LoadScannerSettings(&s, data)) << c.line;
        EXPECT_EQ(s.ScanNetBios, c.on) << c.line;
        EXPECT_EQ(s.ScanFtp, c.on) << c.line;
        EXPECT_EQ(s.FtpPassive, c.on) << c.line;
    }
}

TEST_F(SettingsFiles, OldScannerFileIsReadUntilTheFirstApply)
{
    const QByteArray old = QByteArray("0\r\n-1\r\nbob\r\n") + ToWindows1252(ScramblePassword(u"pw"_s)) + "\r\n";
    Write(u"ostrilo.rsc"_s, old);
    Settings s;
    s.FtpPassive = false;
    EXPECT_TRUE(LoadScannerSettings(&s, data));
    EXPECT_FALSE(s.ScanNetBios);
    EXPECT_TRUE(s.ScanFtp);
    EXPECT_EQ(s.FtpUser, u"bob"_s);
    EXPECT_EQ(s.FtpPassword, u"pw"_s);
    EXPECT_TRUE(s.FtpPassive);

    s.FtpUser = u"carol"_s;
    // Saving writes the new .rs2 file, including the passive line, and leaves .rsc untouched. The
    // following load returns carol, so once .rs2 exists it is the file that is read.
    ASSERT_TRUE(SaveScannerSettings(s, data));
    EXPECT_EQ(Read(u"ostrilo.rs2"_s),
              QByteArray("0\r\n-1\r\ncarol\r\n") + ToWindows1252(ScramblePassword(u"pw"_s)) + "\r\n-1\r\n");
    EXPECT_EQ(Read(u"ostrilo.rsc"_s), old);
    Settings back;
    EXPECT_TRUE(LoadScannerSettings(&back, data));
    EXPECT_EQ(back.FtpUser, u"carol"_s);
}

TEST_F(SettingsFiles, DamagedFileKeepsWhatReadsAndIsCopiedAside)
{
    struct Case
    {
        QByteArray bytes;
        bool startMinimized;
        QString history;
        bool sound;
        QString recipient;
    };
    const Case cases[] = {
        // A switch line that is no switch value keeps its default; the lines after it keep their place.
        {"0\r\nmaybe\r\n10\r\n0\r\n-1\r\n0\r\nme\r\n\r\n25\r\n\r\n\r\n", false, u"10"_s, false, u"me"_s},
        // Not at most four digits.
        {"0\r\n-1\r\n12345\r\n0\r\n-1\r\n0\r\nme\r\n\r\n25\r\n\r\n\r\n", true, u"50"_s, false, u"me"_s},
        // Too few lines: the rest keep their defaults.
        {"0\r\n-1\r\n7\r\n", true, u"7"_s, true, u""_s},
        {"", false, u"50"_s, true, u""_s},
    };
    for (const Case& c : cases) {
        Write(u"ostrilo.lv"_s, c.bytes);
        QFile::remove(Path(u"ostrilo.lv.bad"_s));
        Settings s;
        QString error;
        // A damaged file makes LoadOptions return false, yet it still fills every field it could
        // read; the error names the file.
        EXPECT_FALSE(LoadOptions(&s, data, &error)) << c.bytes.constData();
        EXPECT_TRUE(error.contains(u"ostrilo.lv"_s)) << error.toStdString();
        EXPECT_EQ(s.StartMinimized, c.startMinimized) << c.bytes.constData();
        EXPECT_EQ(s.HistoryMaximum, c.history) << c.bytes.constData();
        EXPECT_EQ(s.NotifySound, c.sound) << c.bytes.constData();
        EXPECT_EQ(s.MailRecipient, c.recipient) << c.bytes.constData();
        EXPECT_EQ(s.SmtpPort, u"25"_s);
        EXPECT_EQ(Read(u"ostrilo.lv.bad"_s), c.bytes);
    }
}

TEST_F(SettingsFiles, ApplyAddsAndRemovesTheAutostartEntry)
{
    Settings s;
    s.StartWithWindows = true;
    QString error;
    // With StartWithWindows on, SaveOptions also writes the desktop entry, with the program path
    // as its Exec line.
    ASSERT_TRUE(SaveOptions(s, data, program, config, &error)) << error.toStdString();
    QFile entry(Entry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), QByteArray("[Desktop Entry]\nType=Application\nName=Ostrilo\n"
                                          "Exec=/opt/Ostrilo/ostrilo\nTerminal=false\n"));
    entry.close();

    // Only our entry goes.
    QFile other(config + u"/autostart/other.desktop"_s);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    s.StartWithWindows = false;
    // Switching it off removes the entry. The empty other.desktop made just before must survive,
    // so only the program's own file is deleted.
    EXPECT_TRUE(SaveOptions(s, data, program, config, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_TRUE(other.exists());
    // Off when there is no entry: nothing to do, no error.
    EXPECT_TRUE(SaveOptions(s, data, program, config, &error));
    // RemoveRunEntry on its own also succeeds when there is no entry.
    EXPECT_TRUE(RemoveRunEntry(config, &error));
}

// Autostart on, the program installed after the entry was made from the build folder (or the reverse): the entry
// follows the program that runs; an entry the user removed stays removed.
TEST_F(SettingsFiles, TheAutostartEntryFollowsTheProgramThatRuns)
{
    const QString installed = u"/usr/bin/ostrilo"_s;
    // The entry is made for the fixture's program path; FollowRunEntry is then called with another
    // path and must rewrite the Exec line to it.
    ASSERT_TRUE(AddRunEntry(program, config));
    QString error;
    ASSERT_TRUE(FollowRunEntry(installed, config, &error)) << error.toStdString();
    QFile entry(Entry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), FormatAutostartEntry(installed));
    entry.close();
    const QDateTime written = QFileInfo(Entry()).lastModified();

    // The same program again: nothing is written.
    {
        QFile aged(Entry());
        ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(aged.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(FollowRunEntry(installed, config));
    EXPECT_EQ(QFileInfo(Entry()).lastModified(), written.addSecs(-60));

    ASSERT_TRUE(RemoveRunEntry(config));
    // With the entry removed, FollowRunEntry still succeeds and does not bring the entry back.
    EXPECT_TRUE(FollowRunEntry(installed, config));
    EXPECT_FALSE(QFile::exists(Entry()));
}

TEST_F(SettingsFiles, AutostartFailureLosesNoOptions)
{
    // A file where the config folder should be: the entry cannot be written.
    QFile blocker(config);
    // A plain file at the config path makes it impossible to create the autostart folder under it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings s;
    s.StartWithWindows = true;
    s.SmtpServer = u"kept"_s;
    QString error;
    // SaveOptions reports the autostart failure, but the options file is written anyway, with
    // StartWithWindows stored as on.
    EXPECT_FALSE(SaveOptions(s, data, program, config, &error));
    EXPECT_FALSE(error.isEmpty());
    Settings back;
    EXPECT_TRUE(LoadOptions(&back, data));
    EXPECT_EQ(back.SmtpServer, u"kept"_s);
    EXPECT_TRUE(back.StartWithWindows);
}

TEST(Autostart, ExecQuotesAndEscapesAsDesktopEntriesRequire)
{
    struct Case
    {
        QString path;
        QString exec;
    };
    // Spaces and the single quote make the path quoted, and % is doubled. Inside quotes, ", $ and
    // ` each get two backslashes in front and a backslash becomes four, as the raw string shows. A
    // tab becomes the two characters backslash and t. =, a comma and é stay bare.
    const Case cases[] = {
        {u"/usr/bin/ostrilo"_s, u"/usr/bin/ostrilo"_s},
        {u"/home/a b/ostrilo"_s, u"\"/home/a b/ostrilo\""_s},
        {u"/x/50%/ostrilo"_s, u"/x/50%%/ostrilo"_s},
        {u"/x/it's"_s, u"\"/x/it's\""_s},
        {u"/x/a\"b$c`d\\e"_s, uR"("/x/a\\"b\\$c\\`d\\\\e")"_s},
        {u"/x/tab\there"_s, uR"("/x/tab\there")"_s},
        {u"/x/a=b,c\u00E9"_s, u"/x/a=b,c\u00E9"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecValue(c.path), c.exec) << c.path.toStdString();
}

TEST_F(SettingsFiles, PositionFileIsSevenLittleEndianIntegers)
{
    // The expected file for p below; it is also what must remain after the maximized save.
    const QByteArray golden("\xEC\xFF\xFF\xFF"
                            "\x8A\x07\x00\x00"
                            "\x20\x03\x00\x00"
                            "\x58\x02\x00\x00"
                            "\xFF\xFF\xFF\xFF"
                            "\x00\x00\x00\x00"
                            "\xFF\xFF\xFF\xFF",
                            28);
    WindowPosition p;
    p.Top = -20; // a second screen above the first
    p.Left = 1930;
    p.Width = 800;
    p.Height = 600;
    p.ScannerExpanded = true;
    p.ConfigureExpanded = true;
    // The second argument is the maximized flag; here it is false, so p's bounds are written.
    ASSERT_TRUE(SavePosition(p, false, data));
    EXPECT_EQ(Read(u"ostrilo.pos"_s), golden);

    // Maximized: the file keeps the restored bounds.
    WindowPosition other;
    other.Width = 5;
    ASSERT_TRUE(SavePosition(other, true, data));
    // With the flag true the file still equals golden, so other's width of 5 never reaches it.
    EXPECT_EQ(Read(u"ostrilo.pos"_s), golden);

    struct Case
    {
        QByteArray bytes;
        bool hasBounds;
        bool scanner, tasks, configure;
    };
    // Overwriting bytes 16 to 19 with 1 turns only the scanner flag off in the expectations below,
    // while the bounds and the other flags keep their values.
    QByteArray notMinusOne = golden;
    notMinusOne[16] = 1;
    notMinusOne[17] = 0;
    notMinusOne[18] = 0;
    notMinusOne[19] = 0;
    const Case cases[] = {
        {golden, true, true, false, true},
        {golden + "extra", true, true, false, true},
        {notMinusOne, true, false, false, true},
        {golden.left(27), false, false, false, false},
    };
    for (const Case& c : cases) {
        Write(u"ostrilo.pos"_s, c.bytes);
        WindowPosition read;
        // TasksExpanded is preset to true and every case expects false, so LoadPosition sets it
        // even for the 27-byte file.
        read.TasksExpanded = true;
        LoadPosition(&read, data);
        // Bytes after the first 28 are ignored. One byte short gives no bounds and zero values.
        EXPECT_EQ(read.HasBounds, c.hasBounds) << c.bytes.size();
        EXPECT_EQ(read.Top, c.hasBounds ? -20 : 0);
        EXPECT_EQ(read.Height, c.hasBounds ? 600 : 0);
        EXPECT_EQ(read.ScannerExpanded, c.scanner);
        EXPECT_EQ(read.TasksExpanded, c.tasks);
        EXPECT_EQ(read.ConfigureExpanded, c.configure);
    }
}
