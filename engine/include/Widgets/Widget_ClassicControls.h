// An invisible widget that reports on every pass on which half of it the first finger is (-1, 0 or
// 1) and how much two fingers pinched.
#pragma once

#include "Widgets/Widget.h"

namespace Orvel
{

class Widget_ClassicControls : public Widget
{
public:
    Widget_ClassicControls(int id, const Vector2& pos, const Vector2& size);
    Widget_ClassicControls(const Widget_ClassicControls& other) = default;
    Widget_ClassicControls& operator=(const Widget_ClassicControls& other) = default;
    ~Widget_ClassicControls() override = default;

    // The side of the first finger: 0 without one; otherwise 1 or -1 along the widget's axis.
    int getSide() const;

    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    FingerInfo* mFinger1 = nullptr;
    FingerInfo* mFinger2 = nullptr;

private:
    bool _take(FingerInfo* info);
    bool _end(FingerInfo* info);
};

} // namespace Orvel
