/*
 * Carries the XML attributes of three widget kinds over to the widgets' fields and setters. The
 * slider function touches only what the element names, so values from a prototype or an earlier
 * layout survive. The icon list and colour picker functions write their values in any case, so
 * absent attributes arrive as the parsers' defaults: -1 from parseInt, 0 from parseFloat. Sizes
 * come in millimetres or as screen coordinates with an optional aspect ratio, the millimetre form
 * being preferred.
 */
#include "SliderListPickerLayouts.h"

#include <string>

#include "Widgets/WidgetHelper.h"
#include "Widgets/Widget_ColorPicker.h"
#include "Widgets/Widget_IconList.h"
#include "Widgets/Widget_Slider.h"
#include "IO/XMLReader.h"
#include "Math/ScreenCoord.h"
#include "WidgetFrameMath.h"

namespace Orvel
{

namespace
{

bool has(xmlNodePtr element, const char* name)
{
    return XML::hasAttribute(element, name);
}

// A size from "<millimetres>" or else "<screen>" with "<aspect>" (height = width / ratio).
Vector2 sizeFromAttributes(xmlNodePtr element, const char* millimetres, const char* screen, const char* aspect)
{
    // Millimetres win outright: the screen size and the aspect are not looked at when they are
    // given.
    if (has(element, millimetres))
        return WidgetHelper::parseMillimetres(element, millimetres);
    Vector2 size = WidgetHelper::parseScreenCoord(element, screen);
    if (has(element, aspect))
    {
        const float ratio = WidgetHelper::parseAspect(element, aspect);
        // The ratio is width over height, so a width of 100 with "2:1" gives a height of 50.
        // parseAspect returns 0 for text without a number, and the parsed height then stands.
        if (ratio != 0.0f)
            size.y = size.x / ratio;
    }
    return size;
}

} // namespace

void applySliderAttributes(Widget_Slider* slider, xmlNodePtr element)
{
    if (has(element, "texBGName"))
        slider->mTrackTexture = WidgetHelper::parseTexture(element, "texBGName");
    if (has(element, "texHandleName"))
        slider->mHandleTexture = WidgetHelper::parseTexture(element, "texHandleName");
    if (has(element, "texStepName"))
    {
        slider->mStepTexture = WidgetHelper::parseTexture(element, "texStepName");
        // Naming a step texture also turns the steps on; no attribute read here turns them off
        // again.
        slider->mShowSteps = true;
    }
    if (has(element, "texLineName"))
        slider->mLineTexture = WidgetHelper::parseTexture(element, "texLineName");
    // Without the check an absent attribute would replace the current limit with parseFloat's 0.
    if (has(element, "minSlideVal"))
        slider->mMinValue = WidgetHelper::parseFloat(element, "minSlideVal");
    if (has(element, "maxSlideVal"))
        slider->mMaxValue = WidgetHelper::parseFloat(element, "maxSlideVal");
    if (has(element, "slideStep"))
        slider->mResolution = WidgetHelper::parseFloat(element, "slideStep");
    if (has(element, "handleSizeMM") || has(element, "handleSize"))
        slider->setHandleSize(sizeFromAttributes(element, "handleSizeMM", "handleSize", "forceHandleAspect"));
    if (has(element, "stepSizeMM") || has(element, "stepSize"))
        slider->setStepSize(sizeFromAttributes(element, "stepSizeMM", "stepSize", "forceStepAspect"));
    // The layout gives degrees and the field holds radians: 90 becomes about 1.5708.
    if (has(element, "handleAngle"))
        slider->mHandleAngle = WidgetHelper::parseFloat(element, "handleAngle") * 0.017453292f;
}

void applyIconListAttributes(Widget_IconList* list, xmlNodePtr element)
{
    Vector2 iconSize = WidgetHelper::parseMillimetres(element, "iconSizeMM");
    // A zero size stands for "not given", so "0 0" in millimetres also falls through to iconSize.
    if (iconSize == Vector2::Zero)
    {
        iconSize = WidgetHelper::parseScreenCoord(element, "iconSize");
        if (has(element, "forceIconAspect"))
        {
            const float ratio = WidgetHelper::parseAspect(element, "forceIconAspect");
            if (ratio != 0.0f)
                iconSize.y = iconSize.x / ratio;
        }
    }
    const int perRow = WidgetHelper::parseInt(element, "iconsPerRow");
    float height = -1.0f;
    const int heightMillimetres = WidgetHelper::parseInt(element, "listHeightMM");
    // parseInt answers -1 for an absent attribute, so a listHeightMM of 0 counts as given.
    // Otherwise listHeight is a fraction of the screen height: 0.5 on a screen 960 high gives 480.
    if (heightMillimetres >= 0)
        height = static_cast<float>(heightMillimetres) * ScreenCoord::sRealScreenConvert.y;
    else
        height = WidgetHelper::parseFloat(element, "listHeight") * ScreenCoord::sScreenSize.y;

    // The loader placed the widget by its element size; place it by the icon size instead. The
    // difference of the two placements carries over any parent the element names.
    const Vector2 byElementSize = WidgetHelper::_parsePositionToScreen(element, nullptr, list->getBaseSize());
    const Vector2 byIconSize = WidgetHelper::_parsePositionToScreen(element, nullptr, iconSize);
    // With no parent passed in, the two placements differ only through justifyWidget, as "pos"
    // cancels out. With a justify of 0, a base width of 300 and an icon width of 100, x moves by
    // 50 - 150 = -100, which keeps the left edge where it was.
    list->setLocalPosition2D(list->getLocalPosition2D() + (byIconSize - byElementSize));

    const int edgePadding = WidgetHelper::parseInt(element, "edgePadding");
    const int iconPadding = WidgetHelper::parseInt(element, "iconPadding");
    list->setIconListSizes(iconSize, perRow, WidgetFrame::truncOr(height, 0), edgePadding, iconPadding);
    list->_setTexture(0, WidgetHelper::parseTexture(element, "texBGName"));
    list->_setTexture(1, WidgetHelper::parseTexture(element, "texScrollBarName"));
    list->_setTexture(2, WidgetHelper::parseTexture(element, "texIconHilightName"));
    // Icons must be numbered from icon0 without gaps: the first name that yields no texture ends
    // the list, so a missing icon2 hides icon3.
    for (int index = 0;; ++index)
    {
        const std::string name = "icon" + std::to_string(index);
        SharedPtr<Texture> texture = WidgetHelper::parseTexture(element, name.c_str());
        if (!texture)
            break;
        list->addIcon(texture, index);
    }
}

void applyColorPickerAttributes(Widget_ColorPicker* picker, xmlNodePtr element)
{
    // _setupColorSwatches runs after each of the four assignments, so the earlier runs still see
    // the old values of the later fields.
    picker->mColumns = WidgetHelper::parseInt(element, "columnCount");
    picker->_setupColorSwatches();
    picker->mRows = WidgetHelper::parseInt(element, "rowCount");
    picker->_setupColorSwatches();
    picker->mEdgeAmount = WidgetHelper::parseFloat(element, "edgeAmount");
    picker->_setupColorSwatches();
    // Read as a float and truncated, so "3.7" gives 3 and an absent attribute gives 0, not the -1
    // that parseInt would give.
    picker->mEdgePadding = WidgetFrame::truncOr(WidgetHelper::parseFloat(element, "edgePadding"), 0);
    picker->_setupColorSwatches();
    picker->_setTexture(0, WidgetHelper::parseTexture(element, "texBGName"));
    picker->_setTexture(1, WidgetHelper::parseTexture(element, "texSwatchName"));
    picker->_setTexture(2, WidgetHelper::parseTexture(element, "texSwatchHilightName"));
    picker->mFireOnUp = XML::parseBool(element, "fireOnUp");
}

} // namespace Orvel
