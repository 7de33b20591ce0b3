/*
 * Shows a text on a tinted box with a triangular pointer and shifts the box sideways to fit the
 * screen. Changing the text or the target ends in _updatePosition, which places the box from
 * arrowPosition and may move the pointer in turn. Drawing uses the stored positions, so a new
 * offset needs another setArrowPosition, and a new padding or direction moves the box only at the
 * next setText or setArrowPosition.
 */
#include "Widgets/Widget_ToolTip.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"

namespace Dadez
{

Widget_ToolTip::Widget_ToolTip(int id, const std::string& text, Orvel::Color boxColor)
    : Orvel::Widget_Label(id, Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(0.0f, 0.0f))
    , boxTexture(Orvel::TextureManager::getManager()->getTexture(kBoxTexture, Orvel::SharedPtr<Orvel::Callback>(),
                                                                 Orvel::PP_TRY_PLATFORM_VARIANTS, false))
    , color(boxColor)
{
    // The text is white on the dark box: the label's default black ink would vanish into it.
    mTextColor = Orvel::Color::White;
    // The font comes before the text because setText measures with mFont; without a font the text
    // counts as zero wide and high.
    setFont(kFont);
    reloadFont();
    setText(text);
}

void Widget_ToolTip::setText(const std::string& text)
{
    Orvel::Vector2 measured(0.0f, 0.0f);
    if (mFont != nullptr)
        measured = mFont->measureString(text, 1.0f);
    // A text measured at 200 by 20 with mTextScale 0.5 gets a base size of 100 by 10. At world
    // scale 1 and the default margin the box is then 116 by 15.
    Orvel::Widget_Label::setBaseSize(measured * mTextScale);
    Orvel::Widget_Label::setText(text);
    _updatePosition();
}

void Widget_ToolTip::setArrowPosition(const Orvel::Vector2& target)
{
    // Starts afresh from the target, dropping any sideways shift _updatePosition made before;
    // setText carries on from the shifted point. With the default sizes a target of (100, 300)
    // gives (100, 290).
    arrowPosition = Orvel::Vector2(target.x + toolTipOffset.x, target.y - arrowSize.y + toolTipOffset.y);
    _updatePosition();
}

Orvel::Vector2 Widget_ToolTip::boxSize() const
{
    const Orvel::Vector2 scale = getWorldScale2D();
    // The world scale applies to the text size only; the margin is added unscaled.
    return Orvel::Vector2(getBaseSize().x * scale.x + boxMargin.x, getBaseSize().y * scale.y + boxMargin.y);
}

void Widget_ToolTip::_updatePosition()
{
    const Orvel::Vector2 scale = getWorldScale2D();
    const Orvel::Vector2 box = boxSize();
    const float halfHeight = box.y * 0.5f;
    // Puts the box edge on the pointer's base. With arrowPosition.y = 290, a height of 15 and the
    // default offset, the centre is at 272.5 and the lower edge at 280, where draw starts the
    // triangle.
    Orvel::Vector2 centre(arrowPosition.x + arrowBaseOffset.x,
                          pointUp ? arrowPosition.y + halfHeight + arrowBaseOffset.y
                                  : arrowPosition.y - halfHeight + arrowBaseOffset.y);
    const float left = arrowPadding;
    const float right = Orvel::ScreenCoord::sScreenSize.x - arrowPadding;
    float width = box.x;
    // A box wider than the band is centred in it, and `width` becomes the band's width for the
    // pointer limits below. Otherwise it is shifted: on a 1024 wide screen the band ends at 1014,
    // so a 116 wide box centred at 1000 moves to 956. Only x is limited.
    if (width > right - left)
    {
        centre.x = (left + right) * 0.5f;
        Orvel::Widget_Label::setBaseSize(Orvel::Vector2(right - left, getBaseSize().y * scale.y));
        width = right - left;
    }
    else if (centre.x + width * 0.5f > right)
        centre.x = right - width * 0.5f;
    else if (centre.x - width * 0.5f < left)
        centre.x = left + width * 0.5f;

    const float halfPointer = arrowSize.x * 0.5f;
    const float boxRight = centre.x + width * 0.5f;
    const float boxLeft = centre.x - width * 0.5f;
    // Continuing that example, the box ends at 1014 and a pointer at 1000 moves to 1014 - 5 - 10 =
    // 999.
    if (arrowPosition.x + halfPointer > boxRight - arrowPadding)
        arrowPosition.x = boxRight - halfPointer - arrowPadding;
    // Tested second, so in a box too narrow for both limits the left one wins.
    if (arrowPosition.x - halfPointer < boxLeft + arrowPadding)
        arrowPosition.x = boxLeft + halfPointer + arrowPadding;
    setLocalPosition2D(centre);
}

bool Widget_ToolTip::update(float dt, WidgetActionRet& ret)
{
    Orvel::Widget_Label::update(dt, ret);
    // The label's own result is dropped; the tooltip answers false whatever the label reports.
    return false;
}

void Widget_ToolTip::draw(Orvel::SpriteBatch* batch)
{
    if (batch == nullptr || !isVisible())
        return;
    // The box and its pointer on the widget's layer, the text on the layer above: a layered batch
    // would otherwise be free to lay the box over the text.
    const int layer = mLayer;
    const Orvel::Color faded = _faded(color);
    const Orvel::Vector2 box = boxSize();
    batch->drawQuad(layer, boxTexture, getWorldPosition2D(), 0.0f, box, faded);
    const float x = arrowPosition.x + arrowBaseOffset.x;
    const float y = arrowPosition.y + arrowBaseOffset.y;
    // y grows downwards, so pointUp subtracts. With the base at 280 and the default size, the tip
    // lies at 290, or at 270 with pointUp.
    const float tipY = pointUp ? y - arrowSize.y : y + arrowSize.y;
    const Orvel::Vector2 corners[3]
        = {Orvel::Vector2(x - arrowSize.x, y), Orvel::Vector2(x + arrowSize.x, y), Orvel::Vector2(x, tipY)};
    const Orvel::Vector2 uvs[3] = {Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(1.0f, 0.0f), Orvel::Vector2(0.5f, 1.0f)};
    const Orvel::Color colours[3] = {faded, faded, faded};
    batch->drawVerts(layer, boxTexture, 3, true, corners, uvs, colours);
    // Raised only for the label's draw. Without the reset afterwards the widget would climb one
    // layer with every frame.
    mLayer = layer + 1;
    Orvel::Widget_Label::draw(batch);
    mLayer = layer;
}

} // namespace Dadez
