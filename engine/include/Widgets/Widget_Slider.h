// A handle dragged along a straight track. Its position along the track is a fraction from 0 to 1,
// mapped to a value between a minimum and a maximum and quantised to a resolution. It can draw a
// tick per step with a line under them, and it can be linked to a scrollable set, which then drives
// it and is told of its movements.
#pragma once

#include "Widgets/Widget.h"
#include "Math/Vector2.h"

namespace Orvel
{

class Widget_ScrollableSet;

class Widget_Slider : public Widget
{
public:
    Widget_Slider(int id, Vector2 pos, Vector2 size);
    ~Widget_Slider() override;

    // Stores the handle size and takes the slide length (widget size minus handle size) now.
    void setHandleSize(Vector2 size);
    void setStepSize(Vector2 size) { mStepSize = size; }
    // The largest change of value one drag update may make (0, the default: none); a finger far
    // from the handle then draws it along over several updates.
    void setMaxValueChange(float change) { mMaxValueChange = change; }
    float getMaxValueChange() const { return mMaxValueChange; }
    // mResolution x trunc((min + position x range) / mResolution); unquantised with a zero resolution.
    float getValue() const;
    // Places the handle at the quantised value without reporting it.
    void setValue(float value);
    void linkScrollSet(Widget_ScrollableSet* set) { mLinkedSet = set; }
    // The fraction along the track at which the handle is drawn (the quantised value's); 0 for a
    // zero range.
    float getDrawnFraction() const;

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

    FingerInfo* mFinger = nullptr;
    SharedPtr<Texture> mTrackTexture;
    SharedPtr<Texture> mHandleTexture;
    SharedPtr<Texture> mStepTexture;
    SharedPtr<Texture> mLineTexture;
    Vector2 mHandleSize;
    Vector2 mSlideLength;
    Vector2 mStepSize{1.0f, 1.0f};
    Vector2 mGrabOffset;
    float mMinValue = 0.0f;
    float mMaxValue = 1.0f;
    float mResolution = 0.001f;
    float mPosition = 0.0f;
    float mMaxValueChange = 0.0f;
    bool mValueChanged = false;
    float mHandleAngle = 0.0f;
    bool mShowSteps = false;
    int mStepCount;
    Widget_ScrollableSet* mLinkedSet = nullptr;

private:
    void _dragStep();
    Color _drawColor() const;
};

} // namespace Orvel
