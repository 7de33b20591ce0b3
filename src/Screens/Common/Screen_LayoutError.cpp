/*
 * Shows one centred text label holding the reason a layout could not be read. The label is built
 * in code from the property list, so nothing appears until loadPropertyList has run; after that,
 * update and draw only pass through to the widgets.
 */
#include "Screens/Common/Screen_LayoutError.h"

#include "Math/ScreenCoord.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{
constexpr int kMessageLabel = 1;
constexpr float kTextHeight = 0.035f;
} // namespace

Screen_LayoutError::Screen_LayoutError()
    : QelmScreen(kScreenId)
{
}

void Screen_LayoutError::loadPropertyList(const Orvel::PropertyList& parameters)
{
    // Without the message key a fixed sentence is used, so the label still has text.
    const Orvel::Property* message = parameters.getValueForKey(kMessageProperty);
    mMessage = message != nullptr ? message->asString() : std::string("This screen cannot be shown.");
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // Centre and size are fractions of the screen: on 1000 by 500 points the label sits at (500,
    // 250) and measures 900 by 300.
    auto* label = new Orvel::Widget_Label(kMessageLabel, Orvel::Vector2(0.5f * screen.x, 0.5f * screen.y),
                                          Orvel::Vector2(0.9f * screen.x, 0.6f * screen.y),
                                          Orvel::SharedPtr<Orvel::Texture>(), mMessage, "normal", kTextHeight,
                                          Orvel::Widget_Label::VA_CENTER, Orvel::Widget_Label::HA_CENTER);
    label->mTextColor = Orvel::Color::White;
    label->mBackgroundColor = Orvel::Color(0, 0, 0, 160);
    mWidgetMgr->addWidget(label, 0);
}

void Screen_LayoutError::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_LayoutError::draw(int layer)
{
    drawWidgetsStandard(layer);
}

} // namespace Dadez
