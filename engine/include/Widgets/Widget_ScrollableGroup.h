// Scrolls one group, larger than the widget, on one or both axes within its bounds: a drag moves it,
// a released drag coasts and slows down, and content pulled past an edge springs back. A touch is
// taken over only once it has moved beyond the drag threshold, so taps stay with the group's
// buttons. It draws nothing and raises no events.
#pragma once

#include <cstdint>

#include "Widgets/Widget.h"

namespace Orvel
{

class Widget_Group;

class Widget_ScrollableGroup : public Widget
{
public:
    Widget_ScrollableGroup(int id, Vector2 pos, Vector2 size);
    ~Widget_ScrollableGroup() override;

    // The scrolled content (not owned); its size fixes the scroll limits.
    void setGroup(Widget_Group* group);
    void setDirectionMask(Vector2 mask) { mDirectionMask = mask; }
    // Brings the member with the id into view at once; an id that names no member changes nothing.
    void snapTo(int widgetId);
    // -1 puts the content's left or top edge at the widget's edge, 0 centres it, 1 the other edge.
    void snapTo(Vector2 relative);
    Vector2 _widgetPositionToOffset(int widgetId) const;
    Vector2 _relativePositionToOffset(Vector2 relative) const;

    // sqrt(x) by halving the float's exponent: close to the root, cheap, and exact at powers of 4.
    static float approximateSquareRoot(float x);

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    FingerInfo* mFinger = nullptr;
    int mFingerId = -1;
    Widget_Group* mGroup = nullptr;
    Vector2 mGroupSize;
    Vector2 mMaxOffset;
    Vector2 mMinOffset;
    Vector2 mOffset;
    Vector2 mLastDelta;
    Vector2 mHomePosition;
    Vector2 mVelocity;
    float mDamping = 0.9f;
    Vector2 mDirectionMask{1.0f, 1.0f};
    int mOverscrollLimit = 200;
    Vector2 mDownPosition;
    float mDragThreshold;

private:
    void _updateFinger(bool first);
    Vector2 _limitedOffset(Vector2 offset) const;
    float _dragAxis(float offset, float delta, float minimum, float maximum) const;
    void _release();
};

} // namespace Orvel
