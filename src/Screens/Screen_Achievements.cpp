/*
 * Builds the trophy shelf at run time from the player's achievements table, then turns badge taps
 * into dialogues. enter starts the layout load, and its callback does the rest: it sizes the shelf
 * to the row count, hands it to a scroll view, clones one label per board and one button per
 * achievement from model widgets, and fills mButtonTable. handleEvent reads that table by widget
 * id, so the ids given to the badges and the range tested there have to stay in step.
 */
#include "Screens/Screen_Achievements.h"

#include <cmath>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/PackScreensSupport.h"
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
    // The callback's argument points at a load status. On anything but LOAD_APPLIED the shelf
    // stays unbuilt and mButtonTable empty, so a badge id finds no entry later.
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "The achievements layout did not load\n");
        return;
    }
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const int count = Orvel::DatabaseManager::numResults(DadezConstants::PLAYER_DATABASE_KEY, "ID", "Achievements", "");
    // Rounds up to whole boards of three: 7 achievements give (7 + 2) / 3 = 3 boards, and an empty
    // table gives 0.
    mBoards = (count + 2) / 3;
    const Orvel::Widget* top = mWidgetMgr->getWidget(98);
    const float boardHeight = top != nullptr ? top->getBaseSize().y * top->getWorldScale2D().y : 0.0f;

    auto* shelf = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, 1);
    // The shelf's end piece goes below the last board, half its own height further down. This has
    // to come before the shelf is measured, since b is read from its position. With the top at y
    // 100, 3 boards of 200 and an end piece 80 high, it lands at 100 + 600 + 40 = 740.
    if (Orvel::Widget* bottom = mWidgetMgr->getWidget(302); bottom != nullptr && top != nullptr)
        bottom->setLocalPosition2D(Vector2(top->getLocalPosition2D().x,
                                           top->getLocalPosition2D().y + static_cast<float>(mBoards) * boardHeight
                                               + bottom->getBaseSize().y * bottom->getWorldScale2D().y / 2.0f));
    Orvel::Widget_ScrollableGroup* view = nullptr;
    if (shelf != nullptr)
    {
        const Orvel::Widget* upper = mWidgetMgr->getWidget(8);
        const Orvel::Widget* bottom = mWidgetMgr->getWidget(302);
        if (upper != nullptr && bottom != nullptr)
        {
            const float t = 0.1f * upper->getWorldPosition2D().y;
            const float b
                = bottom->getWorldPosition2D().y - 0.5f * bottom->getBaseSize().y * bottom->getWorldScale2D().y;
            // The shelf covers the span from t to b: its centre is their mean and its height their
            // difference, so t = 20 and b = 700 give centre 360 and height 680.
            shelf->setLocalPosition2D(Vector2(size.x / 2.0f, (t + b) / 2.0f));
            shelf->setBaseSize(Vector2(shelf->getBaseSize().x, b - t));
        }
        view = new Orvel::Widget_ScrollableGroup(2, size * 0.5f, size);
        view->setGroup(shelf);
        view->setDirectionMask(Vector2(0.0f, 1.0f));
        mWidgetMgr->addWidget(view, 0);
        for (const int id : {13, 3, 8, 98, 198, 300, 301, 302, 9999})
            if (Orvel::Widget* member = mWidgetMgr->getWidget(id))
                shelf->addWidget(member);
    }
    auto* boardLabel = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 9);
    for (int i = 0; i < mBoards && boardLabel != nullptr; ++i)
    {
        Orvel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(
            boardLabel, 10 + i, Vector2(0.0f, static_cast<float>(i) * boardHeight), "", "");
        copy->setLayer(boardLabel->getLayer());
        copy->setVisible(true);
        mWidgetMgr->addWidget(copy, 3);
        if (shelf != nullptr)
            shelf->addWidget(copy);
    }

    Orvel::DatabaseIterator rows(DadezConstants::PLAYER_DATABASE_KEY, "RowID, ID, HasViewed, PercentComplete",
                                 "Achievements");
    int place = 0;
    while (rows.next())
    {
        const int rowId = rows.getIntAtIndex(0);
        const std::string id = rows.getStringAtIndex(1);
        // The stored percentage is a float, so 100 is matched within 0.01 rather than exactly.
        const bool unlocked = std::fabs(rows.getFloatAtIndex(3) - 100.0f) < 0.01f;
        // RowID 1 becomes widget 400. handleEvent accepts 400 to 499, which leaves room for RowIDs
        // 1 to 100.
        const int key = rowId + 399;
        mButtonTable[key]
            = ButtonInfo{unlocked, rows.getIntAtIndex(2) != 0, id + ".png", id, id + "_HOWTO", id + "_HOWTO"};
        if (auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, 397 + place))
        {
            // The board comes from RowID (1 to 3 on board 0, 4 on board 1), but the column from
            // place, which counts rows as they are read. The two agree as long as rows arrive in
            // RowID order without gaps, starting at 1.
            const Vector2 offset(0.0f, boardHeight * static_cast<float>((rowId - 1) / 3));
            Orvel::Widget_PushButton* badge
                = ScreenSettings::copyAndFormatButton(model, key, offset, id + ".png", id + ".png");
            badge->setLayer(model->getLayer());
            badge->setVisible(true);
            if (!unlocked)
                badge->mColor = badge->mHilightColor = kSilhouette;
            mWidgetMgr->addWidget(badge, 3);
            if (shelf != nullptr)
                shelf->addWidget(badge);
        }
        place = place == 2 ? 0 : place + 1;
    }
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
        dialogue.setValueForKey("Body", Orvel::TextManager::getString(info.earnedBodyKey));
    }
    else
    {
        dialogue.setValueForKey("Body", Orvel::TextManager::getString(info.lockedBodyKey));
        // Screen_Dialogue tests whether this key exists, not its value, so it must be left out for
        // an unlocked achievement.
        dialogue.setValueForKey("LockedImage", 1);
    }
    ScreenSettings::goDialogue(dialogue);
}

void Screen_Achievements::backKeyPressed()
{
    // A second back press while the screen is on its way out would request the chapter select
    // again.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goChapterSelect(false, Orvel::PropertyList());
}

} // namespace Dadez
