// The NetBIOS response parsers on any datagram: they must never read outside it, and whatever they accept must be
// consistent with the packet (addresses in whole records, a machine name on one line without NUL).
#include "discovery/nbtcodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "nbtcodec_fuzz: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));
    // The transaction id is the packet's own, so that the parsers get past the header.
    const quint16 id = size >= 2 ? quint16(data[0] << 8 | data[1]) : 0;

    if (const auto addresses = ParseNameQueryResponse(packet, id, "TESTSRV1")) {
        Require(!addresses->isEmpty(), "a positive answer without an address");
        Require(qsizetype(addresses->size()) * 6 < packet.size(), "more addresses than the packet can hold");
    }
    if (const auto names = ParseNodeStatusResponse(packet, id)) {
        Require(qsizetype(names->size()) * 18 < packet.size(), "more names than the packet can hold");
        for (const NetBiosNodeName& name : *names)
            Require(name.name.size() == 15, "a name of other than 15 bytes");
        const QString machine = MachineNameOf(*names);
        Require(!machine.contains(u'\r') && !machine.contains(u'\n') && !machine.contains(QChar(0)),
                "a machine name holding CR, LF or NUL");
        Require(machine == machine.trimmed(), "a machine name with padding");
    }
    if (size >= 32) {
        const auto decoded = DecodeNetBiosName(packet.left(32));
        if (decoded)
            Require(EncodeNetBiosName(decoded->left(15), quint8(decoded->at(15))).mid(1, 32) == packet.left(32),
                    "a decoded name does not encode back");
    }
    return 0;
}
