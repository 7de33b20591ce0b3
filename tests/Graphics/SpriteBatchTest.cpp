// The sprite batch: routing into layers and actions, vertex layout, and the drawn pixels.
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "GraphicsTestSupport.h"

#include <cmath>

using namespace Orvel;
using GraphicsTest::GLFixture;
using Rgba = Dadez::Rgba8;

namespace
{

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

SharedPtr<Texture> solid(const Color& color)
{
    return createProgrammaticSolidColorTexture2D("solid", 4, 4, color, TIMC_R8G8B8A8);
}

int vertexCount(const SpriteBatch& batch, int layer)
{
    int total = 0;
    for (const auto* action : batch.getLayerActions(layer))
        total += int(action->vertices.size());
    return total;
}

} // namespace

class SpriteBatchTest : public GLFixture
{
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        mRed = solid(Color(255, 0, 0, 255));
        mGreen = solid(Color(0, 255, 0, 255));
    }
    SpriteBatch mBatch;
    SharedPtr<Texture> mRed, mGreen;
    const Vector2 mCentre{32, 32};
    const Vector2 mSize{16, 16};
};

TEST_F(SpriteBatchTest, OptimalLayeredKeepsCallOrderAcrossTextures)
{
    // A, B, A land on three layers and are drawn in that order: A ends on top.
    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mBatch.drawQuad(mRed, mCentre, 0, mSize, Color::White);
    mBatch.drawQuad(mGreen, mCentre, 0, mSize, Color::White);
    mBatch.drawQuad(mRed, mCentre, 0, mSize, Color::White);
    EXPECT_EQ(mBatch.getLayerActions(0).size(), 1u);
    EXPECT_EQ(mBatch.getLayerActions(1).size(), 1u);
    EXPECT_EQ(mBatch.getLayerActions(2).size(), 1u);
    mBatch.flush();
    EXPECT_EQ(frame().pixel(32, 32), kRed);
    EXPECT_EQ(mBatch.getBatchMode(), SpriteBatch::BM_CLOSED);
}

TEST_F(SpriteBatchTest, OptimalGroupsByTextureOnOneLayer)
{
    // A, B, A on one layer: two actions, drawn A, A, B, so B ends on top.
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(mRed, mCentre, 0, mSize, Color::White);
    mBatch.drawQuad(mGreen, mCentre, 0, mSize, Color::White);
    mBatch.drawQuad(mRed, mCentre, 0, mSize, Color::White);
    ASSERT_EQ(mBatch.getLayerActions(0).size(), 2u);
    EXPECT_EQ(mBatch.getLayerActions(0)[0]->vertices.size(), 12u);
    mBatch.flush();
    EXPECT_EQ(frame().pixel(32, 32), kGreen);
}

TEST_F(SpriteBatchTest, ImmediateMergesConsecutiveActionsOfOneTexture)
{
    mBatch.start(SpriteBatch::BM_IMMEDIATE);
    mBatch.drawQuad(mRed, Vector2(8, 8), 0, mSize, Color::White);
    mBatch.drawQuad(mRed, Vector2(24, 8), 0, mSize, Color::White);
    mBatch.drawQuad(mGreen, mCentre, 0, mSize, Color::White);
    mBatch.drawQuad(mRed, mCentre, 0, mSize, Color::White);
    EXPECT_EQ(mBatch.getLayerActions(0).size(), 4u);
    mBatch.flush();
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(8, 8), kRed);
    EXPECT_EQ(shot.pixel(24, 8), kRed);
    EXPECT_EQ(shot.pixel(32, 32), kRed);
}

TEST_F(SpriteBatchTest, ExplicitLayersOrderTheDrawing)
{
    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mBatch.drawQuad(7, mRed, mCentre, 0, mSize, Color::White);
    mBatch.drawQuad(mGreen, Vector2(8, 8), 0, mSize, Color::White);
    EXPECT_EQ(mBatch.getCurrentLayer(), 8);
    mBatch.drawQuadColored(3, mCentre, 0, mSize, Color(0, 0, 255, 255));
    mBatch.flush();
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(32, 32), kRed); // layer 7 over layer 3
    EXPECT_EQ(shot.pixel(8, 8), kGreen);
}

TEST_F(SpriteBatchTest, DepthModeSortsByDepthThenLayer)
{
    mBatch.start(SpriteBatch::BM_DEPTH);
    mBatch.drawQuad(0, mRed, mCentre, 0, mSize, Color::White); // depth 100, layer 0
    const Vector3 tri[3] = {Vector3(16, 16, 0), Vector3(48, 16, 0), Vector3(32, 48, 0)};
    const Vector2 uvs[3] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)};
    mBatch.drawVertsWithDepth(5.0f, 1, mGreen, 3, true, tri, uvs, nullptr);
    mBatch.drawVertsWithDepth(5.000005f, 1, mGreen, 3, true, tri, uvs, nullptr); // shares the action
    mBatch.drawQuad(2, mGreen, mCentre, 0, mSize, Color::White);                 // depth 100, layer 2
    const auto& list = mBatch.getDepthList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list[0]->depth, 5.0f);
    EXPECT_EQ(list[0]->vertices.size(), 10u);
    EXPECT_EQ(list[1]->layer, 0);
    EXPECT_EQ(list[2]->layer, 2);
    mBatch.flush();
    EXPECT_EQ(frame().pixel(32, 32), kGreen); // the layer-2 quad at depth 100 is drawn last
}

// Depth-mode order against a plain insertion scan: by depth (closer than 1e-5 counts as equal), then
// layer, then recording order, for draws arriving front to back, back to front and mixed, with
// equal depth and layer among them. Textures alternate so that no two draws share an action.
TEST_F(SpriteBatchTest, DepthModeOrderMatchesAnInsertionScan)
{
    struct Draw
    {
        float depth;
        int layer;
    };
    const std::vector<std::vector<Draw>> cases = {
        {{1, 0}, {2, 0}, {3, 0}, {4, 0}},
        {{4, 0}, {3, 0}, {2, 0}, {1, 0}},
        {{2, 1}, {2, 1}, {2, 1}, {2, 0}, {2, 2}, {2, 1}},         // equal depth and layer: recording order
        {{5, 1}, {5.000004f, 1}, {4.999995f, 0}, {5, 2}, {1, 9}}, // within the epsilon: layer decides
        {{3, 2}, {1, 5}, {3, 1}, {2, 0}, {3, 2}, {1, 5}, {0.5f, 7}, {9, 0}, {3, 1}},
    };
    const Vector2 uvs[3] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)};
    for (size_t c = 0; c < cases.size(); ++c)
    {
        std::vector<int> expected; // indices into the case, in the order a front-to-back scan inserts them
        for (int i = 0; i < int(cases[c].size()); ++i)
        {
            const Draw& d = cases[c][size_t(i)];
            auto it = expected.begin();
            for (; it != expected.end(); ++it)
            {
                const Draw& o = cases[c][size_t(*it)];
                if (std::fabs(o.depth - d.depth) >= 0.00001f ? d.depth < o.depth : d.layer < o.layer)
                    break;
            }
            expected.insert(it, i);
        }
        mBatch.start(SpriteBatch::BM_DEPTH);
        for (int i = 0; i < int(cases[c].size()); ++i)
        {
            const Vector3 tag[3] = {Vector3(float(i), 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
            const Draw& d = cases[c][size_t(i)];
            mBatch.drawVertsWithDepth(d.depth, d.layer, (i & 1) ? mGreen : mRed, 3, false, tag, uvs, nullptr);
        }
        std::vector<int> order;
        for (const auto* action : mBatch.getDepthList())
            order.push_back(int(action->vertices[0].x));
        EXPECT_EQ(order, expected) << "case " << c;
        mBatch.flush();
    }
}

TEST_F(SpriteBatchTest, QuadVerticesAndBlendSections)
{
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(mRed, Vector2(10, 20), 0, Vector2(4, 2), Rect(0.25f, 0.5f, 0.5f, 0.25f), Color::White);
    const auto* action = mBatch.getLayerActions(0)[0];
    ASSERT_EQ(action->vertices.size(), 6u);
    ASSERT_EQ(action->blendSections.size(), 1u);
    EXPECT_EQ(action->blendSections[0].count, 6);
    const auto& v = action->vertices;
    // A, A, B, C, D, D: A = (-hx, +hy) with UV (u, v + h), D = (+hx, -hy) with UV (u + w, v).
    EXPECT_FLOAT_EQ(v[0].x, 8);
    EXPECT_FLOAT_EQ(v[0].y, 21);
    EXPECT_FLOAT_EQ(v[0].v, 0.75f);
    EXPECT_FLOAT_EQ(v[1].x, 8);
    EXPECT_FLOAT_EQ(v[2].x, 12);
    EXPECT_FLOAT_EQ(v[2].u, 0.75f);
    EXPECT_FLOAT_EQ(v[3].y, 19);
    EXPECT_FLOAT_EQ(v[3].v, 0.5f);
    EXPECT_FLOAT_EQ(v[5].x, 12);
    EXPECT_FLOAT_EQ(v[5].y, 19);

    mBatch.drawQuad(mRed, Vector2(10, 20), 0, Vector2(4, 2), Color::White, VCBM_ADDITIVE);
    EXPECT_EQ(action->blendSections.size(), 2u);
    // Whole-texture quads use the texture's UV extent.
    EXPECT_FLOAT_EQ(action->vertices[6].v, mRed->maxUV_.y);

    mBatch.drawCircleColored(Vector2(5, 5), 2, Color::White);
    EXPECT_EQ(mBatch.getLayerActions(0)[1]->vertices.size(), 8u);
    const Vector2 pts[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)};
    mBatch.drawVerts(mGreen, 4, true, pts, pts, nullptr);
    mBatch.drawVerts(mGreen, 4, false, pts, pts, nullptr);
    EXPECT_EQ(mBatch.getLayerActions(0)[2]->vertices.size(), 10u);
    EXPECT_EQ(vertexCount(mBatch, 0), 12 + 8 + 10);
    mBatch.flush();
}

TEST_F(SpriteBatchTest, BlendModesOnPixels)
{
    const auto dark = solid(Color(100, 0, 0, 255));
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(dark, Vector2(16, 32), 0, mSize, Color(0, 100, 0, 255), VCBM_ADDITIVE);
    mBatch.drawQuad(dark, Vector2(48, 32), 0, mSize, Color(255, 255, 255, 255), VCBM_MODULATE);
    mBatch.flush();
    const auto shot = frame();
    EXPECT_TRUE(TestSupport::colourNear(shot.pixel(16, 32), Rgba{100, 100, 0, 255}, 1));
    EXPECT_TRUE(TestSupport::colourNear(shot.pixel(48, 32), Rgba{100, 0, 0, 255}, 1));
    // Half-transparent vertex colour blends over the background with the blend function in force
    // (alpha too: 0.5 * 0.5 + 1 * 0.5).
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuadColored(Vector2(32, 8), 0, mSize, Color(0, 0, 255, 128));
    mBatch.flush();
    const Rgba blended = frame().pixel(32, 8);
    EXPECT_TRUE(TestSupport::colourNear(blended, Rgba{0, 0, 128, 191}, 2))
        << int(blended.r) << " " << int(blended.g) << " " << int(blended.b) << " " << int(blended.a);
}

TEST_F(SpriteBatchTest, LinesCirclesAndSectors)
{
    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mBatch.drawLineColored(0, Vector2(4, 60), Vector2(60, 60), 3, Color(255, 0, 0, 255));
    mBatch.drawCircleColored(Vector2(16, 16), 10, Color(0, 255, 0, 255));
    // A half sector (sweep 0.5) from straight up (-y) turning towards +x.
    mBatch.drawSweptCircle(mRed, Vector2(44, 24), 12, Rect(0, 0, 1, 1), Color::White, 16, 0.5f);
    mBatch.flush();
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(32, 60), kRed);
    EXPECT_EQ(shot.pixel(16, 16), kGreen);
    EXPECT_EQ(shot.pixel(50, 24), kRed);
    EXPECT_EQ(shot.pixel(38, 24), kBlack);
}

TEST_F(SpriteBatchTest, CameraProjectionCentresTheView)
{
    // A 32 x 32 view centred on (100, 100): the quad at (108, 108) lands right of centre and,
    // with y growing upwards in this projection, above it.
    SpriteBatch::setCameraProjectionMatrix(Vector2(100, 100), Vector2(32, 32));
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuadColored(Vector2(108, 108), 0, Vector2(8, 8), Color(255, 0, 0, 255));
    mBatch.flush();
    const auto shot = frame();
    EXPECT_EQ(shot.pixel(48, 16), kRed);
    EXPECT_EQ(shot.pixel(48, 48), kBlack);
    SpriteBatch::setDefaultProjectionMatrix();
}

TEST_F(SpriteBatchTest, EmptyFlushIssuesNothingAndPoolIsReused)
{
    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    const uint64_t before = GraphicsGL::issuedCallCount();
    mBatch.flush();
    EXPECT_EQ(GraphicsGL::issuedCallCount(), before);

    // More actions in one frame than a 16-bit index can address: every one is drawn and reused.
    constexpr int kActions = 70000;
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex)
    {
        mBatch.start(SpriteBatch::BM_IMMEDIATE);
        for (int i = 0; i < kActions; ++i)
            mBatch.drawQuadColored(Vector2(32, 32), 0, Vector2(2, 2), Color(0, 0, 255, 255));
        EXPECT_EQ(mBatch.getLayerActions(0).size(), size_t(kActions));
        mBatch.flush();
        EXPECT_EQ(mBatch.getPoolSize(), size_t(kActions));
    }
    EXPECT_EQ(frame().pixel(32, 32), kBlue);
}

TEST_F(SpriteBatchTest, SteadyFrameKeepsItsStorage)
{
    auto frameOf = [&]
    {
        mBatch.start(SpriteBatch::BM_OPTIMAL);
        for (int i = 0; i < 100; ++i)
            mBatch.drawQuad(mRed, Vector2(float(i % 60), 10), 0, mSize, Color::White);
    };
    frameOf();
    const auto* storage = mBatch.getLayerActions(0)[0]->vertices.data();
    mBatch.flush();
    const size_t footprint = mBatch.getStorageFootprint();
    frameOf();
    EXPECT_EQ(mBatch.getLayerActions(0)[0]->vertices.data(), storage);
    mBatch.flush();
    EXPECT_EQ(mBatch.getStorageFootprint(), footprint);
}

#ifndef NDEBUG
TEST(SpriteBatchDeathTest, MisuseStopsWithItsMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.start(SpriteBatch::BM_DEPTH);
            const Color colors[4];
            batch.drawQuad(SharedPtr<Texture>(), Vector2(), 0, Vector2(), Rect(), colors);
        },
        "draw outside an open batch");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.flush();
        },
        "flush without start");
}
#endif

// The vertex buffer belongs to one context: a batch that outlives its context makes a new buffer in
// the next one, even when that context already holds a buffer of the same name, and leaves no
// buffer bound for the drawing code that hands GL client-side arrays.
TEST(SpriteBatchContextTest, VertexBufferIsMadeAgainInANewContext)
{
    SpriteBatch batch;
    for (int round = 0; round < 3; ++round)
    {
        TestSupport::GLTestContext gl(64, 64);
        ASSERT_TRUE(gl.isValid()) << gl.error();
        GraphicsGL::resetState();
        TextureManager::getManager()->resetForNewContext();
        ScreenCoord::sScreenSize = Vector2(64, 64);
        GraphicsGL::setViewport(0, 0, 64, 64);
        SpriteBatch::setDefaultProjectionMatrix();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GLuint other = 0;
        if (round == 2)
        { // a small buffer of someone else's that may take the batch's old name
            glGenBuffers(1, &other);
            glBindBuffer(GL_ARRAY_BUFFER, other);
            glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        SharedPtr<Texture> texture = solid(round == 1 ? Color(0, 0, 255, 255) : Color(255, 0, 0, 255));
        batch.start(SpriteBatch::BM_OPTIMAL);
        for (int i = 0; i < 200; ++i)
            batch.drawQuad(texture, Vector2(32, 32), 0, Vector2(16, 16), Color::White);
        batch.flush();
        EXPECT_EQ(TestSupport::FrameCapture::read().pixel(32, 32), round == 1 ? kBlue : kRed) << "round " << round;
        EXPECT_EQ(TestSupport::FrameCapture::read().pixel(8, 8), kBlack) << "round " << round;
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        texture = SharedPtr<Texture>();
        TextureManager::getManager()->resetForNewContext();
    }
}
