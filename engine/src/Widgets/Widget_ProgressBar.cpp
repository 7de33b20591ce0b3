/*
 * Draws a bar whose fill covers the share mValue, from 0 to 1, of the padded inner area and grows
 * from its left edge. updateValue stores the clamped value together with the shift that keeps this
 * edge in place; draw combines both through getFillCentre and getFillSize, and update reports the
 * latest value once. Padding and size have to be settled before updateValue, since the shift is
 * stored and not worked out again when drawing.
 */
#include "Widgets/Widget_ProgressBar.h"

#include <algorithm>
#include <cctype>

#include "Widgets/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel
{

Widget_ProgressBar::FillMode Widget_ProgressBar::stringToFillMode(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "clamp")
        return FM_CLAMP;
    if (lower == "repeat")
        return FM_REPEAT;
    return FM_STRETCH;
}

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_PROGRESS_BAR, position, size, WO_PORTRAIT_UP, 1)
{
}

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 position, Vector2 size, SharedPtr<Texture> background,
                                       SharedPtr<Texture> fill, float padding, FillMode mode)
    : Widget(id, WT_PROGRESS_BAR, position, size, WO_PORTRAIT_UP, 1)
{
    _setTexture(0, background);
    _setTexture(1, fill);
    const Vector2 scale = getWorldScale2D();
    // The padding is the share lost on the whole axis, both sides together: 0.1 at a scale of 1
    // leaves 0.9.
    mFillArea = Vector2(1.0f - padding * scale.x, 1.0f - padding * scale.y);
    mFillMode = mode;
}

void Widget_ProgressBar::setPadding(float left, float right, float top, float bottom)
{
    // The free space in fractions of the size, written so that a zero size gives no division. The
    // fill area's centre moves by half the difference of the opposite paddings, so that the fill
    // stays between them when they differ.
    const Vector2 size = getSize();
    mFillArea = Vector2(1.0f - (left + right), 1.0f - (top + bottom));
    // Width 200 with left 0.1 and right 0.3 leaves 0.6 and moves the centre by -20, so a full bar
    // runs from -80 to 40 around the widget's centre.
    mPaddingOffset = Vector2(size.x * (left - right) * 0.5f, size.y * (top - bottom) * 0.5f);
}

void Widget_ProgressBar::updateValue(float value)
{
    mValue = std::clamp(value, 0.0f, 1.0f);
    const float width = getSize().x;
    // Half the missing width, to the left: width 200, area 0.9 and value 0.5 give (90 - 180) / 2 =
    // -45. The fill then spans -90 to 0, with its left edge where a full bar has it.
    mFillOffset.x = (width * mFillArea.x * mValue - width * mFillArea.x) * 0.5f;
    mValueChanged = true;
}

Vector2 Widget_ProgressBar::getFillCentre() const
{
    return getWorldPosition2D() + mFillOffset + mPaddingOffset;
}

Vector2 Widget_ProgressBar::getFillSize() const
{
    const Vector2 size = getSize();
    return Vector2(size.x * mValue * mFillArea.x, size.y * mFillArea.y);
}

bool Widget_ProgressBar::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    if (!mValueChanged)
        return false;
    // Several updateValue calls between two updates collapse into one report.
    mValueChanged = false;
    ret.valFloat1 = mValue;
    return true;
}

void Widget_ProgressBar::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    if (const Property* value = properties.getValueForKey("RepeatStep"))
        mRepeatStep = value->asFloat();
    if (const Property* value = properties.getValueForKey("FillMode"))
        mFillMode = stringToFillMode(value->asString());
    if (const Property* value = properties.getValueForKey("Color"))
        mBarColor = value->asColor();
}

void Widget_ProgressBar::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 size = getSize();
    const Vector2 world = getWorldPosition2D();
    if (const SharedPtr<Texture> background = _getTexture(0))
        batch->drawQuad(mLayer, background, world + mDrawOffset, angle, size, usedTextureRect(*background), mBarColor,
                        VCBM_MODULATE);
    if (const SharedPtr<Texture> fill = _getTexture(1))
    {
        Rect rect = usedTextureRect(*fill);
        // Repeating sizes the source rectangle by the number of steps, so value 0.5 with step 0.1
        // spans five texture widths. Clamping cuts it in proportion to the fill, so 0.5 shows the
        // left half undistorted; stretching squeezes the whole picture into the fill.
        if (mFillMode == FM_REPEAT)
            rect.size.x *= mRepeatStep > 0.0f ? mValue / mRepeatStep : 1.0f;
        else if (mFillMode == FM_CLAMP)
            rect.size.x *= mValue;
        batch->drawQuad(mLayer + 1, fill, getFillCentre(), angle, getFillSize(), rect, mBarColor, VCBM_MODULATE);
    }
    Widget::draw(batch);
}

} // namespace Orvel
