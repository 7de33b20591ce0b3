// The level world's meshing and drawing: remeshing one dirty drawing block, meshing a whole
// 90 x 120 level, the draw submission of a frame with 2,000 live particles (vertex building and
// uploads on a 16 x 16 pixel surface, so that the raster work stays negligible), and whole
// headless play frames (update and draw) at 480 x 320 and 960 x 640.
//
//   ./build/bench/dadez_bench --benchmark_filter=WorldMesh\|WorldDraw\|WorldPlayFrame
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include "EGLHeadlessContext.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "World/LevelWriter.h"
#include "World/World.h"

namespace
{

using namespace Dadez;

constexpr float kStep = 1.0f / 60.0f;

struct Quiet
{
    Quiet() { Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL; }
    ~Quiet() { Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE; }
};

// 90 x 120 cells: a rock floor and walls, dirt hills with caves, an ice shelf, and an open basin
// at the top for water.
std::vector<std::string> drawLevel()
{
    std::vector<std::string> rows(120, std::string(90, '.'));
    for (int r = 0; r < 120; ++r)
    {
        for (int c = 0; c < 90; ++c)
        {
            char& cell = rows[size_t(r)][size_t(c)];
            if (r >= 112 || c < 2 || c >= 88)
                cell = 'r';
            else if (r >= 50 && r < 58 && c >= 50 && c < 80)
                cell = 'i';
            else if (r >= 40 + (c * 7) % 11 && ((c / 8 + r / 9) % 5 != 0))
                cell = 'd';
        }
    }
    return rows;
}

std::unique_ptr<World> loadWorld(int particleCapacity)
{
    std::vector<uint8_t> png;
    std::string error;
    LevelWriter::writeImage(drawLevel(), png, error);
    auto world = std::make_unique<World>(0.8f, 90);
    world->mParticleCapacity = particleCapacity;
    world->loadLevelFromMemory(png, LevelWriter::writeLevelFile({}, {}, {{"RandomSeed", "7"}}),
                               Orvel::SharedPtr<Orvel::Callback>());
    return world;
}

void addWater(World& world, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Orvel::Vector2 p(-30.0f + float(i % 75) * 0.8f, 45.0f - float(i / 75) * 0.8f);
        world.mFluidSimulation->addParticle(WorldDefs::FT_Water, 1.0f, p, 0.0f);
    }
}

std::vector<GridCell> allBlocks(const World& world)
{
    std::vector<GridCell> blocks;
    for (int by = 0; by < world.mVisBlockDirty->mHeight; ++by)
        for (int bx = 0; bx < world.mVisBlockDirty->mWidth; ++bx)
            blocks.emplace_back(bx, by);
    return blocks;
}

void BM_WorldMeshDirtyBlock(benchmark::State& state)
{
    Quiet quiet;
    std::unique_ptr<World> world = loadWorld(400);
    const std::vector<GridCell> block = {GridCell(1, 1)};
    for (auto _ : state)
        world->_meshBlocks(block);
    state.counters["fill verts"] = double(world->mFillVBOs->at(1, 1).at(WorldDefs::MT_Dirt).count);
}
BENCHMARK(BM_WorldMeshDirtyBlock)->Unit(benchmark::kMicrosecond);

void BM_WorldMeshFullLevel(benchmark::State& state)
{
    Quiet quiet;
    std::unique_ptr<World> world = loadWorld(400);
    const std::vector<GridCell> blocks = allBlocks(*world);
    for (auto _ : state)
        world->_meshBlocks(blocks);
    state.counters["blocks"] = double(blocks.size());
}
BENCHMARK(BM_WorldMeshFullLevel)->Unit(benchmark::kMillisecond);

// A GL context of the given size with the game's state, and a world drawn in it.
struct DrawSetup
{
    std::unique_ptr<EGLHeadlessContext> context;
    std::unique_ptr<World> world;
    Orvel::SpriteBatch batch;
    Orvel::Vector2 cameraSize;

    bool make(int width, int height, int particles, std::string& error)
    {
        context = EGLHeadlessContext::create(width, height, &error);
        if (!context || !context->makeCurrent())
            return false;
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(width), float(height));
        Orvel::GraphicsGL::setViewport(0, 0, width, height);
        Orvel::PlatformManager::getInstancePtr()->mMemoryClass = 1024;
        world = loadWorld(particles);
        addWater(*world, particles);
        auto solid = [](const char* name, Orvel::Color colour)
        { return Orvel::createProgrammaticSolidColorTexture2D(name, 8, 8, colour, Orvel::TIMC_R8G8B8A8); };
        world->mFillTextures
            = {solid("dirt", Orvel::Color(150, 90, 40, 255)), solid("rock", Orvel::Color(100, 100, 110, 255)),
               solid("ice", Orvel::Color(170, 220, 250, 255))};
        world->mDirtOutlineTexture = solid("dirt_outline", Orvel::Color(60, 40, 20, 255));
        world->mRockOutlineTexture = solid("rock_outline", Orvel::Color(40, 40, 50, 255));
        world->mIceOutlineTexture = solid("ice_outline", Orvel::Color(230, 250, 255, 255));
        // The play screen's view: the whole level's width at the screen's aspect.
        cameraSize = Orvel::Vector2(72.0f, 72.0f * float(height) / float(width));
        return true;
    }

    void draw()
    {
        Orvel::SpriteBatch::setCameraProjectionMatrix(Orvel::Vector2(), cameraSize);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        world->draw(&batch, Orvel::Vector2(), Orvel::Vector2(), cameraSize, 7);
        batch.flush();
    }

    ~DrawSetup()
    {
        world.reset();
        Orvel::TextureManager::getManager()->resetForNewContext();
    }
};

void BM_WorldDrawSubmission(benchmark::State& state)
{
    Quiet quiet;
    DrawSetup setup;
    std::string error;
    if (!setup.make(16, 16, int(state.range(0)), error))
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    setup.draw(); // buffers, the rock mask and the effect textures are made at the first draw
    glFinish();
    for (auto _ : state)
    {
        setup.draw();
        glFinish();
    }
    state.counters["particles"] = double(setup.world->mFluidSimulation->liveParticleCount());
}
BENCHMARK(BM_WorldDrawSubmission)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The game's own share of the submission: the fluid vertices of the body and outline passes for
// every particle, the effect sets and dots recorded into the batch, and the pending block uploads'
// bookkeeping, without any GL call.
void BM_WorldDrawVertexBuilding(benchmark::State& state)
{
    Quiet quiet;
    std::unique_ptr<World> world = loadWorld(int(state.range(0)));
    addWater(*world, int(state.range(0)));
    Orvel::SpriteBatch batch;
    for (auto _ : state)
    {
        int vertices = 0;
        for (Fluid& fluid : world->mFluidSimulation->mFluids)
        {
            if (fluid.mParticleSet.mLiveCount == 0)
                continue;
            for (float outline : {0.0f, 0.5f})
            {
                FluidVertexFill fill;
                fill.outline = outline;
                vertices += fluid.mParticleSet.drawIntoVertBuffer(fluid.mVertices.data(), fluid.mVertexCapacity, 0,
                                                                  fill);
            }
        }
        batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        world->_drawGridSprites(&batch);
        for (Orvel::ParticleSet* set : {world->mSplashParticles.get(), world->mCrackleParticles.get(),
                                        world->mSmokeParticles.get()})
            set->drawParticles(&batch, world->mParticleTextures, Orvel::Color::White, 1);
        benchmark::DoNotOptimize(vertices);
    }
}
BENCHMARK(BM_WorldDrawVertexBuilding)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_WorldPlayFrame(benchmark::State& state)
{
    Quiet quiet;
    DrawSetup setup;
    std::string error;
    if (!setup.make(int(state.range(0)), int(state.range(1)), 2000, error))
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    setup.draw();
    glFinish();
    for (auto _ : state)
    {
        // One play frame: 1.5 fixed steps a frame on average, here one.
        setup.world->preUpdate(kStep);
        setup.world->update(kStep);
        setup.world->postUpdate(kStep);
        setup.draw();
        glFinish();
    }
    state.counters["particles"] = double(setup.world->mFluidSimulation->liveParticleCount());
}
BENCHMARK(BM_WorldPlayFrame)->Args({480, 320})->Args({960, 640})->Unit(benchmark::kMillisecond);

} // namespace
