// Lists a share folder and everything below it through our SMB layer, as the file search walks a share, and prints
// the number of files found. bench/smblist.bench.sh times it against smbclient.
#include "discovery/shareaccess.h"
#include "platform/smbaccess.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s '\\\\host\\share\\folder\\'\n", argv[0]);
        return 2;
    }
    SmbShareAccess access;
    long long files = 0;
    const WalkResult result =
        WalkShareFiles(access, QString::fromLocal8Bit(argv[1]), [&](const QString&, const ShareEntry&) { ++files; });
    std::printf("%lld\n", files);
    return result == WalkResult::Complete ? 0 : 1;
}
