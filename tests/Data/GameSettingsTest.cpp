// The player-database front end on a copy of the built seed: scores, the unlock rules across a
// pack, starting play, star counts, settings rows, and the names the code reads by name.
#include "PlayerDatabaseFixture.h"

#include <vector>

#include "Data/DadezConstants.h"
#include "Data/PlayerDatabase.h"

using Dadez::GameSettings;

namespace
{
// Records what the play operations ask of the screen flow.
class RecordingFlow : public Dadez::PlayFlow
{
public:
    void goGame(const Orvel::PropertyList& properties) override
    {
        calls.push_back("game");
        // The level is passed as a property. When it is absent the path is recorded as empty,
        // which also clears the one left by an earlier start.
        const Orvel::Property* level = properties.getValueForKey("Level");
        startedLevel = level ? level->asString() : "";
    }
    void goChapterSelect() override { calls.push_back("chapters"); }
    void goLevelSelect() override { calls.push_back("levels"); }
    // The file name becomes part of the entry, so one comparison checks both the screen and the
    // movie asked for. The number is dropped.
    void goPreoff(int, const std::string& file) override { calls.push_back("preoff " + file); }
    // Events go into their own list, so they do not disturb the exact comparisons made on calls.
    void sendAnalyticsEvent(const std::string& name, const Orvel::PropertyList&) override { events.push_back(name); }

    std::vector<std::string> calls;
    std::vector<std::string> events;
    std::string startedLevel;
};
} // namespace

// In these cases each second under par is worth 100 up to 1000, each star 1000, and each overflow
// drop 100 up to 1000. The first case gives (45 - 40) * 100 = 500, 3 * 1000 = 3000, and 12 drops
// cut from 1200 to 1000, in total 4500. Finishing late gives 0 for time and not a negative score.
TEST(GameSettingsScores, FormulaOnATableOfCases)
{
    const struct
    {
        int seconds, par, stars, overflow;
        Dadez::LevelScores expected;
    } cases[] = {
        {40, 45, 3, 12, {500, 3000, 1000, 4500}},
        {45, 45, 1, 0, {0, 1000, 0, 1000}},
        {60, 45, 2, 3, {0, 2000, 300, 2300}},
        {0, 100, 3, 10, {1000, 3000, 1000, 5000}},
        {9, 10, 0, 1, {100, 0, 100, 200}},
        {-5, 3, 4, -2, {800, 3000, 0, 3800}}, // clamped: stars 0..3, no negative drops
    };
    for (const auto& c : cases)
    {
        const Dadez::LevelScores s = GameSettings::calculateScores(c.seconds, c.par, c.stars, c.overflow);
        SCOPED_TRACE(testing::Message() << c.seconds << " s, par " << c.par);
        EXPECT_EQ(s.time, c.expected.time);
        EXPECT_EQ(s.stars, c.expected.stars);
        EXPECT_EQ(s.overflow, c.expected.overflow);
        EXPECT_EQ(s.total, c.expected.total);
    }
    // These inputs push each part to its limit, 1000 + 3000 + 1000 = 5000, so the constant may not
    // be lower than that.
    EXPECT_LE(GameSettings::calculateScores(0, 1000, 3, 99).total, DadezConstants::MAX_TOTAL_SCORE);
}

using GameSettingsDatabase = PlayerDatabaseFixture;

// A setter that updates a row by name creates nothing when the row is missing, as
// SettingsRowsAndTheirDefaults shows for one setting. A name dropped from the seed would therefore
// lose its writes without an error, which is why each name is looked up here.
TEST_F(GameSettingsDatabase, SeedHoldsEveryRowTheCodeUpdatesByName)
{
    const char* settings[]
        = {"DatabaseVersion",         "CloudSync",        "AudioOn",         "MusicOn",    "VoiceOn", "SubtitlesOn",
           "AllowFacebookPublishing", "RateAppAvailable", "PromotionSuffix", "ThemeSuffix"};
    for (const char* name : settings)
    {
        EXPECT_TRUE(Dadez::PlayerDatabase::settingText(name).has_value()) << "Settings row " << name;
    }
    const char* events[] = {"PoisonWaterLosses",
                            "StarSeedsKilled",
                            "FirstCollectibleSighted",
                            "LastHourCount",
                            "BogwickTouched",
                            "CloudSyncPrompted",
                            "PreferredLanguage",
                            "DailyDose",
                            "HintCurrency",
                            "HintCurrencySet",
                            "PlayerSeenLOTW",
                            "LOTWBaseAssetsDownloaded",
                            "SpeedDemon_PreviousLevelPack",
                            "SpeedDemon_TimeStamp",
                            "SpeedDemon_LevelsCompleted",
                            "RateMePromptEligible",
                            "RateMePromptNumToPrompt"};
    for (const char* name : events)
    {
        EXPECT_TRUE(Dadez::PlayerDatabase::playerDataValue(name).has_value()) << "PlayerData row " << name;
    }
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_LEMONS'"), 13) << "the first pack";
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_WORKSHOP'"), 3);
    EXPECT_GE(intValue("SELECT COUNT(*) FROM CollectibleInfo"), 1);
    EXPECT_GE(intValue("SELECT COUNT(*) FROM Achievements"), 1);
    EXPECT_GE(intValue("SELECT COUNT(*) FROM VexlerChallengeInfo"), 1);
    // Every voice line names a known kind, and a follow-up names an existing line.
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM VoiceInfo WHERE NextLine IS NOT NULL AND NextLine NOT IN "
                       "(SELECT Filename FROM VoiceInfo)"),
              0);
    Orvel::DatabaseIterator lines(kKey, "SELECT LineType FROM VoiceInfo");
    int count = 0;
    while (lines.next())
    {
        ++count;
        const std::string type = lines.getStringAtIndex(0);
        // Reaching the end of the name table means the type is unknown to the code, and the
        // failing text is printed.
        EXPECT_NE(std::find(std::begin(DadezConstants::VoiceInfo_LocationTypeNames),
                            std::end(DadezConstants::VoiceInfo_LocationTypeNames), type),
                  std::end(DadezConstants::VoiceInfo_LocationTypeNames))
            << type;
    }
    // An empty table would let the loop pass without checking a single line, so a minimum number
    // of lines is required as well.
    EXPECT_GE(count, 4);
}

TEST_F(GameSettingsDatabase, LevelLookupFindsPackAndPositions)
{
    Dadez::PackAndLevelInfo info;
    // The lookup uses the last part of the path as the level's name; folder and pack are not given
    // by the caller in any other form.
    ASSERT_TRUE(GameSettings::packAndLevelInfoFromLevelFilename("/Dadez/Levels/dig_down", info));
    EXPECT_EQ(info.packName, "LP_WORKSHOP");
    // Positions count from 0: one first pack, one world pack and seven prop packs take 0 to 8,
    // which leaves 9 for the workshop. In the same way dig_down, second in its pack, has index 1.
    EXPECT_EQ(info.packIndex, 9) << "the workshop comes after the first pack, the world pack and the seven prop packs";
    EXPECT_EQ(info.levelIndex, 1);
    EXPECT_EQ(info.levelName, "dig_down");
    EXPECT_EQ(info.storyline, 1000);
    EXPECT_FALSE(info.unlocked);

    // A failed lookup returns false and leaves the caller's struct as it was, so the result has to
    // be tested before the members are used. The preset name would reveal a partial write.
    Dadez::PackAndLevelInfo untouched;
    untouched.levelName = "kept";
    EXPECT_FALSE(GameSettings::packAndLevelInfoFromLevelFilename("/Dadez/Levels/none", untouched));
    EXPECT_EQ(untouched.levelName, "kept");
}

TEST_F(GameSettingsDatabase, UnlockRulesAcrossThePack)
{
    // The workshop pack: test (unlocked), dig_down, rain_cloud. Each case sets the next level's Type and
    // Available and the current level's kind, then asks the three next-level operations.
    const struct
    {
        const char* name;
        // The index counts from 0 within the pack: 0 is test, with dig_down next, and 2 is
        // rain_cloud, which has no level after it.
        int current;
        int nextType;
        int nextAvailable;
        bool bonus;
        bool challenge;
        // Whether unlockNextLevel opens a level, as opposed to unlockable below, which is the
        // answer of nextLevelUnlockable. The two differ for a challenge level and for the last
        // level of the pack.
        bool unlocks;
        bool unlockable;
        const char* nextPath;
    } cases[] = {
        {"ordinary next", 0, 0, 1, false, false, true, true, "/Dadez/Levels/dig_down"},
        {"type 1 available", 0, 1, 1, false, false, true, true, "/Dadez/Levels/dig_down"},
        {"type 1 unavailable", 0, 1, 0, false, false, false, false, "unchanged"},
        {"type 2", 0, 2, 1, false, false, false, false, "unchanged"},
        {"bonus level", 0, 0, 1, true, false, false, false, "unchanged"},
        {"challenge level", 0, 0, 1, false, true, false, true, "/Dadez/Levels/dig_down"},
        {"last level", 2, 0, 1, false, false, false, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Locking everything but test again keeps a level opened by one case from counting in the
        // next, and fixes the sum checked at the end of the loop.
        exec("UPDATE LevelInfo SET Unlocked = 0 WHERE Name != 'test'");
        exec("UPDATE LevelInfo SET Type = " + std::to_string(c.nextType)
             + ", Available = " + std::to_string(c.nextAvailable) + " WHERE Name = 'dig_down'");
        GameSettings::currentLevelPackName = "LP_WORKSHOP";
        GameSettings::currentLevelIndex = c.current;
        // In the cases above a bonus level switches off all three operations, while a challenge
        // level still offers the path to the next level and only refuses to unlock it.
        GameSettings::currentLevelIsBonus = c.bonus;
        GameSettings::currentLevelIsChallenge = c.challenge;

        // The preset text separates two outcomes: a next level that may not be played leaves the
        // path alone, while the end of the pack sets it to an empty string.
        std::string path = "unchanged";
        GameSettings::getNextLevelPath(path);
        EXPECT_EQ(path, c.nextPath);
        // This is asked before unlockNextLevel because an unlocked row already counts as
        // reachable. Asked afterwards, it could answer true without Type and Available being
        // looked at.
        EXPECT_EQ(GameSettings::nextLevelUnlockable(), c.unlockable);
        EXPECT_EQ(GameSettings::unlockNextLevel(), c.unlocks);
        // The sum starts at 1 for test. An ordinary next level adds dig_down and gives 2; a
        // refused one, such as type 2, leaves 1.
        EXPECT_EQ(intValue("SELECT SUM(Unlocked) FROM LevelInfo WHERE PackName = 'LP_WORKSHOP'"), c.unlocks ? 2 : 1);
    }
    // An already unlocked next level stays reachable even when it is of Type 2.
    exec("UPDATE LevelInfo SET Type = 2, Unlocked = 1 WHERE Name = 'dig_down'");
    // The last case left the index at 2, so it has to return to 0 for dig_down to be the next
    // level again.
    GameSettings::currentLevelIndex = 0;
    GameSettings::currentLevelIsBonus = false;
    EXPECT_TRUE(GameSettings::nextLevelUnlockable());
}

TEST_F(GameSettingsDatabase, PlayingALevelRespectsLocksAndIntroMovies)
{
    RecordingFlow flow;
    // goPlayLevel reaches the screens through this pointer, so its choice of screen can be read
    // back as text without any screen being opened.
    GameSettings::playFlow = &flow;

    GameSettings::goPlayLevel("/Dadez/Levels/dig_down", false, -1, false, false);
    EXPECT_EQ(flow.calls, std::vector<std::string>{"chapters"}) << "a locked level opens the pack chooser";

    // The list is compared as a whole, so it is emptied before each step. The events are not
    // emptied, which lets the later check for a single "game_action" also show that the two
    // earlier calls sent none.
    flow.calls.clear();
    GameSettings::goPlayLevel("/Dadez/Levels/test", false, -1, true, false);
    EXPECT_EQ(flow.calls, std::vector<std::string>{"preoff /Dadez/Levels/test"});
    EXPECT_TRUE(GameSettings::mAtPreoff);

    // Entering another pack than the speed run's restarts the run's clock.
    exec("UPDATE PlayerData SET EventValue = 5 WHERE EventName = 'SpeedDemon_PreviousLevelPack'");
    flow.calls.clear();
    // This is the locked level that was turned away above. With the second and fourth arguments
    // now true it goes straight to the game.
    GameSettings::goPlayLevel("/Dadez/Levels/dig_down", true, -1, true, false);
    EXPECT_EQ(flow.calls, std::vector<std::string>{"game"});
    // The caller's path has no extension; ".png" is added before the path reaches the flow.
    EXPECT_EQ(flow.startedLevel, "/Dadez/Levels/dig_down.png");
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_WORKSHOP");
    EXPECT_EQ(flow.events, std::vector<std::string>{"game_action"});
    // The time differs from run to run, so only its presence is checked. A missing row becomes an
    // empty string and fails too.
    EXPECT_NE(value("SELECT EventStringValue FROM PlayerData WHERE EventName = 'SpeedDemon_TimeStamp'").value_or(""),
              "");

    // A level without a row plays as unlocked, keeps the pack members and has no storyline.
    flow.calls.clear();
    GameSettings::goPlayLevel("/Dadez/Levels/elsewhere", false, -1, false, false);
    EXPECT_EQ(flow.calls, std::vector<std::string>{"game"});
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_WORKSHOP");
    EXPECT_EQ(GameSettings::currentStoryline, 0);
}

TEST_F(GameSettingsDatabase, StarAndLevelCountsSkipIgnoredLevels)
{
    exec("UPDATE LevelInfo SET Stars = 3 WHERE Name = 'test'");
    exec("UPDATE LevelInfo SET Stars = 2 WHERE Name = 'dig_down'");
    exec("UPDATE LevelInfo SET Stars = 1, IgnoreInStarCount = 1 WHERE Name = 'rain_cloud'");
    // 3 from test and 2 from dig_down make 5; the star of rain_cloud is left out because of its
    // ignore flag.
    EXPECT_EQ(GameSettings::getStarCount(1000), 5);
    EXPECT_EQ(GameSettings::getTotalLevelCount(1000, false), 41)
        << "two workshop levels, the first pack, the world pack, the three bonus levels and the prop packs' fourteen";
    // Three stars for each of the 41 counted levels make 123, so an ignored level lowers the
    // possible total as well as the earned one.
    EXPECT_EQ(GameSettings::getTotalStarCount(1000), 123);
    EXPECT_EQ(GameSettings::getStarCountForChapter("LP_WORKSHOP"), 5);
    EXPECT_EQ(GameSettings::getLevelCountForChapter("LP_WORKSHOP"), 2);
    // The extension is accepted here, although the Name column holds plain "dig_down".
    EXPECT_EQ(GameSettings::getStarsEarnedForLevel("/Dadez/Levels/dig_down.png"), 2);
    // A pack that does not exist counts as 0 stars and not as an error.
    EXPECT_EQ(GameSettings::getStarCountForChapter("LP_NONE"), 0);
}

TEST_F(GameSettingsDatabase, ValuesFromOutsideNeverChangeTheStatement)
{
    // Pasted into a statement, this text would close the quoted name and add a condition that
    // holds for every row. Treated as a plain value, it is just a name that no row has.
    const std::string injected = "x' OR '1'='1";
    // With 3 stars on every level, a condition that matched too much would give a number above 0
    // in the two checks below.
    exec("UPDATE LevelInfo SET Stars = 3");
    EXPECT_EQ(GameSettings::getStarsEarnedForLevel(injected), 0);
    EXPECT_EQ(GameSettings::getStarCountForChapter(injected), 0);
    // A single quote inside the name must not break the statement either: the level is simply not
    // found, which gives the text "ERR".
    EXPECT_EQ(GameSettings::levelShorthand("/Dadez/Levels/it's", false), "ERR");
    // Here -1 stands for not found, since 0 is a real index, as the next check shows.
    EXPECT_EQ(GameSettings::getCollectibleTextureIndex(injected), -1);
    EXPECT_EQ(GameSettings::getCollectibleTextureIndex("shell_spiral"), 0);
    // The seed has twelve packs, two of them bonus packs, so ten first levels and hot_dog make 11
    // open levels. The number is kept to compare with after the unlock attempt below.
    const int open = intValue("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 1");
    EXPECT_EQ(open, intValue("SELECT COUNT(DISTINCT PackName) FROM LevelInfo WHERE PackName NOT IN "
                             "(SELECT PackName FROM LevelPackInfo WHERE PackName LIKE 'LP_BONUS%')")
                        + intValue("SELECT COUNT(*) FROM LevelInfo WHERE Name = 'hot_dog' AND Unlocked = 1"))
        << "the first of each pack but the closed bonus packs, and hot_dog, which the shelf's own button plays";
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE PackName LIKE 'LP_BONUS%' AND Unlocked = 1"), 1);
    GameSettings::currentLevelPackName = injected;
    // The next index is then 0, the position of a first level, so only the unknown pack name keeps
    // the operation from finding a row.
    GameSettings::currentLevelIndex = -1;
    EXPECT_FALSE(GameSettings::unlockNextLevel());
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 1"), open) << "nothing more is opened";
}

TEST_F(GameSettingsDatabase, SettingsRowsAndTheirDefaults)
{
    // The seed's own value is -1, the same as the default for a missing row, so callers see one
    // value for "not chosen yet" in both cases.
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    GameSettings::setAllowFacebookPublishing(1);
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 1);

    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    GameSettings::setCloudSyncSetting(true);
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());

    // The prompt has its own row in PlayerData, so turning sync on just above does not mark the
    // player as asked.
    EXPECT_FALSE(GameSettings::hasPromptedForCloudSync());
    GameSettings::setPromptedForCloudSync(true);
    EXPECT_TRUE(GameSettings::hasPromptedForCloudSync());

    // A missing row reads as its default, and writing it creates nothing.
    exec("DELETE FROM Settings WHERE Name = 'AllowFacebookPublishing'");
    GameSettings::setAllowFacebookPublishing(1);
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);

    // The call also sets currentLevelChallengeID, even when it returns false. An empty name gives
    // -1, while "test" gives its challenge's ID, 1, although that challenge is not available.
    EXPECT_FALSE(GameSettings::getChallengeAvailability(-1, ""));
    EXPECT_EQ(GameSettings::currentLevelChallengeID, -1);
    EXPECT_FALSE(GameSettings::getChallengeAvailability(-1, "test"));
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 1);
    // The ID alone is enough to find the requirement; the level name may be empty.
    EXPECT_EQ(GameSettings::getChallengeRequirements(1, ""), "steamgnomes");
}

TEST_F(GameSettingsDatabase, LanguageSwitchWrapsAndIsStored)
{
    // The language is a static member that outlives this test, unlike the database copy, so the
    // old value is put back at the end. Failed EXPECT checks do not stop the test, so that last
    // line is still reached.
    const Orvel::Language saved = Orvel::TextManager::mCurrentLanguage;
    GameSettings::setCurrentLanguage(Orvel::PORTUGUESE_BRAZILIAN);
    // Brazilian Portuguese is the last language in the switching order, so the next one is the
    // first again, English.
    GameSettings::nextLanguage();
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::ENGLISH_NTSC);
    GameSettings::setCurrentLanguage(Orvel::GERMAN);
    // The choice is stored as the language's name, so it does not depend on the enum's numbers.
    EXPECT_EQ(value("SELECT EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'"), "GERMAN");
    // A language can exist in the enum without being one the game offers.
    EXPECT_FALSE(GameSettings::languageIsSupported(Orvel::FRENCH_PAL));
    Orvel::TextManager::mCurrentLanguage = saved;
}
