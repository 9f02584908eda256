// Times the discovery scan's sweep inside the test network's client namespace (run by sweep.bench.sh):
//   sweep_bench FIRST LAST [RUNS]
// Runs RunScan over the range as a scan with "NetBios" and "FTP" off does (echo and name of every live host,
// up to ten threads) and prints "ms=<best of RUNS> mean_ms=<mean> alive=<sorted live addresses, comma-separated>".
// Only ranges inside 198.18.0.0/16 are taken.
#include "discovery/scan.h"
#include "platform/ftpclient.h"
#include "platform/smbaccess.h"
#include "platform/systemhostnetwork.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sweep_bench FIRST LAST [RUNS]\n");
        return 2;
    }
    const std::optional<AddressRange> range =
        ParseRange(QString::fromLatin1(argv[1]) + u'-' + QString::fromLatin1(argv[2]));
    const quint32 testNet = 198u << 24 | 18u << 16;
    if (!range || (range->first & 0xFFFF0000u) != testNet || (range->last & 0xFFFF0000u) != testNet ||
        range->last < range->first) {
        std::fprintf(stderr, "sweep_bench: only a range inside 198.18.0.0/16\n");
        return 2;
    }
    const int runs = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 20) : 3;

    SystemHostNetwork network;
    SmbShareAccess shares;
    PlatformFtpConnector ftp;
    const ScanServices services{network, shares, ftp};
    ScanOptions options;
    options.scanNetBios = false;
    options.scanFtp = false;

    double best = 0, total = 0;
    QStringList alive;
    for (int run = 0; run < runs; ++run) {
        std::mutex mutex;
        QStringList found;
        ScanCallbacks callbacks;
        callbacks.host = [&](TreeNode host) {
            const std::lock_guard lock(mutex);
            found.append(HostTextAddress(host.text));
        };
        std::atomic<bool> stop{false};
        ScanCounters counters;
        const auto start = std::chrono::steady_clock::now();
        RunScan(services, *range, options, stop, counters, callbacks);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = run == 0 ? ms : std::min(best, ms);
        total += ms;
        std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
            return AddressFromText(a).value_or(0) < AddressFromText(b).value_or(0);
        });
        if (run > 0 && found != alive)
            std::fprintf(stderr, "sweep_bench: run %d found %s, run 1 %s\n", run + 1, qPrintable(found.join(u',')),
                         qPrintable(alive.join(u',')));
        alive = found;
    }
    std::printf("ms=%.0f mean_ms=%.0f alive=%s\n", best, total / runs, qPrintable(alive.join(u',')));
    return 0;
}
