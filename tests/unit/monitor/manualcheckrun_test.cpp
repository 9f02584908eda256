#include "app/textlist.h"
#include "eventloop.h"
#include "monitor/manualcheck.h"
#include "monitor/programstate.h"
#include "support/fakeftp.h"
#include "support/fakenetwork.h"
#include "support/fakeshares.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;
using namespace testsupport;

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Holds the arguments of the last Finished signal; changedGroup stays -1 unless a group is named.
struct Ended
{
    quint64 id = 0;
    QString text;
    QString error;
    int changedGroup = -1;
};

class ManualCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + u'/';
        state = std::make_unique<ProgramState>(data);
        ASSERT_TRUE(WriteTextListFile(data + u"ostrilo.grp"_s, {u"Documents"_s, u"Music"_s}));
        ASSERT_TRUE(state->Groups.LoadGroups());
        ASSERT_TRUE(state->Groups.CreateGroupViews());
        network->Answers({u"10.0.0.1"_s}).SetLocalAddress(u"192.168.1.10"_s);
        shares->Folder(u"\\\\10.0.0.1\\Public\\"_s, {ShareFile(u"new.doc"_s).WrittenAt(QDateTime::currentDateTime())})
            .Folder(u"\\\\10.0.0.1\\Quiet\\"_s, {});
        // The fakes are shared with ManualCheck, so the test can change them while the check holds
        // them; the fourth service is left null.
        check = std::make_unique<ManualCheck>(*state, nullptr, NetworkServices{network, shares, ftp, nullptr});
        QObject::connect(check.get(), &ManualCheck::Finished,
                         [this](quint64 id, const QString& text, const QString& error, int changedGroup) {
                             ended = Ended{id, text, error, changedGroup};
                         });
    }

    // The favorite uses the Manually task and a fixed old date, and the id read from the view's
    // last item is what Start and Finished use.
    quint64 Add(const QString& title, const QString& folder)
    {
        TMyListView* view = state->Groups.GroupView(u"Music"_s);
        view->Append(
            Favorite::Make(title, folder, u"Music"_s, u"Manually"_s, u"0"_s, u"*"_s, u"2020-01-01 00:00:00"_s));
        return view->Item(view->Count() - 1).Id;
    }

    QTemporaryDir dir;
    QString data;
    std::unique_ptr<ProgramState> state;
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::shared_ptr<FakeShares> shares = std::make_shared<FakeShares>();
    std::shared_ptr<FakeFtp> ftp = std::make_shared<FakeFtp>();
    std::unique_ptr<ManualCheck> check;
    // Stays empty until Finished fires, which is what WaitFor polls.
    std::optional<Ended> ended;
};

} // namespace

// Each outcome's status line; a favorite with new files names its group, so the window can show it.
TEST_F(ManualCheckTest, EachOutcomeEndsWithItsStatusText)
{
    struct Case
    {
        const char* name;
        QString folder;
        QString text;
        int changedGroup;
    };
    const Case cases[] = {
        {"host down", u"\\\\10.0.0.9\\Public\\"_s, u"Server not found!"_s, -1},
        {"not accessible", u"\\\\10.0.0.1\\Gone\\"_s, u"Folder is not accessible"_s, -1},
        {"not changed", u"\\\\10.0.0.1\\Quiet\\"_s, u"\"Watched\" is not changed"_s, -1},
        {"changed", u"\\\\10.0.0.1\\Public\\"_s, u"\"Watched\" has been changed"_s, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's result, so WaitFor waits for this case's signal.
        ended.reset();
        const quint64 id = Add(u"Watched"_s, c.folder);
        ASSERT_TRUE(check->Start(id));
        EXPECT_EQ(check->Favorite(), id);
        ASSERT_TRUE(WaitFor([&] { return ended.has_value(); }));
        EXPECT_EQ(ended->id, id);
        EXPECT_EQ(ended->text, c.text);
        EXPECT_EQ(ended->error, QString());
        EXPECT_EQ(ended->changedGroup, c.changedGroup);
        // Once the check has finished, no favorite is reported as running.
        EXPECT_EQ(check->Favorite(), 0u);
        TMyListView* view = state->Groups.GroupView(u"Music"_s);
        // Removes this case's favorite so the next case starts from the same view.
        view->Delete(view->Count() - 1);
    }
}

// One check at a time; a favorite deleted while its folder was listed ends the check without a word.
TEST_F(ManualCheckTest, ASecondStartIsRefusedAndADeletedFavoriteEndsSilently)
{
    // The listing of Public blocks at a gate until the test opens it.
    shares->HoldsListingOf(u"\\\\10.0.0.1\\Public\\"_s);
    const quint64 id = Add(u"Watched"_s, u"\\\\10.0.0.1\\Public\\"_s);
    const quint64 other = Add(u"Other"_s, u"\\\\10.0.0.1\\Quiet\\"_s);
    ASSERT_TRUE(check->Start(id));
    // Once the gate is reached, the check is certainly running when the second Start comes.
    ASSERT_TRUE(WaitFor([&] { return shares->ListingGate().Reached(); }));
    EXPECT_FALSE(check->Start(other));
    EXPECT_EQ(check->Favorite(), id);

    // Deletes index 0, which is Watched, so Other moves to index 0.
    state->Groups.GroupView(u"Music"_s)->Delete(0);
    shares->ListingGate().Open();
    ASSERT_TRUE(WaitFor([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->id, id);
    EXPECT_EQ(ended->text, QString());
    EXPECT_EQ(ended->error, QString());
    EXPECT_EQ(ended->changedGroup, -1);
    // The finished check wrote nothing onto the favorite that took the deleted one's place.
    EXPECT_EQ(state->Groups.GroupView(u"Music"_s)->Item(0).NewCount(), u"0"_s);
    // After the silent end the check is free again and accepts a new Start.
    EXPECT_TRUE(check->Start(other));
    ASSERT_TRUE(WaitFor([&] { return ended->id == other; }));
}
