#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class BasicBinaryReader;

// Handed to a collection completion; lives only for the call.
struct SpriteCollectionLoadedCallbackParameters
{
    std::string path;
    int32_t result = 0; // 1 loaded (or already loaded), 0 not a valid collection, 3 not found
};

// The registry of sprite definitions by content path and the factory of sprite instances.
class SpriteManager
{
public:
    struct SpriteMapEntry
    {
        // Shared so that a definition being loaded survives its entry being dropped meanwhile.
        SharedPtr<SpriteCore> core;
        int32_t collectionID = -1;
        bool loaded = false;
    };

    struct SpriteCollection
    {
        std::string name;
        int32_t id = 0;
        bool loaded = false;
    };

    static SpriteManager* getInstancePtr();

    SharedPtr<SpriteInstance> getSpriteInstance(const std::string& path, const SharedPtr<Callback>& callback);
    void loadSpriteCollection(const std::string& path, const SharedPtr<Callback>& callback);
    void unloadSpriteCollection(const std::string& path);

    // Reads a collection's bytes as if read from path: 1 registered, 0 rejected whole (logged).
    int32_t loadSpriteCollectionFromMemory(const std::string& path, const uint8_t* data, uint64_t size);

    // A collection's content as read, before any sprite is registered or texture loaded.
    struct ParsedSequence
    {
        std::string name;
        std::string atlas;
        float framesPerSecond = 1.0f;
        int16_t loopCount = -1;
        uint16_t playbackMode = 0;
        std::vector<SpriteFrameImport> frames;
    };
    struct ParsedSprite
    {
        std::string key;
        std::vector<ParsedSequence> sequences;
    };
    // Checks and reads a whole collection; false with the reason when it is not valid.
    static bool readCollection(const uint8_t* data, uint64_t size, std::vector<ParsedSprite>& sprites,
                               const char*& error);

    bool hasSprite(const std::string& path) const { return mSprites.count(path) != 0; }
    const SpriteMapEntry* findSprite(const std::string& path) const;
    const std::vector<SpriteCollection>& getCollections() const { return mCollections; }

    void _spriteLoaded(void* parameters);
    void _collectionLoaded(void* parameters);

private:
    SpriteManager() = default;

    static bool _loadV1Collection(BasicBinaryReader& reader, std::vector<ParsedSprite>& sprites);
    static bool _readSequence(BasicBinaryReader& reader, ParsedSequence& sequence);
    void _callPending(const std::string& path, void* parameters);

    std::map<std::string, SpriteMapEntry> mSprites;
    std::multimap<std::string, SharedPtr<Callback>> mPendingCallbacks;
    std::vector<SpriteCollection> mCollections;
};

} // namespace Orvel
