// The stand-in audio kit, checked on the samples it mixes into the manual-clock null output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

#include "Audio/StandInAudioSystem.h"
#include "Audio/WavReader.h"
#include "Utilities/ToneWav.h"

using namespace Orvel;
using Dadez::StandInAudioSystem;

namespace
{

// The tests make their WAV data at this same rate, so one frame of a sound becomes one frame of
// the mix and peaks compare without resampling. A 0.1 s tone is 800 frames, and 8 frames are 1 ms.
constexpr int kRate = 8000;

// Gives a test its own audio system, whose clock moves only through advance and advanceSeconds.
// Both return what was mixed as floats with left and right alternating, so frame n is at index 2n
// and advance(25000) gives 50000 floats.
class AudioKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Chosen before the system is created, so that the mix comes back from the advance calls
        // instead of going to a device.
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        ASSERT_EQ(StandInAudioSystem::create(&mBase), AUDIO_OK);
        // The kit hands out its base type, while the advance calls and the mix hook belong to the
        // derived one. Both pointers name one object, which TearDown releases through mBase.
        mSystem = static_cast<StandInAudioSystem*>(mBase);
        ASSERT_EQ(mSystem->init(64, AUDIO_INIT_NORMAL, nullptr), AUDIO_OK);
        AudioSoftwareFormat format;
        mSystem->getSoftwareFormat(&format);
        // Changed in the format just read back, so the system's other settings stay as they were.
        format.mSampleRate = kRate;
        ASSERT_EQ(mSystem->setSoftwareFormat(format), AUDIO_OK);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, so mBase may still be null
        // if create failed.
        if (mBase)
            mBase->release();
        // The default output is static and would otherwise carry over into later tests of the same
        // program.
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }

    // Wraps the samples in a WAV in memory and makes a sound of it. The pointer given to
    // createSound carries no size, so mLength does. The bytes are freed on return, so the tests
    // rely on the sound having taken what it needs by then.
    AudioSound* sound(const std::vector<float>& samples, int channels = 1, AudioMode loop = AUDIO_MODE_LOOP_OFF)
    {
        const auto bytes = ToneWav::wav(samples, channels, kRate);
        AudioCreateSoundInfo info;
        info.mLength = static_cast<std::uint32_t>(bytes.size());
        AudioSound* made = nullptr;
        // EXPECT and not ASSERT, since GoogleTest allows ASSERT only in functions that return
        // void. After a failure the caller still gets made, which began as null.
        EXPECT_EQ(mSystem->createSound(bytes.data(), 0x08000A40 | loop, &info, &made), AUDIO_OK);
        return made;
    }

    AudioChannel play(AudioSound* s, bool paused = false)
    {
        AudioChannel channel;
        EXPECT_EQ(mSystem->playSound(s, paused, &channel), AUDIO_OK);
        return channel;
    }

    // Ignores the result code: on begins as false, so a stale handle whose call writes nothing
    // reads as not playing.
    static bool playing(const AudioChannel& channel)
    {
        bool on = false;
        channel.isPlaying(&on);
        return on;
    }

    AudioSystem* mBase = nullptr;
    StandInAudioSystem* mSystem = nullptr;
};

TEST_F(AudioKitTest, SoundEndsAndItsHandleGoesStaleWhileALoopGoesOn)
{
    AudioSound* once = sound(ToneWav::square(500, 0.1, kRate, 0.25f));
    AudioSound* looped = sound(ToneWav::square(500, 0.1, kRate, 0.25f), 1, AUDIO_MODE_LOOP_NORMAL);
    unsigned length = 0;
    ASSERT_EQ(once->getLength(&length), AUDIO_OK);
    // Lengths are in milliseconds: 800 frames at 8000 Hz are 100.
    EXPECT_EQ(length, 100u);

    AudioChannel first = play(once);
    auto mixed = mSystem->advanceSeconds(0.05);
    EXPECT_NEAR(ToneWav::peak(mixed), 0.25f, 0.01f);
    EXPECT_TRUE(playing(first));

    // Half of the 800 frames went into the first 400-frame mix, so the sound fills 400 of these
    // 800. The offsets below count floats, two to a frame, and the check for silence starts one
    // frame after the end, at 401.
    mixed = mSystem->advanceSeconds(0.1);
    EXPECT_NEAR(ToneWav::peak(mixed, 0, 2 * 400), 0.25f, 0.01f); // the last 50 ms of it
    EXPECT_EQ(ToneWav::peak(mixed, 2 * 401), 0.0f);              // then silence
    EXPECT_FALSE(playing(first));
    float volume = 0;
    // A handle whose sound has ended gets an error, so a caller that kept it cannot act on another
    // sound that took over the slot.
    EXPECT_EQ(first.getVolume(&volume), AUDIO_ERR_INVALID_HANDLE);
    EXPECT_EQ(first.setPaused(true), AUDIO_ERR_INVALID_HANDLE);

    AudioChannel loop = play(looped);
    // 0.35 s is 2800 frames, three passes of 800 and half of a fourth. The last 200 floats, frames
    // 2700 to 2799, therefore sound only if the loop has gone round.
    mixed = mSystem->advanceSeconds(0.35);
    EXPECT_TRUE(playing(loop));
    EXPECT_NEAR(ToneWav::peak(mixed, mixed.size() - 200), 0.25f, 0.01f);
    AudioChannel reused = play(once); // the freed slot's handle differs from the stale one
    EXPECT_NE(reused, first);
}

TEST_F(AudioKitTest, ChannelVolumeFrequencyPausePositionAndStop)
{
    AudioSound* tone = sound(ToneWav::square(500, 0.2, kRate, 0.5f));
    AudioChannel channel = play(tone, true);
    EXPECT_EQ(ToneWav::peak(mSystem->advanceSeconds(0.5)), 0.0f); // started paused: holds its place
    EXPECT_TRUE(playing(channel));

    float frequency = 0;
    ASSERT_EQ(channel.getFrequency(&frequency), AUDIO_OK);
    // Until it is set, a channel's frequency is the sound's own sample rate.
    EXPECT_EQ(frequency, static_cast<float>(kRate));
    channel.setVolume(0.5f);
    channel.setPaused(false);
    // The 0.5 tone at volume 0.5 peaks at 0.25. These 10 ms are the first to be played, which
    // leaves 190 of the 200.
    EXPECT_NEAR(ToneWav::peak(mSystem->advanceSeconds(0.01)), 0.25f, 0.01f);

    // Twice the frequency plays the remaining 190 ms in 95 ms.
    channel.setFrequency(2.0f * kRate);
    // At double speed 90 ms of output use up 180 ms of the tone, leaving 10. The next 10 ms of
    // output would need 20, so the channel ends within them.
    mSystem->advanceSeconds(0.09);
    EXPECT_TRUE(playing(channel));
    mSystem->advanceSeconds(0.01);
    EXPECT_FALSE(playing(channel));

    channel = play(tone);
    EXPECT_EQ(channel.setPosition(150), AUDIO_OK);
    // From 150 ms there are 50 left, and 51 ms of output pass the end.
    mSystem->advanceSeconds(0.051);
    EXPECT_FALSE(playing(channel));
    channel = play(tone);
    // 200 ms is the tone's whole length, so nothing lies there to play. The refusal leaves the
    // channel alive, which is why the stop after it succeeds and a second stop finds a dead
    // handle.
    EXPECT_EQ(channel.setPosition(200), AUDIO_ERR_INVALID_POSITION);
    EXPECT_EQ(channel.stop(), AUDIO_OK);
    EXPECT_FALSE(playing(channel));
    EXPECT_EQ(channel.stop(), AUDIO_ERR_INVALID_HANDLE);

    // Switching a looping channel to no loop lets it end.
    channel = play(tone);
    // Looping is set on the channel here: the tone itself was made with looping off.
    channel.setMode(AUDIO_MODE_LOOP_NORMAL);
    mSystem->advanceSeconds(0.5);
    EXPECT_TRUE(playing(channel));
    AudioMode mode = 0;
    channel.getMode(&mode);
    // Masked, since the mode may carry other bits besides the loop one.
    EXPECT_TRUE(mode & AUDIO_MODE_LOOP_NORMAL);
    channel.setMode(AUDIO_MODE_LOOP_OFF);
    // 0.5 s of a 0.2 s loop is two and a half passes, so 100 ms remain when looping is switched
    // off, and 200 ms of output run past them.
    mSystem->advanceSeconds(0.2);
    EXPECT_FALSE(playing(channel));
}

// The game thread's calls never wait for a mix: a mix held in its middle (after it has copied the
// channels, before it writes them back) lets every channel, group and sound call through, and what
// the game changed meanwhile wins over what the held mix writes back.
TEST_F(AudioKitTest, ChannelCallsDuringAMixDoNotWaitForIt)
{
    AudioSound* tone = sound(ToneWav::square(500, 1.0, kRate, 0.5f));
    AudioChannel moved = play(tone);
    AudioChannel stopped = play(tone);
    AudioChannelGroup* group = nullptr;
    ASSERT_EQ(mSystem->createChannelGroup("SFX", &group), AUDIO_OK);

    // The two promises are a handshake: inMix tells the test that the mixer has reached the hook,
    // and release lets the mixer go on. The future is shared so that the hook can hold a copy
    // while the test polls its own.
    std::promise<void> inMix;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    mSystem->setMidMixHookForTests(
        [&inMix, released]
        {
            inMix.set_value();
            released.wait();
        });
    // On a thread of its own, because advance does not return until the hook does. 400 frames are
    // 50 ms, far from the end of the 1 s tones.
    std::thread mixer([this] { mSystem->advance(400); });
    // Without this wait the calls below could run before the mix had begun, and would prove
    // nothing.
    inMix.get_future().wait();

    // All of these take the system's lock; none would return while a mix held it.
    EXPECT_EQ(moved.setVolume(0.5f), AUDIO_OK);
    EXPECT_EQ(moved.setPosition(950), AUDIO_OK);
    EXPECT_EQ(stopped.stop(), AUDIO_OK);
    EXPECT_EQ(group->setVolume(0.25f), AUDIO_OK);
    AudioChannel started = play(tone);
    EXPECT_TRUE(playing(started));
    // Counts moved and started; the stopped channel has already left the count, though the held
    // mix copied it while it was playing.
    EXPECT_EQ(mSystem->activeChannelCount(), 2);
    // A wait of zero seconds only polls. A timeout means release was not yet set, so the calls
    // above returned while the mix was still held.
    EXPECT_EQ(released.wait_for(std::chrono::seconds(0)), std::future_status::timeout); // still held

    release.set_value();
    mixer.join();
    // Must come before the next advance: the hook would call set_value a second time on the same
    // promise, which throws. The join above makes sure the mixer thread is done with it.
    mSystem->setMidMixHookForTests(nullptr);
    // The held mix wrote nothing over the game's changes: the stopped channel stays stopped, the
    // moved one plays on from 950 ms at its new volume and ends 50 ms later.
    EXPECT_FALSE(playing(stopped));
    EXPECT_TRUE(playing(moved));
    // Silenced so that the peak below comes from moved alone: 0.5 times its volume of 0.5. The
    // group's 0.25 plays no part, since no channel was put into that group.
    started.stop();
    EXPECT_NEAR(ToneWav::peak(mSystem->advanceSeconds(0.04)), 0.25f, 0.01f);
    EXPECT_TRUE(playing(moved));
    // 40 of the 50 ms after position 950 have been played, so 20 more pass the end. Had the mix
    // written back its old position, the channel would still be playing.
    mSystem->advanceSeconds(0.02);
    EXPECT_FALSE(playing(moved));
    group->release();
}

TEST_F(AudioKitTest, GroupVolumeMutePauseAndStop)
{
    AudioChannelGroup* group = nullptr;
    ASSERT_EQ(mSystem->createChannelGroup("SFX", &group), AUDIO_OK);
    // Both sounds hold the same square wave and start together, so their samples add up in step.
    AudioSound* tone = sound(ToneWav::square(500, 0.1, kRate, 0.5f), 1, AUDIO_MODE_LOOP_NORMAL);
    AudioSound* once = sound(ToneWav::square(500, 0.1, kRate, 0.5f));
    AudioChannel a = play(tone);
    AudioChannel b = play(once);
    a.setChannelGroup(group);
    b.setChannelGroup(group);

    group->setVolume(0.5f);
    EXPECT_NEAR(ToneWav::peak(mSystem->advanceSeconds(0.01)), 0.5f, 0.01f); // two at 0.5 x 0.5

    group->setMute(true); // muted channels keep running: the one-shot ends while muted
    // The one-shot has played 10 of its 100 ms, so these 100 ms cover the 90 left.
    EXPECT_EQ(ToneWav::peak(mSystem->advanceSeconds(0.1)), 0.0f);
    EXPECT_FALSE(playing(b));
    group->setMute(false);

    group->setPaused(true); // paused channels hold their place
    EXPECT_EQ(ToneWav::peak(mSystem->advanceSeconds(0.2)), 0.0f);
    EXPECT_TRUE(playing(a));
    group->setPaused(false);
    // With the one-shot gone, one channel is left: 0.5 times the group's 0.5.
    EXPECT_NEAR(ToneWav::peak(mSystem->advanceSeconds(0.01)), 0.25f, 0.01f);

    group->stop();
    EXPECT_FALSE(playing(a));
    EXPECT_EQ(ToneWav::peak(mSystem->advanceSeconds(0.05)), 0.0f);

    // Releasing a group lets its channels play on outside it; releasing a sound ends its channels.
    a = play(tone);
    a.setChannelGroup(group);
    // In a group at volume 0 the channel would be silent, so the full 0.5 after the release shows
    // that the group's volume no longer applies.
    group->setVolume(0.0f);
    EXPECT_EQ(group->release(), AUDIO_OK);
    EXPECT_NEAR(ToneWav::peak(mSystem->advanceSeconds(0.01)), 0.5f, 0.01f);
    EXPECT_EQ(tone->release(), AUDIO_OK);
    EXPECT_FALSE(playing(a));
}

// Puts signal on the left side alone to catch a mix that swaps or blends the sides, then fills up
// the channels.
TEST_F(AudioKitTest, StereoSoundsKeepTheirSidesAndChannelsRunOut)
{
    std::vector<float> leftOnly;
    for (float s : ToneWav::square(500, 0.05, kRate, 0.5f))
        leftOnly.insert(leftOnly.end(), {s, 0.0f});
    AudioSound* stereo = sound(leftOnly, 2);
    play(stereo);
    auto mixed = mSystem->advanceSeconds(0.02);
    float left = 0, right = 0;
    for (std::size_t i = 0; i < mixed.size(); i += 2)
    {
        left = std::max(left, std::fabs(mixed[i]));
        right = std::max(right, std::fabs(mixed[i + 1]));
    }
    EXPECT_NEAR(left, 0.5f, 0.01f);
    EXPECT_EQ(right, 0.0f);

    // Starts at 1 because the first play still holds a channel: 20 of its 50 ms have gone by. No
    // time passes in this loop, so none of the channels can end.
    for (int i = 1; i < StandInAudioSystem::kMaxChannels; ++i)
        play(stereo);
    AudioChannel extra;
    // One sound too many is refused and leaves its handle empty; no playing channel is cut off to
    // make room.
    EXPECT_EQ(mSystem->playSound(stereo, false, &extra), AUDIO_ERR_CHANNEL_ALLOC);
    EXPECT_FALSE(static_cast<bool>(extra));
    EXPECT_EQ(mSystem->activeChannelCount(), 64);
}

TEST_F(AudioKitTest, StreamReadsItsFileInBlocksAndLoops)
{
    // A ramp longer than the stream's decoding window, at the output rate, so the mixed samples
    // must equal the file's, through every window refill and every loop.
    std::vector<float> ramp(10000);
    // The cast to int comes before the subtraction, as an unsigned i below 1000 would wrap to a
    // huge number. The values climb from -0.5 in steps of 0.0005, more than the 1e-4 allowed
    // below, so a slip by one frame counts as wrong.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 2000.0f;
    // Named for this process: test programs of other builds may run the same test at the same time.
    const std::string path
        = (std::filesystem::temp_directory_path() / ("dadez_stream_test_" + std::to_string(getpid()) + ".wav"))
              .string();
    ToneWav::writeFile(path, ToneWav::wav(ramp, 1, kRate));

    AudioSound* stream = nullptr;
    ASSERT_EQ(mSystem->createStream(path.c_str(), 0x42, &stream), AUDIO_OK);
    std::string name;
    stream->getName(&name);
    EXPECT_EQ(name, path);
    AudioChannel channel = play(stream);
    // Two and a half passes of the 10000-frame file.
    auto mixed = mSystem->advance(25000);
    ASSERT_EQ(mixed.size(), 50000u);
    // Adds up the differing frames so that a fault gives one failure with a count. Index 2k is the
    // left side of frame k.
    int wrong = 0;
    for (std::size_t k = 0; k < 25000; ++k)
        wrong += std::fabs(mixed[2 * k] - ramp[k % ramp.size()]) > 1e-4f ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(playing(channel));

    // Playing a stream again restarts it on a new channel.
    AudioChannel again = play(stream);
    EXPECT_FALSE(playing(channel));
    mixed = mSystem->advance(10);
    // The first channel had reached frame 25000 mod 10000 = 5000, where the ramp is 0. Hearing
    // ramp[0], which is -0.5, shows that the file began anew.
    EXPECT_NEAR(mixed[0], ramp[0], 1e-4f);
    EXPECT_TRUE(playing(again));

    AudioSound* missing = nullptr;
    EXPECT_EQ(mSystem->createStream("/nonexistent/music.ogg", 0x42, &missing), AUDIO_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    std::remove(path.c_str());
}

TEST_F(AudioKitTest, OggVorbisDecodesWholeAndStreams)
{
    const std::string dir = std::string(DADEZ_TEST_DATA_DIR) + "/sound/";
    std::ifstream file(dir + "tone_mono.ogg", std::ios::binary);
    // The extra parentheses round the first iterator keep this from being read as the declaration
    // of a function.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A missing test file reads as no bytes, which stops the test here.
    ASSERT_FALSE(bytes.empty());
    AudioCreateSoundInfo info;
    info.mLength = static_cast<std::uint32_t>(bytes.size());
    AudioSound* mono = nullptr;
    ASSERT_EQ(mSystem->createSound(bytes.data(), 0x08000A40, &info, &mono), AUDIO_OK);
    unsigned length = 0;
    mono->getLength(&length);
    EXPECT_EQ(length, 300u);
    AudioChannel channel = play(mono); // 16 kHz resampled to the 8 kHz output
    // The tolerance is wider than for the WAV tones, since lossy coding and resampling both shift
    // the peak a little.
    EXPECT_NEAR(ToneWav::peak(mSystem->advanceSeconds(0.2)), 0.5f, 0.05f);
    // 0.2 s and 0.11 s pass the end of the 0.3 s tone.
    mSystem->advanceSeconds(0.11);
    EXPECT_FALSE(playing(channel));

    // A 1 s stereo stream at 22.05 kHz keeps looping, both sides sounding.
    AudioSound* stream = nullptr;
    ASSERT_EQ(mSystem->createStream((dir + "tone_stereo.ogg").c_str(), 0x42, &stream), AUDIO_OK);
    stream->getLength(&length);
    EXPECT_EQ(length, 1000u);
    channel = play(stream);
    // Well over twice the length of the file, so a stream that is still playing has gone round.
    mSystem->advanceSeconds(2.45);
    EXPECT_TRUE(playing(channel));
    const auto mixed = mSystem->advanceSeconds(0.1); // across the loop's seam
    float left = 0, right = 0;
    for (std::size_t i = 0; i < mixed.size(); i += 2)
    {
        left = std::max(left, std::fabs(mixed[i]));
        right = std::max(right, std::fabs(mixed[i + 1]));
    }
    EXPECT_NEAR(left, 0.4f, 0.05f);
    EXPECT_NEAR(right, 0.4f, 0.05f);

    // A file cut short is refused.
    AudioSound* cut = nullptr;
    // The pointer stays the same and mLength alone tells the decoder that the data ends after a
    // third.
    info.mLength = static_cast<std::uint32_t>(bytes.size() / 3);
    EXPECT_EQ(mSystem->createSound(bytes.data(), 0x08000A40, &info, &cut), AUDIO_ERR_FILE_BAD);
    EXPECT_EQ(cut, nullptr);
}

TEST_F(AudioKitTest, BadDataIsRefusedAndMemoryIsCounted)
{
    int before = 0, peak = 0;
    mSystem->getMemoryStats(&before, &peak);
    AudioSound* tone = sound(ToneWav::sine(440, 0.5, kRate));
    int during = 0;
    mSystem->getMemoryStats(&during, &peak);
    // Half a second is 4000 samples of 4 bytes, so at least 16000 bytes more. It is a lower bound
    // because the sound may need some memory besides its samples.
    EXPECT_GE(during - before, static_cast<int>(0.5 * kRate * sizeof(float)));
    AudioMemoryUsage usage;
    mSystem->getMemoryInfo(&usage);
    EXPECT_EQ(usage.mTotal, during);
    EXPECT_GT(usage.mChannel, 0);
    tone->release();
    int after = 0;
    mSystem->getMemoryStats(&after, &peak);
    // Releasing the sound gives back what it took, while the peak keeps the highest value reached,
    // the one with the tone loaded.
    EXPECT_EQ(after, before);
    EXPECT_EQ(peak, during);

    // Bytes that match no known format give a format error. The second array opens with the Ogg
    // mark but has no sound behind it, so it is taken for a damaged file.
    const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'};
    const std::uint8_t fakeOgg[] = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0};
    AudioCreateSoundInfo info;
    AudioSound* bad = nullptr;
    info.mLength = sizeof junk;
    EXPECT_EQ(mSystem->createSound(junk, 0x08000A40, &info, &bad), AUDIO_ERR_FORMAT);
    info.mLength = sizeof fakeOgg;
    EXPECT_EQ(mSystem->createSound(fakeOgg, 0x08000A40, &info, &bad), AUDIO_ERR_FILE_BAD);
    EXPECT_EQ(bad, nullptr);
    EXPECT_STREQ(AudioKit::errorString(static_cast<AudioResult>(96)), "Unknown error.");
    EXPECT_STREQ(AudioKit::errorString(AUDIO_OK), "No errors.");
}

// Parsing needs no audio system, so this test does without the fixture.
TEST(WavReaderTest, HeadersAreCheckedAgainstTheBytesPresent)
{
    const auto good = ToneWav::wav({0.5f, -0.5f, 0.25f, 0.0f}, 1, 8000);
    struct Case
    {
        const char* what;
        std::size_t keep; // bytes of the file kept
        // Changes the kept bytes before they are parsed; null leaves them as they are.
        std::function<void(std::vector<std::uint8_t>&)> edit;
        AudioResult result;
        std::size_t frames;
    };
    // The edits rely on the plain 44-byte WAV header: the format chunk's name at 12, its size at
    // 16 to 19, the format tag at 20, the channel count at 22, the data chunk's name at 36 and
    // samples from 44. Sizes are little-endian, so 0x7F in byte 19 claims about 2 GB. Cutting
    // bytes leaves the sizes in the header alone, so they promise more than is there.
    const std::vector<Case> cases = {
        {"whole", good.size(), nullptr, AUDIO_OK, 4},
        {"data cut short is refused", good.size() - 3, nullptr, AUDIO_ERR_FILE_BAD, 0},
        {"data cut by one byte is refused", good.size() - 1, nullptr, AUDIO_ERR_FILE_BAD, 0},
        {"no samples at all", 44, nullptr, AUDIO_ERR_FILE_BAD, 0},
        {"cut inside the format chunk", 30, nullptr, AUDIO_ERR_FILE_BAD, 0},
        {"only the RIFF header", 12, nullptr, AUDIO_ERR_FILE_BAD, 0},
        {"not RIFF", good.size(), [](auto& b) { b[0] = 'X'; }, AUDIO_ERR_FORMAT, 0},
        {"compressed format tag", good.size(), [](auto& b) { b[20] = 2; }, AUDIO_ERR_FORMAT, 0},
        {"three channels", good.size(), [](auto& b) { b[22] = 3; }, AUDIO_ERR_FORMAT, 0},
        {"format chunk too short", good.size(), [](auto& b) { b[16] = 8; }, AUDIO_ERR_FILE_BAD, 0},
        {"huge format chunk", good.size(), [](auto& b) { b[19] = 0x7F; }, AUDIO_ERR_FILE_BAD, 0},
        {"data before format", good.size(), [](auto& b) { std::copy(b.begin() + 36, b.begin() + 40, b.begin() + 12); },
         AUDIO_ERR_FILE_BAD, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for this case, so one case's edit does not reach the next.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(c.keep));
        if (c.edit)
            c.edit(bytes);
        Dadez::WavInfo info;
        EXPECT_EQ(Dadez::WavReader::parse(bytes.data(), bytes.size(), bytes.size(), &info), c.result) << c.what;
        // A refused file must report 0 frames, so a caller that overlooks the error has nothing to
        // read.
        EXPECT_EQ(info.mFrames, c.frames) << c.what;
    }

    Dadez::WavInfo info;
    ASSERT_EQ(Dadez::WavReader::parse(good.data(), good.size(), good.size(), &info), AUDIO_OK);
    float out[4];
    Dadez::WavReader::convert(info, good.data() + info.mDataOffset, 4, out);
    EXPECT_NEAR(out[0], 0.5f, 1e-4f);
    EXPECT_NEAR(out[1], -0.5f, 1e-4f);
    const auto eightBit = ToneWav::wav({1.0f, -1.0f}, 1, 8000, 8);
    ASSERT_EQ(Dadez::WavReader::parse(eightBit.data(), eightBit.size(), eightBit.size(), &info), AUDIO_OK);
    Dadez::WavReader::convert(info, eightBit.data() + info.mDataOffset, 2, out);
    // 8-bit WAV samples are unsigned with silence at 128. Full scale up is stored as 255, which
    // reads back as (255 - 128) / 128, and full scale down as 1, which gives -127 / 128.
    EXPECT_NEAR(out[0], 127.0f / 128.0f, 1e-4f);
    EXPECT_NEAR(out[1], -127.0f / 128.0f, 1e-4f);
}

} // namespace
