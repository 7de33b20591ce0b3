// The level editor's selection and gestures: the level canvas turns fingers into finger-down, drag,
// tap and two-finger events; the editor selects, moves and turns objects, pans and zooms, and snaps.
#include "Screens/Editor/Screen_Editor.h"

#include <cmath>

#include "Hints/VisualHint.h"
#include "Math/ScreenCoord.h"
#include "Objects/InteractiveObject.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_Label.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

constexpr float kTinyLength = 1e-8f;
// The angle step is 5 degrees: 36 / pi steps per radian, and pi / 36 radians per step. The two are
// reciprocals and must be changed together.
constexpr float kSnapStepsPerRadian = 11.459155f;
constexpr float kSnapStepRadians = 0.08726646f;

// A vector too short to have a direction comes back unchanged instead of being divided by almost
// zero, so callers must still check the length of the result.
Orvel::Vector2 unitOrRaw(const Orvel::Vector2& v)
{
    const float length = v.length();
    return length > kTinyLength ? v / length : v;
}

// The integer nearest to the value, ties away from zero.
float nearest(float value)
{
    return std::round(value);
}

} // namespace

// Screen y grows downwards and level y upwards, hence the opposite signs. With the camera at (0,
// 0), size (64, 96) and a 320 by 480 screen, point (0, 0) becomes (-32, 48) and (320, 480) becomes
// (32, -48).
Orvel::Vector2 Screen_Editor::screenToWorld(const Orvel::Vector2& point) const
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2(mCameraPos.x - mCameraSize.x / 2.0f + point.x / screen.x * mCameraSize.x,
                          mCameraPos.y + mCameraSize.y / 2.0f - point.y / screen.y * mCameraSize.y);
}

// The exact inverse of screenToWorld; a change to one needs the same change in the other.
Orvel::Vector2 Screen_Editor::worldToScreen(const Orvel::Vector2& world) const
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2((world.x - mCameraPos.x + mCameraSize.x / 2.0f) / mCameraSize.x * screen.x,
                          (mCameraPos.y + mCameraSize.y / 2.0f - world.y) / mCameraSize.y * screen.y);
}

void Screen_Editor::_handleCanvasEvent(Orvel::Widget_Canvas* canvas, const Orvel::Widget::WidgetActionRet& ret)
{
    if (mBatchMode != BM_None || canvas == nullptr)
        return;
    switch (ret.valInt1)
    {
    case Orvel::Widget_Canvas::CE_DOWN:
        if (canvas->mFinger1 != nullptr)
            _fingerDown(screenToWorld(canvas->mFinger1->curPos));
        break;
    case Orvel::Widget_Canvas::CE_DRAG:
        // The drag is passed on in screen points, because panning needs the finger's movement on
        // the screen while moving objects needs a level position.
        if (canvas->mFinger1 != nullptr)
            _drag(canvas->mFinger1->curPos, canvas->mFinger1->lastPos);
        break;
    case Orvel::Widget_Canvas::CE_TAP:
        selectObject(screenToWorld(Orvel::Vector2(ret.valFloat1, ret.valFloat2)), nullptr);
        break;
    case Orvel::Widget_Canvas::CE_PINCH:
        if (canvas->mFinger1 != nullptr && canvas->mFinger2 != nullptr)
            _twoFingers(canvas->mFinger1->curPos, canvas->mFinger2->curPos, canvas->mFinger1->lastPos,
                        canvas->mFinger2->lastPos);
        break;
    default:
        break;
    }
}

// Records where each selected object lies relative to the finger, so that a drag keeps that
// distance instead of jumping the object under the finger. An object at (10, 5) touched at (8, 5)
// gets the offset (2, 0). The offset of the selection's mean position is kept as well, for
// snapping.
void Screen_Editor::_fingerDown(const Orvel::Vector2& touch)
{
    Orvel::Vector2 sum(0.0f, 0.0f);
    for (auto& [object, data] : mSelection)
    {
        data.grabOffset = _positionOf(object) - touch;
        data.startPosition = _positionOf(object);
        data.startAngle = _angleOf(object);
        sum += _positionOf(object);
    }
    mRotation = 0.0f;
    // An empty selection skips the division by zero.
    const Orvel::Vector2 mean = mSelection.empty() ? sum : sum / float(mSelection.size());
    mCentroidOffset = mean - touch;
}

// Moves the selection if there is one and otherwise pans the camera. A selected hint stroke also
// holds the camera still.
void Screen_Editor::_drag(const Orvel::Vector2& current, const Orvel::Vector2& previous)
{
    if (!mSelection.empty() || mVisualHint->selectedStroke() >= 0)
    {
        const Orvel::Vector2 touch = screenToWorld(current);
        // First drag after a two-finger turn: the objects have moved since the finger went down,
        // so their offsets are taken anew, or they would jump back.
        if (mTwoFingerActive)
        {
            mTwoFingerActive = false;
            _updateSelectionOriginalValues();
            for (auto& [object, data] : mSelection)
                data.grabOffset = _positionOf(object) - touch;
        }
        // Snaps the middle of the selection rather than each object, which keeps their spacing. If
        // the middle would land at 10.3 and snaps to 10, objects one unit to either side go to 9
        // and 11.
        const Orvel::Vector2 snapped = _snapPosition(touch + mCentroidOffset);
        for (auto& [object, data] : mSelection)
            _placeObject(object, snapped - mCentroidOffset + data.grabOffset);
        return;
    }
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // The level follows the finger, so the camera goes the other way. A finger moving 32 points
    // right on a 320-point screen shifts a 64-unit view by -6.4. In y the sign flips because the
    // screen axis points down.
    mCameraPos.x += mCameraSize.x * (previous.x - current.x) / screen.x;
    mCameraPos.y += mCameraSize.y * (current.y - previous.y) / screen.y;
}

// The first pair holds the fingers' current points and the second pair their previous ones, both
// on the screen. Whether anything is selected decides between turning and zooming.
void Screen_Editor::_twoFingers(const Orvel::Vector2& a1, const Orvel::Vector2& a2, const Orvel::Vector2& b1,
                                const Orvel::Vector2& b2)
{
    if (mSelection.empty())
        _pinchZoom(a1, a2, b1, b2);
    else
        _rotateSelection(a1, a2, b1, b2);
}

void Screen_Editor::_pinchZoom(const Orvel::Vector2& a1, const Orvel::Vector2& a2, const Orvel::Vector2& b1,
                               const Orvel::Vector2& b2)
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const Orvel::Vector2 before = mCameraSize;
    // Spreading the fingers narrows the view. From 100 to 132 points apart on a 320-point screen,
    // a width of 64 becomes 64 - 64 * 32 / 320 = 57.6.
    const float width = before.x + before.x * ((b2 - b1).length() - (a2 - a1).length()) / screen.x;
    // A pinch never turns the view inside out.
    if (!(width > 0.0f))
        return;
    // The height is derived from the screen's aspect ratio, so the level is never stretched.
    mCameraSize = Orvel::Vector2(width, width / (screen.x / screen.y));
    const Orvel::Vector2 midA = (a1 + a2) * 0.5f;
    const Orvel::Vector2 midB = (b1 + b2) * 0.5f;
    // The midpoint of the fingers pans the view too, scaled by the view size before this pinch.
    mCameraPos.x += before.x * (midB.x - midA.x) / screen.x;
    mCameraPos.y += before.y * (midA.y - midB.y) / screen.y;
}

void Screen_Editor::_rotateSelection(const Orvel::Vector2& a1, const Orvel::Vector2& a2, const Orvel::Vector2& b1,
                                     const Orvel::Vector2& b2)
{
    // The first event of a turn records the positions and angles that the whole turn is computed
    // from.
    if (!mTwoFingerActive)
    {
        mTwoFingerActive = true;
        _updateSelectionOriginalValues();
    }
    const Orvel::Vector2 u = unitOrRaw(b2 - b1);
    const Orvel::Vector2 v = unitOrRaw(a2 - a1);
    // Fingers on one point give no direction: no turn (rather than a quarter turn).
    if (u.length() <= kTinyLength || v.length() <= kTinyLength)
        return;
    // Rounding can push the product of two unit vectors slightly above 1, where acos gives NaN.
    // The lower bound limits one event to a quarter turn.
    const float d = std::min(1.0f, std::max(0.0f, u.x * v.x + u.y * v.y));
    const float cross = u.x * v.y - u.y * v.x;
    // The points are in screen space with y down, so a positive cross product is a clockwise turn,
    // which is negative in the level. From (1, 0) to (0, 1) the step is -90 degrees.
    const float step = cross >= 0.0f ? -std::acos(d) : std::acos(d);
    mRotation += step;
    // mRotation keeps the unsnapped sum. Snapping each small step would round it to zero and the
    // object would never turn.
    const float turn = mSnap ? _snapAngle(mRotation) : mRotation;
    // A single object snaps its final angle, a group snaps the common turn to preserve the angles
    // between its members. Starting at 7 degrees and turning by 4, a single object ends at 10, a
    // group member at 12.
    if (mSelection.size() == 1)
    {
        auto& [object, data] = *mSelection.begin();
        const float angle = mRotation + data.startAngle;
        _turnObject(object, mSnap ? _snapAngle(angle) : angle);
        return;
    }
    // The centre comes from the start positions, and each member is placed from its own start, so
    // rounding errors do not build up over the gesture.
    Orvel::Vector2 centre(0.0f, 0.0f);
    for (const auto& entry : mSelection)
        centre += entry.second.startPosition;
    centre = centre / float(mSelection.size());
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    for (auto& [object, data] : mSelection)
    {
        const Orvel::Vector2 offset = data.startPosition - centre;
        _turnObject(object, data.startAngle + turn);
        _placeObject(object, centre + Orvel::Vector2(offset.x * c - offset.y * s, offset.x * s + offset.y * c));
    }
}

// Rounds to the nearest 5 degrees: 0.2 radians is 2.29 steps, which becomes 2 steps or about
// 0.1745.
float Screen_Editor::_snapAngle(float angle)
{
    return nearest(angle * kSnapStepsPerRadian) * kSnapStepRadians;
}

// Snaps to half cells, so objects can sit on cell centres as well as on grid lines. With cells 4
// wide, x = 5.2 is 2.6 half cells and goes to 6. The position is returned unchanged when snapping
// is off, there is no grid, or a cell has no size.
Orvel::Vector2 Screen_Editor::_snapPosition(const Orvel::Vector2& position) const
{
    if (!mSnap || !mWorld || mWorld->getGrid() == nullptr)
        return position;
    const float hx = std::fabs(mWorld->getGrid()->mAbsCellWidth) / 2.0f;
    const float hy = std::fabs(mWorld->getGrid()->mAbsCellHeight) / 2.0f;
    if (!(hx > 0.0f) || !(hy > 0.0f))
        return position;
    return Orvel::Vector2(hx * nearest(position.x / hx), hy * nearest(position.y / hy));
}

// Leaves grabOffset alone; a drag that needs new offsets sets them itself.
void Screen_Editor::_updateSelectionOriginalValues()
{
    for (auto& [object, data] : mSelection)
    {
        data.startPosition = _positionOf(object);
        data.startAngle = _angleOf(object);
    }
}

bool Screen_Editor::_objectIsHit(const ObjectData& record, const Orvel::Vector2& point) const
{
    if (!record.visible || record.object == nullptr)
        return false;
    // An object without shapes is hit through its bounding box, others through their real outline.
    if (record.object->getShapes().empty())
        return record.object->getBounds().contains(point);
    int shape = -1;
    return record.object->contains(point, shape);
}

// Picks an object under a point, searching from the end of mObjects towards its start. With
// startAbove the search begins just below that object and, if nothing is found, starts again from
// the end: with 5 objects and startAbove at index 3 it tries 2, 1, 0 and then 4 downwards. Returns
// 1 for a hit; a miss clears the selection and returns 0.
int Screen_Editor::selectObject(Orvel::Vector2 point, InteractiveObject* startAbove)
{
    int start = int(mObjects.size()) - 1;
    if (startAbove != nullptr)
    {
        const auto found = _recordIterator(startAbove);
        if (found != mObjects.end())
            start = int(found - mObjects.begin()) - 1;
    }
    const bool fromTop = start == int(mObjects.size()) - 1;
    auto walk = [&](int from) -> InteractiveObject*
    {
        for (int i = from; i >= 0; --i)
            if (_objectIsHit(mObjects[size_t(i)], point))
                return mObjects[size_t(i)].object;
        return nullptr;
    };
    InteractiveObject* hit = walk(start);
    if (hit == nullptr && !fromTop)
        hit = walk(int(mObjects.size()) - 1);
    if (hit == nullptr)
    {
        selectObject(nullptr, true);
        for (int id : {int(W_Remove), int(W_BringToFront), int(W_SendToBack), int(W_Ghost)})
            _enableWidget(id, false);
        return 0;
    }
    selectObject(hit, true);
    _enableWidget(W_Remove, true);
    _enableWidget(W_Ghost, true);
    _enableWidget(W_BringToFront, mSelection.size() == 1);
    _enableWidget(W_SendToBack, mSelection.size() == 1);
    return 1;
}

// Adds to the selection rather than replacing it; null clears it. With withGroup, choosing an
// unselected object brings in its group, and choosing a selected one drops the other members but
// keeps the object itself.
void Screen_Editor::selectObject(InteractiveObject* object, bool withGroup)
{
    if (object == nullptr)
    {
        mSelection.clear();
    }
    else
    {
        if (withGroup)
        {
            if (mSelection.count(object) == 0)
                _selectGroupMembers(object);
            else
                _deselectGroupMembers(object);
        }
        const ObjectData* record = recordOf(object);
        // Hidden objects never enter the selection here. The zero offset and start position are
        // placeholders until a finger goes down or a turn begins.
        if (record != nullptr && record->visible)
            mSelection[object] = SelectedObjData{{0.0f, 0.0f}, {0.0f, 0.0f}, _angleOf(object)};
    }
    // A changed selection starts its next turn from zero.
    mRotation = 0.0f;
    _showHideLinkButton();
    _enableWidget(W_Track, mSelection.size() == 2);
    _enableWidget(W_Duplicate, !mSelection.empty());
    _enableWidget(W_Group, mSelection.size() >= 2);
    _showHideObjectEdit();
    _updateObjectLabel();
}

void Screen_Editor::_selectGroupMembers(InteractiveObject* object)
{
    for (const std::set<InteractiveObject*>& group : mGroups)
    {
        if (group.count(object) == 0)
            continue;
        for (InteractiveObject* member : group)
            if (member != object && mSelection.count(member) == 0)
                selectObject(member, false);
    }
}

// The object itself stays selected; members that are not selected are simply passed over.
void Screen_Editor::_deselectGroupMembers(InteractiveObject* object)
{
    for (const std::set<InteractiveObject*>& group : mGroups)
    {
        if (group.count(object) == 0)
            continue;
        for (InteractiveObject* member : group)
            if (member != object)
                mSelection.erase(member);
    }
}

void Screen_Editor::_selectAll()
{
    mSelection.clear();
    for (const ObjectData& record : mObjects)
        if (record.visible)
            mSelection[record.object] = SelectedObjData{{0.0f, 0.0f}, {0.0f, 0.0f}, _angleOf(record.object)};
    _updateObjectLabel();
}

void Screen_Editor::_showHideObjectEdit()
{
    _enableWidget(W_EditObject, mSelection.size() == 1);
}

// With nothing selected the number is the count of objects in the level, otherwise the size of the
// selection. The name is that of the container's first entry, not necessarily the object chosen
// last.
void Screen_Editor::_updateObjectLabel()
{
    auto* label = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_SelectionLabel));
    if (label == nullptr)
        return;
    if (mSelection.empty())
        label->setText("No Selection [" + std::to_string(mObjects.size()) + "]");
    else
        label->setText(nameOf(mSelection.begin()->first) + " [" + std::to_string(mSelection.size()) + "]");
}

void Screen_Editor::_enableWidget(int id, bool enabled)
{
    if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
        widget->setEnabled(enabled);
}

void Screen_Editor::_zoom(float zoom)
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const float width = mCameraSize.x + zoom * mCameraSize.x;
    if (!(width > 0.0f))
        return;
    mCameraSize = Orvel::Vector2(width, width / (screen.x / screen.y));
}

void Screen_Editor::accelerometerChanged(float x, float, float)
{
    // The sideways tilt alone is used, with the downward part fixed at -1.
    if (mWorld)
        mWorld->setAccelerometer(Orvel::Vector2(x, -1.0f));
}

} // namespace Dadez
