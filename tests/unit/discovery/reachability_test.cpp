#include "discovery/hostnetwork.h"
#include "discovery/reachability.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Knows a few names and live addresses, and records what was asked of it.
class FakeNetwork : public HostNetwork
{
public:
    QMap<QString, quint32> names;
    QMap<quint32, QString> reverse;
    QList<quint32> alive;
    QString local;
    QList<QString> resolved;
    QList<std::pair<quint32, int>> echoes;

    bool Echo(quint32 address, int timeoutMs) override
    {
        echoes.append({address, timeoutMs});
        return alive.contains(address);
    }
    std::optional<quint32> ResolveName(const QString& name) override
    {
        resolved.append(name);
        if (names.contains(name))
            return names.value(name);
        return std::nullopt;
    }
    QString ReverseName(quint32 address) override { return reverse.value(address); }
    QString LocalAddress() override { return local; }
};

} // namespace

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
    net.names.insert(u"srv1"_s, 0xC6120002);
    net.alive = {0xC6120002};

    EXPECT_TRUE(ServerResponds(net, u"198.18.0.2"_s));
    EXPECT_TRUE(net.resolved.isEmpty()); // an address text is never looked up
    EXPECT_TRUE(ServerResponds(net, u"srv1"_s));
    EXPECT_EQ(net.resolved, QList<QString>{u"srv1"_s});
    const QList<std::pair<quint32, int>> expected = {{0xC6120002, 2000}, {0xC6120002, 2000}};
    EXPECT_EQ(net.echoes, expected);
}

TEST(Reachability, ServerRespondsIsFalseForSilentOrUnknownHosts)
{
    FakeNetwork net;
    net.names.insert(u"quiet"_s, 0xC6120032);
    EXPECT_FALSE(ServerResponds(net, u"198.18.0.50"_s));
    EXPECT_FALSE(ServerResponds(net, u"quiet"_s));
    EXPECT_EQ(net.echoes.size(), 2);

    net.echoes.clear();
    EXPECT_FALSE(ServerResponds(net, u"nosuchhost"_s));
    EXPECT_FALSE(ServerResponds(net, u""_s));
    EXPECT_TRUE(net.echoes.isEmpty()); // nothing to echo without an address
}

TEST(Reachability, ServerRespondsOnTheHostOfAWatchedAddress)
{
    FakeNetwork net;
    net.names.insert(u"Server"_s, 0x0A000001);
    net.alive = {0x0A000001, 0xC0A80064};
    EXPECT_TRUE(ServerResponds(net, HostOfAddress(u"\\\\Server\\Public\\"_s)));
    EXPECT_TRUE(ServerResponds(net, HostOfAddress(u"ftp://192.168.0.100/pub/"_s)));
    EXPECT_FALSE(ServerResponds(net, HostOfAddress(u"ftp://192.168.0.101/pub/"_s)));
}

TEST(Reachability, LocalAddressAndNames)
{
    FakeNetwork net;
    EXPECT_EQ(GetLocalAddress(net), u"127.0.0.1"_s);
    net.local = u"10.0.5.17"_s;
    EXPECT_EQ(GetLocalAddress(net), u"10.0.5.17"_s);

    net.reverse.insert(0xC0A8000A, u"FILESRV"_s);
    EXPECT_EQ(ResolveHostName(net, 0xC0A8000A), u"FILESRV"_s);
    EXPECT_EQ(ResolveHostName(net, 0xC0A8000B), u"unknown"_s);

    net.alive = {0xC0A8000A};
    EXPECT_TRUE(EchoHost(net, 0xC0A8000A));
    EXPECT_FALSE(EchoHost(net, 0xC0A8000B));
    EXPECT_EQ(net.echoes.last().second, 200);

    net.echoes.clear();
    EXPECT_EQ(net.EchoMany({0xC0A8000B, 0xC0A8000A, 0xC0A8000A}, 300), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(net.echoes.size(), 3);
    EXPECT_TRUE(net.EchoNotice().isEmpty());
}
