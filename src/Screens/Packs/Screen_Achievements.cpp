/*
 * Lays out a scrolling trophy shelf from the rows of a database table, three badges to a board,
 * and opens a dialogue for the badge that is tapped. enter() starts the layout load; its callback
 * does the whole build in one pass: it sizes the shelf from the row count, puts it in a scrolling
 * view, copies a label per board and a badge button per row, and hides the models it copied. The
 * build also fills mButtonTable, which handleEvent() later reads by widget id. Placement order
 * matters, since later pieces are measured from earlier ones.
 */
#include "Screens/Packs/Screen_Achievements.h"

#include <cmath>
#include <tuple>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableGroup.h"

namespace Dadez
{

using Orvel::Vector2;

namespace
{

float heightOf(const Orvel::Widget* widget)
{
    return widget != nullptr ? widget->getSize().y : 0.0f;
}

// Edges of a widget from its local position and base height (y grows downwards).
float upperEdge(const Orvel::Widget& widget)
{
    return widget.getLocalPosition2D().y - widget.getBaseSize().y / 2.0f;
}

float lowerEdge(const Orvel::Widget& widget)
{
    return widget.getLocalPosition2D().y + widget.getBaseSize().y / 2.0f;
}

// Centres the widget at x between the two heights and makes it exactly as tall as the gap.
void stretchBetween(Orvel::Widget& widget, float from, float to, float x)
{
    // From 100 to 300 gives a middle of 200 and a height of 200. std::fabs keeps the height
    // positive if the two ends come in reverse order; the width is kept.
    widget.setLocalPosition2D(Vector2(x, (from + to) / 2.0f));
    widget.setBaseSize(Vector2(widget.getBaseSize().x, std::fabs(to - from)));
}

} // namespace

Screen_Achievements::Screen_Achievements()
    : ShelfScreen(SCREEN_ACHIEVEMENTS)
{
}

void Screen_Achievements::enter()
{
    Orvel::PropertyList event;
    event.setValueForKey("location", std::string("screen_achievements"));
    PackScreens::sendAnalytics("page_view", event);
    _requestJiggleCurve();
    Orvel::SoundManager::getInstancePtr()->playHubMusicFromGroup(7, 2.0f, false);
    Orvel::SoundManager::getInstancePtr()->switchThemeMusicTo(7);
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Achievements::_finishedLoadingWidgets));
}

void Screen_Achievements::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "The achievements layout did not load\n");
        return;
    }
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const int count = Orvel::DatabaseManager::numResults(DadezConstants::PLAYER_DATABASE_KEY, "ID", "Achievements", "");
    // Rounds up to whole boards of three: 6 achievements need 2, 7 need 3, and none gives 0.
    mBoards = (count + 2) / 3;
    const float boards = static_cast<float>(mBoards);
    const Orvel::Widget* top = mWidgetMgr->getWidget(98);
    const Orvel::Widget* upper = mWidgetMgr->getWidget(8);
    const float boardHeight = heightOf(top);

    // The shelf's foot below the last board, and the piece under it.
    Orvel::Widget* foot = mWidgetMgr->getWidget(302);
    if (foot != nullptr && top != nullptr && upper != nullptr)
        foot->applyPositionOffset2D(Vector2(
            upper->getLocalPosition2D().x, top->getLocalPosition2D().y + boards * boardHeight + heightOf(foot) / 2.0f));
    if (Orvel::Widget* underFoot = mWidgetMgr->getWidget(13); underFoot != nullptr && foot != nullptr)
    {
        underFoot->setLocalPosition2D(foot->getLocalPosition2D());
        underFoot->applyPositionOffset2D(Vector2(0.0f, 0.7f * foot->getBaseSize().y));
    }

    auto* shelf = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, 1);
    Orvel::Widget_ScrollableGroup* view = nullptr;
    if (shelf != nullptr)
    {
        if (upper != nullptr && foot != nullptr)
        {
            // The shelf spans from t near the top down to b, the upper edge of the foot. With t at
            // 20 and b at 1220 its middle is 620 and its height 1200. Both come from world
            // positions, so the foot has to be in place first.
            const float t = 0.1f * upper->getWorldPosition2D().y;
            const float b = foot->getWorldPosition2D().y - 0.5f * heightOf(foot);
            shelf->setLocalPosition2D(Vector2(size.x / 2.0f, (t + b) / 2.0f));
            shelf->setBaseSize(Vector2(shelf->getBaseSize().x, b - t));
            if (auto* backdrop = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 3))
            {
                const float backdropBottom = 1.5f * b;
                const float backdropTop = upper->getWorldPosition2D().y - 3.5f * heightOf(upper);
                backdrop->setLocalPosition2D(Vector2(size.x / 2.0f, (backdropBottom + backdropTop) / 2.0f));
                backdrop->setBaseSize(Vector2(shelf->getBaseSize().x, backdropBottom - backdropTop));
                backdrop->setTile(Vector2(1.5f, 0.0f), 1.0f);
            }
        }
        view = new Orvel::Widget_ScrollableGroup(2, size * 0.5f, size);
        view->setGroup(shelf);
        view->setDirectionMask(Vector2(0.0f, 1.0f));
        mWidgetMgr->addWidget(view, 0);
        // Reads the view's scroll limits, so it comes after setGroup(), and it compares the
        // backdrop with the shelf before the loop below makes the backdrop a member.
        _coverViewWithBackdrop(*shelf, *view);
        _positionAndSizeShelfShadows(*shelf);
        for (const int id : {13, 3, 8, 9999})
            _addToShelf(*shelf, id);
    }
    auto* boardLabel = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 9);
    for (int i = 0; i < mBoards; ++i)
    {
        // The two column tops join the shelf with the first board, so an empty table leaves them
        // out.
        if (i == 0 && shelf != nullptr)
        {
            _addToShelf(*shelf, 98);
            _addToShelf(*shelf, 198);
        }
        if (boardLabel == nullptr)
            continue;
        Orvel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(
            boardLabel, kFirstBoardLabel + i, Vector2(0.0f, static_cast<float>(i) * boardHeight), "", "");
        copy->setLayer(boardLabel->getLayer());
        copy->setVisible(true);
        mWidgetMgr->addWidget(copy, 3);
        if (shelf != nullptr)
            shelf->addWidget(copy);
    }
    _placeColumnBottom(98, 300, boards);
    _placeColumnBottom(198, 301, boards);
    if (shelf != nullptr)
    {
        for (const int id : {300, 301, 302})
            _addToShelf(*shelf, id);
        _positionAndSizeShelfBackground(*shelf);
        _positionAndSizeShelfSides(*shelf);
    }

    Orvel::DatabaseIterator rows = Orvel::DatabaseIterator::select(
        DadezConstants::PLAYER_DATABASE_KEY, "RowID, ID, HasViewed, PercentComplete", "Achievements");
    int place = 0;
    int earned = 0;
    while (rows.next())
    {
        const int rowId = rows.getIntAtIndex(0);
        const std::string id = rows.getStringAtIndex(1);
        // A stored percentage counts as complete within 0.01 of 100, so a small rounding error in
        // the float does not lock an earned trophy.
        const bool unlocked = std::fabs(rows.getFloatAtIndex(3) - 100.0f) < 0.01f;
        earned += unlocked ? 1 : 0;
        // Row 1 becomes widget 400. handleEvent() accepts 400 to 499, which leaves room for rows 1
        // to 100.
        const int key = rowId + 399;
        mButtonTable[key]
            = ButtonInfo{unlocked, rows.getIntAtIndex(2) != 0, id + ".png", id, id + "_HOWTO", id + "_HOWTO"};
        if (auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, 397 + place))
        {
            // The board comes from the row id and the column from the reading order, which agree
            // as long as the rows arrive by id from 1 without gaps. Row 5 lands on board 4 / 3 =
            // 1, the second, and with place 1 copies model 398, the second of the three.
            const Vector2 offset(0.0f, boardHeight * static_cast<float>((rowId - 1) / 3));
            Orvel::Widget_PushButton* badge
                = ScreenSettings::copyAndFormatButton(model, key, offset, id + ".png", id + ".png");
            badge->setLayer(model->getLayer());
            badge->setVisible(true);
            // Both colours get the silhouette, so a locked badge does not show its picture while
            // highlighted either.
            if (!unlocked)
                badge->mColor = badge->mHilightColor = kSilhouette;
            mWidgetMgr->addWidget(badge, 3);
            if (shelf != nullptr)
                shelf->addWidget(badge);
        }
        place = place == 2 ? 0 : place + 1;
    }
    // Over the shelf: how many of the trophies the player has earned.
    if (auto* counter = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Counter))
        counter->setText(std::to_string(earned) + "/" + std::to_string(count));
    if (view != nullptr)
        view->snapTo(Vector2(0.0f, -1.0f));
    for (const int id : {397, 398, 399, 9})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(false);
}

void Screen_Achievements::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == 0)
    {
        backKeyPressed();
        return;
    }
    if (widgetId == 9999)
    {
        GameSettings::mHiddenLevelPreviousScreen = SCREEN_ACHIEVEMENTS;
        GameSettings::goPlayLevel("/Dadez/Levels/coo_coo", false, -1, false, false);
        return;
    }
    // Taps on other widgets stop here; the lookup after it also drops ids for which no row was
    // read.
    if (widgetId < 400 || widgetId > 499)
        return;
    const auto entry = mButtonTable.find(widgetId);
    if (entry == mButtonTable.end())
        return;
    const ButtonInfo& info = entry->second;
    _startJiggle(widgetId);
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 1);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString(info.identifier));
    dialogue.setValueForKey("Image", "/Dadez/Textures/" + info.texture);
    dialogue.setValueForKey("Layout", std::string("/Dadez/Data/SN_Dialogue_Achievements.xml"));
    if (info.unlocked)
    {
        // The build gives both body keys the same value, so the dialogues of locked and earned
        // trophies differ only in LockedImage, which is absent for an earned one.
        dialogue.setValueForKey("Body", Orvel::TextManager::getString(info.earnedBodyKey));
    }
    else
    {
        dialogue.setValueForKey("Body", Orvel::TextManager::getString(info.lockedBodyKey));
        dialogue.setValueForKey("LockedImage", 1);
    }
    ScreenSettings::goDialogue(dialogue);
}

void Screen_Achievements::backKeyPressed()
{
    // A second press while the screen is on its way out would otherwise start another change to
    // the chapter screen.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goChapterSelect(false, Orvel::PropertyList());
}

void Screen_Achievements::_addToShelf(Orvel::Widget_Group& shelf, int id)
{
    if (Orvel::Widget* member = mWidgetMgr->getWidget(id))
        shelf.addWidget(member);
}

void Screen_Achievements::_coverViewWithBackdrop(const Orvel::Widget_Group& shelf,
                                                 const Orvel::Widget_ScrollableGroup& view)
{
    Orvel::Widget* backdrop = mWidgetMgr->getWidget(3);
    if (backdrop == nullptr)
        return;
    // The lowest the shelf's middle comes in the view: scrolled to its end and dragged past it.
    const float lowestShelfMiddle
        = view.mHomePosition.y + view.mMinOffset.y - static_cast<float>(view.mOverscrollLimit);
    const float top = upperEdge(*backdrop);
    const float bottom = lowerEdge(*backdrop);
    // The backdrop keeps its upper edge and grows downwards if the view could show past its end.
    // Say the shelf's middle can reach -100 and the backdrop ends 900 below that middle: its end
    // then shows at 800, and in a view 960 high the lower edge moves down by 160.
    const float lowestBottomInView = lowestShelfMiddle + bottom - shelf.getLocalPosition2D().y;
    const float viewBottom = Orvel::ScreenCoord::sScreenSize.y;
    if (lowestBottomInView < viewBottom)
        stretchBetween(*backdrop, top, bottom + viewBottom - lowestBottomInView, backdrop->getLocalPosition2D().x);
}

void Screen_Achievements::_placeColumnBottom(int topId, int bottomId, float boards)
{
    const Orvel::Widget* top = mWidgetMgr->getWidget(topId);
    Orvel::Widget* bottom = mWidgetMgr->getWidget(bottomId);
    if (top == nullptr || bottom == nullptr)
        return;
    // Puts the piece's upper edge on the lower edge of the last board. With the top piece centred
    // at 100, 3 boards of 200 and a bottom 40 high, that edge is 100 + 2.5 * 200 = 600 and the
    // middle 620.
    bottom->setLocalPosition2D(
        Vector2(top->getLocalPosition2D().x,
                top->getLocalPosition2D().y + (boards - 0.5f) * heightOf(top) + heightOf(bottom) / 2.0f));
}

void Screen_Achievements::_positionAndSizeShelfShadows(Orvel::Widget_Group& shelf)
{
    Orvel::Widget* upperShadow = mWidgetMgr->getWidget(10);
    Orvel::Widget* middleShadow = mWidgetMgr->getWidget(11);
    Orvel::Widget* lowerShadow = mWidgetMgr->getWidget(12);
    const Orvel::Widget* foot = mWidgetMgr->getWidget(302);
    // The lower shadow has to follow the foot before the middle one is stretched, because the
    // stretch ends at its upper edge.
    if (lowerShadow != nullptr && foot != nullptr)
        lowerShadow->applyPositionOffset2D(foot->getLocalPosition2D());
    if (upperShadow != nullptr && middleShadow != nullptr && lowerShadow != nullptr)
        stretchBetween(*middleShadow, lowerEdge(*upperShadow), upperEdge(*lowerShadow),
                       middleShadow->getLocalPosition2D().x);
    for (const int id : {10, 11, 12})
        _addToShelf(shelf, id);
}

void Screen_Achievements::_positionAndSizeShelfBackground(Orvel::Widget_Group& shelf)
{
    Orvel::Widget* background = mWidgetMgr->getWidget(7);
    const Orvel::Widget* foot = mWidgetMgr->getWidget(302);
    const Orvel::Widget* upper = mWidgetMgr->getWidget(8);
    if (background == nullptr || foot == nullptr || upper == nullptr)
        return;
    // The ends lie inside the two pieces and not at their edges: the foot's edge is half its
    // height above its middle, and this stops 0.1 above, so 0.4 of the foot overlaps. At the upper
    // piece the overlap is 0.3 of its height.
    const float a = foot->getLocalPosition2D().y - 0.1f * foot->getBaseSize().y;
    const float c = upper->getLocalPosition2D().y + 0.2f * upper->getBaseSize().y;
    stretchBetween(*background, c, a, (foot->getLocalPosition2D().x + upper->getLocalPosition2D().x) / 2.0f);
    shelf.addWidget(background);
}

void Screen_Achievements::_positionAndSizeShelfSides(Orvel::Widget_Group& shelf)
{
    // Each side runs 2% of the screen height into the pieces at both ends, so no seam shows. On a
    // screen 1000 high that is 20 at each end, and a gap of 400 gives a side 440 tall. The column
    // bottoms must already be placed.
    const float margin = 0.02f * Orvel::ScreenCoord::sScreenSize.y;
    for (const auto& [topId, bottomId, sideId] : {std::tuple{98, 300, 99}, std::tuple{198, 301, 199}})
    {
        const Orvel::Widget* top = mWidgetMgr->getWidget(topId);
        const Orvel::Widget* bottom = mWidgetMgr->getWidget(bottomId);
        Orvel::Widget* side = mWidgetMgr->getWidget(sideId);
        if (top == nullptr || bottom == nullptr || side == nullptr)
            continue;
        stretchBetween(*side, lowerEdge(*top) - margin, upperEdge(*bottom) + margin,
                       (bottom->getLocalPosition2D().x + top->getLocalPosition2D().x) / 2.0f);
        shelf.addWidget(side);
    }
}

} // namespace Dadez
