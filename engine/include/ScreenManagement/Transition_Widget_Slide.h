#pragma once
// Moves widgets instead of drawing a cover: in the first half the top screen's widgets slide off in one
// direction, picked up one after another by a box that sweeps across the content, and in the second half
// the new top screen's widgets come back in from the other side. It draws only the text overlay, so it
// runs beside a covering transition of the same length.

#include <map>

#include "Math/AABB.h"
#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Widget;

class Transition_Widget_Slide : public Transition
{
public:
    void setup(float length) override;
    void setup(float length, const PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    bool mFirstHalf = true;
    bool mSecondHalf = false;
    bool mOutPrepared = false;
    // Sweep centres: start of the first half, content centre, end of the second half.
    Vector2 mStartPos;
    Vector2 mMiddlePos;
    Vector2 mEndPos;
    // Directions in units of the content size.
    Vector2 mDirectionIn{0.0f, 1.0f};
    Vector2 mDirectionOut{0.0f, -1.0f};
    Vector2 mSweepPos;
    AABB mSweepBox;
    int mHighestWidgetIndex = -1;
    // Kept for the callers that pass it; only the top screen's widgets are ever collected.
    int mNumScreensInStack = -1;
    bool mStagger = true;
    // Each collected widget with its remaining move time in seconds: -1 not yet reached by the sweep,
    // positive while moving, 0 done.
    std::map<Widget*, float> mWidgets;

    // Collects the top screen's widgets (groups excluded) and places the sweep around their content.
    void _populateWidgetManagerMap();
    void _setPositionsByDirection(AABB bounds);
    // Starts the move of every waiting widget whose world position lies inside the sweep box.
    void _findWidgetsInAABB();
    void _updateWidgetManagers(float dt);
    void _offsetWidgetManagers(const Vector2& offset);

private:
    // How long each widget takes for its move.
    float _moveTime() const;
    // Where the current half's eased path is when a widget has the given fraction of its time left.
    Vector2 _pathAt(float remainingFraction) const;
    void _moveSweepTo(const Vector2& position);
    // Brings every widget still moving to the end of its path (the last frame may come early).
    void _finishMovingWidgets();
};
} // namespace Orvel
