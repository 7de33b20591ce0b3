// The story pages' fit to the view: the layout places the title, the character and the play button
// for a portrait view; in a short (landscape) view the title would cover the character's face, so
// the page restacks them (StoryPageFit).
#include <cmath>

#include "Math/ScreenCoord.h"
#include "Screens/Menus/MainMenu/StoryPageFit.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

namespace
{
StoryPageFit::Span spanOf(const Orvel::Widget& widget)
{
    const float middle = widget.getWorldPosition2D().y;
    const float half = 0.5f * std::fabs(widget.getSize().y);
    return {middle - half, middle + half};
}

// The menu characters are drawn at the view's diagonal over the design diagonal (as the animation
// widget scales them).
float characterScale()
{
    const float design = Orvel::ScreenCoord::sDesignRes.length();
    return design > 0.0f ? Orvel::ScreenCoord::sScreenSize.length() / design : 1.0f;
}

void moveDown(Orvel::Widget* widget, float dy)
{
    if (widget != nullptr && dy != 0.0f)
        widget->setLocalPosition2D(widget->getLocalPosition2D() + Orvel::Vector2(0.0f, dy));
}
} // namespace

void Screen_MainMenu_v2::_fitStoryPageToView(int page)
{
    const int index = page - 1000;
    Orvel::Widget* title = mWidgetMgr->getWidget(page - 898);
    Orvel::Widget* character = mWidgetMgr->getWidget(1101 + index);
    Orvel::Widget* play = mWidgetMgr->getWidget(302 + index);
    const float reach = StoryPageFit::characterReach(page) * characterScale();
    if (title == nullptr || character == nullptr || play == nullptr || reach <= 0.0f)
        return;
    const float feet = character->getWorldPosition2D().y;
    const StoryPageFit::Moves moves
        = StoryPageFit::fit(spanOf(*title), {feet - reach, feet}, spanOf(*play), Orvel::ScreenCoord::sScreenSize.y);
    moveDown(title, moves.title);
    moveDown(character, moves.character);
    moveDown(mWidgetMgr->getWidget(page + 152), moves.character);
    moveDown(play, moves.playButton);
}

} // namespace Dadez
