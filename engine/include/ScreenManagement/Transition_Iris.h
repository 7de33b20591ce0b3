#pragma once
// Closes and reopens the view with rotating blades, like a camera iris.

#include <array>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Transition_Iris : public Transition
{
public:
    struct BladeInfo
    {
        Vector2 anchor;     // screen units
        float angle = 0.0f; // radians
    };

    Transition_Iris();

    void setup(float length) override;
    void setup(float length, const PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    // The greys of untextured blades, in blade order: 128, 144, ..., 240, 0, 16, ...
    static Color bladeGrey(int bladeIndex);
    // Half the screen diagonal: the distance of every blade anchor from the screen centre.
    static float bladeRadius();

    bool mSecondHalf = false;
    int mBladeCount = 8;
    float mAngle = 0.0f;
    float mMaxAngle = 90.0f;
    float mOpenScale = 1.8f;
    float mClosedScale = 1.0f;
    float mScale = 1.0f;
    std::vector<BladeInfo> mBlades;
    SharedPtr<Texture> mBladeTexture;
    std::array<Color, 4> mBladeColors;
    Rect mBladeTexRect;

private:
    void _initBladeAnchors();
};
} // namespace Orvel
