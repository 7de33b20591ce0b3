/*
 * Builds sprite collections byte by byte in memory, loads them through the sprite manager and
 * checks which sprites get registered, how often files are read and what the callbacks report. The
 * helpers write a header, a tree of folders and blank frame sequences, and the rejection test
 * damages single bytes of that result. The tests share one manager instance, so whatever one of
 * them leaves loaded is still there for the next. Those that register collections therefore unload
 * them at the end, because several tests use the same sprite keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Animation/MemoryFileHandler.h"
#include "Graphics/Sprites/SpriteManager.h"

using namespace Orvel;
using TestSupport::ByteWriter;

namespace
{

// Collects the result code of each callback in call order: 1 for loaded, 0 for a rejected
// collection and 3 for a file that is not there. The callbacks are bound to this object, so it has
// to live until they have run.
struct Results
{
    std::vector<int> collection;
    std::vector<int> sprite;
    void _collection(void* data)
    {
        collection.push_back(static_cast<SpriteCollectionLoadedCallbackParameters*>(data)->result);
    }
    void _sprite(void* data) { sprite.push_back(static_cast<SpriteCoreLoadedCallbackParameters*>(data)->result); }
};

// A sequence record of blank frames (no images needed), each shown `count` times.
void blankSequence(ByteWriter& file, const std::string& name, float fps, int frames, uint32_t count)
{
    // The explicit types fix how many bytes each value takes. A wrong width would shift everything
    // after it.
    file.name(name).name("missing_atlas.xml").put(fps).put<int16_t>(-1).put<uint16_t>(APM_LOOP);
    file.put<uint32_t>(static_cast<uint32_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        file.name("");
        for (int word = 0; word < 6; ++word)
            file.put<uint32_t>(0);
        // This stretches the sequence without adding frames: 2 frames with a count of 2 make 4
        // steps.
        file.put<uint32_t>(count);
    }
}

// Writes 4 + 2 + 10 = 16 bytes. The rejection test depends on this layout: the version starts at
// byte 4 and the root folder's name count at byte 16.
void header(ByteWriter& file)
{
    file.put<uint32_t>(0xC081DA00u).put<uint16_t>(1);
    for (int i = 0; i < 10; ++i)
        file.put<uint8_t>(0);
}

// Root "" holding folder A (with subfolder A1 holding sprite s1) and folder B (sprite s2).
std::vector<uint8_t> treeCollection(int framesOfS2 = 2)
{
    ByteWriter file;
    header(file);
    // After the name, a folder's second number counts its sprites and its third its subfolders,
    // which follow depth first. The 2 here claims A and B, and the 1 of A claims only A1, so B
    // belongs to the root.
    file.name("").put<uint32_t>(0).put<uint32_t>(0).put<uint32_t>(2);
    file.name("A").put<uint32_t>(0).put<uint32_t>(0).put<uint32_t>(1);
    file.name("A1").put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(0);
    file.name("s1.sprite").put<uint32_t>(1);
    blankSequence(file, "idle", 10.0f, 3, 1);
    file.name("B").put<uint32_t>(0).put<uint32_t>(1).put<uint32_t>(0);
    file.name("s2.sprite").put<uint32_t>(1);
    // This stays the last record, since the rejection test finds the final frame's count in the
    // last four bytes.
    blankSequence(file, "idle", 10.0f, framesOfS2, 2);
    return file.data();
}

class SpriteManagerTest : public ::testing::Test
{
protected:
    SharedPtr<Callback> collectionDone() { return CreateMemberCallbackPtr(results, &Results::_collection); }
    SharedPtr<Callback> spriteDone() { return CreateMemberCallbackPtr(results, &Results::_sprite); }

    TestSupport::MemoryFileHandler files;
    Results results;
    // One instance serves the whole test program, unlike the file handler and the results, which
    // are new for each test.
    SpriteManager* manager = SpriteManager::getInstancePtr();
};

} // namespace

TEST_F(SpriteManagerTest, FolderTreeKeys)
{
    files.addFile("/tree.bin", treeCollection());
    manager->loadSpriteCollection("/tree.bin", collectionDone());
    // The callback has already run when the load returns, so no waiting is needed.
    EXPECT_EQ(results.collection, std::vector<int>{1});
    ASSERT_TRUE(manager->hasSprite("/A/A1/s1.sprite"));
    ASSERT_TRUE(manager->hasSprite("/B/s2.sprite"));
    // B comes right after A's subtree in the file, so a reader that did not close A would register
    // the sprite under this key.
    EXPECT_FALSE(manager->hasSprite("/A/B/s2.sprite"));

    // Registered sprites are served without reading sprite files.
    SharedPtr<SpriteInstance> instance = manager->getSpriteInstance("/B/s2.sprite", spriteDone());
    EXPECT_EQ(files.readsOf("/B/s2.sprite"), 0);
    EXPECT_EQ(results.sprite, std::vector<int>{1});
    ASSERT_TRUE(instance->playAnimation("idle", 0.0f));
    EXPECT_EQ(instance->getCurrentSequence()->getSequenceSize(), 4u);
    // Four steps at 10 per second last 0.4 seconds.
    EXPECT_FLOAT_EQ(instance->getCurrentSequence()->getLength(), 0.4f);

    // A path already loaded answers at once and reads nothing.
    manager->loadSpriteCollection("/tree.bin", collectionDone());
    EXPECT_EQ(files.readsOf("/tree.bin"), 1);
    EXPECT_EQ(results.collection, (std::vector<int>{1, 1}));

    // Unloading removes the sprites; instances made earlier keep working.
    manager->unloadSpriteCollection("/tree.bin");
    EXPECT_FALSE(manager->hasSprite("/B/s2.sprite"));
    instance->update(0.15f);
    // 0.15 seconds at 10 per second is step 1. The index counts steps, as with each frame shown
    // twice this is still the first frame.
    EXPECT_EQ(instance->getCurrentFrameIndex(), 1);
}

// Both collections hold the same sprite keys. The second adds its frames to the existing sequence
// and takes over the entry, which then carries its id.
TEST_F(SpriteManagerTest, SecondCollectionAppendsToExistingSequences)
{
    files.addFile("/first.bin", treeCollection(1));
    files.addFile("/second.bin", treeCollection(2));
    manager->loadSpriteCollection("/first.bin", collectionDone());
    manager->loadSpriteCollection("/second.bin", collectionDone());
    const SpriteManager::SpriteMapEntry* entry = manager->findSprite("/B/s2.sprite");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->collectionID, manager->getCollections().back().id);
    SpriteCore core = *entry->core;
    EXPECT_EQ(core.getAnimation("idle")->getFrames()->getFrameCount(), 3u);
    // The first file brings 1 frame and the second 2, each shown twice: 3 frames and 6 steps.
    EXPECT_EQ(core.getAnimation("idle")->getSequenceSize(), 6u);
    manager->unloadSpriteCollection("/second.bin");
    // The entry belonged to the second collection, so the sprite goes completely, with the frames
    // from the first, although that one is still loaded.
    EXPECT_FALSE(manager->hasSprite("/B/s2.sprite"));
    manager->unloadSpriteCollection("/first.bin");
}

TEST_F(SpriteManagerTest, SpriteFilesAreReadOnce)
{
    files.addFile("/sprites/seed.sprite",
                  R"(<Sprite><Animation name="grow" playbackMode="once" fps="4" loopCount="0"
                      textureBasePath=""><Frame/><Frame/></Animation></Sprite>)");
    SharedPtr<SpriteInstance> first = manager->getSpriteInstance("/sprites/seed.sprite", spriteDone());
    SharedPtr<SpriteInstance> second = manager->getSpriteInstance("/sprites/seed.sprite", spriteDone());
    // Each request gets its own instance, so two users can play independently, while the file is
    // read only for the first.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(files.readsOf("/sprites/seed.sprite"), 1);
    EXPECT_EQ(results.sprite, (std::vector<int>{1, 1}));
    EXPECT_TRUE(first->playAnimation("grow", 0.0f));
    EXPECT_TRUE(second->playAnimation("grow", 0.0f));
}

// Each case spoils one thing in a valid collection. The file must be used up exactly, so one byte
// too many is as wrong as three too few.
TEST_F(SpriteManagerTest, InvalidCollectionsAreRejectedWhole)
{
    std::vector<uint8_t> wrongMagic = treeCollection();
    wrongMagic[0] ^= 0xFF;
    std::vector<uint8_t> wrongVersion = treeCollection();
    wrongVersion[4] = 2;
    std::vector<uint8_t> truncated = treeCollection();
    truncated.resize(truncated.size() - 3);
    std::vector<uint8_t> leftOver = treeCollection();
    leftOver.push_back(7);
    std::vector<uint8_t> headerOnly = treeCollection();
    headerOnly.resize(16);
    std::vector<uint8_t> hugeCount = treeCollection();
    hugeCount[hugeCount.size() - 4] = 0xFF; // the last frame follows itself four billion times
    hugeCount[hugeCount.size() - 1] = 0xFF;
    std::vector<uint8_t> lyingName = treeCollection();
    lyingName[16] = 0xFF; // the root folder's name count

    const std::vector<std::pair<std::string, std::vector<uint8_t>>> broken = {
        {"/bad/magic.bin", wrongMagic},  {"/bad/version.bin", wrongVersion}, {"/bad/truncated.bin", truncated},
        {"/bad/leftover.bin", leftOver}, {"/bad/header.bin", headerOnly},    {"/bad/huge.bin", hugeCount},
        {"/bad/name.bin", lyingName},
    };
    for (const auto& [path, bytes] : broken)
    {
        files.addFile(path, bytes);
        manager->loadSpriteCollection(path, collectionDone());
    }
    manager->loadSpriteCollection("/bad/absent.bin", collectionDone());
    // The broken files each report 0, and the absent one requested after them reports 3.
    std::vector<int> expected(broken.size(), 0);
    expected.push_back(3);
    EXPECT_EQ(results.collection, expected);
    // Some of these files hold a complete s1 before the damage, so its absence shows that nothing
    // is registered until the whole file has been read.
    EXPECT_FALSE(manager->hasSprite("/A/A1/s1.sprite"));
    EXPECT_FALSE(manager->hasSprite("/B/s2.sprite"));
    for (const auto& [path, bytes] : broken)
    {
        for (const auto& collection : manager->getCollections())
            EXPECT_NE(collection.name, path);
    }
    // A rejected path is read again by a later request.
    manager->loadSpriteCollection("/bad/magic.bin", collectionDone());
    // The first read was in the loop above. A failed path is not remembered as loaded, or this
    // request would be answered without a second read.
    EXPECT_EQ(files.readsOf("/bad/magic.bin"), 2);
}

// The fuzz target's seeds are valid collections.
TEST_F(SpriteManagerTest, FuzzSeedsAreValidCollections)
{
    // From the tests' data folder (an absolute path), not __FILE__: a compiler launcher may hand the
    // compiler a relative source path (ccache with CCACHE_BASEDIR does).
    const std::string dir = DADEZ_TEST_DATA_DIR "/../../fuzz/corpus/fuzz_sprite_collection/";
    for (const char* seed : {"tree.bin", "frames.bin"})
    {
        uint32_t size = 0;
        unsigned char* bytes = FileManager::openReadFile(dir + seed, size);
        ASSERT_NE(bytes, nullptr) << seed;
        std::vector<SpriteManager::ParsedSprite> sprites;
        const char* error = "";
        // Parses into the local list only, without registering anything in the shared manager.
        EXPECT_TRUE(SpriteManager::readCollection(bytes, size, sprites, error)) << seed << error;
        EXPECT_FALSE(sprites.empty());
        // The buffer from openReadFile belongs to the caller and is released here, once per seed.
        delete[] bytes;
    }
}
