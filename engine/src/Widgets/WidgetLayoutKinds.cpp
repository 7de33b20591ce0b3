// The widget kinds as the layout loader sees them: construction by kind, copying a prototype and the
// attributes of each kind.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Widgets/WidgetHelper.h"
// Ticker, raw-finger, wheel and animation kinds.
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_ClassicControls.h"
#include "Widgets/Widget_FingerCatcher.h"
#include "Widgets/Widget_MovingTextBox.h"
#include "Widgets/Widget_SlideWheel.h"
#include "Widgets/Widget_Spinner.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScoreCounter.h"
#include "Widgets/Widget_TimedButton.h"
#include "Widgets/Widget_Toggle.h"
#include "Widgets/Widget_ColorPicker.h"
#include "Widgets/Widget_IconList.h"
#include "Widgets/Widget_ScrollableCamera.h"
#include "Widgets/Widget_ScrollableGroup.h"
#include "Widgets/Widget_ScrollableSet.h"
#include "Widgets/Widget_Slider.h"
#include "SliderListPickerLayouts.h"
#include "IO/XMLReader.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

// Presence is asked apart from the value, so the apply functions can leave a field as it stands
// when its attribute is not written.
bool has(xmlNodePtr element, const char* name)
{
    return XML::hasAttribute(element, name);
}

// Several callers test this result with empty() instead of calling has(), which makes an attribute
// written as an empty string count the same as one left out.
std::string text(xmlNodePtr element, const char* name)
{
    return XML::getAttribute(element, name);
}

// The parameter is taken by value and changed in place, so the caller's string stays as it was.
// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lowerCased(std::string value)
{
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

// Assigns through the concrete type, so the assignment operator of Kind is picked and not just
// that of Widget. Nothing is checked here: both pointers must really point at a Kind, which
// _copyPrototype ensures by comparing the widget types before it calls this.
template <class Kind>
void copyKind(Widget* widget, Widget* prototype)
{
    *static_cast<Kind*>(widget) = *static_cast<Kind*>(prototype);
}

// Left, right, top and bottom from "<prefix>" for all four or "<prefix>L" .. "<prefix>B" each; all
// four are needed once the left one is given (a missing one reads as 0 with a message).
void separatePaddings(xmlNodePtr element, const std::string& prefix, float& left, float& right, float& top,
                      float& bottom)
{
    // All four outputs are written before any attribute is read, so callers may pass uninitialised
    // floats and get 0 on each side when no padding is given.
    left = right = top = bottom = 0.0f;
    // The shorthand wins outright: with "fillPadding" at 4 all four sides become 4, and
    // "fillPaddingL" and the others are not looked at.
    if (has(element, prefix.c_str()))
    {
        left = right = top = bottom = WidgetHelper::parseFloat(element, prefix.c_str());
        return;
    }
    // The order of the names must match the order of the pointers in sides below, since one index
    // walks both arrays.
    const std::string names[4] = {prefix + "L", prefix + "R", prefix + "T", prefix + "B"};
    // The left name alone decides whether the per-side form is in use; without it all four sides
    // stay 0.
    if (!has(element, names[0].c_str()))
        return;
    float* sides[4] = {&left, &right, &top, &bottom};
    bool complete = true;
    for (int i = 0; i < 4; ++i)
    {
        // The flag only steers the message and does not stop the loop, so the sides that are given
        // still count. With L at 3 and T at 5 and the other two missing, the result is 3, 0, 5, 0
        // for left, right, top, bottom.
        complete = complete && has(element, names[i].c_str());
        *sides[i] = WidgetHelper::parseFloat(element, names[i].c_str());
    }
    // Reported after the loop, so this message appears once however many sides are missing.
    if (!complete)
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "ERROR: To use separate padding for each side, you must assign padding to every side\n");
}

// Each attribute is applied only when given, so anything not mentioned keeps the value the button
// already holds. The order matters where attributes overlap: the later, narrower one overrides the
// earlier, broader one.
void applyPushButton(Widget_PushButton* button, xmlNodePtr element)
{
    if (has(element, "texNormalName"))
        button->setTexture(WidgetHelper::parseTexture(element, "texNormalName"));
    if (has(element, "texHilightName"))
        button->setHilightTexture(WidgetHelper::parseTexture(element, "texHilightName"));
    if (!text(element, "font").empty())
        button->setFont(text(element, "font"));
    // "text" is a key that TextManager turns into the string to show, while "textNT" below is
    // shown as written. When both are given "textNT" wins, because it is applied second.
    if (!text(element, "text").empty())
        button->setText(TextManager::getString(text(element, "text")));
    if (!text(element, "textNT").empty())
        button->setText(text(element, "textNT"));
    if (has(element, "reactOnDown"))
        button->mReactOnDown = XML::parseBool(element, "reactOnDown");
    if (has(element, "angleDegrees"))
        button->setRotation(WidgetHelper::parseFloat(element, "angleDegrees"));
    // One attribute sets the highlight colour of both the button and its text.
    // "textHilightColorRGB" is read further down so that it can then replace the text part alone;
    // swapping the two would lose it.
    if (has(element, "hilightColorRGB"))
        button->mHilightColor = button->mTextHilightColor = WidgetHelper::parseColor(element, "hilightColorRGB");
    if (has(element, "textColorRGB"))
        button->mTextColor = WidgetHelper::parseColor(element, "textColorRGB");
    if (has(element, "textHilightColorRGB"))
        button->mTextHilightColor = WidgetHelper::parseColor(element, "textHilightColorRGB");
    if (has(element, "disabledColorRGB"))
        button->mDisabledColor = WidgetHelper::parseColor(element, "disabledColorRGB");
    if (has(element, "disabledTextColorRGB"))
        button->mDisabledTextColor = WidgetHelper::parseColor(element, "disabledTextColorRGB");

    // The relative attributes below are fractions of this size, so the button must have its final
    // size before this function runs. On a button of 200 by 50, "edgePaddingRelative" at 0.1 gives
    // a padding of 20 by 5.
    const Vector2 size = button->getSize();
    // An absolute padding takes precedence over a relative one; the relative attribute is read
    // only when the absolute one is missing. The same holds for the per-axis pairs and the text
    // offsets below.
    if (has(element, "edgePadding"))
    {
        const float padding = WidgetHelper::parseFloat(element, "edgePadding");
        button->mEdgePadding = Vector2(padding, padding);
        // mEdgePadding is written as a plain field, so the font has to be refitted by hand after
        // each change to it.
        button->_resizeFont();
    }
    else if (has(element, "edgePaddingRelative"))
    {
        const float fraction = WidgetHelper::parseFloat(element, "edgePaddingRelative");
        button->mEdgePadding = Vector2(fraction * size.x, fraction * size.y);
        button->_resizeFont();
    }
    // The per-axis attributes come after the ones for both axes and replace a single component.
    // With "edgePadding" at 8 and "edgePaddingH" at 12 the padding ends up as 12 across and 8
    // down.
    if (has(element, "edgePaddingH"))
    {
        button->mEdgePadding.x = WidgetHelper::parseFloat(element, "edgePaddingH");
        button->_resizeFont();
    }
    else if (has(element, "edgePaddingRelativeH"))
    {
        button->mEdgePadding.x = WidgetHelper::parseFloat(element, "edgePaddingRelativeH") * size.x;
        button->_resizeFont();
    }
    if (has(element, "edgePaddingV"))
    {
        button->mEdgePadding.y = WidgetHelper::parseFloat(element, "edgePaddingV");
        button->_resizeFont();
    }
    else if (has(element, "edgePaddingRelativeV"))
    {
        button->mEdgePadding.y = WidgetHelper::parseFloat(element, "edgePaddingRelativeV") * size.y;
        button->_resizeFont();
    }
    if (has(element, "textOffset"))
        button->mTextOffset = WidgetHelper::parsePair(element, "textOffset");
    else if (has(element, "textOffsetRelative"))
        button->mTextOffset = WidgetHelper::parsePair(element, "textOffsetRelative") * size;
    // The highlight offset is independent of "textOffset": when neither of its own attributes is
    // given it keeps its earlier value and does not follow the normal text offset set above.
    if (has(element, "textHilightOffset"))
        button->mTextHilightOffset = WidgetHelper::parsePair(element, "textHilightOffset");
    else if (has(element, "textHilightOffsetRelative"))
        button->mTextHilightOffset = WidgetHelper::parsePair(element, "textHilightOffsetRelative") * size;
}

// There are no presence tests here, so all three values are replaced on each call and nothing the
// button held for them before survives a missing attribute.
void applyTimedButton(Widget_TimedButton* button, xmlNodePtr element)
{
    button->setActiveTexture(WidgetHelper::parseTexture(element, "texActiveName"));
    button->setInactiveTexture(WidgetHelper::parseTexture(element, "texInactiveName"));
    button->mMaxTime = WidgetHelper::parseFloat(element, "maxTime");
}

// Follows the same rule as the push button: an attribute that is not given leaves the toggle's
// current value alone.
void applyToggle(Widget_Toggle* toggle, xmlNodePtr element)
{
    if (has(element, "font"))
        toggle->setFont(text(element, "font"));
    // Both captions are stored exactly as written in the layout; unlike the "text" of a button or
    // label they are not looked up through TextManager here.
    if (has(element, "textOn"))
        toggle->mTextOn = text(element, "textOn");
    if (has(element, "textOff"))
        toggle->mTextOff = text(element, "textOff");
    if (has(element, "texOnName"))
        toggle->setTextureOn(WidgetHelper::parseTexture(element, "texOnName"));
    if (has(element, "texOffName"))
        toggle->setTextureOff(WidgetHelper::parseTexture(element, "texOffName"));
    // The comparison ignores case, so "LeftRight" and "leftright" are the same. Any other value
    // that is present selects ALIGN_RIGHT, while a missing attribute keeps the current alignment.
    if (has(element, "align"))
        toggle->mAlign = lowerCased(text(element, "align")) == "leftright" ? Widget_Toggle::ALIGN_LEFT_RIGHT
                                                                           : Widget_Toggle::ALIGN_RIGHT;
    if (has(element, "interactionRectTopLeft"))
        toggle->setInteractionTopLeft(WidgetHelper::parsePair(element, "interactionRectTopLeft"));
    if (has(element, "interactionRectBottomRight"))
        toggle->setInteractionBottomRight(WidgetHelper::parsePair(element, "interactionRectBottomRight"));
    if (has(element, "textColorRGB"))
        toggle->mTextColor = WidgetHelper::parseColor(element, "textColorRGB");
    // A scale that reads as 0 is stored as 1, so the toggle never gets a text scale of 0 from the
    // layout.
    if (has(element, "textScale"))
    {
        const float scale = WidgetHelper::parseFloat(element, "textScale");
        toggle->mTextScale = scale == 0.0f ? 1.0f : scale;
    }
    if (has(element, "startOn"))
        toggle->mOn = XML::parseBool(element, "startOn");
    if (has(element, "resetDelay"))
        toggle->setResetDelay(WidgetHelper::parseFloat(element, "resetDelay"));
    if (has(element, "sound"))
        toggle->mSound = WidgetHelper::parseInt(element, "sound");
}

// Texts and fonts follow the push button's rules, with "textNT" applied after "text". Changes made
// directly to the alignment or scale fields are followed by _setTextTopLeft, because the text
// position has to be worked out again from them.
void applyLabel(Widget_Label* label, xmlNodePtr element)
{
    if (!text(element, "font").empty())
        label->setFont(text(element, "font"));
    if (!text(element, "text").empty())
        label->setText(TextManager::getString(text(element, "text")));
    if (!text(element, "textNT").empty())
        label->setText(text(element, "textNT"));
    if (has(element, "texBGName"))
        label->_setTexture(0, WidgetHelper::parseTexture(element, "texBGName"));
    if (!text(element, "valign").empty())
    {
        label->mVAlign = Widget_Label::stringToVAlign(text(element, "valign"));
        label->_setTextTopLeft();
    }
    if (!text(element, "halign").empty())
    {
        label->mHAlign = Widget_Label::stringToHAlign(text(element, "halign"));
        label->_setTextTopLeft();
    }
    // "textPadding" is the base for all four sides and the later lines override it from broad to
    // narrow. With "textPadding" at 4, "paddingV" at 2 and "paddingT" at 6 the sides become left
    // 4, right 4, top 6, bottom 2. Moving "paddingV" below "paddingT" would wipe out the top
    // value.
    const float padding = WidgetHelper::parseFloat(element, "textPadding");
    float left = padding, right = padding, top = padding, bottom = padding;
    if (has(element, "paddingV"))
        top = bottom = WidgetHelper::parseFloat(element, "paddingV");
    if (has(element, "paddingL"))
        left = WidgetHelper::parseFloat(element, "paddingL");
    if (has(element, "paddingR"))
        right = WidgetHelper::parseFloat(element, "paddingR");
    if (has(element, "paddingT"))
        top = WidgetHelper::parseFloat(element, "paddingT");
    if (has(element, "paddingB"))
        bottom = WidgetHelper::parseFloat(element, "paddingB");
    // "paddingH" is decided last and takes both horizontal sides, so it overrides "paddingL" and
    // "paddingR" as well as "textPadding". Top and bottom still come from the values collected
    // above.
    if (has(element, "paddingH"))
    {
        const float horizontal = WidgetHelper::parseFloat(element, "paddingH");
        label->setPadding(horizontal, horizontal, top, bottom);
    }
    else if (has(element, "textPadding") || has(element, "paddingV") || has(element, "paddingL")
             || has(element, "paddingR") || has(element, "paddingT") || has(element, "paddingB"))
        label->setPadding(left, right, top, bottom);
    if (has(element, "angleDegrees"))
        label->setRotation(WidgetHelper::parseFloat(element, "angleDegrees"));
    if (has(element, "bgBlendColorRGBA"))
        label->mBackgroundColor = WidgetHelper::parseColorRGBA(element, "bgBlendColorRGBA");
    // "tileForceAspect" and "tileOffset" take effect only together with "numTiles"; on their own
    // they are not read.
    if (has(element, "numTiles"))
    {
        const Vector2 tiles = WidgetHelper::parsePair(element, "numTiles");
        if (has(element, "tileForceAspect"))
            label->setTile(tiles, WidgetHelper::parseAspect(element, "tileForceAspect"));
        else
            label->setTile(tiles);
        if (has(element, "tileOffset"))
            label->setTileOffset(WidgetHelper::parsePair(element, "tileOffset"));
    }
    if (has(element, "textColorRGB"))
        label->mTextColor = WidgetHelper::parseColor(element, "textColorRGB");
    // Read without a presence test, since 0 stands for "not given" here: a label without
    // "textScale", or with it at 0, keeps its current scale.
    const float scale = WidgetHelper::parseFloat(element, "textScale");
    if (scale != 0.0f)
    {
        // Both scale fields receive the same value so they agree before the text position is
        // worked out again.
        label->mTextScale = label->mFittedTextScale = scale;
        label->_setTextTopLeft();
    }
}

void applyProgressBar(Widget_ProgressBar* bar, xmlNodePtr element)
{
    // Textures are numbered from 0 without gaps, and the number is also the slot passed to
    // _setTexture. The first missing name ends the loop: with texName0, texName1 and texName3 only
    // slots 0 and 1 are set.
    for (int index = 0;; ++index)
    {
        const std::string name = "texName" + std::to_string(index);
        if (!has(element, name.c_str()))
            break;
        bar->_setTexture(index, WidgetHelper::parseTexture(element, name.c_str()));
    }
    // These may stay uninitialised because separatePaddings writes all four on each path. The
    // bar's padding is therefore always replaced, by zeros when no "fillPadding" attribute is
    // given.
    float left, right, top, bottom;
    separatePaddings(element, "fillPadding", left, right, top, bottom);
    bar->setPadding(left, right, top, bottom);
    // The match is exact and case-sensitive, unlike the toggle's "align". A missing or unknown
    // mode selects FM_CLAMP, so an earlier fill mode is not kept.
    const std::string mode = text(element, "fillMode");
    if (mode == "stretch")
        bar->mFillMode = Widget_ProgressBar::FM_STRETCH;
    else if (mode == "repeat")
        bar->mFillMode = Widget_ProgressBar::FM_REPEAT;
    else
        bar->mFillMode = Widget_ProgressBar::FM_CLAMP;
    // A missing attribute resets the step to 0.1 instead of leaving the current value.
    bar->mRepeatStep = has(element, "repeatStep") ? WidgetHelper::parseFloat(element, "repeatStep") : 0.1f;
}

// Mixes two rules. Background texture, font, direction, padding and text colour are set on each
// call, falling back to a default where one is coded, while speed, background blend and text scale
// can keep what the box already has.
void applyMovingTextBox(Widget_MovingTextBox* box, xmlNodePtr element)
{
    box->_setTexture(0, WidgetHelper::parseTexture(element, "texBGName"));
    const std::string font = text(element, "font");
    // A box always gets a font from here; a missing or empty attribute selects the one named
    // "normal".
    box->setFont(font.empty() ? "normal" : font);
    box->mMovementDirection = Widget_MovingTextBox::stringToMovementDirection(text(element, "textMoveDirection"));
    float left, right, top, bottom;
    separatePaddings(element, "textPadding", left, right, top, bottom);
    box->setPadding(left, right, top, bottom);
    const float speed = WidgetHelper::parseFloat(element, "speed");
    if (static_cast<int>(speed) != 0)
        box->mSpeed = speed;
    // Without the attribute the text becomes black, even if the box had another colour before. The
    // background blend below is left alone in the same case.
    box->mTextColor = has(element, "textColorRGB") ? WidgetHelper::parseColor(element, "textColorRGB") : Color::Black;
    if (has(element, "bgBlendColorRGB"))
        box->mBGColorBlend = WidgetHelper::parseColor(element, "bgBlendColorRGB");
    const float scale = WidgetHelper::parseFloat(element, "textScale");
    if (scale != 0.0f)
        box->mTextScale = scale;
}

// The texture and the four paddings are set on each call, while "uv_scale" and "warp_uv" change
// the wheel only when given. The padding has no shorthand for all sides and does not go through
// separatePaddings, so each side is read independently of the others.
void applySlideWheel(Widget_SlideWheel* wheel, xmlNodePtr element)
{
    wheel->mTexture = WidgetHelper::parseTexture(element, "texName");
    if (has(element, "uv_scale"))
        wheel->mUVScale = WidgetHelper::parsePair(element, "uv_scale");
    if (has(element, "warp_uv"))
        wheel->mWarpUV = XML::parseBool(element, "warp_uv");
    wheel->setPadding(WidgetHelper::parseFloat(element, "paddingL"), WidgetHelper::parseFloat(element, "paddingR"),
                      WidgetHelper::parseFloat(element, "paddingT"), WidgetHelper::parseFloat(element, "paddingB"));
}

// Both limits keep their current values unless the layout names them. Note that the attribute
// "tapDistance" fills the field called mTapThreshold.
void applyCanvas(Widget_Canvas* canvas, xmlNodePtr element)
{
    if (has(element, "tapDuration"))
        canvas->mTapDuration = WidgetHelper::parseFloat(element, "tapDuration");
    if (has(element, "tapDistance"))
        canvas->mTapThreshold = WidgetHelper::parseFloat(element, "tapDistance");
}

void applyAnimation(Widget_Animation* animation, xmlNodePtr element)
{
    if (has(element, "idleAnimationGroup"))
        animation->setIdleAnimationOrGroup(text(element, "idleAnimationGroup"));
    if (has(element, "tappedAnimationGroup"))
        animation->setTappedAnimationOrGroup(text(element, "tappedAnimationGroup"));
    // An actor is loaded only when both the skeleton and the animation file are named; either one
    // alone does nothing. The scene and the two load lists are passed on as read, without a check
    // of their own.
    if (has(element, "skeleton") && has(element, "animationFile"))
        animation->loadSkeletonActor(text(element, "skeleton"), text(element, "animationFile"), text(element, "scene"),
                                     text(element, "scenesToLoad"), text(element, "groupsToLoad"));
}

} // namespace

// Hands back a plain pointer from new and keeps no copy, so the caller takes charge of the object.
// The result can be null and must be tested before use. A new kind needs a case here, one in
// _copyPrototype to be usable with prototypes, and one in _applyKindAttributes if it has
// attributes of its own.
Widget* WidgetHelper::createWidget(WidgetType type, int id, Vector2 pos, Vector2 size)
{
    switch (type)
    {
    case WT_SLIDER:
        return new Widget_Slider(id, pos, size);
    case WT_SCROLLABLE_SET:
        return new Widget_ScrollableSet(id, pos, size);
    case WT_SCROLLABLE_GROUP:
        return new Widget_ScrollableGroup(id, pos, size);
    case WT_SCROLLABLE_CAMERA:
        return new Widget_ScrollableCamera(id, pos, size);
    case WT_ICON_LIST:
        return new Widget_IconList(id, pos, size);
    case WT_COLOR_PICKER:
        return new Widget_ColorPicker(id, pos, size);
    case WT_PUSH_BUTTON:
        return new Widget_PushButton(id, pos, size);
    case WT_TIMED_BUTTON:
        return new Widget_TimedButton(id, pos, size);
    case WT_TOGGLE:
        return new Widget_Toggle(id, pos, size);
    case WT_LABEL:
        return new Widget_Label(id, pos, size);
    case WT_PROGRESS_BAR:
        return new Widget_ProgressBar(id, pos, size);
    case WT_GROUP:
        return new Widget_Group(id, pos, size);
    case WT_SCORE_COUNTER:
        return new Widget_ScoreCounter(id, pos, size);
    case WT_MOVING_TEXT_BOX:
        return new Widget_MovingTextBox(id, pos, size);
    case WT_CANVAS:
        return new Widget_Canvas(id, pos, size);
    case WT_FINGER_CATCHER:
        return new Widget_FingerCatcher(id, pos, size);
    case WT_CLASSIC_CONTROLS:
        return new Widget_ClassicControls(id, pos, size);
    case WT_SLIDEWHEEL:
        return new Widget_SlideWheel(id, pos, size);
    case WT_SPINNER:
        return new Widget_Spinner(id, pos, size);
    case WT_ANIMATION:
        return new Widget_Animation(id, pos, size);
    default:
        // Kinds without a class in this engine build nothing.
        return nullptr;
    }
}

// Returns true only when the assignment was made; on false the widget is unchanged. Both pointers
// are dereferenced at once, so neither may be null.
bool WidgetHelper::_copyPrototype(Widget* widget, Widget* prototype)
{
    // This test is what makes the casts in copyKind valid: the switch below looks at the widget's
    // type alone and relies on the prototype having the same one.
    if (widget->getWidgetType() != prototype->getWidgetType())
    {
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "Error! widget and its prototype are different types: %d is %d, prototype is %d\n",
                       widget->getWidgetNameAsInt(), static_cast<int>(widget->getWidgetType()),
                       static_cast<int>(prototype->getWidgetType()));
        return false;
    }
    // The type value is the only link to the concrete class, so each case must name the same class
    // that createWidget builds for that kind. A mismatch would compile and then cast to the wrong
    // type.
    switch (widget->getWidgetType())
    {
    case WT_SLIDER:
        copyKind<Widget_Slider>(widget, prototype);
        return true;
    case WT_SCROLLABLE_SET:
        copyKind<Widget_ScrollableSet>(widget, prototype);
        return true;
    case WT_SCROLLABLE_GROUP:
        copyKind<Widget_ScrollableGroup>(widget, prototype);
        return true;
    case WT_SCROLLABLE_CAMERA:
        copyKind<Widget_ScrollableCamera>(widget, prototype);
        return true;
    case WT_ICON_LIST:
        copyKind<Widget_IconList>(widget, prototype);
        return true;
    case WT_COLOR_PICKER:
        copyKind<Widget_ColorPicker>(widget, prototype);
        return true;
    case WT_PUSH_BUTTON:
        copyKind<Widget_PushButton>(widget, prototype);
        return true;
    case WT_TIMED_BUTTON:
        copyKind<Widget_TimedButton>(widget, prototype);
        return true;
    case WT_TOGGLE:
        copyKind<Widget_Toggle>(widget, prototype);
        return true;
    case WT_LABEL:
        copyKind<Widget_Label>(widget, prototype);
        return true;
    case WT_PROGRESS_BAR:
        copyKind<Widget_ProgressBar>(widget, prototype);
        return true;
    case WT_GROUP:
        copyKind<Widget_Group>(widget, prototype);
        return true;
    case WT_SCORE_COUNTER:
        copyKind<Widget_ScoreCounter>(widget, prototype);
        return true;
    case WT_MOVING_TEXT_BOX:
        copyKind<Widget_MovingTextBox>(widget, prototype);
        return true;
    case WT_CANVAS:
        copyKind<Widget_Canvas>(widget, prototype);
        return true;
    case WT_FINGER_CATCHER:
        copyKind<Widget_FingerCatcher>(widget, prototype);
        return true;
    case WT_CLASSIC_CONTROLS:
        copyKind<Widget_ClassicControls>(widget, prototype);
        return true;
    case WT_SLIDEWHEEL:
        copyKind<Widget_SlideWheel>(widget, prototype);
        return true;
    case WT_SPINNER:
        copyKind<Widget_Spinner>(widget, prototype);
        return true;
    case WT_ANIMATION:
        copyKind<Widget_Animation>(widget, prototype);
        return true;
    // Two widgets of the same unlisted kind end here: nothing is copied and, unlike with differing
    // types, no message is logged.
    default:
        return false;
    }
}

// Picks the attribute reader by the widget's type value, and the casts rely on that value matching
// the real class. Exactly one case runs, so a kind gets no attributes from a related one: a timed
// button, for example, is not passed through applyPushButton.
void WidgetHelper::_applyKindAttributes(Widget* widget, xmlNodePtr element)
{
    switch (widget->getWidgetType())
    {
    case WT_SLIDER:
        applySliderAttributes(static_cast<Widget_Slider*>(widget), element);
        break;
    case WT_ICON_LIST:
        applyIconListAttributes(static_cast<Widget_IconList*>(widget), element);
        break;
    case WT_COLOR_PICKER:
        applyColorPickerAttributes(static_cast<Widget_ColorPicker*>(widget), element);
        break;
    case WT_PUSH_BUTTON:
        applyPushButton(static_cast<Widget_PushButton*>(widget), element);
        break;
    case WT_TIMED_BUTTON:
        applyTimedButton(static_cast<Widget_TimedButton*>(widget), element);
        break;
    case WT_TOGGLE:
        applyToggle(static_cast<Widget_Toggle*>(widget), element);
        break;
    case WT_LABEL:
        applyLabel(static_cast<Widget_Label*>(widget), element);
        break;
    case WT_PROGRESS_BAR:
        applyProgressBar(static_cast<Widget_ProgressBar*>(widget), element);
        break;
    case WT_MOVING_TEXT_BOX:
        applyMovingTextBox(static_cast<Widget_MovingTextBox*>(widget), element);
        break;
    case WT_SLIDEWHEEL:
        applySlideWheel(static_cast<Widget_SlideWheel*>(widget), element);
        break;
    // The spinner has a single attribute, handled in place. It is set without a presence test, so
    // the texture is replaced on each call.
    case WT_SPINNER:
        static_cast<Widget_Spinner*>(widget)->setTexture(WidgetHelper::parseTexture(element, "texName"));
        break;
    case WT_CANVAS:
        applyCanvas(static_cast<Widget_Canvas*>(widget), element);
        break;
    case WT_ANIMATION:
        applyAnimation(static_cast<Widget_Animation*>(widget), element);
        break;
    // Not an error: the scrollable set, group and camera, the plain group, the score counter, the
    // finger catcher and the classic controls can be built and copied above but have no attributes
    // read here.
    default:
        break;
    }
}

} // namespace Orvel
