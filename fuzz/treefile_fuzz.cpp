// The tree text reader on arbitrary bytes: no crash, and a tree it reads is written and read back unchanged
// (read texts never begin with a blank nor hold a line break or NUL). The one exception is in the format itself:
// a first text beginning with U+FEFF is written as the bytes FF FE, which a reader skips as a byte-order mark.
#include "app/treefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TreeNodes roots;
    ParseTreeText(bytes, &roots);
    const QByteArray written = FormatTreeText(roots);
    if (written.startsWith("\xFF\xFE"))
        return 0;
    TreeNodes again;
    if (!ParseTreeText(written, &again) || FormatTreeText(again) != written)
        std::abort();
    return 0;
}
