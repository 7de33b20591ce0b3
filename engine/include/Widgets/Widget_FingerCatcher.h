// An invisible widget that tracks any number of fingers and keeps the fingers that ended until the
// screen has handled them. It reports the counts on every update pass.
#pragma once

#include <map>
#include <vector>

#include "Widgets/Widget.h"

namespace Orvel
{

class Widget_FingerCatcher : public Widget
{
public:
    struct HeldFinger
    {
        int framesHeld = 0; // 0 on the pass the finger was taken, then the passes that kept it
        FingerInfo* finger = nullptr;
    };

    Widget_FingerCatcher(int id, const Vector2& pos, const Vector2& size);
    Widget_FingerCatcher(const Widget_FingerCatcher& other) = default;
    Widget_FingerCatcher& operator=(const Widget_FingerCatcher& other) = default;
    ~Widget_FingerCatcher() override = default;

    // The last position recorded for the finger; (0, 0) when none was ever recorded.
    Vector2 getLostFingerPosition(int fingerId) const;
    // Removes the oldest entry of that finger from the lost fingers.
    void lostFingerHandled(int fingerId);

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

    std::map<int, HeldFinger> mFingers;
    std::map<int, Vector2> mLastPositions; // never shrinks
    std::vector<int> mLostFingers;         // oldest first
    // Fingers that slide onto the catcher are taken too, so a touch that starts on a widget above
    // the catcher and moves off it still reaches the screen.
    bool mAcceptsEntered = true;

private:
    void _take(int fingerId, FingerInfo* info);
    void _keep(int fingerId, FingerInfo* info);
    void _end(int fingerId, FingerInfo* info);
};

} // namespace Orvel
