// Every sound group the game plays has sounds in the built sound list, with their files in the
// tree, and the groups the game holds as loops are marked to loop (and the one-shots are not).
// The table names each group's player; where the code has a named constant it is used, so that
// a renumbered group is checked at its new number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/SoundListXml.h"
#include "Data/DadezConstants.h"
#include "Objects/ObjectTuning.h"
#include "Objects/WindGenerator.h"
#include "Screens/Results/ResultsSocialPosting.h"
#include "Screens/Results/WaterMeter.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Screens/Common/QelmScreen.h"

namespace
{

// Two hand-kept tables drive two tests. Each test reads the built sound list afresh through
// readSoundGroups, looks up every row's id in the effect or music map it returns, and passes the
// file names found to expectFilesInTree. The effect test also compares each row's play mode with
// the set of looping ids, and the music test compares track counts for the two level groups. The
// checks run from table to list, so a group that is in the list but in no row goes unnoticed. The
// tests share only constant data and can run in either order.
const std::string kContent = std::string(DADEZ_BUILD_DIR) + "/Content";

enum class Play
{
    // The group's id must be absent from the loops set.
    Once,
    // For an effect group, the id must be in the loops set, which readSoundGroups fills from the
    // top-level groups and not from those inside Music.
    Loop,
};

// The tables fill this by position, so the order of the members must match the order inside each
// row's braces.
struct PlayedGroup
{
    int id;
    Play play;
    // Points at a string literal, which outlives the tables, and ends up in the failure trace.
    const char* what; // what plays it, and where the number lives
};

// The effect groups. docs/content.md lists the same table for people.
const std::vector<PlayedGroup> kEffectGroups = {
    {0, Play::Once, "a tap on dirt (World/WorldStep.cpp)"},
    {1, Play::Loop, "the dig loop while a finger cuts dirt (World/World.h, World/WorldSounds.cpp)"},
    {10, Play::Once, "a star hatched; a results star shown; a right tap of the settings reset"},
    {Dadez::ResultsSocialPosting::kErrorSoundGroup, Play::Once,
     "a star startled; the error sound; a bonus star lost (also Screens/*.cpp literals)"},
    {12, Play::Once, "a star collecting a particle (World/WorldStarSupport.cpp)"},
    {13, Play::Once, "second story: a star hatched; a results star shown"},
    {14, Play::Once, "second story: a star startled"},
    {15, Play::Once, "second story: a star collecting a particle"},
    {20, Play::Once, "results total score below 3000 (Screens/Results/Screen_ResultsPortalScore.cpp)"},
    {21, Play::Once, "results total score below 5000"},
    {22, Play::Once, "results total score of 5000 or more"},
    {23, Play::Once, "a results star left behind"},
    {30, Play::Loop, "the results portal's ambient loop (content/files/Data/Portal.xml)"},
    {50, Play::Once, "acid corrupting an object or dirt (World/WorldReactions.cpp, WorldObjectCollision.cpp)"},
    {static_cast<int>(Dadez::WaterMeter::kFillSoundGroup), Play::Once,
     "the water meter ticking up; a results row shown"},
    {52, Play::Loop, "acid burning (World/WorldSounds.cpp)"},
    {71, Play::Loop, "a spout pouring (World/WorldSounds.cpp)"},
    {80, Play::Once, "a spout starting to pour steam (80 + fluid type)"},
    {81, Play::Once, "a spout starting to pour cloud water"},
    {82, Play::Once, "a spout starting to pour water"},
    {83, Play::Once, "a spout starting to pour acid water"},
    {84, Play::Once, "a spout starting to pour cloud"},
    {Dadez::ObjectTuning::kSoundSpoutTouchDown, Play::Once, "a finger on a spout"},
    {Dadez::ObjectTuning::kSoundSpoutTouchUp, Play::Once, "a finger off a spout"},
    {Dadez::ObjectTuning::kSoundSwitchOn, Play::Once, "a switch flipped on"},
    {Dadez::ObjectTuning::kSoundSwitchButtonUp, Play::Once, "a switch's button springing up"},
    {102, Play::Once, "a switch corrupted by acid (World/WorldObjectCollision.cpp)"},
    {Dadez::ObjectTuning::kSoundMotorLoop, Play::Loop, "a gate's motor"},
    {Dadez::ObjectTuning::kSoundBrokenMotorLoop, Play::Loop, "a gate's broken motor"},
    {Dadez::ObjectTuning::kSoundMotorImpact, Play::Once, "a gate hitting its end; the results' final score"},
    {113, Play::Loop, "a switch held down (World/WorldSounds.cpp)"},
    {120, Play::Once, "a plant killed by acid (Objects/Plant.cpp)"},
    {121, Play::Loop, "a plant growing"},
    {122, Play::Loop, "a plant withering"},
    {123, Play::Once, "a plant blooming"},
    {static_cast<int>(Dadez::QelmScreen::kButtonPressSoundGroup), Play::Once, "a button pressed"},
    {static_cast<int>(Dadez::QelmScreen::kButtonReleaseSoundGroup), Play::Once, "a button released"},
    {static_cast<int>(Dadez::PackScreens::kBackPressSoundGroup), Play::Once, "the back button pressed"},
    {static_cast<int>(Dadez::PackScreens::kBackReleaseSoundGroup), Play::Once, "the back button released"},
    {201, Play::Once, "the main menu's trash can toggle (Screens/Menus/Screen_MainMenu_v2Messages.cpp)"},
    {207, Play::Once, "the main menu's star burst (Screens/Menus/Screen_MainMenu_v2Input.cpp)"},
    {250, Play::Loop, "the loudest fan (World/WorldSounds.cpp)"},
    {Dadez::WindGenerator::SOUND_FAN_BROKEN, Play::Once, "a fan broken by acid"},
    {260, Play::Loop, "the loudest vacuum (World/WorldSounds.cpp)"},
    {Dadez::WindGenerator::SOUND_VACUUM_BROKEN, Play::Once, "a vacuum broken by acid"},
    {262, Play::Loop, "a vacuum swallowing cloud (World/WorldSounds.cpp)"},
    {263, Play::Loop, "a vacuum drinking water (World/WorldSounds.cpp)"},
    {Dadez::ObjectTuning::kSoundParticlinatorFirstFeed, Play::Once, "a particlinator fed the first time"},
    {351, Play::Loop, "the first main menu's title sound"},
    {604, Play::Once, "a tapped cloud raining (World/WorldTouch.cpp)"},
    {605, Play::Loop, "the rain (World/World.h, World/WorldSounds.cpp)"},
    {606, Play::Once, "a tapped cloud with nothing to rain"},
    {607, Play::Once, "a fast wind's whoosh"},
    {608, Play::Once, "a vacuum's whoosh"},
    {700, Play::Once, "a level won at the results portal (Screens/Results/FloatingPortal.cpp)"},
    {701, Play::Once, "the cheer after it"},
    {702, Play::Once, "the cheer after it on the second storyline"},
};

// The music groups (streamed tracks).
const std::vector<PlayedGroup> kMusicGroups = {
    {DadezConstants::MG_HubDadez, Play::Loop, "the main story's hub; bonus results"},
    {DadezConstants::MG_HubWompel, Play::Loop, "the second story's hub; bonus results"},
    {2, Play::Loop, "results of the main story (Screens/Results/Screen_ResultsPortalScore.cpp)"},
    {3, Play::Loop, "results of the second story"},
    {DadezConstants::MG_LevelsDadez, Play::Loop, "the main story's levels"},
    {DadezConstants::MG_LevelsWompel, Play::Loop, "the second story's levels"},
    {DadezConstants::MG_Bonus, Play::Loop, "bonus levels"},
    {DadezConstants::MG_HubVexler, Play::Loop, "the hub's other pages"},
};

// Returns void because the ASSERT macros leave the function with a plain return. Such a failure
// ends this helper only: the calling test carries on with its next statement and the next group.
void expectFilesInTree(const std::vector<std::string>& files)
{
    // Without this an empty vector would pass, as the loop below would have nothing to check.
    // readSoundGroups adds an entry only along with a file name, so a group without sounds
    // normally fails earlier, at the caller's lookup.
    ASSERT_FALSE(files.empty()) << "the group has no sound";
    for (const std::string& file : files)
    {
        // Joined without a separator, so names in the list must start with a slash: "/Dadez/a.ogg"
        // becomes "<build dir>/Content/Dadez/a.ogg".
        const std::string built = kContent + file;
        // Has to come before the size check, since this form of file_size throws when the path
        // does not exist. A failure also skips the group's remaining files.
        ASSERT_TRUE(std::filesystem::is_regular_file(built)) << file;
        // The bound is strict: 1000 bytes fails and 1001 passes. A file that is too small does not
        // stop the check of the others.
        EXPECT_GT(std::filesystem::file_size(built), 1000u) << file;
    }
}

TEST(SoundGroupsContent, EveryEffectGroupTheGamePlaysHasSoundsAndLoopsAsItIsHeld)
{
    const ContentXml::SoundGroups groups = ContentXml::readSoundGroups(kContent + "/Dadez/Audio/sounds.xml");
    // An unreadable list comes back as empty maps, so stopping here reports the real cause instead
    // of blaming the first group of the table.
    ASSERT_FALSE(groups.effects.empty()) << "no sound list in the built tree";
    for (const PlayedGroup& group : kEffectGroups)
    {
        // Adds the group to every failure raised in this iteration, including those inside
        // expectFilesInTree, which knows only file names.
        SCOPED_TRACE("group " + std::to_string(group.id) + ": " + group.what);
        const auto found = groups.effects.find(group.id);
        // Guards the dereference of found below. It ends the whole test, so rows after a missing
        // group are not checked in that run.
        ASSERT_NE(found, groups.effects.end()) << "not in the sound list";
        expectFilesInTree(found->second);
        // Compares two booleans, so a mismatch in either direction fails: group 30 is Loop and
        // must be counted once, group 10 is Once and must be counted zero times. The message
        // follows from the expected mode, as a mismatch then has only one possible meaning.
        EXPECT_EQ(groups.loops.count(group.id) == 1, group.play == Play::Loop)
            << (group.play == Play::Loop ? "held as a loop but not marked loop" : "a one-shot marked loop");
    }
}

TEST(SoundGroupsContent, EveryMusicGroupTheGamePlaysHasATrack)
{
    const ContentXml::SoundGroups groups = ContentXml::readSoundGroups(kContent + "/Dadez/Audio/sounds.xml");
    for (const PlayedGroup& group : kMusicGroups)
    {
        SCOPED_TRACE("music group " + std::to_string(group.id) + ": " + group.what);
        // Music ids are looked up in a map of their own, so a music group may share its number
        // with an effect group.
        const auto found = groups.music.find(group.id);
        ASSERT_NE(found, groups.music.end()) << "not in the sound list";
        expectFilesInTree(found->second);
    }
    // The level groups hold every track their rotation plays (a track it names and the list lacks
    // would leave the level silent).
    const std::pair<int, int> rotations[] = {{DadezConstants::MG_LevelsDadez, DadezConstants::NUM_DADEZ_LEVEL_PACK_TRACKS},
                                             {DadezConstants::MG_LevelsWompel, DadezConstants::NUM_WOMPEL_LEVEL_PACK_TRACKS}};
    for (const auto& [group, tracks] : rotations)
    {
        const auto found = groups.music.find(group);
        // Both groups are also rows of kMusicGroups, so the loop above has already found them;
        // this keeps the dereference below valid if a row is removed.
        ASSERT_NE(found, groups.music.end());
        // The count must match exactly: for a rotation of 4 tracks, both 3 and 5 fail.
        // readSoundGroups keeps repeated names, so a track listed twice counts twice.
        EXPECT_EQ(found->second.size(), static_cast<size_t>(tracks)) << "music group " << group;
    }
}

} // namespace
