// Sprite batch building and flushing, and text measuring and wrapping.
#include "AllocationCounter.h"
#include "BenchFont.h"
#include "EGLHeadlessContext.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

namespace
{

using namespace Orvel;

// Times one fixed sprite batch frame and two kinds of text layout, with the log cut to fatal
// messages first. The batch benchmark needs a current GL context; it draws two warm-up frames,
// notes the batch's storage and the allocation counter, and compares both again after the timed
// loop. The two text benchmarks create no context and share one paragraph and one way of building
// the font.
void quietLog()
{
    Logger::mMinimalSeverityToLog = Logger::LS_FATAL;
}

void BM_SpriteBatch10kTexturedQuads(benchmark::State& state)
{
    quietLog();
    std::string error;
    auto context = Dadez::EGLHeadlessContext::create(320, 480, &error);
    if (!context || !context->makeCurrent())
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    GraphicsGL::resetState();
    ScreenCoord::sScreenSize = Vector2(320, 480);
    GraphicsGL::setViewport(0, 0, 320, 480);
    SpriteBatch::setDefaultProjectionMatrix();
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SharedPtr<Texture> textures[2]
        = {createProgrammaticSolidColorTexture2D("a", 16, 16, Color(255, 0, 0, 255), TIMC_R8G8B8A8),
           createProgrammaticSolidColorTexture2D("b", 16, 16, Color(0, 0, 255, 255), TIMC_R8G8B8A8)};

    SpriteBatch batch;
    auto frame = [&]
    {
        batch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        for (int i = 0; i < 10000; ++i)
        {
            const Vector2 position(float(i % 320), float((i * 7) % 480));
            // Layers run from 0 to 3 in blocks of 2500 quads, while the texture changes with each
            // quad, so neighbours within a layer never share one. Quad 2501, for example, goes to
            // layer 1 with texture "b" at (261, 227).
            batch.drawQuad(i / 2500, textures[i & 1], position, 0.1f * float(i % 10), Vector2(8, 8), Color::White);
        }
        batch.flush();
    };
    frame(); // the first frame sizes the pool and its arrays
    glFinish();
    frame(); // and the second lets the driver settle its own buffers
    glFinish();
    const size_t footprint = batch.getStorageFootprint();
    // Read after both warm-up frames, so their allocations stay out of the per-frame figure.
    const uint64_t allocationsBefore = Bench::allocationCount();
    for (auto _ : state)
    {
        frame();
        // Waits for the GL work of this frame, which would otherwise spill into the time of a
        // later iteration.
        glFinish();
    }
    // Heap allocations of the whole process (the GL driver's included) per steady frame.
    if (Bench::allocationCounting())
        state.counters["allocations_per_frame"]
            = double(Bench::allocationCount() - allocationsBefore) / double(state.iterations());
    // Storage that grew after the first frame means a steady frame allocated in the batch.
    state.counters["batch_storage_growth_bytes"] = double(batch.getStorageFootprint() - footprint);
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    // Any change in storage, even a single byte, marks the whole run as failed instead of leaving
    // it to be noticed in the counter.
    if (batch.getStorageFootprint() != footprint)
        state.SkipWithError("a steady frame allocated in the sprite batch");
    context->releaseCurrent();
}
BENCHMARK(BM_SpriteBatch10kTexturedQuads)->Unit(benchmark::kMillisecond);

// The code-made font with one kerning pair.
BitmapFont makeFont()
{
    BitmapFont font = Bench::makeAsciiFont();
    font.setKerning(65, 86, -1);
    return font;
}

const std::string kParagraph
    = "Cut through the dirt so that the water finds its way down to the pipe. Clouds rain when you touch them, "
      "steam rises and condenses, and acid eats through everything it meets except rock. Collect every star on "
      "the way and the level is yours; miss one and you can always come back to try again later.";

void BM_MeasureAndWrapParagraph(benchmark::State& state)
{
    quietLog();
    BitmapFont font = makeFont();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(font.measureString(kParagraph, 1.0f));
        // Set anew in each pass, so no line count carries over from the wrap before.
        int lines = 1;
        std::string wrapped = font.wrapString(lines, kParagraph, 1.0f, 280.0f);
        benchmark::DoNotOptimize(wrapped);
        benchmark::DoNotOptimize(lines);
    }
    // The paragraph counts once per iteration though it is both measured and wrapped, so the byte
    // rate covers the two together.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kParagraph.size()));
}
BENCHMARK(BM_MeasureAndWrapParagraph);

void BM_FitParagraphInBox(benchmark::State& state)
{
    quietLog();
    BitmapFont font = makeFont();
    for (auto _ : state)
    {
        float scale = 0;
        // The result and the scale both go through DoNotOptimize, which keeps the compiler from
        // dropping the work as unused.
        benchmark::DoNotOptimize(font.wrapStringInSize(scale, kParagraph, 1.5f, Vector2(280.0f, 120.0f)));
        benchmark::DoNotOptimize(scale);
    }
}
BENCHMARK(BM_FitParagraphInBox);

} // namespace
