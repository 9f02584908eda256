#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The fixed single-byte code page of the data files: Windows-1252, with its five unassigned bytes
// (81, 8D, 8F, 90, 9D) mapped to the C1 controls of the same number so that every byte round-trips.

QString FromWindows1252(const QByteArray& bytes);

// Characters without a byte become '?'. `lossless` tells whether every character had one.
QByteArray ToWindows1252(const QString& text, bool* lossless = nullptr);

bool FitsWindows1252(const QString& text);

// A settings line for a value that Windows-1252 cannot carry: kUtf8Escape, then the value's UTF-8 bytes (for a
// password: scrambled) in lower-case hexadecimal. The line itself is plain ASCII, so it fits every reader.
inline constexpr char kUtf8Escape[] = "\x7F"
                                      "utf8:";
QString Utf8EscapedLine(const QByteArray& utf8);
// The bytes of a line in that form; nothing for any other line, also one that merely begins with the marker.
std::optional<QByteArray> Utf8EscapedBytes(const QString& line);

// One byte per character, the low eight bits (the group file's form), and its reader.
QByteArray ToLatin1Bytes(const QString& text);
QString FromLatin1Bytes(const QByteArray& bytes);
