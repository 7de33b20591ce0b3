/*
 * Supplies four ready-made levels that tests can walk through in one loop: a name, a character map
 * and a function that adds what the map cannot express. The caller hands the rows to a harness,
 * then runs the level's function on the same harness, and only then loads it. The table is shared
 * by its callers and read-only, so changes to a level happen in the harness that receives it.
 */
#include "World/FixtureLevels.h"

namespace TestSupport
{

namespace
{

// Fills the slot for levels that are nothing but a map. The caller runs the function pointer
// without testing it, so a null entry would crash.
void noObjects(WorldHarness&)
{
}

void pocketObjects(WorldHarness& h)
{
    // Cells are column first, then row. The star at {20, 12} starts buried in dirt, and the portal
    // at {24, 17} is open but has dirt directly above it in row 16.
    h.object("portal", {24, 17}, {{"Type", "portal"}, {"Filename", "/Dadez/Objects/portal.hs"}})
        .object("star", {20, 12}, {{"Type", "star"}, {"Filename", "/Dadez/Objects/star.hs"}})
        .property("RandomSeed", "42")
        .property("LevelTag", "pocket");
}

void bonusObjects(WorldHarness& h)
{
    h.property("BonusLevel", "1");
}

} // namespace

const std::vector<FixtureLevel>& fixtureLevels()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The strings run from the top row down and a character's index is its column, so rows
    // within a level are kept equally long.
    static const std::vector<FixtureLevel> levels = {
        {"pocket",
         {
             "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr", "r............................r", "r..wwwwww....................r",
             "r..wwwwww..........kkkkK.....r", "r..wwwwww....................r", "rddddddddddddddd.............r",
             "rddddddddddddddddd...........r", "rdddddddaaadddddddd..........r", "rddddddddddddddddddd.........r",
             "rddddiiiiddddddddddddd.......r", "rdddddddddddddccdddddddd.....r", "rddddddddddddddddddddddddd...r",
             "rrrrddddddddddddddddddddddd..r", "r...rrddddddddddddddddddddd..r", "r.....rrrrrdddddddddddddddd..r",
             "r..........rrrrrrrddddddddd..r", "r.......................ddd..r", "r..xxx.......................r",
             "r............oooo............r", "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
         },
         pocketObjects},
        {"open_drop",
         // Water and steam fall and rise out of a level without walls.
         {
             "....................",
             "....ssss............",
             "....ssss....wwww....",
             "............wwww....",
             "....................",
             "......rrrrrrrr......",
             "......rrrrrrrr......",
             "......rrrrrrrr......",
             "....................",
             "....................",
         },
         noObjects},
        {"funnel",
         {
             "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
             "r......................................r",
             "r...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...r",
             "r...wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...r",
             "r......................................r",
             "rrrrr..............................rrrrr",
             "rrrrrrr..........................rrrrrrr",
             "rrrrrrrrr......................rrrrrrrrr",
             "rrrrrrrrrrr..................rrrrrrrrrrr",
             "rrrrrrrrrrrrr..............rrrrrrrrrrrrr",
             "rrrrrrrrrrrrrrr..........rrrrrrrrrrrrrrr",
             "rrrrrrrrrrrrrrrrr......rrrrrrrrrrrrrrrrr",
             "rrrrrrrrrrrrrrrrr......rrrrrrrrrrrrrrrrr",
             "rrrrrrrrrrrrrrrrr......rrrrrrrrrrrrrrrrr",
             "r......................................r",
             "r......................................r",
             "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
         },
         noObjects},
        {"ice_and_coal",
         {
             "rrrrrrrrrrrrrrrrrrrr",
             "r..................r",
             "r..ssss....wwww....r",
             "r..ssss....wwww....r",
             "r..................r",
             "r.........dddd.....r",
             "riiiiiiiiicccciiiiir",
             "riiiiiiiiicccciiiiir",
             "rrrrrrrrrrrrrrrrrrrr",
         },
         bonusObjects},
    };
    return levels;
}

} // namespace TestSupport
