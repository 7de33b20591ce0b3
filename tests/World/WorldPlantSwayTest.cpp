// A plant in a level sways under wind: a fan blowing across a grown plant makes its leaves swing
// further from their rest than the same plant's leaves do in still air, frame by frame in the world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Objects/Plant.h"
#include "World/WorldHarness.h"
#include "World/WorldTestFixtures.h"

using namespace Dadez;
using TestSupport::kFanDefinition;
using TestSupport::room;
using TestSupport::WorldHarness;

namespace
{

const char* const kPlant = "/Dadez/Objects/plant.hs";

// The largest swing of any leaf from its rest angle over `frames` frames, and the leaf count.
float largestSwing(bool fanOn, int frames, size_t& leaves)
{
    std::srand(11);
    WorldHarness h;
    EXPECT_TRUE(h.serveContentDefinition(kPlant)) << "build the dadez_content target first";
    h.mFiles.addFile("/Dadez/Objects/test_fan.hs", kFanDefinition);
    h.map(room(60, 40))
        .object("plant", {30, 37}, {{"Type", "plant"}, {"Filename", kPlant}, {"MaxLength", "14"}, {"StartLength", "14"}});
    if (fanOn)
    {
        h.object("fan", {12, 30},
                 {{"Type", "windgenerator"}, {"Filename", "/Dadez/Objects/test_fan.hs"}, {"Angle", "0"},
                  {"WindSpeed", "0.3"}, {"WindDistance", "80"}},
                 false);
    }
    EXPECT_TRUE(h.load());
    auto* plant = dynamic_cast<Plant*>(h.findObject("plant")->mObject.get());
    EXPECT_NE(plant, nullptr);
    if (plant == nullptr)
        return 0.0f;
    leaves = plant->getLeaves().size();
    float most = 0.0f;
    for (int frame = 0; frame < frames; ++frame)
    {
        h.step(1);
        for (const LeafInfo& leaf : plant->getLeaves())
        {
            if (leaf.sprite)
                most = std::max(most, std::fabs(leaf.sprite->getLocalAngleZ() - leaf.restAngle));
        }
    }
    return most;
}

} // namespace

TEST(WorldPlant, AFanBlowingAcrossAPlantSwaysItsLeaves)
{
    size_t stillLeaves = 0;
    size_t blownLeaves = 0;
    const float still = largestSwing(false, 240, stillLeaves);
    const float blown = largestSwing(true, 240, blownLeaves);
    ASSERT_GT(stillLeaves, 0u) << "a grown plant carries leaves";
    EXPECT_EQ(blownLeaves, stillLeaves);
    EXPECT_GT(blown, still + 0.05f) << "wind swings the leaves further than still air";
    EXPECT_LE(blown, 0.72f + 1e-4f) << "within the leaf's sway range";
}
