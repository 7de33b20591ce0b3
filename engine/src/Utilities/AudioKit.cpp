/*
 * Connects the engine to an audio implementation that is registered at run time as a factory
 * function. createSystem uses the factory to make a system, and an AudioChannel passes its calls
 * on to its system together with its handle. The factory has to be registered before the first
 * system is created. The channel methods return the system's result unchanged, and errorString
 * turns such a result into text.
 */
#include "Utilities/AudioKit.h"

#include <atomic>
#include <iterator>

namespace Orvel
{

namespace
{

// Atomic, so that registering and reading from different threads never yields a half-written
// pointer.
std::atomic<AudioKit::Factory> gFactory{nullptr};

// Indexed by the numeric value of AudioResult, so a new code needs its text at the same position.
const char* const kErrorTexts[] = {
    "No errors.",
    "No audio kit is registered with the engine.",
    "An invalid parameter was passed.",
    "The channel handle is invalid or its sound has ended.",
    "The audio system has not been initialised.",
    "The audio system is already initialised.",
    "Not enough memory.",
    "The file could not be found or opened.",
    "The file is truncated or corrupt.",
    "The data is in a format that cannot be decoded.",
    "No free channel is left to play on.",
    "The output device could not be opened.",
    "The position lies beyond the end of the sound.",
    "The operation cannot be done on a stream.",
};

} // namespace

AudioResult AudioChannel::stop()
{
    return mSystem ? mSystem->channelStop(mHandle) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::setPaused(bool paused)
{
    return mSystem ? mSystem->channelSetPaused(mHandle, paused) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::getPaused(bool* paused) const
{
    return mSystem ? mSystem->channelGetPaused(mHandle, paused) : AUDIO_ERR_INVALID_HANDLE;
}

// The answer is set to false first, so a channel without a system still leaves a defined value;
// the other getters leave their output untouched in that case.
AudioResult AudioChannel::isPlaying(bool* playing) const
{
    if (playing)
        *playing = false;
    return mSystem ? mSystem->channelIsPlaying(mHandle, playing) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::setVolume(float volume)
{
    return mSystem ? mSystem->channelSetVolume(mHandle, volume) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::getVolume(float* volume) const
{
    return mSystem ? mSystem->channelGetVolume(mHandle, volume) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::setFrequency(float frequency)
{
    return mSystem ? mSystem->channelSetFrequency(mHandle, frequency) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::getFrequency(float* frequency) const
{
    return mSystem ? mSystem->channelGetFrequency(mHandle, frequency) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::setPosition(unsigned milliseconds)
{
    return mSystem ? mSystem->channelSetPosition(mHandle, milliseconds) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::getMode(AudioMode* mode) const
{
    return mSystem ? mSystem->channelGetMode(mHandle, mode) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::setMode(AudioMode mode)
{
    return mSystem ? mSystem->channelSetMode(mHandle, mode) : AUDIO_ERR_INVALID_HANDLE;
}

AudioResult AudioChannel::setChannelGroup(AudioChannelGroup* group)
{
    return mSystem ? mSystem->channelSetChannelGroup(mHandle, group) : AUDIO_ERR_INVALID_HANDLE;
}

// Replaces the factory registered before; a null pointer removes it, and createSystem then reports
// AUDIO_ERR_NO_KIT.
void AudioKit::registerFactory(Factory factory)
{
    gFactory.store(factory);
}

bool AudioKit::hasFactory()
{
    return gFactory.load() != nullptr;
}

AudioResult AudioKit::createSystem(AudioSystem** system)
{
    if (!system)
        return AUDIO_ERR_INVALID_PARAM;
    *system = nullptr;
    // Read once into a local, so the pointer that is checked is also the one called, even if
    // another thread registers a new factory in between. The output was nulled above, so it is
    // null when no factory exists.
    Factory factory = gFactory.load();
    if (!factory)
        return AUDIO_ERR_NO_KIT;
    return factory(system);
}

const char* AudioKit::errorString(AudioResult result)
{
    // Compared as a signed int, so that negative codes are caught as well. The 14 texts cover
    // codes 0 to 13, and 14 gives "Unknown error."
    const int code = static_cast<int>(result);
    if (code < 0 || code >= static_cast<int>(std::size(kErrorTexts)))
        return "Unknown error.";
    return kErrorTexts[code];
}

} // namespace Orvel
