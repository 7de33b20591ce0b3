// The plant drawn headless from the game's own content and read back: its stem is a ribbon that
// covers the pixels from the root to the tip and follows the tip as water grows it, and the bits
// that acid knocks off it show with the level's effect texture until they die.
#include "Graphics/GraphicsTestSupport.h"

#include "ObjectTestWorld.h"
#include "Objects/Plant.h"

namespace
{

using Dadez::Plant;
using Dadez::Rgba8;

const Orvel::Vector2 kAt(10.0f, 10.0f);
const Rgba8 kBackground{0, 0, 0, 255};
const Rgba8 kEffect{255, 0, 255, 255};

// The stem's art is green, darker along its twist lines.
bool isStemGreen(Rgba8 c)
{
    return c.g > c.r + 40 && c.g > c.b + 40;
}

class PlantDrawTest : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        if (!GraphicsTest::mountBuiltContent())
            GTEST_SKIP() << "build the dadez_content target first";
        GraphicsTest::GLFixture::SetUp();
        // 16 x 16 units around the plant's origin on 64 x 64 pixels: 4 pixels a unit, y up.
        Orvel::SpriteBatch::setCameraProjectionMatrix(kAt, Orvel::Vector2(16.0f, 16.0f));
    }

    void TearDown() override
    {
        mPlant.reset();
        mWorld.effectTextures.clear();
        GraphicsTest::GLFixture::TearDown();
    }

    Plant& makePlant(int maxLength, int startLength)
    {
        mPlant = std::make_unique<Plant>(kAt, 0.0f, Orvel::Vector2::One);
        mPlant->setWorld(&mWorld);
        mPlant->init("/Dadez/Objects/plant.hs",
                     ObjectTest::list(
                         {{"MaxLength", Orvel::Property(maxLength)}, {"StartLength", Orvel::Property(startLength)}}),
                     Orvel::CreateMemberCallbackPtr(mLog, &ObjectTest::LoadLog::loaded));
        EXPECT_EQ(mLog.results, std::vector<int>{Dadez::OLR_Loaded});
        return *mPlant;
    }

    void touch(int fluid)
    {
        mWorld.fluids.particles.push_back({kAt, kAt, true, fluid, 0.0f});
        Dadez::ObjectParticle particle = ObjectTest::TestFluids::view(mWorld.fluids.particles.back());
        bool consumed = false;
        mPlant->particleHasCollided(mWorld.fluids, particle, 0, consumed);
    }

    // One frame as the world draws objects: background layers (leaves and stem), then the
    // foreground layers (bud, flowers, effect bits).
    TestSupport::FrameCapture drawFrame(bool background)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        Orvel::SpriteBatch batch;
        for (int layer = 0; layer < 3; ++layer)
        {
            batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
            const auto drawLayer = Dadez::InteractiveObject::DrawLayer(layer);
            if (background)
                mPlant->drawBackground(&batch, drawLayer, false, 0.2f);
            else
                mPlant->draw(&batch, drawLayer, false, 0.2f);
            batch.flush();
        }
        return frame();
    }

    // Pixel at a world position.
    static Rgba8 at(const TestSupport::FrameCapture& shot, float x, float y)
    {
        return shot.pixel(int((x - 2.0f) * 4.0f), int((18.0f - y) * 4.0f));
    }

    ObjectTest::TestWorld mWorld;
    ObjectTest::LoadLog mLog;
    std::unique_ptr<Plant> mPlant;
};

} // namespace

TEST_F(PlantDrawTest, TheStemCoversItsPathAndFollowsTheTipAsItGrows)
{
    Plant& plant = makePlant(8, 2);
    // Only the stem: the leaves ride beside it and would hide what is checked here.
    for (const Dadez::LeafInfo& leaf : plant.getLeaves())
        leaf.sprite->setVisible(false);
    ASSERT_NEAR(plant.getTip().y, 10.9f, 1e-3f);

    TestSupport::FrameCapture young = drawFrame(true);
    for (float y : {7.0f, 8.5f, 10.0f})
        EXPECT_TRUE(isStemGreen(at(young, 10.0f, y)))
            << "on the stem at y " << y << ": " << ::testing::PrintToString(at(young, 10.0f, y));
    EXPECT_EQ(at(young, 10.0f, 14.0f), kBackground) << "above the tip";
    EXPECT_EQ(at(young, 13.5f, 8.0f), kBackground) << "beside the stem";
    EXPECT_EQ(at(young, 6.5f, 8.0f), kBackground) << "beside the stem";

    // Four water particles grow four segments of 1.5; the stem follows the tip on its way.
    for (int i = 0; i < 4; ++i)
        touch(Dadez::OFT_Water);
    ObjectTest::step(plant, 6);
    const float midway = plant.getTip().y;
    EXPECT_GT(midway, 10.9f);
    EXPECT_LT(midway, 16.9f);
    TestSupport::FrameCapture growing = drawFrame(true);
    EXPECT_TRUE(isStemGreen(at(growing, 10.0f, midway - 0.5f)));
    EXPECT_EQ(at(growing, 10.0f, midway + 1.0f), kBackground);

    ObjectTest::step(plant, 90);
    ASSERT_NEAR(plant.getTip().y, 16.9f, 1e-3f);
    TestSupport::FrameCapture grown = drawFrame(true);
    for (float y : {7.0f, 12.0f, 14.0f, 16.0f})
        EXPECT_TRUE(isStemGreen(at(grown, 10.0f, y))) << "on the stem at y " << y;
    EXPECT_EQ(at(grown, 10.0f, 17.6f), kBackground) << "above the grown tip";
}

TEST_F(PlantDrawTest, AcidKnocksOffBitsThatShowUntilTheyDie)
{
    // The level's effect textures: the plant's bits use entry 37.
    mWorld.effectTextures.resize(38);
    mWorld.effectTextures[37] = Orvel::createProgrammaticSolidColorTexture2D(
        "plant_bits", 4, 4, Orvel::Color(kEffect.r, kEffect.g, kEffect.b, kEffect.a), Orvel::TIMC_R8G8B8A8);
    Plant& plant = makePlant(8, 6);
    EXPECT_EQ(drawFrame(false).countPixels(kEffect, 40), 0);

    touch(Dadez::OFT_AcidWater);
    ASSERT_GE(plant.getLiveEffectParticles(), 4);
    ObjectTest::step(plant, 2); // bits show from their first step on
    TestSupport::FrameCapture hit = drawFrame(false);
    // Around the point two units above where the acid touched.
    int near = 0;
    for (int row = 16; row <= 40; ++row)
        for (int column = 20; column <= 44; ++column)
            near += TestSupport::colourNear(hit.pixel(column, row), kEffect, 40) ? 1 : 0;
    EXPECT_GT(near, 4);
    EXPECT_EQ(hit.countPixels(kEffect, 40), near) << "no bits elsewhere";

    // Their lives end within a second and a quarter.
    ObjectTest::step(plant, 88);
    EXPECT_EQ(plant.getLiveEffectParticles(), 0);
    EXPECT_EQ(drawFrame(false).countPixels(kEffect, 40), 0);
}
