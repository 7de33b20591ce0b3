/*
 * Exercises the process-wide FileManager end to end: the names tried for a device, the order of
 * handlers, files served from a directory or a zip archive, and paths that are refused. A test
 * describes a device, registers handlers or mounts a temporary tree, then reads; the manager asks
 * its handlers in turn and reports through a callback that fills a ReadResult. Manager and
 * platform description are singletons shared between tests, so the fixture takes out its handlers
 * and base path and resets the device after each test. Device and file mapping must be set up
 * before the read that depends on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "IO/FH_ZipFileSystem.h"
#include "IO/FileHelper.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "Utilities/PlatformManager.h"

using namespace Orvel;
using FilesTest::TempDir;

namespace
{

// A handler that serves nothing and remembers every name it was asked for.
class RecordingHandler : public FileHandler
{
public:
    // The name is noted before _readFail, so the log stays in asking order even if the manager
    // makes its next request from within that call. Naming itself as the failed handler lets the
    // manager go on to the next name or handler.
    void readFile(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData) override
    {
        mAsked.push_back(name);
        if (mOrder)
            mOrder->push_back(mLabel);
        FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
    }
    void fileExists(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData) override
    {
        mAsked.push_back(name);
        FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }
    const char* getName() const override { return "RECORDING"; }

    std::vector<std::string> mAsked;
    // Optional log shared by several handlers: mAsked tells what one handler was asked, this tells
    // which handler was asked first. Null turns it off, and fileExists does not write to it.
    std::vector<std::string>* mOrder = nullptr;
    std::string mLabel;
};

// Collects a callback's answer into plain values that a test can compare afterwards. Both
// callbacks fill the same struct; an existence check leaves result, data and userData at their
// defaults.
struct ReadResult
{
    // Counts the answers, because the other fields alone cannot tell no answer (0) from one (1) or
    // a repeated one (2).
    int calls = 0;
    int result = 0;
    std::string path;
    std::string data;
    std::string fullPath;
    std::string handlerName;
    const PropertyList* userData = nullptr;
    bool exists = false;

    // The receiver owns the buffer, so the bytes are copied out before delete[] releases them; a
    // null buffer gives no data and is fine for delete[]. Building the string from pointer and
    // length keeps zero bytes inside the data.
    void _onRead(void* parameters)
    {
        auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
        ++calls;
        result = read->result;
        path = read->path;
        data = read->buffer ? std::string(reinterpret_cast<char*>(read->buffer), read->length) : "";
        fullPath = read->fullPath;
        handlerName = read->handlerName;
        userData = read->userData;
        delete[] read->buffer;
    }
    void _onExists(void* parameters)
    {
        auto* check = static_cast<FileExistsCallbackParameters*>(parameters);
        ++calls;
        exists = check->exists;
        path = check->path;
        fullPath = check->fullPath;
        handlerName = check->handlerName;
    }
};

class FileManagerTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so mTree still has its directory while its path is
    // unmounted. A handler passed to add twice stands in mAdded twice and is removed twice. The
    // flags end at 0, the state from which a following test without its own device starts.
    void TearDown() override
    {
        for (FileHandler* handler : mAdded)
            mManager->removeFileHandler(handler);
        mManager->mDefaultHandler->removeBasePath(mTree.path());
        describeDevice(2048, PlatformManager::DT_PHONE, false);
    }

    // Sets the platform fields by hand, then has the manager rebuild its tags from them. For
    // example, 4096 with DT_TABLET makes reads try -TabHD, -Tab and -HD, while 2048 with DT_PHONE
    // leaves just the plain name. Passing false for filled keeps the size and type but clears the
    // flags.
    void describeDevice(int textureSize, int deviceType, bool filled = true)
    {
        PlatformManager* platform = PlatformManager::getInstancePtr();
        platform->resetToDefaults();
        platform->mMaxTextureSize = textureSize;
        platform->mDeviceType = deviceType;
        platform->mPlatformFlags = filled ? textureSize | deviceType | 1 | 64 : 0;
        mManager->updatePlatformTags();
    }

    // Tests register through this rather than on the manager directly, since TearDown removes what
    // mAdded lists and a handler left behind would be asked in later tests.
    void add(int priority, FileHandler* handler)
    {
        mManager->addFileHandler(priority, handler);
        mAdded.push_back(handler);
    }

    // Turns {"Data/a.xml"} into the manifest text "Data/a.xml\r\n", so the mapper has to cope with
    // the carriage return. The mapper learns which files exist and the default handler learns
    // where they lie; a content path is served once both are in place.
    void mountTree(const std::vector<std::string>& manifestLines)
    {
        std::string manifest;
        for (const std::string& line : manifestLines)
            manifest += line + "\r\n";
        FilesTest::writeFile(mTree / "fileManifest.txt", manifest);
        mManager->mFileMapper.addFilesFromManifest(mTree.path(), "fileManifest.txt");
        mManager->mDefaultHandler->addBasePath(mTree.path(), 50);
    }

    // The callback writes into a local, which works because the answer arrives before readFile
    // returns. If none arrives, the untouched defaults come back with calls at 0.
    ReadResult read(const std::string& path, PlatformPolicy policy = PP_TRY_PLATFORM_VARIANTS)
    {
        ReadResult result;
        mManager->readFile(path, CreateMemberCallbackPtr(result, &ReadResult::_onRead), mUserData, policy);
        return result;
    }

    ReadResult exists(const std::string& path)
    {
        ReadResult result;
        mManager->fileExists(path, CreateMemberCallbackPtr(result, &ReadResult::_onExists), mUserData);
        return result;
    }

    FileManager* mManager = FileManager::getInstancePtr();
    std::vector<FileHandler*> mAdded;
    TempDir mTree;
    // The callback has to bring back the address of this very object, so it must outlive the
    // request.
    PropertyList mUserData;
};

using Names = std::vector<std::string>;

// Both handlers fail each name, so each one sees the full list, from the most specific tag down to
// the plain name. Once nobody is left to ask, the manager itself answers a single time, as
// NOT_FOUND and with the path as requested.
TEST_F(FileManagerTest, EveryVariantInOneHandlerBeforeTheNext)
{
    describeDevice(4096, PlatformManager::DT_TABLET);
    RecordingHandler first;
    RecordingHandler second;
    add(10, &first);
    add(20, &second);
    mUserData.setValueForKey("k", Property(7));

    // A name no content folder holds, so that no default handler of the test program answers it.
    const ReadResult result = read("/Dadez/Textures/probe.png");
    const Names expected = {"/Dadez/Textures/probe-TabHD.png", "/Dadez/Textures/probe-Tab.png",
                            "/Dadez/Textures/probe-HD.png", "/Dadez/Textures/probe.png"};
    EXPECT_EQ(first.mAsked, expected);
    EXPECT_EQ(second.mAsked, expected);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.result, ResultCode_ErrorFileNotFound);
    EXPECT_EQ(result.path, "/Dadez/Textures/probe.png");
    EXPECT_EQ(result.fullPath, "/Dadez/Textures/probe.png");
    EXPECT_EQ(result.handlerName, "NOT_FOUND");
    EXPECT_EQ(result.userData, &mUserData);
}

// For a .wav the handler at priority 10 is asked for the plain name alone, even on a device with
// tags. The one at 20 still gets all four names.
TEST_F(FileManagerTest, WavIsPlainInTheFirstHandlerOnly)
{
    describeDevice(4096, PlatformManager::DT_TABLET);
    RecordingHandler first;
    RecordingHandler second;
    add(10, &first);
    add(20, &second);
    read("/Dadez/Audio/a.wav");
    EXPECT_EQ(first.mAsked, Names{"/Dadez/Audio/a.wav"});
    EXPECT_EQ(
        second.mAsked,
        (Names{"/Dadez/Audio/a-TabHD.wav", "/Dadez/Audio/a-Tab.wav", "/Dadez/Audio/a-HD.wav", "/Dadez/Audio/a.wav"}));
}

// Two separate ways lead to the plain name alone: the policy, on a device that has tags, and a
// device without tags, under the default policy.
TEST_F(FileManagerTest, PolicyAndDeviceDecideTheNamesTried)
{
    describeDevice(4096, PlatformManager::DT_TABLET);
    RecordingHandler first;
    RecordingHandler second;
    add(10, &first);
    add(20, &second);
    read("/x.png", PP_PLAIN_NAME_ONLY);
    EXPECT_EQ(first.mAsked, Names{"/x.png"});
    EXPECT_EQ(second.mAsked, Names{"/x.png"});

    // The log grows across reads, so the name from the first half must go before the next
    // comparison.
    first.mAsked.clear();
    describeDevice(2048, PlatformManager::DT_PHONE);
    read("/x.png");
    EXPECT_EQ(first.mAsked, Names{"/x.png"});
}

// The handler labelled second is registered first, so sorting by label or by declaration would
// fail. A label is pushed for each name asked, so two entries also show that each handler got a
// single name.
TEST_F(FileManagerTest, EqualPrioritiesGoInRegistrationOrder)
{
    std::vector<std::string> order;
    RecordingHandler first;
    RecordingHandler second;
    first.mOrder = &order;
    first.mLabel = "first";
    second.mOrder = &order;
    second.mLabel = "second";
    add(5, &second);
    add(5, &first);
    read("/y.txt");
    EXPECT_EQ(order, (Names{"second", "first"}));
}

TEST_F(FileManagerTest, TheManifestDecidesWhatTheDirectoryHandlerServes)
{
    FilesTest::writeFile(mTree / "Data/a.xml", "<a/>");
    FilesTest::writeFile(mTree / "Data/unlisted.xml", "<u/>");
    mountTree({"Data/a.xml"});

    ReadResult listed = read("/Data/a.xml");
    EXPECT_EQ(listed.result, ResultCode_Success);
    EXPECT_EQ(listed.data, "<a/>");
    EXPECT_EQ(listed.handlerName, "FILE_SYSTEM");
    // The full path is the base path joined with the content path, here the file's real place on
    // disk.
    EXPECT_EQ(listed.fullPath, mTree / "Data/a.xml");

    // On disk but in no manifest: not found by content path, read by its absolute path.
    EXPECT_EQ(read("/Data/unlisted.xml").result, ResultCode_ErrorFileNotFound);
    ReadResult absolute = read(mTree / "Data/unlisted.xml");
    EXPECT_EQ(absolute.result, ResultCode_Success);
    EXPECT_EQ(absolute.data, "<u/>");

    // Without the leading "/": readFile joins with one "/", fileExists does not.
    EXPECT_EQ(read("Data/a.xml").result, ResultCode_Success);
    EXPECT_TRUE(exists("/Data/a.xml").exists);
    EXPECT_EQ(exists("/Data/a.xml").fullPath, mTree / "Data/a.xml");
    ReadResult noSlash = exists("Data/a.xml");
    EXPECT_FALSE(noSlash.exists);
    EXPECT_EQ(noSlash.handlerName, "NOT_FOUND");
}

// A base path alone does not make its files known: the same read fails before updateFileMapper
// scans the directory and succeeds after it.
TEST_F(FileManagerTest, ScanningAddsDownloadedFiles)
{
    FilesTest::writeFile(mTree / "DRAV/level.xml", "L");
    mManager->mDefaultHandler->addBasePath(mTree.path(), 1);
    EXPECT_EQ(read("/DRAV/level.xml").result, ResultCode_ErrorFileNotFound);
    mManager->updateFileMapper();
    EXPECT_TRUE(mManager->fileExistsInFileMappedCache(mTree / "DRAV/level.xml"));
    EXPECT_EQ(read("/DRAV/level.xml").data, "L");
    EXPECT_EQ(mManager->mFileMapper.getFilenamesAtPath(mTree / "DRAV", false), Names{"level.xml"});
    EXPECT_TRUE(mManager->mFileMapper.getFilenamesAtPath(mTree / "nothing", true).empty());

    // A manifest that does not exist adds nothing and leaves the known files in place, so the
    // level can still be read.
    const size_t known = mManager->mFileMapper.size();
    mManager->mFileMapper.addFilesFromManifest(mTree.path(), "noManifest.txt");
    EXPECT_EQ(mManager->mFileMapper.size(), known);
    EXPECT_EQ(read(std::string("/DRAV/level.xml")).result, FileManager::ResultCode_Success);
}

// With 4096 on a phone, -HD is tried ahead of the plain name and wins. The callback reports the
// tagged name, so a caller that needs the name it asked for has to strip the tag.
TEST_F(FileManagerTest, TheDeviceVariantWinsAndReportsItsTaggedName)
{
    describeDevice(4096, PlatformManager::DT_PHONE);
    FilesTest::writeFile(mTree / "Textures/bg.png", "plain");
    FilesTest::writeFile(mTree / "Textures/bg-HD.png", "hd");
    mountTree({"Textures/bg.png", "Textures/bg-HD.png"});
    const ReadResult result = read("/Textures/bg.png");
    EXPECT_EQ(result.data, "hd");
    EXPECT_EQ(result.path, "/Textures/bg-HD.png");
    EXPECT_EQ(PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(result.path), "/Textures/bg.png");
    EXPECT_EQ(read("/Textures/bg.png", PP_PLAIN_NAME_ONLY).data, "plain");
}

// Covers a stored and a deflated entry; 3000 equal bytes shrink a lot, so a reader that took the
// packed size for the length would return too little.
TEST_F(FileManagerTest, ZipEntriesAreServedThroughTheManager)
{
    const std::string deflated(3000, 'z');
    ASSERT_TRUE(FilesTest::makeZip(mTree / "orvtex.bin",
                                   {{"pack/bg.png", "stored", false}, {"Dadez/Data/x.xml", deflated, true}}));
    // With the prefix "pack/", "/bg.png" finds the entry "pack/bg.png", while "/Dadez/Data/x.xml"
    // is found under its own name without the prefix. The full path reported is the entry's name
    // inside the archive.
    FH_ZipFileSystem zip(mTree / "orvtex.bin", "pack/");
    add(51, &zip);
    add(52, &zip); // a second registration of the same handler is harmless

    const ReadResult stored = read("/bg.png");
    EXPECT_EQ(stored.result, ResultCode_Success);
    EXPECT_EQ(stored.data, "stored");
    EXPECT_EQ(stored.handlerName, "ZIP");
    EXPECT_EQ(stored.fullPath, "pack/bg.png");

    const ReadResult compressed = read("/Dadez/Data/x.xml");
    EXPECT_EQ(compressed.data, deflated);
    EXPECT_EQ(compressed.fullPath, "Dadez/Data/x.xml");
    EXPECT_EQ(exists("/Dadez/Data/x.xml").handlerName, "ZIP");
    // Entry names are matched with their case.
    EXPECT_EQ(read("/dadez/data/x.xml").result, ResultCode_ErrorFileNotFound);

    FH_ZipFileSystem broken(mTree / "missing.bin", "");
    EXPECT_TRUE(broken.getEntryNames().empty());
}

// A ".." component is refused as such and not resolved: the third path would lead back to a listed
// file and is still not found.
TEST_F(FileManagerTest, PathsLeavingTheMountedRootsAreNotFound)
{
    TempDir outside;
    FilesTest::writeFile(outside / "secret.txt", "secret");
    FilesTest::writeFile(mTree / "Data/a.xml", "<a/>");
    mountTree({"Data/a.xml", "../escape.txt"});
    RecordingHandler first;
    add(10, &first);

    const std::string escapes[]
        = {"/Data/../../secret.txt", "../secret.txt", mTree / "Data/../Data/a.xml", "..", "/Data/.."};
    for (const std::string& path : escapes)
    {
        const ReadResult result = read(path);
        EXPECT_EQ(result.calls, 1) << path;
        EXPECT_EQ(result.result, ResultCode_ErrorFileNotFound) << path;
        EXPECT_EQ(result.handlerName, "NOT_FOUND") << path;
        EXPECT_FALSE(exists(path).exists) << path;
    }
    // The refusal comes before any handler is asked. This has to be checked before the absolute
    // read below, which is not refused for its form.
    EXPECT_TRUE(first.mAsked.empty());
    EXPECT_FALSE(mManager->fileExistsInFileMappedCache(mTree / "../escape.txt"));

    // This path holds no ".." and the file exists, but it lies outside the mounted tree, unlike
    // the unlisted file that an absolute path could reach.
    const ReadResult absolute = read(outside / "secret.txt");
    EXPECT_EQ(absolute.result, ResultCode_ErrorFileNotFound);
    EXPECT_TRUE(absolute.data.empty());
    // A name that merely contains dots is fine.
    EXPECT_FALSE(FileManager::pathEscapesRoot("/Data/a..b/..c"));
}

// With the default handler taken out the callback does not run at all, which differs from a
// NOT_FOUND answer. The handler is put back right after the read, since later tests share the
// manager.
TEST_F(FileManagerTest, WithoutHandlersNothingAnswers)
{
    mManager->removeFileHandler(mManager->mDefaultHandler);
    const ReadResult result = read("/anything");
    mManager->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY, mManager->mDefaultHandler);
    EXPECT_EQ(result.calls, 0);
}

// A directory counts as existing too. A copy from a missing source returns false and leaves no
// target file behind, and a second delete of the same file returns false.
TEST(FileHelper, PlainOperations)
{
    TempDir dir;
    FilesTest::writeFile(dir / "a.bin", std::string(3000, 'q'));
    EXPECT_TRUE(FileHelper::fileExists(dir / "a.bin"));
    EXPECT_TRUE(FileHelper::fileExists(dir.path()));
    EXPECT_TRUE(FileHelper::copyFile(dir / "a.bin", dir / "b.bin"));
    EXPECT_EQ(FilesTest::readFile(dir / "b.bin"), std::string(3000, 'q'));
    EXPECT_FALSE(FileHelper::copyFile(dir / "missing", dir / "c.bin"));
    EXPECT_FALSE(FileHelper::fileExists(dir / "c.bin"));
    EXPECT_TRUE(FileHelper::deleteFile(dir / "a.bin"));
    EXPECT_FALSE(FileHelper::fileExists(dir / "a.bin"));
    EXPECT_FALSE(FileHelper::deleteFile(dir / "a.bin"));
}

} // namespace
