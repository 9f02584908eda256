#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Scrambling of the stored passwords with a 16-bit running key. It hides a password from a casual look at a file;
// it is not a cipher.

struct CryptKey
{
    quint16 initialKey;
    quint16 multiplier;
    quint16 addend;
};

// The one triple of every stored password, for writing and for reading. Changing it makes every stored password
// unreadable.
inline constexpr CryptKey kPasswordKey{0xB7E1, 0x9E35, 0x3C6F};

QByteArray CryptEncode(const QByteArray& input, quint16 initialKey, quint16 multiplier, quint16 addend);
QByteArray CryptDecode(const QByteArray& input, quint16 initialKey, quint16 multiplier, quint16 addend);

// A password as one line of a settings file: Windows-1252 bytes, scrambled with kPasswordKey, one character per
// byte. Scrambled bytes that a text line cannot carry (NUL, LF, CR, 26) switch the line to its escaped form,
// kPasswordEscape followed by the bytes in hexadecimal; a line that would begin with a marker by chance is escaped
// too, so that every line reads back as it was meant. A password holding a character that Windows-1252 lacks is
// stored as its UTF-8 bytes, scrambled, in the form of Utf8EscapedLine (codepage.h), never as '?'.
inline constexpr char kPasswordEscape[] = "\x7F"
                                          "hex:";

QString ScramblePassword(const QString& password);
QString UnscramblePassword(const QString& line);
