/*
 * Reads and writes the program's settings files and its window-position file. Each line-based file
 * is described by a table of Field entries in line order. Parse and Format walk a table and reach
 * each Settings member through a member pointer, so one pair of routines serves the options,
 * scanner and SMB files. The Load functions go through LoadFile, which turns a parse problem into
 * a kept damaged copy and a message for the user. The Save functions for the three line-based
 * files write atomically and owner-only. The position file is separate: seven little-endian 32-bit
 * values, 28 bytes.
 */
#include "app/settings.h"

#include "app/autostart.h"
#include "app/codepage.h"
#include "app/crypt32.h"
#include "app/textlist.h"
#include "app/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>
#include <functional>
#include <span>

using namespace Qt::StringLiterals;

namespace {

// How a line is read and written: a Switch uses the bool member; Text, Digits and Password use the
// QString member.
enum class Kind
{
    Switch,
    Text,
    Digits,
    Password
};

// One line of a settings file: which field it holds and how.
struct Field
{
    Kind kind;
    // Set for Switch only; the two builders below set exactly one of the two pointers. Parse's
    // reset step picks the member by which pointer is non-null, and the switch picks it by kind.
    bool Settings::*flag = nullptr;
    QString Settings::*text = nullptr;
};

constexpr Field Switch(bool Settings::*flag)
{
    return {Kind::Switch, flag, nullptr};
}

constexpr Field Text(QString Settings::*text, Kind kind = Kind::Text)
{
    return {kind, nullptr, text};
}

// The entries are in the order of the lines in the file: inserting or reordering one shifts every
// later line of files already written.
const Field kOptionsFile[] = {
    Switch(&Settings::StartWithWindows),
    Switch(&Settings::StartMinimized),
    Text(&Settings::HistoryMaximum, Kind::Digits),
    Switch(&Settings::NotifySound),
    Switch(&Settings::NotifyMessageBox),
    Switch(&Settings::NotifyEmail),
    Text(&Settings::MailRecipient),
    Text(&Settings::SmtpServer),
    Text(&Settings::SmtpPort),
    Text(&Settings::SmtpLogin),
    Text(&Settings::SmtpPassword, Kind::Password),
};

// "ostrilo.rsc" is the first four lines.
const Field kScannerFile[] = {
    Switch(&Settings::ScanNetBios), Switch(&Settings::ScanFtp),
    Text(&Settings::FtpUser),       Text(&Settings::FtpPassword, Kind::Password),
    Switch(&Settings::FtpPassive),
};

// Three lines in this order; the header says empty values mean an anonymous or guest login.
const Field kSmbFile[] = {
    Text(&Settings::SmbUser),
    Text(&Settings::SmbPassword, Kind::Password),
    Text(&Settings::SmbWorkgroup),
};

const QString kOptionsName = u"ostrilo.lv"_s;
const QString kScannerName = u"ostrilo.rs2"_s;
const QString kOldScannerName = u"ostrilo.rsc"_s;
const QString kSmbName = u"ostrilo.smb"_s;
const QString kPositionName = u"ostrilo.pos"_s;
// Seven 32-bit values of four bytes each: 7 × 4 = 28.
constexpr qsizetype kPositionSize = 28;

// Accepts zero to four ASCII digits, so an empty value passes. "12345" fails on length, and "1a"
// fails on its character.
bool IsHistoryMaximum(const QString& text)
{
    if (text.size() > 4)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString Parse(const QByteArray& bytes, std::span<const Field> fields, Settings* settings)
{
    const Settings defaults;
    // Always Windows-1252, no byte-order mark: a user name beginning with "\u00FF\u00FE" must not turn the
    // file into UTF-16.
    const QStringList lines = SplitLines(FromWindows1252(bytes));
    QStringList problems;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.flag)
            settings->*f.flag = defaults.*f.flag;
        else
            settings->*f.text = defaults.*f.text;
        // A missing line keeps the default just set; the shortage is reported once, after the
        // loop.
        if (static_cast<qsizetype>(i) >= lines.size())
            continue;
        const QString& line = lines[static_cast<qsizetype>(i)];
        switch (f.kind) {
        case Kind::Switch:
            // An empty result from TextToBool is the damaged case; line numbers are reported
            // one-based (i + 1).
            if (const auto value = TextToBool(line))
                settings->*f.flag = *value;
            else
                problems.append(u"line %1 is not a switch value"_s.arg(i + 1));
            break;
        case Kind::Digits:
            if (IsHistoryMaximum(line))
                settings->*f.text = line;
            else
                problems.append(u"line %1 is not a number of at most four digits"_s.arg(i + 1));
            break;
        case Kind::Text:
            // A line in the escaped form is decoded from its UTF-8 bytes. Any other line is kept
            // as the Windows-1252 text it was read as, which is the counterpart of the choice made
            // in Format.
            if (const std::optional<QByteArray> utf8 = Utf8EscapedBytes(line))
                settings->*f.text = QString::fromUtf8(*utf8);
            else
                settings->*f.text = line;
            break;
        case Kind::Password:
            // The file holds the scrambled form; this yields the plain password.
            settings->*f.text = UnscramblePassword(line);
            break;
        }
    }
    if (lines.size() < static_cast<qsizetype>(fields.size()))
        problems.append(u"it has %1 of its %2 lines"_s.arg(lines.size()).arg(fields.size()));
    // An empty string means nothing is wrong; LoadFile relies on that.
    return problems.join(u"; "_s);
}

// Writes one line per table entry in order, each ended by CR LF, then encodes the whole text with
// ToWindows1252.
QByteArray Format(std::span<const Field> fields, const Settings& settings)
{
    QString text;
    for (const Field& f : fields) {
        switch (f.kind) {
        case Kind::Switch:
            text += BoolToText(settings.*f.flag);
            break;
        case Kind::Text:
        case Kind::Digits: {
            // A line break or a NUL inside a value would shift or cut off the lines after it.
            QString line = OneLine(settings.*f.text);
            line.replace(QChar(0), u' ');
            // A value that fits stays as it is; any other would turn into '?' and is stored escaped, as is one
            // that begins like the escape by chance.
            if (!FitsWindows1252(line) || line.startsWith(QLatin1StringView(kUtf8Escape)))
                line = Utf8EscapedLine(line.toUtf8());
            text += line;
            break;
        }
        case Kind::Password:
            // A password line is written in its scrambled form and does not go through the escape.
            text += ScramblePassword(settings.*f.text);
            break;
        }
        text += u"\r\n"_s;
    }
    return ToWindows1252(text);
}

QString FilePath(const QString& dataDir, const QString& name)
{
    return QDir(dataDir).filePath(name);
}

// A missing or unreadable file leaves the defaults (parsing no bytes sets them); a damaged one is kept aside and
// reported.
bool LoadFile(const QString& path, const std::function<QString(const QByteArray&)>& parse, QString* error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes)) {
        // Parsing an empty array resets every field to its default, since every line is missing.
        // Its "0 of N lines" problem is discarded, so a missing file is no error.
        parse(QByteArray());
        return true;
    }
    const QString problem = parse(bytes);
    if (problem.isEmpty())
        return true;
    // The copy is made before the message is built so that the message can name it; when no copy
    // could be made, the sentence simply ends.
    const QString copy = KeepDamagedCopy(path);
    if (error) {
        *error =
            u"The settings file \"%1\" is damaged (%2). The values that could not be read keep their defaults"_s.arg(
                QDir::toNativeSeparators(path), problem);
        *error +=
            copy.isEmpty() ? u"."_s : u"; a copy of the file was kept as \"%1\"."_s.arg(QDir::toNativeSeparators(copy));
    }
    // False here still means the settings are filled in: values that read are kept and the rest
    // are defaults.
    return false;
}

} // namespace

QString ParseOptions(const QByteArray& bytes, Settings* settings)
{
    return Parse(bytes, kOptionsFile, settings);
}

QByteArray FormatOptions(const Settings& settings)
{
    return Format(kOptionsFile, settings);
}

QString ParseScannerSettings(const QByteArray& bytes, bool withPassive, Settings* settings)
{
    if (withPassive)
        return Parse(bytes, kScannerFile, settings);
    // The old file has only the first four lines. Parse therefore sees a four-entry table and
    // reports no missing fifth line, and FtpPassive is reset here because Parse no longer touches
    // it.
    settings->FtpPassive = Settings().FtpPassive;
    return Parse(bytes, std::span(kScannerFile).first(4), settings);
}

QByteArray FormatScannerSettings(const Settings& settings)
{
    return Format(kScannerFile, settings);
}

QString ParseSmbLogin(const QByteArray& bytes, Settings* settings)
{
    return Parse(bytes, kSmbFile, settings);
}

QByteArray FormatSmbLogin(const Settings& settings)
{
    return Format(kSmbFile, settings);
}

bool ParsePosition(const QByteArray& bytes, WindowPosition* position)
{
    *position = WindowPosition();
    // Reset first, so a short array leaves no bounds and all groups collapsed.
    if (bytes.size() < kPositionSize)
        return false;
    // Reads the index-th value at byte offset 4 × index; index 6 ends at byte 28, inside the size
    // checked above.
    const auto at = [&](int index) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * index); };
    position->HasBounds = true;
    position->Top = at(0);
    position->Left = at(1);
    position->Width = at(2);
    position->Height = at(3);
    // Only exactly -1 expands a group: 0, 1 or any other value leaves it collapsed.
    position->ScannerExpanded = at(4) == -1;
    position->TasksExpanded = at(5) == -1;
    position->ConfigureExpanded = at(6) == -1;
    return true;
}

QByteArray FormatPosition(const WindowPosition& position)
{
    // The groups are written as -1 or 0, the values ParsePosition reads back as expanded or
    // collapsed.
    const qint32 values[7] = {position.Top,
                              position.Left,
                              position.Width,
                              position.Height,
                              position.ScannerExpanded ? -1 : 0,
                              position.TasksExpanded ? -1 : 0,
                              position.ConfigureExpanded ? -1 : 0};
    // Left uninitialized because the loop writes all seven values, filling all 28 bytes.
    QByteArray bytes(kPositionSize, Qt::Uninitialized);
    for (int i = 0; i < 7; ++i)
        qToLittleEndian<qint32>(values[i], bytes.data() + 4 * i);
    return bytes;
}

bool LoadOptions(Settings* settings, const QString& dataDir, QString* error)
{
    return LoadFile(
        FilePath(dataDir, kOptionsName), [&](const QByteArray& bytes) { return ParseOptions(bytes, settings); }, error);
}

bool SaveOptions(const Settings& settings, const QString& dataDir, const QString& programPath,
                 const QString& configHome, QString* error)
{
    // A failed write returns before the autostart entry is touched.
    if (!WriteFileAtomic(FilePath(dataDir, kOptionsName), FormatOptions(settings), error, true))
        return false;
    if (settings.StartWithWindows)
        return AddRunEntry(programPath, configHome, error);
    return RemoveRunEntry(configHome, error);
}

bool SaveOptions(const Settings& settings, const QString& dataDir, QString* error)
{
    // Uses the running program's own path and the default config home.
    return SaveOptions(settings, dataDir, QCoreApplication::applicationFilePath(), DefaultConfigHome(), error);
}

bool LoadScannerSettings(Settings* settings, const QString& dataDir, QString* error)
{
    // An unreadable "ostrilo.rs2" counts as missing, as for every settings file.
    const QString path = FilePath(dataDir, kScannerName);
    if (const QFileInfo info(path); info.isFile() && info.isReadable()) {
        return LoadFile(
            path, [&](const QByteArray& b) { return ParseScannerSettings(b, true, settings); }, error);
    }
    // When neither file exists, LoadFile finds nothing to read and the scanner fields take their
    // defaults.
    return LoadFile(
        FilePath(dataDir, kOldScannerName),
        [&](const QByteArray& b) { return ParseScannerSettings(b, false, settings); }, error);
}

bool SaveScannerSettings(const Settings& settings, const QString& dataDir, QString* error)
{
    // Always the five-line form, FtpPassive included.
    return WriteFileAtomic(FilePath(dataDir, kScannerName), FormatScannerSettings(settings), error, true);
}

bool LoadSmbLogin(Settings* settings, const QString& dataDir, QString* error)
{
    return LoadFile(
        FilePath(dataDir, kSmbName), [&](const QByteArray& bytes) { return ParseSmbLogin(bytes, settings); }, error);
}

bool SaveSmbLogin(const Settings& settings, const QString& dataDir, QString* error)
{
    return WriteFileAtomic(FilePath(dataDir, kSmbName), FormatSmbLogin(settings), error, true);
}

void LoadPosition(WindowPosition* position, const QString& dataDir)
{
    // Too short a file is ignored, not reported: it holds nothing worth recovering, and the next exit writes a
    // whole one.
    QByteArray bytes;
    *position = WindowPosition();
    // ParsePosition's result is not needed: on a short file it has already reset the position.
    if (ReadWholeFile(FilePath(dataDir, kPositionName), &bytes))
        ParsePosition(bytes, position);
}

bool SavePosition(const WindowPosition& position, bool maximized, const QString& dataDir, QString* error)
{
    // Reports success without writing, so the file keeps the last bounds saved while the window
    // was not maximized.
    if (maximized)
        return true;
    return WriteFileAtomic(FilePath(dataDir, kPositionName), FormatPosition(position), error);
}
