#pragma once

#include <QByteArray>
#include <QString>

// The fixed single-byte code page of the data files: Windows-1252, with its five unassigned bytes
// (81, 8D, 8F, 90, 9D) mapped to the C1 controls of the same number so that every byte round-trips.

QString FromWindows1252(const QByteArray& bytes);

// Characters without a byte become '?'. `lossless` tells whether every character had one.
QByteArray ToWindows1252(const QString& text, bool* lossless = nullptr);

bool FitsWindows1252(const QString& text);

// One byte per character, the low eight bits (the group file's form), and its reader.
QByteArray ToLatin1Bytes(const QString& text);
QString FromLatin1Bytes(const QByteArray& bytes);
