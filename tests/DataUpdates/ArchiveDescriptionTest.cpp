// Descriptions of downloaded content: refreshing sounds and textures, running their scripts,
// deleting obsolete files by version, and refusing every path that leaves the downloaded folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Audio/StandInAudioSystem.h"
#include "ContentRefresh.h"
#include "FrameImage.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "IO/ZipUtilities.h"
#include "Utilities/AudioKit.h"
#include "Utilities/SoundManager.h"
#include "Utilities/ToneWav.h"
#include "support/GLTestContext.h"
#include "support/UserDataPaths.h"

using namespace Orvel;
namespace fs = std::filesystem;

namespace
{
// The tests write small XML descriptions into a temporary store, pass them to ContentRefresh and
// then check what changed on disk, in a scratch database and in the sound and texture managers.
// The base fixture copies the store and mounts it as a content path, and apply() wraps a body in
// the root element and runs it. The derived fixture adds a silent audio system and a GL context,
// because refreshing sounds and textures needs live managers. Refusals and skipped textures are
// checked through the captured stderr text. The mounts and managers are shared by the whole
// process, so each TearDown has to undo its SetUp.
constexpr int kScriptKey = 1001;
const char* const kExtrasSchema = "CREATE TABLE Extras (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL);";

// A downloaded-content folder holding a copy of the store fixture, mounted like the shell mounts it.
class ArchiveDescriptionTest : public ::testing::Test
{
protected:
    // Working on a copy lets descriptions delete files without touching the test data. The store
    // has to be mounted for content paths such as "/Dadez/Art/sign.png" to resolve to files inside
    // it.
    void SetUp() override
    {
        mStore = mDir / "store";
        fs::copy(fs::path(DADEZ_TEST_DATA_DIR) / "dataupdates/store", mStore, fs::copy_options::recursive);
        FileManager::getInstancePtr()->mDefaultHandler->addBasePath(mStore, 1);
    }

    void TearDown() override { FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mStore); }

    // Writes a description into the store and applies it.
    void apply(const std::string& body, bool deleteDescription = false)
    {
        FilesTest::writeFile(mStore + "/case.xml", "<ArchiveDescription>" + body + "</ArchiveDescription>");
        ContentRefresh::loadArchiveDescription(mStore + "/case.xml", mStore, deleteDescription);
    }

    // Returns the absolute path, so the result can go straight into a path attribute. The relative
    // part must start with a slash because it is appended to the store path as it is.
    std::string file(const std::string& relative, const std::string& contents = "data")
    {
        FilesTest::writeFile(mStore + relative, contents);
        return mStore + relative;
    }

    TestSupport::UserDataPathsGuard mUserPaths; // each description points the content root here
    FilesTest::TempDir mDir;
    std::string mStore;
};

TEST_F(ArchiveDescriptionTest, VersionFileNames)
{
    // Only the last extension is replaced. A dot in a folder name does not count, so
    // "/store/pack.v2/readme" gains ".ver", and "a.tar.gz" loses just ".gz".
    EXPECT_EQ(ZipUtilities::getVersionFilePath("/store/Levels/week.xml"), "/store/Levels/week.ver");
    EXPECT_EQ(ZipUtilities::getVersionFilePath("/store/pack.v2/readme"), "/store/pack.v2/readme.ver");
    EXPECT_EQ(ZipUtilities::getVersionFilePath("/store/a.tar.gz"), "/store/a.tar.ver");
}

// One DeleteFile entry and whether its file survives.
struct DeleteCase
{
    const char* name;
    const char* attributes;  // after path
    const char* versionFile; // null: none
    bool kept;
};

TEST_F(ArchiveDescriptionTest, DeletesByVersion)
{
    // A file survives when its .ver file holds a number at least as high as the entry's version:
    // against 5, both 5 and 6 keep it and 4 does not. A .ver file that is absent, malformed or
    // without a number protects nothing, and an entry without a version deletes the file even
    // though 9 is installed.
    const DeleteCase cases[] = {
        {"same_version", "version=\"5\"", "<Version number=\"5\"/>", true},
        {"newer_installed", "version=\"5\"", "<Version number=\"6\"/>", true},
        {"older_installed", "version=\"5\"", "<Version number=\"4\"/>", false},
        {"no_version_file", "version=\"5\"", nullptr, false},
        {"unreadable_version_file", "version=\"5\"", "<Version number=", false},
        {"version_without_number", "version=\"5\"", "<Version/>", false},
        {"no_version_attribute", "", "<Version number=\"9\"/>", false},
    };
    std::string body = "<DeleteFiles>";
    for (const DeleteCase& entry : cases)
    {
        file(std::string("/Levels/") + entry.name + ".xml");
        if (entry.versionFile)
            file(std::string("/Levels/") + entry.name + ".ver", entry.versionFile);
        // The value of "relative" does not matter, just its presence: with "false" the path is
        // still taken from the store's root, otherwise the deletions expected below would not
        // happen.
        body += std::string("<DeleteFile path=\"/Levels/") + entry.name + ".xml\" relative=\"false\" "
            + entry.attributes + "/>";
    }
    // An entry without a path closes the list; it must do no harm to the files that are expected
    // to stay.
    body += "<DeleteFile relative=\"\"/></DeleteFiles>";
    // "DeleteFiles" is found anywhere below the root, also outside "Files".
    apply("<Other>" + body + "</Other>");

    for (const DeleteCase& entry : cases)
    {
        EXPECT_EQ(fs::exists(mStore + "/Levels/" + entry.name + ".xml"), entry.kept) << entry.name;
        if (entry.versionFile)
        {
            // The .ver file stays in place even when the file it describes has been deleted.
            EXPECT_TRUE(fs::exists(mStore + "/Levels/" + entry.name + ".ver")) << entry.name;
        }
    }
}

TEST_F(ArchiveDescriptionTest, RefusesPathsOutsideTheDownloadedFolder)
{
    const std::string outside = mDir / "outside.txt";
    FilesTest::writeFile(outside, "the player's");
    fs::create_directories(mStore + "/Links");
    // The link leads from inside the store to the folder above it, so "/Links/up/outside.txt"
    // looks like a store path but reaches outside.txt. Comparing path text alone would let it
    // through.
    fs::create_directory_symlink(mDir.path(), mStore + "/Links/up");
    const std::string inside = file("/Levels/inside.xml");

    testing::internal::CaptureStderr();
    // The delete entries try a relative climb, an absolute climb, a plain outside path, the
    // symbolic link and the store folder itself. The sixth names a file inside the store and has
    // to work, which shows that absolute paths are not refused as such. The script and the track
    // then try to leave by the other two routes.
    apply("<DeleteFiles>"
          "<DeleteFile path=\"/../outside.txt\" relative=\"\"/>"
          "<DeleteFile path=\""
          + mStore
          + "/../outside.txt\"/>"
            "<DeleteFile path=\""
          + outside
          + "\"/>"
            "<DeleteFile path=\"/Links/up/outside.txt\" relative=\"\"/>"
            "<DeleteFile path=\""
          + mStore
          + "\"/>"
            "<DeleteFile path=\""
          + inside
          + "\"/>"
            "</DeleteFiles>"
            "<Files><SQLScripts><Script databaseKey=\"1001\" path=\""
          + outside
          + "\"/></SQLScripts>"
            "<StreamedTracks><Track path=\"/../../outside.txt\"/></StreamedTracks></Files>");
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(FilesTest::readFile(outside), "the player's");
    EXPECT_TRUE(fs::exists(mStore));
    EXPECT_FALSE(fs::exists(inside));
    size_t refusals = 0;
    for (size_t at = log.find("refused"); at != std::string::npos; at = log.find("refused", at + 1))
        ++refusals;
    // Five delete entries, one script and one track make seven; the entry for inside.xml adds
    // none.
    EXPECT_EQ(refusals, 7u) << log;
}

TEST_F(ArchiveDescriptionTest, ScriptsRunAndSucceededOnesAreDeleted)
{
    // The scratch database is open under 1001, the same number the scripts give as databaseKey.
    FilesTest::ScratchDatabase database(kScriptKey, kExtrasSchema);
    ASSERT_TRUE(database.isOpen());
    // This script comes with the copied store, while the two below are written by the test.
    const std::string good = mStore + "/Dadez/Data/extras.sql";
    const std::string failing = file("/Dadez/Data/failing.sql", "INSERT INTO Nowhere VALUES (1);");
    // The statement itself is valid, so the absent databaseKey is what keeps this script from
    // running.
    const std::string keyless = file("/Dadez/Data/keyless.sql", "INSERT INTO Extras (Name) VALUES ('no key');");

    apply("<Files><SQLScripts>"
          "<Script databaseKey=\"1001\" path=\""
          + good
          + "\"/>"
            "<Script databaseKey=\"1001\" path=\""
          + failing
          + "\"/>"
            "<Script path=\""
          + keyless
          + "\"/>"
            "</SQLScripts></Files>");

    // Both rows come from extras.sql. A third would mean that the script without a key had run.
    EXPECT_EQ(DatabaseManager::numResults(kScriptKey, "*", "Extras", ""), 2);
    EXPECT_FALSE(fs::exists(good));
    // Scripts that failed or did not run stay on disk; deletion follows success.
    EXPECT_TRUE(fs::exists(failing));
    EXPECT_TRUE(fs::exists(keyless));
}

TEST_F(ArchiveDescriptionTest, DescriptionDeletedOnRequestEvenWhenInvalid)
{
    FilesTest::writeFile(mStore + "/wrong.xml", "<NotADescription/>");
    // The root element is not ArchiveDescription, so there is nothing to apply, yet the file still
    // goes because the last argument asks for it.
    ContentRefresh::loadArchiveDescription(mStore + "/wrong.xml", mStore, true);
    EXPECT_FALSE(fs::exists(mStore + "/wrong.xml"));

    const std::string victim = file("/Levels/victim.xml");
    // With the flag off the description remains, although its delete entry has been carried out.
    apply("<DeleteFiles><DeleteFile path=\"" + victim + "\"/></DeleteFiles>", false);
    EXPECT_TRUE(fs::exists(mStore + "/case.xml"));
    EXPECT_FALSE(fs::exists(victim));

    // A missing description does nothing at all.
    ContentRefresh::loadArchiveDescription(mStore + "/absent.xml", mStore, true);
}

// The whole flow of one download: a sound declared in the list but missing until now becomes
// playable, a changed texture and an atlas are read again, and the script runs and is deleted.
class ArchiveDescriptionRefreshTest : public ArchiveDescriptionTest
{
protected:
    void SetUp() override
    {
        ArchiveDescriptionTest::SetUp();
        writeTone("/Dadez/Audio/SFX/click.wav");
        FileManager::getInstancePtr()->mFileMapper.discoverFilesOnDisk(mStore);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Dadez/Audio/sounds.xml", 16000));

        mContext = std::make_unique<TestSupport::GLTestContext>(16, 16);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        GraphicsGL::resetState();
        TextureManager::getManager()->resetForNewContext();
    }

    // Textures are released while their GL context still exists, and the sound manager goes before
    // its audio factory is unregistered. The base class unmounts the store last.
    void TearDown() override
    {
        TextureManager::getManager()->resetForNewContext();
        mContext.reset();
        SoundManager::teardown();
        AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
        ArchiveDescriptionTest::TearDown();
    }

    // The tone is written to disk without telling the file mapper. SetUp runs discovery
    // afterwards, but later.wav is left for the refresh to find.
    void writeTone(const std::string& contentPath)
    {
        fs::create_directories(fs::path(mStore + contentPath).parent_path());
        ToneWav::writeFile(mStore + contentPath, ToneWav::wav(ToneWav::square(400, 0.05, 16000, 0.3f), 1, 16000));
    }

    // Unlike writeTone, this registers the file at once, so getTexture can resolve it straight
    // away.
    void writeImage(const std::string& contentPath, int size)
    {
        fs::create_directories(fs::path(mStore + contentPath).parent_path());
        ASSERT_TRUE(Dadez::FrameImage(size, size, Dadez::Rgba8{200, 10, 10, 255}).writePng(mStore + contentPath));
        FileManager::getInstancePtr()->mFileMapper.addFile(mStore + contentPath);
    }

    // Looks in the cache without loading anything, so the check cannot cause the reload it is
    // meant to detect. A texture that is not cached gives -1.
    int cachedWidth(const std::string& contentPath)
    {
        const auto& textures = TextureManager::getManager()->mTextures;
        const auto found = textures.find(contentPath);
        return found == textures.end() ? -1 : static_cast<int>(found->second->width_);
    }

    std::unique_ptr<TestSupport::GLTestContext> mContext;
};

TEST_F(ArchiveDescriptionRefreshTest, RefreshesSoundAndTextureAndRunsTheScript)
{
    FilesTest::ScratchDatabase database(kScriptKey, kExtrasSchema);
    ASSERT_TRUE(database.isOpen());
    // Held by reference, so the checks after the refresh see the group's new contents and not a
    // snapshot.
    const SoundManager::SoundGroup& group = SoundManager::getInstancePtr()->getSoundGroups().at(1);
    ASSERT_EQ(group.mFound.size(), 1u);
    ASSERT_EQ(group.mMissing.size(), 1u);

    writeImage("/Dadez/Art/sign.png", 4);
    writeImage("/Dadez/Art/poster.png", 4);
    writeImage("/Dadez/Art/page.png", 8);
    // Both images are cached at width 4. Rewriting them at width 8 then makes a reread visible as
    // a change from 4 to 8.
    for (const char* path : {"/Dadez/Art/sign.png", "/Dadez/Art/poster.png"})
        TextureManager::getManager()->getTexture(path, SharedPtr<Callback>(), PP_TRY_PLATFORM_VARIANTS, false);
    ASSERT_EQ(cachedWidth("/Dadez/Art/sign.png"), 4);

    // The download brings the missing sound and new versions of both images.
    writeTone("/Dadez/Audio/SFX/later.wav");
    writeImage("/Dadez/Art/sign.png", 8);
    writeImage("/Dadez/Art/poster.png", 8);

    testing::internal::CaptureStderr();
    ContentRefresh::loadArchiveDescription(mStore + "/description.xml", mStore, true);
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_EQ(group.mFound.size(), 2u);
    EXPECT_TRUE(group.mMissing.empty());
    EXPECT_EQ(group.mFound[1].mFileName, "/Dadez/Audio/SFX/later.wav");
    EXPECT_TRUE(group.mFound[1].mResource) << "reload=1 loads the sound at once";

    EXPECT_EQ(cachedWidth("/Dadez/Art/sign.png"), 8);
    EXPECT_EQ(cachedWidth("/Dadez/Art/poster.png"), 4) << "a Texture without reload stays";
    // An entry for a texture that was not in use is logged and not loaded.
    EXPECT_NE(log.find("never_loaded.png is not loaded"), std::string::npos) << log;
    // An atlas without "reload" is read again; one with reload="0" is not.
    const auto& atlases = TextureManager::getManager()->mAtlases;
    EXPECT_EQ(atlases.count("/Dadez/Art/first_atlas.xml"), 1u);
    EXPECT_EQ(atlases.count("/Dadez/Art/second_atlas.xml"), 0u);
    // Reading the atlas also enters its tile in the texture cache under a path of its own.
    EXPECT_EQ(TextureManager::getManager()->mTextures.count("/Dadez/Art/first/tile.png"), 1u);

    EXPECT_EQ(DatabaseManager::numResults(kScriptKey, "*", "Extras", ""), 2);
    EXPECT_FALSE(fs::exists(mStore + "/Dadez/Data/extras.sql"));
    EXPECT_FALSE(fs::exists(mStore + "/description.xml"));
}
} // namespace
