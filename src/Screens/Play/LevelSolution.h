// A level's solution: the finger strokes that win it, kept beside the level as
// Dadez/Levels/<name>.solution, and a player that feeds them to the play screen frame by frame.
// The text format, one step a line ("#" starts a comment line), cells as column,row of the
// level's text map:
//   wait <seconds>                 no finger for that long
//   stroke <c,r> <c,r> ...         a finger down at the first cell, moved one cell a frame
//                                  through the others, lifted
//   tap <c,r>                      a finger down and up again
//   hold <c,r> <seconds>           a finger down, resting that long, lifted
#pragma once

#include <string>
#include <vector>

#include "Math/Vector2.h"
#include "Grid/Grid.h"

namespace Dadez
{

class Screen_Game;

struct SolutionStep
{
    enum Kind
    {
        Wait,
        Stroke
    };
    Kind kind = Wait;
    float seconds = 0.0f;        // a wait, or how long a stroke's finger rests at its last cell
    std::vector<GridCell> cells; // a stroke's cells (one for a tap or a hold)
};

class LevelSolution
{
public:
    // Reads the text; false with the line and the reason on the first line it cannot read.
    bool parse(const std::string& text, std::string& error);

    std::vector<SolutionStep> mSteps;
};

// Plays a solution at a fixed frame rate: call beforeFrame() before each screen-manager update.
class LevelSolutionPlayer
{
public:
    // Steps name cells of the level's image; a screen narrower than the level crops its columns,
    // and the world turns image cells into its grid's cells.
    explicit LevelSolutionPlayer(const LevelSolution& solution, float frameTime = 1.0f / 60.0f);

    // Sends this frame's finger events for `game`; false once every step has been played.
    bool beforeFrame(const Screen_Game& game);
    bool finished() const { return mNext >= mEvents.size() && mFrame > mLastFrame; }

    static constexpr int kFinger = 1;

private:
    enum EventKind
    {
        Down,
        Move,
        Up
    };
    struct FingerEvent
    {
        int frame = 0;
        EventKind kind = Down;
        GridCell cell;
    };
    Orvel::Vector2 _screenFraction(const Screen_Game& game, const GridCell& mapCell) const;

    std::vector<FingerEvent> mEvents;
    size_t mNext = 0;
    int mFrame = 0;
    int mLastFrame = 0;
    Orvel::Vector2 mLastPosition;
};

} // namespace Dadez
