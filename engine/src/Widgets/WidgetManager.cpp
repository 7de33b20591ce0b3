/*
 * Feeds touches to the widgets of a scene graph, updates them and draws them. The touch calls
 * mostly just record position and state in one FingerInfo per finger id. On update, fingers with
 * an owner are served first, free ones are then offered to the widgets under them, the widgets are
 * updated, and last the frame is closed by moving lastPos up to curPos. A finger has at most one
 * owner, kept in FingerInfo::widget. The manager owns the record, but widgets may hold its raw
 * pointer, so touchUp and _clearFingers tell the owner before deleting it.
 */
#include "Widgets/WidgetManager.h"

#include <algorithm>
#include <deque>
#include <string>

#include "Graphics/SpriteBatch.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel";

Widget* asWidget(Node* node)
{
    return dynamic_cast<Widget*>(node);
}

bool touchBoxContains(Widget* widget, const Vector2& point)
{
    // Refreshed first, because the stored box may date from before the widget last moved.
    widget->_updateAABB();
    return widget->getAABB().contains(point);
}

} // namespace

WidgetManager::WidgetManager(WidgetManagerEventHandler* handler, const Vector2& areaSize)
    : mEventHandler(handler)
    , mAreaSize(areaSize)
{
}

WidgetManager::~WidgetManager()
{
    for (auto& entry : mFingers)
        delete entry.second;
    mFingers.clear();
    mFingerTexture = SharedPtr<Texture>();
    // The scene graph deletes every widget still in it when it goes.
}

void WidgetManager::_noteLayer(int layer)
{
    // One more than the highest layer seen: a widget on layer 4 raises the count to 5, and a later
    // one on layer 2 leaves it there.
    if (layer >= mLayerCount)
        mLayerCount = layer + 1;
}

void WidgetManager::addWidget(Widget* widget, int touchPriority)
{
    if (!widget)
        return;
    widget->mWidgetManager = this;
    _noteLayer(widget->getLayer());
    mSceneGraph.getRoot()->addChild(widget);
    // A widget carries two numbers. The ID is its touch priority, where lower is asked first; the
    // node name, read as an integer, is what getWidget looks up and handleEvent reports.
    widget->setID(touchPriority);
    mHighestWidgetId = std::max(mHighestWidgetId, widget->getWidgetNameAsInt());
}

void WidgetManager::removeWidget(Widget* widget)
{
    if (!widget)
        return;
    // Also covers fingers held by descendants, since they leave with the widget: removing a panel
    // frees a finger held by a button inside it. Such a finger stays in the map and can enter
    // another widget once it moves.
    _releaseOwnership(widget);
    mSceneGraph.getRoot()->removeChild(widget);
}

void WidgetManager::clearAndDestroyAllWidgets()
{
    // Fingers must not point at widgets that are about to go.
    for (auto& entry : mFingers)
        entry.second->widget = nullptr;
    Node* root = mSceneGraph.getRoot();
    // Asks for the first child afresh each time, so the loop ends only because each deletion also
    // takes the child out of the tree.
    while (PCSNode* child = root->getFirstChild())
        PCSNode::deleteNodeAndChildrenFromTree(child);
}

void WidgetManager::_releaseOwnership(Widget* widget)
{
    for (auto& entry : mFingers)
    {
        for (Node* owner = entry.second->widget; owner; owner = owner->getParentNode())
        {
            if (owner == widget)
            {
                entry.second->widget = nullptr;
                break;
            }
        }
    }
}

Widget* WidgetManager::getWidget(int id) const
{
    return asWidget(mSceneGraph.getNodeByName(std::to_string(id)));
}

const FingerInfo* WidgetManager::getFinger(int fingerId) const
{
    const auto found = mFingers.find(fingerId);
    return found == mFingers.end() ? nullptr : found->second;
}

// Walks the tree depth first, parents before children, without a stack. With A and B under the
// root and A1 under A, the steps from the root are A, A1, B and then null.
Node* WidgetManager::_nextInWalk(Node* node) const
{
    if (node->getFirstChild())
        return static_cast<Node*>(node->getFirstChild());
    Node* root = mSceneGraph.getRoot();
    // Climbs until some ancestor has a sibling to go on with; stopping at the root keeps the walk
    // inside this tree.
    while (node && node != root)
    {
        if (node->getNextSibling())
            return static_cast<Node*>(node->getNextSibling());
        node = node->getParentNode();
    }
    return nullptr;
}

std::vector<Widget*> WidgetManager::getWidgetsInWalkOrder() const
{
    std::vector<Widget*> widgets;
    Node* root = mSceneGraph.getRoot();
    for (Node* node = _nextInWalk(root); node; node = _nextInWalk(node))
    {
        if (Widget* widget = asWidget(node))
            widgets.push_back(widget);
    }
    return widgets;
}

// Collects the visible widgets under a point, lowest ID first. With limitPriority set, only IDs
// below the limit qualify, so an owner with ID 3 can lose its finger to ID 2 but not to itself or
// an equal.
std::vector<Widget*> WidgetManager::_widgetsAt(const Vector2& point, bool limitPriority, int priorityLimit) const
{
    std::vector<Widget*> found;
    for (Widget* widget : getWidgetsInWalkOrder())
    {
        if (!widget->isVisible())
            continue;
        if (limitPriority && widget->getID() >= priorityLimit)
            continue;
        if (touchBoxContains(widget, point))
            found.push_back(widget);
    }
    // The sort must be stable so that equal IDs keep their walk order: 5, 1, 5 becomes 1, the
    // first 5, the second 5.
    std::stable_sort(found.begin(), found.end(),
                     [](const Widget* a, const Widget* b) { return a->getID() < b->getID(); });
    return found;
}

// Asks the owner whether it lets go. Inside its box the question goes to the stayed or moved
// method passed in, outside it to releaseFingerLeft. True frees the finger; false keeps it, even
// outside the box.
void WidgetManager::_releaseFinger(Widget* owner, int id, FingerInfo* info,
                                   bool (Widget::*releaseInside)(int, FingerInfo*), FocusEvent insideEvent)
{
    if (touchBoxContains(owner, info->curPos))
    {
        if ((owner->*releaseInside)(id, info))
        {
            _focus(owner, insideEvent);
            info->widget = nullptr;
        }
    }
    else if (owner->releaseFingerLeft(id, info))
    {
        _focus(owner, FE_RELEASE_LEFT);
        info->widget = nullptr;
    }
}

void WidgetManager::_focus(Widget* widget, FocusEvent event)
{
    if (mEventHandler)
        mEventHandler->handleFocus(widget, event);
}

// Serves fingers that end without an owner, for touchDown and touchUp. Unlike _widgetsAt it
// ignores IDs and takes the first widget in walk order that accepts. When it returns true,
// info->widget is set, and both callers rely on that.
bool WidgetManager::_offerAsNewFingerInWalkOrder(int fingerId, FingerInfo* info)
{
    for (Widget* widget : getWidgetsInWalkOrder())
    {
        if (!widget->isVisible() || !touchBoxContains(widget, info->curPos))
            continue;
        if (widget->acceptNewFingerDown(fingerId, info))
        {
            info->widget = widget;
            info->state = FINGER_HELD;
            _focus(widget, FE_ACCEPT_DOWN);
            return true;
        }
    }
    return false;
}

void WidgetManager::touchDown(int fingerId, Vector2 pos)
{
    if (!mActive)
        return;
    // With multi-touch off, one recorded finger blocks each further touch down, a repeated id
    // included.
    if (!mMultiTouch && !mFingers.empty())
        return;
    const auto existing = mFingers.find(fingerId);
    if (existing != mFingers.end())
    {
        Logger::printf(kTag, Logger::LS_DEBUG,
                       "WidgetManager::touchDown WARNING - new finger with same ID [%d] as existing finger!  "
                       "removing old finger!\n",
                       fingerId);
        FingerInfo* old = existing->second;
        // The old record is closed as if the finger had been lifted, so that its owner does not
        // keep a pointer to a deleted FingerInfo.
        if (old->widget)
        {
            old->widget->releaseFingerUp(fingerId, old);
            _focus(old->widget, FE_RELEASE_UP);
        }
        else if (_offerAsNewFingerInWalkOrder(fingerId, old))
        {
            old->widget->releaseFingerUp(fingerId, old);
            _focus(old->widget, FE_RELEASE_UP);
        }
        mFingers.erase(fingerId);
        delete old;
    }
    FingerInfo* info = new FingerInfo();
    info->state = FINGER_DOWN;
    info->curPos = pos;
    info->lastPos = pos;
    mFingers[fingerId] = info;
}

void WidgetManager::touchMoved(int fingerId, Vector2 pos, Vector2 previousPos)
{
    (void)previousPos;
    if (!mActive)
        return;
    const auto found = mFingers.find(fingerId);
    if (found == mFingers.end())
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "touchMoved ERROR - moved finger not found in map! %d\n", fingerId);
        return;
    }
    FingerInfo* info = found->second;
    // A finger still waiting to be offered stays FINGER_DOWN; otherwise _freeFingerPass would
    // offer it as an entering finger and no widget would see a touch down.
    if (info->state != FINGER_DOWN)
        info->state = FINGER_MOVED;
    // lastPos is left alone, so moves within one frame add up: going from x 10 to 13 to 17 shows a
    // widget a movement of 7.
    info->curPos = pos;
}

void WidgetManager::touchUp(int fingerId, Vector2 pos)
{
    (void)pos;
    if (!mActive)
        return;
    const auto found = mFingers.find(fingerId);
    if (found == mFingers.end())
    {
        Logger::printf(kTag, Logger::LS_DEBUG,
                       "touchUp WARNING - removed finger not found in map! [%d]  fingerCount:%d\n", fingerId,
                       static_cast<int>(mFingers.size()));
        return;
    }
    FingerInfo* info = found->second;
    if (info->widget)
    {
        info->widget->releaseFingerUp(fingerId, info);
        _focus(info->widget, FE_RELEASE_UP);
    }
    else if (info->state == FINGER_DOWN)
    {
        // A tap shorter than one frame: offer it now so that it is not lost.
        if (_offerAsNewFingerInWalkOrder(fingerId, info))
        {
            info->widget->releaseFingerUp(fingerId, info);
            _focus(info->widget, FE_RELEASE_UP);
        }
    }
    mFingers.erase(fingerId);
    delete info;
    Logger::printf(kTag, Logger::LS_DEBUG, "WidgetManager::touchUp - removed finger, fingerCount:%d\n",
                   static_cast<int>(mFingers.size()));
}

void WidgetManager::update(float dt)
{
    if (!mActive)
        return;
    // Owned fingers go first. One that slides off its owner and is let go here is still
    // FINGER_MOVED, so _freeFingerPass can give it to another widget in the same update.
    _ownedFingerPass();
    for (auto it = mFingers.begin(); it != mFingers.end();)
    {
        if (it->second->state == FINGER_UP)
        {
            delete it->second;
            it = mFingers.erase(it);
        }
        else
            ++it;
    }
    _freeFingerPass();
    _updateWidgets(dt);
    // Has to follow the widget updates, which read curPos - lastPos as this frame's movement.
    // Without the return to FINGER_HELD, a resting finger would count as moving in the next frame
    // too.
    for (auto& entry : mFingers)
    {
        if (entry.second->state == FINGER_MOVED)
        {
            entry.second->lastPos = entry.second->curPos;
            entry.second->state = FINGER_HELD;
        }
    }
}

void WidgetManager::_ownedFingerPass()
{
    // The ids are copied and looked up again one by one, because the widget and handler calls
    // below could change mFingers during a direct iteration.
    std::vector<int> ids;
    for (const auto& entry : mFingers)
        ids.push_back(entry.first);
    for (int id : ids)
    {
        const auto found = mFingers.find(id);
        if (found == mFingers.end())
            continue;
        FingerInfo* info = found->second;
        Widget* owner = info->widget;
        if (!owner)
            continue;
        switch (info->state)
        {
        case FINGER_HELD:
            _releaseFinger(owner, id, info, &Widget::releaseFingerStayed, FE_RELEASE_STAYED);
            break;
        case FINGER_UP:
            owner->releaseFingerUp(id, info);
            _focus(owner, FE_RELEASE_UP);
            break;
        case FINGER_MOVED:
        {
            bool takenOver = false;
            for (Widget* candidate : _widgetsAt(info->curPos, true, owner->getID()))
            {
                if (candidate->acceptNewFingerEntered(id, info))
                {
                    // The handler hears of the loss before the new owner's entry.
                    owner->notifyFingerLost(id, info);
                    info->widget = candidate;
                    _focus(owner, FE_LOST);
                    _focus(candidate, FE_ACCEPT_ENTERED);
                    takenOver = true;
                    break;
                }
            }
            if (takenOver)
                break;
            _releaseFinger(owner, id, info, &Widget::releaseFingerMoved, FE_RELEASE_MOVED);
            break;
        }
        default:
            break;
        }
    }
}

void WidgetManager::_freeFingerPass()
{
    std::vector<int> ids;
    for (const auto& entry : mFingers)
        ids.push_back(entry.first);
    for (int id : ids)
    {
        const auto found = mFingers.find(id);
        if (found == mFingers.end())
            continue;
        FingerInfo* info = found->second;
        // A free finger at rest is skipped until it moves.
        if (info->widget || (info->state != FINGER_DOWN && info->state != FINGER_MOVED))
            continue;
        const bool isNew = info->state == FINGER_DOWN;
        for (Widget* candidate : _widgetsAt(info->curPos, false, 0))
        {
            // A finger that slid here is offered as an entry, not as a touch down, so a widget
            // such as Widget_ColorPicker can take the one and refuse the other.
            const bool accepted
                = isNew ? candidate->acceptNewFingerDown(id, info) : candidate->acceptNewFingerEntered(id, info);
            if (!accepted)
                continue;
            info->widget = candidate;
            if (isNew)
            {
                info->state = FINGER_HELD;
                _focus(candidate, FE_ACCEPT_DOWN);
            }
            else
                _focus(candidate, FE_ACCEPT_ENTERED);
            break;
        }
        // A finger that went down on empty space is offered again only as an entering finger.
        if (info->state == FINGER_DOWN)
            info->state = FINGER_HELD;
    }
}

void WidgetManager::_updateWidgets(float dt)
{
    Widget::WidgetActionRet ret;
    Node* root = mSceneGraph.getRoot();
    for (Node* node = _nextInWalk(root); node; node = _nextInWalk(node))
    {
        Widget* widget = asWidget(node);
        // Hiding a widget skips only that widget here; the walk still goes on to its children.
        if (!widget || !widget->isVisible())
            continue;
        if (widget->update(dt, ret) && mEventHandler)
            mEventHandler->handleEvent(widget->getWidgetNameAsInt(), ret, widget);
    }
}

void WidgetManager::drawAll(SpriteBatch& batch)
{
    _drawFiltered(batch, -1, -1, true);
    _drawFingers(batch);
}

void WidgetManager::drawLayerRange(SpriteBatch& batch, int minLayer, int maxLayer)
{
    _drawFiltered(batch, minLayer, maxLayer, true);
}

void WidgetManager::drawLayerRange(SpriteBatch& batch, Camera* camera, int minLayer, int maxLayer)
{
    (void)camera;
    // This overload draws without culling and adds the finger marks; the one above culls and
    // leaves them out.
    _drawFiltered(batch, minLayer, maxLayer, false);
    _drawFingers(batch);
}

// A limit of -1 leaves that end of the range open: 2 and -1 draw layer 2 and up. Culling tests a
// box of the widget's size around its world position against the area from zero to mAreaSize.
void WidgetManager::_drawFiltered(SpriteBatch& batch, int minLayer, int maxLayer, bool cullToArea)
{
    const AABB area(Vector2::Zero, mAreaSize);
    Node* root = mSceneGraph.getRoot();
    for (Node* node = _nextInWalk(root); node; node = _nextInWalk(node))
    {
        Widget* widget = asWidget(node);
        if (!widget || !widget->isVisible())
            continue;
        const int layer = widget->getLayer();
        if ((minLayer != -1 && layer < minLayer) || (maxLayer != -1 && layer > maxLayer))
            continue;
        if (cullToArea)
        {
            const Vector2 centre = widget->getWorldPosition2D();
            const Vector2 half = widget->getSize() * 0.5f;
            if (!AABB(centre - half, centre + half).intersects(area))
                continue;
        }
        widget->draw(&batch);
    }
}

void WidgetManager::_drawFingers(SpriteBatch& batch)
{
    if (!mShowFingers || !mFingerTexture)
        return;
    // One twentieth of the screen width, so 40 on a screen 800 wide.
    const float side = 0.05f * ScreenCoord::sScreenSize.x;
    for (const auto& entry : mFingers)
        batch.drawQuad(mFingerTexture, entry.second->curPos, 0.0f, Vector2(side, side), Color::White);
}

void WidgetManager::_clearFingers()
{
    Logger::printf(kTag, Logger::LS_DEBUG, "_clearFingers()\n");
    for (auto& entry : mFingers)
    {
        FingerInfo* info = entry.second;
        if (info->widget)
        {
            Logger::printf(kTag, Logger::LS_DEBUG, "  finger [%d][%p] had focus widget!\n", entry.first,
                           static_cast<void*>(info));
            info->widget->notifyFingerLost(entry.first, info);
        }
        delete info;
    }
    mFingers.clear();
    // Widgets such as Widget_Canvas keep finger pointers of their own; reset drops any that are
    // left now that the records are gone.
    for (Widget* widget : getWidgetsInWalkOrder())
        widget->reset();
}

// Grows a box over the widgets in the graph, hidden ones included, level by level. Other nodes add
// nothing, but their children are still visited. With no widgets the result is a default AABB.
AABB WidgetManager::getBoundingArea()
{
    AABB area;
    std::deque<Node*> queue;
    for (PCSNode* child = mSceneGraph.getRoot()->getFirstChild(); child; child = child->getNextSibling())
        queue.push_back(static_cast<Node*>(child));
    while (!queue.empty())
    {
        Node* node = queue.front();
        queue.pop_front();
        if (Widget* widget = asWidget(node))
        {
            widget->_updateAABB();
            area.expandToInclude(widget->getAABB().mMin);
            area.expandToInclude(widget->getAABB().mMax);
        }
        for (PCSNode* child = node->getFirstChild(); child; child = child->getNextSibling())
            queue.push_back(static_cast<Node*>(child));
    }
    return area;
}

void WidgetManager::reloadFonts()
{
    std::deque<Node*> queue;
    for (PCSNode* child = mSceneGraph.getRoot()->getFirstChild(); child; child = child->getNextSibling())
        queue.push_back(static_cast<Node*>(child));
    while (!queue.empty())
    {
        Node* node = queue.front();
        queue.pop_front();
        if (Widget* widget = asWidget(node))
            widget->reloadFont();
        for (PCSNode* child = node->getFirstChild(); child; child = child->getNextSibling())
            queue.push_back(static_cast<Node*>(child));
    }
}

} // namespace Orvel
