// The story page's restacking for short views: nothing moves while the title clears the head; else
// the title rises first, then the character and the play button step down, and the title always
// ends clear of the head.
#include <gtest/gtest.h>

#include "Screens/Menus/MainMenu/StoryPageFit.h"

namespace
{

using namespace Dadez::StoryPageFit;

TEST(StoryPageFit, TheTitleEndsClearOfTheHeadUsingTheLeastMoves)
{
    struct Case
    {
        const char* what;
        Span title;
        Span character;
        Span play;
        float viewHeight;
        Moves expected;
    };
    const Case cases[] = {
        {"portrait: already clear", {37.4f, 87.4f}, {126.4f, 326.4f}, {387.0f, 439.0f}, 480.0f, {0.0f, 0.0f, 0.0f}},
        {"the title rising is enough", {20.0f, 70.0f}, {70.0f, 270.0f}, {280.0f, 310.0f}, 320.0f, {-4.0f, 0.0f, 0.0f}},
        {"landscape: title up, then both down, then the character",
         {16.6f, 66.6f},
         {17.6f, 217.6f},
         {249.2f, 301.2f},
         320.0f,
         {-12.6f, 40.4f, 14.8f}},
        {"too short: the character goes on behind the play button",
         {16.6f, 66.6f},
         {-8.0f, 217.6f},
         {249.2f, 301.2f},
         320.0f,
         {-12.6f, 66.0f, 14.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Moves moves = fit(c.title, c.character, c.play, c.viewHeight);
        EXPECT_NEAR(moves.title, c.expected.title, 1e-3f);
        EXPECT_NEAR(moves.character, c.expected.character, 1e-3f);
        EXPECT_NEAR(moves.playButton, c.expected.playButton, 1e-3f);
        EXPECT_LE(c.title.bottom + moves.title + kGap, c.character.top + moves.character + 1e-3f);
    }
}

} // namespace
