// The platform messages as the game meets them: each request sent on the bus, the replies that reach
// a later receiver, and whether the request itself travels on to it (including 1020, which the root
// answers itself before the responder).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BuildInfo.h"
#include "DadezGame_Linux.h"
#include "DesktopSettings.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "FlowTestSupport.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/DeveloperMode.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"

using namespace Dadez;
using Orvel::PropertyList;

namespace
{

// Sends platform requests through the message bus and compares what a recorder behind the game
// root hears, by id, properties and order. In the fixture tests makeRoot comes first, then any
// change to the settings, clock, locale or launcher through the root's responder, and only then
// the send inside expectDelivery. An Expectation is one message the recorder should hear, so an
// empty list means the request was taken and nothing came of it on the bus. The files involved
// live under a temporary data home, whose "editor" folder is the overlay laid over the content.
// The DesktopSettings and LikedLevelsStore tests need no root and call their classes directly.
struct Expectation
{
    int id;
    PropertyList properties;
};

// Lets a table row spell its properties inline. The C++ type of each literal decides how its
// Property is built, so keep 0.0f for sizes and heights and plain 0 or 1 for flags when adding
// rows.
PropertyList props(std::initializer_list<std::pair<const char*, Orvel::Property>> values)
{
    PropertyList list;
    for (const auto& [key, value] : values)
        list.setValueForKey(key, value);
    return list;
}

class PlatformMessagesTest : public ::testing::Test
{
protected:
    // The screen manager is reached through static calls and so is shared by the tests of one
    // process. Resetting it on both sides keeps a test from inheriting screens or leaving some
    // behind.
    void SetUp() override { Orvel::ScreenManager::reset(); }
    void TearDown() override { Orvel::ScreenManager::reset(); }

    // Builds the game in the order the messages should be heard: root, notification service,
    // recorder. Call it before using mRoot or mRecorder, both of which are null until then.
    void makeRoot()
    {
        // The new root is constructed before the assignment destroys an old one. A test that needs
        // several roots therefore resets mRecorder and mRoot between rounds, so that two roots
        // never exist together.
        mRoot = std::make_unique<DadezGame_Linux>();
        // A share saves its screenshot here, never in the pictures folder of whoever runs the tests.
        mRoot->responder().screenShare().mPicturesFolder = [this] { return mDataHome.dataFolder() + "/Pictures"; };
        // The game's notification service hears the shell's reports before any screen.
        NotificationSingleton::getInstancePtr();
        // Comes last so that it hears only what the root and the notification service let through.
        // Created earlier, it could record messages that they consume, and the rows that expect an
        // empty list would no longer test that.
        mRecorder = std::make_unique<FlowTest::MessageRecorder>();
    }

    // What a later receiver sees when the message is sent.
    std::vector<Orvel::Message> send(int id, const PropertyList& properties = PropertyList())
    {
        // Drops whatever arrived during setup or an earlier send, so the result belongs to this
        // request alone. The list is copied right after the send, so a reply counts only if it is
        // delivered before sendPlatformMessage returns.
        mRecorder->mReceived.clear();
        sendPlatformMessage(id, properties);
        return mRecorder->mReceived;
    }

    // Compares the whole sequence, so an extra, missing or reordered message fails. The order
    // carries meaning: a reply listed before its request shows that the responder answered before
    // the request travelled on.
    void expectDelivery(int id, const PropertyList& properties, const std::vector<Expectation>& expected)
    {
        const std::vector<Orvel::Message> seen = send(id, properties);
        // Must be fatal, since the loop below indexes both lists by the expected size. It leaves
        // only this helper, so the calling test goes on with its next row; the request id in the
        // text tells which row failed.
        ASSERT_EQ(seen.size(), expected.size()) << "request " << id;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(seen[i].getID(), expected[i].id) << "request " << id << ", message " << i;
            EXPECT_EQ(seen[i].mProperties, expected[i].properties) << "request " << id << ", message " << i;
        }
    }

    std::string overlay() const { return mDataHome.dataFolder() + "/editor"; }
    // Puts a file in the overlay as if the editor had saved it. The relative path has no leading
    // slash and follows the content tree, so "LayoutTest/x.xml" stands over "/LayoutTest/x.xml".
    void writeOverlayFile(const std::string& relative, const std::string& contents)
    {
        FilesTest::writeFile(overlay() + "/" + relative, contents);
        // The scan has to follow the write, because a file created after it would not be seen by
        // it.
        Orvel::FileManager::getInstancePtr()->mFileMapper.discoverFilesOnDisk(overlay());
    }

    // A content tree mounted like the installed one while the test runs.
    struct MountedTree
    {
        // Creates the folder before mounting it, so a test can declare the mount first and fill it
        // afterwards.
        explicit MountedTree(std::string folder)
            : mFolder(std::move(folder))
        {
            std::filesystem::create_directories(mFolder);
            Orvel::FileManager::getInstancePtr()->mDefaultHandler->addBasePath(mFolder, 50);
        }
        // Unmounts with the same string that was mounted. As a local of the test body, the mount
        // goes before the fixture's members do, so the file manager does not keep a path into a
        // temporary folder that is already gone.
        ~MountedTree() { Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mFolder); }
        std::string mFolder;
    };

    // What the game reads for a content path.
    static std::string readThroughFileSystem(const std::string& path)
    {
        // Two markers keep the failures apart: "<unread>" stays if the callback never runs, while
        // "<missing>" means that it ran without a buffer.
        std::string contents = "<unread>";
        // The callback writes into the local string by reference, so this relies on the read being
        // finished when readFile returns. No root is needed, which lets a test read again after
        // destroying the game.
        Orvel::FileManager::getInstancePtr()->readFile(
            path, Orvel::SharedPtr<Orvel::Callback>(new ReadInto(contents)), PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
        return contents;
    }
    // Turns the result of a file read into a string. It holds a reference to the caller's string
    // and must not be invoked once that string is gone.
    struct ReadInto : Orvel::Callback
    {
        explicit ReadInto(std::string& into)
            : Orvel::Callback(nullptr)
            , mInto(into)
        {
        }
        void invoke(void* parameters) override
        {
            auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
            // The length is passed explicitly, so zero bytes in the content are kept and the
            // buffer needs no terminator.
            mInto = read->buffer ? std::string(reinterpret_cast<char*>(read->buffer), read->length) : "<missing>";
            // The callback takes over the buffer: it frees it and clears the pointer, so that
            // nobody holding the same parameters frees it again. With no buffer, delete[] on null
            // does nothing, so that case needs no branch.
            delete[] read->buffer;
            read->buffer = nullptr;
        }
        std::string& mInto;
    };

    // Members are destroyed in reverse order: the recorder, then the root, then the temporary
    // folder. Keep this order, as the root works with files in that folder and should be gone
    // before it.
    FlowTest::TempDataHome mDataHome;
    std::unique_ptr<DadezGame_Linux> mRoot;
    std::unique_ptr<FlowTest::MessageRecorder> mRecorder;
};

} // namespace

// Runs the whole table against a single root, so state left by one row is there for the next. Add
// a row that changes state with care for the rows below it.
TEST_F(PlatformMessagesTest, RequestsAndTheirReplies)
{
    makeRoot();
    // The expected version texts are assembled from the build's own values, so the rows hold for
    // whatever version is being built.
    const BuildInfo& build = buildInfo();
    const PropertyList none;
    const PropertyList unavailable = props({{"isDownloadAvailable", 0}, {"downloadSize", 0.0f}});
    // Three shapes of row occur. A reply alone means the request was answered and consumed; a
    // reply followed by the request means it was answered and still passed on; an empty list means
    // it was consumed silently. Properties can change the shape: an accepted dialogue with ID 17
    // is consumed, while ID 11 travels on. A like with pack and level gets a LikeSuccessful of 0,
    // but without the level it gets no answer.
    struct Case
    {
        int request;
        PropertyList properties;
        std::vector<Expectation> seen; // replies first, then the request itself when it travels on
    } cases[] = {
        {MID_RequestAuthenticatePlayer, none, {{MID_NotifyPlayerAuthenticated, none}}},
        {MID_RequestVersion, none, {{MID_NotifyVersion, props({{"version", build.version}})}}},
        {MID_RequestVersion,
         props({{"verbose", 1}}),
         {{MID_NotifyVersion,
           props({{"version", "v" + build.version + " BUILD " + build.buildNumber + " (" + build.buildDate + ")"}})}}},
        {MID_RequestVersion, props({{"verbose", 0}}), {{MID_NotifyVersion, props({{"version", build.version}})}}},
        {MID_RequestBuildInfo,
         props({{"verbose", 1}}),
         {{MID_NotifyBuildInfo,
           props(
               {{"buildInfo", build.buildInfo},
                {"version", "Version: " + build.version + " - PCL: " + build.buildNumber + "\n" + build.buildDate}})}}},
        {MID_RequestConnectionStatus,
         none,
         {{MID_NotifyConnectionStatus, props({{"IsConnected", 0}, {"IsConnectedToWifi", 0}})}}},
        {MID_RequestRegisterForPush, none, {{MID_NotifyRegisteredForPush, none}}},
        {MID_RequestLaunchedFromNotification, none, {}},
        {MID_RequestContentAvailability, none, {}}, // 1040: the notification service consumes the reply
        {MID_RequestCheckForContent, none, {{MID_NotifyNoContentDownload, none}}},
        {MID_RequestDownloadContent, none, {}}, // nothing waits to be downloaded: no reply
        {MID_RequestDownloadPackContent, none, {{MID_NotifyPackContentDownloadFailed, none}}},
        {MID_RequestDownloadLevelOfTheWeek, none, {{MID_NotifyLevelOfTheWeekDownloadFailed, none}}},
        {MID_RequestPackContentCheck, none, {{MID_NotifyPackContentAvailability, unavailable}}},
        {MID_RequestVoiceOverCheck, none, {}},
        {MID_RequestZuzozEverInstalled, none, {{MID_NotifyZuzozEverInstalled, props({{"exists", 0}})}}},
        {MID_RequestDownloadZuzozEver,
         props({{"AssetName", "Rivez-Demo-Content"}}),
         {{MID_NotifyZuzozEverDownloadFailed, none},
          {MID_RequestDownloadZuzozEver, props({{"AssetName", "Rivez-Demo-Content"}})}}},
        {MID_RequestTwitterAvailable,
         none,
         {{MID_NotifyTwitterAvailable, props({{"isAvailable", 1}})}, {MID_RequestTwitterAvailable, none}}},
        {MID_RequestTweet,
         props({{"message", "hi"}, {"capture_screen", 1}}),
         {{MID_RequestTweet, props({{"message", "hi"}, {"capture_screen", 1}})}}},
        {MID_RequestFacebookAvailable,
         none,
         {{MID_NotifyFacebookAvailable, props({{"isAvailable", 0}})}, {MID_RequestFacebookAvailable, none}}},
        {MID_RequestFacebookLoggedIn, none, {{MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 0}})}}},
        {MID_RequestFacebookLogin,
         props({{"ForceLogin", 1}}),
         {{MID_NotifyFacebookLoggedIn, props({{"isLoggedIn", 0}})}}},
        {MID_RequestHasFacebookPublishPermissions,
         none,
         {{MID_NotifyHasFacebookPublishPermissions, props({{"hasPublishPermissions", 0}})}}},
        {MID_RequestCloudAvailable, none, {{MID_NotifyCloudAvailable, props({{"iCloudAvailable", 0}})}}},
        {MID_RequestCloudFetch, none, {{MID_RequestCloudFetch, none}}},
        {MID_RequestPlayMovie,
         props({{"MovieURL", "/Dadez/Movies/x.mp4"}}),
         {{MID_NotifyMovieFinished, none}, {MID_RequestPlayMovie, props({{"MovieURL", "/Dadez/Movies/x.mp4"}})}}},
        {MID_NotifyDialogueAccepted, props({{"ID", 17}}), {}},
        {MID_NotifyDialogueDeclined, props({{"ID", 17}}), {}},
        {MID_NotifyDialogueAccepted, props({{"ID", 11}}), {{MID_NotifyDialogueAccepted, props({{"ID", 11}})}}},
        {MID_NotifyDirectoryListing, none, {{MID_NotifyDirectoryListing, none}}},
        {MID_RequestAccountLoggedIn, none, {}},
        {MID_NotifyLevelLoaded, none, {}},
        {MID_RequestOpenURL, props({{"URLName", 3}}), {}},
        {MID_NotifyLanguageChanged, none, {}},
        {MID_RequestNotificationInset, none, {{MID_RequestNotificationInset, none}}},
        // Ids outside the table's range, and ids in it with no row, travel on untouched.
        {1002, none, {{1002, none}}},
        {1166, none, {{1166, none}}},
        {MID_RequestAccountLogout, none, {}},
        {MID_RequestInitCloudSync, none, {}},
        {MID_RequestOpenSiblingStorePage, none, {}},
        {MID_RequestOpenURL, props({{"URLName", 8}}), {}},
        {MID_RequestOpenLocalizedURL, props({{"URLName", 2}}), {}},
        {MID_RequestFacebookLogout, none, {}},
        {MID_RequestFacebookPublishPermissions,
         none,
         {{MID_NotifyFacebookPublishPermissions, props({{"hasPublishPermissions", 0}})}}},
        {MID_RequestFacebookFeedPost, props({{"message", "hi"}}), {{MID_RequestFacebookFeedPost, props({{"message", "hi"}})}}},
        {MID_RequestFacebookLike,
         props({{"LevelPackID", "LP_1"}, {"LevelID", 3}}),
         {{MID_NotifyFacebookLikeResult, props({{"LikeSuccessful", 0}})}}},
        {MID_RequestFacebookLike, props({{"LevelPackID", "LP_1"}}), {}},
        {MID_RequestFacebookLikes, props({{"LevelPackID", "LP_1"}, {"LevelID", 3}}), {}},
        {MID_RequestFacebookPackPhotos, props({{"LevelPackID", "LP_1"}}), {}},
        {MID_NotifyLevelStarted, props({{"LevelPackID", "LP_1"}, {"LevelID", 3}}), {}},
        {MID_RequestFacebookPublishAction, props({{"ActionType", "a"}, {"ObjectType", "b"}, {"ObjectId", "c"}, {"Locale", "d"}}), {}},
        {MID_RequestStopMovie, none, {{MID_RequestStopMovie, none}}},
        {MID_RequestShrinkView, props({{"ShrinkHeight", 10.0f}}), {{MID_RequestShrinkView, props({{"ShrinkHeight", 10.0f}})}}},
        {1115, none, {}},
        {1116, none, {}},
        {MID_RequestClearCloudData, none, {{MID_RequestClearCloudData, none}}},
        {MID_RequestStopZuzozEverDownload, none, {}},
        {MID_NotifySoundManagerReinitialized, none, {}},
        {MID_RequestStopPackContentDownloads, none, {}},
        {MID_RequestLevelOfTheWeekCatalog, none, {}},
        {MID_NotifyResourcesUnloaded, none, {{MID_NotifyResourcesUnloaded, none}}},
    };
    for (const Case& c : cases)
        expectDelivery(c.request, c.properties, c.seen);
    // The reply in the first row shows only that a message was sent. This checks that the root
    // itself holds the authenticated state after the table has run.
    EXPECT_TRUE(mRoot->isPlayerAuthenticated());
}

// Each case needs a root of its own, because the settings file has to be in place when the root is
// made. Only "wifi" and "cellular" count as connected, and only "wifi" sets the second flag. An
// unknown word, a number in place of text and a file that is not JSON all end up offline, and the
// request is still answered.
TEST_F(PlatformMessagesTest, ConnectivityComesFromTheDesktopSettings)
{
    const struct
    {
        const char* file;
        int connected;
        int wifi;
    } cases[] = {
        {R"({"connectivity": "wifi"})", 1, 1},    {R"({"connectivity": "cellular"})", 1, 0},
        {R"({"connectivity": "offline"})", 0, 0}, {R"({"connectivity": "satellite"})", 0, 0},
        {R"({"connectivity": 3})", 0, 0},         {"not json", 0, 0},
    };
    for (const auto& c : cases)
    {
        // Written before makeRoot, since nothing later in the loop hands the root new settings.
        FilesTest::writeFile(mDataHome.dataFolder() + "/settings.json", c.file);
        makeRoot();
        expectDelivery(
            MID_RequestConnectionStatus, PropertyList(),
            {{MID_NotifyConnectionStatus, props({{"IsConnected", c.connected}, {"IsConnectedToWifi", c.wifi}})}});
        // Releases in the reverse order of makeRoot, and before the next round builds its root.
        mRecorder.reset();
        mRoot.reset();
    }
}

// Covers the settings without a game. A missing file and a wrong value both lead to the defaults,
// and a bad value costs only its own key, so the rest of the file can still count.
TEST(DesktopSettings, DefaultsAndValues)
{
    // The folder does not exist, so this shows the values a player has without any settings file:
    // offline, phone, no language override.
    const DesktopSettings defaults = DesktopSettings::load("/nonexistent-folder");
    EXPECT_EQ(defaults.connectivity, DesktopSettings::Connectivity::Offline);
    EXPECT_EQ(defaults.deviceProfile, DesktopSettings::DeviceProfile::Phone);
    EXPECT_EQ(defaults.languageOverride, "");
    const DesktopSettings set
        = DesktopSettings::parse(R"({"connectivity":"wifi","language":"fr","deviceProfile":"tablet"})", "test");
    EXPECT_EQ(set.connectivity, DesktopSettings::Connectivity::Wifi);
    EXPECT_EQ(set.deviceProfile, DesktopSettings::DeviceProfile::Tablet);
    EXPECT_EQ(set.languageOverride, "fr");
    // Captures only the parse of the faulty text. The check below asks for the profile warning
    // with the rejected word in it, and makes no demand on what is logged for the number given as
    // language.
    testing::internal::CaptureStderr();
    const DesktopSettings wrong = DesktopSettings::parse(R"({"language":7,"deviceProfile":"fridge"})", "test");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrong.languageOverride, "");
    EXPECT_EQ(wrong.deviceProfile, DesktopSettings::DeviceProfile::Phone);
    EXPECT_NE(log.find("unknown deviceProfile \"fridge\""), std::string::npos) << log;
}

// The code comes from the part after the underscore, without an encoding or modifier: "de_DE@euro"
// gives "DE". A locale with no usable country, such as "C.UTF-8", an empty one or "x_y", is still
// answered, with an empty code, so the asker is not left waiting.
TEST_F(PlatformMessagesTest, CountryCodeFromTheLocale)
{
    makeRoot();
    for (const auto& [locale, country] : std::vector<std::pair<std::string, std::string>>{
             {"en_US.UTF-8", "US"}, {"fr_FR", "FR"}, {"de_DE@euro", "DE"}, {"C.UTF-8", ""}, {"", ""}, {"x_y", ""}})
    {
        // The function stays in the responder after this round of the loop, so it keeps its own
        // copy of the text. Replacing it on a living root works because the locale is looked up
        // when the request comes, not when the root is made.
        mRoot->responder().mLocaleName = [locale = locale] { return locale; };
        expectDelivery(MID_RequestCountryCode, PropertyList(),
                       {{MID_NotifyCountryCode, props({{"CountryCode", country}})}});
    }
}

// The date is read as wall-clock time in Los Angeles and the answer is its distance from now in
// seconds, negative for the past. Noon on 1 June there is 19:00 UTC, 7 hours after the fixed
// clock, hence 25200. For 1 December, 183 days less the 12 hours already gone plus 8 hours of
// offset make 4388 hours. Text that is no date, and a day that does not exist such as 30 February,
// answer 0, the same as a date that is exactly now.
TEST_F(PlatformMessagesTest, TimeUntilADateOnTheClocksOfLosAngeles)
{
    makeRoot();
    // 2026-06-01 12:00:00 UTC.
    const auto now = std::chrono::sys_days(std::chrono::year(2026) / 6 / 1) + std::chrono::hours(12);
    // A fixed clock makes the expected seconds exact, however long the test takes.
    mRoot->responder().mNow = [now] { return std::chrono::system_clock::time_point(now); };
    const struct
    {
        const char* date;
        int seconds;
    } cases[] = {
        {"2026-06-01 12:00:00", 7 * 3600}, // summer time, UTC-7
        {"2026-06-01 05:00:00", 0},
        {"2026-05-31 05:00:00", -24 * 3600},
        {"2026-12-01 00:00:00", (183 * 24 - 12 + 8) * 3600}, // winter time, UTC-8
        {"not a date", 0},
        {"2026-02-30 10:00:00", 0},
    };
    for (const auto& c : cases)
        expectDelivery(MID_RequestTimeUntilDate, props({{"bogwickTime", c.date}}),
                       {{MID_NotifyTimeUntilDate, props({{"timeInterval", c.seconds}})}});
}

// A listing merges the installed tree and the overlay into one sorted list of "/Content" paths,
// numbered from "0" with the total in "count". Folders are listed whatever extension is asked for,
// so that an editor can step into them.
TEST_F(PlatformMessagesTest, EditorListingShowsTheContentAndTheOverlayAndNothingElse)
{
    makeRoot();
    // A content tree of the test's own, mounted below the overlay as the game mounts its tree.
    const std::string tree = mDataHome.dataFolder() + "/tree";
    // Mounted while still empty; the files written next become visible through it.
    MountedTree mounted(tree);
    FilesTest::writeFile(tree + "/ListingTest/Levels/b.png", "b");
    FilesTest::writeFile(tree + "/ListingTest/Levels/a.png", "a");
    FilesTest::writeFile(tree + "/ListingTest/Levels/notes.txt", "n");
    FilesTest::writeFile(tree + "/ListingTest/Levels/Sub/c.png", "c");
    writeOverlayFile("ListingTest/Levels/a.png", "edited a");
    writeOverlayFile("ListingTest/Levels/new.png", "new");
    // The bait for the link below. It lies in the data folder, one level above the overlay, so a
    // listing that followed "out" would find this picture and report a count above 0.
    FilesTest::writeFile(mDataHome.dataFolder() + "/secret.png", "s");
    std::filesystem::create_symlink(mDataHome.dataFolder(), overlay() + "/ListingTest/Levels/out");

    // Five entries from six names on disk: a.png exists in both trees and is listed once, b.png
    // comes from the tree, new.png from the overlay, Sub and out are folders, and notes.txt falls
    // to the extension filter.
    const PropertyList listing = props({{"count", 5},
                                        {"0", "/Content/ListingTest/Levels/Sub"},
                                        {"1", "/Content/ListingTest/Levels/a.png"},
                                        {"2", "/Content/ListingTest/Levels/b.png"},
                                        {"3", "/Content/ListingTest/Levels/new.png"},
                                        {"4", "/Content/ListingTest/Levels/out"}});
    // Three spellings of one folder: plain, without the leading but with a trailing slash, and
    // with a doubled slash. All must give the same clean paths, as the expected list is shared.
    for (const char* dir : {"/Content/ListingTest/Levels", "Content/ListingTest/Levels/", "/Content//ListingTest/Levels"})
        expectDelivery(MID_RequestListDirectory, props({{"dir", dir}, {"extension", "png"}}),
                       {{MID_NotifyDirectoryListing, listing}});
    // The link leads out of the overlay: nothing behind it is listed.
    expectDelivery(MID_RequestListDirectory, props({{"dir", "/Content/ListingTest/Levels/out"}, {"extension", "png"}}),
                   {{MID_NotifyDirectoryListing, props({{"count", 0}})}});
    // A folder that does not exist is answered with an empty listing. That differs from a refused
    // path below, which gets no reply at all.
    expectDelivery(MID_RequestListDirectory, props({{"dir", "/Content/Nothing"}, {"extension", "png"}}),
                   {{MID_NotifyDirectoryListing, props({{"count", 0}})}});
    // Refused are paths that climb out with "..", even by way of an existing folder, and paths
    // that do not start at Content. "ListingTest/Levels" exists in the tree but lacks that prefix,
    // so it is turned down too.
    for (const char* outside : {"..", "/Content/../tree", "/Content/ListingTest/../..", "/etc", "ListingTest/Levels",
                                "../Content/ListingTest"})
    {
        // Started anew for each path, so the message found belongs to this path and not to an
        // earlier one.
        testing::internal::CaptureStderr();
        expectDelivery(MID_RequestListDirectory, props({{"dir", outside}, {"extension", "png"}}), {});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("directory listing refused"), std::string::npos) << outside << ": " << log;
    }
    testing::internal::CaptureStderr();
    // A request without "dir" is dropped as well, but with its own message, so the log tells a
    // forgotten property from a forbidden path.
    expectDelivery(MID_RequestListDirectory, props({{"extension", "png"}}), {});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("names no \"dir\""), std::string::npos);
}

// A copy may read from the user's data folder or from the content, but its destination must be a
// content path and is written to the overlay. The request is neither answered nor passed on, so
// success shows only on disk and refusal only in the log.
TEST_F(PlatformMessagesTest, AFileCopiedIntoTheOverlayIsWhatTheGameReadsAndNothingEscapes)
{
    makeRoot();
    const std::string tree = mDataHome.dataFolder() + "/tree";
    MountedTree mounted(tree);
    FilesTest::writeFile(tree + "/CopyTest/Objects/fan.hs", "installed");
    // Makes the installed file known before the first read, which is the baseline for the later
    // ones.
    Orvel::FileManager::getInstancePtr()->mFileMapper.discoverFilesOnDisk(tree);
    EXPECT_EQ(readThroughFileSystem("/CopyTest/Objects/fan.hs"), "installed");

    // The object-definition editor writes into the user's store and asks for a copy into the content.
    FilesTest::writeFile(mDataHome.dataFolder() + "/CopyTest/Objects/fan.hs", "edited");
    // The source is an absolute path in the data folder. The destination lacks the leading slash
    // and has a doubled one, and still has to land at the normal place in the overlay.
    expectDelivery(MID_RequestCopyFile,
                   props({{"src", mDataHome.dataFolder() + "/CopyTest/Objects/fan.hs"},
                          {"dest", "Content//CopyTest/Objects/fan.hs"}}),
                   {});
    EXPECT_EQ(FilesTest::readFile(overlay() + "/CopyTest/Objects/fan.hs"), "edited");
    EXPECT_EQ(FilesTest::readFile(tree + "/CopyTest/Objects/fan.hs"), "installed") << "the installed tree is never written";
    EXPECT_EQ(readThroughFileSystem("/CopyTest/Objects/fan.hs"), "edited") << "the overlay is read first";
    // A new file, copied from the content itself, is found at once too.
    expectDelivery(MID_RequestCopyFile,
                   props({{"src", "/Content/CopyTest/Objects/fan.hs"}, {"dest", "/Content/CopyTest/Objects/fan2.hs"}}),
                   {});
    // The test does not scan the overlay again here, so the copy itself has to make the new file
    // known. The content is "edited" because a "/Content" source is also taken from the overlay
    // before the installed tree.
    EXPECT_EQ(readThroughFileSystem("/CopyTest/Objects/fan2.hs"), "edited");

    // The file really exists, so the rows that reach for it through ".." cannot pass merely
    // because there is nothing to copy.
    const std::string settings = mDataHome.dataFolder() + "/settings.json";
    FilesTest::writeFile(settings, "{}");
    // The first five rows pair a good source with a bad destination: climbing out, absolute,
    // without the prefix, the content folder itself, and empty. The others pair a good destination
    // with a source that is outside, relative, climbing out, missing or empty. Change one side at
    // a time when adding rows, so that the reason for the refusal stays clear.
    const struct
    {
        std::string source;
        std::string destination;
    } refused[] = {
        {"/Content/CopyTest/Objects/fan.hs", "Content/../escaped.hs"},
        {"/Content/CopyTest/Objects/fan.hs", "/tmp/escaped.hs"},
        {"/Content/CopyTest/Objects/fan.hs", "escaped.hs"},
        {"/Content/CopyTest/Objects/fan.hs", "/Content/"},
        {"/Content/CopyTest/Objects/fan.hs", ""},
        {"/etc/hostname", "/Content/CopyTest/hostname"},
        {"../settings.json", "/Content/CopyTest/settings.json"},
        {mDataHome.dataFolder() + "/../x", "/Content/CopyTest/x"},
        {"/Content/../settings.json", "/Content/CopyTest/settings.json"},
        {"/Content/CopyTest/missing.hs", "/Content/CopyTest/missing.hs"},
        {"", "/Content/CopyTest/empty.hs"},
    };
    for (const auto& c : refused)
    {
        testing::internal::CaptureStderr();
        expectDelivery(MID_RequestCopyFile, props({{"src", c.source}, {"dest", c.destination}}), {});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("file copy refused"), std::string::npos) << c.source << " " << c.destination << log;
    }
    // The log alone would not prove that nothing was written. From the overlay,
    // "Content/../escaped.hs" would resolve to the data folder, which is why it is looked for
    // there.
    EXPECT_FALSE(std::filesystem::exists(mDataHome.dataFolder() + "/escaped.hs"));
    EXPECT_FALSE(std::filesystem::exists(overlay() + "/CopyTest/hostname"));
    EXPECT_FALSE(std::filesystem::exists(overlay() + "/CopyTest/settings.json"));

    // Without the game's shell the overlay is no longer mounted: the installed file is read again.
    mRoot.reset();
    // The edited copy is still on disk at this point; only its mount went with the root. The
    // installed tree is found because its own mount lasts until the end of the test.
    EXPECT_EQ(readThroughFileSystem("/CopyTest/Objects/fan.hs"), "installed");
}

// Keeps two things apart: every request gets its reply, but the count of registration attempts
// grows only while registration is open. It goes 2 after two failed attempts, stays 2 for two
// requests after a success, and becomes 3 once a token arrives with the flag off.
TEST_F(PlatformMessagesTest, PushRegistrationIsAskedForUntilItSucceedsAndEveryRequestIsAnswered)
{
    makeRoot();
    PushNotifications& push = mRoot->responder().push();
    expectDelivery(MID_RequestRegisterForPush, PropertyList(), {{MID_NotifyRegisteredForPush, PropertyList()}});
    expectDelivery(MID_RequestRegisterForPush, PropertyList(), {{MID_NotifyRegisteredForPush, PropertyList()}});
    // No push service here: each request failed and the next one asks again.
    EXPECT_EQ(push.registrationRequests(), 2);
    // With true the registration counts as done, so the two requests that follow are answered
    // without another attempt.
    push.registrationSucceeded("0A1B", true);
    expectDelivery(MID_RequestRegisterForPush, PropertyList(), {{MID_NotifyRegisteredForPush, PropertyList()}});
    expectDelivery(MID_RequestRegisterForPush, PropertyList(), {{MID_NotifyRegisteredForPush, PropertyList()}});
    EXPECT_EQ(push.registrationRequests(), 2);
    // A token delivered while the player turned notifications off leaves registration open.
    push.registrationSucceeded("0A1B", false);
    expectDelivery(MID_RequestRegisterForPush, PropertyList(), {{MID_NotifyRegisteredForPush, PropertyList()}});
    EXPECT_EQ(push.registrationRequests(), 3);
}

// The request is consumed without a reply until a notification has been received with false as its
// second argument. One received with true does not count, though its content is the same.
TEST_F(PlatformMessagesTest, LaunchedFromANotificationOnlyAfterThePlayerOpenedOne)
{
    makeRoot();
    PushNotifications& push = mRoot->responder().push();
    expectDelivery(MID_RequestLaunchedFromNotification, PropertyList(), {});
    push.receive(nlohmann::json{{"aps", {{"alert", "hello"}}}}, true);
    expectDelivery(MID_RequestLaunchedFromNotification, PropertyList(), {});
    push.receive(nlohmann::json{{"aps", {{"alert", "hello"}}}}, false);
    expectDelivery(MID_RequestLaunchedFromNotification, PropertyList(),
                   {{MID_NotifyLaunchedFromNotification, PropertyList()}});
    // A command needs a scheme and may hold neither spaces nor control characters. Length counts
    // too: the last check is well formed but 3008 characters long, and is refused. The exact limit
    // is not pinned down here.
    EXPECT_TRUE(PushNotifications::isAcceptableCommand("dadez://episodeselect?pack=LP_1"));
    for (const char* refused : {"", "no scheme", "dadez://a b", "dadez://\x01"})
        EXPECT_FALSE(PushNotifications::isAcceptableCommand(refused)) << refused;
    EXPECT_FALSE(PushNotifications::isAcceptableCommand("dadez://" + std::string(3000, 'a')));
}

// A page is chosen in two steps: the request's index gives a name, and the settings give that name
// an address. The index depends on the request: 6 opens the support page through
// MID_RequestOpenURL but nothing through MID_RequestOpenLocalizedURL, and terms is 4 in the first
// and 2 in the second. Whatever the outcome, the request is consumed without a reply.
TEST_F(PlatformMessagesTest, OutsidePagesOpenInTheBrowserByTheirSettingsAddresses)
{
    makeRoot();
    DesktopSettings settings;
    // The first four addresses should open and the last three should not. The scheme is compared
    // without regard to case, but the address is handed on as written, so "HTTPS" must come out in
    // capitals.
    settings.pages = {{"terms", "https://pages.test/terms"},
                      {"socialProfile", "HTTPS://pages.test/social"},
                      {"support", "http://pages.test/support"},
                      {"siblingStore", "https://store.test/sibling"},
                      {"privacy", "javascript:alert(1)"},
                      {"home", "file:///etc/passwd"},
                      {"reviews", "https:// pages.test/with space"}};
    mRoot->responder().setSettings(settings);
    std::vector<std::string> opened;
    // Stands in for the browser and reports a successful launch. It refers to the local list, so
    // no page may be opened on this root after the test body ends.
    mRoot->responder().outsidePages().mLauncher = [&opened](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    const struct
    {
        int id;
        int index;
        std::vector<std::string> expected;
    } cases[] = {
        {MID_RequestOpenURL, 4, {"https://pages.test/terms"}},
        {MID_RequestOpenURL, 0, {"HTTPS://pages.test/social"}},
        {MID_RequestOpenURL, 6, {"http://pages.test/support"}},
        {MID_RequestOpenURL, 5, {}}, // not a web address: refused
        {MID_RequestOpenURL, 7, {}}, // a local file: refused
        {MID_RequestOpenURL, 3, {}}, // a space in it: refused
        {MID_RequestOpenURL, 1, {}}, // no address set
        {MID_RequestOpenURL, 8, {}}, // no such page
        {MID_RequestOpenURL, -1, {}},
        {MID_RequestOpenLocalizedURL, 2, {"https://pages.test/terms"}},
        {MID_RequestOpenLocalizedURL, 0, {"HTTPS://pages.test/social"}},
        {MID_RequestOpenLocalizedURL, 3, {}},
        {MID_RequestOpenLocalizedURL, 6, {}},
        {MID_RequestOpenSiblingStorePage, 0, {"https://store.test/sibling"}},
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, since a row that expects nothing would otherwise see the address
        // of the one before.
        opened.clear();
        expectDelivery(c.id, props({{"URLName", c.index}}), {});
        EXPECT_EQ(opened, c.expected) << c.id << " " << c.index;
    }

    // The main menu's signs hand the game root a page name ("shorts", "sibling_game"): it opens the
    // page the settings name so; an address opens as it is; a name without an address opens nothing.
    settings.pages["shorts"] = "https://pages.test/shorts";
    // Handed over again after the edit, so the test does not depend on whether the responder kept
    // a reference to the local settings.
    mRoot->responder().setSettings(settings);
    const struct
    {
        const char* link;
        std::vector<std::string> expected;
    } links[] = {{"shorts", {"https://pages.test/shorts"}},
                 {"https://pages.test/direct", {"https://pages.test/direct"}},
                 {"sibling_game", {}},
                 {"file:///etc/passwd", {}}};
    // These go straight to the root and not over the bus, so the launcher's record is the only
    // evidence. A link with a scheme is held to the same rule as the settings' addresses: https
    // opens, a local file does not.
    for (const auto& link : links)
    {
        opened.clear();
        mRoot->openURL(link.link, false);
        EXPECT_EQ(opened, link.expected) << link.link;
    }
}

// Naming a folder in the settings is enough to turn the answer from 0 to 1. The change takes
// effect on the running root, and the test does not create the folder itself.
TEST_F(PlatformMessagesTest, TheCloudIsAvailableWhenACloudFolderIsSet)
{
    makeRoot();
    expectDelivery(MID_RequestCloudAvailable, PropertyList(),
                   {{MID_NotifyCloudAvailable, props({{"iCloudAvailable", 0}})}});
    DesktopSettings settings;
    settings.cloudFolder = mDataHome.path() + "/cloud";
    mRoot->responder().setSettings(settings);
    expectDelivery(MID_RequestCloudAvailable, PropertyList(),
                   {{MID_NotifyCloudAvailable, props({{"iCloudAvailable", 1}})}});
}

// Pins the two days on which a wall-clock time is missing or occurs twice, and the rounding of
// fractions. The fixed clock stands at 16:00:00.1 on 31 December in Los Angeles, so 16:01:31 is
// 90.9 seconds ahead and gives 90, while 15:58:29 is 91.1 behind and gives -91. Rounding down
// would turn the latter into -92.
TEST_F(PlatformMessagesTest, TimeUntilADateAcrossTheClockChangesOfLosAngeles)
{
    makeRoot();
    using namespace std::chrono;
    const sys_seconds newYear = sys_days(year(2026) / 1 / 1);
    // A fraction of a second past the full second: answers are truncated toward zero.
    const auto now = newYear + milliseconds(100);
    mRoot->responder().mNow = [now] { return system_clock::time_point(now); };
    // Takes the expected moment in UTC, worked out by hand in the table, and subtracts the same
    // clock. duration_cast cuts toward zero, matching the rule under test, so the 100 milliseconds
    // are treated alike on both sides.
    auto secondsTo = [now](sys_seconds utc) { return static_cast<int>(duration_cast<seconds>(utc - now).count()); };
    // Midnight UTC of the day the clocks go forward. At 10:00 UTC local time jumps from 02:00 to
    // 03:00, so 01:59:59 is still 09:59:59 UTC, while 02:30, which no clock shows, and 03:00 both
    // mean 10:00 UTC.
    const sys_days springForward = sys_days(year(2026) / 3 / 8);
    // Midnight UTC of the day the clocks go back, which happens at 09:00 UTC. 01:30 therefore
    // occurs at 08:30 and again at 09:30 UTC, and the earlier one is expected; 02:00 occurs once,
    // at 10:00 UTC.
    const sys_days fallBack = sys_days(year(2026) / 11 / 1);
    const struct
    {
        const char* date;
        int seconds;
    } cases[] = {
        {"2025-12-31 16:01:31", 90},  // 90.9 s ahead (PST, UTC-8)
        {"2025-12-31 15:58:29", -91}, // 91.1 s behind
        {"2025-12-31 15:58:30", -90}, // 90.1 s behind
        {"2026-03-08 01:59:59", secondsTo(springForward + hours(9) + minutes(59) + seconds(59))},
        {"2026-03-08 02:30:00", secondsTo(springForward + hours(10))}, // skipped: the moment after the gap
        {"2026-03-08 03:00:00", secondsTo(springForward + hours(10))}, // PDT, UTC-7
        {"2026-11-01 01:30:00", secondsTo(fallBack + hours(8) + minutes(30))}, // repeated: the first one
        {"2026-11-01 02:00:00", secondsTo(fallBack + hours(10))},             // PST again
    };
    for (const auto& c : cases)
        expectDelivery(MID_RequestTimeUntilDate, props({{"bogwickTime", c.date}}),
                       {{MID_NotifyTimeUntilDate, props({{"timeInterval", c.seconds}})}});
}

// Answers come from the cache alone: the pack is looked up by id or by name without regard to
// case, then the level by its number in the photo's name. If either is not found, the request is
// consumed and no reply is sent, which is different from a reply with 0 likes.
TEST_F(PlatformMessagesTest, LikeCountsAreAnsweredFromTheLikedLevelsCache)
{
    makeRoot();
    LikedLevelsStore& store = mRoot->responder().likedLevels();
    store.saveLevelPackages({{"9001", "First Steps"}, {"9002", "Deep Dig"}});
    // The fields are the photo's id, its name, its album's id, the number of likes and whether the
    // player likes it, all as text. Level 3 is found through the " 03 " in the name, so the spaces
    // around the number matter.
    store.saveLevel({"71", "Level 03 of the pack", "9001", "12", "1"});
    // A like count that is no number must be answered as 0 and not hold back the reply.
    store.saveLevel({"72", "Level 04 of the pack", "9001", "many", "0"});
    const struct
    {
        const char* pack;
        int level;
        std::vector<Expectation> seen;
    } cases[] = {
        {"first steps", 3, {{MID_NotifyFacebookLikes, props({{"NumberLikes", 12}, {"UserLikes", 1}})}}},
        {"9001", 3, {{MID_NotifyFacebookLikes, props({{"NumberLikes", 12}, {"UserLikes", 1}})}}},
        {"first steps", 4, {{MID_NotifyFacebookLikes, props({{"NumberLikes", 0}, {"UserLikes", 0}})}}},
        {"first steps", 5, {}}, // level not cached: nothing until the network answers
        {"deep dig", 3, {}},    // album cached without photos
        {"unknown pack", 3, {}},
        {"'; DROP TABLE Level; --", 3, {}},
    };
    for (const auto& c : cases)
        expectDelivery(MID_RequestFacebookLikes, props({{"LevelPackID", c.pack}, {"LevelID", c.level}}), c.seen);
    // Read after the row whose pack name contains SQL. The cached photo is still there, so that
    // name was treated as text to search for and not run as a statement.
    EXPECT_TRUE(store.existLevelIDWithLevelId("71"));
}

// Exercises the cache directly: look-ups, updates, reopening, and a file it cannot use. Look-ups
// match by containment, so ids and names that contain one another affect each other's results.
TEST(LikedLevelsStore, AlbumsPhotosAndLikes)
{
    FilesTest::TempDir folder;
    const std::string path = folder.path() + "/" + LikedLevelsStore::kFileName;
    {
        // The inner block ends the first store before the same file is opened again below, so what
        // is found there was read from disk.
        LikedLevelsStore store(path);
        store.saveLevelPackages({{"100", "Shells"}});
        store.saveLevelPackages({}); // an empty list keeps the cached albums
        // Found although the case differs and the final "s" is missing, because a part of the name
        // is enough.
        EXPECT_EQ(store.getLevelPackageIDWithIdOrName("SHELL"), std::optional<std::string>("100"));
        // The space at the end of the name is needed: the search key for level 1 is " 01 " with a
        // space on each side.
        store.saveLevel({"55", "Level 01 ", "100", "3", "0"});
        store.saveLevel({"555", "Level 02 ", "100", "4", "1"});
        // A second photo list refreshes the like figures of a cached level.
        store.saveLevel({"55", "Level 01 ", "100", "9", "1"});
        const auto first = store.getLevelObjectWithLevelName(LikedLevelsStore::levelKey(1), "100");
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->numberOfLikes, "9");
        // "55" is contained in "555": both are updated, as the look-ups match by "contains".
        store.updateLevelInfo("20", "1", "55");
        EXPECT_EQ(store.getLevelObjectWithLevelName(LikedLevelsStore::levelKey(2), "100")->numberOfLikes, "20");
        store.resetUserLikes();
        // Photo 555 had its flag set to "1" by the update just above, so "0" here is the work of
        // the reset.
        EXPECT_EQ(store.getLevelObjectWithLevelName(LikedLevelsStore::levelKey(2), "100")->userLikes, "0");
        EXPECT_TRUE(store.existLevelsWithLevelPackageId("100"));
        EXPECT_FALSE(store.existLevelsWithLevelPackageId("200"));
    }
    // The cache survives a restart.
    LikedLevelsStore reopened(path);
    EXPECT_TRUE(reopened.existLevelIDWithLevelId("555"));
    // The number is padded to two digits and wrapped in spaces, so that a short number does not
    // match inside a longer one: " 12 " is not part of "Level 123 ". Numbers of three digits are
    // not cut.
    EXPECT_EQ(LikedLevelsStore::levelKey(7), " 07 ");
    EXPECT_EQ(LikedLevelsStore::levelKey(123), " 123 ");

    // A file that is no store: logged, and an empty store in memory serves the run.
    FilesTest::writeFile(folder.path() + "/broken.sqlite", std::string(4096, 'x'));
    testing::internal::CaptureStderr();
    // Opened while stderr is captured, because the error is reported during construction.
    LikedLevelsStore broken(folder.path() + "/broken.sqlite");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unresolved error"), std::string::npos) << log;
    // The replacement has to work as a store and not just exist, so an album is saved and looked
    // up again.
    broken.saveLevelPackages({{"1", "x"}});
    EXPECT_EQ(broken.getLevelPackageIDWithIdOrName("x"), std::optional<std::string>("1"));
}

// A game started normally plays what it shipped with: the editor's overlay is mounted only in
// developer mode.
TEST_F(PlatformMessagesTest, TheEditorOverlayIsMountedOnlyInDeveloperMode)
{
    // Developer mode outlives the test, so its value is remembered here and put back at the end
    // for the tests that follow.
    const bool wasOn = Dadez::DeveloperMode::isOn();
    auto overlayMounted = [this]
    {
        // The second part of each entry is the mounted folder. Both paths are normalised as text
        // before comparing, so a doubled slash or a "." does not hide a match.
        for (const auto& base : Orvel::FileManager::getInstancePtr()->mDefaultHandler->getBasePaths())
            if (std::filesystem::path(base.second).lexically_normal() == std::filesystem::path(overlay()).lexically_normal())
                return true;
        return false;
    };
    for (const bool developer : {false, true})
    {
        // Has to be set before makeRoot, as the overlay is mounted, or not, by the time the root
        // has been built.
        Dadez::DeveloperMode::setOn(developer);
        makeRoot();
        EXPECT_EQ(overlayMounted(), developer) << "developer mode " << developer;
        mRecorder.reset();
        mRoot.reset();
        // Checked in both modes: a root that mounted the overlay must take it away again, or it
        // would still cover the content for the next game in this process.
        EXPECT_FALSE(overlayMounted());
    }
    Dadez::DeveloperMode::setOn(wasOn);
}

// A layout in the overlay that does not load (a damaged copy written over the shipped one) gives way
// to the shipped copy, with a warning naming both; the screen is shown, never the error.
TEST_F(PlatformMessagesTest, ALayoutInTheOverlayThatDoesNotLoadGivesWayToTheShippedOne)
{
    const bool wasOn = Dadez::DeveloperMode::isOn();
    // Set before the root is made, since without developer mode the overlay would not be mounted
    // and the damaged copy would never be tried.
    Dadez::DeveloperMode::setOn(true);
    makeRoot();
    MountedTree shipped(mDataHome.dataFolder() + "/shipped");
    // The smallest layout that loads. It shares its content path with the damaged one, so only the
    // mount decides which copy is tried first.
    FilesTest::writeFile(shipped.mFolder + "/LayoutTest/SN_Fallback.xml", "<Widgets texturePath=\"/\"></Widgets>\n");
    Orvel::FileManager::getInstancePtr()->mFileMapper.discoverFilesOnDisk(shipped.mFolder);
    // Breaks off in the middle of a tag, so it fails as XML and not merely because a widget is
    // unknown.
    writeOverlayFile("LayoutTest/SN_Fallback.xml", "<Widgets><Label name=\"7\"");

    // Keeps the status that the loader reports. The parameter is untyped and is read as an
    // int32_t, so the loader must pass a pointer to exactly that; the local it writes to must
    // still exist when it is invoked.
    struct Status : Orvel::Callback
    {
        explicit Status(int32_t& into)
            : Orvel::Callback(nullptr)
            , mInto(into)
        {
        }
        void invoke(void* parameters) override { mInto = *static_cast<int32_t*>(parameters); }
        int32_t& mInto;
    };
    int32_t status = 0;
    Orvel::WidgetManager widgets(nullptr, Orvel::Vector2(320.0f, 480.0f));
    testing::internal::CaptureStderr();
    Orvel::WidgetHelper::loadWidgetsXML("/LayoutTest/SN_Fallback.xml", &widgets,
                                        Orvel::SharedPtr<Orvel::Callback>(new Status(status)));
    const std::string log = testing::internal::GetCapturedStderr();
    // The status is that of the final outcome, so a failed first attempt must not show here. The
    // log check that follows proves that the fallback took place, by asking for the folder of the
    // shipped copy in the warning.
    EXPECT_EQ(status, Orvel::WidgetHelper::LOAD_APPLIED) << log;
    EXPECT_NE(log.find("does not load; the copy at " + shipped.mFolder), std::string::npos) << log;
    // The root is released while developer mode is still on, so it is taken down in the same mode
    // it was built in.
    mRecorder.reset();
    mRoot.reset();
    Dadez::DeveloperMode::setOn(wasOn);
}
