// Owns the widgets of one screen (or overlay), routes its fingers to them once per frame and passes
// the events they raise, and the focus notices of every change of finger owner, to the screen.
#pragma once

#include <map>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Widgets/Widget.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "SceneGraph/SceneGraph.h"

namespace Orvel
{

class Camera;
class SpriteBatch;

class WidgetManager
{
public:
    // The handler may be null: events and focus notices are then dropped.
    WidgetManager(WidgetManagerEventHandler* handler, const Vector2& areaSize);
    ~WidgetManager();

    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;

    // Links the widget as the first child of the root; the touch priority (lower numbers are asked
    // first) is kept as the widget's node id. The manager then owns the widget.
    void addWidget(Widget* widget, int touchPriority);
    // Unlinks the widget without deleting it (the caller owns it again); fingers it held are let go
    // without notices.
    void removeWidget(Widget* widget);
    void clearAndDestroyAllWidgets();
    Widget* getWidget(int id) const;

    void update(float dt);
    void touchDown(int fingerId, Vector2 pos);
    void touchMoved(int fingerId, Vector2 pos, Vector2 previousPos);
    void touchUp(int fingerId, Vector2 pos);

    void drawAll(SpriteBatch& batch);
    void drawLayerRange(SpriteBatch& batch, int minLayer, int maxLayer);
    void drawLayerRange(SpriteBatch& batch, Camera* camera, int minLayer, int maxLayer);

    // Drops every finger: owners hear notifyFingerLost, every widget is reset; no focus notices.
    void _clearFingers();
    AABB getBoundingArea();
    void reloadFonts();

    // Raises the layer count to cover the layer.
    void _noteLayer(int layer);

    SceneGraph& getSceneGraph() { return mSceneGraph; }
    int getLayerCount() const { return mLayerCount; }
    int getHighestWidgetId() const { return mHighestWidgetId; }
    int getFingerCount() const { return static_cast<int>(mFingers.size()); }
    const FingerInfo* getFinger(int fingerId) const;
    // The widgets in walk order: depth first from the root's first child.
    std::vector<Widget*> getWidgetsInWalkOrder() const;

    SceneGraph mSceneGraph;
    WidgetManagerEventHandler* mEventHandler;
    std::map<int, FingerInfo*> mFingers;
    Vector2 mAreaSize;
    bool mActive = true;
    bool mMultiTouch = false;
    int mLayerCount = 1;
    int mHighestWidgetId = -1;
    bool mShowFingers = false;
    SharedPtr<Texture> mFingerTexture;

private:
    // The node after `node` in a depth-first pre-order walk below the root, or null at the end.
    Node* _nextInWalk(Node* node) const;
    // Visible widgets whose touch box holds the point, by ascending touch priority (walk order kept
    // among equals); with a priority limit only those strictly below it.
    std::vector<Widget*> _widgetsAt(const Vector2& point, bool limitPriority, int priorityLimit) const;
    // Gives a new unowned finger to the first visible widget (walk order) that contains it and
    // accepts it as a new finger; true when one took it.
    bool _offerAsNewFingerInWalkOrder(int fingerId, FingerInfo* info);
    void _focus(Widget* widget, FocusEvent event);
    // Offers a finger's owner to let go of it: inside its touch box through releaseInside (focus
    // event insideEvent), outside through releaseFingerLeft. A widget that lets go loses the finger.
    void _releaseFinger(Widget* owner, int id, FingerInfo* info, bool (Widget::*releaseInside)(int, FingerInfo*),
                        FocusEvent insideEvent);
    void _ownedFingerPass();
    void _freeFingerPass();
    void _updateWidgets(float dt);
    void _releaseOwnership(Widget* widget);
    void _drawFiltered(SpriteBatch& batch, int minLayer, int maxLayer, bool cullToArea);
    void _drawFingers(SpriteBatch& batch);
};

} // namespace Orvel
