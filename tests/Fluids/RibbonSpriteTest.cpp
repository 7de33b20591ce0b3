// Ribbon sprites: the strip built along a polyline (width and alpha profiles, side directions,
// texture coordinates, the point list's limits), and ribbons and wind trails drawn headless and
// read back as pixels.
#include "Graphics/GraphicsTestSupport.h"

#include <cmath>

#include "Fluids/RibbonSprite.h"
#include "WindTestSupport.h"

namespace
{

using Dadez::RibbonSprite;
using Orvel::Vector2;

// The texture pointer is empty, so ribbons made here serve the checks on positions, colours and
// texture coordinates, not on pixels. The default capacity of 8 leaves room for the longest line
// these tests add, five points.
std::unique_ptr<RibbonSprite> makeRibbon(float minWidth, float maxWidth, float widthPeak, float alphaPeak,
                                         unsigned int capacity = 8)
{
    return std::make_unique<RibbonSprite>("ribbon", capacity, Orvel::SharedPtr<Orvel::Texture>(), minWidth, maxWidth,
                                          widthPeak, alphaPeak, "IDLE", 0);
}

// Points run from the origin along +x. The result of addPoint is not looked at, so the count must
// fit the ribbon's capacity.
void addLine(RibbonSprite& ribbon, int count, float spacing)
{
    for (int i = 0; i < count; ++i)
        ribbon.addPoint(Vector2(spacing * float(i), 0.0f));
}

// Half the distance between the two vertices of point i.
float halfWidthAt(const RibbonSprite& ribbon, int i)
{
    // The strip repeats its first vertex, which shifts the pairs by one: point i owns vertices 2i
    // + 1 (right) and 2i + 2 (left), so point 2 owns 5 and 6.
    const auto& v = ribbon.getStripPositions();
    return (v[size_t(2 * i + 1)] - v[size_t(2 * i + 2)]).length() / 2.0f;
}

TEST(RibbonSprite, WidthEasesUpToItsPeakAndBackWithTheRightSideFirst)
{
    // The widths are full widths, so a minimum of 1 and a maximum of 3 show up below as half
    // widths of 0.5 and 1.5.
    auto ribbon = makeRibbon(1.0f, 3.0f, 0.5f, 0.5f);
    addLine(*ribbon, 3, 10.0f);
    ribbon->refreshRibbonData();
    // Three points give three pairs, and the repeated first and last vertices bring six up to
    // eight.
    ASSERT_EQ(ribbon->getStripVertexCount(), 8u);
    EXPECT_NEAR(ribbon->getLength(), 20.0f, 1.0f) << "lengths are estimated";
    EXPECT_NEAR(halfWidthAt(*ribbon, 0), 0.5f, 1e-5f);
    // Point 1 lies 10 units along a line of 20, right on the 0.5 peak, so it gets the full width
    // of 3.
    EXPECT_NEAR(halfWidthAt(*ribbon, 1), 1.5f, 1e-2f) << "the peak at half the length";
    EXPECT_NEAR(halfWidthAt(*ribbon, 2), 0.5f, 1e-2f);
    const auto& v = ribbon->getStripPositions();
    // Heading +x, the right side is -y: the exact-zero rule gives a horizontal line a vertical side.
    EXPECT_NEAR(v[1].y, -0.5f, 1e-5f);
    EXPECT_NEAR(v[2].y, 0.5f, 1e-5f);
    EXPECT_NEAR(v[1].x, 0.0f, 1e-5f);
    // A repeated end vertex yields triangles of zero area, which draw nothing and let separate
    // strips be joined into one.
    EXPECT_EQ(v[0], v[1]) << "the first vertex is repeated";
    EXPECT_EQ(v[7], v[6]) << "and the last";
    const auto& uv = ribbon->getStripTexCoords();
    // Entry 3 is the right vertex of point 1, where a whole-texture rectangle would give u = 1.
    // The refresh is given no rectangle, so the coordinates collapse to zero.
    EXPECT_EQ(uv[3], Vector2(0.0f, 0.0f)) << "the all-zero rectangle of an outline refresh";
}

TEST(RibbonSprite, PeakPercentZeroStartsAtTheMaximum)
{
    // Both peaks sit at 0, so width and alpha have no rising part and fall from the first point to
    // the last.
    auto ribbon = makeRibbon(1.0f, 3.0f, 0.0f, 0.0f);
    ribbon->setMinAlpha(0.0f);
    ribbon->setMaxAlpha(1.0f);
    addLine(*ribbon, 5, 4.0f);
    ribbon->refreshRibbonData();
    EXPECT_NEAR(halfWidthAt(*ribbon, 0), 1.5f, 1e-5f);
    EXPECT_LT(halfWidthAt(*ribbon, 2), 1.5f);
    EXPECT_NEAR(halfWidthAt(*ribbon, 4), 0.5f, 1e-2f);
    const auto& colours = ribbon->getStripColors();
    EXPECT_EQ(colours[1].a, 255);
    // Entry 9 is 2 * 4 + 1, the right vertex of the last of five points. The bound of 10 leaves
    // some room above a minimum alpha of 0.
    EXPECT_LT(colours[9].a, 10);
}

TEST(RibbonSprite, FadeAfterThePeakKeepsTheFirstThreeQuartersOpaque)
{
    // Equal widths keep the band constant, so alpha is the one profile that varies. The alpha peak
    // of 0.5 given here is replaced by the 0.75 set below.
    auto ribbon = makeRibbon(1.0f, 1.0f, 0.5f, 0.5f);
    ribbon->setMinAlpha(0.0f);
    ribbon->setMaxAlpha(1.0f);
    ribbon->setAlphaPeakPercent(0.75f, RibbonSprite::FS_AfterPeak);
    addLine(*ribbon, 5, 4.0f);
    ribbon->refreshRibbonData();
    const auto& colours = ribbon->getStripColors();
    // The points lie at 0, 4, 8 and 12 of 16 units, so the fourth is exactly on the 0.75 peak and
    // must still be opaque.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colours[size_t(2 * i + 1)].a, 255) << i;
    EXPECT_LT(colours[9].a, 10) << "faded to the minimum at the end";
}

TEST(RibbonSprite, TextureRangeAndPointListLimits)
{
    // A capacity of 3 makes the line added below fill the list, so the next point has to be
    // refused.
    auto ribbon = makeRibbon(1.0f, 1.0f, 0.5f, 0.5f, 3);
    ribbon->setUVStartAndEndPercentage(0.5f, 0.5f); // ignored
    addLine(*ribbon, 3, 2.0f);
    EXPECT_FALSE(ribbon->addPoint(Vector2(100.0f, 0.0f)));
    EXPECT_EQ(ribbon->getNumPoints(), 3u);
    EXPECT_EQ(ribbon->getPointPositions().back(), Vector2(4.0f, 0.0f));
    // A vector that does not fit is refused through the return value, just like a single point.
    EXPECT_FALSE(ribbon->addPointsFromVector({Vector2(1.0f, 1.0f)}));
    EXPECT_TRUE(ribbon->addPointsFromVector({})) << "nothing to add fits";
    // This moves the last point in place, which is why it still works on a full list.
    ribbon->setLastPointPosition(Vector2(6.0f, 0.0f));
    EXPECT_EQ(ribbon->getPointPositions().back(), Vector2(6.0f, 0.0f));

    // Whole-texture frames: v runs 0..1 along the ribbon, u is 1 on the right and 0 on the left.
    std::vector<Vector2> drawn = ribbon->getPointPositions();
    Orvel::SpriteBatch batch;
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    ribbon->draw(&batch, Orvel::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    // This is a reference, so the checks after the second draw read the coordinates that draw
    // wrote. That v still runs from 0 to 1 here also proves the equal percentages above were
    // ignored.
    const auto& uv = ribbon->getStripTexCoords();
    EXPECT_EQ(uv[1], Vector2(1.0f, 0.0f));
    EXPECT_EQ(uv[2], Vector2(0.0f, 0.0f));
    EXPECT_EQ(uv[5], Vector2(1.0f, 1.0f));
    ribbon->setUVStartAndEndPercentage(0.25f, 0.5f);
    // The percentages scale with the rectangle's height of 2: 0.25 * 2 = 0.5 at the start and 0.5
    // * 2 = 1.0 at the end.
    ribbon->draw(&batch, Orvel::Rect(0.0f, 0.0f, 1.0f, 2.0f));
    EXPECT_FLOAT_EQ(uv[1].y, 0.5f);
    EXPECT_FLOAT_EQ(uv[5].y, 1.0f);

    ribbon->clearPointList();
    ribbon->addPoint(Vector2(1.0f, 1.0f));
    // The count is taken after the clear and the single point, so the comparison isolates what the
    // refresh itself does.
    const unsigned int before = ribbon->getStripVertexCount();
    ribbon->refreshRibbonData();
    EXPECT_EQ(ribbon->getStripVertexCount(), before) << "one point builds nothing";
}

// Pixel tests share this fixture: it fixes the camera, draws through a fresh batch onto black, and
// turns world positions into pixels of the captured frame.
class RibbonDrawTest : public GraphicsTest::GLFixture
{
protected:
    void SetUp() override
    {
        GraphicsTest::GLFixture::SetUp();
        // Solid white means the brightness read back comes from the ribbon's own colour and alpha,
        // not from the image.
        GraphicsTest::writeSolidPng(Dadez::WindSimulation::RIBBON_TEXTURE, 4, 4, Dadez::Rgba8{255, 255, 255, 255});
        // 16 x 16 units on 64 x 64 pixels, y up.
        Orvel::SpriteBatch::setCameraProjectionMatrix(mCamera, mView);
    }

    void TearDown() override
    {
        // The platform manager is a singleton that outlives the test, so its memory class is put
        // back for the tests that follow.
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = mSavedMemoryClass;
        GraphicsTest::GLFixture::TearDown();
    }

    // The clear to opaque black is what lets the tests compare an untouched pixel with 0, 0, 0,
    // 255. The flush must come before the frame is read, or queued sprites could be absent from
    // it.
    TestSupport::FrameCapture drawn(const std::function<void(Orvel::SpriteBatch&)>& draw)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Orvel::SpriteBatch batch;
        batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        draw(batch);
        batch.flush();
        return frame();
    }

    Dadez::Rgba8 pixelAt(const TestSupport::FrameCapture& shot, float x, float y) const
    {
        // The view's left edge is x = 0 and its top is y = 8. The point (8.1, 0.1) gives column 32
        // and, as rows count downwards from the top, row int(7.9 * 4) = 31.
        const int column = int((x - (mCamera.x - mView.x / 2)) * 4.0f);
        const int row = int(((mCamera.y + mView.y / 2) - y) * 4.0f);
        return shot.pixel(column, row);
    }

    // Whether a pixel of the column at x is lit within `reach` units of y = 0.
    bool litNear(const TestSupport::FrameCapture& shot, float x, float reach) const
    {
        // A step of 0.25 units is one pixel, so no row in the searched range is skipped.
        for (float y = -reach; y <= reach; y += 0.25f)
            if (pixelAt(shot, x, y).r > 40)
                return true;
        return false;
    }

    static int litPixels(const TestSupport::FrameCapture& shot)
    {
        int lit = 0;
        for (int row = 0; row < shot.height(); ++row)
            for (int column = 0; column < shot.width(); ++column)
                lit += shot.pixel(column, row).r > 40 ? 1 : 0;
        return lit;
    }

    // The factor 4 in pixelAt is 64 pixels over these 16 units; a change to the view has to change
    // it too.
    const Vector2 mCamera{8.0f, 0.0f};
    const Vector2 mView{16.0f, 16.0f};
    // A fixture object is built anew for each test and before SetUp, so this holds the value from
    // before the test could alter it.
    int mSavedMemoryClass = Orvel::PlatformManager::getInstancePtr()->mMemoryClass;
};

TEST_F(RibbonDrawTest, TexturedRibbonFillsItsBandAndNothingElse)
{
    auto texture = Orvel::TextureManager::getManager()->getTexture(Dadez::WindSimulation::RIBBON_TEXTURE,
                                                                   Orvel::SharedPtr<Orvel::Callback>(),
                                                                   Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    RibbonSprite ribbon("band", 8, texture, 2.0f, 2.0f, 0.5f, 0.5f, "IDLE", 0);
    const Vector2 points[3] = {{1.0f, 0.0f}, {8.0f, 0.0f}, {15.0f, 0.0f}};
    // The points are handed straight to the draw call, so the ribbon's own list stays out of this
    // test.
    TestSupport::FrameCapture shot
        = drawn([&](Orvel::SpriteBatch& batch) { ribbon.drawWithForcedAlpha(&batch, points, 3, 1.0f); });
    shot.saveForInspection("ribbon_band");
    // Samples are set 0.1 off the whole units to land inside a pixel: 8.1 * 4 = 32.4, clear of the
    // boundary at 32.
    EXPECT_TRUE(TestSupport::colourNear(pixelAt(shot, 8.1f, 0.1f), Dadez::Rgba8{255, 255, 255, 255}, 10));
    EXPECT_TRUE(TestSupport::colourNear(pixelAt(shot, 3.1f, 0.6f), Dadez::Rgba8{255, 255, 255, 255}, 10));
    EXPECT_EQ(pixelAt(shot, 8.1f, 1.6f), (Dadez::Rgba8{0, 0, 0, 255})) << "outside the band's width";
    EXPECT_EQ(pixelAt(shot, 0.4f, 0.1f), (Dadez::Rgba8{0, 0, 0, 255})) << "before its start";
    // Two units wide by 14 long at 4 pixels a unit.
    EXPECT_NEAR(litPixels(shot), 8 * 56, 40);

    // Forced alpha dims the whole band evenly.
    TestSupport::FrameCapture dim
        = drawn([&](Orvel::SpriteBatch& batch) { ribbon.drawWithForcedAlpha(&batch, points, 3, 0.5f); });
    const Dadez::Rgba8 middle = pixelAt(dim, 8.1f, 0.1f);
    EXPECT_GT(middle.r, 40);
    EXPECT_LT(middle.r, 200);
}

TEST_F(RibbonDrawTest, WindTrailsDrawAsRibbonsBehindTheirParticles)
{
    WindTest::StubWindWorld world;
    Dadez::WindSimulation wind(Orvel::AABB({-50.0f, -50.0f}, {50.0f, 50.0f}), &world);
    // The second position is the previous one, so the particle moves 0.2 units a step, about 12
    // units over the 60 steps below and still inside the 16-unit view.
    Dadez::WindParticle* p = wind.addParticle({0.0f, 0.0f}, {-0.2f, 0.0f}, 80.0f);
    ASSERT_NE(p, nullptr);
    // addParticle picks an alpha of its own, so it is overridden to make the trail's brightness
    // predictable.
    p->mAlpha = 1.0f;
    p->mWanderPhase = 0.0f; // the head wanders at most 1.5 units to the side
    for (int frame = 0; frame < 60; ++frame)
        wind.mParticleSet->updateWindParticles(1.0f / 60.0f);
    ASSERT_TRUE(p->alive);
    EXPECT_EQ(wind.mRibbon, nullptr) << "nothing GL-bound is made before the first draw";

    TestSupport::FrameCapture shot = drawn([&](Orvel::SpriteBatch& batch) { wind.draw(batch); });
    shot.saveForInspection("wind_trail");
    ASSERT_NE(wind.mRibbon, nullptr);
    const float head = p->mHeadPosition.x;
    // These limits keep the samples below on screen: head - 8 is at least 2, and head + 1.5 stays
    // under 15.5.
    ASSERT_GT(head, 10.0f);
    ASSERT_LT(head, 14.0f);
    EXPECT_TRUE(litNear(shot, head - 4.0f, 2.0f)) << "the trail behind the head";
    EXPECT_TRUE(litNear(shot, head - 8.0f, 2.0f));
    EXPECT_FALSE(litNear(shot, head + 1.5f, 4.0f)) << "nothing ahead of it";
    EXPECT_EQ(pixelAt(shot, head - 4.0f, 3.5f), (Dadez::Rgba8{0, 0, 0, 255})) << "the trail is narrow";
    EXPECT_GT(litPixels(shot), 60);

    p->setVisible(false);
    EXPECT_EQ(litPixels(drawn([&](Orvel::SpriteBatch& batch) { wind.draw(batch); })), 0) << "a hidden trail";
    p->setVisible(true);
    // The ribbon is dropped with the old graphics context, and the next draw has to build another
    // from the same particles.
    wind.recreateGraphicsContext();
    EXPECT_EQ(wind.mRibbon, nullptr);
    EXPECT_GT(litPixels(drawn([&](Orvel::SpriteBatch& batch) { wind.draw(batch); })), 60) << "made again";
}

} // namespace
