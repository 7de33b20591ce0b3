// How a story page of the main menu stacks its title, its character and its play button in views
// too short for the layout's places (landscape): the title must never cover the character's face.
#pragma once

namespace Dadez::StoryPageFit
{

// A vertical extent in view points, y growing downwards.
struct Span
{
    float top = 0.0f;
    float bottom = 0.0f;
};

// Vertical moves in view points (negative is up).
struct Moves
{
    float title = 0.0f;
    float character = 0.0f;
    float playButton = 0.0f;
};

// Space kept between the title and the character's head, and between the view's edges and the
// title or the play button.
constexpr float kGap = 4.0f;

// Given the title's box, the character's drawn extent (head top to feet), the play button's box and
// the view height: moves nothing when the title already clears the head by kGap (the portrait
// layout). Otherwise, in this order and each only as far as the need remains: the title rises to
// kGap below the view's top; the character and the play button step down together until the
// button is kGap above the view's bottom; the character steps down towards the button's top; and
// whatever is still missing moves the character further down, behind the play button (drawn in
// front of it), so that the title always clears the head.
Moves fit(Span title, Span character, Span playButton, float viewHeight);

// How far a menu character's art reaches above its feet, in design points: the main character
// (page 1000) and the second one (page 1001). Other pages have no character art.
float characterReach(int page);

} // namespace Dadez::StoryPageFit
