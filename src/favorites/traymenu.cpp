/*
 * Turns the favorite groups into a plain tree of menu entries that the window renders, and maps a
 * chosen favorite entry back to the live favorite by its identity, so a stale menu never opens the
 * wrong row.
 */
#include "favorites/traymenu.h"

using namespace Qt::StringLiterals;

std::vector<TrayMenuItem> BuildTrayMenuModel(const FavoriteGroups& groups)
{
    std::vector<TrayMenuItem> items;
    items.push_back({TrayMenuItem::Kind::Open, u"Open"_s});
    items.push_back({TrayMenuItem::Kind::Separator});
    for (int g = 0; g < groups.Count(); ++g) {
        TrayMenuItem group{TrayMenuItem::Kind::Group, groups.Names().at(g), g};
        // A group without a GroupView still gets its submenu, left empty.
        if (const TMyListView* view = groups.GroupViewAt(g)) {
            for (int f = 0; f < view->Count(); ++f) {
                const Favorite& favorite = view->Item(f);
                // The row f only holds at build time; the Id is what TrayMenuFavorite looks up
                // later.
                group.children.push_back({TrayMenuItem::Kind::Favorite, favorite.Title, g, f, favorite.Id});
            }
        }
        items.push_back(std::move(group));
    }
    items.push_back({TrayMenuItem::Kind::Separator});
    items.push_back({TrayMenuItem::Kind::Exit, u"Exit"_s});
    return items;
}

std::optional<Favorite> TrayMenuFavorite(const FavoriteGroups& groups, const TrayMenuItem& item)
{
    if (item.kind != TrayMenuItem::Kind::Favorite)
        return std::nullopt;
    const auto place = groups.FindFavorite(item.favoriteId);
    if (!place)
        return std::nullopt;
    // A copy of the favorite as it stands now, wherever it has moved.
    return place->view->Item(place->row);
}
