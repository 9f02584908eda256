// Times the echo inside the test network's client namespace (run by echo.bench.sh):
//   echo_bench dead ADDRESS TIMEOUT_MS RUNS [METHOD]   one echo at a time to a silent address: the longest and the
//                                                      mean wait, and how far the longest went past the time-out
//   echo_bench live ADDRESS RUNS [METHOD]              one echo at a time to a live host: the mean round trip on one
//                                                      open probe and the mean whole call (socket included)
//   echo_bench sweep FIRST LAST TIMEOUT_MS [METHOD]    one echo to every address of the range at once
// METHOD is ping, raw or tcp (default: the first that opens). Prints "key=value" fields on one line.
#include "discovery/addresses.h"
#include "platform/icmpecho.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

quint32 Address(const char* text)
{
    const std::optional<quint32> address = AddressFromText(QString::fromLatin1(text));
    if (!address) {
        std::fprintf(stderr, "echo_bench: not an address: %s\n", text);
        std::exit(2);
    }
    return *address;
}

EchoMethod Method(int argc, char** argv, int index)
{
    if (argc <= index)
        return EchoMethod::Auto;
    if (!std::strcmp(argv[index], "ping"))
        return EchoMethod::PingSocket;
    if (!std::strcmp(argv[index], "raw"))
        return EchoMethod::RawSocket;
    if (!std::strcmp(argv[index], "tcp"))
        return EchoMethod::TcpConnect;
    std::fprintf(stderr, "echo_bench: unknown method %s\n", argv[index]);
    std::exit(2);
}

const char* MethodName(EchoMethod method)
{
    switch (method) {
    case EchoMethod::PingSocket:
        return "ping";
    case EchoMethod::RawSocket:
        return "raw";
    case EchoMethod::TcpConnect:
        return "tcp";
    default:
        return "none";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && !std::strcmp(argv[1], "dead")) {
        const quint32 address = Address(argv[2]);
        const int timeout = std::atoi(argv[3]);
        const int runs = std::clamp(std::atoi(argv[4]), 1, 100);
        const EchoMethod method = Method(argc, argv, 5);
        // Each echo is paired with a bare wait of the same length, so the machine's own wake-up lateness of the
        // moment shows beside the echo's.
        double longest = 0, total = 0, bareLongest = 0;
        int answered = 0, late = 0, bareLate = 0;
        for (int i = 0; i < runs; ++i) {
            auto start = Clock::now();
            answered += EchoOnce(address, timeout, method);
            const double elapsed = MillisecondsSince(start);
            longest = std::max(longest, elapsed);
            total += elapsed;
            late += elapsed > timeout + 20;
            start = Clock::now();
            const timespec wait{timeout / 1000, long(timeout % 1000) * 1000000};
            ::ppoll(nullptr, 0, &wait, nullptr);
            const double bare = MillisecondsSince(start);
            bareLongest = std::max(bareLongest, bare);
            bareLate += bare > timeout + 20;
        }
        std::printf("method=%s timeout_ms=%d runs=%d answered=%d mean_ms=%.2f max_ms=%.2f over_ms=%.2f "
                    "late=%d bare_wait_over_ms=%.2f bare_late=%d\n",
                    MethodName(EchoProbe(method).Method()), timeout, runs, answered, total / runs, longest,
                    longest - timeout, late, bareLongest - timeout, bareLate);
        return answered == 0 ? 0 : 1;
    }
    if (argc >= 4 && !std::strcmp(argv[1], "live")) {
        const quint32 address = Address(argv[2]);
        const int runs = std::clamp(std::atoi(argv[3]), 1, 1000);
        const EchoMethod method = Method(argc, argv, 4);
        // The round trip on one open probe (what fping reports), then the whole one-echo call with its socket.
        EchoProbe probe(method);
        int answered = 0;
        double roundTrips = 0;
        for (int i = 0; i < runs && probe.IsOpen(); ++i) {
            const auto start = Clock::now();
            if (!probe.Send(address, 1000))
                continue;
            while (probe.Pending() > 0) {
                for (const EchoResult& result : probe.Wait(1000))
                    answered += result.alive;
            }
            roundTrips += MillisecondsSince(start);
        }
        int answeredOnce = 0;
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            answeredOnce += EchoOnce(address, 1000, method);
        std::printf("method=%s runs=%d answered=%d rtt_us=%.1f once_us=%.1f\n", MethodName(probe.Method()), runs,
                    answered + answeredOnce, roundTrips * 1000 / runs, MillisecondsSince(start) * 1000 / runs);
        return answered + answeredOnce == 2 * runs ? 0 : 1;
    }
    if (argc >= 5 && !std::strcmp(argv[1], "sweep")) {
        const quint32 first = Address(argv[2]);
        const quint32 last = Address(argv[3]);
        const int timeout = std::atoi(argv[4]);
        const EchoMethod method = Method(argc, argv, 5);
        if (last < first || last - first >= 1024) {
            std::fprintf(stderr, "echo_bench: a sweep takes at most 1024 addresses\n");
            return 2;
        }
        std::vector<quint32> addresses;
        for (quint32 a = first; a <= last; ++a)
            addresses.push_back(a);
        const auto start = Clock::now();
        const std::vector<bool> alive = EchoAll(addresses, timeout, method);
        const double elapsed = MillisecondsSince(start);
        std::printf("method=%s addresses=%zu alive=%zu ms=%.1f\n", MethodName(EchoProbe(method).Method()),
                    addresses.size(), size_t(std::count(alive.begin(), alive.end(), true)), elapsed);
        return 0;
    }
    std::fprintf(stderr, "usage: echo_bench dead ADDRESS TIMEOUT_MS RUNS [METHOD] | live ADDRESS RUNS [METHOD] | "
                         "sweep FIRST LAST TIMEOUT_MS [METHOD]\n");
    return 2;
}
