#include "Screens/Menus/MainMenu/StoryPageFit.h"

#include <algorithm>

namespace Dadez::StoryPageFit
{

namespace
{
// Head top above the feet: the main character's head bone stands 150 points above its feet and
// its head art is 96 points tall; the second character's head (80 points tall at 1.1 times) stands
// 88 points up, with room for its feelers.
constexpr float kMainCharacterReach = 200.0f;
constexpr float kSecondCharacterReach = 140.0f;

// Takes up to `room` (never negative) of `need`; returns what was taken.
float take(float& need, float room)
{
    const float step = std::min(need, std::max(0.0f, room));
    need -= step;
    return step;
}
} // namespace

Moves fit(Span title, Span character, Span playButton, float viewHeight)
{
    Moves moves;
    float need = title.bottom + kGap - character.top;
    if (need <= 0.0f)
        return moves;
    moves.title = -take(need, title.top - kGap);
    const float together = take(need, viewHeight - kGap - playButton.bottom);
    moves.character = together;
    moves.playButton = together;
    moves.character += take(need, playButton.top - character.bottom);
    moves.character += need;
    return moves;
}

float characterReach(int page)
{
    switch (page)
    {
    case 1000:
        return kMainCharacterReach;
    case 1001:
        return kSecondCharacterReach;
    default:
        return 0.0f;
    }
}

} // namespace Dadez::StoryPageFit
