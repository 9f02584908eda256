#include "discovery/addresses.h"
#include "discovery/reachability.h"
#include "discovery/scan.h"
#include "discovery/shareaccess.h"
#include "platform/hostnames.h"
#include "platform/icmpecho.h"
#include "platform/netbios.h"
#include "platform/systemhostnetwork.h"
#include "support/fakeftp.h"
#include "support/fakeshares.h"
#include "testnet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A bound that shows a call ends instead of hanging; how close it comes to its time-out is the echo benchmark's
// business, since tests share two cores with the servers.
constexpr int Slack = 1500;

quint32 A(const QString& text)
{
    return AddressFromText(text).value();
}

int OpenDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// Sets net.ipv4.ping_group_range of the test's namespace for one test and puts the old value back.
class PingGroupRange
{
public:
    explicit PingGroupRange(const QByteArray& value)
    {
        QFile file(Path());
        if (file.open(QIODevice::ReadOnly))
            old_ = file.readAll();
        ok_ = Write(value);
    }
    ~PingGroupRange()
    {
        if (!old_.isEmpty())
            Write(old_);
    }
    bool ok() const { return ok_; }

private:
    static QString Path() { return u"/proc/sys/net/ipv4/ping_group_range"_s; }
    static bool Write(const QByteArray& value)
    {
        QFile file(Path());
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
    }
    QByteArray old_;
    bool ok_ = false;
};

// Runs `body` on a thread of its own in a new network namespace with loopback up; false when it cannot be made.
template <class Body> bool InPrivateNetwork(Body body)
{
    bool entered = false;
    std::thread thread([&] {
        if (::unshare(CLONE_NEWNET) != 0)
            return;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                        (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
        if (fd >= 0)
            ::close(fd);
        if (!up)
            return;
        entered = true;
        body();
    });
    thread.join();
    return entered;
}

// Takes CAP_NET_RAW out of the calling thread's effective capabilities (capset works per thread).
bool DropNetRawOfThisThread()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_NET_RAW / 32].effective &= ~(1U << (CAP_NET_RAW % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs one echo and tells how long it took.
bool TimedEcho(const QString& address, int timeoutMs, EchoMethod method, qint64* elapsedMs)
{
    QElapsedTimer timer;
    timer.start();
    const bool alive = EchoOnce(A(address), timeoutMs, method);
    *elapsedMs = timer.elapsed();
    return alive;
}

const char* MethodName(EchoMethod method)
{
    switch (method) {
    case EchoMethod::PingSocket:
        return "PingSocket";
    case EchoMethod::RawSocket:
        return "RawSocket";
    case EchoMethod::TcpConnect:
        return "TcpConnect";
    default:
        return "Auto";
    }
}

class EchoMethods : public ::testing::TestWithParam<EchoMethod>
{
};

} // namespace

void PrintTo(EchoMethod method, std::ostream* out)
{
    *out << MethodName(method);
}

TEST_P(EchoMethods, LiveHostsAnswerAndSilentAddressesTimeOut)
{
    RequireTestNet();
    EchoProbe probe(GetParam());
    ASSERT_TRUE(probe.IsOpen());
    ASSERT_EQ(probe.Method(), GetParam());

    const int before = OpenDescriptors();
    qint64 elapsed = 0;
    EXPECT_TRUE(TimedEcho(testnet::kSrv1Address, 1000, GetParam(), &elapsed));
    EXPECT_TRUE(TimedEcho(testnet::kSrv2Address, 1000, GetParam(), &elapsed));
    for (const QString& dead : {testnet::kDeadOnLinkAddress, u"198.18.5.5"_s, testnet::kRouterAddress}) {
        EXPECT_FALSE(TimedEcho(dead, 300, GetParam(), &elapsed)) << dead.toStdString();
        EXPECT_GE(elapsed, 300) << dead.toStdString();
        EXPECT_LE(elapsed, 300 + Slack) << dead.toStdString();
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(HostNet, EchoMethods,
                         ::testing::Values(EchoMethod::PingSocket, EchoMethod::RawSocket, EchoMethod::TcpConnect),
                         [](const auto& info) { return std::string(MethodName(info.param)); });

TEST(HostNet, SweepOfManyAddressesOnOneSocketEndsWithinItsTimeOut)
{
    RequireTestNet();
    for (EchoMethod method : {EchoMethod::PingSocket, EchoMethod::TcpConnect}) {
        std::vector<quint32> addresses;
        for (quint32 a = A(u"198.18.0.1"_s); a <= A(u"198.18.0.200"_s); ++a)
            addresses.push_back(a);
        addresses.push_back(A(testnet::kSrv1Address)); // asked twice: both places answer
        QElapsedTimer timer;
        timer.start();
        const std::vector<bool> alive = EchoAll(addresses, 400, method);
        EXPECT_LE(timer.elapsed(), 400 + Slack);
        std::vector<quint32> answered;
        for (size_t i = 0; i < addresses.size(); ++i) {
            if (alive[i])
                answered.push_back(addresses[i]);
        }
        const std::vector<quint32> expected = {A(testnet::kClientAddress), A(testnet::kSrv1Address),
                                               A(testnet::kSrv2Address), A(testnet::kSrv1Address)};
        EXPECT_EQ(answered, expected) << MethodName(method);
    }
}

// /proc/net/route as this machine's kernel writes it (addresses in memory order); the most specific route decides.
TEST(HostNet, OnLinkRoutesFollowTheMostSpecificRoute)
{
    const OnLinkRoutes routes = OnLinkRoutes::Parse(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" // default via 192.168.0.1
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" // 192.168.0.0/24 on the link
        "eth0\t8000A8C0\t0100A8C0\t0003\t0\t0\t0\t80FFFFFF\t0\t0\t0\n" // 192.168.0.128/25 via a gateway
        "eth1\t00000A0A\t00000000\t0000\t0\t0\t0\t0000FFFF\t0\t0\t0\n" // 10.10.0.0/16, down
        "eth1\t00000B0A\t00000000\t0201\t0\t0\t0\t0000FFFF\t0\t0\t0\n" // 10.11.0.0/16, reject
        "eth2\t0000100A\t00000000\t0001\t0\t0\t0\n");                  // cut short
    const struct
    {
        const char* address;
        bool onLink;
    } cases[] = {{"192.168.0.7", true}, {"192.168.0.200", false}, {"192.168.1.7", false},
                 {"10.10.0.5", false},  {"10.11.0.5", false},     {"10.16.0.5", false}};
    for (const auto& c : cases)
        EXPECT_EQ(routes.IsOnLink(A(QString::fromLatin1(c.address))), c.onLink) << c.address;
    EXPECT_FALSE(OnLinkRoutes::Parse({}).IsOnLink(A(u"192.168.0.7"_s)));
}

// The client's second link is a /20 on which every address is asked for by ARP. Each unanswered one holds an entry
// of the kernel's neighbour table (1024 by default, for the whole machine) for about 3 s, and once the table is full
// the kernel drops further echoes without a word: a sweep faster than the table empties lost every host behind the
// first thousand addresses. Paced, it finds them, and Stop still ends it at once.
TEST(HostNet, ASweepOfALinkWiderThanTheNeighbourTableFindsEveryHostAndStops)
{
    RequireTestNet();
    SystemHostNetwork network;
    testsupport::FakeShares shares;
    testsupport::FakeFtp ftp;
    ScanOptions options;
    options.scanNetBios = false;
    const AddressRange link{A(testnet::kLinkClientAddress) & ~0xFFFu, A(testnet::kLinkClientAddress) | 0xFFFu};
    QStringList hosts;
    std::mutex mutex;
    ScanCallbacks callbacks;
    callbacks.host = [&](TreeNode host) {
        const std::lock_guard lock(mutex);
        hosts << HostTextAddress(host.text);
    };
    std::atomic<bool> stop{false};
    ScanCounters counters;
    RunScan(ScanServices{network, shares, ftp}, link, options, stop, counters, callbacks);
    hosts.sort();
    EXPECT_EQ(hosts.join(u", "_s).toStdString(),
              QString(testnet::kLinkClientAddress + u", "_s + testnet::kLinkHostAddress).toStdString());
    EXPECT_EQ(counters.probed, 4096);

    ScanCounters stopped;
    QElapsedTimer clock;
    clock.start();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop = true;
    });
    RunScan(ScanServices{network, shares, ftp}, link, options, stop, stopped, {});
    stopper.join();
    EXPECT_LT(clock.elapsed(), 500 + 2000);
    EXPECT_LT(stopped.probed, 4096);
}

// The sysctl and the capability are changed for a thread of the test in a network namespace of its own, which other
// tests running at the same time never see; a fresh namespace starts with ping sockets closed ("1 0").
TEST(HostNet, FallsBackToRawSocketThenTcpWhenIcmpIsNotPermitted)
{
    RequireTestNet();
    EXPECT_EQ(AvailableEchoMethod(), EchoMethod::PingSocket);
    const quint32 loopback = A(u"127.0.0.1"_s);
    const bool entered = InPrivateNetwork([&] {
        EXPECT_FALSE(EchoProbe(EchoMethod::PingSocket).IsOpen());
        EXPECT_EQ(AvailableEchoMethod(), EchoMethod::RawSocket);
        EXPECT_TRUE(EchoOnce(loopback, 1000));
        EXPECT_TRUE(EchoMethodNotice(AvailableEchoMethod()).isEmpty());
        {
            PingGroupRange open("0 2147483647");
            ASSERT_TRUE(open.ok());
            EXPECT_EQ(AvailableEchoMethod(), EchoMethod::PingSocket);
            EXPECT_TRUE(EchoOnce(loopback, 1000));
        }
        EXPECT_EQ(AvailableEchoMethod(), EchoMethod::RawSocket); // put back
        // Without CAP_NET_RAW (dropped for this thread only) the TCP stand-in is left; the refusals of loopback's
        // closed ports mean alive.
        ASSERT_TRUE(DropNetRawOfThisThread());
        EXPECT_FALSE(EchoProbe(EchoMethod::RawSocket).IsOpen());
        EXPECT_EQ(AvailableEchoMethod(), EchoMethod::TcpConnect);
        EXPECT_EQ(EchoMethodNotice(AvailableEchoMethod()), u"ICMP not permitted: probing by TCP"_s);
        EXPECT_TRUE(EchoOnce(loopback, 1000));
    });
    ASSERT_TRUE(entered) << "the test runs as root, which may make network namespaces";
    EXPECT_EQ(AvailableEchoMethod(), EchoMethod::PingSocket); // the test network's own setting is untouched
}

TEST(HostNet, SystemHostNetworkEchoesManyAndTellsItsMethod)
{
    RequireTestNet();
    const std::vector<quint32> addresses = {A(testnet::kDeadOnLinkAddress), A(testnet::kSrv2Address),
                                            A(testnet::kSrv1Address)};
    SystemHostNetwork icmp;
    EXPECT_EQ(icmp.EchoMany(addresses, 300), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(icmp.EchoNotice(), QString());
    SystemHostNetwork tcp(EchoMethod::TcpConnect);
    EXPECT_EQ(tcp.EchoMany(addresses, 300), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(tcp.EchoNotice(), u"ICMP not permitted: probing by TCP"_s);
}

TEST(HostNet, LocalAddress)
{
    RequireTestNet();
    EXPECT_EQ(LocalIPv4Address(), testnet::kClientAddress);
    SystemHostNetwork network;
    EXPECT_EQ(GetLocalAddress(network), testnet::kClientAddress);
    EXPECT_EQ(LocalPrefix(GetLocalAddress(network)), u"198.18.0."_s);
}

TEST(HostNet, NamesResolveByHostsFileThenNetBios)
{
    RequireTestNet();
    const int before = OpenDescriptors();
    EXPECT_EQ(LookupHostAddress(testnet::kSrv1ShortName), A(testnet::kSrv1Address));
    EXPECT_EQ(LookupHostAddress(testnet::kSrv2HostName), A(testnet::kSrv2Address));
    EXPECT_EQ(LookupHostAddress(u"198.18.0.3"_s), A(testnet::kSrv2Address));
    // Known to srv1's nmbd only.
    EXPECT_EQ(LookupHostAddress(testnet::kSrv1NetbiosName), A(testnet::kSrv1Address));
    EXPECT_EQ(LookupHostAddress(u"testsrv1"_s, {.useDns = false}), A(testnet::kSrv1Address));
    EXPECT_EQ(NetBiosNameQuery(testnet::kSrv1NetbiosName), A(testnet::kSrv1Address));
    // The hosts file is not NetBIOS.
    EXPECT_EQ(LookupHostAddress(testnet::kSrv1ShortName, {.useDns = false}), std::nullopt);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(LookupHostAddress(u"NOSUCHHOST"_s, {.useNetBios = true, .netBiosTimeoutMs = 500}), std::nullopt);
    EXPECT_LT(timer.elapsed(), 1000 + 500 + Slack); // the resolver's one-second try and the NetBIOS wait
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(HostNet, ReverseNamesByHostsFileThenNodeStatus)
{
    RequireTestNet();
    const int before = OpenDescriptors();
    EXPECT_EQ(LookupHostName(A(testnet::kSrv1Address)), testnet::kSrv1HostName);
    EXPECT_EQ(LookupHostName(A(testnet::kSrv1Address), {.useDns = false}), testnet::kSrv1NetbiosName);
    EXPECT_EQ(NetBiosNodeStatus(A(testnet::kSrv1Address)), testnet::kSrv1NetbiosName);

    // srv2 runs no NetBIOS: its port-unreachable answer ends the wait early.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(LookupHostName(A(testnet::kSrv2Address), {.useDns = false, .netBiosTimeoutMs = 5000}), QString());
    EXPECT_LT(timer.elapsed(), 5000);
    timer.restart();
    EXPECT_EQ(LookupHostName(A(testnet::kDeadOnLinkAddress), {.useDns = false, .netBiosTimeoutMs = 300}), QString());
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), 300 + Slack);
    EXPECT_EQ(OpenDescriptors(), before);

    SystemHostNetwork network;
    EXPECT_EQ(ResolveHostName(network, A(testnet::kSrv2Address)), u"srv2.testnet"_s);
    SystemHostNetwork netbiosOnly(EchoMethod::Auto, {.useDns = false});
    EXPECT_EQ(ResolveHostName(netbiosOnly, A(testnet::kSrv2Address)), u"unknown"_s);
}

TEST(HostNet, ServerRespondsOnLiveHostsByAddressOrName)
{
    RequireTestNet();
    SystemHostNetwork network;
    EXPECT_TRUE(ServerResponds(network, HostOfAddress(u"\\\\TESTSRV1\\Public\\"_s)));
    EXPECT_TRUE(ServerResponds(network, HostOfAddress(u"ftp://srv2/pub/"_s)));
    EXPECT_TRUE(ServerResponds(network, HostOfAddress(u"ftp://198.18.0.2/pub/"_s)));
    EXPECT_FALSE(ServerResponds(network, u"nosuchhost"_s));

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ServerResponds(network, testnet::kDeadOnLinkAddress));
    EXPECT_GE(timer.elapsed(), ServerRespondsTimeoutMs);
    EXPECT_LE(timer.elapsed(), ServerRespondsTimeoutMs + Slack);
}
