#include "discovery/ftplist.h"

#include "app/texts.h"

#include <QStringDecoder>
#include <QTimeZone>

namespace {

bool IsDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Decimal digits only, no sign, no overflow; -1 otherwise.
qint64 ToNumber(QByteArrayView text)
{
    if (!IsDigits(text) || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

int MonthNumber(QByteArrayView name)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (name.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (name.compare(QByteArrayView(months[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// "hh:mm" (or "hh:mm:ss") into a time; a time to the minute gets second 59. No value for a text of that shape
// that is no time of day ("25:00"), nor for any other text.
std::optional<QTime> ParseClock(QByteArrayView text)
{
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ':') {
                out.append(text.sliced(start, i - start));
                start = i + 1;
            }
        }
        return out;
    }();
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    for (const QByteArrayView& part : parts) {
        if (part.size() < 1 || part.size() > 2 || !IsDigits(part))
            return std::nullopt;
    }
    const int seconds = parts.size() == 3 ? int(ToNumber(parts[2])) : 59;
    const QTime time(int(ToNumber(parts[0])), int(ToNumber(parts[1])), seconds);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Digits, a colon and digits (and maybe a second colon and digits), one or two digits each: a clock, possible or
// not.
bool IsClockShape(QByteArrayView text)
{
    qsizetype parts = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':') {
            const QByteArrayView part = text.sliced(start, i - start);
            if (part.size() < 1 || part.size() > 2 || !IsDigits(part))
                return false;
            ++parts;
            start = i + 1;
        }
    }
    return parts == 2 || parts == 3;
}

// An MLSD time, YYYYMMDDHHMMSS with optional fractions, in UTC, as a local time; invalid when it cannot be read.
// The fractions are dropped: a time counts to the whole second, as CheckedAt does.
QDateTime MlsdTime(QByteArrayView text)
{
    if (const qsizetype dot = text.indexOf('.'); dot >= 0) {
        if (!IsDigits(text.sliced(dot + 1)))
            return {};
        text = text.first(dot);
    }
    if (text.size() != 14 || !IsDigits(text))
        return {};
    const QDate date(int(ToNumber(text.sliced(0, 4))), int(ToNumber(text.sliced(4, 2))),
                     int(ToNumber(text.sliced(6, 2))));
    const QTime time(int(ToNumber(text.sliced(8, 2))), int(ToNumber(text.sliced(10, 2))),
                     int(ToNumber(text.sliced(12, 2))));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

struct Token
{
    QByteArrayView text;
    qsizetype end = 0; // index just past the token in the line
};

QList<Token> Tokens(QByteArrayView line, int limit)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < line.size() && out.size() < limit) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        out.append({line.sliced(start, i - start), i});
    }
    return out;
}

bool IsUnixMode(QByteArrayView mode)
{
    if (mode.size() < 10 || mode.size() > 11)
        return false;
    if (!QByteArrayView("-dlbcpsD").contains(mode[0]))
        return false;
    for (qsizetype i = 1; i < 10; ++i) {
        if (!QByteArrayView("rwxsStTlL-").contains(mode[i]))
            return false;
    }
    return mode.size() == 10 || mode[10] == '+' || mode[10] == '.' || mode[10] == '@';
}

// A local time as shown by a server. One inside a daylight-saving gap reads as the first valid time after it; one
// inside the repeated hour as its later moment, so that a file written in the second pass is never taken for older
// than a check made in the first (the price: a file of the first pass may be reported twice).
QDateTime LocalTime(QDate date, QTime time)
{
    return LocalDateTime(date, time, RepeatedTime::Later);
}

std::optional<FtpEntry> MakeEntry(QByteArrayView name, bool isFolder, const QDateTime& lastWrite, qint64 size)
{
    const QByteArray raw = name.toByteArray();
    if (!IsUsableFtpName(raw))
        return std::nullopt;
    FtpEntry entry;
    entry.rawName = raw;
    entry.name = DecodeFtpName(raw);
    entry.isFolder = isFolder;
    entry.lastWrite = lastWrite;
    entry.size = isFolder ? -1 : size;
    return entry;
}

std::optional<FtpEntry> ParseUnixLine(QByteArrayView line, const QDateTime& now)
{
    const QList<Token> tokens = Tokens(line, 12);
    if (tokens.size() < 6 || !IsUnixMode(tokens[0].text))
        return std::nullopt;
    const char kind = tokens[0].text[0];
    if (kind != '-' && kind != 'd')
        return std::nullopt; // links could lead anywhere (and loop); devices and pipes are no files to report
    // The owner and group columns vary (either may be missing), so look for "size month day time-or-year".
    for (qsizetype i = 2; i + 2 < tokens.size(); ++i) {
        const int month = MonthNumber(tokens[i].text);
        if (month == 0)
            continue;
        const qint64 size = ToNumber(tokens[i - 1].text);
        const qint64 day = tokens[i + 1].text.size() <= 2 ? ToNumber(tokens[i + 1].text) : -1;
        if (size < 0 || day < 1 || day > 31)
            continue;
        const QByteArrayView last = tokens[i + 2].text;
        QDateTime time;
        if (last.size() == 4 && IsDigits(last)) {
            time = LocalTime(QDate(int(ToNumber(last)), month, int(day)), QTime(23, 59, 59));
        } else if (IsClockShape(last)) {
            // Servers show the time instead of the year for dates of the last six months.
            const QDate limit = now.date().addDays(1);
            if (const auto clock = ParseClock(last)) {
                for (int year = limit.year(); year >= limit.year() - 1 && !time.isValid(); --year) {
                    const QDate date(year, month, int(day));
                    if (date.isValid() && date <= limit)
                        time = LocalTime(date, *clock);
                }
            }
        } else {
            continue;
        }
        if (!time.isValid())
            time = now; // an impossible date ("Feb 30", "25:00"): the entry stays, at the current time
        const qsizetype nameStart = tokens[i + 2].end + 1; // exactly one blank: names may begin with blanks
        if (nameStart >= line.size())
            return std::nullopt;
        return MakeEntry(line.sliced(nameStart), kind == 'd', time, size);
    }
    return std::nullopt;
}

std::optional<FtpEntry> ParseDosLine(QByteArrayView line, const QDateTime& now)
{
    const QList<Token> tokens = Tokens(line, 3);
    if (tokens.size() < 3)
        return std::nullopt;
    // Date: MM-DD-YY or MM-DD-YYYY.
    const QByteArrayView dateText = tokens[0].text;
    if (dateText.size() != 8 && dateText.size() != 10)
        return std::nullopt;
    if (dateText[2] != '-' || dateText[5] != '-')
        return std::nullopt;
    const qint64 month = ToNumber(dateText.sliced(0, 2));
    const qint64 day = ToNumber(dateText.sliced(3, 2));
    qint64 year = ToNumber(dateText.sliced(6));
    if (month < 0 || day < 0 || year < 0)
        return std::nullopt;
    if (dateText.size() == 8)
        year += year < 70 ? 2000 : 1900;
    const QDate date{int(year), int(month), int(day)};
    // Time: hh:mm with AM/PM, or 24-hour hh:mm.
    QByteArrayView clockText = tokens[1].text;
    int addHours = -1;
    if (clockText.size() > 2) {
        const QByteArrayView suffix = clockText.last(2);
        if (suffix.compare(QByteArrayView("AM"), Qt::CaseInsensitive) == 0)
            addHours = 0;
        else if (suffix.compare(QByteArrayView("PM"), Qt::CaseInsensitive) == 0)
            addHours = 12;
        if (addHours >= 0)
            clockText.chop(2);
    }
    if (!IsClockShape(clockText))
        return std::nullopt;
    auto clock = ParseClock(clockText);
    if (clock && addHours >= 0) {
        clock = clock->hour() < 1 || clock->hour() > 12
                    ? std::nullopt
                    : std::optional<QTime>(QTime(clock->hour() % 12 + addHours, clock->minute(), clock->second()));
    }
    QDateTime time = clock ? LocalTime(date, *clock) : QDateTime();
    if (!time.isValid())
        time = now; // an impossible date or time ("02-30-26", "13:37PM"): the entry stays, at the current time
    // Then "<DIR>" or the size, blanks, and the name.
    const QByteArrayView third = tokens[2].text;
    bool isFolder = false;
    qint64 size = -1;
    if (third.compare(QByteArrayView("<DIR>"), Qt::CaseInsensitive) == 0) {
        isFolder = true;
    } else {
        size = ToNumber(third);
        if (size < 0)
            return std::nullopt;
    }
    qsizetype nameStart = tokens[2].end;
    while (nameStart < line.size() && line[nameStart] == ' ')
        ++nameStart;
    if (nameStart >= line.size())
        return std::nullopt;
    return MakeEntry(line.sliced(nameStart), isFolder, time, size);
}

} // namespace

QString DecodeFtpName(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool IsUsableFtpName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

namespace {

struct MlsdFacts
{
    QByteArrayView type;
    QByteArrayView modify;
    QByteArrayView unique;
    qint64 size = -1;
    QByteArrayView name;
};

std::optional<MlsdFacts> ReadMlsdFacts(const QByteArray& line)
{
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0)
        return std::nullopt;
    MlsdFacts read;
    const QByteArrayView facts = QByteArrayView(line).first(blank);
    read.name = QByteArrayView(line).sliced(blank + 1);
    qsizetype start = 0;
    while (start < facts.size()) {
        qsizetype end = facts.indexOf(';', start);
        if (end < 0)
            end = facts.size();
        const QByteArrayView fact = facts.sliced(start, end - start);
        start = end + 1;
        const qsizetype equals = fact.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArrayView key = fact.first(equals);
        const QByteArrayView value = fact.sliced(equals + 1);
        if (key.compare(QByteArrayView("type"), Qt::CaseInsensitive) == 0)
            read.type = value;
        else if (key.compare(QByteArrayView("modify"), Qt::CaseInsensitive) == 0)
            read.modify = value;
        else if (key.compare(QByteArrayView("size"), Qt::CaseInsensitive) == 0)
            read.size = ToNumber(value);
        else if (key.compare(QByteArrayView("unique"), Qt::CaseInsensitive) == 0)
            read.unique = value;
    }
    return read;
}

void MlsdFolderId(const QByteArray& line, QByteArray* folderId)
{
    const std::optional<MlsdFacts> facts = ReadMlsdFacts(line);
    if (facts && facts->type.compare(QByteArrayView("cdir"), Qt::CaseInsensitive) == 0)
        *folderId = facts->unique.toByteArray();
}

} // namespace

QByteArray MlsdUniqueFact(const QByteArray& line)
{
    const std::optional<MlsdFacts> facts = ReadMlsdFacts(line);
    return facts ? facts->unique.toByteArray() : QByteArray();
}

std::optional<FtpEntry> ParseMlsdLine(const QByteArray& line, const QDateTime& now)
{
    const std::optional<MlsdFacts> facts = ReadMlsdFacts(line);
    if (!facts)
        return std::nullopt;
    const QByteArrayView type = facts->type;
    const QByteArrayView modify = facts->modify;
    bool isFolder = false;
    if (type.compare(QByteArrayView("dir"), Qt::CaseInsensitive) == 0)
        isFolder = true;
    else if (type.compare(QByteArrayView("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt; // cdir, pdir, links and anything unknown
    QDateTime lastWrite;
    if (!modify.isEmpty()) {
        lastWrite = MlsdTime(modify);
        // A time that cannot be read ("20240230...") is the current time: the file is never lost, nor its folder.
        if (!lastWrite.isValid())
            lastWrite = now;
    }
    std::optional<FtpEntry> entry = MakeEntry(facts->name, isFolder, lastWrite, facts->size);
    if (entry)
        entry->fileId = facts->unique.toByteArray();
    return entry;
}

std::optional<FtpEntry> ParseListLine(const QByteArray& line, const QDateTime& now)
{
    if (line.isEmpty())
        return std::nullopt;
    if (line[0] >= '0' && line[0] <= '9')
        return ParseDosLine(line, now);
    return ParseUnixLine(line, now);
}

QList<FtpEntry> ParseFtpListing(const QByteArray& data, bool mlsd, const QDateTime& now, QByteArray* folderId)
{
    if (folderId)
        folderId->clear();
    const QByteArray separator = data.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<FtpEntry> entries;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf(separator, start);
        if (end < 0)
            end = data.size();
        const QByteArray line = data.mid(start, end - start);
        start = end + separator.size();
        const auto entry = mlsd ? ParseMlsdLine(line, now) : ParseListLine(line, now);
        if (entry)
            entries.append(*entry);
        else if (mlsd && folderId)
            MlsdFolderId(line, folderId);
    }
    return entries;
}
