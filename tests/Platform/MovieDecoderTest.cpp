// The movie decoder's worker, on small movies the intro's own drawing makes: the sound track whole,
// every picture once and in order while the main thread takes them, a seek, stopping a worker that
// waits on a full queue, and bytes that are no movie or a cut-off movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "IntroMovie.h"
#include "Movie/MovieDecoder.h"

namespace
{

constexpr int kFrames = 12;
constexpr int kRate = 12;

// The bytes of a small intro movie, made once for the whole suite.
const std::vector<std::uint8_t>& smallMovie()
{
    static const std::vector<std::uint8_t> bytes = [] {
        DadezTools::MovieSettings settings;
        settings.width = 64;
        settings.height = 36;
        settings.framesPerSecond = kRate;
        settings.frameCount = kFrames;
        settings.sampleRate = 22050;
        const auto path = std::filesystem::temp_directory_path()
            / ("dadez_movie_" + std::to_string(::getpid()) + ".mp4");
        std::string error;
        EXPECT_TRUE(DadezTools::encodeIntroMovie(path.string(), settings, &error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return read;
    }();
    return bytes;
}

bool anyBright(const Dadez::MovieFrame& frame)
{
    for (std::size_t i = 0; i + 3 < frame.mPixels.size(); i += 4)
        if (frame.mPixels[i] + frame.mPixels[i + 1] + frame.mPixels[i + 2] > 150)
            return true;
    return false;
}

// Takes every picture the way the player does, a frame's time at a time; returns them in order.
std::vector<Dadez::MovieFrame> takeAll(Dadez::MovieDecoder& decoder, double from = 0.0)
{
    std::vector<Dadez::MovieFrame> frames;
    double clock = from;
    for (int step = 0; step < 100000 && !decoder.isFinished(); ++step)
    {
        Dadez::MovieFrame frame;
        if (decoder.takeFrameDueAt(clock, frame))
            frames.push_back(std::move(frame));
        else if (decoder.queuedFrames() > 0)
            clock += 1.0 / kRate; // the next picture is not due yet: the clock moves on
        else
            std::this_thread::yield(); // the worker has not decoded the next one yet
    }
    return frames;
}

} // namespace

TEST(MovieDecoderTest, DecodesTheSoundWholeAndEveryPictureInOrder)
{
    ASSERT_FALSE(smallMovie().empty());
    Dadez::MovieDecoder decoder(smallMovie());
    decoder.waitUntilOpened();
    ASSERT_EQ(decoder.state(), Dadez::MovieDecoder::State::Ready) << decoder.error();
    EXPECT_EQ(decoder.width(), 64);
    EXPECT_EQ(decoder.height(), 36);
    EXPECT_NEAR(decoder.duration(), 1.0, 0.1);

    const Dadez::MovieSound sound = decoder.takeSound();
    EXPECT_EQ(sound.mSampleRate, 22050);
    EXPECT_NEAR(static_cast<double>(sound.frameCount()) / sound.mSampleRate, 1.0, 0.1);
    EXPECT_TRUE(std::any_of(sound.mSamples.begin(), sound.mSamples.end(), [](std::int16_t s) { return s > 1000; }))
        << "the digging and the chime are heard";
    EXPECT_TRUE(decoder.takeSound().mSamples.empty()) << "handed over once";

    const std::vector<Dadez::MovieFrame> frames = takeAll(decoder);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames)) << "no picture is dropped when taken in time";
    for (int i = 0; i < kFrames; ++i)
    {
        EXPECT_NEAR(frames[i].mTime, static_cast<double>(i) / kRate, 1e-3);
        EXPECT_EQ(frames[i].mPixels.size(), 64u * 36u * 4u);
    }
    EXPECT_FALSE(anyBright(frames.front())) << "the intro fades in from black";
    EXPECT_TRUE(anyBright(frames[kFrames / 2])) << "sky, dirt and water in the middle";
    EXPECT_TRUE(decoder.isFinished());
    EXPECT_NEAR(decoder.endTime(), static_cast<double>(kFrames) / kRate, 1e-3);
}

TEST(MovieDecoderTest, ASeekStartsThePicturesAgainAtItsTime)
{
    Dadez::MovieDecoder decoder(smallMovie());
    decoder.waitUntilOpened();
    ASSERT_EQ(decoder.state(), Dadez::MovieDecoder::State::Ready);
    Dadez::MovieFrame frame;
    while (!decoder.takeFrameDueAt(0.75, frame))
        std::this_thread::yield();
    decoder.seek(0.25);
    const std::vector<Dadez::MovieFrame> frames = takeAll(decoder, 0.25);
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.front().mTime, 0.25, 1e-3) << "the frames before the target are left out";
    EXPECT_NEAR(frames.back().mTime, static_cast<double>(kFrames - 1) / kRate, 1e-3);
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(kFrames - 3));
}

TEST(MovieDecoderTest, AWorkerWaitingOnAFullQueueStopsWhenTheDecoderGoes)
{
    for (int i = 0; i < 3; ++i)
    {
        auto decoder = std::make_unique<Dadez::MovieDecoder>(smallMovie());
        decoder->waitUntilOpened();
        EXPECT_EQ(decoder->state(), Dadez::MovieDecoder::State::Ready);
        decoder.reset(); // joins a worker that waits for room
    }
    // One that never gets as far as its first picture.
    Dadez::MovieDecoder early(smallMovie());
}

TEST(MovieDecoderTest, BytesThatAreNoMovieOrACutOffMovieEndWithAReason)
{
    const std::vector<std::uint8_t>& whole = smallMovie();
    const std::vector<std::vector<std::uint8_t>> broken = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'},
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + 64),
    };
    for (const auto& bytes : broken)
    {
        Dadez::MovieDecoder decoder(bytes);
        decoder.waitUntilOpened();
        EXPECT_EQ(decoder.state(), Dadez::MovieDecoder::State::Failed) << bytes.size() << " bytes";
        EXPECT_FALSE(decoder.error().empty());
    }
    // Cut in the middle: what can be read plays, then the movie ends; nothing hangs or crashes.
    Dadez::MovieDecoder half(std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    half.waitUntilOpened();
    if (half.state() == Dadez::MovieDecoder::State::Ready)
    {
        const auto frames = takeAll(half);
        EXPECT_LE(frames.size(), static_cast<std::size_t>(kFrames));
        EXPECT_TRUE(half.isFinished());
    }
    else
        EXPECT_FALSE(half.error().empty());
}
