// The star seed drawn headless and read back: its creature shows the fill colour up to the share of
// the goal collected (from the bottom for "up", from the top for "down") and its own colour above,
// and the GL state it changed is handed back, so sprites drawn after it look as before. The game's
// own star, from the built content, fills with water from the bottom.
#include "Graphics/GraphicsTestSupport.h"

#include "Graphics/Sprites/Sprite.h"

#include "ObjectTestWorld.h"
#include "Objects/Star.h"

namespace
{

using Dadez::Rgba8;
using Dadez::StarSeed;

const Rgba8 kGnome{128, 128, 128, 255};
const Rgba8 kFill{255, 0, 0, 255};
const Rgba8 kBackground{0, 0, 0, 255};
const Orvel::Vector2 kAt(10.0f, 10.0f);

// A star whose creature is a plain grey square of 3 x 3 units and whose other sprites are clear.
const char* const kDefinition = R"(<?xml version="1.0"?>
<InteractiveObject>
  <Shapes>
    <Shape><Point pos="1.5 -1.5"/><Point pos="1.5 1.5"/><Point pos="-1.5 1.5"/><Point pos="-1.5 -1.5"/></Shape>
    <Shape><Point pos="4 -4"/><Point pos="4 4"/><Point pos="-4 4"/><Point pos="-4 -4"/></Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/StarDraw/clear.sprite" pos="0 0" angle="0" gridSize="5 5" drawLayer="front"/>
    <Sprite filename="/StarDraw/clear.sprite" pos="0 0" angle="0" gridSize="4 4" drawLayer="front"/>
    <Sprite filename="/StarDraw/gnome.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="front"/>
    <Sprite filename="/StarDraw/clear.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="front"/>
    <Sprite filename="/StarDraw/clear.sprite" pos="0 0.4" angle="0" gridSize="1.6 0.8" drawLayer="front"/>
    <Sprite filename="/StarDraw/clear.sprite" pos="0 -0.5" angle="0" gridSize="1.2 0.8" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="GnomeType" value="water"/>
    <Property name="AllowedFluid" value="water"/>
  </DefaultProperties>
</InteractiveObject>)";

std::string spriteFile(const std::string& texture, std::initializer_list<const char*> animations)
{
    std::string text = "<Sprite>";
    for (const char* name : animations)
        text += std::string("<Animation name=\"") + name + "\" playbackMode=\"loop\" fps=\"1\" texture=\"" + texture
            + "\" textureBasePath=\"/StarDraw/\"><Frame name=\"" + texture.substr(texture.rfind('/') + 1)
            + "\"/></Animation>";
    return text + "</Sprite>";
}

class StarFillDrawTest : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        GraphicsTest::GLFixture::SetUp();
        GraphicsTest::writeSolidPng("/StarDraw/gnome.png", 4, 4, kGnome);
        GraphicsTest::writeSolidPng("/StarDraw/clear.png", 4, 4, Rgba8{0, 0, 0, 0});
        // The fill: an opaque band with a clear first and last row, as the game's fill texture.
        std::vector<Rgba8> fill(4 * 16, kFill);
        for (int x = 0; x < 4; ++x)
            fill[size_t(x)] = fill[size_t(15 * 4 + x)] = Rgba8{0, 0, 0, 0};
        GraphicsTest::writeContentPng("/StarDraw/fill.png", 4, 16, fill);
        GraphicsTest::writeContentText("/StarDraw/gnome.sprite", spriteFile("/StarDraw/gnome.png", {"EMPTY", "FULL"}));
        GraphicsTest::writeContentText("/StarDraw/clear.sprite", spriteFile("/StarDraw/clear.png", {"Idle"}));
        GraphicsTest::writeContentText("/StarDraw/star.hs", kDefinition);
        // 4 x 4 units around the star on 64 x 64 pixels: 16 pixels a unit, y up.
        Orvel::SpriteBatch::setCameraProjectionMatrix(kAt, Orvel::Vector2(4.0f, 4.0f));
    }

    void TearDown() override
    {
        mStar.reset();
        GraphicsTest::GLFixture::TearDown();
    }

    StarSeed& makeStar(const std::string& direction, int hatchAt)
    {
        mLog = ObjectTest::LoadLog();
        mStar = std::make_unique<StarSeed>(kAt, 0.0f, Orvel::Vector2::One);
        mStar->setWorld(&mWorld);
        mStar->init("/StarDraw/star.hs",
                    ObjectTest::list({{"FillTexture", Orvel::Property("/StarDraw/fill.png")},
                                      {"FillDirection", Orvel::Property(direction)},
                                      {"NumParticlesToHatch", Orvel::Property(hatchAt)}}),
                    Orvel::CreateMemberCallbackPtr(mLog, &ObjectTest::LoadLog::loaded));
        EXPECT_EQ(mLog.results, std::vector<int>{Dadez::OLR_Loaded});
        return *mStar;
    }

    // Water reaching the body, one particle per absorb window (none is taken in the first one).
    void feed(int particles)
    {
        for (int i = 0; i < particles; ++i)
        {
            mStar->update(0.2f);
            mWorld.fluids.particles.push_back({kAt, kAt, true, Dadez::OFT_Water, 0.0f});
            Dadez::ObjectParticle particle = ObjectTest::TestFluids::view(mWorld.fluids.particles.back());
            bool consumed = false;
            mStar->particleHasCollided(mWorld.fluids, particle, 0, consumed);
            EXPECT_TRUE(consumed);
        }
    }

    // Frames as the world draws the star (the fill level eases toward its target once a frame).
    TestSupport::FrameCapture drawFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            glClear(GL_COLOR_BUFFER_BIT);
            Orvel::SpriteBatch batch;
            batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
            mStar->draw(&batch, Dadez::InteractiveObject::DL_Front, false, 0.2f);
            batch.flush();
        }
        return frame();
    }

    // Pixel at a world position.
    static Rgba8 at(const TestSupport::FrameCapture& shot, float x, float y)
    {
        return shot.pixel(int((x - 8.0f) * 16.0f), int((12.0f - y) * 16.0f));
    }

    // Pixel on the creature's middle line, a share of its height up from its bottom. The creature
    // bobs and pulses as the star steps (by curves other tests may have loaded): measured as it is.
    Rgba8 onCreature(const TestSupport::FrameCapture& shot, float share) const
    {
        Orvel::Sprite* gnome = mStar->getForegroundSprite(2);
        const Orvel::Vector2 centre = gnome->getWorldPosition2D();
        const float height = gnome->getCurrentSize().y * gnome->getWorldScale2D().y;
        return at(shot, centre.x, centre.y + (share - 0.5f) * height);
    }

    ObjectTest::TestWorld mWorld;
    ObjectTest::LoadLog mLog;
    std::unique_ptr<StarSeed> mStar;
};

struct FillCase
{
    const char* direction;
    int collected;
    Rgba8 upper; // a quarter below the creature's top
    Rgba8 lower; // a quarter above its bottom
};

} // namespace

TEST_F(StarFillDrawTest, TheCreatureShowsTheFillUpToTheShareCollected)
{
    const FillCase cases[] = {
        {"up", 0, kGnome, kGnome},
        {"up", 2, kGnome, kFill},
        {"down", 2, kFill, kGnome},
        {"down", 0, kGnome, kGnome},
    };
    for (const FillCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.direction) + " with " + std::to_string(c.collected) + " of 4");
        makeStar(c.direction, 4);
        feed(c.collected);
        const TestSupport::FrameCapture shot = drawFrames(12);
        EXPECT_PRED3(TestSupport::colourNear, onCreature(shot, 0.75f), c.upper, 3);
        EXPECT_PRED3(TestSupport::colourNear, onCreature(shot, 0.25f), c.lower, 3);
        EXPECT_EQ(shot.pixel(0, 0), kBackground) << "nothing outside the creature";
    }
}

TEST_F(StarFillDrawTest, TheFillEasesTowardItsLevelAndTheStateIsHandedBack)
{
    makeStar("up", 4);
    feed(2);
    // The first frame goes half the way from the set-up level (0.15 full) to half full: the fill
    // reaches a third of the way up, not yet 0.4 of it.
    TestSupport::FrameCapture first = drawFrames(1);
    EXPECT_PRED3(TestSupport::colourNear, onCreature(first, 0.4f), kGnome, 3);
    EXPECT_PRED3(TestSupport::colourNear, onCreature(first, 0.1f), kFill, 3);
    TestSupport::FrameCapture settled = drawFrames(12);
    EXPECT_PRED3(TestSupport::colourNear, onCreature(settled, 0.3f), kFill, 3);

    // A sprite drawn through the batch afterwards shows its own texture, untouched by the fill unit.
    Orvel::Sprite after("after", Orvel::Vector2(8.5f, 8.5f), 0.0f, Orvel::Vector2::One, 0);
    after.loadFromXML("/StarDraw/gnome.sprite", Orvel::SharedPtr<Orvel::Callback>());
    after.playAnimation("EMPTY");
    after.setLocalScale2D(Orvel::Vector2(0.25f, 0.25f)); // one unit across
    Orvel::SpriteBatch batch;
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    after.draw(&batch);
    batch.flush();
    EXPECT_PRED3(TestSupport::colourNear, at(frame(), 8.5f, 8.5f), kGnome, 3);
    EXPECT_EQ(Orvel::GraphicsGL::getState().activeTexture, 0);
    EXPECT_FALSE(Orvel::GraphicsGL::getState().textures[1].textureEnabled);
}

TEST_F(StarFillDrawTest, TheGamesStarFillsWithWaterFromTheBottom)
{
    if (!GraphicsTest::mountBuiltContent())
        GTEST_SKIP() << "build the dadez_content target first";
    mLog = ObjectTest::LoadLog();
    mStar = std::make_unique<StarSeed>(kAt, 0.0f, Orvel::Vector2::One);
    mStar->setWorld(&mWorld);
    mStar->init("/Dadez/Objects/star.hs", ObjectTest::list({{"NumParticlesToHatch", Orvel::Property(2)}}),
                Orvel::CreateMemberCallbackPtr(mLog, &ObjectTest::LoadLog::loaded));
    ASSERT_EQ(mLog.results, std::vector<int>{Dadez::OLR_Loaded});
    feed(1);
    const TestSupport::FrameCapture shot = drawFrames(12);
    // The game's fill texture: water blue below the half-way surface, the creature's own art above.
    const Rgba8 water{91, 192, 235, 255};
    EXPECT_PRED3(TestSupport::colourNear, onCreature(shot, 0.2f), water, 6);
    EXPECT_FALSE(TestSupport::colourNear(onCreature(shot, 0.8f), water, 40));
}
