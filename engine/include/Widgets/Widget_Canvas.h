// An invisible surface that turns raw fingers into events: touch-down, drag, tap and release of one
// finger, and the pinch of two.
#pragma once

#include "Widgets/Widget.h"

namespace Orvel
{

class Widget_Canvas : public Widget
{
public:
    enum CanvasEvent : int
    {
        CE_NONE = 0,
        CE_DOWN = 1,
        CE_DRAG = 2,
        CE_TAP = 3,
        CE_RELEASE = 4,
        CE_PINCH = 5, // reported without being stored
    };

    Widget_Canvas(int id, const Vector2& pos, const Vector2& size);
    Widget_Canvas(const Widget_Canvas& other) = default;
    Widget_Canvas& operator=(const Widget_Canvas& other) = default;
    ~Widget_Canvas() override = default;

    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void setProperties(const PropertyList& properties) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    FingerInfo* mFinger1 = nullptr;
    FingerInfo* mFinger2 = nullptr;
    // 0 for a finger that went down on the canvas, -1 for one that slid onto it. It is not advanced,
    // so the distance alone tells a tap from a release.
    float mHoldTime = 0.0f;
    Vector2 mTouchPosition;
    int mFingerId1 = 0;
    int mFingerId2 = 0;
    int mPendingEvent = CE_NONE;
    bool mAcceptsEntered = true;
    float mTapDuration = 0.25f;
    float mTapThreshold = 10.0f;

private:
    bool _takeFinger(int fingerId, FingerInfo* info);
    void _dragStep(FingerInfo* info);
    // Ends a held finger; false when the finger is not one of the canvas's.
    bool _endFinger(FingerInfo* info);
    void _promoteSecondFinger();
};

} // namespace Orvel
