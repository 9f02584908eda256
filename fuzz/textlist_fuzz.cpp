// The text list reader on any bytes; the lines it gives must write and read back unchanged.
#include "app/textlist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "textlist_fuzz: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = ParseTextList(bytes);
    for (const QString& line : lines) {
        Require(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(0)),
                "a read line holds CR, LF or NUL");
    }
    const QByteArray written = FormatTextList(lines);
    const QStringList back = ParseTextList(written);
    Require(back.size() == lines.size(), "the number of lines changed on a write and read");
    // A lone surrogate (from a UTF-16 file) has no UTF-8 form; every other line must come back unchanged.
    for (qsizetype i = 0; i < lines.size(); ++i)
        Require(!lines[i].isValidUtf16() || back[i] == lines[i], "a line changed on a write and read");
    Require(ParseTextList(FormatTextList(back)) == back, "lines changed on a second write and read");
    return 0;
}
