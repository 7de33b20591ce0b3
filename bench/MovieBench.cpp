// The movie view's cost per picture at 640 x 360: decoding a picture of the intro (what the worker
// does), uploading it into the view's texture (what the main thread does), and both together.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "EGLHeadlessContext.h"
#include "Graphics/GraphicsGL.h"
#include "IntroMovie.h"
#include "Movie/MovieFile.h"
#include "Movie/MovieTexture.h"

namespace
{

// Times decoding and uploading of movie pictures, both on the benchmark's own thread, from a
// two-second clip (48 pictures at 24 per second) encoded on first use. The clip passes through a
// temporary file into memory, and later calls share those bytes. Pictures are then pulled from an
// open movie that wraps to its start, so a timed loop can outlast the clip.
std::shared_ptr<const std::vector<std::uint8_t>> introAt640()
{
    // A function-local static is initialised once, so only the first caller pays for the encoding,
    // and it does so before its timed loop.
    static const auto bytes = [] {
        DadezTools::MovieSettings settings;
        settings.width = 640;
        settings.height = 360;
        settings.framesPerSecond = 24;
        settings.frameCount = 48;
        settings.videoBitRate = 1500000;
        // The process id keeps two bench processes running at once from writing the same file.
        const auto path = std::filesystem::temp_directory_path() / ("dadez_bench_" + std::to_string(::getpid()) + ".mp4");
        std::string error;
        DadezTools::encodeIntroMovie(path.string(), settings, &error);
        std::ifstream in(path, std::ios::binary);
        auto read = std::make_shared<const std::vector<std::uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                                      std::istreambuf_iterator<char>());
        // The bytes are already copied by now; the stream is still open, which POSIX allows for a
        // file being removed.
        std::filesystem::remove(path);
        return read;
    }();
    return bytes;
}

// Reads the next picture, going back to the start at the end of the movie.
bool nextPicture(Dadez::MovieFile& movie, Dadez::MovieFrame& frame)
{
    if (movie.readVideoFrame(frame))
        return true;
    // Tried after any failed read, and only once, so a movie that yields nothing returns false
    // instead of looping. With 48 readable pictures, the 49th call rewinds and returns the first,
    // and that pass also bears the cost of the seek.
    return movie.seek(0.0) && movie.readVideoFrame(frame);
}

void BM_MovieDecodePicture640x360(benchmark::State& state)
{
    Dadez::MovieFile movie;
    if (!movie.open(introAt640()))
    {
        state.SkipWithError(movie.error().c_str());
        return;
    }
    Dadez::MovieFrame frame;
    for (auto _ : state)
    {
        if (!nextPicture(movie, frame))
        {
            state.SkipWithError("a picture does not decode");
            return;
        }
        benchmark::DoNotOptimize(frame.mPixels.data());
    }
}
BENCHMARK(BM_MovieDecodePicture640x360)->Unit(benchmark::kMillisecond);

void BM_MovieUploadPicture640x360(benchmark::State& state)
{
    std::string error;
    auto context = Dadez::EGLHeadlessContext::create(320, 480, &error);
    if (!context || !context->makeCurrent())
    {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    Orvel::GraphicsGL::resetState();
    Dadez::MovieFile movie;
    Dadez::MovieFrame frame;
    // One picture is decoded up front, because with argument 0 the loop uploads this same frame
    // every time.
    if (!movie.open(introAt640()) || !nextPicture(movie, frame))
    {
        state.SkipWithError("the movie does not open");
        return;
    }
    const bool decodeToo = state.range(0) != 0;
    Dadez::MovieTexture texture;
    // A first upload outside the loop keeps its one-time costs out of the timing and lets a
    // failure end the run early.
    texture.upload(frame);
    if (!texture.hasPicture() || glGetError() != GL_NO_ERROR)
    {
        state.SkipWithError("the picture does not upload");
        return;
    }
    for (auto _ : state)
    {
        if (decodeToo && !nextPicture(movie, frame))
        {
            state.SkipWithError("a picture does not decode");
            return;
        }
        texture.upload(frame);
        // Makes each iteration include the GL work its upload queued.
        glFinish();
    }
    // Done while the context is still current, since GL objects can only be deleted through one.
    texture.release();
}
// Argument 0: the upload alone (the main thread's share); 1: decoding and uploading a picture.
BENCHMARK(BM_MovieUploadPicture640x360)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
