// The HubInfo table holds the rows of two screens: the paged main menu's pages and the
// first-generation hub's entries. A row whose DisplayOrder is above 0 is a main-menu page, shown at
// that place; a row with DisplayOrder 0 or below (or none) is a hub entry. Each screen reads only
// its own rows, so a hub entry (the demo level, the gift offer) never becomes a menu page and a
// menu page (the shorts, the sibling game) never becomes a hub entry.
#pragma once

namespace Dadez::HubRows
{

// SQL conditions on HubInfo, without parameters.
inline constexpr const char* kMainMenuPages = "DisplayOrder > 0";
inline constexpr const char* kHubEntries = "IFNULL(DisplayOrder, 0) <= 0";

} // namespace Dadez::HubRows
