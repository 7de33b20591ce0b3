// Every level a player can reach, taken from the content tree (the level files the pack generators
// write, content/levels and content/packs/*/levels, with the built tree they are played from),
// played through the real play screen at a fixed 1/60 s:
// - left alone for ten seconds, no star seed hatches;
// - started again, its plain recording (<name>.plain: a win by the straight way) wins it with fewer
//   stars;
// - started again, its recorded solution wins it with all three star seeds hatched.
// Bonus levels are judged by the bonus rules (stars by time, no seeds) and the hidden workshop's
// test-sized levels are no player's, so neither is in the table; nor, for now, the packs listed in
// kNotYetReworked. A second check reads the maps: no
// two levels of the packs built as puzzles of their own share a map up to reflection or shift.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "Screens/Play/LevelSolution.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

const std::string kSource = std::string(DADEZ_SOURCE_DIR) + "/content";

constexpr int kIdleFrames = 10 * 60;       // left alone
constexpr int kFramesToWin = 40 * 60;      // after the last stroke
constexpr int kFramesPortalGrows = 3 * 60; // from the win to the results screen's stars
constexpr int kSeedsALevel = 3;

// One shipped level: its name, its pack's level tag and the source folder of its files.
struct TableLevel
{
    std::string name;
    std::string tag;
    std::string folder;
    bool downloaded = false; // arrives with a downloaded pack (content/packs)
};

std::ostream& operator<<(std::ostream& out, const TableLevel& level)
{
    return out << level.name;
}

// The level file's words of its property line ("RandomSeed=1 EnvironmentType=beach ...").
std::map<std::string, std::string> properties(const std::string& text)
{
    std::map<std::string, std::string> words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("property ", 0) != 0)
            continue;
        std::istringstream in(line.substr(9));
        for (std::string word; in >> word;)
            if (const size_t eq = word.find('='); eq != std::string::npos)
                words[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return words;
}

// The text map of a level file: its rows between "map" and "end".
std::vector<std::string> mapRows(const std::string& text)
{
    std::vector<std::string> rows;
    std::istringstream lines(text);
    bool inMap = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line == "map")
            inMap = true;
        else if (line == "end")
            inMap = false;
        else if (inMap)
            rows.push_back(line);
    }
    return rows;
}

std::vector<TableLevel> levelsIn(const std::string& folder, bool downloaded)
{
    std::vector<TableLevel> levels;
    if (!std::filesystem::is_directory(folder))
        return levels;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".level")
            continue;
        const std::string name = entry.path().stem().string();
        const auto words = properties(readText(entry.path().string()));
        const auto tag = words.find("LevelTag");
        const auto bonus = words.find("BonusLevel");
        if (bonus != words.end() && bonus->second == "1")
            continue; // judged by the bonus rules
        if (tag == words.end() || tag->second == "tutorial")
            continue; // the hidden workshop's test-sized levels
        levels.push_back({name, tag->second, folder, downloaded});
    }
    return levels;
}

// The packs whose levels still hold fewer than three star seeds and have no plain recording: the
// world pack (mirrors of first-pack levels) and the canyon pack (first-pack lessons moved), to be
// laid out again as puzzles of their own.
const std::set<std::string> kNotYetReworked = {"worldpack", "canyonpack"};

// Every player's level of the content tree, shipped and downloaded, by name.
std::vector<TableLevel> shippedLevels()
{
    std::vector<TableLevel> levels = levelsIn(kSource + "/levels", false);
    if (std::filesystem::is_directory(kSource + "/packs"))
        for (const auto& pack : std::filesystem::directory_iterator(kSource + "/packs"))
            for (TableLevel& level : levelsIn(pack.path().string() + "/levels", true))
                levels.push_back(std::move(level));
    std::sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return levels;
}

// The prop packs lay first-pack levels out again in other art, stroke for stroke: their rows would
// play the same puzzles a second time, so the table plays the originals and the prop packs' own
// play-through tests play the copies.
const std::set<std::string> kCopiesOfTheFirstPack = {"artist", "flames", "goat", "growing", "shipwreck", "venice",
                                                     "xl"};

std::vector<TableLevel> tableLevels()
{
    std::vector<TableLevel> levels = shippedLevels();
    std::erase_if(levels,
                  [](const TableLevel& level)
                  { return kNotYetReworked.count(level.tag) != 0 || kCopiesOfTheFirstPack.count(level.tag) != 0; });
    return levels;
}

const std::string kCanyonContent = std::string(DADEZ_BUILD_DIR) + "/ContentPacks/canyon/Content";

class LevelTable : public PlayScreenFixture, public ::testing::WithParamInterface<TableLevel>
{
protected:
    void SetUp() override
    {
        PlayScreenFixture::SetUp();
        ASSERT_TRUE(mountCanyonPack(kCanyonContent)) << "build dadez_content_packs";
    }

    struct Outcome
    {
        bool over = false;
        bool won = false;
        int lossReason = 0;
        int hatched = 0;
        int seeds = 0;
    };

    static Outcome outcome()
    {
        Outcome result;
        const Dadez::GameState& state = *screen()->getWorld()->mGameState;
        result.over = screen()->isGameOver();
        result.won = state.isGameWon();
        result.lossReason = state.mLost ? state.mLossReason : 0;
        result.seeds = static_cast<int>(state.mSecondaryGoals.size());
        result.hatched = static_cast<int>(std::count_if(state.mSecondaryGoals.begin(), state.mSecondaryGoals.end(),
                                                        [](const auto& goal) { return goal.hatched; }));
        return result;
    }

    // Plays the recording `text` from the level's current frame, then frames until the level is over.
    static Outcome playRecording(const std::string& text)
    {
        Dadez::LevelSolution recording;
        std::string error;
        EXPECT_TRUE(recording.parse(text, error)) << error;
        Dadez::LevelSolutionPlayer player(recording);
        while (player.beforeFrame(*screen()) && !screen()->isGameOver())
            frames(1);
        for (int frame = 0; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
            frames(1);
        // A seed the last of the water reaches while the portal grows still counts on the results
        // screen, which reads the stars once the portal has grown.
        if (screen()->isGameOver())
            frames(kFramesPortalGrows);
        return outcome();
    }

    void start(const TableLevel& level)
    {
        chooseStoryLevel(level.downloaded ? "LP_CANYON" : "LP_LEMONS", level.name, 1);
        ASSERT_NE(play("/Dadez/Levels/" + level.name), nullptr) << level.name;
        ASSERT_TRUE(screen()->finishedLoading()) << level.name;
        ASSERT_NE(screen()->getWorld(), nullptr);
    }
};

TEST_P(LevelTable, NoSeedHatchesAloneThePlainWinEarnsFewerStarsAndTheSolutionAllThree)
{
    const TableLevel& level = GetParam();
    const auto began = std::chrono::steady_clock::now();
    const std::string solution = readText(level.folder + "/" + level.name + ".solution");
    const std::string plain = readText(level.folder + "/" + level.name + ".plain");
    ASSERT_FALSE(solution.empty()) << level.name << ": no recorded solution";
    ASSERT_FALSE(plain.empty()) << level.name << ": no plain recording";

    ASSERT_NO_FATAL_FAILURE(start(level));
    frames(kIdleFrames);
    const Outcome alone = outcome();
    EXPECT_EQ(alone.seeds, kSeedsALevel) << level.name << ": star seeds in the level";
    EXPECT_EQ(alone.hatched, 0) << level.name << ": a star seed hatched before the player acted";
    EXPECT_FALSE(alone.over) << level.name << ": over without a touch";

    // Each recording from the level's first frame, as it was recorded.
    leave();
    ASSERT_NO_FATAL_FAILURE(start(level));
    const Outcome plainWin = playRecording(plain);
    EXPECT_TRUE(plainWin.won) << level.name << ": the plain recording did not win, loss reason " << plainWin.lossReason;
    EXPECT_LT(plainWin.hatched, plainWin.seeds) << level.name << ": the plain recording woke every star seed";

    leave();
    ASSERT_NO_FATAL_FAILURE(start(level));
    const Outcome solved = playRecording(solution);
    EXPECT_TRUE(solved.won) << level.name << ": the solution did not win, loss reason " << solved.lossReason;
    EXPECT_EQ(solved.hatched, kSeedsALevel) << level.name << ": star seeds the solution woke";

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%s: plain win %d of %d stars, solution %d, %.1f s\n", level.name.c_str(), plainWin.hatched,
                plainWin.seeds, solved.hatched, seconds);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelTable, ::testing::ValuesIn(tableLevels()),
                         [](const ::testing::TestParamInfo<TableLevel>& info) { return info.param.name; });

// ---- maps ----

// A connected piece of one material (four neighbours), its cells counted from its bounding box's
// corner; kept in the smaller of itself and its mirror image, so that a piece matches its
// reflection and any shift of it.
using Piece = std::pair<char, std::vector<std::pair<int, int>>>;

std::vector<Piece> pieces(const std::vector<std::string>& rows)
{
    std::vector<Piece> found;
    std::set<std::pair<int, int>> seen;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
        {
            const char material = rows[r][c];
            if (material == '.' || seen.count({r, c}) != 0)
                continue;
            std::vector<std::pair<int, int>> cells, open{{r, c}};
            seen.insert({r, c});
            while (!open.empty())
            {
                const auto [row, column] = open.back();
                open.pop_back();
                cells.push_back({row, column});
                for (const auto& [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                {
                    const int nr = row + dr, nc = column + dc;
                    if (nr < 0 || nr >= static_cast<int>(rows.size()) || nc < 0
                        || nc >= static_cast<int>(rows[nr].size()) || rows[nr][nc] != material
                        || seen.count({nr, nc}) != 0)
                        continue;
                    seen.insert({nr, nc});
                    open.push_back({nr, nc});
                }
            }
            int top = cells.front().first, left = cells.front().second, right = left;
            for (const auto& [row, column] : cells)
            {
                top = std::min(top, row);
                left = std::min(left, column);
                right = std::max(right, column);
            }
            std::vector<std::pair<int, int>> shape, mirror;
            for (const auto& [row, column] : cells)
            {
                shape.push_back({row - top, column - left});
                mirror.push_back({row - top, right - column});
            }
            std::sort(shape.begin(), shape.end());
            std::sort(mirror.begin(), mirror.end());
            found.push_back({material, std::min(shape, mirror)});
        }
    std::sort(found.begin(), found.end());
    return found;
}

// The packs whose levels are puzzles of their own; the prop packs lay first-pack levels in other
// art on purpose, and the packs not yet reworked still mirror or move first-pack levels.
const std::set<std::string> kOwnPuzzles = {"firstpack"};

TEST(LevelMaps, NoTwoLevelsOfThePuzzlePacksShareAMapUpToReflectionOrShift)
{
    std::map<std::vector<Piece>, std::string> seen;
    int levels = 0;
    for (const TableLevel& level : shippedLevels())
    {
        if (kOwnPuzzles.count(level.tag) == 0)
            continue;
        const std::vector<std::string> rows = mapRows(readText(level.folder + "/" + level.name + ".level"));
        ASSERT_FALSE(rows.empty()) << level.name;
        ++levels;
        const auto [at, added] = seen.emplace(pieces(rows), level.name);
        EXPECT_TRUE(added) << level.name << " shares its map with " << at->second;
    }
    EXPECT_GE(levels, 13) << "the first pack at least";
}

TEST(LevelMaps, TheMapCheckFindsAMirrorAndAShift)
{
    const std::vector<std::string> level = {"rrrrrr", "r.dd.r", "r.d..r", "r....r", "rrrrrr"};
    const std::vector<std::string> mirrored = {"rrrrrr", "r.dd.r", "r..d.r", "r....r", "rrrrrr"};
    const std::vector<std::string> shifted = {"rrrrrr", "r..ddr", "r..d.r", "r....r", "rrrrrr"};
    const std::vector<std::string> other = {"rrrrrr", "r.ddxr", "r.d..r", "r....r", "rrrrrr"};
    EXPECT_EQ(pieces(level), pieces(mirrored));
    EXPECT_EQ(pieces(level), pieces(shifted));
    EXPECT_NE(pieces(level), pieces(other));
}

} // namespace
