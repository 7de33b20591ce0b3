// The base of every on-screen control: a drawable scene node with a widget id (its node name), a
// kind, a base size, an orientation, a touch box, an optional font and texture slots. Widgets live in
// one WidgetManager, which offers them fingers through the finger operations below and passes the
// events they raise to the screen's WidgetManagerEventHandler.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Graphics/DrawableNode.h"
#include "Graphics/Textures/Texture.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Orvel
{

class BitmapFont;
class SpriteBatch;
class Widget;
class WidgetManager;

// Widget kinds; the numbers are part of the layout files and the events.
using WidgetType = unsigned int;
enum WidgetTypes : unsigned int
{
    WT_CLASSIC_CONTROLS = 0,
    WT_PUSH_BUTTON = 1,
    WT_TIMED_BUTTON = 2,
    WT_SPINNER = 3,
    WT_COLOR_PICKER = 4,
    WT_ICON_LIST = 5,
    WT_CANVAS = 6,
    WT_MANIPULATOR = 7,
    WT_TOGGLE = 8,
    WT_SLIDER = 9,
    WT_LABEL = 10,
    WT_PROGRESS_BAR = 11,
    WT_MOVING_TEXT_BOX = 12,
    WT_SLIDEWHEEL = 13,
    WT_SCROLLABLE_SET = 14,
    WT_SCROLLABLE_GROUP = 15,
    WT_GROUP = 16,
    WT_FINGER_CATCHER = 17,
    WT_SCORE_COUNTER = 18,
    WT_SCROLLABLE_CAMERA = 19,
    WT_ANIMATION = 20,
};

enum WidgetOrientation : int32_t
{
    WO_PORTRAIT_DOWN = 0,  // drawn upside down
    WO_PORTRAIT_UP = 1,    // the normal orientation
    WO_LANDSCAPE_DOWN = 2, // a quarter turn, touch box height by width
    WO_LANDSCAPE_UP = 3,   // three quarters of a turn, touch box height by width
};

// Lower-cased "portraitdown" 0, "landscapedown" 2, "landscapeup" 3, anything else 1.
WidgetOrientation stringToWidgetOrientation(const std::string& text);

// States of a tracked finger.
enum FingerState : int32_t
{
    FINGER_DOWN = 0,  // new, not yet offered by an update pass
    FINGER_MOVED = 1, // moved since the last pass
    FINGER_UP = 2,    // lifted, awaiting release
    FINGER_HELD = 3,  // present, not moved since the last pass
};

// One finger tracked by a widget manager; widgets read it and never free it.
struct FingerInfo
{
    int32_t state = FINGER_DOWN;
    Vector2 curPos;
    Vector2 lastPos;
    Widget* widget = nullptr; // the owner, or null
};

// Notices sent to the screen whenever a finger changes hands.
enum FocusEvent : int32_t
{
    FE_ACCEPT_DOWN = 0,
    FE_ACCEPT_ENTERED = 1,
    FE_RELEASE_LEFT = 2,
    FE_RELEASE_MOVED = 3,
    FE_RELEASE_STAYED = 4,
    FE_RELEASE_UP = 5,
    FE_LOST = 6,
};

class Widget : public DrawableNode
{
public:
    // The record a widget fills when it raises an event in update.
    struct WidgetActionRet
    {
        bool valBool = false;
        float valFloat1 = 0.0f;
        float valFloat2 = 0.0f;
        int32_t valInt1 = 0;
        int32_t valInt2 = 0;
    };

    // Kind names as the layout files write them.
    static const std::map<std::string, WidgetType> widgetEnumMap;
    // Looks the name up (exactly); leaves `type` unchanged and returns false when it is unknown.
    static bool getWidgetTypeFromString(const std::string& name, WidgetType& type);

    Widget(int id, unsigned int type, Vector2 pos, Vector2 size, WidgetOrientation orientation, int layer);
    // A copy is not linked into any tree and belongs to no manager; it keeps the widget id.
    Widget(const Widget& other);
    // Copies the whole widget state except the target's name (its id), tree links and manager.
    Widget& operator=(const Widget& other);
    ~Widget() override;

    // Node operations; the 2-D position, scale and offset forms keep the touch box current.
    void setLocalPosition2D(const Vector2& position) override;
    void setLocalScale2D(const Vector2& scale) override;
    void applyPositionOffset2D(const Vector2& offset) override;

    void setLayer(int layer) override;
    void setVisible(bool visible) override;
    void draw(SpriteBatch* batch) override;
    virtual void setBaseSize(Vector2 size);
    virtual void setRotation(float degrees);
    virtual void setEnabled(bool enabled);
    virtual void reset();
    virtual void setFont(const std::string& fontName);
    virtual void reloadFont();
    virtual bool update(float dt, WidgetActionRet& ret);
    virtual void setProperties(const PropertyList& properties);

    // The finger protocol: accept answers whether the widget takes an unowned finger; release
    // answers, for a finger the widget owns, whether it lets go now.
    virtual bool acceptNewFingerDown(int fingerId, FingerInfo* info);
    virtual bool acceptNewFingerEntered(int fingerId, FingerInfo* info);
    virtual bool releaseFingerMoved(int fingerId, FingerInfo* info);
    virtual bool releaseFingerStayed(int fingerId, FingerInfo* info);
    virtual void releaseFingerUp(int fingerId, FingerInfo* info);
    virtual bool releaseFingerLeft(int fingerId, FingerInfo* info);
    virtual void notifyFingerLost(int fingerId, FingerInfo* info);

    int getWidgetNameAsInt() const;
    Vector2 getSize() const;
    void setTexture(int slot, SharedPtr<Texture> texture) { _setTexture(slot, texture); }
    SharedPtr<Texture> getTexture(int slot) const { return _getTexture(slot); }

    // Interaction corners in fractions of the widget size; setting either makes the rectangle valid.
    void setInteractionTopLeft(const Vector2& corner);
    void setInteractionBottomRight(const Vector2& corner);

    // Recomputes the touch box from the size, orientation, world position and interaction rectangle.
    void _updateAABB();
    // The drawing angle in radians: the orientation's base angle plus the world z angle.
    float _getAngle() const;
    void _setTexture(int slot, SharedPtr<Texture> texture);
    bool _hasTexture(int slot) const;
    SharedPtr<Texture> _getTexture(int slot) const;
    virtual void _textureWasSet(int slot, SharedPtr<Texture> texture);

    WidgetType getWidgetType() const { return mWidgetType; }
    WidgetOrientation getOrientation() const { return mOrientation; }
    void setOrientation(WidgetOrientation orientation) { mOrientation = orientation; }
    bool isEnabled() const { return mEnabled; }
    const Vector2& getBaseSize() const { return mBaseSize; }
    const AABB& getAABB() const { return mAABB; }
    BitmapFont* getFont() const { return mFont; }
    const std::string& getFontName() const { return mFontName; }
    WidgetManager* getWidgetManager() const { return mWidgetManager; }
    int getTextureSlotCount() const { return static_cast<int>(mTextures.size()); }

    WidgetType mWidgetType;
    WidgetOrientation mOrientation;
    bool mEnabled = true;
    Vector2 mBaseSize;
    AABB mAABB;
    bool mAllowCustomize = true;
    AABB mInteractionRect;
    Vector2 mInteractionTopLeft{0.0f, 0.0f};
    Vector2 mInteractionBottomRight{1.0f, 1.0f};
    WidgetManager* mWidgetManager = nullptr;
    std::string mFontName;
    BitmapFont* mFont = nullptr;
    Vector2 mDrawOffset;
    float mTransparency = 1.0f;
    std::vector<SharedPtr<Texture>> mTextures;

protected:
    // Channels times the transparency, clamped.
    Color _faded(const Color& color) const;
};

// Receives a widget manager's traffic; screens implement it.
class WidgetManagerEventHandler
{
public:
    virtual ~WidgetManagerEventHandler() = default;
    virtual void handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget* widget)
    {
        (void)widgetId;
        (void)ret;
        (void)widget;
    }
    virtual void handleFocus(Widget* widget, FocusEvent event)
    {
        (void)widget;
        (void)event;
    }
};

} // namespace Orvel
