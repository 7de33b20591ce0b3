// The object-definition editor (515), opened by the level editor in one of two uses:
// - definition mode ("Object"): loads one object definition (".hs") into a private preview object,
//   lets the developer edit its collision shapes point by point and writes the definition back into
//   the user's store, asking the platform to copy it into the content (the developer overlay);
// - path mode ("PathMode" = 1): edits the path points of an object of the level editor below and
//   hands them back to it on leaving; meanwhile the level editor follows this screen's camera.
//
// Gestures on the canvas: a tap selects or unselects the nearest point; one finger pans the view, or
// moves the selected points; two fingers zoom, or turn (scale, with the rotation lock) the selected
// points. Buttons add, delete and step through shapes, insert and delete points, select all, and
// switch snapping, the rotation lock and curve mode.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_Canvas;
}

namespace Dadez
{

class InteractiveObject;

class Screen_EditorObjectEditor : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayout = "/Dadez/Data/SN_EditorObjectEditor.xml";
    enum WidgetId : int
    {
        W_Canvas = 0,
        W_Back = 1,
        W_AddShape = 2,
        W_DeleteShape = 3,
        W_NextShape = 4,
        W_InsertPoint = 5,
        W_DeletePoints = 6,
        W_SelectAll = 7,
        W_Snap = 8,
        W_RotationLock = 9,
        W_Curve = 10,
        W_Save = 11,
    };
    enum GestureMode : int
    {
        GM_None = 0,
        GM_Moving = 1,
        GM_Turning = 2,
    };
    // A tap selects a point nearer than this, in screen pixels.
    static constexpr float kTapRadius = 50.0f;

    using SpriteRecord = std::vector<std::pair<std::string, std::string>>;

    Screen_EditorObjectEditor();
    ~Screen_EditorObjectEditor() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    void backKeyPressed() override;
    bool messageRx(const Orvel::Message&) override { return false; }

    // The view's camera, which the level editor below follows while a path is edited.
    Orvel::Vector2 cameraPosition() const { return mCameraPos; }
    Orvel::Vector2 cameraSize() const { return mCameraSize; }

    // ---- state (read by tests) ----
    InteractiveObject* editedObject() const { return mObject; }
    int selectedShape() const { return mSelectedShape; }
    // The points being edited, object-local; empty without a point list.
    std::vector<Orvel::Vector2> points() const;
    bool hasPointList() const { return mPoints != nullptr; }
    const std::set<int>& selection() const { return mSelection; }
    bool pathMode() const { return mPathMode; }
    bool snapOn() const { return mSnap; }
    bool curveOn() const { return mCurve; }
    int gestureMode() const { return mGestureMode; }
    const std::vector<SpriteRecord>& spriteRecords() const { return mSpriteRecords; }
    // The file the definition is written to: the object's content path inside the user's store.
    std::string savePath() const;
    // A point's place in the world (through the edited object's transform, if any).
    Orvel::Vector2 worldOf(const Orvel::Vector2& point) const;
    Orvel::Vector2 screenToWorld(const Orvel::Vector2& screenPoint) const;
    Orvel::Vector2 worldToScreen(const Orvel::Vector2& worldPoint) const;

    // Writes the definition: shapes, the sprite records as read, and the default properties. False
    // (and a log line) when it could not be written.
    bool save(const std::string& path);

private:
    void _readObjectFile(const std::string& path);
    void _gotObjectFile(void* parameters);
    void _finishedLoadingWidgets(void* result);

    // Gestures (canvas events).
    void _canvasEvent(const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget);
    void _tap(const Orvel::Vector2& screenPoint);
    void _drag(const Orvel::Vector2& screenMoved, Orvel::Widget_Canvas* canvas);
    void _twoFingers(Orvel::Widget_Canvas& canvas);
    void _endGesture();
    void _startGesture(int mode);
    void _setWorldPosition(int index, const Orvel::Vector2& world);
    Orvel::Vector2 _snapPosition(const Orvel::Vector2& value) const;

    // Commands (buttons).
    void _addShape();
    void _deleteShape();
    void _nextShape();
    void _insertPoint();
    void _insertPointOnce();
    void _deletePoints();
    void _selectAll();
    void _toggleSnap();
    void _toggleRotationLock();
    void _selectionUpdated();
    void _pointsChanged();
    void _pointToSelectedShape();
    void _enable(int widgetId, bool enabled);
    void _setButtonImage(int widgetId, const char* texture);
    void _leave();

    // Drawing.
    void _drawWorld();
    void _debugDrawShape(const std::vector<Orvel::Vector2>& points, const Orvel::Color& colour, float width, bool closed);
    void _debugDrawCurve(const std::vector<Orvel::Vector2>& points, const Orvel::Color& colour, float width);

    std::string mObjectFile;
    std::unique_ptr<InteractiveObject> mOwnedObject;
    InteractiveObject* mObject = nullptr;
    std::string mObjectName;
    int mSelectedShape = -1;
    std::vector<Orvel::Vector2>* mPoints = nullptr;
    std::vector<Orvel::Vector2> mPathPoints;
    std::set<int> mSelection;
    Orvel::Vector2 mCameraPos{0.0f, 0.0f};
    Orvel::Vector2 mCameraSize{64.0f, 96.0f};
    bool mCameraGiven = false;
    bool mSnap = false;
    bool mRotationLock = false;
    int mGestureMode = GM_None;
    Orvel::Vector2 mGestureCentre;
    Orvel::Vector2 mGestureDrag;
    float mGestureAngle = 0.0f;
    float mGestureScale = 1.0f;
    std::vector<Orvel::Vector2> mStartPositions;
    Orvel::Color mBackdropColour{0, 0, 0, 64};
    bool mPathMode = false;
    bool mDrawObject = true;
    bool mRecalculateCenter = false;
    bool mGhostsAtPoints = false;
    bool mPositionOnlyPath = false;
    float mSavedAngle = 0.0f;
    bool mCurve = false;
    Orvel::Vector2 mGrid{0.1f, 0.1f};
    std::vector<SpriteRecord> mSpriteRecords;
};

} // namespace Dadez
