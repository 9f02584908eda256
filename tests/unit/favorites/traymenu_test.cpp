/*
 * Checks the tray menu model that BuildTrayMenuModel builds from FavoriteGroups, and how
 * TrayMenuFavorite maps a menu item back to a favorite. Each test gets a fresh temporary folder
 * holding the four default groups. For the defaults, the model is an Open item, a separator, one
 * Group item per group with its favorites as children, a separator and Exit. Favorite items carry
 * their group position and favorite index. The lookup must survive deletions of earlier rows and
 * must return nothing for a deleted favorite or a non-favorite item.
 */
#include "favorites/mylistview.h"
#include "favorites/traymenu.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = TrayMenuItem::Kind;

class TrayMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        groups = std::make_unique<FavoriteGroups>(dir.path() + u'/');
        ASSERT_TRUE(groups->LoadGroups());
        ASSERT_TRUE(groups->CreateGroupViews());
    }

    void Add(const QString& group, const QString& title)
    {
        // GroupView is not checked for null here, so the group must exist.
        groups->GroupView(group)->Append(
            Favorite::Make(title, u"\\\\host\\"_s + title + u'\\', group, u"Manually"_s, u"0"_s, u"*"_s, {}));
    }

    // One line per item: the kind's letter and the caption, children indented.
    static QStringList Outline(const std::vector<TrayMenuItem>& items, const QString& indent = {})
    {
        QStringList lines;
        for (const TrayMenuItem& item : items) {
            // Indexed by the integer value of Kind, so the letters must follow the enum's order.
            const char* kind = "OSGFE";
            lines << indent + QChar::fromLatin1(kind[int(item.kind)]) + u' ' + item.caption;
            // Children follow their parent, indented two more spaces per level.
            lines << Outline(item.children, indent + u"  "_s);
        }
        return lines;
    }

    QTemporaryDir dir;
    std::unique_ptr<FavoriteGroups> groups;
};

TEST_F(TrayMenu, DefaultGroupsGiveOpenEmptySubmenusAndExit)
{
    const QStringList expected = {u"O Open"_s,  u"S "_s,       u"G Documents"_s, u"G Music"_s,
                                  u"G Video"_s, u"G Others"_s, u"S "_s,          u"E Exit"_s};
    EXPECT_EQ(Outline(BuildTrayMenuModel(*groups)), expected);
}

TEST_F(TrayMenu, FavoritesCarryTheirGroupPositionAndIndex)
{
    Add(u"Music"_s, u"One"_s);
    Add(u"Music"_s, u"Two"_s);
    Add(u"Music"_s, u"Three"_s);
    Add(u"Others"_s, u"Four"_s);
    const auto items = BuildTrayMenuModel(*groups);

    // Position 3 in the model: Open, a separator, Documents, then Music.
    const TrayMenuItem& music = items.at(3);
    ASSERT_EQ(music.kind, Kind::Group);
    EXPECT_EQ(music.group, 1);
    ASSERT_EQ(music.children.size(), 3u);
    const TrayMenuItem& third = music.children.at(2);
    EXPECT_EQ(third.caption, u"Three"_s);
    EXPECT_EQ(third.group, 1);
    EXPECT_EQ(third.favorite, 2);
    EXPECT_EQ(TrayMenuFavorite(*groups, third)->Folder(), u"\\\\host\\Three\\"_s);
    EXPECT_EQ(items.at(5).children.at(0).caption, u"Four"_s);
}

TEST_F(TrayMenu, AnItemStillOpensItsOwnFavoriteAfterAnEarlierOneWasDeleted)
{
    Add(u"Documents"_s, u"First"_s);
    Add(u"Documents"_s, u"Second"_s);
    // Copied out of the model; after row 0 is deleted its index 1 is stale, yet the lookup must
    // still find Second.
    const TrayMenuItem second = BuildTrayMenuModel(*groups).at(2).children.at(1);
    groups->GroupView(u"Documents"_s)->Delete(0);
    EXPECT_EQ(TrayMenuFavorite(*groups, second)->Title, u"Second"_s);
}

TEST_F(TrayMenu, AnItemOfADeletedFavoriteOpensNothing)
{
    Add(u"Video"_s, u"Gone"_s);
    const auto items = BuildTrayMenuModel(*groups);
    groups->GroupView(u"Video"_s)->Delete(0);
    EXPECT_FALSE(TrayMenuFavorite(*groups, items.at(4).children.at(0)).has_value());
    // Position 0 is the Open item, which maps to no favorite.
    EXPECT_FALSE(TrayMenuFavorite(*groups, items.at(0)).has_value());
}

} // namespace
