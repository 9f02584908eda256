// The fakes of tests/support where no other unit test relies on them yet: holding and passing on listings, reads in
// blocks, Latin-1 names on an FTP server, the mailer's scripted answers, and hosts that stop answering.

#include "support/fakeftp.h"
#include "support/fakemailer.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace testsupport;

TEST(TestSupport, SharesHoldAListingUntilTheGateOpensAndCountListingsAtOnce)
{
    const QString held = u"\\\\h\\s\\held\\"_s;
    FakeShares shares;
    // Listings of the held folder block inside ListFolder until the listing gate opens.
    shares.Folder(held, {ShareFile(u"a.txt"_s)}).HoldsListingOf(held);
    QList<ShareEntry> first, second;
    std::thread one([&] { shares.ListFolder(held, &first); });
    std::thread two([&] { shares.ListFolder(held, &second); });
    // Waits up to 5000 for two listers to be held at the gate together, which is what
    // MostListingsAtOnce later counts.
    EXPECT_TRUE(shares.ListingGate().WaitUntilReached(5000, 2));
    EXPECT_TRUE(first.isEmpty() && second.isEmpty()); // both held
    // The threads are joined only after Open, since a held listing does not return before it.
    shares.ListingGate().Open();
    one.join();
    two.join();
    EXPECT_EQ(first.size(), 1);
    EXPECT_EQ(second.size(), 1);
    EXPECT_EQ(shares.MostListingsAtOnce(), 2);
    // Each listing is recorded, the held ones included.
    EXPECT_EQ(shares.Listed(), (QStringList{held, held}));
}

TEST(TestSupport, SharesPassOnToOtherSharesAndReadInBlocks)
{
    FakeShares real;
    // The file holds ten bytes, but reads are served in blocks of four, so one Read into sixteen
    // bytes returns four.
    real.Share(u"h"_s, u"s"_s).File(u"\\\\h\\s\\f"_s, "0123456789").ReadBlock(4);
    FakeShares front;
    // front holds no files of its own and answers from real, while still recording the host it
    // enumerated and counting calls made to it.
    front.PassesTo(real);
    EXPECT_EQ(ListHostShares(front, u"h"_s), QStringList{u"s"_s});
    EXPECT_TRUE(front.FileExists(u"\\\\h\\s\\f"_s));
    qint64 size = 0;
    QString error;
    const std::unique_ptr<ShareFileReader> reader = front.OpenFile(u"\\\\h\\s\\f"_s, &size, &error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(size, 10);
    char buffer[16];
    EXPECT_EQ(reader->Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(front.Enumerated(), QStringList{u"h"_s});
    EXPECT_EQ(front.Calls(), 3);
    // A missing path gives no reader and the error text "missing".
    EXPECT_FALSE(front.OpenFile(u"\\\\h\\s\\none"_s, &size, &error));
    EXPECT_EQ(error, u"missing"_s);
}

TEST(TestSupport, SharesRecordEveryLoginAndPassItOn)
{
    // A default SmbLogin stands for the guest login.
    const SmbLogin guest;
    const SmbLogin named{u"scanner"_s, u"secret"_s, u"OFFICE"_s};
    FakeShares real;
    FakeShares front;
    front.PassesTo(real);
    front.SetLogin(named);
    front.SetLogin(guest);
    // Logins are recorded in order, on front and on the share it passes them to.
    EXPECT_EQ(front.Logins(), (QList<SmbLogin>{named, guest}));
    EXPECT_EQ(real.Logins(), (QList<SmbLogin>{named, guest}));
    EXPECT_EQ(front.Calls(), 0); // a login reaches no share
    // ClearRecords empties the recorded logins.
    front.ClearRecords();
    EXPECT_TRUE(front.Logins().isEmpty());
}

TEST(TestSupport, SharesHoldAReadAtItsOffsetUntilTheGateOpens)
{
    const QString path = u"\\\\h\\s\\f"_s;
    FakeShares shares;
    // Eight bytes in blocks of four, with reads held from offset 4 onward: the first block arrives
    // at once and only the second waits on the read gate.
    shares.File(path, "01234567").ReadBlock(4).HoldsReadsAt(4);
    qint64 size = 0;
    QString error;
    const std::unique_ptr<ShareFileReader> reader = shares.OpenFile(path, &size, &error);
    ASSERT_TRUE(reader);
    char first[4];
    EXPECT_EQ(reader->Read(first, sizeof first), 4); // before the hold
    EXPECT_FALSE(shares.ReadGate().Reached());
    qint64 second = 0;
    char rest[4];
    // The second read runs on its own thread because it blocks until Open.
    std::thread reading([&] { second = reader->Read(rest, sizeof rest); });
    EXPECT_TRUE(shares.ReadGate().WaitUntilReached(5000));
    EXPECT_EQ(second, 0); // held
    shares.ReadGate().Open();
    reading.join();
    EXPECT_EQ(second, 4);
    // After Open the held read resumes at offset 4 and returns the last four bytes.
    EXPECT_EQ(QByteArray(rest, 4), "4567"_ba);
}

TEST(TestSupport, AFolderIsAccessibleWhenTheTreeOrTheOtherFoldersListerHasIt)
{
    FakeShares shares;
    shares.Folder(u"\\\\h\\s\\in\\"_s);
    // The folder added with a trailing backslash is also found without one.
    EXPECT_TRUE(shares.FolderAccessible(u"\\\\h\\s\\in"_s));
    EXPECT_FALSE(shares.FolderAccessible(u"\\\\h\\s\\out\\"_s));
    // Folders outside the tree go to this lister: Ok makes a folder accessible, AccessDenied does
    // not.
    shares.OtherFolders([](const QString& folder, QList<ShareEntry>*) {
        return folder.startsWith(u"\\\\h\\"_s) ? ListStatus::Ok : ListStatus::AccessDenied;
    });
    EXPECT_TRUE(shares.FolderAccessible(u"\\\\h\\s\\out"_s));
    EXPECT_FALSE(shares.FolderAccessible(u"\\\\other\\s\\"_s));
}

TEST(TestSupport, NetworkRunsItsEchoHookForEveryEchoAlsoInABatch)
{
    FakeNetwork network;
    network.Answers({u"10.0.0.2"_s});
    QStringList hooked;
    // The hook runs for a single echo and for each address of a batch, in order.
    network.OnEcho([&](quint32 address) { hooked.append(AddressToText(address)); });
    EXPECT_TRUE(network.Echo(*AddressFromText(u"10.0.0.2"_s), 100));
    const std::vector<bool> answers =
        network.EchoMany({*AddressFromText(u"10.0.0.3"_s), *AddressFromText(u"10.0.0.2"_s)}, 100);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(hooked, (QStringList{u"10.0.0.2"_s, u"10.0.0.3"_s, u"10.0.0.2"_s}));
    EXPECT_EQ(network.Echoed(), hooked);
}

TEST(TestSupport, AFtpNameSentInLatin1ReachesTheServerOnlyAsItsBytes)
{
    FakeFtp ftp;
    // The root lists the folder café under its Latin-1 bytes, and that folder holds nothing.
    ftp.Server(u"h"_s).Folder(u"/"_s, {FtpFolder(u"caf\u00E9"_s).Latin1()}).Folder(u"/caf\u00E9/"_s);
    QList<FtpEntry> entries;
    const std::unique_ptr<FtpSession> stranger = ftp.ConnectFtp(u"h"_s, {});
    // A session that has not seen the raw name asks by the Unicode path and is refused, yet the
    // session stays open.
    EXPECT_FALSE(stranger->ListFolder(u"/caf\u00E9/"_s, &entries));
    EXPECT_TRUE(stranger->IsOpen()); // refused, not lost
    // Teaching the session the raw bytes for the name makes the same path list.
    stranger->LearnRawName(u"caf\u00E9"_s, "caf\xE9");
    EXPECT_TRUE(stranger->ListFolder(u"/caf\u00E9/"_s, &entries));
    const std::unique_ptr<FtpSession> lister = ftp.ConnectFtp(u"h"_s, {});
    // Listing the root first gives this session the raw name on its own.
    EXPECT_TRUE(lister->ListFolder(u"/"_s, &entries));
    EXPECT_TRUE(lister->ListFolder(u"/caf\u00E9/"_s, &entries));
    // Only connections to a known host count as sessions; the attempt on "other" gives no session,
    // yet its login is still recorded as the third.
    EXPECT_EQ(ftp.Sessions(), 2);
    EXPECT_FALSE(ftp.ConnectFtp(u"other"_s, {}));
    EXPECT_EQ(ftp.Logins().size(), 3);
}

TEST(TestSupport, MailerAnswersAsScripted)
{
    struct Case
    {
        // A pointer to one of the mailer's scripting calls, applied in turn to the same mailer.
        FakeMailer& (FakeMailer::*answer)();
        bool sent;
        bool connected;
    };
    const Case cases[] = {
        {&FakeMailer::Accepts, true, true},
        {&FakeMailer::Refuses, false, true},
        {&FakeMailer::CannotConnect, false, false},
    };
    FakeMailer mail;
    for (const Case& c : cases) {
        (mail.*c.answer)();
        MailResult result;
        EXPECT_EQ(mail.SendMail(MailMessage(), &result), c.sent);
        EXPECT_EQ(result.connected, c.connected);
        // The error text is empty exactly when the message was sent.
        EXPECT_EQ(result.error.isEmpty(), c.sent);
    }
    // Every message is recorded in Sent whether or not it went out, hence three after the loop.
    EXPECT_EQ(mail.Sent().size(), 3);

    ServerCertificate certificate;
    QString error;
    // A failing fetch reports the scripted text and a succeeding one hands back the scripted
    // certificate; both record host and port as "host:port".
    EXPECT_FALSE(mail.CertificateFetchFails(u"refused"_s).FetchCertificate(u"m"_s, 465, &certificate, &error));
    EXPECT_EQ(error, u"refused"_s);
    ServerCertificate shown;
    shown.fingerprint = u"AB:CD"_s;
    EXPECT_TRUE(mail.ShowsCertificate(shown).FetchCertificate(u"m"_s, 587, &certificate, &error));
    EXPECT_EQ(certificate.fingerprint, u"AB:CD"_s);
    EXPECT_EQ(mail.Fetched(), (QStringList{u"m:465"_s, u"m:587"_s}));
}

TEST(TestSupport, HostsStopAnswering)
{
    FakeNetwork network;
    network.AnswersEveryHost();
    EXPECT_TRUE(network.Echo(0x0A000001, 100));
    // A host stops answering even though it is listed among those that answer.
    network.Answers({u"10.0.0.1"_s, u"10.0.0.2"_s}).StopsAnswering(u"10.0.0.1"_s);
    EXPECT_EQ(network.EchoMany({0x0A000001, 0x0A000002}, 100), (std::vector<bool>{false, true}));
    // Every echo is recorded, the one from before the change included.
    EXPECT_EQ(network.Echoed(), (QStringList{u"10.0.0.1"_s, u"10.0.0.1"_s, u"10.0.0.2"_s}));
}
