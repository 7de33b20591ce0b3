// Skeleton files, bone transforms, and the skeleton's animation files: animation XML and binary
// animation sets, whole, filtered and damaged.
#include "Animation/Skeleton.h"
#include "Animation/SkeletonAnimationReader.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "IO/BasicBinaryReader.h"
#include "IO/XMLReader.h"
#include "MemoryFileHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <memory>
#include <string>

using namespace Orvel;
using TestSupport::ByteWriter;

namespace
{

// The caller owns the skeleton. The parsed document ends with this call, so the skeleton cannot
// depend on it afterwards.
std::unique_ptr<Skeleton> skeletonFrom(const std::string& xml)
{
    XMLDocument document(xml.data(), xml.size(), "Skeleton");
    EXPECT_TRUE(document.isValid());
    return std::unique_ptr<Skeleton>(Skeleton::createFromXmlNode(document.getRoot()));
}

// Puts broken elements beside good ones. The bones hip, leg and arm and the sprites shoe and glove
// remain, while orphan goes with its nameless parent. The hip has two angles that disagree, 90
// degrees and 3 radians, to show which one counts.
const char* const kSkeleton = R"(<Skeleton name="hero">
  <Bone name="hip" localPos="10 0" localAngleDeg="90" localAngleRad="3">
    <Bone name="leg" localPos="5 0"><Sprite name="shoe" relativePath="/None/shoe.sprite" localLayer="2"/></Bone>
    <Bone name="arm" localScale="2 2"><Sprite name="glove" relativePath="/None/glove.sprite"/></Bone>
  </Bone>
  <Sprite name="stray" relativePath="/None/x.sprite"/>
  <Bone name="arm"/>
  <Bone><Bone name="orphan"/></Bone>
</Skeleton>)";

// One record of a binary set: name, size, fps, forceFPS, node tracks, sprite tracks.
std::vector<uint8_t> record(const std::string& name, const std::vector<uint8_t>& nodeTracks, uint32_t nodeCount,
                            const std::vector<uint8_t>& spriteTracks = {}, uint32_t spriteCount = 0)
{
    // Built first because the size field, which comes before it in the record, has to include its
    // length.
    ByteWriter tail;
    tail.put<float>(30.0f).put<uint32_t>(1).put<uint32_t>(nodeCount).bytes(nodeTracks);
    tail.put<uint32_t>(spriteCount).bytes(spriteTracks);
    ByteWriter out;
    out.name(name);
    // The size covers the whole record, including the name and this field itself. For "idle"
    // without tracks it is 4 + 5 + 4 + 16 = 29.
    out.put<uint32_t>(uint32_t(4 + name.size() + 1 + 4 + tail.size()));
    out.bytes(tail.data());
    return out.data();
}

// Writes 12 bytes of fixed fields, with the record count at offset 8, then an empty counted name
// of 5 bytes, so the first record starts at offset 17. The tests that damage a set rely on these
// offsets.
std::vector<uint8_t> set(const std::vector<std::vector<uint8_t>>& records, uint16_t version = 1)
{
    ByteWriter out;
    out.put<uint32_t>(0xC081DA11u).put<uint16_t>(version).put<uint16_t>(0).put<uint32_t>(uint32_t(records.size()));
    out.name("");
    for (const auto& r : records)
        out.bytes(r);
    return out.data();
}

// The flags decide how many strings are read after the base path, so the paths given must match
// them in number and order.
std::vector<uint8_t> hipTrack(uint32_t flags, std::initializer_list<const char*> paths)
{
    ByteWriter t;
    t.name("hip").put<uint32_t>(flags).name("curves/base");
    for (const char* p : paths)
        t.name(p);
    return t.data();
}

} // namespace

// Checks what is kept from the mixed skeleton text and how the nodes are linked and numbered: the
// skeleton is 1 and its first bone 2.
TEST(SkeletonTest, BuildsBonesAndSpritesAndSkipsBrokenElements)
{
    auto skeleton = skeletonFrom(kSkeleton);
    EXPECT_STREQ(skeleton->getName(), "hero");
    EXPECT_EQ(skeleton->getID(), 1);
    EXPECT_EQ(skeleton->getBones().size(), 3u);   // the second "arm" and the nameless bone are skipped
    EXPECT_EQ(skeleton->getSprites().size(), 2u); // the sprite outside a bone is skipped
    Bone* hip = skeleton->getBone("hip");
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(hip->getID(), 2);
    EXPECT_EQ(hip->getSkeleton(), skeleton.get());
    EXPECT_EQ(hip->getParent(), skeleton.get());
    // Children are put in front: reverse file order.
    EXPECT_STREQ(hip->getFirstChild()->getName(), "arm");
    // Bones and sprites are both found through getNode; an unknown name gives null.
    EXPECT_EQ(skeleton->getNode("shoe"), skeleton->getSprite("shoe").get());
    EXPECT_EQ(skeleton->getNode("leg"), skeleton->getBone("leg"));
    EXPECT_EQ(skeleton->getNode("nothing"), nullptr);
    EXPECT_EQ(skeleton->getSprite("shoe")->getParent(), skeleton->getBone("leg"));
}

TEST(SkeletonTest, BoneWorldTransformsComposeThroughTheTree)
{
    auto skeleton = skeletonFrom(kSkeleton);
    skeleton->setLocalPosition2D(Vector2(100, 200));
    Bone* hip = skeleton->getBone("hip");
    EXPECT_NEAR(hip->getLocalAngleZ(), 1.5707963f, 1e-6f); // degrees win over radians
    // The skeleton itself is not turned, so the positions simply add up: (100, 200) + (10, 0).
    const Vector2 hipWorld = hip->getWorldPosition2D();
    EXPECT_NEAR(hipWorld.x, 110.0f, 1e-4f);
    EXPECT_NEAR(hipWorld.y, 200.0f, 1e-4f);
    // The leg's (5, 0) turns with the hip's quarter turn.
    const Vector2 legWorld = skeleton->getBone("leg")->getWorldPosition2D();
    // Turned by 90 degrees, (5, 0) becomes (0, 5), and adding the hip's (110, 200) gives (110,
    // 205).
    EXPECT_NEAR(legWorld.x, 110.0f, 1e-4f);
    EXPECT_NEAR(legWorld.y, 205.0f, 1e-4f);
    EXPECT_NEAR(skeleton->getBone("arm")->getWorldScale2D().x, 2.0f, 1e-6f);
    // Moving the skeleton moves every bone through the lazy world values.
    skeleton->setLocalPosition2D(Vector2(0, 0));
    // The same value was read as 205 above, so a world position kept from before the move would
    // fail here.
    EXPECT_NEAR(skeleton->getBone("leg")->getWorldPosition2D().y, 5.0f, 1e-4f);
}

TEST(SkeletonTest, LayersColourAndScreenSpaceReachTheSprites)
{
    auto skeleton = skeletonFrom(kSkeleton);
    skeleton->setLayer(10);
    // A sprite's own layer is added to the skeleton's: 10 + 2 for the shoe, while the glove has
    // none and stays at 10.
    EXPECT_EQ(skeleton->getSprite("shoe")->getLayer(), 12);
    EXPECT_EQ(skeleton->getSprite("glove")->getLayer(), 10);
    skeleton->setColor(Color(1, 2, 3, 4));
    EXPECT_EQ(skeleton->getSprite("glove")->getColor(), Color(1, 2, 3, 4));
    skeleton->setScreenSpace(true);
    // The repeated call is deliberate: a plain toggle would turn the y scale back to 1.
    skeleton->setScreenSpace(true);
    EXPECT_FLOAT_EQ(skeleton->getLocalScale().y, -1.0f); // flipped once
    EXPECT_TRUE(skeleton->getSprite("shoe")->mScreenSpace);
    EXPECT_TRUE(skeleton->getAnimationManager().mScreenSpace);
}

TEST(SkeletonTest, LoadWithCallbackHandsOverAPlacedSkeletonOrReportsTheMissingFile)
{
    TestSupport::MemoryFileHandler files;
    files.addFile("/Skel/hero.xml", std::string(kSkeleton));
    files.addFile("/Skel/wrong.xml", std::string("<Sprite/>"));
    // Static because the callback captures nothing; each load overwrites it.
    static Skeleton::SkeletonLoadedParameters got;
    auto completion = CreateCallbackPtr([](void* p) { got = *static_cast<Skeleton::SkeletonLoadedParameters*>(p); });

    Skeleton::loadSkeletonWithCallback("/Skel/hero.xml", completion, Vector2(3, 4), 0.5f, Vector2(2, 2), "named");
    ASSERT_NE(got.skel, nullptr);
    // The callback hands over a raw pointer that the test must delete, so it is taken into
    // ownership before the next load overwrites got.
    std::unique_ptr<Skeleton> owned(got.skel);
    EXPECT_EQ(got.result, 1);
    // The name passed in wins over the "hero" in the file.
    EXPECT_STREQ(got.skel->getName(), "named");
    EXPECT_EQ(got.skel->getLocalPosition2D(), Vector2(3, 4));
    EXPECT_FLOAT_EQ(got.skel->getLocalAngleZ(), 0.5f);
    // The entry for a pending load is removed once it has been answered, and after a failed one
    // too, as the last check shows.
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());

    Skeleton::loadSkeletonWithCallback("/Skel/wrong.xml", completion, Vector2(), 0, Vector2(1, 1), "x");
    // The result speaks only of reading the file, which worked; that the root element is wrong
    // shows in the null skeleton, so a caller has to check both.
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.skel, nullptr);
    Skeleton::loadSkeletonWithCallback("/Skel/missing.xml", completion, Vector2(), 0, Vector2(1, 1), "x");
    EXPECT_EQ(got.result, 3);
    EXPECT_EQ(got.skel, nullptr);
    EXPECT_TRUE(Skeleton::mCallbackMap.empty());
}

// Gives each test a fresh skeleton with no animations and two ways in: files through the memory
// handler, or bytes passed straight to the binary loader.
class SkeletonAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override { mSkeleton = skeletonFrom(kSkeleton); }
    SkeletonAnimationManager& manager() { return mSkeleton->getAnimationManager(); }
    bool load(const std::vector<uint8_t>& bytes)
    {
        return manager().loadAnimationBinFromMemory(bytes.data(), bytes.size());
    }

    // Declared before the skeleton, so the handler is still registered while the skeleton is
    // destroyed.
    TestSupport::MemoryFileHandler mFiles;
    std::unique_ptr<Skeleton> mSkeleton;
};

TEST_F(SkeletonAnimationTest, XmlAnimationsLoadWholeOrFilteredThroughATypedFilter)
{
    mFiles.addFile("/Anim/hero.ani", std::string(R"(<Animations>
      <Animation name="walk" fps="30" forceFPS="false">
        <NodeAnimationTrack node="hip"/>
        <NodeAnimationTrack node="ghost"/>
        <SpriteAnimationTrack sprite="shoe"><SpriteAnimationEvent time="0.5" animationName="step" loops="1" singleFrame="0"/></SpriteAnimationTrack>
        <SpriteAnimationTrack sprite="nobody"/>
      </Animation>
      <Animation name="run" fps="30" forceFPS="1"/>
    </Animations>)"));
    testing::internal::CaptureStderr();
    // Leaving the filter out loads everything, unlike the empty filter used at the end.
    manager().loadAnimationsFromXml("/Anim/hero.ani", AnimationManager::ALB_REPLACE);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager().getAnimationCount(), 2u);
    ASSERT_NE(manager().getAnimation("walk"), nullptr);
    // The length comes from the sprite event at 0.5, so the good tracks of the animation were
    // kept.
    EXPECT_FLOAT_EQ(manager().getAnimation("walk")->getLength(), 0.5f);
    // The bone the skeleton lacks costs its track alone: an error, not a fatal one.
    EXPECT_NE(log.find("ERROR:Bone [ghost] does not exists in skeleton for animation [walk]"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;

    // Replacing clears what was loaded before, which is why walk is gone and the count is 1.
    manager().loadAnimationsFromXml("/Anim/hero.ani", AnimationManager::ALB_REPLACE, {"run"});
    EXPECT_EQ(manager().getAnimationCount(), 1u);
    EXPECT_NE(manager().getAnimation("run"), nullptr);
    // An empty filter loads no XML animation.
    manager().loadAnimationsFromXml("/Anim/hero.ani", AnimationManager::ALB_REPLACE, {});
    EXPECT_EQ(manager().getAnimationCount(), 0u);
}

// Calls the completion function directly, so that user data of the wrong kind can be put under the
// filter's key.
TEST_F(SkeletonAnimationTest, AForgedFilterPointerIsIgnored)
{
    mFiles.addFile("/Anim/hero.ani", std::string(R"(<Animations><Animation name="a" fps="1"/></Animations>)"));
    std::set<std::string> other{"zzz"};
    PropertyList forged;
    forged.setValueForKey(SkeletonAnimationManager::ANIMATION_LIST_POINTER_KEY,
                          Property(static_cast<const void*>(&other)));
    ReadFileCallbackParameters read;
    read.result = ResultCode_Success;
    const std::string text = R"(<Animations><Animation name="a" fps="1"/></Animations>)";
    read.length = uint32_t(text.size());
    // Made with new[], as the buffers of the memory file handler are.
    read.buffer = new unsigned char[text.size()];
    std::memcpy(read.buffer, text.data(), text.size());
    read.userData = &forged;
    manager()._animationsHaveLoaded(&read);
    // The set names only "zzz", so using it as a filter would have given a count of 0.
    EXPECT_EQ(manager().getAnimationCount(), 1u); // loaded unfiltered; the foreign set was never touched
}

TEST_F(SkeletonAnimationTest, SmallestSetAndOtherVersionsLoadNothing)
{
    const auto smallest = set({});
    // 12 bytes of fixed fields plus an empty name of 5 bytes, a count and its zero.
    EXPECT_EQ(smallest.size(), 17u);
    EXPECT_TRUE(load(smallest));
    EXPECT_EQ(manager().getAnimationCount(), 0u);
    // A set of another version is accepted but not read, so a result of true does not mean that
    // something was loaded.
    EXPECT_TRUE(load(set({record("walk", {}, 0)}, 2)));
    EXPECT_EQ(manager().getAnimationCount(), 0u);
}

TEST_F(SkeletonAnimationTest, RecordsLoadWithTheirTracks)
{
    ByteWriter sprite;
    sprite.name("shoe").put<uint32_t>(1).name("step").put<float>(0.0f).put<float>(2.0f).put<uint16_t>(0).put<uint16_t>(
        1);
    // 0x40 | 0x80 carries one angle string, not two; then a skew string.
    EXPECT_TRUE(load(set({record("walk", hipTrack(0x40 | 0x80 | 0x2000, {"angle", "skew"}), 1, sprite.data(), 1),
                          record("idle", {}, 0)})));
    EXPECT_EQ(manager().getAnimationCount(), 2u);
    ASSERT_NE(manager().getAnimation("walk"), nullptr);
    // Matches the 2.0 among the sprite event's values.
    EXPECT_FLOAT_EQ(manager().getAnimation("walk")->getLength(), 2.0f);
}

TEST_F(SkeletonAnimationTest, FilteredLoadsSkipRecordsBySizeAndTheFilterIsClearedAfterwards)
{
    // walk stands first, so reaching idle means jumping over a record by its size field.
    mFiles.addFile("/Anim/hero.bin", set({record("walk", hipTrack(0x1, {"x"}), 1), record("idle", {}, 0)}));
    manager().loadAnimationsFromBin("/Anim/hero.bin", AnimationManager::ALB_REPLACE, {"idle"});
    EXPECT_EQ(manager().getAnimationCount(), 1u);
    EXPECT_NE(manager().getAnimation("idle"), nullptr);
    // The filter is static and therefore shared; names left in it would narrow the next load.
    EXPECT_TRUE(SkeletonAnimationManager::tempAnimationsToLoad.empty());
    manager().loadAnimationsFromBin("/Anim/hero.bin", AnimationManager::ALB_REPLACE, {"nothing"});
    // Replacing empties the manager even when the filter matches nothing.
    EXPECT_EQ(manager().getAnimationCount(), 0u);
    manager().loadAnimationsFromBin("/Anim/hero.bin", AnimationManager::ALB_ADD);
    EXPECT_EQ(manager().getAnimationCount(), 2u);
}

// Each case alters one thing in a valid set, and the set must then be refused as a whole.
TEST_F(SkeletonAnimationTest, LyingSetsAreRejectedWhole)
{
    // The order matters for the offsets below: idle fills 29 bytes from offset 17, and walk starts
    // at 46.
    const auto good = set({record("idle", {}, 0), record("walk", hipTrack(0x1, {"x"}), 1)});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Ten bytes end in the middle of the record count.
    cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"truncated record", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    auto extra = good;
    extra.push_back(0);
    cases.push_back({"bytes after the last record", extra});
    auto count = good;
    // The low byte of the record count at offset 8; it now claims three records where there are
    // two.
    count[8] = 3;
    cases.push_back({"record count too high", count});
    auto magic = good;
    magic[0] ^= 1;
    cases.push_back({"bad magic", magic});
    auto size = good;
    // Past the 17 header bytes, the name's count and "idle" with its zero lies offset 26, where
    // the size changes from 29 to 30.
    size[17 + 4 + 5] += 1; // the first record's size field
    cases.push_back({"record size that lies", size});
    auto tracks = good;
    // From the second record's start at 46, skip the name (9), size, fps and forceFPS to reach
    // offset 67, where the count of 1 becomes 255.
    tracks[17 + 29 + 9 + 4 + 4 + 4] = 0xFF; // the second record's node track count
    cases.push_back({"node track count that lies", tracks});
    auto zero = set({record("idle", {}, 0)});
    // A counted string includes its terminating zero, so the smallest valid count is 1.
    zero[12] = 0; // curve path with a count of 0
    cases.push_back({"empty string field", zero});
    for (const Case& c : cases)
    {
        EXPECT_FALSE(load(c.bytes)) << c.what;
        // The undamaged idle record comes first in many of these sets, and it must not be kept
        // either.
        EXPECT_EQ(manager().getAnimationCount(), 0u) << c.what;
    }
    // Shows that the refusals came from the changes and not from the set they were based on.
    EXPECT_TRUE(load(good));
    EXPECT_EQ(manager().getAnimationCount(), 2u);
}

TEST_F(SkeletonAnimationTest, ARecordNamingAMissingBoneIsSkippedAlone)
{
    ByteWriter ghost;
    // Flags of 0 mean that no curve strings follow the base path.
    ghost.name("ghost").put<uint32_t>(0).name("");
    // The data is well formed, so the load succeeds and only this record is lost. In the XML files
    // a missing bone costs just its track and the animation stays.
    EXPECT_TRUE(load(set({record("bad", ghost.data(), 1), record("idle", {}, 0)})));
    EXPECT_EQ(manager().getAnimationCount(), 1u);
    EXPECT_NE(manager().getAnimation("idle"), nullptr);
}

TEST_F(SkeletonAnimationTest, SkeletonFileLoadsItsAnimationSetByExtension)
{
    mFiles.addFile("/Anim/a.ANI", set({record("idle", {}, 0)}));
    mFiles.addFile("/Skel/s.xml", std::string(R"(<Skeleton animations="/Anim/a.ANI"><Bone name="hip"/></Skeleton>)"));
    Skeleton skeleton("s", 1);
    // The animations attribute brings in the set during this same call, so bone and animation can
    // be checked right after it.
    skeleton.loadFromXMLFile("/Skel/s.xml");
    EXPECT_NE(skeleton.getBone("hip"), nullptr);
    EXPECT_NE(skeleton.getAnimationManager().getAnimation("idle"), nullptr); // ".ANI" is read as binary
}

// The fuzz target's seeds are valid sets (so the fuzzer starts from files that load).
TEST_F(SkeletonAnimationTest, FuzzSeedsAreValidSets)
{
    // From the tests' data folder (an absolute path), not __FILE__: a compiler launcher may hand the
    // compiler a relative source path (ccache with CCACHE_BASEDIR does).
    const std::string dir = DADEZ_TEST_DATA_DIR "/../../fuzz/corpus/fuzz_animation_set/";
    for (const char* seed : {"empty.bin", "walk.bin", "two.bin", "v2.bin"})
    {
        uint32_t size = 0;
        // The caller owns the returned array and frees it with delete[] at the end of each round.
        unsigned char* bytes = FileManager::openReadFile(dir + seed, size);
        ASSERT_NE(bytes, nullptr) << seed;
        EXPECT_TRUE(manager().loadAnimationBinFromMemory(bytes, size)) << seed;
        delete[] bytes;
    }
}
