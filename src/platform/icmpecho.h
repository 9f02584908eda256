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

// One echo to every address at once; the answers in the order of the addresses. Returns within the time-out and
// a little more, also for hundreds of addresses.
std::vector<bool> EchoAll(const std::vector<quint32>& addresses, int timeoutMs, EchoMethod method = EchoMethod::Auto);

// The method that echoes would use now.
EchoMethod AvailableEchoMethod();

// What the status bar says once about the method: "ICMP not permitted: probing by TCP" for the TCP stand-in,
// empty otherwise.
QString EchoMethodNotice(EchoMethod method);

// The ports the TCP stand-in tries.
inline constexpr quint16 EchoTcpPorts[] = {445, 139, 21};
