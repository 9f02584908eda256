#pragma once

#include <QString>
#include <chrono>
#include <map>
#include <vector>

// How echoes are sent. An unprivileged ICMP socket where net.ipv4.ping_group_range admits the user's group; else a
// raw ICMP socket (root or CAP_NET_RAW); else a TCP connect to ports 445, 139 and 21 stands in, where any answer,
// a refusal too, means alive.
enum class EchoMethod
{
    Auto,
    PingSocket,
    RawSocket,
    TcpConnect
};

struct EchoResult
{
    quint32 address = 0; // address number
    bool alive = false;
};

// Many echoes in flight on one socket: Send() as many addresses as wanted, each with its own time-out, and Wait()
// for them to end. An echo ends alive when an echo reply comes from the address it was sent to (matched by sequence
// number and source; a ping socket's identifier is the kernel's), and dead when its time-out passes first. Any other
// answer, an unreachable report from a router above all, leaves it to time out. One thread at a time.
class EchoProbe
{
public:
    using Clock = std::chrono::steady_clock;

    // Auto takes the first method that can be opened. A method asked for by name is that one or none.
    explicit EchoProbe(EchoMethod method = EchoMethod::Auto);
    ~EchoProbe();
    EchoProbe(const EchoProbe&) = delete;
    EchoProbe& operator=(const EchoProbe&) = delete;

    bool IsOpen() const { return method_ != EchoMethod::Auto; }
    // The method in use; Auto when none could be opened.
    EchoMethod Method() const { return method_; }

    // Starts one echo. False when it could not be started now (no socket, send buffer or descriptors exhausted,
    // every sequence number in flight); the caller may Wait() and try again. An echo the network refuses at once
    // (no route) is started and ends dead at the next Wait().
    bool Send(quint32 address, int timeoutMs);

    // Waits until at least one echo has ended or `maxWaitMs` passed, and returns the echoes that ended.
    std::vector<EchoResult> Wait(int maxWaitMs);

    int Pending() const { return int(pending_.size() + finished_.size()); }

private:
    struct Echo
    {
        quint32 address = 0;
        Clock::time_point deadline;
        std::vector<int> tcpSockets; // TCP stand-in only: one per port still trying
    };

    enum class SendOutcome
    {
        Sent,
        Unreachable,
        NotNow
    };

    bool OpenIcmp(bool raw);
    SendOutcome SendIcmp(quint32 address, quint16* sequence);
    bool SendTcp(quint32 address, Echo& echo, bool* alive);
    void ReadIcmpReplies();
    void Finish(std::map<quint32, Echo>::iterator it, bool alive);
    void CloseTcp(Echo& echo);

    EchoMethod method_ = EchoMethod::Auto;
    int socket_ = -1;
    quint16 identifier_ = 0;
    quint32 nextKey_ = 0;
    std::map<quint32, Echo> pending_; // by sequence number (ICMP) or running key (TCP)
    std::vector<EchoResult> finished_;
};

// One echo, waiting up to `timeoutMs` for the reply.
bool EchoOnce(quint32 address, int timeoutMs, EchoMethod method = EchoMethod::Auto);

// One echo to every address at once; the answers in the order of the addresses. Each echo has its own time-out
// from its send. Returns within the time-out and a little more, also for thousands of addresses, except where
// addresses on a link of this machine are paced (OnLinkRoutes). The thread's StopScope ends it early; the echoes
// not sent by then count as unanswered.
std::vector<bool> EchoAll(const std::vector<quint32>& addresses, int timeoutMs, EchoMethod method = EchoMethod::Auto);

// The IPv4 routes of the main table, from the text of /proc/net/route, to tell which addresses are on a link of
// this machine: an echo there first takes an entry of the kernel's neighbour table, for about 3 s while nobody
// answers the ARP request. The table is the whole machine's (1024 entries by default); when it is full the kernel
// drops further packets without a word, so a live host would seem dead. Echoes to on-link addresses are therefore
// paced for the whole process: at most half the table's entries in any 3.5 s.
class OnLinkRoutes
{
public:
    static OnLinkRoutes Parse(const QByteArray& procNetRoute);
    static OnLinkRoutes OfThisMachine();

    // Whether the most specific route to `address` has no gateway; false where no route leads.
    bool IsOnLink(quint32 address) const;

private:
    struct Route
    {
        quint32 network = 0;
        quint32 mask = 0;
        bool onLink = false;
    };
    std::vector<Route> routes_;
};

// The method that echoes would use now.
EchoMethod AvailableEchoMethod();

// What the status bar says once about the method: "ICMP not permitted: probing by TCP" for the TCP stand-in,
// empty otherwise.
QString EchoMethodNotice(EchoMethod method);

// The ports the TCP stand-in tries.
inline constexpr quint16 EchoTcpPorts[] = {445, 139, 21};
