/*
 * Runs a movie as a small state machine over a MovieDecoder: play() reads the file and hands its
 * bytes over, update() waits until the decoder is ready, starts the clock and the sound and takes
 * due pictures into mPending, and draw() uploads mPending. mHasPending is the hand-over between
 * update() and draw(), which keeps texture uploads in draw(). mTime drives the pictures; the sound
 * runs beside it and is repositioned only when a suspension ends. The end of the movie and a
 * decoding failure both leave through _finish(), which stops the movie and then broadcasts the
 * end.
 */
#include "Movie/MoviePlayer.h"

#include <cstring>

#include "Flow/MessageID.h"
#include "IO/FileManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

namespace
{

const char* const kTag = "Movie";

// Receives the file manager's answer, which arrives inside the request on this build.
struct FileAnswer
{
    bool found = false;
    bool tooLarge = false;
    std::vector<std::uint8_t> bytes;

    void read(void* parameters)
    {
        auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
        if (read->result == Orvel::ResultCode_Success && read->buffer != nullptr)
        {
            found = true;
            if (read->length > MoviePlayer::kMaxFileBytes)
                tooLarge = true;
            else
                bytes.assign(read->buffer, read->buffer + read->length);
        }
        // Freed on success and failure alike, after the bytes were copied out; the pointer is
        // cleared so the parameters do not keep a dangling buffer.
        delete[] read->buffer;
        read->buffer = nullptr;
    }
};

// Writes a little-endian number of `bytes` bytes at `at`; returns the position after it.
std::size_t putLittleEndian(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes)
{
    // Lowest byte first: 0x0102 in two bytes becomes 02 01. The vector is not grown, so the caller
    // must have sized it, and `bytes` may be at most 4.
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return at + static_cast<std::size_t>(bytes);
}

// Taking an array of five makes the compiler accept only four-letter tags; the closing zero is not
// written.
std::size_t putTag(std::vector<std::uint8_t>& out, std::size_t at, const char (&tag)[5])
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(tag[i]);
    return at + 4;
}

// The sound track as a WAVE file in memory, the form the audio kit takes sounds in.
std::vector<std::uint8_t> waveOf(const MovieSound& sound)
{
    constexpr std::size_t kHeaderBytes = 44;
    // One second at 44100 Hz is 88200 samples, so 176400 data bytes, a RIFF size of 176436 (the
    // file less its first 8 bytes), 176400 bytes a second and 4 bytes a stereo frame.
    const auto dataBytes = static_cast<std::uint32_t>(sound.mSamples.size() * sizeof(std::int16_t));
    const auto rate = static_cast<std::uint32_t>(sound.mSampleRate);
    std::vector<std::uint8_t> out(kHeaderBytes + dataBytes);
    std::size_t at = putTag(out, 0, "RIFF");
    at = putLittleEndian(out, at, 36 + dataBytes, 4);
    at = putTag(out, at, "WAVE");
    at = putTag(out, at, "fmt ");
    at = putLittleEndian(out, at, 16, 4);
    at = putLittleEndian(out, at, 1, 2); // integer samples
    at = putLittleEndian(out, at, MovieSound::kChannels, 2);
    at = putLittleEndian(out, at, rate, 4);
    at = putLittleEndian(out, at, rate * MovieSound::kChannels * 2, 4);
    at = putLittleEndian(out, at, MovieSound::kChannels * 2, 2);
    at = putLittleEndian(out, at, 16, 2);
    at = putTag(out, at, "data");
    at = putLittleEndian(out, at, dataBytes, 4);
    // Samples are copied in the machine's byte order, which matches WAVE on a little-endian
    // processor. An empty vector may give a null pointer, which memcpy must not get.
    if (dataBytes > 0)
        std::memcpy(out.data() + at, sound.mSamples.data(), dataBytes);
    return out;
}

} // namespace

MoviePlayer::~MoviePlayer()
{
    _stopSound();
}

bool MoviePlayer::play(const std::string& contentPath)
{
    stop();
    // The callback writes into this local, which is sound only because the answer comes before
    // readFile() returns.
    FileAnswer answer;
    Orvel::FileManager::getInstancePtr()->readFile(contentPath, Orvel::CreateMemberCallbackPtr(answer, &FileAnswer::read),
                                                   Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
    if (!answer.found || answer.bytes.empty())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "movie %s not found or empty; it ends at once\n",
                              contentPath.c_str());
        return false;
    }
    if (answer.tooLarge)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "movie %s is larger than %zu bytes; it ends at once\n",
                              contentPath.c_str(), kMaxFileBytes);
        return false;
    }
    mPath = contentPath;
    mDecoder = std::make_unique<MovieDecoder>(std::move(answer.bytes));
    // Waiting for the worker's first picture, as a movie waits for its ready status.
    mShouldBeRestarted = true;
    return true;
}

void MoviePlayer::stop()
{
    _stopSound();
    // The texture outlives the decoder until the next draw(), which has the context current and
    // releases it on finding no decoder.
    mDecoder.reset();
    mShown = false;
    mStarted = false;
    mPaused = false;
    mShouldBeRestarted = false;
    mHasPending = false;
    mTime = 0.0;
    mShownFrameTime = -1.0;
}

void MoviePlayer::setPaused(bool paused)
{
    if (paused)
    {
        // A repeated suspension must not overwrite the time kept by the first.
        if (mPaused || !mShown)
            return;
        mShouldBeRestarted = true;
        mTimeWhenSuspended = mTime;
        mPaused = true;
        mShown = false;
        if (mChannel)
            mChannel.setPaused(true);
        return;
    }
    // Only a movie still marked by setPaused(true) is rewound; resumeImmediate() clears the mark,
    // so a movie it has continued is left alone here.
    if (mDecoder == nullptr || !mShouldBeRestarted || !mStarted)
        return;
    mShouldBeRestarted = false;
    // Suspended at 12.5 s it resumes at 11.5 s, with the sound set to 11500 ms; suspended at 0.4 s
    // it resumes at 0.
    mTime = mTimeWhenSuspended > kResumeRewind ? mTimeWhenSuspended - kResumeRewind : 0.0;
    mDecoder->seek(mTime);
    // A picture taken before the rewind would be ahead of the new time.
    mHasPending = false;
    if (mChannel)
    {
        mChannel.setPosition(static_cast<unsigned>(mTime * 1000.0));
        mChannel.setPaused(false);
    }
    mPaused = false;
    mShown = true;
}

float MoviePlayer::soundVolume() const
{
    float volume = 0.0f;
    if (mChannel)
        mChannel.getVolume(&volume);
    return volume;
}

void MoviePlayer::waitForDecoder()
{
    if (mDecoder != nullptr)
        mDecoder->waitUntilOpened();
}

// Neither clock, decoder nor sound is moved, so there is no rewind; clearing mShouldBeRestarted
// keeps a later setPaused(false) from adding one.
void MoviePlayer::resumeImmediate()
{
    if (mDecoder == nullptr || !mStarted || !mPaused)
        return;
    mPaused = false;
    mShouldBeRestarted = false;
    mShown = true;
    if (mChannel)
        mChannel.setPaused(false);
}

void MoviePlayer::update(float dt)
{
    if (mDecoder == nullptr)
        return;
    switch (mDecoder->state())
    {
    // The clock does not run while the file is being opened, so a slow opening skips no pictures.
    case MovieDecoder::State::Opening: return;
    case MovieDecoder::State::Failed:
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "movie %s cannot be played (%s); it ends at once\n",
                              mPath.c_str(), mDecoder->error().c_str());
        _finish();
        return;
    case MovieDecoder::State::Ready: break;
    }
    if (!mStarted)
    {
        // Nothing starts while the application is suspended; the end of the suspension starts it.
        if (mPaused)
            return;
        _start();
    }
    if (mPaused)
        return;
    mTime += dt;
    // When nothing new is due the flag is left as it is, so a picture taken earlier but not yet
    // drawn still gets uploaded.
    if (mDecoder->takeFrameDueAt(mTime, mPending))
        mHasPending = true;
    // The decoder can be done before the clock is, so the last picture stays up until endTime().
    if (mDecoder->isFinished() && mTime >= mDecoder->endTime())
        _finish();
}

void MoviePlayer::draw(const int viewport[4], float viewWidth, float viewHeight)
{
    if (mDecoder == nullptr)
    {
        mTexture.release();
        return;
    }
    if (mHasPending)
    {
        mTexture.upload(mPending);
        mShownFrameTime = mPending.mTime;
        mHasPending = false;
    }
    if (mShown)
        mTexture.draw(viewport, viewWidth, viewHeight, mShrinkHeight);
}

void MoviePlayer::graphicsContextLost()
{
    mTexture.forget();
    // mPending keeps its pixels after an upload, so the last picture can fill the new texture even
    // if the movie is paused.
    if (!mPending.mPixels.empty())
        mHasPending = true;
}

void MoviePlayer::_start()
{
    mStarted = true;
    mShouldBeRestarted = false;
    mShown = true;
    mTime = 0.0;
    if (mDecoder->takeFrameDueAt(mTime, mPending))
        mHasPending = true;
    _startSound();
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "movie %s plays (%d x %d, %.2f s)\n", mPath.c_str(),
                          mDecoder->width(), mDecoder->height(), mDecoder->duration());
}

void MoviePlayer::_startSound()
{
    MovieSound sound = mDecoder->takeSound();
    Orvel::SoundManager* manager = Orvel::SoundManager::getInstancePtr();
    Orvel::AudioSystem* system = manager->isInitialized() ? manager->getAudioSystem() : nullptr;
    if (sound.mSamples.empty() || system == nullptr)
        return;
    const std::vector<std::uint8_t> wave = waveOf(sound);
    Orvel::AudioCreateSoundInfo info;
    info.mLength = static_cast<std::uint32_t>(wave.size());
    if (system->createSound(wave.data(), Orvel::AUDIO_MODE_OPEN_MEMORY | Orvel::AUDIO_MODE_LOOP_OFF, &info, &mSound)
        != Orvel::AUDIO_OK)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "movie %s: its sound does not load; it plays silently\n",
                              mPath.c_str());
        // Cleared so that _stopSound() does not release a sound that was never made.
        mSound = nullptr;
        return;
    }
    // Started paused so the volume is set before anything is heard; the sound setting is read only
    // here, once a movie.
    if (system->playSound(mSound, true, &mChannel) != Orvel::AUDIO_OK)
    {
        _stopSound();
        return;
    }
    // Sounds switched off in the settings mute the movie; otherwise its own sound plays as it is.
    mChannel.setVolume(manager->mSoundVolume <= 0.0f ? 0.0f : 1.0f);
    mChannel.setPaused(false);
}

void MoviePlayer::_stopSound()
{
    // The channel is stopped before the sound it plays is released. Both members are then emptied,
    // so repeated calls do nothing.
    if (mChannel)
        mChannel.stop();
    mChannel = Orvel::AudioChannel();
    if (mSound != nullptr)
        mSound->release();
    mSound = nullptr;
}

void MoviePlayer::_finish()
{
    // stop() comes before the message, so a play() made in answer to it is not undone here. It
    // also drops the decoder, which callers must not use afterwards.
    stop();
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "Movie Finished: done\n");
    Orvel::Message finished(Orvel::kMessageCategoryGame, MID_NotifyMovieFinished);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(finished);
}

} // namespace Dadez
