/*
 * Turns solution text into timed finger events and replays them as touches. parse fills mSteps,
 * the player's constructor lays those steps out on a frame timeline, and each beforeFrame call
 * sends the events that are due and advances the frame counter. Screen positions are worked out
 * when an event is sent, so they follow the game's mapping at that moment.
 */
#include "Screens/Play/LevelSolution.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_Game.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Reading one more word has to fail, so 3,4 is accepted while 3,4x and 3;4 are not.
bool parseCell(const std::string& word, GridCell& cell)
{
    std::istringstream in(word);
    char comma = 0;
    std::string rest;
    return static_cast<bool>(in >> cell.column >> comma >> cell.row) && comma == ',' && !(in >> rest);
}

bool readSeconds(std::istringstream& in, float& seconds)
{
    return static_cast<bool>(in >> seconds) && std::isfinite(seconds) && seconds >= 0.0f && seconds <= 600.0f;
}

// Rounds to the nearest frame: 0.5 s at 1/60 s a frame gives 30. frameTime must be above zero.
int framesOf(float seconds, float frameTime)
{
    return static_cast<int>(std::lround(seconds / frameTime));
}

} // namespace

// A bad line empties mSteps, so the caller never gets part of a solution. Blank and comment lines
// count towards the reported line number.
bool LevelSolution::parse(const std::string& text, std::string& error)
{
    mSteps.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        SolutionStep step;
        std::string cellWord;
        GridCell cell;
        bool good = false;
        if (word == "wait")
        {
            good = readSeconds(in, step.seconds);
        }
        else if (word == "hold" || word == "tap")
        {
            step.kind = SolutionStep::Stroke;
            good = in >> cellWord && parseCell(cellWord, cell) && (word == "tap" || readSeconds(in, step.seconds));
            step.cells.push_back(cell);
        }
        else if (word == "stroke")
        {
            step.kind = SolutionStep::Stroke;
            good = true;
            while (good && in >> cellWord)
            {
                good = parseCell(cellWord, cell);
                step.cells.push_back(cell);
            }
            good = good && !step.cells.empty();
        }
        std::string extra;
        // A leftover word also makes the line bad, as in tap 3,4 5.
        if (!good || in >> extra)
        {
            error = "line " + std::to_string(number) + ": cannot read '" + line + "'";
            mSteps.clear();
            return false;
        }
        mSteps.push_back(step);
    }
    return true;
}

LevelSolutionPlayer::LevelSolutionPlayer(const LevelSolution& solution, float frameTime)
{
    int frame = 0;
    for (const SolutionStep& step : solution.mSteps)
    {
        if (step.kind == SolutionStep::Wait)
        {
            frame += framesOf(step.seconds, frameTime);
            continue;
        }
        // Each event takes a frame of its own: a lone tap has Down at frame 0 and Up at frame 1,
        // and mLastFrame becomes 2. front() needs a cell, which parse ensures for every stroke.
        mEvents.push_back({frame++, Down, step.cells.front()});
        for (size_t i = 1; i < step.cells.size(); ++i)
        {
            const GridCell from = step.cells[i - 1];
            const GridCell to = step.cells[i];
            // The longer axis sets the number of moves and integer division places the other: 2,3
            // to 5,4 gives 3,3 then 4,3 then 5,4. A repeated cell gives no moves, so nothing is
            // divided by zero.
            const int moves = std::max(std::abs(to.column - from.column), std::abs(to.row - from.row));
            for (int s = 1; s <= moves; ++s)
            {
                const GridCell at(from.column + (to.column - from.column) * s / moves,
                                  from.row + (to.row - from.row) * s / moves);
                mEvents.push_back({frame++, Move, at});
            }
        }
        frame += framesOf(step.seconds, frameTime);
        mEvents.push_back({frame++, Up, step.cells.back()});
    }
    mLastFrame = frame;
}

Orvel::Vector2 LevelSolutionPlayer::_screenFraction(const Screen_Game& game, const GridCell& mapCell) const
{
    const World& world = *game.getWorld();
    const Orvel::Vector2 point = game.worldToScreen(world.getGrid()->getCellPos(world.gridCellOfImageCell(mapCell)));
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2(point.x / size.x, point.y / size.y);
}

bool LevelSolutionPlayer::beforeFrame(const Screen_Game& game)
{
    for (; mNext < mEvents.size() && mEvents[mNext].frame <= mFrame; ++mNext)
    {
        const FingerEvent& event = mEvents[mNext];
        // _screenFraction dereferences the world and its grid, so events due without them are
        // passed over and not sent later.
        if (game.getWorld() == nullptr || game.getWorld()->getGrid() == nullptr)
            continue;
        const Orvel::Vector2 at = _screenFraction(game, event.cell);
        if (event.kind == Down)
            Orvel::ScreenManager::touchDown(kFinger, at);
        else if (event.kind == Move)
            Orvel::ScreenManager::touchMoved(kFinger, at, mLastPosition);
        else
            Orvel::ScreenManager::touchUp(kFinger, at);
        mLastPosition = at;
    }
    ++mFrame;
    // For a lone tap the first two calls send Down and Up and return true; the third returns
    // false.
    return mFrame <= mLastFrame;
}

} // namespace Dadez
