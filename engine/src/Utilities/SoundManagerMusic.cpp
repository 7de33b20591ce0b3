// The music side of the sound manager: the one streamed track, and the layered hub music whose
// layers keep playing together, one heard and the others silent.
#include <cstdlib>

#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel-Sound";
// Shared by the single track and the hub layers; the loop flag makes each repeat until it is
// stopped.
constexpr AudioMode kStreamMode = AUDIO_MODE_SOFTWARE | AUDIO_MODE_LOOP_NORMAL; // 0x42
constexpr float kHubThemeVolume = 0.7f;

// An empty handle or a failed query counts as not playing. A paused channel still counts as
// playing, which is why callers combine this with channelPaused.
bool channelPlaying(const AudioChannel& channel)
{
    bool playing = false;
    return channel && channel.isPlaying(&playing) == AUDIO_OK && playing;
}

bool channelPaused(const AudioChannel& channel)
{
    bool paused = false;
    return channel && channel.getPaused(&paused) == AUDIO_OK && paused;
}

} // namespace

// The "is_stream" key makes _soundFileExists file the answer under mMusicGroups. The group itself
// appears only when that answer arrives.
void SoundManager::_registerTrack(unsigned groupId, const std::string& fileName)
{
    PropertyList carried;
    carried.setValueForKey("group", groupId);
    carried.setValueForKey("is_stream", 1);
    FileManager::getInstancePtr()->fileExists(fileName, CreateMemberCallbackPtr(*this, &SoundManager::_soundFileExists),
                                              carried);
}

// The result reported when the requested music is already current: true if the system's own music
// is silent and at least one music group is registered.
bool SoundManager::_musicFallbackResult()
{
    return !systemMusicIsPlaying() && !mMusicGroups.empty();
}

bool SoundManager::_streamMusicAtPath(const std::string& path, unsigned groupId, int trackIndex)
{
    // The old track goes first, so a missing system or a stream that fails to open leaves no track
    // playing.
    if (mMusicStream)
        stopMusic();
    if (!mSystem)
        return false;
    AudioSound* stream = nullptr;
    AudioResult result = mSystem->createStream(path.c_str(), kStreamMode, &stream);
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR loading streamed audio file {%s} - [%s]\n", path.c_str(),
                       AudioKit::errorString(result));
        return false;
    }
    mMusicStream = stream;
    mCurrentMusicGroup = static_cast<int32_t>(groupId);
    mMusicGroups[groupId].mCurrentTrack = trackIndex;
    AudioChannel channel;
    result = mSystem->playSound(stream, false, &channel);
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR playing sound! [%s]\n", AudioKit::errorString(result));
        // mMusicChannel stays empty here, so isMusicPlaying reports false. The open stream is
        // released by stopMusic, which the next start also calls.
        return true; // the stream is open; it just found no channel
    }
    channel.setChannelGroup(mMusicGroup);
    mMusicChannel = channel;
    return true;
}

bool SoundManager::playMusicFromGroup(unsigned groupId, bool restart)
{
    const bool fallback = _musicFallbackResult();
    // A group that is already audible keeps its track unless restart is set. Paused music does not
    // count as playing, so it is replaced by a newly drawn track.
    if (isMusicPlaying() && mCurrentMusicGroup == static_cast<int32_t>(groupId) && !restart)
        return fallback;
    const auto group = mMusicGroups.find(groupId);
    if (group == mMusicGroups.end() || group->second.mFoundTracks.empty())
        return false;
    const int track = std::rand() % static_cast<int>(group->second.mFoundTracks.size());
    group->second.mCurrentTrack = track;
    const std::string path = group->second.mFoundTracks[static_cast<std::size_t>(track)];
    const bool started = _streamMusicAtPath(path, groupId, track);
    setMusicPaused(!started);
    return started;
}

bool SoundManager::playSpecificMusicFromGroup(unsigned groupId, unsigned trackIndex)
{
    // Unlike playMusicFromGroup, this refuses to start while the system's own music plays.
    if (systemMusicIsPlaying() || mMusicGroups.empty())
        return false;
    const auto group = mMusicGroups.find(groupId);
    if (group == mMusicGroups.end())
    {
        Logger::printf(kTag, Logger::LS_INFO, "Muisc group does not exist group: %i\n", static_cast<int>(groupId));
        return false;
    }
    // The index is a position in mFoundTracks, which refreshStreamedTrack can change: refreshing
    // the first of three tracks moves it to the end and shifts the other two down.
    if (trackIndex >= group->second.mFoundTracks.size())
    {
        Logger::printf(kTag, Logger::LS_INFO, "not in live music group: %i  track id: %i\n", static_cast<int>(groupId),
                       static_cast<int>(trackIndex));
        return false;
    }
    const std::string path = group->second.mFoundTracks[trackIndex];
    Logger::printf(kTag, Logger::LS_INFO, "music track: %s\n", path.c_str());
    return _streamMusicAtPath(path, groupId, static_cast<int>(trackIndex));
}

void SoundManager::stopMusic()
{
    // The channel is stopped before the stream it plays from is released, and only while the
    // shared link still has a system. Clearing the members below makes a second call harmless. Hub
    // layers keep playing, but the current group is reset for them too.
    if (mMusicChannel && mLink && mLink->mSystem)
        mMusicChannel.stop();
    if (mMusicStream)
        mMusicStream->release();
    mMusicStream = nullptr;
    mMusicChannel = AudioChannel();
    mCurrentMusicGroup = -1;
}

void SoundManager::pauseMusic()
{
    if (mMusicChannel)
        mMusicChannel.setPaused(true);
    for (AudioChannel& channel : mHubChannels)
        if (channel)
            channel.setPaused(true);
}

void SoundManager::resumeMusic()
{
    if (mMusicChannel)
        mMusicChannel.setPaused(false);
    // Only the current hub layer resumes, though pauseMusic paused them all. The range check
    // matters after clearHubMusicChannels, which empties the list but leaves the index as it was.
    if (mCurrentHubIndex >= 0 && static_cast<std::size_t>(mCurrentHubIndex) < mHubChannels.size())
        mHubChannels[static_cast<std::size_t>(mCurrentHubIndex)].setPaused(false);
}

bool SoundManager::isMusicPlaying() const
{
    return channelPlaying(mMusicChannel) && !channelPaused(mMusicChannel);
}

bool SoundManager::isMusicPaused() const
{
    return channelPlaying(mMusicChannel) && channelPaused(mMusicChannel);
}

// Makes a group the current hub layer: the streamed track is stopped, the playing layer is
// optionally paused, and then an existing layer is resumed or a new stream is opened. With
// pauseCurrent false the old layer stays audible beside the new one.
bool SoundManager::playHubMusicFromGroup(unsigned groupId, float /*value*/, bool pauseCurrent)
{
    const bool fallback = _musicFallbackResult();
    // stopMusic also resets the current group to -1, so the shortcut below applies only if no
    // streamed track had to be stopped. Group 0 never takes it.
    if (channelPlaying(mMusicChannel))
        stopMusic();
    if (groupId != 0 && mCurrentMusicGroup == static_cast<int32_t>(groupId))
        return fallback;

    for (AudioChannel& channel : mHubChannels)
    {
        if (channelPlaying(channel) && !channelPaused(channel))
        {
            if (pauseCurrent)
                channel.setPaused(true);
            break; // only the first one playing is looked at
        }
    }

    // mHubGroupIds, mHubChannels and mHubStreams run in parallel, one index per layer. An existing
    // layer continues from where it was paused, without opening its stream again.
    for (std::size_t i = 0; i < mHubGroupIds.size(); ++i)
    {
        if (mHubGroupIds[i] == groupId)
        {
            mHubChannels[i].setPaused(false);
            mCurrentMusicGroup = static_cast<int32_t>(groupId);
            mCurrentHubIndex = static_cast<int32_t>(i);
            return true;
        }
    }

    const auto group = mMusicGroups.find(groupId);
    if (group == mMusicGroups.end() || group->second.mFoundTracks.empty() || !mSystem)
        return false;
    const int track = std::rand() % static_cast<int>(group->second.mFoundTracks.size());
    group->second.mCurrentTrack = track;
    const std::string& path = group->second.mFoundTracks[static_cast<std::size_t>(track)];
    AudioSound* stream = nullptr;
    AudioResult result = mSystem->createStream(path.c_str(), kStreamMode, &stream);
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR loading streamed audio file {%s} - [%s]\n", path.c_str(),
                       AudioKit::errorString(result));
        return false;
    }
    mCurrentMusicGroup = static_cast<int32_t>(groupId);
    AudioChannel channel;
    result = mSystem->playSound(stream, false, &channel);
    if (result != AUDIO_OK)
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR playing sound! [%s]\n", AudioKit::errorString(result));
    else
        channel.setChannelGroup(mMusicGroup);
    // All three lists grow together even if playSound failed, otherwise their indexes would no
    // longer match. The stream is released later by clearHubMusicChannels.
    mHubChannels.push_back(channel);
    mHubStreams.push_back(stream);
    mHubGroupIds.push_back(groupId);
    mCurrentHubIndex = static_cast<int32_t>(mHubChannels.size()) - 1;
    return true;
}

// Changes volumes without pausing, so the silent layers keep running. With layers for groups 4, 7
// and 9, switching to 7 sets 0, 0.7 and 0. A group without a layer silences them all and leaves
// the current group unchanged.
void SoundManager::switchThemeMusicTo(unsigned groupId)
{
    for (std::size_t i = 0; i < mHubChannels.size(); ++i)
    {
        if (mHubGroupIds[i] == groupId)
        {
            mHubChannels[i].setVolume(kHubThemeVolume);
            mCurrentMusicGroup = static_cast<int32_t>(groupId);
            mCurrentHubIndex = static_cast<int32_t>(i);
        }
        else
        {
            mHubChannels[i].setVolume(0.0f);
        }
    }
}

// Silent and paused layers count as playing here too.
bool SoundManager::isHubMusicPlaying() const
{
    for (const AudioChannel& channel : mHubChannels)
        if (channelPlaying(channel))
            return true;
    return false;
}

void SoundManager::clearHubMusicChannels()
{
    // Channels are stopped before the streams they play from are released.
    for (AudioChannel& channel : mHubChannels)
        if (channel)
            channel.stop();
    for (AudioSound* stream : mHubStreams)
        if (stream)
            stream->release();
    mHubChannels.clear();
    mHubStreams.clear();
    mHubGroupIds.clear();
}

void SoundManager::refreshStreamedTrack(const std::string& path, int groupId)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash leaves an empty name, which would match every track.
    if (name.empty())
        return;
    // A stored track matches when the name occurs in its file-name part.
    auto matches = [&name](const std::string& track)
    {
        const std::size_t lastSlash = track.rfind('/');
        const std::size_t from = lastSlash == std::string::npos ? 0 : lastSlash;
        // The search starts at the last slash, so a folder with the same name does not match. A
        // new "dl/theme.mp3" replaces "music/theme.mp3".
        return track.find(name, from) != std::string::npos;
    };

    std::vector<unsigned> ids;
    if (groupId == -1)
        for (const auto& [id, group] : mMusicGroups)
            ids.push_back(id);
    else if (groupId >= 0)
        ids.push_back(static_cast<unsigned>(groupId));

    for (unsigned id : ids)
    {
        const auto group = mMusicGroups.find(id);
        if (group == mMusicGroups.end())
            continue;
        // Within a group, missing tracks are searched before found ones. Either way the new path
        // ends up at the back of mFoundTracks, and a stream that is already playing is not
        // reopened.
        for (auto* list : {&group->second.mMissingTracks, &group->second.mFoundTracks})
        {
            for (auto it = list->begin(); it != list->end(); ++it)
            {
                if (matches(*it))
                {
                    // The erase invalidates the iterator, so the loop must end here.
                    list->erase(it);
                    group->second.mFoundTracks.push_back(path);
                    return;
                }
            }
        }
    }
}

} // namespace Orvel
