/*
 * Builds curve files and binary collections in memory, loads them through the shared CurveManager
 * and checks what is cached, what the callbacks report and how often a file is read. The builders
 * stack up: a curve record goes into a flat version 2 file or into nested version 3 folders, and
 * broken files are valid ones with a byte changed or added. The fixture does not empty the
 * manager's cache, so tests use curve names of their own, and checks on the cache size compare it
 * with an earlier count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Animation/CurveManager.h"
#include "MemoryFileHandler.h"

using namespace Orvel;
using TestSupport::ByteWriter;

namespace
{

// Collects results in call order. In these tests a curve result of 1 means the curve was delivered
// and 3 that its file could not be found.
struct LoadRecorder
{
    std::vector<int> curveResults;
    std::vector<bool> collectionResults;
    void _curveLoaded(void* data) { curveResults.push_back(static_cast<CurveLoadedParameters*>(data)->result); }
    void _collectionLoaded(void* data)
    {
        collectionResults.push_back(static_cast<CollectionLoadedParameters*>(data)->loaded);
    }
};

// The record bytes of a two-key linear curve from 0 to `top` over one second.
std::vector<uint8_t> rampRecord(float top, uint32_t flags, CompressionRecord positions, CompressionRecord values)
{
    LinearCurve curve;
    curve.addCurveKey(CurveKey(0.0f, 0.0f));
    curve.addCurveKey(CurveKey(1.0f, top));
    curve.computeTangents();
    // The size must be asked for with the same flags as the write below, because the flags decide
    // how many bytes each key takes.
    std::vector<uint8_t> bytes(curve.getWriteSize(flags));
    curve.writeToBuffer(bytes.data(), flags, positions, values);
    return bytes;
}

// Compressed codes are spread over these ranges and clamp at the ends, so a ramp's top must lie
// within -10 to 10 and its keys within 0 to 1. With one-byte codes a value step is 20 / 254, about
// 0.079.
const CompressionRecord kPositions{0.0f, 1.0f};
const CompressionRecord kValues{-10.0f, 10.0f};

// A version-2 collection with one-byte codes.
std::vector<uint8_t> version2(const std::vector<std::pair<std::string, float>>& curves)
{
    ByteWriter file;
    // The header takes 32 bytes: three words, the flags at byte 12 and four floats from byte 16.
    // The invalid-file test changes bytes by these offsets, so a change of layout here must be
    // followed there.
    file.put<uint32_t>(0xC081EC55u).put<uint32_t>(2).put<uint32_t>(static_cast<uint32_t>(curves.size()));
    file.put<uint32_t>(CCF_1_Byte_Compression);
    // The file stores the value range before the position range, the reverse of the argument order
    // used when writing a record.
    file.put(kValues.min).put(kValues.max).put(kPositions.min).put(kPositions.max);
    for (const auto& [name, top] : curves)
    {
        file.name(name).put<uint8_t>(CT_LINEAR).put<uint8_t>(1);
        file.bytes(rampRecord(top, CCF_1_Byte_Compression, kPositions, kValues));
    }
    return file.data();
}

// A version-3 folder: name, subtree size (patched), curve and folder counts, curves, folders.
void folder(ByteWriter& file, const std::string& name, const std::vector<std::pair<std::string, float>>& curves,
            const std::vector<std::function<void(ByteWriter&)>>& subfolders)
{
    // Taken before the name is written, so that the size covers the folder's name and counts as
    // well as its contents.
    const size_t start = file.size();
    file.name(name);
    const size_t sizeAt = file.size();
    // The zero holds the place of the subtree size, which is unknown until the curves and
    // subfolders have been written. Nested folders fill in their own sizes first.
    file.put<uint32_t>(0).put<uint32_t>(static_cast<uint32_t>(curves.size()));
    file.put<uint32_t>(static_cast<uint32_t>(subfolders.size()));
    for (const auto& [curveName, top] : curves)
    {
        file.name(curveName).put<uint8_t>(CT_LINEAR).put<uint8_t>(0);
        file.bytes(rampRecord(top, 0, kPositions, kValues));
    }
    for (const auto& sub : subfolders)
        sub(file);
    file.patch32(sizeAt, static_cast<uint32_t>(file.size() - start));
}

// R holds A and D, A holds B, and the curves sit in B and D, giving the paths R/A/B/c and R/D/e. R
// and A have no curves of their own, so a filter for B has to look through folders it does not
// name.
std::vector<uint8_t> version3Tree()
{
    ByteWriter file;
    file.put<uint32_t>(0xC081EC55u).put<uint32_t>(3).put<uint32_t>(0).put<uint32_t>(0).put<uint32_t>(0);
    folder(file, "R", {},
           {[](ByteWriter& f) { folder(f, "A", {}, {[](ByteWriter& g) {
                                           folder(g, "B", {{"c", 3.0f}}, {});
                                       }}); },
            [](ByteWriter& f) {
                folder(f, "D", {{"e", 5.0f}}, {});
            }});
    return file.data();
}

class CurveManagerTest : public ::testing::Test
{
protected:
    // The callback points into the recorder of this fixture, so a load has to report before the
    // test ends.
    SharedPtr<Callback> curveCallback() { return CreateMemberCallbackPtr(recorder, &LoadRecorder::_curveLoaded); }
    SharedPtr<Callback> collectionCallback()
    {
        return CreateMemberCallbackPtr(recorder, &LoadRecorder::_collectionLoaded);
    }

    TestSupport::MemoryFileHandler files;
    LoadRecorder recorder;
    // This is the manager shared by the whole program and not one made for the test, so curves
    // loaded by an earlier test may still be in it.
    CurveManager* manager = CurveManager::getManager();
};

} // namespace

TEST_F(CurveManagerTest, CurveFilesAreReadOnceAndShared)
{
    files.addFile("/curves/once.xml", R"(<Curve type="linear"><Keys><Key position="0" value="1"/>
        <Key position="1" value="3"/></Keys></Curve>)");
    SharedPtr<Curve> first;
    SharedPtr<Curve> second;
    manager->getCurve(first, "/curves/once.xml", curveCallback());
    manager->getCurve(second, "/curves/once.xml", curveCallback());
    EXPECT_EQ(files.readsOf("/curves/once.xml"), 1);
    ASSERT_TRUE(first);
    // Both requests receive the same object, so a change made through one pointer would be seen
    // through the other. The callback still runs for the request served from the cache.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_FLOAT_EQ(first->evaluate(0.5f), 2.0f);
    EXPECT_EQ(recorder.curveResults, (std::vector<int>{1, 1}));
}

// A missing file fails every request while it is missing (never a cached success with no curve),
// and loads once it appears, as content mounted or downloaded later does.
TEST_F(CurveManagerTest, MissingCurveFileFailsUntilItAppears)
{
    SharedPtr<Curve> curve;
    manager->getCurve(curve, "/curves/missing.xml", curveCallback());
    EXPECT_FALSE(curve);
    SharedPtr<Curve> again;
    manager->getCurve(again, "/curves/missing.xml", curveCallback());
    EXPECT_FALSE(again);
    // Shows that a failed load leaves no entry behind, which is what lets the later request try
    // the file again.
    EXPECT_FALSE(manager->hasCurve("/curves/missing.xml"));
    EXPECT_EQ(recorder.curveResults, (std::vector<int>{3, 3}));

    files.addFile("/curves/missing.xml", R"(<Curve type="linear"><Keys><Key position="0" value="2"/>
        <Key position="1" value="4"/></Keys></Curve>)");
    SharedPtr<Curve> found;
    manager->getCurve(found, "/curves/missing.xml", curveCallback());
    ASSERT_TRUE(found);
    EXPECT_FLOAT_EQ(found->evaluate(0.5f), 3.0f);
    EXPECT_EQ(recorder.curveResults, (std::vector<int>{3, 3, 1}));
}

TEST_F(CurveManagerTest, Version2FilterKeepsOnlyNamedFolders)
{
    files.addFile("/curves/v2.bin", version2({{"A/x", 4.0f}, {"B/y", 6.0f}}));
    // Version 2 has no folder records, so the filter works on the folder part of each curve's
    // name: A/x is kept and B/y is not.
    manager->loadCurveCollection("/curves/v2.bin", collectionCallback(), {"A"});
    EXPECT_EQ(recorder.collectionResults, std::vector<bool>{true});
    EXPECT_TRUE(manager->hasCurve("A/x"));
    EXPECT_FALSE(manager->hasCurve("B/y"));

    // A curve entered by a collection is served without reading a file.
    SharedPtr<Curve> curve;
    manager->getCurve(curve, "A/x", curveCallback());
    ASSERT_TRUE(curve);
    // One-byte codes are coarse: 4 lies 177.8 steps above -10, and the nearest step, 178, reads
    // back as about 4.016.
    EXPECT_NEAR(curve->evaluate(1.0f), 4.0f, 0.05f);
    EXPECT_EQ(files.readsOf("A/x"), 0);

    // Unloading takes the curve out of the cache even though the test still holds a pointer to it.
    manager->unloadCurveCollection("/curves/v2.bin");
    EXPECT_FALSE(manager->hasCurve("A/x"));
}

TEST_F(CurveManagerTest, Version3FolderPathsAndSkippedFolders)
{
    files.addFile("/curves/v3.bin", version3Tree());
    manager->loadCurveCollection("/curves/v3.bin", collectionCallback());
    EXPECT_TRUE(manager->hasCurve("R/A/B/c"));
    EXPECT_TRUE(manager->hasCurve("R/D/e"));
    // The first load must be cleared away, or R/D/e would still be cached when the filtered load
    // is checked.
    manager->unloadCurveCollection("/curves/v3.bin");
    EXPECT_FALSE(manager->hasCurve("R/D/e"));

    // Filtered to "B": folder D (with curves) is skipped by its subtree size.
    manager->loadCurveCollection("/curves/v3.bin", collectionCallback(), {"B"});
    EXPECT_TRUE(manager->hasCurve("R/A/B/c"));
    EXPECT_FALSE(manager->hasCurve("R/D/e"));
    manager->unloadCurveCollection("/curves/v3.bin");
    EXPECT_EQ(recorder.collectionResults, (std::vector<bool>{true, true}));
}

TEST_F(CurveManagerTest, InvalidCollectionsAreRejectedWhole)
{
    // Each broken file starts from one that would load and differs in one respect, so a rejection
    // can be put down to that fault.
    std::vector<uint8_t> wrongMagic = version2({{"M/x", 1.0f}});
    wrongMagic[0] = 0x00;
    std::vector<uint8_t> countTooLarge = version2({{"L/x", 1.0f}, {"L/y", 2.0f}});
    countTooLarge[8] = 3; // three curves claimed, two present
    std::vector<uint8_t> leftOver = version2({{"T/x", 1.0f}});
    // A single byte after the last curve is enough to refuse the file.
    leftOver.push_back(0);
    std::vector<uint8_t> nameTooLong = version2({{"N/x", 1.0f}});
    // This claims far more bytes than the rest of the file holds, so the reader must check the
    // count before it takes the name.
    nameTooLong[32] = 0xF0; // the first name's byte count
    std::vector<uint8_t> badVersion = version2({{"V/x", 1.0f}});
    badVersion[4] = 9;
    ByteWriter duplicateIDs;
    duplicateIDs.put<uint32_t>(0xC081EC55u).put<uint32_t>(2).put<uint32_t>(0);
    duplicateIDs.put<uint32_t>(CCF_Skeletal_Animation_Collection).put<uint32_t>(2);
    // Two entries follow, each an ID byte and two floats, and both carry the ID 1.
    duplicateIDs.put<uint8_t>(1).put(0.0f).put(1.0f).put<uint8_t>(1).put(0.0f).put(1.0f);

    const std::vector<std::pair<std::string, std::vector<uint8_t>>> broken = {
        {"/bad/magic.bin", wrongMagic}, {"/bad/count.bin", countTooLarge}, {"/bad/leftover.bin", leftOver},
        {"/bad/name.bin", nameTooLong}, {"/bad/version.bin", badVersion},  {"/bad/ids.bin", duplicateIDs.data()},
        {"/bad/empty.bin", {}},
    };
    // Earlier tests may have left curves behind, so the check compares counts instead of expecting
    // zero.
    const size_t before = manager->getCachedCurveCount();
    for (const auto& [path, bytes] : broken)
    {
        files.addFile(path, bytes);
        manager->loadCurveCollection(path, collectionCallback());
    }
    manager->loadCurveCollection("/bad/not-there.bin", collectionCallback());
    // The extra entry is for the path that was never added: it must report failure through the
    // callback too.
    EXPECT_EQ(recorder.collectionResults, std::vector<bool>(broken.size() + 1, false));
    EXPECT_EQ(manager->getCachedCurveCount(), before);
    // These curves are complete and come before the point where their files go wrong, so they
    // would show up if curves were cached while reading instead of after the whole file has
    // passed.
    EXPECT_FALSE(manager->hasCurve("L/x"));
    EXPECT_FALSE(manager->hasCurve("T/x"));

    // Unloading a collection that was never read, or whose read failed, changes nothing.
    manager->unloadCurveCollection("/bad/count.bin");
    manager->unloadCurveCollection("/never/read.bin");
    EXPECT_EQ(manager->getCachedCurveCount(), before);
}

TEST_F(CurveManagerTest, EmptyAndOneCurves)
{
    // These are the neutral values for a channel without a curve: 0 for offsets and angles, 1 for
    // scales.
    EXPECT_EQ(CurveManager::EmptyCurve->evaluate(3.0f), 0.0f);
    EXPECT_EQ(CurveManager::OneCurve->evaluate(-3.0f), 1.0f);
}

// The fuzz target's seeds are valid collections (so the fuzzer starts from files that load).
TEST_F(CurveManagerTest, FuzzSeedsAreValidCollections)
{
    // From the tests' data folder (an absolute path), not __FILE__: a compiler launcher may hand the
    // compiler a relative source path (ccache with CCACHE_BASEDIR does).
    const std::string dir = DADEZ_TEST_DATA_DIR "/../../fuzz/corpus/fuzz_curve_collection/";
    for (const char* seed : {"v1.bin", "v1_tweened.bin", "v2_one_byte.bin", "v2_records.bin", "v3_tree.bin"})
    {
        uint32_t size = 0;
        unsigned char* bytes = FileManager::openReadFile(dir + seed, size);
        ASSERT_NE(bytes, nullptr) << seed;
        // The seed's name serves as the collection's name, and unloading needs the same one. A
        // failed check does not leave the loop, so the buffer is still freed.
        EXPECT_TRUE(manager->loadCurveCollectionFromMemory(seed, bytes, size, {})) << seed;
        manager->unloadCurveCollection(seed);
        delete[] bytes;
    }
}
