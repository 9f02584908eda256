#pragma once

#include "favorites/groups.h"

#include <QString>
#include <optional>
#include <vector>

// What the tray icon's menu holds, top to bottom; the window only turns it into menu items.
struct TrayMenuItem
{
    enum class Kind
    {
        Open,
        Separator,
        Group,    // a submenu; `children` are its favorites
        Favorite, // opens the favorite's folder
        Exit,
    };

    Kind kind = Kind::Separator;
    QString caption;
    int group = -1;         // position in the group names list (Group and Favorite)
    int favorite = -1;      // index in the group's GroupView (Favorite)
    quint64 favoriteId = 0; // the favorite's identity at the time the menu was built (Favorite)
    std::vector<TrayMenuItem> children;
};

// "Open", a separator, one submenu per group in list order holding its favorites by Title, a separator, "Exit".
std::vector<TrayMenuItem> BuildTrayMenuModel(const FavoriteGroups& groups);

// The favorite a menu item stands for, found by its identity so that a menu built before rows moved still opens
// the favorite it showed. No value when the favorite is gone or the item is not a favorite.
std::optional<Favorite> TrayMenuFavorite(const FavoriteGroups& groups, const TrayMenuItem& item);
