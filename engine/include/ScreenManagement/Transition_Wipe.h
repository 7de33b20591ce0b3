#pragma once
// Slides a screen-sized black rectangle over the display and away again.

#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Transition_Wipe : public Transition
{
public:
    // Where the rectangle enters from and leaves to.
    enum Direction : int
    {
        WIPE_FROM_RIGHT = 0,
        WIPE_FROM_LEFT = 1,
        WIPE_FROM_BELOW = 2,
        WIPE_FROM_ABOVE = 3,
    };

    void setup(float length) override;
    void setup(float length, const PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    bool mSecondHalf = false;
    Vector2 mStartPos;
    Vector2 mMiddlePos;
    Vector2 mEndPos;
    Vector2 mCurrentPos;
    float mQuadAngle = 0.0f;
    Vector2 mQuadSize;
    Color mQuadColor;

private:
    void _setStart(int direction);
    void _setEnd(int direction);
};
} // namespace Orvel
