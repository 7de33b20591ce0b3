// Fluid drawing: the vertex fill of tear drops and octagons, and a fixture blob of water drawn
// headless, straight to the screen and through the offscreen target, checked by its pixels.
#include "Graphics/GraphicsTestSupport.h"

#include <cmath>

#include "Data/DadezConstants.h"
#include "Fluids/Cloud.h"
#include "FluidTestSupport.h"

namespace
{

using namespace FluidTest;
using Dadez::FluidVertexFill;
using Dadez::PositionTextureColorVert2D;
using Orvel::Vector2;

// The first vertex is stored twice, which is why vertex 4 of the shape is read at index 5.
float radiusOf(const PositionTextureColorVert2D* shape, const Vector2& centre)
{
    // Vertex 4 of the shape (offset (1, 0)) sits one radius from the centre.
    return std::hypot(shape[5].x - centre.x, shape[5].y - centre.y);
}

// Ten vertices make one shape: the eight corners plus the repeated first and last. mSize acts as a
// diameter, so 2 gives radius 1, and the outline adds its full width to the radius: 1 + 0.5 = 1.5.
TEST(FluidVertexFill, RestingParticleIsAnOctagonGrownByTheOutline)
{
    auto solver = makeSolver();
    FluidParticle* p = solver->addParticle(kWater, 1.0f, Vector2(10.0f, 20.0f), 0.0f);
    p->mSize = Vector2(2.0f, 2.0f);
    std::vector<PositionTextureColorVert2D> vertices(10);
    FluidVertexFill fill;
    Dadez::FluidParticleSet& pool = solver->getParticlesForFluid(kWater);
    ASSERT_EQ(pool.drawIntoVertBuffer(vertices.data(), 10, 0, fill), 10);
    EXPECT_NEAR(radiusOf(vertices.data(), p->mPos), 1.0f, 1e-5f);
    fill.outline = 0.5f;
    pool.drawIntoVertBuffer(vertices.data(), 10, 0, fill);
    EXPECT_NEAR(radiusOf(vertices.data(), p->mPos), 1.5f, 1e-5f);
    EXPECT_EQ(vertices[0].x, vertices[1].x) << "first vertex repeated";
    EXPECT_EQ(vertices[8].y, vertices[9].y) << "last vertex repeated";
    EXPECT_EQ(vertices[0].g, 255) << "the outline takes the second colour";
}

// The trail runs straight down in steps of 1.5, so point 3 lies at y 20 - 4.5 = 15.5. The tip's
// radius is 0.3 of the body radius of 1, and vertex 0 must lie below 15.5, on the side away from
// the head at 20.
TEST(FluidVertexFill, FastParticleNarrowsItsTipToThreeTenths)
{
    auto solver = makeSolver();
    FluidParticle* p = solver->addParticle(kWater, 1.0f, Vector2(10.0f, 20.0f), 0.0f);
    p->mSize = Vector2(2.0f, 2.0f);
    for (int k = 1; k < 8; ++k)
        p->mTrail[k] = p->mPos + Vector2(0.0f, -1.5f * static_cast<float>(k));
    std::vector<PositionTextureColorVert2D> vertices(10);
    FluidVertexFill fill; // trail index 3: tip 4.5 behind, more than 3 x r
    solver->getParticlesForFluid(kWater).drawIntoVertBuffer(vertices.data(), 10, 0, fill);
    const Vector2 tip = p->mTrail[3];
    EXPECT_NEAR(std::hypot(vertices[0].x - tip.x, vertices[0].y - tip.y), 0.3f, 1e-5f);
    EXPECT_LT(vertices[0].y, tip.y) << "the tip points away from the head";
}

// The tint follows the cloud's filling, water particles over cloud particles: 9 / 10 gives a
// weight of 0.5 and 8 / 10 gives 0. Both fill colours are white, so a changed channel can only
// come from the tint.
TEST(FluidVertexFill, NearlyFullCloudTintsItsBodyTowardTheThirdColour)
{
    auto solver = makeSolver();
    Dadez::Cloud cloud;
    std::vector<FluidParticle> water(9);
    std::vector<FluidParticle*> clouds;
    for (int i = 0; i < 10; ++i)
    {
        clouds.push_back(solver->addParticle(kCloud, 1.0f, Vector2(10.0f + i, 20.0f), 0.0f));
        cloud.addCloudParticle(clouds.back());
    }
    for (FluidParticle& w : water)
        cloud.addWaterToCloud(&w);
    FluidVertexFill fill;
    fill.firstColor = Orvel::Color(255, 255, 255, 255);
    fill.secondColor = fill.firstColor;
    fill.drawFactorA = 0.9f;
    fill.drawFactorB = 3.0f;
    std::vector<PositionTextureColorVert2D> vertices(100);
    Dadez::FluidParticleSet& pool = solver->getParticlesForFluid(kCloud);
    ASSERT_EQ(pool.drawIntoVertBufferNoTearDrop(vertices.data(), 100, 0, fill), 100);
    // Half-way from white toward the cloud's deep sea-blue (1, 122, 144): each channel moves by half
    // of its difference, truncated (the weight, (0.9 - 0.8) x 5 in floats, may fall a hair short).
    EXPECT_NEAR(vertices[0].r, 255 - 127, 1);
    EXPECT_NEAR(vertices[0].g, 255 - 66, 1);
    EXPECT_NEAR(vertices[0].b, 255 - 55, 1);
    cloud.mWaterParticles.resize(8); // 80 %: untinted
    pool.drawIntoVertBufferNoTearDrop(vertices.data(), 100, 0, fill);
    EXPECT_EQ(vertices[0].r, 255);
    clouds[3]->mBurning = true;
    EXPECT_EQ(pool.drawIntoVertBufferNoTearDrop(vertices.data(), 100, 0, fill), 90) << "burning ones are not drawn";
}

// The memory class picks the way of drawing: 64 goes straight to the screen, 128 and above through
// the offscreen target.
struct DrawCase
{
    const char* name;
    int memoryClass;
    bool fullResolution; // below memory class 256 the target is half the screen size
};

class FluidDrawTest : public GraphicsTest::GLFixture, public ::testing::WithParamInterface<DrawCase>
{
protected:
    void TearDown() override
    {
        // The platform manager is one shared instance, so a class left changed would alter how
        // later tests draw.
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        GraphicsTest::GLFixture::TearDown();
    }

    // Camera at (40, 55) seeing 16 x 16 units: 4 pixels per unit, y up.
    static constexpr float kPixelsPerUnit = 4.0f;
    // With the view size below, the screen covers x 32 to 48 and y 47 to 63; the fixed pixels in
    // the cloud test depend on this too.
    const Vector2 mCamera{40.0f, 55.0f};
    const Vector2 mView{16.0f, 16.0f};
    int mSavedMemoryClass = Orvel::PlatformManager::getInstancePtr()->mMemoryClass;
};

TEST_P(FluidDrawTest, WaterBlobIsFilledOutlinedAndClearOutside)
{
    Orvel::PlatformManager::getInstancePtr()->mMemoryClass = GetParam().memoryClass;
    auto solver = makeSolver();
    // A disc of radius 3 around (40, 56): bodies of radius 1 reach 4 units out, outlines 4.5.
    const Vector2 centre(40.0f, 56.0f);
    for (float x = -3.0f; x <= 3.0f; x += 1.0f)
        for (float y = -3.0f; y <= 3.0f; y += 1.0f)
            if (x * x + y * y <= 9.0f)
                solver->addParticle(kWater, 1.0f, centre + Vector2(x, y), 0.0f)->mSize = Vector2(2.0f, 2.0f);

    Orvel::SpriteBatch::setCameraProjectionMatrix(mCamera, mView);
    Orvel::SpriteBatch batch;
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex)
    {
        // The second frame repeats all the checks after the context is recreated, so it fails if a
        // draw relies on a graphics resource that was not made again.
        if (frameIndex == 1)
            solver->recreateGraphicsContext(); // made again at the next draw
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        solver->draw(batch, mCamera, mView);
        EXPECT_EQ(GetParam().memoryClass >= 128, static_cast<bool>(solver->mFluidTarget));

        TestSupport::FrameCapture shot = frame();
        shot.saveForInspection(std::string("fluid_blob_") + GetParam().name);
        // Rows count from the top while y points up, so the row is measured from the view's upper
        // edge: (40.1, 56.1) gives column 8.1 x 4 = 32 and row 6.9 x 4 = 27, both truncated.
        auto pixelAt = [&](float x, float y)
        {
            const int column = static_cast<int>((x - (mCamera.x - mView.x / 2)) * kPixelsPerUnit);
            const int row = static_cast<int>(((mCamera.y + mView.y / 2) - y) * kPixelsPerUnit);
            return shot.pixel(column, row);
        };
        const Dadez::Rgba8 body{0, 225, 217, 255};
        const Dadez::Rgba8 outline{178, 255, 249, 255};
        const Dadez::Rgba8 clear{0, 0, 0, 255};
        EXPECT_TRUE(TestSupport::colourNear(pixelAt(40.1f, 56.1f), body, 20)) << "inside";
        EXPECT_TRUE(TestSupport::colourNear(pixelAt(42.6f, 56.1f), body, 20)) << "inside, off centre";
        // The outline ring is half a unit wide: a ring of about 2 x pi x 4.25 x 0.5 x 16 pixels.
        // At half resolution the filtered ring only shows as pixels brighter than the body.
        int ringPixels = 0;
        // The body's green is 225, so the limit of 240 counts only pixels brightened by the
        // outline. The whole ring comes to about 214 pixels, and the lower limits below leave room
        // for its uneven edges.
        for (int row = 0; row < shot.height(); ++row)
            for (int column = 0; column < shot.width(); ++column)
                ringPixels += GetParam().fullResolution ? TestSupport::colourNear(shot.pixel(column, row), outline, 20)
                                                        : shot.pixel(column, row).g >= 240;
        EXPECT_GT(ringPixels, GetParam().fullResolution ? 120 : 20) << "outline present";
        // The ring is two screen pixels wide but only one pixel wide in a half-size target, so no
        // single point there is sure to hold the outline's colour.
        if (GetParam().fullResolution)
        {
            EXPECT_TRUE(TestSupport::colourNear(pixelAt(40.1f, 56.0f + 4.2f), outline, 20)) << "outline above";
            EXPECT_TRUE(TestSupport::colourNear(pixelAt(40.1f, 56.0f - 4.3f), outline, 20)) << "outline below";
            EXPECT_TRUE(TestSupport::colourNear(pixelAt(40.0f + 4.3f, 56.1f), outline, 20)) << "outline right";
        }
        // These compare exactly, not nearly: drawing through the offscreen target must leave the
        // background beyond the outline untouched.
        EXPECT_EQ(pixelAt(40.1f, 56.0f - 5.5f), clear) << "outside below";
        EXPECT_EQ(pixelAt(33.0f, 49.0f), clear) << "outside, corner";
        EXPECT_EQ(pixelAt(46.5f, 62.5f), clear) << "outside, other corner";
    }
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(MemoryClasses, FluidDrawTest,
                         ::testing::Values(DrawCase{"to_screen", 64, true}, DrawCase{"offscreen", 1024, true},
                                           DrawCase{"offscreen_half", 128, false}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// A plain fixture test has no parameter, so GetParam must not be called here and the memory class
// is set directly.
TEST_F(FluidDrawTest, CloudBlobDrawsWhiteOctagonsInItsOwnPass)
{
    Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    auto solver = makeSolver();
    const Vector2 centre(40.0f, 56.0f);
    for (float x = -2.0f; x <= 2.0f; x += 1.0f)
        for (float y = -2.0f; y <= 2.0f; y += 1.0f)
            solver->addParticle(kCloud, 1.0f, centre + Vector2(x, y), 0.0f)->mSize = Vector2(3.0f, 3.0f);
    Orvel::SpriteBatch::setCameraProjectionMatrix(mCamera, mView);
    Orvel::SpriteBatch batch;
    solver->drawClouds(batch, mCamera, mView);
    TestSupport::FrameCapture shot = frame();
    // Pixel (32, 28) is the point (40, 56), the blob's centre. Pixel (32, 60) is at y 48, well
    // under the lowest bodies, which end at 54 - 1.5 = 52.5.
    EXPECT_TRUE(TestSupport::colourNear(shot.pixel(32, 28), Dadez::Rgba8{255, 255, 255, 255}, 20)) << "inside";
    EXPECT_EQ(shot.pixel(32, 60), (Dadez::Rgba8{0, 0, 0, 255})) << "outside";
    // 5 x 5 particles of ten vertices each.
    EXPECT_EQ(solver->mFluids[kCloud].mVertexCount, 250);
}

TEST_F(FluidDrawTest, EmptyFluidsDrawNothing)
{
    Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
    auto solver = makeSolver();
    Orvel::SpriteBatch::setCameraProjectionMatrix(mCamera, mView);
    Orvel::SpriteBatch batch;
    // Both passes run with no particles at all, so neither may leave a trace on the black screen,
    // not even by copying an empty offscreen target onto it.
    solver->draw(batch, mCamera, mView);
    solver->drawClouds(batch, mCamera, mView);
    for (const Dadez::Fluid& fluid : solver->mFluids)
        EXPECT_EQ(fluid.mVertexCount, 0);
    EXPECT_TRUE(frame().isUniform(Dadez::Rgba8{0, 0, 0, 255}));
}

} // namespace
