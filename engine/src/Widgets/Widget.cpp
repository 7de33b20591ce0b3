/*
 * Implements the behaviour common to all widgets: geometry, textures, font, properties and neutral
 * defaults for drawing, updating and finger events. Setting the position, scale, base size or
 * interaction corners ends in _updateAABB, which caches the widget's box in world space. Copying
 * takes over look and state but not the place in the node tree, which is how one widget can serve
 * as a pattern for another. Textures live in numbered slots that grow on demand, and
 * _textureWasSet is called after each change to a slot.
 */
#include "Widgets/Widget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Graphics/FontManager.h"
#include "Widgets/WidgetManager.h"
#include "Graphics/Textures/TextureManager.h"

namespace Orvel
{

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// Base angle of each orientation, in degrees.
float baseAngleOf(WidgetOrientation orientation)
{
    switch (orientation)
    {
    case WO_PORTRAIT_DOWN:
        return 180.0f;
    case WO_LANDSCAPE_DOWN:
        return 270.0f;
    case WO_LANDSCAPE_UP:
        return 90.0f;
    default:
        return 0.0f;
    }
}

std::string lowerCased(std::string text)
{
    // std::tolower is undefined for negative values, so each character passes through unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The spellings are matched exactly, case included. A kind without an entry here cannot be created
// from a layout, since WidgetHelper skips elements whose type is not found.
const std::map<std::string, WidgetType> Widget::widgetEnumMap = {
    {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS},
    {"WT_PUSH_BUTTON", WT_PUSH_BUTTON},
    {"WT_TIMED_BUTTON", WT_TIMED_BUTTON},
    {"WT_SPINNER", WT_SPINNER},
    {"WT_COLOR_PICKER", WT_COLOR_PICKER},
    {"WT_ICON_LIST", WT_ICON_LIST},
    {"WT_CANVAS", WT_CANVAS},
    {"WT_MANIPULATOR", WT_MANIPULATOR},
    {"WT_TOGGLE", WT_TOGGLE},
    {"WT_SLIDER", WT_SLIDER},
    {"WT_LABEL", WT_LABEL},
    {"WT_PROGRESS_BAR", WT_PROGRESS_BAR},
    {"WT_MOVING_TEXT_BOX", WT_MOVING_TEXT_BOX},
    {"WT_SLIDEWHEEL", WT_SLIDEWHEEL},
    {"WT_SCROLLABLE_SET", WT_SCROLLABLE_SET},
    {"WT_SCROLLABLE_GROUP", WT_SCROLLABLE_GROUP},
    {"WT_GROUP", WT_GROUP},
    {"WT_FINGER_CATCHER", WT_FINGER_CATCHER},
    {"WT_SCORE_COUNTER", WT_SCORE_COUNTER},
    {"WT_SCROLLABLE_CAMERA", WT_SCROLLABLE_CAMERA},
    {"WT_ANIMATION", WT_ANIMATION},
};

bool Widget::getWidgetTypeFromString(const std::string& name, WidgetType& type)
{
    const auto found = widgetEnumMap.find(name);
    // On an unknown name the output argument is left untouched, so callers must look at the result
    // first.
    if (found == widgetEnumMap.end())
        return false;
    type = found->second;
    return true;
}

WidgetOrientation stringToWidgetOrientation(const std::string& text)
{
    // The names are written without underscores here, as in "LandscapeUp", while the layout
    // attribute read by WidgetHelper uses "landscape_up". Any other text means upright.
    const std::string lower = lowerCased(text);
    if (lower == "portraitdown")
        return WO_PORTRAIT_DOWN;
    if (lower == "landscapedown")
        return WO_LANDSCAPE_DOWN;
    if (lower == "landscapeup")
        return WO_LANDSCAPE_UP;
    return WO_PORTRAIT_UP;
}

// The id becomes the node's name in decimal, which getWidgetNameAsInt turns back into a number.
// Four empty texture slots are there from the start.
Widget::Widget(int id, unsigned int type, Vector2 pos, Vector2 size, WidgetOrientation orientation, int layer)
    : DrawableNode(std::to_string(id), -1)
    , mWidgetType(type)
    , mOrientation(orientation)
    , mBaseSize(size)
    , mTextures(4)
{
    // The class name pins these calls to this class: while the base is being constructed, an
    // override in a derived class could not run anyway.
    Widget::setLayer(layer);
    Widget::setLocalPosition2D(pos);
    Widget::setLocalScale2D(Vector2(1.0f, 1.0f));
}

Widget::Widget(const Widget& other)
    : DrawableNode(other)
    , mWidgetType(other.mWidgetType)
    , mOrientation(other.mOrientation)
    , mEnabled(other.mEnabled)
    , mBaseSize(other.mBaseSize)
    , mAABB(other.mAABB)
    , mAllowCustomize(other.mAllowCustomize)
    , mInteractionRect(other.mInteractionRect)
    , mInteractionTopLeft(other.mInteractionTopLeft)
    , mInteractionBottomRight(other.mInteractionBottomRight)
    , mFontName(other.mFontName)
    , mFont(other.mFont)
    , mDrawOffset(other.mDrawOffset)
    , mTransparency(other.mTransparency)
    , mTextures(other.mTextures)
{
    setName(other.getName());
    // The copy starts outside any tree. Keeping the source's links would make two nodes claim the
    // same parent, children and siblings.
    mParent = nullptr;
    mFirstChild = nullptr;
    mNextSibling = nullptr;
    mID = -1;
    // The cached world values belonged to the source under its parent, so they must be worked out
    // again for the detached copy.
    setAllWorldValuesDirty();
}

Widget& Widget::operator=(const Widget& other)
{
    if (this == &other)
        return *this;
    // The links and the node id are set aside before the base assignment and put back after it, so
    // this widget stays where it is in its own tree whatever the base copies.
    PCSNode* parent = mParent;
    PCSNode* firstChild = mFirstChild;
    PCSNode* nextSibling = mNextSibling;
    const int32_t nodeId = mID;
    DrawableNode::operator=(other);
    mParent = parent;
    mFirstChild = firstChild;
    mNextSibling = nextSibling;
    mID = nodeId;
    mWidgetType = other.mWidgetType;
    mOrientation = other.mOrientation;
    mEnabled = other.mEnabled;
    mBaseSize = other.mBaseSize;
    mAABB = other.mAABB;
    mAllowCustomize = other.mAllowCustomize;
    mInteractionRect = other.mInteractionRect;
    mInteractionTopLeft = other.mInteractionTopLeft;
    mInteractionBottomRight = other.mInteractionBottomRight;
    mFontName = other.mFontName;
    mFont = other.mFont;
    mDrawOffset = other.mDrawOffset;
    mTransparency = other.mTransparency;
    mTextures = other.mTextures;
    // This must come before _updateAABB, which reads the world position and scale and would
    // otherwise build the box from stale ones.
    setAllWorldValuesDirty();
    _updateAABB();
    return *this;
}

Widget::~Widget() = default;

void Widget::setLocalPosition2D(const Vector2& position)
{
    // The node is changed first because _updateAABB reads the position back through it.
    Node::setLocalPosition2D(position);
    _updateAABB();
}

void Widget::setLocalScale2D(const Vector2& scale)
{
    Node::setLocalScale2D(scale);
    _updateAABB();
}

void Widget::applyPositionOffset2D(const Vector2& offset)
{
    Node::applyPositionOffset2D(offset);
    _updateAABB();
}

void Widget::setLayer(int layer)
{
    mLayer = layer;
    // A widget that has no manager only stores the layer.
    if (mWidgetManager)
        mWidgetManager->_noteLayer(layer);
}

void Widget::setVisible(bool visible)
{
    mVisible = visible;
}

void Widget::draw(SpriteBatch* batch)
{
    (void)batch;
}

void Widget::setBaseSize(Vector2 size)
{
    mBaseSize = size;
    _updateAABB();
}

void Widget::setRotation(float degrees)
{
    setLocalAngleZ(degrees * kDegreesToRadians);
}

void Widget::setEnabled(bool enabled)
{
    mEnabled = enabled;
}

void Widget::reset()
{
}

void Widget::setFont(const std::string& fontName)
{
    mFontName = fontName;
    // The name is kept beside the font so that reloadFont can look it up again later.
    reloadFont();
}

void Widget::reloadFont()
{
    mFont = FontManager::getInstancePtr()->getFont(mFontName);
}

bool Widget::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    (void)ret;
    return false;
}

void Widget::setProperties(const PropertyList& properties)
{
    // Keys that are absent leave their fields alone. The on/off keys need exactly 1; any other
    // number switches them off.
    if (const Property* value = properties.getValueForKey("Orientation"))
        mOrientation = stringToWidgetOrientation(value->asString());
    if (const Property* value = properties.getValueForKey("Visible"))
        mVisible = value->asInt() == 1;
    if (const Property* value = properties.getValueForKey("Enabled"))
        mEnabled = value->asInt() == 1;
    if (const Property* value = properties.getValueForKey("AllowCustomize"))
        mAllowCustomize = value->asInt() == 1;
    if (const Property* value = properties.getValueForKey("Font"))
        setFont(value->asString());
    if (const Property* value = properties.getValueForKey("Transparency"))
        mTransparency = value->asFloat();
    if (const Property* value = properties.getValueForKey("Textures"))
    {
        const std::string& names = value->asString();
        size_t start = 0;
        int slot = 0;
        // Names are split at commas and fill the slots from 0. For "a,b" the first round finds the
        // comma at 1 and sets slot 0 to "a"; the second starts at 2, finds no comma, sets slot 1
        // to "b" and ends. Spaces are not trimmed, so they become part of the name.
        while (true)
        {
            const size_t comma = names.find(',', start);
            const std::string name
                = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            _setTexture(
                slot++,
                TextureManager::getManager()->getTexture(name, SharedPtr<Callback>(), PP_TRY_PLATFORM_VARIANTS, false));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
}

bool Widget::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return true;
}

bool Widget::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return true;
}

void Widget::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
}

bool Widget::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return true;
}

void Widget::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
}

int Widget::getWidgetNameAsInt() const
{
    int id = 0;
    // "%i" also accepts octal and hexadecimal: "010" reads as 8 and "0x10" as 16. A name that is
    // not a number gives 0, the same as a widget whose id is 0.
    if (std::sscanf(getName(), "%i", &id) != 1)
        return 0;
    return id;
}

Vector2 Widget::getSize() const
{
    // The world scale is used, not the local one, so scaling a parent counts as well.
    return mBaseSize * getWorldScale2D();
}

void Widget::setInteractionTopLeft(const Vector2& corner)
{
    mInteractionTopLeft = corner;
    // The rectangle is rebuilt from both corners each time. While it is not valid, _updateAABB
    // ignores it and uses the whole widget.
    mInteractionRect = AABB(mInteractionTopLeft, mInteractionBottomRight);
    _updateAABB();
}

void Widget::setInteractionBottomRight(const Vector2& corner)
{
    mInteractionBottomRight = corner;
    mInteractionRect = AABB(mInteractionTopLeft, mInteractionBottomRight);
    _updateAABB();
}

void Widget::_updateAABB()
{
    const Vector2 size = getSize();
    Vector2 half = size * 0.5f;
    // Lying on its side, a widget of 100 by 40 covers 40 by 100, so its half extents (50, 20)
    // become (20, 50). Angles set through setRotation do not enter the box.
    if (mOrientation == WO_LANDSCAPE_DOWN || mOrientation == WO_LANDSCAPE_UP)
        half = Vector2(half.y, half.x);
    const Vector2 position = getWorldPosition2D();
    Vector2 minimum = position - half;
    Vector2 maximum = position + half;
    if (mInteractionRect.isValid())
    {
        // The interaction corners are fractions of the size, measured from the minimum corner. For
        // an upright widget of 200 by 100 at (100, 100) the minimum is (0, 50), and fractions
        // (0.25, 0) to (0.75, 1) give (50, 50) to (150, 150). The maximum is computed first
        // because the next line overwrites the minimum it starts from.
        maximum = minimum + mInteractionRect.mMax * size;
        minimum = minimum + mInteractionRect.mMin * size;
    }
    mAABB = AABB(minimum, maximum);
}

float Widget::_getAngle() const
{
    float degrees = baseAngleOf(mOrientation) + getWorldAngleZ() * kRadiansToDegrees;
    // One turn is taken off or added: 270 + 120 = 390 becomes 30. That reaches the range 0 to 360
    // for sums between -360 and 720, and exactly 360 stays as it is.
    if (degrees > 360.0f)
        degrees -= 360.0f;
    else if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees * kDegreesToRadians;
}

void Widget::_setTexture(int slot, SharedPtr<Texture> texture)
{
    if (slot < 0)
        return;
    // Setting slot 5 when there are four slots appends empty ones until there are six. Negative
    // slots are ignored.
    while (static_cast<int>(mTextures.size()) <= slot)
        mTextures.emplace_back();
    mTextures[static_cast<size_t>(slot)] = texture;
    // Called after the slot is filled, so the hook can already read it through _getTexture; it
    // also runs when the texture is null.
    _textureWasSet(slot, texture);
}

bool Widget::_hasTexture(int slot) const
{
    // A slot counts as filled only when it is in range and holds a non-null texture, so
    // _getTexture can index without further checks.
    return slot >= 0 && slot < static_cast<int>(mTextures.size()) && mTextures[static_cast<size_t>(slot)];
}

SharedPtr<Texture> Widget::_getTexture(int slot) const
{
    if (!_hasTexture(slot))
        return SharedPtr<Texture>();
    return mTextures[static_cast<size_t>(slot)];
}

void Widget::_textureWasSet(int slot, SharedPtr<Texture> texture)
{
    (void)slot;
    (void)texture;
}

Color Widget::_faded(const Color& color) const
{
    // Red, green and blue are scaled along with alpha. Despite its name, mTransparency of 1 leaves
    // the colour as it is and 0 removes it; 0.5 turns (200, 100, 50, 255) into (100, 50, 25, 127),
    // fractions being cut off.
    const auto scale
        = [this](uint8_t channel) { return static_cast<int>(static_cast<float>(channel) * mTransparency); };
    return Color(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

} // namespace Orvel
