// Cloud records on copies of the built seed: the text written, a round trip to a second device,
// merges both ways (remote lower, higher, empty, new entries), and records from outside that are
// garbled, out of range or name unknown keys.
#include "PlayerDatabaseFixture.h"

#include "Data/CloudRecordText.h"

using Dadez::PlayerDataSerializer;

namespace
{
struct Records
{
    std::string packs, levels, achievements, collectibles, challenges, currency;
};

Records serializeAll()
{
    return {PlayerDataSerializer::serializeLevelPackInfo(),   PlayerDataSerializer::serializeLevelInfo(),
            PlayerDataSerializer::serializeAchievementInfo(), PlayerDataSerializer::serializeCollectibleInfo(),
            PlayerDataSerializer::serializeChallengeInfo(),   PlayerDataSerializer::serializeCurrencyInfo()};
}

bool mergeAll(const Records& r, bool* valid = nullptr)
{
    return PlayerDataSerializer::mergeRemoteInfo(r.packs, r.levels, r.achievements, r.collectibles, r.challenges,
                                                 r.currency, valid);
}

bool mergeLevels(const std::string& text, bool* valid = nullptr)
{
    bool ok = false;
    const bool changed = PlayerDataSerializer::mergeRemoteLevelInfo(text, ok);
    if (valid)
    {
        *valid = ok;
    }
    return changed;
}
} // namespace

class CloudRecords : public PlayerDatabaseFixture
{
protected:
    // Progress on this device: two levels played, a collectible, an achievement, a challenge.
    void playSomeLevels()
    {
        exec("UPDATE LevelInfo SET Stars = 3, TimesPlayed = 7, TimesFinished = 2 WHERE Name = 'test'");
        exec("UPDATE LevelInfo SET Stars = 1, Unlocked = 1, TimesPlayed = 3, TimesFinished = 1, "
             "CollectibleFound = 'shell_spiral', HintsUnlocked = 1 WHERE Name = 'dig_down'");
        exec("UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName = 'shell_spiral'");
        exec("UPDATE Achievements SET PercentComplete = 50 WHERE ID = 'ACH_FIRST_DIG'");
        exec("UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_THREE_STARS'");
        exec("UPDATE VexlerChallengeInfo SET Completed = 1 WHERE ID = 1");
    }

    std::string levelRow(const std::string& name)
    {
        return value("SELECT Stars || ',' || Unlocked || ',' || TimesPlayed || ',' || TimesFinished || ',' || "
                     "CollectibleFound || ',' || HintsUnlocked FROM LevelInfo WHERE Name = '"
                     + name + "'")
            .value_or("missing");
    }

    std::string snapshot()
    {
        return levelRow("test") + "|" + levelRow("dig_down") + "|" + levelRow("rain_cloud") + "|"
            + value("SELECT Unlocked || HasViewed FROM CollectibleInfo").value_or("") + "|"
            + value("SELECT group_concat(PercentComplete) FROM Achievements").value_or("") + "|"
            + value("SELECT group_concat(Completed) FROM VexlerChallengeInfo").value_or("") + "|"
            + value("SELECT group_concat(Unlocked) FROM LevelPackInfo").value_or("") + "|"
            + value("SELECT EventValue FROM PlayerData WHERE EventName = 'HintCurrency'").value_or("");
    }

    // A second device: a fresh copy of the seed and empty maps.
    void switchToFreshDevice()
    {
        Orvel::DatabaseManager::closeDatabase(kKey);
        std::filesystem::copy_file(seedPath(), mDir / "second.db");
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(mDir / "second.db", kKey));
        resetPlayState();
    }
};

TEST_F(CloudRecords, TextOfEveryRecordInKeyOrder)
{
    playSomeLevels();
    Dadez::GameSettings::currency.init();
    EXPECT_TRUE(PlayerDataSerializer::initAndMergeLocalInfo());
    const Records r = serializeAll();
    // Every level of the seed, the first pack's unplayed.
    EXPECT_EQ(r.levels,
              "acid_around:0,u,0,0,,0,w;acid_neighbour:0,u,0,0,,0,w;acid_pocket:0,u,0,0,,0,w;"
              "anchor_dig:0,u,0,0,,0,w;breeze_meet:0,u,0,0,,0,w;canal_lock:0,U,0,0,,0,w;canvas_bowl:0,u,0,0,,0,w;"
              "cloud_bowl:0,u,0,0,,0,w;cloud_burst:0,u,0,0,,0,w;cloud_meet:0,u,0,0,,0,w;"
              "comet_shaft:0,u,0,0,,0,w;deep_dig:0,u,0,0,,0,w;dig_down:1,U,3,1,shell_spiral,1,w;"
              "door_gate:0,u,0,0,,0,w;ember_pocket:0,U,0,0,,0,w;fire_ring:0,u,0,0,,0,w;"
              "first_steps:0,U,0,0,,0,w;gallery_clouds:0,u,0,0,,0,w;goat_gate:0,u,0,0,,0,w;"
              "goat_ledge:0,U,0,0,,0,w;gorge_acid:0,u,0,0,,0,w;hidden_pool:0,u,0,0,,0,w;hot_dog:0,U,0,0,,0,w;"
              "lagoon_steps:0,u,0,0,,0,w;orbit_steam:0,U,0,0,,0,w;palette_rain:0,U,0,0,,0,w;"
              "paris_tunnel:0,u,0,0,,0,w;rain_cloud:0,u,0,0,,0,w;seedling_bowls:0,u,0,0,,0,w;"
              "shell_steps:0,u,0,0,,0,w;shipwreck_pool:0,u,0,0,,0,w;side_tunnel:0,u,0,0,,0,w;"
              "snow_steps:0,U,0,0,,0,w;space_steam:0,u,0,0,,0,w;sprout_tunnel:0,U,0,0,,0,w;"
              "steam_rise:0,u,0,0,,0,w;switch_spout:0,u,0,0,,0,w;test:3,U,7,2,,0,w;two_bowls:0,u,0,0,,0,w;two_portals:0,u,0,0,,0,w;"
              "venice_canal:0,u,0,0,,0,w;vexler_clouds:0,u,0,0,,0,w;vexler_storm:0,u,0,0,,0,w;"
              "wreck_hold:0,U,0,0,,0,w;");
    EXPECT_EQ(r.packs, "LP_ARTIST:Up;LP_BONUS:Up;LP_BONUS_VEXLER:Up;LP_FLAMES:Up;LP_GOAT:Up;LP_GROWING:Up;LP_LEMONS:Up;"
                       "LP_SHIPWRECK:Up;LP_VENICE:Up;LP_WORKSHOP:Up;LP_WORLD:Up;LP_XL:Up;");
    // The pack trophies of the seed, unearned, beside the two the play above earned.
    EXPECT_EQ(r.achievements,
              "ACH_DERIZAD_LP_ARTIST:0;ACH_DERIZAD_LP_FLAMES:0;ACH_DERIZAD_LP_GOAT:0;ACH_DERIZAD_LP_GROWING:0;"
              "ACH_DERIZAD_LP_LEMONS:0;ACH_DERIZAD_LP_SHIPWRECK:0;ACH_DERIZAD_LP_VENICE:0;ACH_DERIZAD_LP_WORLD:0;"
              "ACH_DERIZAD_LP_XL:0;ACH_FIRST_DIG:127;ACH_LP_ARTIST:0;ACH_LP_FLAMES:0;ACH_LP_GOAT:0;ACH_LP_GROWING:0;"
              "ACH_LP_LEMONS:0;ACH_LP_SHIPWRECK:0;ACH_LP_VENICE:0;ACH_LP_WORLD:0;ACH_LP_XL:0;ACH_THREE_STARS:255;");
    EXPECT_EQ(r.collectibles, "shell_scallop:uv;shell_spiral:Uv;");
    EXPECT_EQ(r.challenges, "1:C;2:c;3:c;4:c;5:c;6:c;");
    EXPECT_EQ(r.currency, "H:3;");
    // A second local merge finds nothing new.
    EXPECT_FALSE(PlayerDataSerializer::initAndMergeLocalInfo());
}

TEST_F(CloudRecords, RoundTripCarriesProgressToAFreshDevice)
{
    playSomeLevels();
    PlayerDataSerializer::initAndMergeLocalInfo();
    const Records sent = serializeAll();
    const std::string before = snapshot();

    switchToFreshDevice();
    ASSERT_NE(snapshot(), before);
    PlayerDataSerializer::initAndMergeLocalInfo();
    bool valid = false;
    EXPECT_TRUE(mergeAll(sent, &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(levelRow("test"), "3,1,7,2,,0");
    EXPECT_EQ(levelRow("dig_down"), "1,1,3,1,shell_spiral,1");
    EXPECT_EQ(intValue("SELECT Completed FROM VexlerChallengeInfo WHERE ID = 1"), 1);
    EXPECT_EQ(intValue("SELECT Unlocked FROM CollectibleInfo WHERE BaseName = 'shell_spiral'"), 1);
    EXPECT_NEAR(std::stod(value("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_FIRST_DIG'").value()),
                127 * 100.0 / 255, 0.01);
    // The fresh device sends the same records back.
    PlayerDataSerializer::initAndMergeLocalInfo();
    const Records back = serializeAll();
    EXPECT_EQ(back.levels, sent.levels);
    EXPECT_EQ(back.collectibles, sent.collectibles);
    EXPECT_EQ(back.challenges, sent.challenges);
    EXPECT_EQ(back.achievements, sent.achievements) << "a byte survives its trip through a percentage";
    // Merging the same records again brings nothing new.
    EXPECT_FALSE(mergeAll(sent));
}

TEST_F(CloudRecords, RemoteMergeNeverLowersAndRaisesWhatIsHigher)
{
    playSomeLevels();
    PlayerDataSerializer::initAndMergeLocalInfo();
    const std::string before = snapshot();

    // Lower remote values change nothing.
    EXPECT_FALSE(mergeLevels("test:1,u,2,1,,0,w;dig_down:0,u,1,0,,0,w;"));
    EXPECT_EQ(snapshot(), before);
    // An empty collectible never clears the stored one.
    EXPECT_FALSE(mergeLevels("dig_down:1,U,3,1,,1,w;"));
    EXPECT_EQ(levelRow("dig_down"), "1,1,3,1,shell_spiral,1");
    // An empty record changes nothing and is valid.
    bool valid = false;
    EXPECT_FALSE(mergeAll({}, &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(snapshot(), before);

    // Higher values raise map and row; stars are clamped to 3.
    EXPECT_TRUE(mergeLevels("rain_cloud:9,U,4,3,,2,w;"));
    EXPECT_EQ(levelRow("rain_cloud"), "3,1,4,3,,2");
    EXPECT_EQ(PlayerDataSerializer::mLevelInfo["rain_cloud"].stars, 3);
    // Numbers are decimal: a leading zero does not make octal.
    EXPECT_TRUE(mergeLevels("test:3,U,08,2,,0,w;"));
    EXPECT_EQ(levelRow("test"), "3,1,8,2,,0");
    // Two entries with one key: the second merges into the first.
    EXPECT_TRUE(mergeLevels("test:3,U,9,2,,0,w;test:3,U,8,5,,0,w;"));
    EXPECT_EQ(levelRow("test"), "3,1,9,5,,0");
}

TEST_F(CloudRecords, NewEntriesReachTheDatabaseEvenBeforeALocalMerge)
{
    bool ok = false;
    EXPECT_TRUE(mergeLevels("dig_down:2,U,1,1,,0,w;"));
    EXPECT_EQ(levelRow("dig_down"), "2,1,1,1,,0");
    EXPECT_TRUE(PlayerDataSerializer::mergeRemoteCollectibleInfo("shell_spiral:UV;", ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(value("SELECT Unlocked || HasViewed FROM CollectibleInfo WHERE BaseName = 'shell_spiral'"), "11");
    EXPECT_TRUE(PlayerDataSerializer::mergeRemoteChallengeInfo("1:C;", ok));
    EXPECT_EQ(intValue("SELECT Completed FROM VexlerChallengeInfo WHERE ID = 1"), 1);
    EXPECT_TRUE(PlayerDataSerializer::mergeRemoteAchievementInfo("ACH_THREE_STARS:255;", ok));
    EXPECT_NEAR(std::stod(value("SELECT PercentComplete FROM Achievements WHERE ID = 'ACH_THREE_STARS'").value()), 100,
                0.01);
    exec("UPDATE LevelPackInfo SET Unlocked = 0");
    EXPECT_TRUE(PlayerDataSerializer::mergeRemoteLevelPackInfo("LP_LEMONS:U;", ok));
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'LP_LEMONS'"), 1);
    EXPECT_FALSE(PlayerDataSerializer::mLevelPackInfo["LP_LEMONS"].secondFlag);
    // A record saved before the first pack's rename names it by its former id.
    exec("UPDATE LevelPackInfo SET Unlocked = 0");
    EXPECT_TRUE(PlayerDataSerializer::mergeRemoteLevelPackInfo("LP_TUTORIAL:UP;", ok));
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'LP_LEMONS'"), 1);
    EXPECT_TRUE(PlayerDataSerializer::mLevelPackInfo["LP_LEMONS"].secondFlag);
    EXPECT_EQ(PlayerDataSerializer::mLevelPackInfo.count("LP_TUTORIAL"), 0U);
    // Short entries of an older form are known by name only.
    PlayerDataSerializer::resetAll();
    EXPECT_TRUE(mergeLevels("rain_cloud:2;"));
    EXPECT_EQ(PlayerDataSerializer::mLevelInfo["rain_cloud"].stars, 0);
}

// Merge cases per record kind for entries this device cannot apply (another device has content this
// one lacks): each is kept whole, the database is untouched, and the next record this device writes
// still holds it, so a device never writes a key with less than it read.
TEST_F(CloudRecords, EntriesThisDeviceCannotApplyAreKeptAndSentOnUnchanged)
{
    const struct
    {
        const char* record;
        const char* text;
        const char* sentOn; // what the next record of this device holds of it
    } cases[] = {
        {"LevelInfo", "nowhere:3,U,1,1,,0,w;", "nowhere:3,U,1,1,,0,w;"},
        {"LevelInfo", "pack_level:2,U,4,2,pearl,1,w;", "pack_level:2,U,4,2,pearl,1,w;"},
        {"LevelInfo", "weekly_gone:3,U,5,1,,0,W;", "weekly_gone:3,U,5,1,,0,W;"},
        {"LevelInfo", "x' OR '1'='1:3,U,1,1,,0,w;", "x' OR '1'='1:3,U,1,1,,0,w;"},
        // A level this device has, with a collectible it lacks: the row stays, the record keeps it.
        {"LevelInfo", "rain_cloud:0,u,0,0,pearl,0,w;", "rain_cloud:0,u,0,0,pearl,0,w;"},
        {"LevelPackInfo", "LP_ELSEWHERE:UP;", "LP_ELSEWHERE:UP;"},
        {"LevelPackInfo", "LP_ELSEWHERE:u;", "LP_ELSEWHERE:up;"},
        {"AchievementInfo", "ACH_PACK_DONE:255;", "ACH_PACK_DONE:255;"},
        {"AchievementInfo", "ACH_HALFWAY:0;", "ACH_HALFWAY:0;"},
        {"CollectibleInfo", "pearl:UV;", "pearl:UV;"},
        {"CollectibleInfo", "pearl:uv;", "pearl:uv;"}, // kept even with both flags clear
        {"ChallengeInfo", "77:C;", "77:C;"},
        {"ChallengeInfo", "78:c;", "78:c;"},
        {"CurrencyInfo", "H:3;G:12;", "G:12;"},
    };
    Dadez::GameSettings::currency.init();
    const std::string before = snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        resetPlayState();
        Dadez::GameSettings::currency.init();
        Records r;
        const std::string name = c.record;
        std::string Records::*field = name == "LevelInfo"   ? &Records::levels
            : name == "LevelPackInfo"                        ? &Records::packs
            : name == "AchievementInfo"                      ? &Records::achievements
            : name == "CollectibleInfo"                      ? &Records::collectibles
            : name == "ChallengeInfo"                        ? &Records::challenges
                                                             : &Records::currency;
        r.*field = c.text;
        bool valid = false;
        EXPECT_TRUE(mergeAll(r, &valid)) << "new to this device's records";
        EXPECT_TRUE(valid);
        EXPECT_EQ(snapshot(), before) << "nothing of it reaches the database";
        EXPECT_EQ(intValue("SELECT COUNT(*) FROM LevelInfo WHERE Name IN ('nowhere', 'pack_level', 'weekly_gone')"),
                  0);
        // This device's own progress joins, and the kept entry is still in its next record.
        PlayerDataSerializer::initAndMergeLocalInfo();
        const Records sent = serializeAll();
        EXPECT_NE((sent.*field).find(c.sentOn), std::string::npos) << sent.*field;
        // The same record again brings nothing new; a lower copy of it lowers nothing.
        EXPECT_FALSE(mergeAll(r));
    }
    // A lower count for a kept level changes nothing.
    resetPlayState();
    EXPECT_TRUE(mergeLevels("nowhere:3,U,5,2,,0,w;"));
    EXPECT_FALSE(mergeLevels("nowhere:1,u,2,1,,0,w;"));
    EXPECT_EQ(PlayerDataSerializer::serializeLevelInfo(), "nowhere:3,U,5,2,,0,w;");
}

TEST_F(CloudRecords, GarbledOrTruncatedRecordsChangeNothing)
{
    const struct
    {
        const char* record;
        const char* text;
    } cases[] = {
        {"LevelInfo", "test:3,U,7,2,,0,w"}, // truncated: no final ";"
        {"LevelInfo", "test:3,U,7,2,,0,w;rain_cloud:3,U,1"},
        {"LevelInfo", "test:3,X,7,2,,0,w;"},            // unknown flag letter
        {"LevelInfo", "test:0x10,U,7,2,,0,w;"},         // not decimal
        {"LevelInfo", "test:-1,U,7,2,,0,w;"},           // sign
        {"LevelInfo", "test:3,U,99999999999,2,,0,w;"},  // out of range
        {"LevelInfo", "test:3,U,,2,,0,w;"},             // empty number
        {"LevelInfo", "rain_cloud:3,U,1,1,,0,w;test;"}, // entry without ":"
        {"LevelInfo", ":3,U,1,1,,0,w;"},                // empty key
        {"LevelInfo", "test:3:U,1,1,,0,w;"},            // two ":"
        {"LevelPackInfo", "LP_LEMONS:Upx;"},
        {"LevelPackInfo", "LP_LEMONS:;"},
        {"AchievementInfo", "ACH_FIRST_DIG:256;"},
        {"AchievementInfo", "ACH_FIRST_DIG: 9;"},
        {"CollectibleInfo", "shell_spiral:UX;"},
        {"ChallengeInfo", "1:Completed;"},
        {"ChallengeInfo", "0x1:C;"},
        {"CurrencyInfo", "H:5"},
        {"CurrencyInfo", "H:+5;"},
    };
    exec("UPDATE LevelPackInfo SET Unlocked = 0");
    const std::string before = snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Records r;
        const std::string name = c.record;
        (name == "LevelInfo"             ? r.levels
             : name == "LevelPackInfo"   ? r.packs
             : name == "AchievementInfo" ? r.achievements
             : name == "CollectibleInfo" ? r.collectibles
             : name == "ChallengeInfo"   ? r.challenges
                                         : r.currency)
            = c.text;
        bool valid = true;
        EXPECT_FALSE(mergeAll(r, &valid));
        EXPECT_FALSE(valid);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(PlayerDataSerializer::mLevelInfo.empty());
        EXPECT_TRUE(PlayerDataSerializer::mLevelPackInfo.empty());
    }
}

TEST(CloudRecordText, DecimalNumbersOnly)
{
    const struct
    {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", true, 0},    {"08", true, 8},    {"0010", true, 10}, {"255", true, 255},
        {"256", false, 0}, {"0x10", false, 0}, {"-1", false, 0},   {"+1", false, 0},
        {"", false, 0},    {" 1", false, 0},   {"1e3", false, 0},  {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases)
    {
        int64_t value = -1;
        EXPECT_EQ(Dadez::CloudRecordText::parseDecimal(c.text, 0, 255, value), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
