// The sound manager's life, its volumes and pauses, and the reading of the sound list.
#include "Utilities/SoundManager.h"

#include <cstdio>

#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"
#include "Utilities/ManagerThread.h"
#include "Utilities/PlatformManager.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel-Sound";

float limitVolume(float volume)
{
    if (volume > 1.0f)
        return 1.0f;
    if (volume > 0.0f)
        return volume;
    return 0.0f; // zero, negative and NaN
}

// An XML tree also holds text nodes, such as the whitespace between tags, and comments; this lets
// the reader pass over them.
bool isElement(const XMLDocument::Iterator& it)
{
    return it.getNode()->type == XML_ELEMENT_NODE;
}

} // namespace

SoundManager* SoundManager::mInstance = nullptr;

// The check only reports: its result is not used, and the instance is returned either way.
// Creation takes no lock and relies on the thread rule being kept.
SoundManager* SoundManager::getInstancePtr()
{
    ManagerThread::checkLoadingManager("SoundManager");
    if (!mInstance)
        mInstance = new SoundManager();
    return mInstance;
}

// Callers must not keep the old pointer. The next getInstancePtr creates a new manager, which
// needs init again.
void SoundManager::teardown()
{
    delete mInstance;
    mInstance = nullptr;
}

SoundManager::SoundManager() = default;

// The order matters: playback stops first, then the sounds are unloaded, and the system goes last,
// because a SoundResource can release its sound only while the system exists.
SoundManager::~SoundManager()
{
    if (mVoiceGroup)
        mVoiceGroup->stop();
    if (mSfxGroup)
        mSfxGroup->stop();
    if (mMusicGroup)
        mMusicGroup->stop();
    unloadAllSounds();
    _releaseSystem();
}

// Releases the system with its groups and streams. Sounds still held by instances elsewhere are
// cut off from it through the link, so they never call into the released system.
void SoundManager::_releaseSystem()
{
    // Without a system there is nothing to undo, so init and the destructor can call this
    // unconditionally.
    if (!mSystem)
        return;
    // Music and hub channels are shut down while the system and the groups are still there.
    stopMusic();
    clearHubMusicChannels();
    if (mSfxGroup)
        mSfxGroup->release();
    if (mVoiceGroup)
        mVoiceGroup->release();
    if (mMusicGroup)
        mMusicGroup->release();
    // The volume, pause and mute functions test these pointers, so between two systems they skip
    // the groups instead of touching released ones.
    mSfxGroup = mVoiceGroup = mMusicGroup = nullptr;
    // Resources of this system held by the manager's records are dropped, so that they load again
    // on the next system.
    for (auto& [id, group] : mSoundGroups)
        for (SoundInfo& info : group.mFound)
            info.mResource = SharedPtr<SoundResource>();
    // Dropped before the link is cleared below. The other way round, the last holder would find no
    // system and skip releasing its sound.
    for (SoundInfo& info : mLooseSounds)
        info.mResource = SharedPtr<SoundResource>();
    // Instances outside the manager share this link object, so clearing its pointer reaches them
    // all at once.
    if (mLink)
        mLink->mSystem = nullptr;
    // Only the manager's reference goes; resources elsewhere keep the cleared link. The next init
    // creates a new one, so old sounds never mistake the new system for their own.
    mLink = SharedPtr<AudioSystemLink>();
    mSystem->close();
    mSystem->release();
    mSystem = nullptr;
}

// Creates the audio system, checks its version, starts it, makes the three channel groups and
// requests the sound list. Each failure is logged and returns false with mInitialized still false.
// A system that was created but failed later stays in mSystem until the next init or the
// destructor releases it.
bool SoundManager::init(const std::string& soundListPath, int sampleRate)
{
    mInitialized = false;
    // A system left from an earlier attempt is released rather than leaked.
    _releaseSystem();

    AudioResult result = AudioKit::createSystem(&mSystem);
    if (result != AUDIO_OK || !mSystem)
    {
        mSystem = nullptr;
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR creating the audio kit sound system! [%s]\n",
                       AudioKit::errorString(result));
        return false;
    }
    // Made as soon as the system exists, before the steps that can fail, so that _releaseSystem
    // finds a matching link after a partial start.
    mLink = SharedPtr<AudioSystemLink>(new AudioSystemLink{mSystem});

    unsigned version = 0;
    result = mSystem->getVersion(&version);
    if (result != AUDIO_OK || !isSupportedKitVersion(version))
    {
        Logger::printf(kTag, Logger::LS_ERROR,
                       "ERROR You are using an old version of the audio kit %08x.  This program requires %08x\n",
                       version, kMinimumKitVersion);
        return false;
    }

    AudioDriverData driverData;
    driverData.mSessionCategory = 1;
    driverData.mForceSpeakerOutput = true;
    driverData.mForceMixWithOthers = false;
    result = mSystem->init(64, AUDIO_INIT_NORMAL, &driverData);
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR initializing the audio kit sound system! [%s]\n",
                       AudioKit::errorString(result));
        return false;
    }

    AudioSoftwareFormat format;
    mSystem->getSoftwareFormat(&format);
    Logger::printf(kTag, Logger::LS_DEBUG,
                   "sampleRate[%d]  format[%d]  outChannels[%d] inputChannels[%d] resampleMethod[%d] bits[%d]\n",
                   format.mSampleRate, static_cast<int>(format.mFormat), format.mOutputChannels,
                   format.mMaxInputChannels, static_cast<int>(format.mResampleMethod), format.mBits);
    // Only the sample rate is changed; the other values go back as the system reported them.
    format.mSampleRate = sampleRate;
    mSystem->setSoftwareFormat(format);

    // Lets the three groups share one creation and error path. mGroup points at the manager's
    // member, which createChannelGroup fills directly, and mError is a format with one %s for the
    // error text.
    struct GroupToMake
    {
        const char* mName;
        AudioChannelGroup** mGroup;
        const char* mError;
    };
    const GroupToMake groups[] = {
        {"SFX", &mSfxGroup, "ERROR creating channel group for SFX! [%s]\n"},
        {"VOICE", &mVoiceGroup, "ERROR creating channel group for VOICES! [%s]\n"},
        {"MUSIC", &mMusicGroup, "ERROR creating channel group for MUSIC! [%s]\n"},
    };
    for (const GroupToMake& group : groups)
    {
        result = mSystem->createChannelGroup(group.mName, group.mGroup);
        if (result != AUDIO_OK)
        {
            *group.mGroup = nullptr;
            Logger::printf(kTag, Logger::LS_ERROR, group.mError, AudioKit::errorString(result));
            return false;
        }
    }

    // Set before the list is read: it stands for a working audio system, not for a loaded list.
    mInitialized = true;
    // The list is read afresh: earlier registrations would otherwise be doubled.
    mSoundGroups.clear();
    // These are filled again by _readSoundList, so entries from an earlier list do not linger.
    mAlwaysInMemoryGroups.clear();
    mMusicGroups.clear();
    FileManager::getInstancePtr()->readFile(
        soundListPath, CreateMemberCallbackPtr(*this, &SoundManager::_soundListRead), PropertyList());
    // True does not promise that the list was found; a missing list is only logged in
    // _soundListRead.
    return true;
}

// Takes over the file buffer: both paths free it with delete[] and null the pointer, so whoever
// holds the parameters afterwards cannot free or read it again.
void SoundManager::_soundListRead(void* parameters)
{
    auto* read = static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    if (read->result != ResultCode_Success || !read->buffer)
    {
        // Covers a failed read with or without a buffer, since delete[] accepts null.
        delete[] read->buffer;
        read->buffer = nullptr;
        Logger::printf(kTag, Logger::LS_ERROR, "SoundManager::init - sound list %s not found\n", read->path.c_str());
        return;
    }
    _readSoundList(read->buffer, read->length, read->path);
    delete[] read->buffer;
    read->buffer = nullptr;
}

// Walks the root's children and handles Group, Music and FolderMappings; other elements are
// ignored. The data is only borrowed and is freed by the caller afterwards. An invalid document
// registers nothing.
void SoundManager::_readSoundList(const unsigned char* data, uint32_t length, const std::string& path)
{
    XMLDocument document(data, length, "SoundList");
    if (!document.isValid())
        return;
    Logger::printf(kTag, Logger::LS_DEBUG, "SoundManager::init - filename:%s\n", path.c_str());

    for (XMLDocument::Iterator child = document.getRootIterator().getChildIterator(); child.isValid(); ++child)
    {
        if (!isElement(child))
            continue;
        const std::string name = child.getNodeName();
        xmlNodePtr node = child.getNode();
        if (name == "Group")
        {
            const unsigned id = static_cast<unsigned>(Property(XML::getAttribute(node, "id")).asInt());
            // Unlike the attributes below, loop is read by its value.
            const bool loop = XML::parseBool(node, "loop");
            // These three count by their presence alone.
            const bool alwaysInMemory = XML::hasAttribute(node, "alwaysInMemory");
            // Even isMusic="false" marks the group as music; to turn it off, the attribute has to
            // be left out.
            const bool isMusic = XML::hasAttribute(node, "isMusic");
            const bool isVO = XML::hasAttribute(node, "isVO");
            if (alwaysInMemory)
                mAlwaysInMemoryGroups.insert(id);
            for (auto sound = child.getChildNamedIterator("Sound"); sound.isValid(); ++sound)
            {
                const std::string fileName = XML::getAttribute(sound.getNode(), "filename");
                // A sound without a volume attribute plays at full volume.
                const float volume = XML::hasAttribute(sound.getNode(), "volume")
                    ? Property(XML::getAttribute(sound.getNode(), "volume")).asFloat()
                    : 1.0f;
                // The flags belong to the group and are handed on to each of its sounds; only file
                // name and volume are the sound's own.
                addSound(id, fileName, loop, volume, alwaysInMemory, isMusic, isVO);
            }
        }
        else if (name == "Music")
        {
            for (auto group = child.getChildNamedIterator("Group"); group.isValid(); ++group)
            {
                // Music groups list Track elements by id and go to _registerTrack, not through
                // addSound like the groups above.
                const unsigned id = static_cast<unsigned>(Property(XML::getAttribute(group.getNode(), "id")).asInt());
                for (auto track = group.getChildNamedIterator("Track"); track.isValid(); ++track)
                    _registerTrack(id, XML::getAttribute(track.getNode(), "filename"));
            }
        }
        else if (name == "FolderMappings")
        {
            for (auto mapping = child.getChildNamedIterator("Mapping"); mapping.isValid(); ++mapping)
            {
                // Only a starting value: the mapping is skipped unless stringToLanguage recognises
                // the name.
                Language language = static_cast<Language>(18); // none
                if (!TextManager::stringToLanguage(XML::getAttribute(mapping.getNode(), "language"), language))
                    continue;
                const std::string folder = XML::getAttribute(mapping.getNode(), "folder");
                // A later mapping for the same language replaces the earlier one, also when the
                // list is read again.
                mLanguageFolders[language] = folder;
                Logger::printf(kTag, Logger::LS_DEBUG,
                               "SoundManager::init - found mapping for language '%s' is folder '%s'\n",
                               TextManager::languageToString(language).c_str(), folder.c_str());
            }
        }
    }
}

// Drives the audio system and finishes a pending resume. While other audio plays, the groups are
// left as they are and music stays muted; the first update that finds it ended lifts the mute,
// unpauses all three groups and clears the flag.
void SoundManager::update(float /*dt*/)
{
    if (mSystem)
        mSystem->update();
    if (!mPendingResume)
        return;
    // Runs before the groups are unpaused, so the mute is settled by the time music can be heard
    // again.
    updateMusicMuteStatus();
    if (!systemMusicIsPlaying())
    {
        for (AudioChannelGroup* group : {mSfxGroup, mVoiceGroup, mMusicGroup})
            if (group)
                group->setPaused(false);
        mPendingResume = false;
    }
}

// The groups are null until init has made them and after the system is released, and the call then
// does nothing.
void SoundManager::_setGroupVolume(AudioChannelGroup* group, float volume)
{
    if (group)
        group->setVolume(volume);
}

void SoundManager::setSoundVolume(float volume)
{
    mSoundVolume = limitVolume(volume);
    _setGroupVolume(mSfxGroup, volume);
}

void SoundManager::setVoiceVolume(float volume)
{
    mVoiceVolume = limitVolume(volume);
    _setGroupVolume(mVoiceGroup, volume);
}

void SoundManager::setMusicVolume(float volume)
{
    mMusicVolume = limitVolume(volume);
    _setGroupVolume(mMusicGroup, volume);
}

void SoundManager::setAllPaused(bool paused)
{
    if (mSfxGroup)
        mSfxGroup->setPaused(paused);
    if (mVoiceGroup)
        mVoiceGroup->setPaused(paused);
    // Goes through setMusicPaused, so a failure on the music group is logged.
    setMusicPaused(paused);
}

void SoundManager::setSoundsPaused(bool paused)
{
    if (mSfxGroup)
        mSfxGroup->setPaused(paused);
}

void SoundManager::setMusicPaused(bool paused)
{
    if (mMusicGroup && mMusicGroup->setPaused(paused) != AUDIO_OK)
        Logger::printf(kTag, Logger::LS_ERROR, "AUDIO KIT ERROR!\n");
}

void SoundManager::stopVoices()
{
    if (mVoiceGroup)
        mVoiceGroup->stop();
}

// Tells whether another app's audio is playing. A simulator answers false without asking the
// system.
bool SoundManager::systemMusicIsPlaying()
{
    if (PlatformManager::getInstancePtr()->mIsSimulator == 1)
        return false;
    bool playing = false;
    // A missing system is treated like a failed query: it is logged and counts as no other audio,
    // so a pending resume is not held up by it.
    const AudioResult result = mSystem ? mSystem->isOtherAudioPlaying(&playing) : AUDIO_ERR_UNINITIALIZED;
    if (result != AUDIO_OK)
    {
        playing = false;
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR checking for system music: [%s]\n",
                       AudioKit::errorString(result));
    }
    Logger::printf(kTag, Logger::LS_DEBUG, " System Music Playing: %s \n", playing ? "true" : "false");
    return playing;
}

// Mutes the music group while other audio plays and lifts the mute when it ends. It returns
// whether other audio was found; without a music group it returns false without asking.
bool SoundManager::updateMusicMuteStatus()
{
    if (!mMusicGroup)
        return false;
    const bool otherAudio = systemMusicIsPlaying();
    mMusicGroup->setMute(otherAudio);
    return otherAudio;
}

void SoundManager::restoreAudioSession()
{
    if (mSystem)
        mSystem->restoreAudioSession();
}

void SoundManager::debugLogMemory()
{
    int current = 0;
    int peak = 0;
    AudioMemoryUsage usage;
    // Without a system the report is still printed, with 0 for the allocated and peak bytes.
    if (mSystem)
    {
        mSystem->getMemoryStats(&current, &peak);
        mSystem->getMemoryInfo(&usage);
    }
    const Logger::Severity debug = Logger::LS_DEBUG;
    Logger::printf(kTag, debug, "SoundManager::debugLogMemory--- allocated[%d]bytes, max allocated[%d]bytes\n", current,
                   peak);
    Logger::printf(kTag, debug, "---------------------------\n");
    Logger::printf(kTag, debug, "NAME\tBYTES:\n");
    Logger::printf(kTag, debug, "---------------------------\n");
    Logger::printf(kTag, debug, "SYSTEM\t%d\n", usage.mSystem);
    Logger::printf(kTag, debug, "OTHER\t%d\n", usage.mOther);
    Logger::printf(kTag, debug, "PLUGINS\t%d\n", usage.mPlugins);
    Logger::printf(kTag, debug, "CODEC\t%d\n", usage.mCodec);
    Logger::printf(kTag, debug, "CHANNEL\t%d\n", usage.mChannel);
    Logger::printf(kTag, debug, "CHANNEL GROUP\t%d\n", usage.mChannelGroup);
    Logger::printf(kTag, debug, "FILE\t%d\n", usage.mFile);
    Logger::printf(kTag, debug, "SOUND\t%d\n", usage.mSound);
    Logger::printf(kTag, debug, "STREAM BUFFER\t%d\n", usage.mStreamBuffer);
    Logger::printf(kTag, debug, "TOTAL\t%d\n", usage.mTotal);
    Logger::printf(kTag, debug, "---------------------------\n");
}

// Passes a subtitle key and its duration in seconds to the callback, if one is set.
// SoundEffectInstance::play calls this, and the duration is 0 when the sound's length could not be
// read.
void SoundManager::subtitlePlayed(const std::string& key, float duration)
{
    if (!mSubtitleCallback)
        return;
    // Lives on the stack, so the callback has to copy what it needs and must not keep the pointer.
    SubtitlePlayedParameters parameters{key, duration};
    mSubtitleCallback->invoke(&parameters);
}

} // namespace Orvel
