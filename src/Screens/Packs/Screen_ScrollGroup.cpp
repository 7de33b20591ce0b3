/*
 * Plays a sliding panel transition split between two roles of one class, chosen by the screen id.
 * The frame role copies the look of the pressed button, slides its widgets out to the screen's
 * ends, then pushes the next screen; the other role fades its own content in and draws the frame's
 * border widgets with it. A single countdown drives both: opening runs the phases A, B, C from 1
 * to 0, and going back mirrors the timer so they run from 0 to 1 in reverse order. The layout
 * callback must run before the animation, since it records the positions and colours that the
 * steps work from.
 */
#include "Screens/Packs/Screen_ScrollGroup.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Screens/Play/Screen_Game.h"
#include "Math/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

using Orvel::Vector2;

namespace
{

using PackScreens::clamp01;
using PackScreens::kPi;

// Mixes each channel, alpha included, and truncates the change toward zero, so f = 1 lands exactly
// on the target. From 255 to 0 at f = 0.5 the change is -127.5, cut to -127, giving 128. Keep f
// within 0 to 1, or the cast to uint8_t can wrap.
Orvel::Color blend(const Orvel::Color& from, const Orvel::Color& to, float f)
{
    auto channel = [f](uint8_t a, uint8_t b)
    { return static_cast<uint8_t>(a + static_cast<int>(std::trunc((static_cast<float>(b) - a) * f))); };
    return Orvel::Color(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

} // namespace

// Any id other than SCREEN_SCROLL_GROUP gives the content role: enter then loads no layout of its
// own and borrows widgets from the frame instead.
Screen_ScrollGroup::Screen_ScrollGroup(int screenId)
    : QelmScreen(static_cast<unsigned int>(screenId))
    , mIsScrollGroup(screenId == SCREEN_SCROLL_GROUP)
{
}

// Sideways band: 0 up to p = 0.375 and 1 from p = 0.5, so p = 0.4375 gives 0.5. The three bands
// meet without overlapping, which keeps sideways move, vertical move and fade one after another.
float Screen_ScrollGroup::phaseA(float p)
{
    return clamp01((p - 0.375f) * 8.0f);
}

// Vertical band, between p = 0.125 and p = 0.375; p = 0.25 gives 0.5.
float Screen_ScrollGroup::phaseB(float p)
{
    return clamp01((p - 0.125f) * 4.0f);
}

// Fade band, the last 0.125 s of an opening and the first 0.125 s of a return.
float Screen_ScrollGroup::phaseC(float p)
{
    return clamp01(p * 8.0f);
}

// Half a cosine wave, slow at both ends: 0 stays 0, 0.25 becomes about 0.146, 0.5 stays 0.5 and 1
// stays 1.
float Screen_ScrollGroup::ease(float v)
{
    return (1.0f - std::cos(kPi * v)) / 2.0f;
}

void Screen_ScrollGroup::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* next = properties.getValueForKey("NextScreen"))
        mNextScreen = next->asInt();
    if (const Orvel::Property* colour = properties.getValueForKey("BackgroundColor"))
        mBackgroundColor = colour->asColor();
    // Both keys are needed to find the button, which is looked up in the screen below. The pointer
    // is borrowed from that screen's widget manager, so that screen has to outlive this one's use
    // of it, up to exit().
    const Orvel::Property* current = properties.getValueForKey("CurrentScreen");
    const Orvel::Property* pressed = properties.getValueForKey("WidgetPressed");
    if (current != nullptr && pressed != nullptr)
    {
        Orvel::GameScreen* below = Orvel::ScreenManager::getScreenWithName(static_cast<unsigned>(current->asInt()));
        if (below != nullptr && below->mWidgetMgr != nullptr)
            mWidgetPressed = below->mWidgetMgr->getWidget(pressed->asInt());
    }
    if (const Orvel::Property* tab = properties.getValueForKey("BonusLevelType"))
        mTabValue = tab->asInt();
}

void Screen_ScrollGroup::enter()
{
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    // The centre is the fallback start of the vertical move; _setupWidgets replaces it with the
    // pressed button's row when it finds the button.
    mLowerStart = mUpperStart = size * 0.5f;
    mLowerEnd = Vector2(size.x / 2.0f, 0.975f * size.y);
    mUpperEnd = Vector2(size.x / 2.0f, 0.0075f * size.y);
    mFadeTargetColor = Orvel::Color(0, 0, 0, 0);
    if (mIsScrollGroup)
    {
        const std::string path = GameSettings::currentStoryline == 1002 ? kVillainLayoutPath : kLayoutPath;
        Orvel::WidgetHelper::loadWidgetsXML(
            path, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_ScrollGroup::_finishedLoadingWidgets));
        return;
    }
    // The content role keeps pointers to the frame's widgets for draw(), leaving out the panel.
    // Without a frame screen the list stays empty and only the screen's own widgets are drawn.
    Orvel::GameScreen* frame = Orvel::ScreenManager::getScreenWithName(SCREEN_SCROLL_GROUP);
    if (frame == nullptr || frame->mWidgetMgr == nullptr)
        return;
    for (int id = 0; id <= 31; ++id)
        if (id != W_Panel)
            if (Orvel::Widget* widget = frame->mWidgetMgr->getWidget(id))
                mBorrowedWidgets.push_back(widget);
}

void Screen_ScrollGroup::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR,
                              "The sliding screen's layout did not load\n");
        return;
    }
    // Setup has to come before _readyTransition, which starts the timer. The panel's colour is
    // written last, over whatever the earlier steps left.
    _setupWidgets();
    _readyTransition();
    if (auto* panel = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Panel))
        panel->mBackgroundColor = mBackgroundColor;
}

void Screen_ScrollGroup::_setupWidgets()
{
    // Content role: three stacked labels share one running texture. All three must exist,
    // otherwise neither the tiling nor the overlays are touched.
    if (!mIsScrollGroup)
    {
        auto* top = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 100);
        auto* middle = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 101);
        auto* bottom = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 102);
        if (top == nullptr || middle == nullptr || bottom == nullptr)
            return;
        for (const auto& [overlay, source] : {std::pair<int, Orvel::Widget_Label*>{105, top}, {106, bottom}})
            if (Orvel::Widget* widget = mWidgetMgr->getWidget(overlay))
            {
                widget->setLocalPosition2D(source->getLocalPosition2D());
                widget->setBaseSize(source->getBaseSize());
            }
        for (Orvel::Widget_Label* label : {top, middle, bottom})
            label->setTile(Vector2(1.5f, 0.0f), 1.0f);
        // Each label starts its texture where the one above ended: with 0.4 for the top and 0.5
        // for the middle, the offsets are 0, 0.4 and 0.9. The shared animation then moves them in
        // step.
        const float y100 = top->getTileOffsetBySize().y;
        const float y101 = middle->getTileOffsetBySize().y;
        top->setTileOffset(Vector2(0.0f, 0.0f));
        middle->setTileOffset(Vector2(0.0f, y100));
        bottom->setTileOffset(Vector2(0.0f, y100 + y101));
        for (Orvel::Widget_Label* label : {top, middle, bottom})
            label->setTileAnimation(mTileAnimation);
        return;
    }
    // The kind decides the vertical move: 1 travels to the lower end, 0 to the upper end, and 2,
    // the panel, is stretched between them by _animationStep. Start and end are equal for now, so
    // without a pressed button there is no sideways move.
    for (int id = 10; id <= 18; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            mTransitionInfos[widget] = TransitionInfo{1, widget->getLocalPosition2D(), widget->getLocalPosition2D()};
    for (int id = 20; id <= 28; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            mTransitionInfos[widget] = TransitionInfo{0, widget->getLocalPosition2D(), widget->getLocalPosition2D()};
    if (Orvel::Widget* panel = mWidgetMgr->getWidget(W_Panel))
        mTransitionInfos[panel] = TransitionInfo{2, panel->getLocalPosition2D(), panel->getLocalPosition2D()};
    auto* pressed = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetPressed);
    auto* tile = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_Tile);
    if (pressed == nullptr || tile == nullptr)
        return;
    const Vector2 tileLayout = tile->getLocalPosition2D();
    // The tile takes the button's place on screen, so the original is hidden until exit() shows it
    // again.
    pressed->setVisible(false);
    tile->setBaseSize(pressed->getBaseSize());
    if (Orvel::Widget* cap = mWidgetMgr->getWidget(W_Cap))
    {
        const Vector2 capSize = cap->getBaseSize();
        const float pw = pressed->getBaseSize().x;
        // The height is half of what the cap's proportions would give at the new width: a 100 by
        // 40 cap under a 200 wide button becomes 200 by 40. A cap of zero width gets zero height
        // instead of a division by zero.
        cap->setBaseSize(Vector2(pw, capSize.x > 0.0f ? 0.5f * pw * capSize.y / capSize.x : 0.0f));
        // Lines up the cap's top edge with the tile's, so the tile's size must already be set. At
        // scale 1, a tile at y 300 that is 100 high and a cap 40 high give 300 - 50 + 20 = 270.
        cap->setLocalPosition2D(Vector2(tileLayout.x,
                                        tileLayout.y - 0.5f * tile->getBaseSize().y * tile->getWorldScale2D().y
                                            + 0.5f * cap->getBaseSize().y * cap->getWorldScale2D().y));
    }
    tile->setTexture(pressed->mTexture);
    tile->setText(pressed->mText);
    if (!pressed->getFontName().empty())
        tile->setFont(pressed->getFontName());
    tile->mTextColor = pressed->mTextColor;
    tile->mTextScale = pressed->mTextScale;
    const float dy = pressed->getLocalPosition2D().y - tileLayout.y;
    mLowerStart = mUpperStart = Vector2(tileLayout.x, tileLayout.y + dy);
    // Gathers the widgets in the pressed button's column, shifted to its row. With the button at
    // (100, 400) and the tile laid out at y 300, a widget at (400, 300) moves by dy = 100 and by
    // -300 sideways to (100, 400). Phase A later returns x to 400, and phase B carries the row to
    // the screen's end.
    for (auto& [widget, info] : mTransitionInfos)
    {
        widget->applyPositionOffset2D(Vector2(0.0f, dy));
        info.end.x = pressed->getLocalPosition2D().x;
        widget->applyPositionOffset2D(info.end - info.start);
    }
}

void Screen_ScrollGroup::_readyTransition()
{
    // The content role gets just the fade band, so phases A and B are already 0 and only phase C
    // runs.
    mTransitionTimer = mIsScrollGroup ? kOpenTime : 0.125f;
    for (int id = 100; id <= mWidgetMgr->getHighestWidgetId(); ++id)
    {
        Orvel::Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr)
            continue;
        if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
        {
            // The original colours are saved before the widget is made transparent; _fade computes
            // each frame from these saved values, so rounding does not build up.
            mFadeColors[widget] = {button->mColor, button->mTextColor};
            button->mColor = button->mTextColor = Orvel::Color(0, 0, 0, 0);
        }
        else if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        {
            mFadeColors[widget] = {label->mBackgroundColor, label->mTextColor};
            label->mBackgroundColor = label->mTextColor = Orvel::Color(0, 0, 0, 0);
        }
        else
        {
            // A placeholder entry: _fade acts on buttons and labels only, so these colours are not
            // applied.
            mFadeColors[widget] = {Orvel::Color(0, 0, 0, 255), Orvel::Color(0, 0, 0, 255)};
        }
    }
}

void Screen_ScrollGroup::exit()
{
    if (mWidgetPressed != nullptr)
        mWidgetPressed->setVisible(true);
}

void Screen_ScrollGroup::backKeyPressed()
{
    // A second press must not restart the countdown while the screen is already closing.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    mTransitionTimer = kOpenTime;
    mGoingBack = true;
    // The frame has to close as well, so its own timer starts together with this one.
    if (!mIsScrollGroup)
        if (Orvel::GameScreen* frame = Orvel::ScreenManager::getScreenWithName(SCREEN_SCROLL_GROUP))
            frame->backKeyPressed();
}

void Screen_ScrollGroup::update(float dt, bool)
{
    if (mTransitionTimer > 0.0f)
        _animationStep(dt);
    else
        _idleStep(dt);
}

void Screen_ScrollGroup::_fade(float f)
{
    for (auto& [widget, colours] : mFadeColors)
    {
        const Orvel::Color first = blend(colours.first, mFadeTargetColor, f);
        const Orvel::Color second = blend(colours.second, mFadeTargetColor, f);
        if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
        {
            button->mColor = first;
            button->mTextColor = second;
        }
        else if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        {
            label->mTextColor = second;
            // Only a textured label gets its background back; one without a texture keeps the
            // transparent background that _readyTransition gave it.
            if (label->getTexture(0))
                label->mBackgroundColor = first;
        }
    }
}

void Screen_ScrollGroup::_animationStep(float dt)
{
    mWidgetMgr->update(dt);
    // Turns the countdown into a position on the phase scale. Opening uses the timer as it stands,
    // falling to 0; going back uses the time already elapsed, rising from 0.
    auto phase = [this](float timer) { return mGoingBack ? kOpenTime - timer : timer; };
    const float oldTimer = mTransitionTimer;
    const float oldA = phaseA(phase(oldTimer));
    const float oldB = phaseB(phase(oldTimer));
    const float oldC = phaseC(phase(oldTimer));
    mTransitionTimer -= dt;
    const float newA = phaseA(phase(mTransitionTimer));
    const float newB = phaseB(phase(mTransitionTimer));
    const float newC = phaseC(phase(mTransitionTimer));

    if (mTransitionTimer <= 0.0f)
    {
        mTransitionTimer = 0.0f;
        if (mGoingBack)
        {
            // With no other screen on the stack there is nothing to return to, so the chapter
            // select is opened instead of popping.
            if (Orvel::ScreenManager::mScreenStack.size() == 1)
                ScreenSettings::goChapterSelect(false, Orvel::PropertyList());
            else
            {
                Orvel::ScreenManager::popScreen(false);
                Orvel::ScreenManager::commitScreenChanges();
            }
        }
    }
    else if (mGoingBack && !mIsScrollGroup && oldTimer < 0.375f)
    {
        // The content screen leaves before its timer ends, handing over to the frame, which still
        // has its widgets to slide back. The results and the game's drawing, both stopped when the
        // content was pushed, resume first.
        if (Orvel::GameScreen* results = Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL))
            results->pause(false);
        if (auto* game = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY)))
            game->setIsDrawPause(false);
        Orvel::ScreenManager::popScreen(false);
        Orvel::ScreenManager::commitScreenChanges();
    }
    else if (!mGoingBack && mIsScrollGroup && oldTimer <= 0.125f)
    {
        // At 0.125 s the vertical move is over, and the pushed screen has its own fade of that
        // length. Zeroing the timer sends later updates to _idleStep, so the push is not repeated.
        mTransitionTimer = 0.0f;
        if (Orvel::GameScreen* results = Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL))
            results->pause(true);
        if (auto* game = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY)))
            game->setIsDrawPause(true);
        Orvel::PropertyList next;
        next.setValueForKey("CurrentTabValue", mTabValue);
        Orvel::ScreenManager::pushScreen(static_cast<unsigned>(mNextScreen), next);
        Orvel::ScreenManager::commitScreenChanges();
    }

    // Applying only the change in eased value makes the steps add up to the full distance whatever
    // the frame times are, and keeps offsets that were applied earlier. Phase A going from 1 to 0
    // takes back exactly the shift made in _setupWidgets.
    if (oldA != newA)
        for (auto& [widget, info] : mTransitionInfos)
            if (info.kind != 2)
                widget->applyPositionOffset2D((info.end - info.start) * (ease(newA) - ease(oldA)));
    if (oldB != newB)
        for (auto& [widget, info] : mTransitionInfos)
        {
            if (info.kind == 1)
                widget->applyPositionOffset2D((mLowerStart - mLowerEnd) * (ease(newB) - ease(oldB)));
            else if (info.kind == 0)
                widget->applyPositionOffset2D((mUpperStart - mUpperEnd) * (ease(newB) - ease(oldB)));
        }
    if (Orvel::Widget* panel = mWidgetMgr->getWidget(W_Panel))
    {
        const Orvel::Widget* w25 = mWidgetMgr->getWidget(25);
        const Orvel::Widget* w18 = mWidgetMgr->getWidget(18);
        const Orvel::Widget* w26 = mWidgetMgr->getWidget(26);
        const Orvel::Widget* w16 = mWidgetMgr->getWidget(16);
        // Runs after the border widgets have moved, so the panel fits this frame's positions.
        // Edges at x 40 and 600 with rows at y 50 and 950 give a panel of 560 by 900 centred at
        // (320, 500).
        if (oldB != newB && w25 != nullptr && w18 != nullptr && w26 != nullptr && w16 != nullptr)
        {
            const float left = w25->getLocalPosition2D().x - 0.5f * w25->getBaseSize().x * w25->getWorldScale2D().x;
            const float right = w18->getLocalPosition2D().x + 0.5f * w18->getBaseSize().x * w18->getWorldScale2D().x;
            const float top = w26->getLocalPosition2D().y;
            const float bottom = w16->getLocalPosition2D().y;
            panel->setBaseSize(Vector2(right - left, bottom - top));
            panel->setLocalPosition2D(Vector2((left + right) / 2.0f, (top + bottom) / 2.0f));
        }
        else if (oldA != newA)
        {
            // While the widgets only move sideways the two rows have not parted, so the panel has
            // no height.
            panel->setBaseSize(Vector2(panel->getBaseSize().x, 0.0f));
        }
    }
    if (oldC != newC)
        _fade(newC);
}

void Screen_ScrollGroup::_idleStep(float dt)
{
    // The frame's time, so that the scroll views under it fling and settle.
    mWidgetMgr->update(dt);
    Orvel::Widget* frame = mWidgetMgr->getWidget(200);
    Orvel::Widget* content = mWidgetMgr->getWidget(901 + mTabValue);
    if (frame == nullptr || content == nullptr)
        return;
    // The update above may have scrolled the content, so both boxes are refreshed before they are
    // compared.
    frame->_updateAABB();
    content->_updateAABB();
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const Orvel::AABB& box = content->getAABB();
    // The probes sit a tenth of the screen height inside the content's corners, so a marker
    // appears only once more than that is scrolled out. On a screen 1000 high with the frame's top
    // at 100, content starting at -50 puts the probe at 50, outside, and the upper marker shows;
    // content starting at 40 puts it at 140, and the marker hides.
    const Vector2 topProbe(box.mMin.x, box.mMin.y + 0.1f * size.y);
    const Vector2 bottomProbe(box.mMax.x, box.mMax.y - 0.1f * size.y);
    if (auto* up = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 801 + mTabValue))
    {
        up->setVisible(!frame->getAABB().contains(topProbe));
        // Written on each idle frame because the opening made the label's background transparent,
        // and the fade restores it only for textured labels.
        up->mBackgroundColor = Orvel::Color(255, 255, 255, 255);
    }
    if (auto* down = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 851 + mTabValue))
    {
        down->setVisible(!frame->getAABB().contains(bottomProbe));
        down->mBackgroundColor = Orvel::Color(255, 255, 255, 255);
    }
}

void Screen_ScrollGroup::draw(int layer)
{
    if (layer == 0)
        return;
    drawWidgetsStandard(layer);
    // The borrowed border goes in a separate batch after the screen's own widgets, so it is drawn
    // over the content. The frame screen still owns these widgets and must stay alive while this
    // screen draws.
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (Orvel::Widget* widget : mBorrowedWidgets)
        widget->draw(&mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Dadez
