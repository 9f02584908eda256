#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

// The text list file: one string per line.
// Reading honours a byte-order mark (UTF-16 LE/BE, UTF-8) and takes Windows-1252 otherwise; a line ends at
// CR LF, a lone CR or a lone LF; a final break adds no line; the text ends at its first NUL.
QStringList ParseTextList(const QByteArray& bytes);

// Every line followed by CR LF, in Windows-1252; when a character has no byte there, the whole text as UTF-8
// with a byte-order mark. A CR or LF inside a line is replaced by a space, so one entry stays one line.
QByteArray FormatTextList(const QStringList& lines);

// Decodes a whole file's text as ParseTextList does, before it is cut into lines.
QString DecodeText(const QByteArray& bytes);

// Splits text into lines at CR LF, CR or LF; a final break adds no line; the text ends at its first NUL.
QStringList SplitLines(QString text);

// The text of a file error for a message box: every line names its file, e.g.
// "Cannot write /home/u/.local/share/Ostrilo/Documents.grp: No such file or directory".
QString FileErrorText(const QString& verb, const QString& path, const QString& reason);

// Reads a whole file. False when it does not exist or cannot be read; `error` then says why, naming the file.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error = nullptr);

// Replaces a file atomically: written beside the old one, then renamed over it, so a crash leaves the old content
// or the new, never a torn file. `ownerOnly` creates it readable by the owner only (files holding a password).
// A failure's `error` names the file ("Cannot write <path>: <reason>").
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr, bool ownerOnly = false);

bool ReadTextListFile(const QString& path, QStringList* lines, QString* error = nullptr);
bool WriteTextListFile(const QString& path, const QStringList& lines, QString* error = nullptr);

// Copies a data file that failed to load aside, so that a later save cannot destroy what may still be recovered by
// hand. A copy is never overwritten: the first is path + ".bad", the next ".bad2", ".bad3", ... A file identical to
// a copy already kept is not copied again. Returns the copy's path, or empty when no copy could be made.
QString KeepDamagedCopy(const QString& path);

// A line for a text file: CR and LF become spaces (a name from a server must never split into two lines).
QString OneLine(QString text);
