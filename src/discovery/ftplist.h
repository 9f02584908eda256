#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One entry of an FTP folder listing.
struct FtpEntry
{
    QString name;       // as the server sent it: UTF-8, or Latin-1 where the bytes are not valid UTF-8
    QByteArray rawName; // the bytes the server sent, needed to name the entry back to the server
    bool isFolder = false;
    QDateTime lastWrite; // local time; invalid when the listing gave none (counts as the zero time: never new)
    qint64 size = -1;    // -1 when unknown
    QByteArray fileId;   // the MLSD "unique" fact: the same for a folder and every link to it; empty when unknown
};

// Name bytes from a server: UTF-8 where valid, else Latin-1 (one character per byte).
QString DecodeFtpName(const QByteArray& bytes);

// A name that may be used as one part of a path: not empty, not "." or "..", and without "/" or NUL.
// A name holding CR or LF is kept (it is a real name); whoever writes it into a text file makes it one line.
bool IsUsableFtpName(const QByteArray& name);

// One line of an MLSD reply (RFC 3659 facts, a space, the name). "modify" is UTC and is given back as local
// time, to the whole second; a "modify" that is no possible time ("20240230...", or not readable) gives `now`.
// No value for lines that cannot be read, for the entries "." and ".." (cdir, pdir) and for entries that are
// neither file nor folder (links, devices).
std::optional<FtpEntry> ParseMlsdLine(const QByteArray& line, const QDateTime& now);

// One line of a LIST reply, Unix form ("drwxr-xr-x 2 user group 4096 Mar 4 14:37 name", or with a year in place
// of the time) or DOS form ("03-04-26  02:37PM  <DIR>  name"). Times are taken as the server shows them; a time
// given to the minute counts as the last second of that minute, a date without a time as its last second; a
// time in the repeated hour of autumn as its later moment. A time-only Unix date lies within the six months
// before `now` (with a day of slack for clocks and zones). A date or time of the right form that cannot be
// ("Feb 30", "25:00", "02-30-26") gives `now`.
// No value for lines that cannot be read ("total 12", banners), for symbolic links and for "." and "..".
std::optional<FtpEntry> ParseListLine(const QByteArray& line, const QDateTime& now);

// A whole listing reply: lines end at CR LF, or at LF where the reply holds no CR LF. Unreadable lines are skipped.
// The "unique" fact of one MLSD/MLST fact line ("type=dir;unique=801U1; /pub"); empty when it has none.
QByteArray MlsdUniqueFact(const QByteArray& line);

// `folderId`, when given, gets the "unique" fact of the listed folder itself (its MLSD "cdir" line), else empty.
QList<FtpEntry> ParseFtpListing(const QByteArray& data, bool mlsd, const QDateTime& now,
                                QByteArray* folderId = nullptr);
