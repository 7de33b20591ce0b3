// A wheel seen from its rim: a finger drags along the widget's axis, the wheel's position collects
// the movement and its texture scrolls with it; after release it coasts, slowing by a fixed factor
// per pass. With warping on, the texture is drawn on 16 strips that follow a half sine wave, so that
// it looks wrapped about a drum.
#pragma once

#include "Widgets/Widget.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel
{

class Widget_SlideWheel : public Widget
{
public:
    static constexpr int kWarpStrips = 16;

    Widget_SlideWheel(int id, const Vector2& pos, const Vector2& size);
    Widget_SlideWheel(const Widget_SlideWheel& other) = default;
    Widget_SlideWheel& operator=(const Widget_SlideWheel& other) = default;
    ~Widget_SlideWheel() override = default;

    void setPadding(float left, float right, float top, float bottom);
    void setWheelTexture(SharedPtr<Texture> texture) { mTexture = texture; }
    bool isHeld() const { return mFinger != nullptr; }

    void draw(SpriteBatch* batch) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    SharedPtr<Texture> mTexture;
    bool mWarpUV = true;
    float mVelocity = 0.0f;
    float mDamping = 0.95f;
    float mPosition = 0.0f;
    float mLastDelta = 0.0f;
    float mUVPerUnit = 1.0f;
    Vector2 mUVScale{1.0f, 1.0f};
    Vector2 mPaddingSize;
    Vector2 mPaddingOffset;
    FingerInfo* mFinger = nullptr;

private:
    void _dragStep(const FingerInfo& finger);
    void _drawFlat(SpriteBatch* batch, float angle);
    void _drawWarped(SpriteBatch* batch, float angle);
};

} // namespace Orvel
