// The movie view's cost to the game per picture at 640 x 360: decoding a picture of the intro
// (what the worker does) and uploading it into the view's texture (what the main thread does), as
// separate figures.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "EGLHeadlessContext.h"
#include "IntroMovie.h"
#include "Movie/MovieFile.h"
#include "Movie/MovieTexture.h"

namespace
{

std::shared_ptr<const std::vector<std::uint8_t>> introAt640()
{
    static const auto bytes = [] {
        DadezTools::MovieSettings settings;
        settings.width = 640;
        settings.height = 360;
        settings.framesPerSecond = 24;
        settings.frameCount = 48;
        settings.videoBitRate = 1500000;
        const auto path = std::filesystem::temp_directory_path() / ("dadez_bench_" + std::to_string(::getpid()) + ".mp4");
        std::string error;
        DadezTools::encodeIntroMovie(path.string(), settings, &error);
        std::ifstream in(path, std::ios::binary);
        auto read = std::make_shared<const std::vector<std::uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                                      std::istreambuf_iterator<char>());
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
    if (!context)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    Dadez::MovieFile movie;
    Dadez::MovieFrame frame;
    if (!movie.open(introAt640()) || !nextPicture(movie, frame))
    {
        state.SkipWithError("the movie does not open");
        return;
    }
    Dadez::MovieTexture texture;
    texture.upload(frame);
    for (auto _ : state)
    {
        texture.upload(frame);
        glFinish();
    }
    texture.release();
}
BENCHMARK(BM_MovieUploadPicture640x360)->Unit(benchmark::kMillisecond);

} // namespace
