/*
 * Keeps a table of sprites by path and fills it in two ways: one sprite at a time from XML, or
 * many at once from a binary collection. Both kinds of file load finish in a member callback, and
 * callers waiting for a path sit in one shared table until _callPending hands them the result. A
 * collection is parsed completely into plain records before the sprite table is touched, so a
 * rejected file changes nothing there. The collection ID stored in an entry ties the sprite to the
 * collection that brought it, which is how unloading finds it.
 */
#include "Graphics/Sprites/SpriteManager.h"

#include "IO/BasicBinaryReader.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

constexpr const char* kTag = "Orvel";
constexpr uint32_t kCollectionMagic = 0xC081DA00u;
constexpr uint64_t kHeaderSize = 16;
// The smallest records: a string field is at least 5 bytes (count and the zero byte).
constexpr uint64_t kMinFrameRecord = 5 + 24 + 4;
// Two strings, the 4-byte rate, two 2-byte fields and the 4-byte frame count: 22 bytes.
constexpr uint64_t kMinSequenceRecord = 5 + 5 + 4 + 2 + 2 + 4;
constexpr uint64_t kMinSpriteRecord = 5 + 4;
// A name and three 32-bit numbers: 17 bytes.
constexpr uint64_t kMinFolderRecord = 5 + 12;

int32_t nextCollectionID = 0;

// IDs start at 1, so none equals the -1 that marks a sprite loaded outside a collection.
int32_t takeCollectionID()
{
    ++nextCollectionID;
    if (nextCollectionID <= 0)
        nextCollectionID = 1;
    return nextCollectionID;
}

void logRejected(const std::string& path, const char* why)
{
    Logger::printf(kTag, Logger::LS_ERROR, "ERROR: sprite collection [%s] rejected (%s); nothing of it is registered\n",
                   path.c_str(), why);
}

// Dividing the bytes left, instead of multiplying the count, cannot overflow. With 100 bytes left
// and 33-byte frame records a count of 3 passes and 4 is refused, before any vector is sized by
// it.
bool fits(const BasicBinaryReader& reader, uint64_t count, uint64_t recordSize)
{
    return count <= reader.getBytesLeft() / recordSize;
}

} // namespace

SpriteManager* SpriteManager::getInstancePtr()
{
    static SpriteManager instance;
    return &instance;
}

// Gives null for an unknown path. An entry that is found may still be loading, which its loaded
// flag tells.
const SpriteManager::SpriteMapEntry* SpriteManager::findSprite(const std::string& path) const
{
    auto it = mSprites.find(path);
    return it == mSprites.end() ? nullptr : &it->second;
}

// Takes the waiting callbacks out of the table before running them. A callback may request a path
// again and so insert into the table; working on a copy keeps this loop valid and runs each
// waiting callback once.
void SpriteManager::_callPending(const std::string& path, void* parameters)
{
    auto range = mPendingCallbacks.equal_range(path);
    std::vector<SharedPtr<Callback>> callbacks;
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second);
    mPendingCallbacks.erase(path);
    for (const SharedPtr<Callback>& callback : callbacks)
    {
        if (callback)
            callback->invoke(parameters);
    }
}

SharedPtr<SpriteInstance> SpriteManager::getSpriteInstance(const std::string& path, const SharedPtr<Callback>& callback)
{
    auto it = mSprites.find(path);
    if (it == mSprites.end())
    {
        SharedPtr<SpriteCore> core(new SpriteCore());
        // The entry and the waiting callback go in before the load starts, because the load may
        // finish inside the call and _spriteLoaded looks for both. A second request made meanwhile
        // finds the entry and joins the wait instead of loading again.
        mSprites[path] = SpriteMapEntry{core, -1, false};
        if (callback)
            mPendingCallbacks.insert({path, callback});
        core->loadFromXML(path, CreateMemberCallbackPtr(*this, &SpriteManager::_spriteLoaded));
        // The entry may have been dropped by a failed load; the loaded core is still valid.
        auto loaded = mSprites.find(path);
        return SharedPtr<SpriteInstance>(new SpriteInstance(loaded != mSprites.end() ? *loaded->second.core : *core));
    }
    if (it->second.loaded)
    {
        if (callback)
        {
            // A sprite that is already loaded answers at once: the callback runs before the
            // instance is returned.
            SpriteCoreLoadedCallbackParameters parameters{path, 1, it->second.core.get()};
            callback->invoke(&parameters);
        }
    }
    else if (callback)
        mPendingCallbacks.insert({path, callback});
    return SharedPtr<SpriteInstance>(new SpriteInstance(*it->second.core));
}

void SpriteManager::_spriteLoaded(void* data)
{
    auto* parameters = static_cast<SpriteCoreLoadedCallbackParameters*>(data);
    // Copied first, so the steps after the callbacks do not depend on the parameter block they
    // were given.
    const std::string path = parameters->path;
    const int32_t result = parameters->result;
    _callPending(path, parameters);
    auto it = mSprites.find(path);
    // Looked up after the callbacks, since one of them may have changed the table.
    if (it == mSprites.end())
        return;
    // A failed sprite loses its entry, so the next request for the path starts a new load.
    if (result == 1)
        it->second.loaded = true;
    else
        mSprites.erase(it);
}

void SpriteManager::loadSpriteCollection(const std::string& path, const SharedPtr<Callback>& callback)
{
    for (const SpriteCollection& collection : mCollections)
    {
        if (collection.name == path)
        {
            if (callback)
            {
                SpriteCollectionLoadedCallbackParameters parameters{path, 1};
                callback->invoke(&parameters);
            }
            return;
        }
    }
    // Tested before this request's own callback is added; afterwards the count would be nonzero
    // and the read would not start. Later requests that find a callback waiting share the read
    // already under way.
    const bool pending = mPendingCallbacks.count(path) != 0;
    if (callback)
        mPendingCallbacks.insert({path, callback});
    if (!pending)
        FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &SpriteManager::_collectionLoaded),
                                                PropertyList(), PP_PLAIN_NAME_ONLY);
}

void SpriteManager::_collectionLoaded(void* data)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(data);
    const std::string path = read->path;
    // A failed read passes its own result code on to the callbacks; a successful one is replaced
    // by the parser's 1 or 0.
    int32_t result = read->result;
    if (read->result == ResultCode_Success)
        result = loadSpriteCollectionFromMemory(path, read->buffer, read->buffer ? read->length : 0);
    else
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR: sprite collection [%s] not found\n", path.c_str());
    // The buffer is released here whether or not the file was accepted, and the pointer is cleared
    // so that no later holder of the parameters uses it.
    delete[] read->buffer;
    read->buffer = nullptr;
    SpriteCollectionLoadedCallbackParameters parameters{path, result};
    _callPending(path, &parameters);
}

bool SpriteManager::readCollection(const uint8_t* data, uint64_t size, std::vector<ParsedSprite>& sprites,
                                   const char*& error)
{
    BasicBinaryReader reader(data, size);
    uint32_t magic = 0;
    if (!reader.read(magic) || magic != kCollectionMagic)
    {
        error = "wrong magic";
        return false;
    }
    if (size <= kHeaderSize)
    {
        error = "no folder after the header";
        return false;
    }
    uint16_t version = 0;
    // This read needs no check: the size test above guarantees more than 16 bytes, and the version
    // lies right after the 4-byte magic.
    reader.read(version);
    if (version != 1)
    {
        error = "unknown version";
        return false;
    }
    // Steps over the rest of the header, from byte 6 to byte 16, where the first folder starts.
    reader.seek(static_cast<int64_t>(kHeaderSize), BasicBinaryReader::SEEK_ORIGIN_BEGIN);
    if (!_loadV1Collection(reader, sprites))
    {
        error = "a record runs past the end or holds impossible counts";
        return false;
    }
    if (!reader.eob())
    {
        error = "bytes after the last record";
        return false;
    }
    return true;
}

int32_t SpriteManager::loadSpriteCollectionFromMemory(const std::string& path, const uint8_t* data, uint64_t size)
{
    std::vector<ParsedSprite> sprites;
    const char* error = "";
    if (!readCollection(data, size, sprites, error))
    {
        logRejected(path, error);
        return 0;
    }

    // The whole file is valid: register its sprites.
    const int32_t id = takeCollectionID();
    mCollections.push_back(SpriteCollection{path, id, false});
    for (const ParsedSprite& sprite : sprites)
    {
        // A key already in the table keeps its core: the sequences are added to it and the entry
        // takes this collection's ID. It then goes when this collection is unloaded, not with the
        // one that brought it earlier. Two sprites with one key in the same file merge in the same
        // way.
        auto it = mSprites.find(sprite.key);
        if (it == mSprites.end())
            it = mSprites.emplace(sprite.key, SpriteMapEntry{SharedPtr<SpriteCore>(new SpriteCore()), -1, false}).first;
        SpriteMapEntry& entry = it->second;
        entry.collectionID = id;
        entry.core->setPath(sprite.key);
        for (const ParsedSequence& sequence : sprite.sequences)
            entry.core->addAnimation(sequence.name)
                .appendRecord(sequence.atlas, sequence.framesPerSecond, sequence.loopCount, sequence.playbackMode,
                              sequence.frames);
        entry.loaded = true;
    }
    // Set last, because unloadSpriteCollection passes over collections without this flag.
    mCollections.back().loaded = true;
    return 1;
}

// Reads the folder tree without recursion. A folder is followed by its sprites and then by its
// subfolders, so a count of folders still due and a stack of open paths are enough. If a holds b
// and d, and b holds c, the order is a, b, c, d and the count after each header is 2, 2, 1, 0.
bool SpriteManager::_loadV1Collection(BasicBinaryReader& reader, std::vector<ParsedSprite>& sprites)
{
    // Open folders: (path, subfolders not yet read).
    std::vector<std::pair<std::string, uint32_t>> open;
    uint64_t foldersToRead = 1;
    while (foldersToRead > 0)
    {
        --foldersToRead;
        std::string name;
        // Read only to step over its four bytes.
        uint32_t unused = 0;
        uint32_t spriteCount = 0;
        uint32_t folderCount = 0;
        if (!reader.read(name) || !reader.read(unused) || !reader.read(spriteCount) || !reader.read(folderCount))
            return false;
        if (!fits(reader, spriteCount, kMinSpriteRecord) || !fits(reader, folderCount, kMinFolderRecord))
            return false;
        // Folders with no subfolders left are finished. In the example above, reading d drops c
        // and b, which leaves a as the parent and gives the path "a/d/".
        while (!open.empty() && open.back().second == 0)
            open.pop_back();
        std::string parentPath;
        if (!open.empty())
        {
            parentPath = open.back().first;
            --open.back().second;
        }
        const std::string path = parentPath + name + "/";
        open.push_back({path, folderCount});
        foldersToRead += folderCount;

        for (uint32_t s = 0; s < spriteCount; ++s)
        {
            ParsedSprite sprite;
            std::string spriteName;
            uint32_t sequenceCount = 0;
            if (!reader.read(spriteName) || !reader.read(sequenceCount)
                || !fits(reader, sequenceCount, kMinSequenceRecord))
                return false;
            sprite.key = path + spriteName;
            sprite.sequences.resize(sequenceCount);
            for (ParsedSequence& sequence : sprite.sequences)
            {
                if (!reader.read(sequence.name) || !_readSequence(reader, sequence))
                    return false;
            }
            sprites.push_back(std::move(sprite));
        }
    }
    return true;
}

bool SpriteManager::_readSequence(BasicBinaryReader& reader, ParsedSequence& sequence)
{
    uint32_t frameCount = 0;
    if (!reader.read(sequence.atlas) || !reader.read(sequence.framesPerSecond) || !reader.read(sequence.loopCount)
        || !reader.read(sequence.playbackMode) || !reader.read(frameCount)
        || !fits(reader, frameCount, kMinFrameRecord))
        return false;
    sequence.frames.resize(frameCount);
    uint64_t shown = 0;
    for (SpriteFrameImport& frame : sequence.frames)
    {
        frame.color = Color::White;
        if (!reader.read(frame.textureName))
            return false;
        if (frame.textureName.empty())
        {
            // A frame without a texture still stores its five 4-byte numbers and four colour
            // bytes. They are skipped, so the frame stays white and keeps its initial offset,
            // scale and angle.
            if (!reader.seek(24, BasicBinaryReader::SEEK_ORIGIN_CURRENT))
                return false;
        }
        else
        {
            uint8_t rgba[4] = {};
            if (!reader.read(frame.offset.x) || !reader.read(frame.offset.y) || !reader.read(frame.scale.x)
                || !reader.read(frame.scale.y) || !reader.read(frame.angle) || !reader.read(rgba[0])
                || !reader.read(rgba[1]) || !reader.read(rgba[2]) || !reader.read(rgba[3]))
                return false;
            frame.color = Color(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        if (!reader.read(frame.count))
            return false;
        // A count beyond any real animation is a broken file, not a request for gigabytes.
        shown += frame.count;
        // The second limit covers the whole sequence, since many frames that each pass the first
        // could still add up to too much. The sum is 64-bit, so adding before testing does not
        // wrap.
        if (frame.count > SpriteFrames_::kMaxFrameRepeat || shown > 16 * SpriteFrames_::kMaxFrameRepeat)
            return false;
    }
    return true;
}

void SpriteManager::unloadSpriteCollection(const std::string& path)
{
    for (auto it = mCollections.begin(); it != mCollections.end(); ++it)
    {
        if (it->name != path || !it->loaded)
            continue;
        const int32_t id = it->id;
        for (auto sprite = mSprites.begin(); sprite != mSprites.end();)
        {
            // erase returns the next entry, which keeps the loop valid after a removal.
            if (sprite->second.collectionID == id)
                sprite = mSprites.erase(sprite);
            else
                ++sprite;
        }
        mCollections.erase(it);
        // The erase above ended the life of the loop's iterator, so the search must stop here.
        return;
    }
}

} // namespace Orvel
