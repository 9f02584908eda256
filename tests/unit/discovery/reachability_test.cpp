/*
 * Checks the reachability helpers against FakeNetwork, which records each name lookup and echo so
 * the tests can see what was sent. The tests cover how a watched UNC or FTP address yields its
 * host, when ServerResponds looks a name up and echoes it, and the fallbacks for the local address
 * and the reverse name.
 */
#include "discovery/hostnetwork.h"
#include "discovery/reachability.h"
#include "support/fakenetwork.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using testsupport::FakeNetwork;

TEST(Reachability, HostOfAddress)
{
    struct Case
    {
        QString address;
        QString host;
    };
    const Case cases[] = {
        {u"\\\\Server\\Public\\"_s, u"Server"_s},
        {u"\\\\Server\\Public\\dir\\file.txt"_s, u"Server"_s},
        {u"\\\\192.168.0.10"_s, u"192.168.0.10"_s},
        {u"ftp://192.168.0.100/pub/"_s, u"192.168.0.100"_s},
        {u"ftp://192.168.0.100"_s, u"192.168.0.100"_s},
        {u"ftp://srv1/a/b/c.txt"_s, u"srv1"_s},
        {u"\\\\"_s, u""_s},
        {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostOfAddress(c.address), c.host) << c.address.toStdString();
}

TEST(Reachability, ServerRespondsEchoesTheAddressOfATextOrName)
{
    FakeNetwork net;
    net.Resolves(u"srv1"_s, u"198.18.0.2"_s).Answers({u"198.18.0.2"_s});

    EXPECT_TRUE(ServerResponds(net, u"198.18.0.2"_s));
    EXPECT_TRUE(net.Resolved().isEmpty()); // an address text is never looked up
    EXPECT_TRUE(ServerResponds(net, u"srv1"_s));
    EXPECT_EQ(net.Resolved(), QStringList{u"srv1"_s});
    // 0xC6120002 is 198.18.0.2. Both calls echo it with a 2000 ms time-out.
    const QList<std::pair<quint32, int>> expected = {{0xC6120002, 2000}, {0xC6120002, 2000}};
    EXPECT_EQ(net.Echoes(), expected);
}

TEST(Reachability, ServerRespondsIsFalseForSilentOrUnknownHosts)
{
    FakeNetwork net;
    // Resolves without Answers: the name has an address, but that address stays silent.
    net.Resolves(u"quiet"_s, u"198.18.0.50"_s);
    EXPECT_FALSE(ServerResponds(net, u"198.18.0.50"_s));
    EXPECT_FALSE(ServerResponds(net, u"quiet"_s));
    EXPECT_EQ(net.Echoes().size(), 2);

    net.ClearRecords();
    // A name that does not resolve and an empty text both fail before any echo is sent.
    EXPECT_FALSE(ServerResponds(net, u"nosuchhost"_s));
    EXPECT_FALSE(ServerResponds(net, u""_s));
    EXPECT_TRUE(net.Echoes().isEmpty()); // nothing to echo without an address
}

TEST(Reachability, ServerRespondsOnTheHostOfAWatchedAddress)
{
    FakeNetwork net;
    net.Resolves(u"Server"_s, u"10.0.0.1"_s).Answers({u"10.0.0.1"_s, u"192.168.0.100"_s});
    EXPECT_TRUE(ServerResponds(net, HostOfAddress(u"\\\\Server\\Public\\"_s)));
    EXPECT_TRUE(ServerResponds(net, HostOfAddress(u"ftp://192.168.0.100/pub/"_s)));
    EXPECT_FALSE(ServerResponds(net, HostOfAddress(u"ftp://192.168.0.101/pub/"_s)));
}

TEST(Reachability, LocalAddressAndNames)
{
    FakeNetwork net;
    net.SetLocalAddress({});
    // An empty local address falls back to the loopback text.
    EXPECT_EQ(GetLocalAddress(net), u"127.0.0.1"_s);
    net.SetLocalAddress(u"10.0.5.17"_s);
    EXPECT_EQ(GetLocalAddress(net), u"10.0.5.17"_s);

    net.Named(u"192.168.0.10"_s, u"FILESRV"_s);
    EXPECT_EQ(ResolveHostName(net, 0xC0A8000A), u"FILESRV"_s);
    EXPECT_EQ(ResolveHostName(net, 0xC0A8000B), u"unknown"_s);

    net.Answers({u"192.168.0.10"_s});
    EXPECT_TRUE(EchoHost(net, 0xC0A8000A));
    EXPECT_FALSE(EchoHost(net, 0xC0A8000B));
    // A single EchoHost waits 200 ms, a tenth of ServerResponds' time-out.
    EXPECT_EQ(net.Echoes().last().second, 200);

    // A batch is answered one echo after another by the interface's own way.
    net.ClearRecords();
    // Results come back in input order, and a repeated address is echoed again rather than reused.
    EXPECT_EQ(net.EchoMany({0xC0A8000B, 0xC0A8000A, 0xC0A8000A}, 300), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(net.Echoes().size(), 3);
    EXPECT_TRUE(net.EchoNotice().isEmpty());
}
