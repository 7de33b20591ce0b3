/*
 * Loads a backdrop layout and scrolls the tiles of its label for a limited time whenever a drift
 * is asked for. Entering the screen starts the load, and the load callback registers the widgets
 * that take part. A drift request gives each registered widget a full clock, while direction,
 * duration and easing are shared by all of them. The frame update runs the clocks down and turns
 * the time left into a speed, then into a tile offset.
 */
#include "Screens/FirstGeneration/Screen_MenuBackground.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{
constexpr float kHalfPi = 1.57079632679f;
constexpr int kVillainStoryline = 1002;
constexpr int kHeroStoryline = 1000;

// The quarter-turn angle of a share q: 0 at or below 0, pi/2 at or above 1.
float quarterAngle(float q)
{
    return kHalfPi * std::clamp(q, 0.0f, 1.0f);
}
} // namespace

Screen_MenuBackground::Screen_MenuBackground()
    : QelmScreen(SCREEN_MENU_BACKGROUND)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_MenuBackground* Screen_MenuBackground::findOnStack()
{
    return dynamic_cast<Screen_MenuBackground*>(Orvel::ScreenManager::getScreenWithName(SCREEN_MENU_BACKGROUND));
}

void Screen_MenuBackground::animate(const Orvel::Vector2& direction, float duration, bool easeOutOnly)
{
    // Widgets are registered only once the layout has loaded, so an early request is just flagged
    // here. The fields stored below are what `_finishedLoadingWidgets` replays later.
    if (mAnimations.empty())
        mDriftPending = true;
    for (auto& entry : mAnimations)
        entry.second.timeLeft = duration;
    Orvel::Vector2 stored = direction;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A direction of (3, 4) has length 5 and becomes (0.6, 0.8). A near-zero one is stored as it
    // is, because dividing by its length could give huge or undefined components.
    if (length > kMinimumDirectionLength)
        stored = Orvel::Vector2(direction.x / length, direction.y / length);
    mDirection = stored;
    mDuration = duration;
    mEaseOutOnly = easeOutOnly;
}

void Screen_MenuBackground::loadPropertyList(const Orvel::PropertyList& properties)
{
    const Orvel::Property* direction = properties.getValueForKey("AnimateDirection");
    const Orvel::Property* duration = properties.getValueForKey("AnimateDuration");
    // Both properties must be present. A drift already waiting for the layout wins, since another
    // `animate` call would overwrite its stored direction and duration.
    if (direction != nullptr && duration != nullptr && !mDriftPending)
        animate(direction->asVector2(), duration->asFloat(), true);
}

void Screen_MenuBackground::enter()
{
    const int storyline = GameSettings::currentStoryline;
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    if (!sound->isMusicPlaying() && (storyline == kVillainStoryline || storyline == kHeroStoryline))
        sound->playMusicFromGroup(0, false);
    _buildUI();
}

void Screen_MenuBackground::_buildUI()
{
    const char* layout = GameSettings::currentStoryline == kVillainStoryline ? kLayoutVillain : kLayout;
    Orvel::WidgetHelper::loadWidgetsXML(
        layout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_MenuBackground::_finishedLoadingWidgets));
}

void Screen_MenuBackground::_finishedLoadingWidgets(void* result)
{
    // Any result other than 1 leaves the map empty, so a waiting drift stays pending.
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    // Widgets start with no time left, so they rest until `animate` sets their clock.
    if (Orvel::Widget* timed = mWidgetMgr->getWidget(W_Timed))
        mAnimations[timed] = AnimationInfo{1, 0.0f, 0.5f};
    // The tiles scroll only on a label; another kind of widget 10 is only timed.
    if (Orvel::Widget* tiles = mWidgetMgr->getWidget(W_Tiles))
        mAnimations[tiles] = AnimationInfo{dynamic_cast<Orvel::Widget_Label*>(tiles) != nullptr ? 0 : 1, 0.0f, 2.0f};
    if (mDriftPending && !mAnimations.empty())
    {
        // The map is filled by now, so `animate` starts the clocks and does not raise the flag
        // again.
        mDriftPending = false;
        animate(mDirection, mDuration, mEaseOutOnly);
    }
}

// The argument is time left, so it falls from the duration to 0. With a duration of 2 and both
// easings, the speed is 0 at 2, about 0.71 at 1.5, 1 at 1 and 0 again at 0. With `easeOutOnly` it
// starts at 1, is about 0.71 at 1 and ends at 0. The checks on `d` and `h` avoid dividing by zero
// when the duration is 0.
Orvel::Vector2 Screen_MenuBackground::velocityAt(float t) const
{
    const float d = mDuration;
    const float h = d / 2.0f;
    float speed = 0.0f;
    if (t > h && !mEaseOutOnly)
        speed = std::cos(quarterAngle(d - h > 0.0f ? (t - h) / (d - h) : 1.0f));
    else if (mEaseOutOnly)
        speed = std::sin(quarterAngle(d > 0.0f ? t / d : 0.0f));
    else
        speed = std::sin(quarterAngle(h > 0.0f ? t / h : 0.0f));
    return Orvel::Vector2(mDirection.x * speed, mDirection.y * speed);
}

void Screen_MenuBackground::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    for (auto& [widget, info] : mAnimations)
    {
        if (info.timeLeft <= 0.0f)
            continue;
        // The clock is lowered before the speed is read, so the step that reaches 0 adds no
        // movement and the drift ends at rest.
        info.timeLeft = std::max(0.0f, info.timeLeft - dt);
        const Orvel::Vector2 velocity = velocityAt(info.timeLeft);
        if (info.type != 0)
            continue;
        // The cast needs no check because type 0 is given only to widgets that passed the
        // `dynamic_cast` to a label at registration.
        auto* label = static_cast<Orvel::Widget_Label*>(widget);
        const Orvel::Vector2 offset = label->mTileRect.position;
        label->setTileOffset(Orvel::Vector2(offset.x + velocity.x * dt * info.speedFactor,
                                            offset.y + velocity.y * dt * info.speedFactor));
    }
}

void Screen_MenuBackground::draw(int layer)
{
    if (layer == 1)
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    applyScreenProjection();
    // This blend mode expects colours already multiplied by their alpha.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_MenuBackground::backKeyPressed()
{
    // The menu above handles the back key; the backdrop only marks that it is going.
    if (!mIsLeaving)
        mIsLeaving = true;
}

} // namespace Dadez
