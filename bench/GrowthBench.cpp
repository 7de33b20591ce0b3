// Paths whose cost per item must not grow with the number of items: recording depth-sorted quads,
// finding a curve's segment, removing scene-node children, measuring text with kerning. Each runs
// at several sizes; items_per_second staying level (or falling only logarithmically for the curve)
// across the sizes shows linear growth of the whole.
#include "BenchFont.h"
#include "EGLHeadlessContext.h"

#include "Animation/Curve.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "SceneGraph/Node.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvel;

// A headless context with the batch's projection, for the benchmarks that flush.
std::unique_ptr<Dadez::GLContext> makeContext(benchmark::State& state)
{
    Logger::mMinimalSeverityToLog = Logger::LS_FATAL;
    std::string error;
    std::unique_ptr<Dadez::GLContext> context = Dadez::EGLHeadlessContext::create(320, 480, &error);
    if (!context || !context->makeCurrent())
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return nullptr;
    }
    GraphicsGL::resetState();
    ScreenCoord::sScreenSize = Vector2(320, 480);
    GraphicsGL::setViewport(0, 0, 320, 480);
    SpriteBatch::setDefaultProjectionMatrix();
    return context;
}

// Records `count` draws into a depth-mode batch per iteration through `record(batch, index,
// texture)`; only the recording is timed, not the flush.
template <typename Record>
void runDepthFrames(benchmark::State& state, Record record)
{
    std::unique_ptr<Dadez::GLContext> context = makeContext(state);
    if (!context)
        return;
    const int count = int(state.range(0));
    SharedPtr<Texture> textures[2]
        = {createProgrammaticSolidColorTexture2D("a", 4, 4, Color(255, 0, 0, 255), TIMC_R8G8B8A8),
           createProgrammaticSolidColorTexture2D("b", 4, 4, Color(0, 0, 255, 255), TIMC_R8G8B8A8)};
    SpriteBatch batch;
    for (auto _ : state)
    {
        batch.start(SpriteBatch::BM_DEPTH);
        for (int i = 0; i < count; ++i)
            record(batch, i, textures[i & 1]);
        state.PauseTiming();
        batch.flush();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    context->releaseCurrent();
}

// Depth mode as screens use it: quads without a layer each open the next one, so every new action
// sorts after all the others.
void BM_DepthBatchRecordQuads(benchmark::State& state)
{
    runDepthFrames(
        state,
        [](SpriteBatch& batch, int i, const SharedPtr<Texture>& texture)
        { batch.drawQuad(texture, Vector2(float(i % 320), float(i % 480)), 0.0f, Vector2(2, 2), Color::White); });
}
BENCHMARK(BM_DepthBatchRecordQuads)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Vertex lists at eight depths in turn, each landing among the ones before it.
void BM_DepthBatchRecordInterleavedDepths(benchmark::State& state)
{
    const Vector3 positions[3] = {Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0)};
    const Vector2 uvs[3] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)};
    runDepthFrames(state,
                   [&](SpriteBatch& batch, int i, const SharedPtr<Texture>& texture)
                   { batch.drawVertsWithDepth(float((i * 5) % 8), 0, texture, 3, true, positions, uvs, nullptr); });
}
BENCHMARK(BM_DepthBatchRecordInterleavedDepths)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 10,000 evaluations spread over a linear curve of the given number of keys.
void BM_CurveEvaluateManyKeys(benchmark::State& state)
{
    const int keys = int(state.range(0));
    LinearCurve curve;
    for (int i = 0; i < keys; ++i)
        curve.addCurveKey(CurveKey(float(i), float(i % 7)));
    constexpr int kSamples = 10000;
    const float span = curve.getLastTime();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kSamples; ++i)
            sum += curve.evaluate(span * (float(i) / kSamples));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_CurveEvaluateManyKeys)->Arg(16)->Arg(256)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Adding the given number of children to one node and removing them again, oldest first (the far
// end of the sibling list).
void BM_NodeAddAndRemoveChildren(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<Node> children(static_cast<size_t>(count));
    Node parent("parent", 0);
    for (auto _ : state)
    {
        for (Node& child : children)
            parent.addChild(&child);
        for (Node& child : children)
            parent.removeChild(&child);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_NodeAddAndRemoveChildren)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The code-made font with each printable character kerned against every other.
BitmapFont makeKernedFont()
{
    BitmapFont font = Bench::makeAsciiFont();
    for (uint32_t first = 32; first < 127; ++first)
        for (uint32_t second = 32; second < 127; ++second)
            font.setKerning(first, second, float(int(first + second) % 3 - 1));
    return font;
}

// Measuring a string of the given length.
void BM_MeasureKernedText(benchmark::State& state)
{
    Logger::mMinimalSeverityToLog = Logger::LS_FATAL;
    BitmapFont font = makeKernedFont();
    std::string text;
    for (int i = 0; i < int(state.range(0)); ++i)
        text += char(33 + (i * 7) % 94);
    for (auto _ : state)
        benchmark::DoNotOptimize(font.measureString(text, 1.0f));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MeasureKernedText)->Arg(64)->Arg(1024)->Arg(16384);

} // namespace
