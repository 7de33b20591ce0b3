// A disc that a finger turns about the widget's centre. The spinner collects the turned angle in
// degrees (unbounded), draws its texture turned by it and lays a translucent disc over itself while
// a finger holds it; after release it coasts, slowing by a fixed factor per pass.
#pragma once

#include "Widgets/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Orvel
{

class Widget_Spinner : public Widget
{
public:
    Widget_Spinner(int id, const Vector2& pos, const Vector2& size);
    Widget_Spinner(const Widget_Spinner& other) = default;
    Widget_Spinner& operator=(const Widget_Spinner& other) = default;
    ~Widget_Spinner() override = default;

    void init();
    void setTexture(SharedPtr<Texture> texture);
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

    Color mRingColor;
    SharedPtr<Texture> mTexture;
    Rect mTextureRect;
    float mVelocity = 0.0f;
    float mDamping = 0.95f;
    float mTotalAngle = 0.0f;
    float mLastDelta = 0.0f;
    FingerInfo* mFinger = nullptr;

private:
    bool _takeIfInside(FingerInfo* info);
    void _dragStep(const FingerInfo& finger);
};

} // namespace Orvel
