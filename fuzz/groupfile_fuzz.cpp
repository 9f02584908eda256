// The group file reader on any bytes; what it reads must save and read back to the same favorites.
#include "favorites/mylistview.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Aborting makes the fuzzer record the input as a failure, with `what` on stderr naming the broken
// rule.
static void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "groupfile_fuzz: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<Favorite> items = ParseGroupFile(bytes);
    for (const Favorite& f : items) {
        // Characters 0 and 1 count as separators here, so no title or sub-item the reader returns
        // may hold either.
        for (const QString& text : QStringList{f.Title} + f.SubItems)
            Require(!text.contains(QChar(0)) && !text.contains(QChar(1)), "a read text holds a separator");
    }
    // Favorites read from arbitrary bytes are saved and read again; count, titles, sub-items and
    // Checked must all match, in order.
    const QByteArray saved = FormatGroupFile(items);
    const QList<Favorite> back = ParseGroupFile(saved);
    Require(back.size() == items.size(), "the number of favorites changed");
    for (qsizetype i = 0; i < items.size(); ++i) {
        Require(back[i].Title == items[i].Title, "a title changed");
        Require(back[i].SubItems == items[i].SubItems, "sub-items changed");
        Require(back[i].Checked == items[i].Checked, "a flag changed");
    }
    // The saved form must be stable after one pass: saving the reread list gives the same bytes.
    Require(FormatGroupFile(back) == saved, "a second save differs");
    return 0;
}
