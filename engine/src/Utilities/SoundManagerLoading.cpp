// The effects side of the sound manager: numbered groups from the sound list, loading on first use
// with localised copies, requests served through callbacks, one-shots, loose sounds loaded by file
// name, sounds made available by downloaded content, and freeing.
#include <cstdlib>
#include <vector>

#include "IO/FileManager.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel-Sound";
// The OPEN_MEMORY flag makes createSound take its first argument as file bytes instead of a path.
// _loadSoundResource therefore passes the length separately and deletes the buffer right after the
// call. No loop flag is set here; looping is chosen per sound afterwards.
constexpr AudioMode kEffectMode = AUDIO_MODE_SOFTWARE | AUDIO_MODE_CREATE_COMPRESSED_SAMPLE | AUDIO_MODE_OPEN_MEMORY
    | AUDIO_MODE_LOW_MEM; // 0x08000A40

// A missing key yields the fallback, so an absent flag reads as 0. Callers compare flags with 1,
// which relies on a stored true reading back as 1.
int intOf(const PropertyList& list, const char* key, int fallback = 0)
{
    const Property* value = list.getValueForKey(key);
    return value ? value->asInt() : fallback;
}

float floatOf(const PropertyList& list, const char* key, float fallback)
{
    const Property* value = list.getValueForKey(key);
    return value ? value->asFloat() : fallback;
}

std::string stringOf(const PropertyList& list, const char* key)
{
    const Property* value = list.getValueForKey(key);
    return value ? value->asString() : std::string();
}

} // namespace

// ---- registration ----

void SoundManager::addSound(unsigned groupId, const std::string& fileName, bool loop, float baseVolume, bool loadNow,
                            bool isMusic, bool isVO)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "SoundManager::addSound( %d, %s )\n", static_cast<int>(groupId),
                   fileName.c_str());
    // The group exists from this moment, before the file check answers, and an existing group is
    // left as it is. If none of its files are found, it stays with an empty mFound and
    // newSoundFromGroup returns -1 for it.
    mSoundGroups.try_emplace(groupId);
    // The existence check reports to a callback, so everything needed to build the SoundInfo
    // travels with the request and is unpacked in _soundFileExists.
    PropertyList carried;
    carried.setValueForKey("group", groupId);
    carried.setValueForKey("loop", loop);
    carried.setValueForKey("base_vol", baseVolume);
    carried.setValueForKey("load_now", loadNow);
    carried.setValueForKey("is_music", isMusic);
    carried.setValueForKey("is_vo", isVO);
    FileManager::getInstancePtr()->fileExists(fileName, CreateMemberCallbackPtr(*this, &SoundManager::_soundFileExists),
                                              carried);
}

// Receives the answers for both effects and music tracks. The mere presence of "is_stream", which
// _registerTrack sets, sends an answer to the music groups; its value is not read.
void SoundManager::_soundFileExists(void* parameters)
{
    auto* answer = static_cast<FileManager::FileExistsCallbackParameters*>(parameters);
    const PropertyList& carried = *answer->userData;
    const unsigned groupId = static_cast<unsigned>(intOf(carried, "group"));
    if (carried.keyExists("is_stream"))
    {
        // Indexing creates the music group on its first answer, even if that answer is that the
        // track is missing. Found tracks keep the full path because createStream opens them
        // directly, while missing ones keep the path as asked for.
        MusicGroup& group = mMusicGroups[groupId];
        if (answer->exists)
            group.mFoundTracks.push_back(answer->fullPath);
        else
            group.mMissingTracks.push_back(answer->path);
        return;
    }
    SoundInfo info;
    // Effects keep the answer's path rather than its full path. This string is later passed to
    // readFile and is what refreshSound compares for exact equality.
    info.mFileName = answer->path;
    info.mBaseVolume = floatOf(carried, "base_vol", 1.0f);
    info.mLoop = intOf(carried, "loop") == 1;
    info.mIsMusic = intOf(carried, "is_music") == 1;
    info.mIsVoice = intOf(carried, "is_vo") == 1;
    // Indexing makes the group again if unloadAllSounds removed it before the answer arrived.
    SoundGroup& group = mSoundGroups[groupId];
    if (!answer->exists)
    {
        // The whole record is kept, with its volume and flags, so that refreshSound can later move
        // it to mFound without a new addSound.
        group.mMissing.push_back(info);
        return;
    }
    // A sound's index is its position in mFound, so it follows the order of the answers, not of
    // the addSound calls. Records are appended here and in refreshSound, which leaves earlier
    // indexes unchanged.
    group.mFound.push_back(info);
    // The empty callback means the resource is loaded and stored, but no instance is made for it.
    if (intOf(carried, "load_now") == 1)
        _loadSound(groupId, static_cast<int>(group.mFound.size()) - 1, SharedPtr<Callback>(), PropertyList());
}

// ---- requests ----

int SoundManager::newSoundFromGroup(unsigned groupId, const SharedPtr<Callback>& callback, const PropertyList& userData)
{
    // An unknown or empty group gives -1 and the callback is not invoked.
    const auto group = mSoundGroups.find(groupId);
    if (group == mSoundGroups.end() || group->second.mFound.empty())
        return -1;
    // With 3 sounds, a random value of 7 gives index 1. The index is returned at once, even if the
    // file still has to be read and the callback runs later.
    const int index = std::rand() % static_cast<int>(group->second.mFound.size());
    newSoundSpecific(groupId, index, callback, userData);
    return index;
}

// A loaded sound is served inside this call; one without a resource goes through _loadSound and is
// answered after the read. Callers must cope with both timings. A bad group or index returns
// without invoking the callback.
void SoundManager::newSoundSpecific(unsigned groupId, int index, const SharedPtr<Callback>& callback,
                                    const PropertyList& userData)
{
    const auto group = mSoundGroups.find(groupId);
    if (group == mSoundGroups.end() || index < 0 || index >= static_cast<int>(group->second.mFound.size()))
        return;
    const SoundInfo& info = group->second.mFound[static_cast<std::size_t>(index)];
    // A load that failed also leaves a resource object, one holding no sound, so the file is not
    // read again from here until freeGroup has cleared the record. refreshSound reloads it
    // regardless.
    if (!info.mResource)
    {
        _loadSound(groupId, index, callback, userData);
        return;
    }
    if (!callback)
        return;
    // The parameters live on the stack for the length of the call. A callback that needs the
    // instance longer must copy its SharedPtr.
    GroupSoundLoadedParameters parameters{static_cast<int32_t>(groupId), index, _newInstance(info), userData};
    callback->invoke(&parameters);
}

// Volume and pitch ride along as user data, because the sound may start only after its file has
// been read. The returned index, or -1, says which sound was chosen, not that it is already
// playing.
int SoundManager::playSoundFromGroup(unsigned groupId, float volume, float pitch)
{
    PropertyList list;
    list.setValueForKey("vol", volume);
    list.setValueForKey("pitch", pitch);
    return newSoundFromGroup(groupId, CreateMemberCallbackPtr(*this, &SoundManager::_oneShotCallback), list);
}

// No pitch is put in the list, so _oneShotCallback falls back to 1.0 and leaves the pitch alone.
void SoundManager::playSoundSpecific(unsigned groupId, int index, float volume)
{
    PropertyList list;
    list.setValueForKey("vol", volume);
    newSoundSpecific(groupId, index, CreateMemberCallbackPtr(*this, &SoundManager::_oneShotCallback), list);
}

void SoundManager::_oneShotCallback(void* parameters)
{
    auto* loaded = static_cast<GroupSoundLoadedParameters*>(parameters);
    SharedPtr<SoundEffectInstance> instance = loaded->mInstance;
    if (!instance || !instance->getResource())
        return;
    instance->play(floatOf(loaded->mUserData, "vol", 1.0f));
    const float pitch = floatOf(loaded->mUserData, "pitch", 1.0f);
    if (pitch != 1.0f)
        instance->setPitch(pitch);
    // The instance goes here: a sound that does not loop plays out, a looping one stops.
}

SharedPtr<SoundEffectInstance> SoundManager::_newInstance(const SoundInfo& info)
{
    // The music flag wins: a sound marked both music and voice goes to the music channel group.
    AudioChannelGroup* group = info.mIsMusic ? mMusicGroup : (info.mIsVoice ? mVoiceGroup : mSfxGroup);
    return SharedPtr<SoundEffectInstance>(
        new SoundEffectInstance(info.mResource, group, info.mBaseVolume, info.mSubtitleKey, mLink));
}

// ---- loading a group sound ----

std::string SoundManager::_localizedPath(const std::string& path, bool* redirected) const
{
    *redirected = false;
    // With the current language mapped to "fr", "sounds/a.wav" becomes "sounds/fr/a.wav". Without
    // a mapping the path comes back unchanged and redirected stays false, so no second attempt is
    // prepared.
    const auto folder = mLanguageFolders.find(TextManager::mCurrentLanguage);
    if (folder == mLanguageFolders.end())
        return path;
    *redirected = true;
    return StringHelper::appendPath(StringHelper::getPath(path),
                                    StringHelper::appendPath(folder->second, StringHelper::removePath(path)));
}

// Undoes _localizedPath by dropping the last folder: "sounds/fr/a.wav" becomes "sounds/a.wav".
// This works only if a mapped folder is a single path component, since one level is removed.
std::string SoundManager::_plainPathFromLocalized(const std::string& path)
{
    return StringHelper::appendPath(StringHelper::removeLastPathComponent(StringHelper::getPath(path)),
                                    StringHelper::removePath(path));
}

// Folder and extension are dropped, so "vo/line1.wav" and "vo/fr/line1.wav" share the key "line1".
std::string SoundManager::_subtitleKeyOf(const std::string& fileName)
{
    return StringHelper::removeExtension(StringHelper::removePath(fileName));
}

// Queues the request and starts a read only if none is under way for this group and index. Three
// requests for the same sound made before its file arrives cause one read and, if the sound is
// still registered then, three callbacks.
void SoundManager::_loadSound(unsigned groupId, int index, const SharedPtr<Callback>& callback,
                              const PropertyList& userData)
{
    const auto group = mSoundGroups.find(groupId);
    if (group == mSoundGroups.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "_loadSound ERROR - no such group: %d\n", static_cast<int>(groupId));
        return;
    }
    const int count = static_cast<int>(group->second.mFound.size());
    if (index < 0 || index >= count)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "_loadSound ERROR - assetID %d not within range [0,%d]\n", index, count);
        return;
    }
    const RequestKey key{groupId, index};
    // This must be looked up before the emplace below. Afterwards the key would be present every
    // time and no read would ever start.
    const bool alreadyWaiting = mPendingGroupRequests.count(key) != 0;
    // Requests without a callback are queued too, because the entry is also the mark that a read
    // is in progress.
    mPendingGroupRequests.emplace(key, GotSoundCallbackData{userData, callback});
    if (alreadyWaiting)
        return;

    const SoundInfo& info = group->second.mFound[static_cast<std::size_t>(index)];
    PropertyList list;
    // The record is identified by group and index, not by pointer, because mFound may grow and
    // move its elements before the read completes.
    list.setValueForKey("group", groupId);
    list.setValueForKey("id", index);
    list.setValueForKey("loop", info.mLoop);
    list.setValueForKey("filename", info.mFileName);
    bool redirected = false;
    const std::string path = _localizedPath(info.mFileName, &redirected);
    // Marks the read as a try for the language copy, which lets _retriedWithPlainName fall back to
    // the plain file if it fails.
    if (redirected)
        list.setValueForKey("is_loc_test", 1);
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileRead),
                                            list);
}

// Returns true when a failed read of a language copy has been replaced by a read of the plain
// file. The caller must then stop and leave its pending requests queued, since the second read
// will answer them through the same callback.
bool SoundManager::_retriedWithPlainName(ReadFileCallbackParameters& read, void (SoundManager::*onRead)(void*))
{
    const PropertyList& list = *read.userData;
    if (intOf(list, "is_loc_test") != 1 || read.result == ResultCode_Success)
        return false;
    delete[] read.buffer;
    read.buffer = nullptr;
    PropertyList plain = list;
    // Without the mark, a failure of the plain file is handled as final instead of being retried
    // again.
    plain.removeValueForKey("is_loc_test");
    FileManager::getInstancePtr()->readFile(_plainPathFromLocalized(read.path), CreateMemberCallbackPtr(*this, onRead),
                                            plain);
    return true;
}

void SoundManager::_loadSoundFileRead(void* parameters)
{
    auto* read = static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    const PropertyList& list = *read->userData;
    const bool found = read->result == ResultCode_Success;
    if (_retriedWithPlainName(*read, &SoundManager::_loadSoundFileRead))
        return;

    const unsigned groupId = static_cast<unsigned>(intOf(list, "group"));
    const int index = intOf(list, "id");
    const RequestKey key{groupId, index};
    // The group is looked up again because unloadAllSounds may have removed it while the file was
    // being read. The buffer belongs to this callback, so the error path has to delete it.
    const auto group = mSoundGroups.find(groupId);
    const int count = group == mSoundGroups.end() ? 0 : static_cast<int>(group->second.mFound.size());
    if (group == mSoundGroups.end() || index < 0 || index >= count)
    {
        if (group == mSoundGroups.end())
            Logger::printf(kTag, Logger::LS_ERROR, "_addSoundFileRead ERROR - no such group: %d\n",
                           static_cast<int>(groupId));
        else
            Logger::printf(kTag, Logger::LS_ERROR, "_addSoundFileRead ERROR - assetID %d not within range [0,%d]\n",
                           index, count);
        delete[] read->buffer;
        read->buffer = nullptr;
        mPendingGroupRequests.erase(key); // nothing will ever serve them
        return;
    }

    SoundInfo& info = group->second.mFound[static_cast<std::size_t>(index)];
    // _loadSoundResource takes over the buffer and deletes it, so the pointer is cleared
    // afterwards. A failed read also passes through here: it stores a resource without a sound,
    // and the waiting requests still get their callbacks.
    info.mResource = _loadSoundResource(read->path, read->buffer, read->length, found, intOf(list, "loop") == 1);
    read->buffer = nullptr;

    // The waiting requests are taken out first: a callback may ask for more sounds.
    std::vector<GotSoundCallbackData> waiting;
    const auto range = mPendingGroupRequests.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        waiting.push_back(it->second);
    // Once erased, the key no longer counts as waiting, so a reload requested from a callback
    // starts a new read instead of joining a queue that has already been answered.
    mPendingGroupRequests.erase(range.first, range.second);
    const SoundInfo served = info; // the record may move while callbacks run
    for (GotSoundCallbackData& request : waiting)
    {
        // Requests from load_now and refreshSound carry no callback; they needed only the resource
        // stored above.
        if (!request.mCallback)
            continue;
        GroupSoundLoadedParameters loaded{static_cast<int32_t>(groupId), index, _newInstance(served),
                                          request.mUserData};
        request.mCallback->invoke(&loaded);
    }
}

// Deletes the buffer on every path, so the caller must not use it again. The returned pointer is
// non-null even after a failure, which shows as a null sound inside the resource.
SharedPtr<SoundResource> SoundManager::_loadSoundResource(const std::string& path, unsigned char* buffer,
                                                          uint32_t length, bool found, bool loop)
{
    AudioSound* sound = nullptr;
    AudioResult result = AUDIO_ERR_FILE_NOT_FOUND;
    if (mSystem && found && buffer)
    {
        AudioCreateSoundInfo info;
        info.mLength = length;
        result = mSystem->createSound(buffer, kEffectMode, &info, &sound);
    }
    else if (!mSystem)
    {
        result = AUDIO_ERR_UNINITIALIZED;
    }
    delete[] buffer;
    if (result != AUDIO_OK)
    {
        sound = nullptr;
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR loading sound {%s} -- [%s]\n", path.c_str(),
                       AudioKit::errorString(result));
    }
    else
    {
        sound->setMode(loop ? AUDIO_MODE_LOOP_NORMAL : AUDIO_MODE_LOOP_OFF);
    }
    return SharedPtr<SoundResource>(new SoundResource(sound, mLink));
}

// ---- loose sounds by file name ----

void SoundManager::getSoundFile(const std::string& path, const SharedPtr<Callback>& callback,
                                const PropertyList& userData, bool isVO)
{
    PropertyList list;
    list.setValueForKey("is_vo", isVO);
    // The path as requested is the key of mPendingFileRequests. It has to travel along, because
    // the path actually read may be the localised one.
    list.setValueForKey("filename", path);
    bool redirected = false;
    const std::string readPath = _localizedPath(path, &redirected);
    if (redirected)
        list.setValueForKey("is_loc_test", 1);
    // As in _loadSound, the check comes before the emplace so that the first request starts the
    // read. mLooseSounds is not searched, so a later request for the same path reads the file
    // anew.
    const bool alreadyWaiting = mPendingFileRequests.count(path) != 0;
    mPendingFileRequests.emplace(path, GotSoundCallbackData{userData, callback});
    if (alreadyWaiting)
        return;
    FileManager::getInstancePtr()->readFile(
        readPath, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileDirectRead), list);
}

void SoundManager::_loadSoundFileDirectRead(void* parameters)
{
    auto* read = static_cast<FileManager::ReadFileCallbackParameters*>(parameters);
    const PropertyList& list = *read->userData;
    const bool found = read->result == ResultCode_Success;
    if (_retriedWithPlainName(*read, &SoundManager::_loadSoundFileDirectRead))
        return;

    const std::string requested = stringOf(list, "filename");
    const bool isVO = intOf(list, "is_vo") == 1;
    SoundInfo info;
    info.mFileName = read->path;
    info.mIsVoice = isVO;
    if (found)
    {
        info.mResource = _loadSoundResource(read->path, read->buffer, read->length, true, false);
        read->buffer = nullptr;
        const std::string key = _subtitleKeyOf(read->path);
        // The key is kept only for voice sounds that have a subtitle text; otherwise it stays
        // empty.
        if (isVO && TextManager::subtitleExists(key))
            info.mSubtitleKey = key;
        // This record holds its own reference, keeping the sound in memory after the last instance
        // goes, until optimize or unloadAllSounds drops it.
        mLooseSounds.push_back(info);
    }
    else
    {
        delete[] read->buffer;
        read->buffer = nullptr;
    }

    std::vector<GotSoundCallbackData> waiting;
    const auto range = mPendingFileRequests.equal_range(requested);
    for (auto it = range.first; it != range.second; ++it)
        waiting.push_back(it->second);
    mPendingFileRequests.erase(range.first, range.second);
    // Callbacks run after a failed read as well, with the file-not-found code and an instance that
    // has no resource.
    for (GotSoundCallbackData& request : waiting)
    {
        if (!request.mCallback)
            continue;
        SharedPtr<SoundEffectInstance> instance(
            new SoundEffectInstance(info.mResource, isVO ? mVoiceGroup : mSfxGroup, 1.0f, info.mSubtitleKey, mLink));
        SoundFileInstanceLoadedParameters loaded{found ? ResultCode_Success : ResultCode_ErrorFileNotFound, requested,
                                                 instance, request.mUserData};
        request.mCallback->invoke(&loaded);
    }
}

// ---- content that arrives later, languages and subtitles ----

void SoundManager::refreshSound(const std::string& fileName, bool loadNow, int groupId)
{
    // A groupId of -1 searches every group, 0 or more searches that one, and any other negative
    // value leaves the list empty so nothing happens.
    std::vector<unsigned> ids;
    if (groupId == -1)
        for (const auto& [id, group] : mSoundGroups)
            ids.push_back(id);
    else if (groupId >= 0)
        ids.push_back(static_cast<unsigned>(groupId));

    for (unsigned id : ids)
    {
        const auto group = mSoundGroups.find(id);
        if (group == mSoundGroups.end())
            continue;
        std::vector<SoundInfo>& foundList = group->second.mFound;
        for (std::size_t i = 0; i < foundList.size(); ++i)
        {
            if (foundList[i].mFileName == fileName)
            {
                // A sound already in mFound is read again whatever loadNow says, even if it has a
                // resource, so a newer file replaces the old sound.
                _loadSound(id, static_cast<int>(i), SharedPtr<Callback>(), PropertyList());
                return;
            }
        }
        std::vector<SoundInfo>& missing = group->second.mMissing;
        for (std::size_t i = 0; i < missing.size(); ++i)
        {
            if (missing[i].mFileName == fileName)
            {
                // The record is copied before it is erased from the missing list, and it takes the
                // next free index.
                foundList.push_back(missing[i]);
                missing.erase(missing.begin() + static_cast<long>(i));
                if (loadNow)
                    _loadSound(id, static_cast<int>(foundList.size()) - 1, SharedPtr<Callback>(), PropertyList());
                return;
            }
        }
    }
}

void SoundManager::setLocalizedFolderMapping(Language language, const std::string& folder)
{
    // Only reads started later use the new folder; sounds already loaded keep their resource. The
    // folder must be one level deep for _plainPathFromLocalized to work.
    mLanguageFolders[language] = folder;
}

// Needs the sounds found and the subtitle texts in place beforehand. Voice sounds found later have
// no key until it runs again, and instances made earlier were built with the old one.
void SoundManager::initDefaultSubtitleText()
{
    for (auto& [id, group] : mSoundGroups)
    {
        for (SoundInfo& info : group.mFound)
        {
            if (!info.mIsVoice)
                continue;
            const std::string key = _subtitleKeyOf(info.mFileName);
            if (TextManager::subtitleExists(key))
                info.mSubtitleKey = key;
            Logger::printf(kTag, Logger::LS_DEBUG, "Subtitle found for [%s] --> '%s'\n", key.c_str(),
                           TextManager::getString(key).c_str());
        }
    }
}

// ---- freeing ----

void SoundManager::freeGroup(unsigned groupId, bool force)
{
    // Frees the resources but keeps the records, so indexes remain valid and the next request
    // loads the file again.
    const auto group = mSoundGroups.find(groupId);
    if (group == mSoundGroups.end())
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "SoundManager::freeGroup( %d ) ERROR -> group does not exist.\n",
                       static_cast<int>(groupId));
        return;
    }
    // Force skips both checks: the always-in-memory list and the test for sounds in use.
    if (!force)
    {
        if (mAlwaysInMemoryGroups.count(groupId))
        {
            Logger::printf(
                kTag, Logger::LS_DEBUG,
                "SoundManager::freeGroup() -- sound group %d is set to always stay in memory, skipping it!\n",
                static_cast<int>(groupId));
            return;
        }
        // A count of 1 is the record's own reference. One sound with a higher count keeps the
        // whole group loaded.
        for (const SoundInfo& info : group->second.mFound)
            if (info.mResource && info.mResource.getStrongCount() > 1)
                return; // a live instance still holds one of its sounds
    }
    Logger::printf(kTag, Logger::LS_DEBUG, "SoundManager::freeGroup() ==> removing group [%d] from memory...\n",
                   static_cast<int>(groupId));
    for (std::size_t i = 0; i < group->second.mFound.size(); ++i)
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "  -> sound index [%d] removed\n", static_cast<int>(i));
        group->second.mFound[i].mResource = SharedPtr<SoundResource>();
    }
}

void SoundManager::optimize(bool force)
{
    std::vector<unsigned> ids;
    for (const auto& [id, group] : mSoundGroups)
        ids.push_back(id);
    for (unsigned id : ids)
        freeGroup(id, force);
    // Force does not apply to loose sounds: they are freed only when nothing else holds them, and
    // their emptied records stay in the list.
    for (SoundInfo& info : mLooseSounds)
        if (info.mResource && info.mResource.getStrongCount() == 1)
            info.mResource = SharedPtr<SoundResource>();
}

// Removes the records themselves, so sounds must be registered again before use. A group read
// still under way then finds no group, deletes its buffer and drops its requests. Music is
// untouched.
void SoundManager::unloadAllSounds()
{
    mSoundGroups.clear();
    mAlwaysInMemoryGroups.clear();
    mLooseSounds.clear();
}

} // namespace Orvel
