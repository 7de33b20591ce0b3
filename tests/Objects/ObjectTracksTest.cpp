// Tracks laid by the level under objects that run along motor paths: a pipe along the object's
// path (closed paths close the track), pictures only; and the objects' drawing pass.

#include <gtest/gtest.h>

#include "Graphics/SpriteBatch.h"
#include "Graphics/Sprites/Sprite.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Pipe.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using Orvel::Vector2;
using TestSupport::WorldHarness;

namespace
{

// The shape is 2 units long and 1 high. GenerateCollision is 0, which is why the test can expect a
// track without collision shapes.
const char* const kTrack = "<InteractiveObject><Shapes><Shape><Point pos=\"-1 -0.5\"/><Point pos=\"1 -0.5\"/>"
                           "<Point pos=\"1 0.5\"/><Point pos=\"-1 0.5\"/></Shape></Shapes><DefaultProperties>"
                           "<Property name=\"GenerateCollision\" value=\"0\"/></DefaultProperties></InteractiveObject>";

// Finds the track by its name, since the level adds it without the test naming it; rfind with
// position 0 is a prefix test. Null means that there is no such record or that its object is not a
// Pipe. The record keeps ownership.
Pipe* trackOf(WorldHarness& h)
{
    for (const auto& record : h.world().mObjects)
    {
        if (record->mName.rfind("_autotrack", 0) == 0)
            return dynamic_cast<Pipe*>(record->mObject.get());
    }
    return nullptr;
}

} // namespace

TEST(ObjectTracks, AGateOnAPathGetsATrackAlongIt)
{
    for (const bool closed : {false, true})
    {
        WorldHarness h;
        // The track's definition must be in place before load(), which lays the track.
        h.mFiles.addFile("/Dadez/Objects/obj_tracks.hs", std::string(kTrack));
        h.map({"rrrrrrrrrrrrrrrr", "r..............r", "r..............r", "r..............r", "r..............r",
               "r..............r", "rrrrrrrrrrrrrrrr"})
            .object("gate", {4, 3},
                    {{"Type", "object"},
                     {"Filename", "/Dadez/Objects/gate.hs"},
                     {"PathPos0", "0 0"},
                     {"PathPos1", "6 0"},
                     {"PathPos2", "6 2"},
                     {"PathIsClosed", closed ? "1" : "0"}});
        ASSERT_TRUE(h.load());
        Pipe* track = trackOf(h);
        ASSERT_NE(track, nullptr);
        // One straight piece per leg of the path; the closing leg too when the path is closed.
        EXPECT_EQ(track->getBackgroundSpriteCount() + track->getForegroundSpriteCount(), closed ? 3u : 2u);
        const Vector2 start = h.findObject("gate")->mObject->getWorldPosition2D();
        // Pieces may be in either sprite list, so the first is taken from whichever is filled.
        const auto& first = track->getBackgroundSpriteCount() > 0 ? track->getBackgroundSprites()[0]
                                                                  : track->getForegroundSprites()[0];
        // The first leg runs from (0, 0) to (6, 0) relative to the gate, so its single piece is
        // centred 3 units to the right.
        EXPECT_NEAR(first.sprite->getWorldPosition2D().x, start.x + 3.0f, 1e-3f);
        EXPECT_NEAR(first.sprite->getWorldPosition2D().y, start.y, 1e-3f);
        EXPECT_TRUE(track->getShapes().empty()) << "fluid passes a track";
    }
}

TEST(ObjectTracks, ObjectsWithoutAPathGetNoTrack)
{
    WorldHarness h;
    h.map({"rrrrrr", "r....r", "rrrrrr"})
        .object("box", {2, 1}, {{"Type", "object"}, {"Filename", "/Dadez/Objects/box.hs"}});
    ASSERT_TRUE(h.load());
    EXPECT_EQ(trackOf(h), nullptr);
    // The count also rules out an extra object under another name, which the prefix search would
    // miss.
    EXPECT_EQ(h.world().mObjects.size(), 1u);
}
