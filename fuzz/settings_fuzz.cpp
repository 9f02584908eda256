// The settings readers on arbitrary bytes: no crash, and what they read is written and read back unchanged.
#include "app/settings.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The first parse may reject parts of arbitrary bytes, so its result goes unchecked; what is then
// written must parse with an empty result and format to the same bytes again.
template <typename Parse, typename Format> void RoundTrip(const QByteArray& bytes, Parse parse, Format format)
{
    Settings first;
    parse(bytes, &first);
    const QByteArray written = format(first);
    Settings second;
    Check(parse(written, &second).isEmpty());
    Check(format(second) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RoundTrip(bytes, ParseOptions, FormatOptions);
    RoundTrip(bytes, ParseSmbLogin, FormatSmbLogin);
    // The scanner reader takes a flag; with true it is round-tripped like the others, with false
    // it is only run to catch a crash.
    RoundTrip(
        bytes, [](const QByteArray& b, Settings* s) { return ParseScannerSettings(b, true, s); },
        FormatScannerSettings);
    Settings old;
    ParseScannerSettings(bytes, false, &old);

    WindowPosition position;
    if (ParsePosition(bytes, &position)) {
        const QByteArray written = FormatPosition(position);
        // An accepted position formats to 28 bytes whose first 16 are the input's own.
        Check(written.size() == 28 && written.left(16) == bytes.left(16));
        WindowPosition again;
        Check(ParsePosition(written, &again) && FormatPosition(again) == written);
    }
    return 0;
}
