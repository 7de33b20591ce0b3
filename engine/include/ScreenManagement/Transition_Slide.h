#pragma once
// Takes a picture of the whole screen stack into an offscreen texture and slides it out while a mask
// (a colour or a texture) slides in behind it; after the screens have changed it takes a picture of the
// new stack and slides it in while the mask slides out.

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Transition_Slide : public Transition
{
public:
    // The side the mask enters from.
    enum Direction : int
    {
        SLIDE_FROM_RIGHT = 0,
        SLIDE_FROM_LEFT = 1,
        SLIDE_FROM_BELOW = 2,
        SLIDE_FROM_ABOVE = 3,
    };

    Transition_Slide();
    ~Transition_Slide() override;

    void setup(float length) override;
    void setup(float length, const PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    // Where the picture and the mask are centred at the current time.
    Vector2 currentPictureCentre() const;
    Vector2 currentMaskCentre() const;

    unsigned int mFramebuffer = 0;
    unsigned int mRenderTexture = 0;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    float mTexCoordMax[2] = {0.0f, 0.0f};
    int mDirection = SLIDE_FROM_BELOW;
    bool mRendering = false;
    Vector2 mPictureStart;
    Vector2 mPictureEnd;
    Vector2 mMaskStart;
    Vector2 mMaskEnd;
    SharedPtr<Texture> mMaskTexture;
    Vector2 mMaskSize;
    Color mMaskColor;
    int mSlideState = 0;

private:
    void _setupRenderTextureBuffer();
    Vector2 _slideOffset() const;
    void _goIntro();
    void _goOutro();
    void _renderGameScreenToTexture();
    float _easedProgress() const;
};
} // namespace Orvel
