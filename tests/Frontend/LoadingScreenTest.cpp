// The start-up loading screen frame by frame: one step call per update, the messages each step sends,
// the progress bar never above full, the next screen queued in the update in which the fade ends
// (followed by the cloud-sync request), with and without pending database update scripts; and the
// language stored by older versions in the Settings table moved into PlayerData.
#include "FrontendTestSupport.h"

#include <algorithm>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Screens/Menus/Screen_Loading.h"
#include "Widgets/Widget_ProgressBar.h"

namespace
{

using Dadez::Screen_Loading;
using FrontendTest::FrontendFixture;

class LoadingScreenTest : public FrontendFixture
{
protected:
    bool startWithOpenDatabase() const override { return false; }

    struct Frame
    {
        int progress = 0;
        float bar = -1.0f;
        std::vector<int> messages;
        bool nextQueued = false;
    };

    // Runs the loading screen until it is done (at most `limit` updates), one record per update.
    std::vector<Frame> run(int limit = 200)
    {
        // The frame that builds the screen also runs its first step.
        Orvel::ScreenManager::pushScreen(Dadez::SCREEN_LOADING);
        Orvel::ScreenManager::commitScreenChanges();
        std::vector<Frame> log;
        Screen_Loading* loading = nullptr;
        while (static_cast<int>(log.size()) < limit && (loading == nullptr || !loading->doneLoading()))
        {
            const size_t before = mRecorder.mReceived.size();
            frame();
            loading = dynamic_cast<Screen_Loading*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LOADING));
            if (loading == nullptr)
            {
                ADD_FAILURE() << "the loading screen was not built";
                break;
            }
            mTotal = loading->progressTotal();
            Frame record;
            record.progress = loading->progress();
            if (loading->progressBar() != nullptr)
                record.bar = loading->progressBar()->getValue();
            for (size_t i = before; i < mRecorder.mReceived.size(); ++i)
                record.messages.push_back(mRecorder.mReceived[i].getID());
            record.nextQueued = queuedPushes(Dadez::SCREEN_GAME_STORY) + queuedPushes(Dadez::SCREEN_MAIN_MENU_V2) > 0;
            log.push_back(record);
        }
        return log;
    }

    static int firstFrameWith(const std::vector<Frame>& log, int message)
    {
        for (size_t i = 0; i < log.size(); ++i)
            if (std::count(log[i].messages.begin(), log[i].messages.end(), message) > 0)
                return static_cast<int>(i) + 1;
        return -1;
    }
    static int count(const std::vector<Frame>& log, int message)
    {
        int total = 0;
        for (const Frame& frame : log)
            total += static_cast<int>(std::count(frame.messages.begin(), frame.messages.end(), message));
        return total;
    }

    int mTotal = 0;
};

TEST_F(LoadingScreenTest, RunsItsStepsOneAFrameIntoTheNextScreen)
{
    struct Case
    {
        const char* name;
        int pendingScripts; // scripts the player's database is behind the seed
    };
    const Case cases[] = {{"up to date", 0}, {"two scripts behind", 2}};
    std::vector<int> openedAt;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::ScreenManager::reset();
        mLoader.registerWithScreenManager();
        mRecorder.mReceived.clear();
        copySeed();
        if (c.pendingScripts > 0)
        {
            ASSERT_EQ(mRoot->openUserDatabase(FrontendTest::kKey), 1);
            const int seed = std::stoi(text("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"));
            exec("UPDATE Settings SET Value = " + std::to_string(seed - c.pendingScripts)
                 + " WHERE Name = 'DatabaseVersion'");
            Orvel::DatabaseManager::closeDatabase(FrontendTest::kKey);
        }
        const std::vector<Frame> log = run();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(mTotal, 20);

        // Step 1 counts the scripts, runs one a frame, then opens the database; the atlas step takes
        // one call per atlas plus one, six one-call steps follow, then nine outro frames.
        const int opened = firstFrameWith(log, Dadez::MID_RequestPrepareContentDownloads);
        EXPECT_EQ(firstFrameWith(log, Dadez::MID_NotifyDatabaseReady), opened);
        EXPECT_EQ(log[size_t(opened - 1)].progress, c.pendingScripts);
        openedAt.push_back(opened);
        const int beforeOutro = opened + 12 + 6;
        EXPECT_EQ(log[size_t(beforeOutro - 1)].progress, 18 + c.pendingScripts);
        EXPECT_EQ(log[size_t(beforeOutro - 2)].progress, 17 + c.pendingScripts);
        EXPECT_EQ(static_cast<int>(log.size()), beforeOutro + 9);
        EXPECT_EQ(firstFrameWith(log, Dadez::MID_NotifySoundManagerReinitialized), beforeOutro);

        // The bar is never above full; the next screen and the cloud-sync request come in the last
        // update only, and once.
        for (size_t i = 0; i < log.size(); ++i)
        {
            EXPECT_LE(log[i].bar, 1.0f) << "frame " << i + 1;
            EXPECT_EQ(log[i].nextQueued, i + 1 == log.size()) << "frame " << i + 1;
        }
        EXPECT_GE(log.back().bar, 0.0f) << "the layout's progress bar is shown";
        EXPECT_EQ(firstFrameWith(log, Dadez::MID_RequestInitCloudSync), static_cast<int>(log.size()));
        EXPECT_EQ(count(log, Dadez::MID_RequestInitCloudSync), 1);
        EXPECT_EQ(count(log, Dadez::MID_NotifyLanguageChanged), 0) << "no stored language choice";
        Orvel::DatabaseManager::closeDatabase(FrontendTest::kKey);
        std::filesystem::remove(userDatabase());
    }
    // Each pending script takes one more frame before the database opens.
    ASSERT_EQ(openedAt.size(), 2u);
    EXPECT_EQ(openedAt[1] - openedAt[0], 2);
}

TEST_F(LoadingScreenTest, OnTheFirstRunTheSeedIsCopiedAndThePromotionReadAfterTheDatabaseOpens)
{
    // No player database yet: the update step copies the seed. The promotion suffix is read from the
    // opened database, in time for the atlas step's last call.
    copySeed();
    ASSERT_EQ(mRoot->openUserDatabase(FrontendTest::kKey), 1);
    exec("UPDATE PlayerData SET EventStringValue = 'winter' WHERE EventName = 'PromotionSuffix'");
    exec("INSERT INTO PlayerData (EventName, EventValue, EventStringValue) SELECT 'PromotionSuffix', 0, 'winter' "
         "WHERE NOT EXISTS (SELECT 1 FROM PlayerData WHERE EventName = 'PromotionSuffix')");
    Orvel::DatabaseManager::closeDatabase(FrontendTest::kKey);
    Dadez::GameSettings::promotionSuffix.clear();
    const std::vector<Frame> log = run();
    EXPECT_EQ(Dadez::GameSettings::promotionSuffix, "winter");
    Dadez::GameSettings::promotionSuffix.clear();

    std::filesystem::remove(userDatabase());
    Orvel::ScreenManager::reset();
    mLoader.registerWithScreenManager();
    const std::vector<Frame> firstRun = run();
    EXPECT_TRUE(std::filesystem::exists(userDatabase()));
    EXPECT_TRUE(firstRun.back().nextQueued);
    EXPECT_NE(text("SELECT COUNT(*) FROM LevelInfo"), "0");
}

class LanguageMigrationTest : public FrontendFixture
{
};

TEST_F(LanguageMigrationTest, TheOldSettingsRowBecomesThePlayerDataRow)
{
    struct Case
    {
        const char* name;
        const char* oldValue;     // the Settings row, or null for none
        const char* storedName;   // PlayerData's EventStringValue before
        int storedValue;          // PlayerData's EventValue before
        const char* expectedName; // PlayerData's EventStringValue after
        Orvel::Language expectedLanguage;
        bool changed;
    };
    const Case cases[] = {
        {"index 3 is German", "3", "", -1, "GERMAN", Orvel::GERMAN, true},
        {"index 1 is French", "1", "", -1, "FRENCH_NTSC", Orvel::FRENCH_NTSC, true},
        {"-1 is only deleted", "-1", "", -1, "", Orvel::ENGLISH_NTSC, false},
        {"an index past the list is dropped", "40", "", -1, "", Orvel::ENGLISH_NTSC, false},
        {"no old row, a stored choice", nullptr, "GERMAN", 0, "GERMAN", Orvel::GERMAN, true},
        {"a stored choice switched off", nullptr, "GERMAN", -1, "GERMAN", Orvel::ENGLISH_NTSC, false},
        {"the current language changes nothing", nullptr, "ENGLISH_NTSC", 0, "ENGLISH_NTSC", Orvel::ENGLISH_NTSC,
         false},
        {"a name of no language keeps the current one", nullptr, "KLINGON", 0, "KLINGON", Orvel::ENGLISH_NTSC, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
        mRecorder.mReceived.clear();
        exec("DELETE FROM Settings WHERE Name = 'PreferredLanguage'");
        if (c.oldValue != nullptr)
            exec(std::string("INSERT INTO Settings (Name, Value) VALUES ('PreferredLanguage', ") + c.oldValue + ")");
        exec("UPDATE PlayerData SET EventStringValue = '" + std::string(c.storedName)
             + "', EventValue = " + std::to_string(c.storedValue) + " WHERE EventName = 'PreferredLanguage'");

        EXPECT_EQ(Dadez::FrontendSettings::applyStoredLanguage(), c.changed);
        EXPECT_EQ(text("SELECT COUNT(*) FROM Settings WHERE Name = 'PreferredLanguage'"), "0");
        EXPECT_EQ(text("SELECT EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'"),
                  c.expectedName);
        EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, c.expectedLanguage);
        const std::vector<int> ids = mRecorder.ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), Dadez::MID_NotifyLanguageChanged), c.changed ? 1 : 0);
    }
}

TEST_F(LanguageMigrationTest, TheLoadingScreenAppliesTheStoredLanguageAndLoadsTheFontsOnce)
{
    exec("INSERT INTO Settings (Name, Value) VALUES ('PreferredLanguage', 3)");
    Orvel::DatabaseManager::closeDatabase(FrontendTest::kKey);
    Screen_Loading* loading = open<Screen_Loading>(Dadez::SCREEN_LOADING);
    ASSERT_NE(loading, nullptr);
    for (int i = 0; i < 100 && !loading->doneLoading(); ++i)
        frame();
    EXPECT_TRUE(loading->doneLoading());
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::GERMAN);
    EXPECT_EQ(Dadez::GameSettings::systemLanguage, Orvel::ENGLISH_NTSC);
    const std::vector<int> ids = mRecorder.ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), Dadez::MID_NotifyLanguageChanged), 1);
    EXPECT_NE(Orvel::FontManager::getInstancePtr()->getFont("normal"), nullptr);
}

} // namespace
