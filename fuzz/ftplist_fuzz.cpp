// The MLSD and LIST readers on any bytes: every entry they give must be a usable name that reads back from its
// own bytes, so nothing a server sends can name "..", a path, or a file that was not in the listing.
#include "discovery/ftplist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "ftplist_fuzz: %s\n", what);
        std::abort();
    }
}

static void Check(const QList<FtpEntry>& entries, const QByteArray& data)
{
    Require(entries.size() <= data.count('\n') + 1, "more entries than lines");
    for (const FtpEntry& entry : entries) {
        Require(IsUsableFtpName(entry.rawName), "an entry whose name is empty, \".\", \"..\" or holds \"/\" or NUL");
        Require(DecodeFtpName(entry.rawName) == entry.name, "a name that does not read back from its bytes");
        Require(data.contains(entry.rawName), "a name that is not in the listing");
        Require(!entry.isFolder || entry.size == -1, "a folder with a size");
        Require(!entry.lastWrite.isValid() || entry.lastWrite.timeSpec() == Qt::LocalTime, "a time not in local time");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    Check(ParseFtpListing(bytes, true, now), bytes);
    Check(ParseFtpListing(bytes, false, now), bytes);
    return 0;
}
