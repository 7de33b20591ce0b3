/*
 * Gives the game one place for numbers, names and index types that must agree with each other,
 * mostly as inline constants that can be included anywhere without a duplicate definition. Two
 * patterns carry most of it: an enumeration whose values index a parallel array of strings,
 * colours or records, and single tuning values. The compiler does not check that an enumeration
 * and its array list the same things in the same order, so both must be edited together. The
 * exception to the constant data is FluidDescriptions, which is declared here, defined in the .cpp
 * and writable at run time.
 */
#pragma once

// The game's shared constants: fluid kinds, materials, storylines, voice-line kinds, the per-fluid
// tuning records, the level-image palette, the physics rate, named tuning numbers and the column
// names of the player database. Every value here is read by several parts of the game; change one
// only together with the content that depends on it.

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

#include <string>

namespace DadezConstants
{

// ---------------------------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------------------------

// Index of a fluid everywhere: into FluidDescriptions, the solver's fluid records, each particle.
enum FluidType : int
{
    // The values are written out because they are array positions: the records in
    // FluidDescriptions are listed in this same order. Renumbering one enumerator without moving
    // its record would give a fluid the tuning of another.
    FT_Steam = 0,
    FT_CloudWater = 1, // water held inside a cloud
    FT_Water = 2,
    FT_AcidWater = 3,
    FT_Cloud = 4,
};
// Kept by hand as the highest FluidType plus one, here 4 + 1. It sizes FluidDescriptions, so a new
// fluid needs a new enumerator, this count and a record together.
inline constexpr int NUM_FLUID_TYPES = 5;

// Material of one grid cell; also the index of its colour in LevelEditorPalette.
enum MaterialType : int
{
    // Zero, so a zero-initialised cell value means an empty cell.
    MT_Empty = 0,
    MT_Dirt = 1,
    MT_Rock = 2,
    MT_Ice = 3,
    MT_Algae = 4,
    MT_Coal = 5,
    MT_ObjectFill = 6, // solid cell the terrain does not draw (filled under objects)
};
// Highest material plus one. It also equals PALETTE_WATER_SPAWN, the first palette index that is
// not a material, so a new material numbered 7 would collide with the water spawn unless the spawn
// entries move up.
inline constexpr int NUM_MATERIAL_TYPES = 7;

// Storyline of a pack (the Storyline column of LevelPackInfo).
enum StorylineType : int
{
    // The numbering starts at 1000, so these values cannot index an array directly. They are
    // stored in the database, which makes renumbering a change of data as well as code.
    ST_Dadez = 1000,  // the title character's storyline
    ST_Wompel = 1001, // the second character's storyline
    ST_Vexler = 1002, // the villain's storyline
};

// Storylines of the level-of-the-week offers.
enum LOWStorylineType : int
{
    // Numbered from 0, unlike StorylineType: the same character is 0 here and 1000 there. The two
    // enumerations must not be cast into each other, and the third storyline has no counterpart
    // here.
    LOWST_Dadez = 0,
    LOWST_Wompel = 1,
    LOWST_Count = 2,
};

// Numbered music groups of the sound list that the screens play.
enum MusicGroups : int
{
    // The values are not contiguous: 2 and 3 have no name here, and there is no count enumerator.
    // Code should not loop from the first to the last value as if each number in between were
    // named.
    MG_HubDadez = 0,
    MG_HubWompel = 1,
    MG_LevelsDadez = 4,
    MG_LevelsWompel = 5,
    MG_Bonus = 6,
    MG_HubVexler = 7,
};

// Kinds of character voice line; the value indexes VoiceInfo_LocationTypeNames, whose text is
// what the LineType column of the voice-line table holds.
enum VoiceInfo_LocationTypes : int
{
    // The enumerators run without gaps in a regular pattern. Adding 4 to one of the first four
    // gives its bonus form, and adding 9 to one of the first nine gives its Vexler form: LevelWin
    // is 1, LevelWin_Bonus is 5 and Vexler_LevelWin is 10. Inserting a kind in the middle shifts
    // everything after it, including the matching strings below.
    LevelIntro = 0,
    LevelWin,
    LevelFail,
    IdleBark,
    LevelIntro_Bonus,
    LevelWin_Bonus,
    LevelFail_Bonus,
    IdleBark_Bonus,
    LevelEvent,
    Vexler_LevelIntro,
    Vexler_LevelWin,
    Vexler_LevelFail,
    Vexler_IdleBark,
    Vexler_LevelIntro_Bonus,
    Vexler_LevelWin_Bonus,
    Vexler_LevelFail_Bonus,
    Vexler_IdleBark_Bonus,
    Vexler_LevelEvent,
    Vexler_Interrupted,
    NUM_VOICEINFO_LOCATION_TYPES
};
// Must list the strings in enumerator order, so index 12 is both Vexler_IdleBark and
// "Vexler_IdleBark". Too many strings fail to compile, but too few compile and leave null pointers
// at the end.
inline constexpr const char* VoiceInfo_LocationTypeNames[NUM_VOICEINFO_LOCATION_TYPES] = {
    "LevelIntro",
    "LevelWin",
    "LevelFail",
    "IdleBark",
    "LevelIntro_Bonus",
    "LevelWin_Bonus",
    "LevelFail_Bonus",
    "IdleBark_Bonus",
    "LevelEvent",
    "Vexler_LevelIntro",
    "Vexler_LevelWin",
    "Vexler_LevelFail",
    "Vexler_IdleBark",
    "Vexler_LevelIntro_Bonus",
    "Vexler_LevelWin_Bonus",
    "Vexler_LevelFail_Bonus",
    "Vexler_IdleBark_Bonus",
    "Vexler_LevelEvent",
    "Vexler_Interrupted",
};

// Talk animations of the characters, used by the voice and subtitle presentation.
inline constexpr int NUM_CHARACTER_TALK_ANIMATIONS = 9;
// The order of the phases is not the same for each character: the first three run Loop, In, Out,
// while the other six run In, Loop, Out. An index computed as character times 3 plus phase would
// therefore pick the wrong animation for the first group; index 0 is a loop, index 3 an in.
inline constexpr const char* CharacterTalkAnimations[NUM_CHARACTER_TALK_ANIMATIONS] = {
    "TalkHalvardLoop", "TalkHalvardIn", "TalkHalvardOut", "TalkBrenckIn",  "TalkBrenckLoop",
    "TalkBrenckOut",   "TalkVexlerIn",  "TalkVexlerLoop", "TalkVexlerOut",
};

// ---------------------------------------------------------------------------------------------
// Fluid tuning
// ---------------------------------------------------------------------------------------------

// One tuning record per fluid; the solver copies the whole record when a simulation is built.
struct FluidDescription
{
    // The table sets this to the record's own index, so a copied record still says which fluid it
    // describes. The defaults in this struct apply only to fields an initialiser leaves out.
    int fluidType = FT_Water;
    // The three texture pointers start empty in the table. A record copied before they are filled
    // in carries empty pointers, and filling the table later does not reach that copy.
    Orvel::SharedPtr<Orvel::Texture> particleTexture;
    Orvel::SharedPtr<Orvel::Texture> particleTexture2;
    Orvel::SharedPtr<Orvel::Texture> particleTexture3;
    // The two colours are set for every fluid in the table; cloud and cloud water use opaque black
    // as the second.
    Orvel::Color particleColor;
    Orvel::Color particleColor2;
    // The colour a nearly full cloud of this fluid turns toward (clouds only).
    Orvel::Color particleColor3{0, 0, 0, 255};
    // The table uses 0.7 for cloud and cloud water and 0.5 for the rest.
    float drawThreshold = 0.0f;
    float drawFactorA = 0.0f;
    float drawFactorB = 0.0f;
    // The minimum must not exceed the maximum. The ranges differ widely in the table: cloud water
    // spans 0.1 to 7, steam and cloud only 3 to 4.5.
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float interactionRadius = 0.0f;
    // Stored beside the radius and not computed from it, so both must be changed together: a
    // radius of 2.5 needs 6.25 here. Comparing squared distances with it saves a square root per
    // pair.
    float interactionRadiusSquared = 0.0f;
    // The sign matters: steam has -0.65 and so is pushed against the direction of the fluids with
    // positive values, while cloud has 0 and gets no pull from this factor.
    float gravityScale = 0.0f;
    // One for every fluid in the table but steam, which has 0.25.
    float particleMass = 0.0f;
    float stiffness = 0.0f;
    float nearStiffness = 0.0f;
    // Varies strongly between fluids, from 1 for steam to 16 for water and acid water, so
    // stiffness values cannot be compared between fluids without it.
    float restDensity = 0.0f;
    float viscosity = 0.0f;
    // The default of 0 lies below ORPHAN_CHECK_MAX_DENSITY, so a record that leaves this field out
    // has orphan removal on. The table sets 9999999 in all its records to keep it off.
    float orphanDensity = 0.0f;
    // A squared speed, to be compared with a squared length and not with the speed itself.
    float orphanSpeedSquared = 0.0f;
    float orphanTime = 0.0f;
    // The flag is separate from the numbers that follow it: cloud water and acid water have a
    // speed and a chance filled in while their flag is false.
    bool collisionBubbles = false;
    // A squared speed again: the 36 in the table means a speed of 6.
    float collisionBubbleSpeedSquared = 0.0f;
    float collisionBubbleChance = 0.0f;
    // First and last belong together as a range and first must not exceed last; water has 0 and 2
    // here.
    int collisionBubbleTextureFirst = 0;
    int collisionBubbleTextureLast = 0;
    float ambientSizeMin = 0.0f;
    float ambientSizeMax = 0.0f;
    // Zero for steam and cloud, whose ambient sizes are zero as well; 0.04 for water and cloud
    // water and 0.1 for acid water.
    float ambientChance = 0.0f;
    // The default is false, but the table sets true for every fluid except cloud water.
    bool ambientRises = false;
    float ambientRise = 0.0f;
    float ambientWobble = 0.0f;
    int ambientTextureFirst = 0;
    int ambientTextureLast = 0;
    // The default is 0, but no record in the table keeps it: the values there are 4, 15 and 30.
    // Steam and water have 4 together with companion sizes of 0.
    int companionEvery = 0;
    int companionTextureFirst = 0;
    int companionTextureLast = 0;
    // The same rule as for the other size pairs: the minimum must not exceed the maximum.
    float companionSizeMin = 0.0f;
    float companionSizeMax = 0.0f;
};

// Indexed by FluidType. Only the three texture fields change (GameSettings::loadFluidTextures).
extern FluidDescription FluidDescriptions[NUM_FLUID_TYPES];

// Orphan removal runs only for fluids whose orphanDensity is at most this.
inline constexpr float ORPHAN_CHECK_MAX_DENSITY = 999.0f;

// Lower-cases the text and matches "water", "steam", "cloud", "acidwater", "cloudwater";
// anything else is FT_Water.
FluidType stringToFluidType(const std::string& text);

// ---------------------------------------------------------------------------------------------
// Level-image palette: 0..6 are the materials of the same number, 7..11 spawn fluid.
// ---------------------------------------------------------------------------------------------

inline constexpr int NumColorsInLevelEditorPalette = 12;
// The first index after the materials, so an index below 7 can be used as a MaterialType and one
// from 7 up cannot.
inline constexpr int PALETTE_WATER_SPAWN = 7;
// The spawn entries do not follow the order of FluidType. Water, steam and cloud are 7, 8 and 9
// here but 2, 0 and 4 there, so subtracting 7 does not give a fluid.
inline constexpr int PALETTE_STEAM_SPAWN = 8;
inline constexpr int PALETTE_CLOUD_SPAWN = 9;
inline constexpr int PALETTE_CLOUD_WITH_WATER_SPAWN = 10; // a cloud holding one cloud-water particle
// The last index; it must stay below NumColorsInLevelEditorPalette, which is 12.
inline constexpr int PALETTE_ACID_WATER_SPAWN = 11;
// Listed by index, so the colour (0, 3, 143) at position 9 is PALETTE_CLOUD_SPAWN. All twelve
// colours differ, which is what lets a colour stand for exactly one entry; a new one must not
// repeat an existing colour.
inline constexpr Orvel::Color LevelEditorPalette[NumColorsInLevelEditorPalette] = {
    Orvel::Color(255, 255, 255, 255), // MT_Empty
    Orvel::Color(112, 91, 49, 255),   // MT_Dirt
    Orvel::Color(71, 71, 71, 255),    // MT_Rock
    Orvel::Color(64, 208, 255, 255),  // MT_Ice
    Orvel::Color(25, 139, 38, 255),   // MT_Algae
    Orvel::Color(178, 8, 21, 255),    // MT_Coal
    Orvel::Color(255, 234, 0, 255),   // MT_ObjectFill
    Orvel::Color(43, 33, 254, 255),   // water spawn
    Orvel::Color(20, 20, 20, 255),    // steam spawn
    Orvel::Color(0, 3, 143, 255),     // cloud spawn
    Orvel::Color(100, 100, 215, 255), // cloud spawn holding one cloud-water particle
    Orvel::Color(184, 222, 68, 255),  // acid-water spawn
};

// ---------------------------------------------------------------------------------------------
// Physics rate and vectors
// ---------------------------------------------------------------------------------------------

inline constexpr float PhysicsUpdateRate = 1.0f / 60.0f; // seconds per fixed physics step
// With both constants, one fixed step of 1/60 second stands for 1.5 / 60 = 0.025 seconds of
// simulation, and 60 steps for 1.5 seconds.
inline constexpr float PhysicsUpdateScaleFactor = 1.5f;  // simulation time per wall-clock time

// Both components are -10 because each is scaled by its own axis of the direction: a direction of
// (0, 1) gives (0, -10). The vector is not itself a direction, and its length is about 14.1, not
// 10.
inline const Orvel::Vector2 GRAVITY(-10.0f, -10.0f); // per-axis magnitude, times the gravity direction
inline const Orvel::Vector2 RAIN_KICKSTART_VELOCITY(0.0f, -0.3f);
inline const Orvel::Vector2 DRAIN_REPULSION_FORCE(0.0f, 20.0f);
inline const Orvel::Vector2 LINES_TILE_SPEED(0.001f, -0.0005f);
inline const Orvel::Vector2 BOGWICK_OFFSET(-0.18f, -3.15f);

// ---------------------------------------------------------------------------------------------
// Tuning numbers
// ---------------------------------------------------------------------------------------------

inline constexpr int NUM_PARTICLES = 400;
// Repeats the size of one GRAVITY component as a separate number, so the two have to be changed
// together.
inline constexpr float GRAVITY_MAG = 10.0f;
inline constexpr float CONSTRAINT_DISTANCE_FACTOR = 0.5f;
inline constexpr float CONSTRAINT_RESOLUTION_FACTOR = 0.3f;
// Larger than the largest interactionRadius in the fluid table, 3.162278 for cloud water. A fluid
// with a radius above 4 would end that relation.
inline constexpr float FLUID_GRID_H_DISTANCE = 4.0f;
inline constexpr float PARTICLE_COLLISION_RADIUS = 0.1f;
inline constexpr float COLLISION_DISTANCE = 2.25f;
inline constexpr int DEFAULT_COLLISION_RECORD_AMOUNT = 250;
inline constexpr int ROCK_MATERIAL_TEXTURE_INDEX = 1;
inline constexpr float TOUCH_RADIUS = 3.0f;
inline constexpr float TOUCH_RADIUS_BONUS = 5.0f;
inline constexpr float CLOUD_WATER_MAGNET_TOUCH_RADIUS = 200.0f;
inline constexpr int GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS = 2;
// As a bit shift, 5 corresponds to 1 << 5 = 32, so raising it by one doubles the size and does not
// add a fixed amount.
inline constexpr int VIS_BLOCK_SHIFT_SIZE = 5;
inline constexpr int NUMBER_WATER_PARTICLES_FOR_SEED_HATCH = 5;
inline constexpr int MAX_SCORE_UNDER_PAR_TIME = 10;
inline constexpr int MAX_SCORE_TIME_BONUS = 1000;
inline constexpr int MAX_SCORE_OVERFLOW_DROPS = 10;
inline constexpr int MAX_TOTAL_SCORE = 5000;
inline constexpr float ACID_CORRUPTION_SOUND_DELAY = 1.0f;
// The same layer number as WORLD_LAYER_MIST_PARTICLES, while the top particles use 3. Changing one
// of the two separates them.
inline constexpr int WORLD_LAYER_PARTICLES = 1;
inline constexpr int WORLD_LAYER_TOP_PARTICLES = 3;
inline constexpr int WORLD_LAYER_MIST_PARTICLES = 1;
inline constexpr int CELLS_PER_FROZEN_PARTICLE = 3;
inline constexpr float SEED_ABSORB_PERIOD = 0.15f;
inline constexpr float MEGASEED_ABSORB_PERIOD = 0.175f;
inline constexpr int STARSEED_CUT_RADIUS = 4;
inline constexpr int DRAIN_CUT_RADIUS = 4;
inline constexpr int SWITCH_CUT_RADIUS = 3;
inline constexpr int MATERIAL_EDGE_MAX_VERTS = 1200;
inline constexpr int MATERIAL_FILL_MAX_VERTS = 2000;
inline constexpr float INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS = 4.5f;
inline constexpr float INTERACTIVE_OBJECT_MAX_DRAG_VEL = 80.0f;
inline constexpr float BROKEN_SWITCH_SPEED_MULTIPLIER = 2.5f;
inline constexpr float SWITCH_MOMENTARY_DEFAULT_TIMEOUT = 0.5f;
inline constexpr float SWITCH_GEAR_ROTATION_SPEED_MULTIPLIER = 0.3f;
inline constexpr float COLLECTIBLE_TAP_DURATION = 0.3f;
inline constexpr float CAMERA_SCROLL_EXTRA_BUFFER = 0.0f;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX = 0;
inline constexpr int SINGLECUT_ACHIEVEMENT_LEVEL_INDEX = 9;
// The same number as ST_Dadez, written as a plain int. If the storyline values change, the
// compiler will not point to this one.
inline constexpr int QUICKFINISH_ACHIEVEMENT_STORYLINE = 1000;
// Storyline, pack index and level index name the target level together, so they must be changed as
// a set.
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX = 3;
inline constexpr int QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX = 18;
inline constexpr float QUICKFINISH_ACHIEVEMENT_TIME = 25.0f;
inline constexpr int RETRY_ACHIEVEMENT_PRESSED_COUNT = 8;
inline constexpr float DEFAULT_TRANSITION_FADE_LENGTH = 0.5f;
inline constexpr float DEFAULT_TRANSITION_FADE_PAUSE_LENGTH = 0.1f;
inline constexpr float DEFAULT_TRANSITION_WIDGET_SLIDE_LENGTH = 1.0f;
inline constexpr int CompletionRatePromptIncrement = 10;
// Twenty increments of 0.2 add up to the threshold of 4. Since 0.2 has no exact binary form, a
// running float sum can land slightly beside 4, so a test for equality would be unreliable.
inline constexpr float TEMP_INCREMENT = 0.2f;
inline constexpr float TEMP_THRESHOLD = 4.0f;
inline constexpr float DESIRED_TEXT_LINE_HEIGHT = 21.0f;
inline constexpr float MOMENTARY_DOOR_DURATION = 1.0f;
inline constexpr float POOL_H_SCALE_STANDARD = 1.5f;
inline constexpr float VEL_THRESHOLD_COOLING = 3.0f;
inline constexpr float VEL_THRESHOLD_HEATING = 3.0f;
inline constexpr int MIN_CHAPTERS_FOR_SCROLLBAR = 7;
inline constexpr float JIGGLE_DURATION = 0.25f;
inline constexpr float JIGGLE_CURVE_FACTOR = 0.25f;
inline constexpr int NUM_DADEZ_LEVEL_PACK_TRACKS = 3;
inline constexpr int NUM_WOMPEL_LEVEL_PACK_TRACKS = 2;
inline constexpr int NUM_PLAYS_BEFORE_ROTATION = 3;
inline constexpr float MUSIC_VOL = 0.5f;
inline constexpr float SFX_VOL = 1.0f;
// Above 1 and four times MUSIC_VOL, so clamping the factor to 1 would halve it.
inline constexpr float VOICE_VOL = 2.0f;
inline constexpr float GAME_BOUNDS_ADDED_CELLS = 56.0f;
inline constexpr float TOUCH_TO_RAIN_TIMER = 0.04f;
inline constexpr float TAP_TO_RAIN_DELAY = 0.12f;
inline constexpr float RAIN_HOLD_THRESHOLD = 5.0f;
inline constexpr float RAIN_THROW_OUT_MOVE_TIME = 0.1f;
inline constexpr float TOUCH_CONVERSION_DISTANCE = 8.0f;
inline constexpr int ACID_CLOUDKILL_STRENGTH = 2;
inline constexpr float ACID_CLOUDKILL_FORCE = 35.0f;
inline constexpr int ACID_SWITCHKILL_PARTICLES = 25;
// The lower end of a range whose upper end is the next constant; keep it at or below 0.6.
inline constexpr float ACID_SWITCHKILL_PARTICLELIFE_MIN = 0.3f;
inline constexpr float ACID_SWITCHKILL_PARTICLELIFE_MAX = 0.6f;
inline constexpr int ACID_STARKILL_PARTICLES = 15;
inline constexpr int ACID_FANCUUMKILL_PARTICLES = 35;
inline constexpr int WATER_SWITCH_PARTICLES = 10;
inline constexpr int CLOUD_JOINING_PARTICLES = 15;
// The factor falls as the star number rises: a base of 100 becomes 200, 150 and 100 for the bonus
// stars 1, 2 and 3.
inline constexpr float BONUS_1_STAR_MULTIPLIER = 2.0f;
inline constexpr float BONUS_2_STAR_MULTIPLIER = 1.5f;
inline constexpr float BONUS_3_STAR_MULTIPLIER = 1.0f;

// ---------------------------------------------------------------------------------------------
// Player database: table names and column names. SQL is built by joining these names; the
// enumerations index the arrays and never stand for column positions of the file.
// ---------------------------------------------------------------------------------------------

inline constexpr int PLAYER_DATABASE_KEY = 1000; // database key of the player database

// Table names go into the SQL text itself, since SQL cannot bind an identifier as a parameter. A
// misspelled name still compiles and shows up only when the statement runs.
inline constexpr const char* LevelInfoTable = "LevelInfo";
inline constexpr const char* LevelPackInfoTable = "LevelPackInfo";
inline constexpr const char* SettingsTable = "Settings";
// The same text also stands as entry 0 of PlayerDataColumns, so a renamed table has to be changed
// in both places.
inline constexpr const char* PlayerDataTable = "PlayerData";
inline constexpr const char* CollectibleInfoTable = "CollectibleInfo";
inline constexpr const char* CollectionInfoTable = "CollectionInfo";
inline constexpr const char* AchievementsTable = "Achievements";
inline constexpr const char* VexlerChallengeInfoTable = "VexlerChallengeInfo";
inline constexpr const char* VoiceInfoTable = "VoiceInfo";
inline constexpr const char* LOWInfoTable = "LOWInfo";
inline constexpr const char* HubInfoTable = "HubInfo";
inline constexpr const char* TimebasedEventInfoTable = "TimebasedEventInfo";
inline constexpr const char* InspiredByLevelInfoTable = "InspiredByLevelInfo";
inline constexpr const char* InspiredByShortsInfoTable = "InspiredByShortsInfo";
inline constexpr const char* IAPInfoTable = "IAPInfo";

// The values count up from 0 and serve as positions in LevelInfoColumns, where LI_HintsUnlocked,
// 20, is the last.
enum LevelInfoField : int
{
    LI_ID,
    LI_Name,
    LI_Filename,
    LI_PackName,
    LI_Stars,
    LI_Unlocked,
    LI_TimesPlayed,
    LI_TimesFinished,
    LI_ParTime,
    LI_BestScore,
    LI_CollectibleFound,
    LI_PlayTime,
    LI_TimesRetried,
    LI_IgnoreInStarCount,
    LI_Type,
    LI_StartDate,
    LI_EndDate,
    LI_Available,
    LI_IsBonus,
    LI_ForceVO,
    LI_HintsUnlocked,
    // Must stay last: its value, 21, is the number of enumerators before it and sizes the array
    // below.
    LI_NumColumns
};
// An enumerator inserted without its string shifts the rest: with a new one before LI_Filename,
// that name would have the value 3 and pick "PackName". The short list would still compile, with a
// null pointer at the end.
inline constexpr const char* LevelInfoColumns[LI_NumColumns] = {
    "ID",
    "Name",
    "Filename",
    "PackName",
    "Stars",
    "Unlocked",
    "TimesPlayed",
    "TimesFinished",
    "ParTime",
    "BestScore",
    "CollectibleFound",
    "PlayTime",
    "TimesRetried",
    "IgnoreInStarCount",
    "Type",
    "StartDate",
    "EndDate",
    "Available",
    "IsBonus",
    "ForceVO",
    "HintsUnlocked",
};

// These plain enumerations convert to int silently, so one table's enumerator can index another
// table's array without an error. LI_PackName is 3, and LevelPackInfoColumns[3] is "Hidden", not
// "PackName".
enum LevelPackInfoField : int
{
    LPI_ID,
    LPI_Storyline,
    LPI_PackName,
    LPI_Hidden,
    LPI_Unlocked,
    LPI_StarsRequired,
    LPI_TitleText,
    LPI_SubtitleText,
    LPI_LockedText,
    LPI_MainTexture,
    LPI_FrameTexture,
    LPI_LockedTexture,
    LPI_IsLevelPack,
    LPI_FB_AlbumName,
    LPI_LS_Unlocked,
    LPI_SimulateUnlock,
    LPI_Sandbox_Level,
    LPI_LevelSelectXML,
    LPI_SandboxLevelSelectXML,
    LPI_iPadOnly,
    LPI_NumColumns
};
// Twenty names in enumerator order; the spelling, including the underscores and the small first
// letter of "iPadOnly", is the text that goes into the SQL.
inline constexpr const char* LevelPackInfoColumns[LPI_NumColumns] = {
    "ID",
    "Storyline",
    "PackName",
    "Hidden",
    "Unlocked",
    "StarsRequired",
    "TitleText",
    "SubtitleText",
    "LockedText",
    "MainTexture",
    "FrameTexture",
    "LockedTexture",
    "IsLevelPack",
    "FB_AlbumName",
    "LS_Unlocked",
    "SimulateUnlock",
    "Sandbox_Level",
    "LevelSelectXML",
    "SandboxLevelSelectXML",
    "iPadOnly",
};

// A table of name and value pairs, so a setting is found by its Name row and not by a column of
// its own.
enum SettingsField : int
{
    SET_Name,
    SET_Value,
    SET_NumColumns
};
inline constexpr const char* SettingsColumns[SET_NumColumns] = {"Name", "Value"};

// Entry 0 is the table name, then the columns.
enum PlayerDataField : int
{
    // Takes position 0, so the columns start at PD_ID, 1. A loop over the columns must begin there
    // or it would treat the table name as a column.
    PD_TableName,
    PD_ID,
    PD_EventName,
    PD_EventValue,
    PD_EventStringValue,
    // Counts the table name too: the value is 5 for four columns.
    PD_NumEntries
};
inline constexpr const char* PlayerDataColumns[PD_NumEntries] = {
    "PlayerData", "ID", "EventName", "EventValue", "EventStringValue",
};

// This table has both an ID and a RowID column, at 0 and 5, and they are not interchangeable.
enum CollectibleInfoField : int
{
    CI_ID,
    CI_Unlocked,
    CI_HasViewed,
    CI_BaseName,
    CI_GroupTitle,
    CI_RowID,
    CI_HasFrame,
    CI_NumColumns
};
inline constexpr const char* CollectibleInfoColumns[CI_NumColumns] = {
    "ID", "Unlocked", "HasViewed", "BaseName", "GroupTitle", "RowID", "HasFrame",
};

// ID, GroupTitle and RowID are also column names of CollectibleInfo, so a statement that joins the
// two tables has to qualify them with the table name.
enum CollectionInfoField : int
{
    COL_ID,
    COL_GroupTitle,
    COL_RowID,
    COL_LevelFile,
    COL_NumColumns
};
inline constexpr const char* CollectionInfoColumns[COL_NumColumns] = {"ID", "GroupTitle", "RowID", "LevelFile"};

// RowID comes first here and ID is at 2, unlike the other enumerations with an ID, which start
// with it or, for PlayerData, have it just after the table name.
enum AchievementsField : int
{
    ACH_RowID,
    ACH_HasViewed,
    ACH_ID,
    ACH_Progress,
    ACH_PercentComplete,
    ACH_NumColumns
};
inline constexpr const char* AchievementsColumns[ACH_NumColumns] = {
    "RowID", "HasViewed", "ID", "Progress", "PercentComplete",
};

enum VexlerChallengeInfoField : int
{
    VCI_ID,
    VCI_Available,
    VCI_Completed,
    VCI_LevelName,
    VCI_LevelRequirements,
    VCI_TimesPlayed,
    VCI_TimesCompleted,
    VCI_Desc,
    VCI_NumColumns
};
inline constexpr const char* VexlerChallengeInfoColumns[VCI_NumColumns] = {
    "ID", "Available", "Completed", "LevelName", "LevelRequirements", "TimesPlayed", "TimesCompleted", "Desc",
};

// VI_LineType and VI_Location are separate columns. In spite of its name, VoiceInfo_LocationTypes
// lists the values of LineType and not those of Location.
enum VoiceInfoField : int
{
    VI_ID,
    VI_Filename,
    VI_Character,
    VI_LineType,
    VI_Location,
    VI_Animation,
    VI_NextLine,
    VI_IsReply,
    VI_AppearFromPack,
    VI_NextLineDelay,
    VI_NumColumns
};
inline constexpr const char* VoiceInfoColumns[VI_NumColumns] = {
    "ID",        "Filename", "Character", "LineType",       "Location",
    "Animation", "NextLine", "IsReply",   "AppearFromPack", "NextLineDelay",
};

enum LOWInfoField : int
{
    LOW_ID,
    LOW_Storyline,
    LOW_PackName,
    LOW_DisplayOrder,
    LOW_LevelName,
    LOW_ExpirationDate,
    LOW_PortalTexture,
    LOW_PlayButtonTexture,
    LOW_BannerTexture,
    // A second storyline column beside LOW_Storyline, at 9 and 1. The small first letter belongs
    // to the column name and is repeated in the array.
    LOW_levelStoryline,
    LOW_NumColumns
};
inline constexpr const char* LOWInfoColumns[LOW_NumColumns] = {
    "ID",
    "Storyline",
    "PackName",
    "DisplayOrder",
    "LevelName",
    "ExpirationDate",
    "PortalTexture",
    "PlayButtonTexture",
    "BannerTexture",
    "levelStoryline",
};

enum HubInfoField : int
{
    HUB_ID,
    HUB_Storyline,
    HUB_TitleTexture,
    HUB_MainTexture,
    HUB_FrameTexture,
    HUB_TextColor,
    HUB_TextLine1,
    HUB_TextLine2,
    HUB_StarCharacter,
    HUB_ItemCharacter,
    HUB_StarSQL1,
    HUB_StarSQL2,
    HUB_ItemSQL1,
    HUB_ItemSQL2,
    HUB_TextButton,
    HUB_AlertText,
    HUB_Unlocked,
    HUB_DisplayOrder,
    HUB_NumColumns
};
// Laid out six to a line to keep the positions countable: the second line starts at 6 with
// "TextLine1" and the third at 12 with "ItemSQL1".
inline constexpr const char* HubInfoColumns[HUB_NumColumns] = {
    "ID",        "Storyline", "TitleTexture",  "MainTexture",   "FrameTexture", "TextColor",
    "TextLine1", "TextLine2", "StarCharacter", "ItemCharacter", "StarSQL1",     "StarSQL2",
    "ItemSQL1",  "ItemSQL2",  "TextButton",    "AlertText",     "Unlocked",     "DisplayOrder",
};

enum TimebasedEventInfoField : int
{
    TBE_ID,
    TBE_EventName,
    TBE_StartDate,
    TBE_EndDate,
    TBE_NumColumns
};
inline constexpr const char* TimebasedEventInfoColumns[TBE_NumColumns] = {"ID", "EventName", "StartDate", "EndDate"};

// Themed event names of TimebasedEventInfo.
inline constexpr const char* TimebasedEventNames[] = {"Invalid", "Christmas", "MascotDay", "Max"};

// The columns of IAPInfo that the game reads.
enum IAPInfoField : int
{
    IAP_Internal,
    IAP_Storyline,
    IAP_Downloaded,
    // Counts the three names listed here, not the columns of the table, so it must not be used as
    // the width of a full row.
    IAP_NumColumns
};
inline constexpr const char* IAPInfoColumns[IAP_NumColumns] = {"Internal", "Storyline", "Downloaded"};

enum InspiredByLevelInfoField : int
{
    IBL_ID,
    IBL_Storyline,
    IBL_PackName,
    IBL_DisplayOrder,
    IBL_LevelName,
    IBL_ShortsInfoName,
    IBL_IsNew,
    // Plays the same part as the NumColumns enumerators above, and the array below is called a
    // FieldMap instead of Columns; the pairing by position is the same.
    IBL_NumFields
};
inline constexpr const char* InspiredByLevelInfoFieldMap[IBL_NumFields] = {
    "ID", "Storyline", "PackName", "DisplayOrder", "LevelName", "ShortsInfoName", "IsNew",
};

enum InspiredByShortsInfoField : int
{
    IBS_ID,
    IBS_Name,
    IBS_Title,
    IBS_URL,
    IBS_Texture,
    IBS_DisplayOrder,
    IBS_NumFields
};
// Six names in the order of InspiredByShortsInfoField. ID and DisplayOrder occur in
// InspiredByLevelInfo as well, but DisplayOrder is 5 here and 3 there, so the two enumerations
// cannot stand in for each other.
inline constexpr const char* InspiredByShortsInfoFieldMap[IBS_NumFields] = {
    "ID", "Name", "Title", "URL", "Texture", "DisplayOrder",
};

} // namespace DadezConstants
