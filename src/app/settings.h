#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The settings: one live object. The window writes a field on every edit, Apply only saves it, and every user
// reads the field at the moment it needs the value.
struct Settings
{
    // Options, "ostrilo.lv".
    bool StartWithWindows = false;
    bool StartMinimized = false;
    QString HistoryMaximum = QStringLiteral("50"); // at most four digits, may be empty
    bool NotifySound = true;
    bool NotifyMessageBox = true;
    bool NotifyEmail = false;
    QString MailRecipient;
    QString SmtpServer;
    QString SmtpPort = QStringLiteral("25");
    QString SmtpLogin;
    QString SmtpPassword;

    // Scanner settings, "ostrilo.rs2" (older form "ostrilo.rsc", read only).
    bool ScanNetBios = true;
    bool ScanFtp = false;
    QString FtpUser = QStringLiteral("anonymous");
    QString FtpPassword;
    bool FtpPassive = true;

    // SMB login, "ostrilo.smb"; anonymous/guest when empty.
    QString SmbUser;
    QString SmbPassword;
    QString SmbWorkgroup;
};

// The main window's bounds and three navigation groups, "ostrilo.pos". `HasBounds` is false when no bounds were
// read: the window keeps its designed ones.
struct WindowPosition
{
    bool HasBounds = false;
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    bool ScannerExpanded = false;
    bool TasksExpanded = false;
    bool ConfigureExpanded = false;
};

// Settings files: one value per line, Windows-1252, CR LF after every line. A switch is "-1" or "0"; a password is
// scrambled (ScramblePassword). A text value with a character Windows-1252 lacks (or one that begins like the
// escape) is stored as Utf8EscapedLine of its UTF-8 bytes, so every value reads back exactly; others stay as typed.
//
// Loading: a missing or unreadable file is no error, its settings take their defaults. A damaged file (a switch
// line that is neither a number nor True/False, a history maximum that is not at most four digits, fewer lines
// than the file has) keeps every value that reads, the rest take their defaults, a copy is kept beside it (".bad")
// and the load returns false with a text for the user; start-up goes on.
//
// Saving: every file is replaced atomically; files holding a password are readable by the owner only. A failure
// returns false with the reason.

// Parsers and writers on bytes; a parser returns what is wrong with the text, empty when nothing.
QString ParseOptions(const QByteArray& bytes, Settings* settings);
QByteArray FormatOptions(const Settings& settings);
QString ParseScannerSettings(const QByteArray& bytes, bool withPassive, Settings* settings);
QByteArray FormatScannerSettings(const Settings& settings);
QString ParseSmbLogin(const QByteArray& bytes, Settings* settings);
QByteArray FormatSmbLogin(const Settings& settings);
// False (and `position` left with no bounds and the groups collapsed) when the data is shorter than 28 bytes.
bool ParsePosition(const QByteArray& bytes, WindowPosition* position);
QByteArray FormatPosition(const WindowPosition& position);

bool LoadOptions(Settings* settings, const QString& dataDir, QString* error = nullptr);
// Writes "ostrilo.lv" first, then adds or removes the autostart entry, so a failing autostart loses no options.
bool SaveOptions(const Settings& settings, const QString& dataDir, const QString& programPath,
                 const QString& configHome, QString* error = nullptr);
bool SaveOptions(const Settings& settings, const QString& dataDir, QString* error = nullptr);

// "ostrilo.rs2", else "ostrilo.rsc" (four lines; FtpPassive takes its default).
bool LoadScannerSettings(Settings* settings, const QString& dataDir, QString* error = nullptr);
// Apply of the Scanner page: writes "ostrilo.rs2" only; "ostrilo.rsc" is never written or deleted.
bool SaveScannerSettings(const Settings& settings, const QString& dataDir, QString* error = nullptr);

bool LoadSmbLogin(Settings* settings, const QString& dataDir, QString* error = nullptr);
bool SaveSmbLogin(const Settings& settings, const QString& dataDir, QString* error = nullptr);

// The groups start collapsed; a group expands only for exactly -1. A missing file or one shorter than 28 bytes is
// ignored (no bounds); bytes after the 28th are ignored.
void LoadPosition(WindowPosition* position, const QString& dataDir);
// Nothing is written while the window is maximized: the file keeps the restored bounds.
bool SavePosition(const WindowPosition& position, bool maximized, const QString& dataDir, QString* error = nullptr);
