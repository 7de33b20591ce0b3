#pragma once
// Fades an opaque black rectangle over the screen in and out.

#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Transition_Fade : public Transition
{
public:
    void setup(float length) override;
    void setup(float length, const PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    bool mSecondHalf = false;
    float mQuadAngle = 0.0f;
    Vector2 mQuadSize;
    Vector2 mQuadCenter;
    Color mCurrentColor;
    Color mFromColor;
    Color mToColor;
};
} // namespace Orvel
