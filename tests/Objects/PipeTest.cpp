// Pipes: the segmented outline at straight, gentle and sharp joints, the smooth outline and its
// strip, a curve sampled once (no division by zero), the corner chosen for a joint, the end-piece
// minimum length, and a pipe in a level carrying falling water from its upper end to its lower end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Graphics/Sprites/Sprite.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Pipe.h"
#include "World/WorldHarness.h"

using namespace Dadez;
using Orvel::Vector2;
using TestSupport::WorldHarness;

namespace
{

std::unique_ptr<Pipe> makePipe(Orvel::PropertyList properties)
{
    auto pipe = std::make_unique<Pipe>(Vector2(0, 0), 0.0f, Vector2(1, 1));
    pipe->addShape({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    pipe->setProperties(properties);
    return pipe;
}

Orvel::PropertyList props(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Orvel::PropertyList out;
    for (const auto& [key, value] : entries)
        out.setValueForKey(key, std::string(value));
    return out;
}

} // namespace

TEST(Pipe, TheRegistryMakesPipesAndToadstoolsByTypeName)
{
    EXPECT_EQ(createInteractiveObject("pipe", Vector2(), 0.0f, Vector2(1, 1))->getInteractiveType(), IT_Pipe);
    EXPECT_EQ(createInteractiveObject("Toadstool", Vector2(), 0.0f, Vector2(1, 1))->getInteractiveType(), IT_Toadstool);
}

// The outline of a three-point path whose middle joint turns by `turn` degrees (to the left).
struct JointCase
{
    float turn;
    size_t outlinePoints; // 3 + 3, plus one where the outer side splits
    float distance;       // of the middle joint's points from the joint
};

TEST(Pipe, SegmentedJointsKeepTheWidthAndSplitTheirOuterSideWhenSharp)
{
    const float half = 0.9f; // default width 1.8
    const JointCase cases[] = {
        {0.0f, 6, half},
        {60.0f, 6, half / std::cos(0.5235988f)},
        {120.0f, 7, half / std::cos(0.5235988f)},
    };
    for (const JointCase& c : cases)
    {
        const float a = c.turn * 0.017453292f;
        const Vector2 joint(4.0f, 0.0f);
        const Vector2 end = joint + Vector2(std::cos(a), std::sin(a)) * 4.0f;
        char text[96];
        std::snprintf(text, sizeof(text), "0 0,4 0,%f %f", double(end.x), double(end.y));
        auto pipe = makePipe(props({{"PathPoints", text}}));
        const auto& outline = pipe->getShapes().front();
        ASSERT_EQ(outline.size(), c.outlinePoints) << c.turn;
        EXPECT_EQ(pipe->getGlobalShapes().front().size(), c.outlinePoints);
        // Every outline point near the joint lies at the expected distance (the fast roots are
        // within a fraction of a per cent).
        for (const Vector2& p : outline)
        {
            const float d = (p - joint).length();
            const bool nearJoint = (p - Vector2(0, 0)).length() > 2.0f && (p - end).length() > 2.0f;
            EXPECT_TRUE(!nearJoint || std::fabs(d - c.distance) < 0.02f) << c.turn << ": " << d;
        }
        // A particle dropped into the middle of the pipe's body is inside its outline.
        int shape = -1;
        EXPECT_TRUE(pipe->contains(Vector2(2.0f, 0.0f), shape)) << c.turn;
        EXPECT_FALSE(pipe->contains(Vector2(2.0f, 1.5f), shape)) << c.turn;
    }
}

TEST(Pipe, ShortAndEmptyPathsGiveNoOutlineOrSprites)
{
    for (const char* path : {"", "1 1"})
    {
        auto pipe = makePipe(props({{"PathPoints", path}}));
        EXPECT_TRUE(pipe->getShapes().front().empty()) << path;
        EXPECT_EQ(pipe->getForegroundSpriteCount(), 0u) << path;
    }
}

TEST(Pipe, SmoothCurvesGiveAStripOfBothSides)
{
    auto seven = makePipe(props({{"PipeType", "smooth"}, {"PathPoints", "0 0,1 2,3 2,4 0,5 -2,7 -2,8 0"}}));
    EXPECT_EQ(seven->getOutline().size(), 40u) << "two curves of 10 samples, both sides";
    EXPECT_EQ(seven->getStripLocalVerts().size(), 40u);
    // The strip pairs the sides: vertex 2k on one side, 2k + 1 facing it.
    EXPECT_NEAR((seven->getStripLocalVerts()[0] - seven->getStripLocalVerts()[1]).length(), 1.8f, 1e-2f);
    EXPECT_GT(seven->getStripUVs()[38].x, seven->getStripUVs()[2].x) << "the texture runs along the pipe";

    auto six = makePipe(props({{"PipeType", "smooth"}, {"PathPoints", "0 0,1 2,3 2,4 0,5 -2,7 -2"}}));
    EXPECT_EQ(six->getOutline().size(), 20u) << "points after the last whole curve are ignored";

    // One sample per curve would divide by zero: both ends of the curve are taken instead.
    auto once = makePipe(
        props({{"PipeType", "smooth"}, {"Smooth_SegmentsPerCurve", "1"}, {"PathPoints", "0 0,1 0,2 0,3 0"}}));
    ASSERT_EQ(once->getOutline().size(), 4u);
    for (const Vector2& p : once->getOutline())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(Pipe, SegmentedPicturesPickTheNearestCornerAndStretchEndPieces)
{
    // Joints of 50 and 80 degrees take the 135 and 90 corners.
    // Keys after "PathPoints" in one list take effect at the next build: the corners come first.
    auto pipe = makePipe(
        props({{"SegmentedCorners", "90:/Dadez/Textures/pipe_corner_90,135:/Dadez/Textures/pipe_corner_135"}}));
    pipe->setProperties(props({{"PathPoints", "0 0,4 0,6.571150 3.064178,4.0 6.128356"}}));
    ASSERT_EQ(pipe->getForegroundSpriteCount(), 5u) << "three straight pieces and two corners";
    const auto& sprites = pipe->getForegroundSprites();
    EXPECT_STREQ(sprites[3].sprite->getName(), "ElbowSprite2");
    EXPECT_EQ(sprites[3].layer, InteractiveObject::DL_Mid);
    EXPECT_EQ(sprites[3].sprite->getCurrentAnimation()->getTexture()->getFileName().find("pipe_corner_135"),
              std::string("/Dadez/Textures/").size());
    EXPECT_NE(sprites[4].sprite->getCurrentAnimation()->getTexture()->getFileName().find("pipe_corner_90"),
              std::string::npos);

    // A two-point path shorter than the end minimum: its piece spans the minimum, ending at the end.
    auto shortPipe = makePipe(props({{"SegmentedSprite_EndSegmentMinDistance", "2"}}));
    shortPipe->setProperties(props({{"PathPoints", "0 0,1 0"}}));
    ASSERT_EQ(shortPipe->getForegroundSpriteCount(), 1u);
    const Orvel::Sprite& piece = *shortPipe->getForegroundSprites()[0].sprite;
    EXPECT_NEAR(piece.getLocalScale2D().x, 2.0f, 1e-5f);
    EXPECT_NEAR(piece.getLocalPosition2D().x, 0.0f, 1e-5f);
    EXPECT_EQ(shortPipe->getShapes().front().size(), 4u) << "the outline still follows the given points";
}

TEST(Pipe, ALevelPipeCarriesFallingWaterFromItsUpperEndToItsLowerEnd)
{
    // Water above the upper left end of a ramp lands on the pipe and leaves past its lower right end.
    std::vector<std::string> rows(20, "r" + std::string(34, '.') + "r");
    rows.front() = rows.back() = std::string(36, 'r');
    for (int row = 1; row <= 6; ++row)
        rows[size_t(row)].replace(5, 4, "wwww");
    for (const bool withPipe : {false, true})
    {
        std::srand(7); // the solver draws from rand()
        WorldHarness h;
        h.map(rows);
        if (withPipe)
            h.object("ramp", {16, 10},
                     {{"Type", "pipe"}, {"Filename", "/Dadez/Objects/pipe.hs"}, {"PathPoints", "-12 4,6 -2"}});
        ASSERT_TRUE(h.load());
        const float lowerEnd = h.centreOf({16, 10}).x + 6.0f;
        const int water = h.liveParticles(WorldDefs::FT_Water);
        ASSERT_GT(water, 5);
        h.step(300);
        int pastTheEnd = 0;
        for (FluidParticle* p : h.particles(WorldDefs::FT_Water))
        {
            pastTheEnd += p->mPos.x > lowerEnd ? 1 : 0;
            int shape = -1;
            EXPECT_FALSE(withPipe && h.findObject("ramp")->mObject->contains(p->mPos, shape))
                << "no water inside the pipe";
        }
        // With the pipe nearly all the water ran down it; without, most stays near where it fell.
        if (withPipe)
        {
            EXPECT_GE(pastTheEnd * 4, water * 3) << pastTheEnd << " of " << water;
        }
        else
        {
            EXPECT_LT(pastTheEnd * 2, water) << pastTheEnd << " of " << water;
        }
    }
}
