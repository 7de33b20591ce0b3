// The play screen's touches and in-level widgets: the finger catcher feeding the world, the title
// card, the star counter, the collectible pick-up, the challenge button, the hint button and top
// bar, the tutorial hand of the first pack and the bonus-level intro with its countdown.
#include <algorithm>
#include <cmath>

#include "Animation/Curve.h"
#include "Animation/CurveManager.h"
#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/ScreenTypes.h"
#include "Hints/VisualHint.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/PlayClock.h"
#include "Screens/Common/ResultsPortalLink.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Play/Screen_VisualHints.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_FingerCatcher.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_Slider.h"
#include "Widgets/Widget_ToolTip.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr int kStarLossSoundGroup = 11;
constexpr float kIdlePromptSeconds = 15.0f;
constexpr float kSliderMaxChange = 0.1f;
constexpr const char* kCollectibleCurvePath = "/Dadez/Curves/one_to_one_bounce_fade.xml";
constexpr const char* kChallengeButtonCurvePath = "/Dadez/Curves/brick_bounce.xml";
// The reciprocal of 0.15 seconds: the title goes from invisible to full opacity in that time. The
// 2.85 threshold in _updateTitleWidgets is 3.0 minus the same 0.15, so these numbers must change
// together.
constexpr float kTitleFadeRate = 6.6666665f;
// A fraction of the screen width, so the counters move aside by the same proportion on any screen.
constexpr float kHintHudShift = 0.08f;
constexpr int kStorylineDadez = 1000;
constexpr int kStorylineWompel = 1001;

// Labels and push buttons take the whole colour; any other widget takes just the alpha, so its
// red, green and blue are dropped. A null pointer fails both casts and the last test, which lets
// callers pass a missing widget straight in.
void setTint(Orvel::Widget* widget, const Orvel::Color& colour)
{
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
    {
        label->mBackgroundColor = colour;
        return;
    }
    if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
    {
        button->mColor = colour;
        return;
    }
    if (widget != nullptr)
        widget->mTransparency = colour.a;
}

// Colour and alpha carry the same value, so a tinted picture darkens in step with its opacity: 255
// leaves it opaque white, 0 makes it vanish.
Orvel::Color grey(int alpha)
{
    return Orvel::Color(alpha, alpha, alpha, alpha);
}

// A label's text, when the widget is a label.
void setText(Orvel::Widget* widget, const std::string& text)
{
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        label->setText(text);
}
} // namespace

Orvel::Widget* Screen_Game::_widget(int id) const
{
    return mWidgetMgr->getWidget(id);
}

// An id that the layout lacks is passed over, so callers can hide or show optional widgets without
// a check of their own.
void Screen_Game::_show(int id, bool visible) const
{
    if (Orvel::Widget* widget = _widget(id))
        widget->setVisible(visible);
}

// ---- Layout -----------------------------------------------------------------------------------

void Screen_Game::_setupLayoutWidgets()
{
    // The base size and, further down, the position are read here as the icon's resting state,
    // because the pick-up animation overwrites both on the widget and needs a fixed end point.
    if (Orvel::Widget* icon = _widget(W_CollectibleIcon))
        mCollectibleHudSize = icon->getBaseSize();
    if (auto* catcher = dynamic_cast<Orvel::Widget_FingerCatcher*>(_widget(W_FingerCatcher)))
        catcher->mAcceptsEntered = false;
    if (GameSettings::currentLevelIsBonus)
        _show(W_PortalButton, false);
    mSlider = dynamic_cast<Orvel::Widget_Slider*>(_widget(W_Slider));
    mSliderShown = false;
    if (mSlider != nullptr)
    {
        // A finger far from the handle draws the camera there over a few frames, not in one jump.
        mSlider->setMaxValueChange(kSliderMaxChange);
        mSliderHome = mSlider->getLocalPosition2D();
    }
    _setupChallengeButton();
    if (Orvel::Widget* icon = _widget(W_CollectibleIcon))
        mCollectibleHudPos = icon->getLocalPosition2D();
    // The layout position is kept apart from the widget because _prepareTutorial may shift this
    // widget on narrow screens. Working from the stored home stops the shift from adding up when
    // the level is prepared again.
    if (Orvel::Widget* second = _widget(W_TutorialSecond))
        mTutorialSecondHome = second->getLocalPosition2D();
    const int handId = GameSettings::currentLevelIndex == 1 ? W_TutorialHand1 : W_TutorialHand0;
    if (Orvel::Widget* hand = _widget(handId))
        mTutorialHome = hand->getLocalPosition2D();
}

// ---- Events -----------------------------------------------------------------------------------

void Screen_Game::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    // Focus events of these two widgets stop here and do not reach the base class.
    if (widget != nullptr
        && (widget->getWidgetNameAsInt() == W_BonusHidden || widget->getWidgetNameAsInt() == W_PortalButton))
        return;
    QelmScreen::handleFocus(widget, event);
}

void Screen_Game::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    switch (widgetId)
    {
    case W_FingerCatcher:
        // With both counts at zero there is neither a held nor a released finger to pass on.
        if (ret.valInt1 > 0 || ret.valInt2 > 0)
            _handleFingerCatcher(widget);
        break;
    case W_Pause:
        backKeyPressed();
        break;
    case W_Retry:
    case W_Retry2:
        _onRetryEvent();
        break;
    case W_Challenge:
        _showChallengeDialog();
        break;
    case W_Slider:
        // While the camera animates, slider events are ignored; otherwise the handle and the
        // animation would both be setting the camera.
        if (mSliderShown && !mCameraController->isAnimating())
        {
            _setCameraFromSlider();
            _updateCharacterButtonPlacement();
        }
        break;
    case W_PortalButton:
        if (mUseResultsPortal && !mPerformanceTest)
            if (ResultsPortalLink* results = _resultsLink())
                results->startSkeletonTapAnimation();
        break;
    case W_Hint:
        _show(W_HintTooltip, false);
        _show(W_HintTooltipCompanion, false);
        // A level with no row in the table counts as 0, the same as hints still locked, and leads
        // to the hints screen. Any other value starts the visual hints directly.
        if (PlayerDatabase::readInt(DadezConstants::LevelInfoColumns[DadezConstants::LI_HintsUnlocked],
                                    DadezConstants::LevelInfoTable, "Filename = ?", {_levelFile()})
                .value_or(0)
            == 0)
        {
            Orvel::ScreenManager::pushScreen(SCREEN_HINTS, Orvel::PropertyList());
            Orvel::ScreenManager::commitScreenChanges();
        }
        else
            _activateVisualHints(true);
        break;
    case W_RecordHint:
        if (mVisualHint)
            mVisualHint->saveRawHintFingerData();
        break;
    case W_HintTooltipCompanion:
        _show(W_HintTooltip, false);
        _show(W_HintTooltipCompanion, false);
        break;
    default:
        break;
    }
}

// Turns the catcher's finger list into world touches. Held fingers become a touch-down on their
// first frame and moves after that, unless the camera or the bonus intro claims them; released
// fingers are then reported and acknowledged.
void Screen_Game::_handleFingerCatcher(Orvel::Widget* widget)
{
    auto* catcher = dynamic_cast<Orvel::Widget_FingerCatcher*>(widget);
    if (catcher == nullptr || !mWorld)
        return;
    for (auto& [fingerId, held] : catcher->mFingers)
    {
        if (held.finger == nullptr)
            continue;
        // A touch during a camera animation skips that animation, unless a focus is queued, and in
        // neither case does it reach the world.
        if (mCameraController->isAnimating())
        {
            if (!mFocusQueued)
                mCamera->endAnimations(false);
            continue;
        }
        // The first touch of a bonus intro cuts it short. _endBonusIntro sets mBonusStarted at
        // once, so a second finger in the same pass falls through to the next test instead of
        // ending the intro twice.
        if (isBonusLevel() && !mBonusStarted)
        {
            _endBonusIntro();
            continue;
        }
        // Between the end of the intro and "GO" the countdown is running, and touches are dropped
        // until the timeline sets mBonusTimerRunning.
        if (isBonusLevel() && !mBonusTimerRunning)
            continue;
        const Orvel::Vector2 position = screenToWorld(held.finger->curPos);
        // Zero frames held marks a new finger. Later frames also send the previous position,
        // giving the world a segment from last to current and not just a point.
        if (held.framesHeld == 0)
            mWorld->handleTouchDown(fingerId, position);
        else
            mWorld->handleTouchMoved(fingerId, position, screenToWorld(held.finger->lastPos));
    }
    // The loops run over a copy, so they do not depend on what lostFingerHandled does to the
    // catcher's own list. Releases are not filtered like the held fingers above: handleTouchUp can
    // receive an id whose touch-down was withheld.
    const std::vector<int> lost = catcher->mLostFingers;
    for (int fingerId : lost)
        mWorld->handleTouchUp(fingerId, screenToWorld(catcher->getLostFingerPosition(fingerId)));
    // Acknowledged in a second pass, after the world has been given the last position of all
    // released fingers.
    for (int fingerId : lost)
        catcher->lostFingerHandled(fingerId);
}

// Any reported touch restarts the wait in _updateIdlePrompt and closes the tooltip if it has been
// offered. The visual hint then gets the same pointer, which _worldTouched fills with a
// HintTouchReport.
void Screen_Game::_touchCallback(void* params)
{
    mIdleTime = 0.0f;
    if (mHintTooltipShown)
    {
        _show(W_HintTooltip, false);
        _show(W_HintTooltipCompanion, false);
    }
    if (mVisualHint)
        mVisualHint->onTouchCallback(params);
}

// Translates the world's touch record into the form the hints understand. The report lives on this
// method's stack, so the pointer handed to _touchCallback is good just for the length of that
// call.
void Screen_Game::_worldTouched(void* record)
{
    const auto& touch = *static_cast<const World::TouchListenerRecord*>(record);
    HintTouchReport report;
    report.fingerId = touch.touchId;
    report.kind = touch.kind;
    report.previous = touch.from;
    report.current = touch.to;
    // A cut is a touch that the world marked as owned while no object kind was set, which a
    // negative kind expresses.
    report.cut = touch.owned && touch.objectKind < 0;
    report.rain = touch.onCloud;
    report.objectKind = touch.objectKind;
    _touchCallback(&report);
}

void Screen_Game::setEnabledPauseAndReset(bool enabled)
{
    // Bonus levels refuse to have these buttons disabled but still accept enabling, so a caller
    // may send both without checking the level type.
    if (isBonusLevel() && !enabled)
        return;
    for (int id : {W_Retry, W_Pause, W_Hint})
        if (Orvel::Widget* widget = _widget(id))
            widget->setEnabled(enabled);
}

void Screen_Game::setPortalButtonPosition(const Orvel::Vector2& position)
{
    // The argument is a fraction of the screen, not pixels: 0.5 on an axis lands halfway along it.
    if (Orvel::Widget* button = _widget(W_PortalButton))
        button->setLocalPosition2D(position * Orvel::ScreenCoord::sScreenSize);
}

// ---- Hint button and top bar ------------------------------------------------------------------

void Screen_Game::_setupHintButtons()
{
    const bool hints = mHasHintFile;
    _show(W_Hint, hints);
    if (mCameFromEditor)
        _show(W_RecordHint, true);
    _placeHintTooltip();
    // The offer needs a hint file, enough replays and no hints on display. With a threshold of 3,
    // a replay count of 2 shows nothing and 3 opens the tooltip. Once it has been shown, this
    // block is skipped and does not touch the tooltip again.
    if (!mHintTooltipShown)
    {
        const bool offer = hints && mReplayCount >= mTooltipReplays && !_visualHintsShowing();
        _show(W_HintTooltip, offer);
        if (offer)
            mHintTooltipShown = true;
        else
            _show(W_HintTooltipCompanion, false);
    }
    const int ids[5] = {W_StarSlot0, W_StarSlot1, W_StarSlot2, W_CollectibleSlot, W_CollectibleIcon};
    // Home positions are recorded before the first shift and kept. Reading them again on a later
    // call would take the shifted places as homes and push the counters further right each time.
    if (!mHudHomesRecorded)
    {
        mHudHomeCount = 0;
        for (int i = 0; i < 5; ++i)
        {
            Orvel::Widget* widget = _widget(ids[i]);
            mHudHomeX[i] = widget ? widget->getLocalPosition2D().x : 0.0f;
            mHudHomeCount += widget ? 1 : 0;
        }
        // If none of the five widgets was found the record does not count, and the next call tries
        // again.
        mHudHomesRecorded = mHudHomeCount > 0;
    }
    // On a screen 1000 units wide the counters move 80 to the right. Without a hint file the shift
    // is 0, which puts them back on their homes.
    const float shift = hints ? kHintHudShift * Orvel::ScreenCoord::sScreenSize.x : 0.0f;
    for (int i = 0; i < 5 && mHudHomesRecorded; ++i)
    {
        // x is computed from the recorded home, while y is taken from the widget as it stands, so
        // a vertical move made elsewhere survives.
        if (Orvel::Widget* widget = _widget(ids[i]))
            widget->setLocalPosition2D(Orvel::Vector2(mHudHomeX[i] + shift, widget->getLocalPosition2D().y));
    }
}

// Shows or hides the whole bar. The collectible slot and icon depend on the state of play, so
// their visibility is saved on hiding and brought back on showing, where the other widgets simply
// follow the argument.
void Screen_Game::_showTopMenuBar(bool show)
{
    // Showing the bar must not bring up a hint button in a level that has no hint file.
    _show(W_Hint, show && mHasHintFile);
    if (mCameFromEditor)
        _show(W_RecordHint, show);
    for (int id : {W_StarSlot0, W_StarSlot1, W_StarSlot2, W_Pause, W_Retry})
        _show(id, show);
    Orvel::Widget* slot = _widget(W_CollectibleSlot);
    Orvel::Widget* icon = _widget(W_CollectibleIcon);
    if (!show)
    {
        mSavedSlotVisible = slot && slot->isVisible();
        mSavedIconVisible = icon && icon->isVisible();
        _show(W_CollectibleSlot, false);
        _show(W_CollectibleIcon, false);
        mTopBarHidden = true;
    }
    else if (mTopBarHidden)
    {
        // Reached only after a hide. A show without one leaves the slot and icon alone, since the
        // saved flags would not describe them.
        _show(W_CollectibleSlot, mSavedSlotVisible);
        _show(W_CollectibleIcon, mSavedIconVisible);
        mTopBarHidden = false;
    }
}

void Screen_Game::_placeHintTooltip()
{
    // The tooltip's pointer stands under the hint button, pointing up at its lower part.
    const Orvel::Widget* button = _widget(W_Hint);
    if (mHintTooltip == nullptr || button == nullptr)
        return;
    const Orvel::Vector2 at = button->getWorldPosition2D();
    const float height = button->getBaseSize().y * button->getWorldScale2D().y;
    // Scaled height counts, not the layout height: a button at y 20 with base height 50 and scale
    // 2 puts the arrow at 20 + 75 = 95.
    mHintTooltip->setArrowPosition(Orvel::Vector2(at.x, at.y + 0.75f * height));
}

bool Screen_Game::_visualHintsShowing() const
{
    const Screen_VisualHints* hints = _visualHintsScreen();
    return hints != nullptr && hints->showingHints();
}

// The middle argument is ignored. hide works both ways on the hints screen, but hideTooltip can
// only close the tooltip; passing false leaves it as it is.
void Screen_Game::_hideHints(bool hide, bool, bool hideTooltip)
{
    if (Screen_VisualHints* hints = _visualHintsScreen())
        hints->showHints(!hide);
    if (hideTooltip)
    {
        _show(W_HintTooltip, false);
        _show(W_HintTooltipCompanion, false);
    }
}

void Screen_Game::_updateIdlePrompt(float dt)
{
    // The player already looking at the hint needs no prompt towards it.
    if (mHintTooltipShown || !mHasHintFile || _visualHintsShowing())
        return;
    // Time gathers only while the prompt is still possible, and _touchCallback sets it back to
    // zero, so the player must leave the screen untouched for the full wait.
    mIdleTime += dt;
    if (mIdleTime > kIdlePromptSeconds)
    {
        _show(W_HintTooltip, true);
        // The same flag that _setupHintButtons uses, so the idle prompt and the replay offer do
        // not both appear.
        mHintTooltipShown = true;
        mIdleTime = 0.0f;
    }
}

// ---- Title card -------------------------------------------------------------------------------

void Screen_Game::_prepareTitleCard()
{
    if (auto* number = dynamic_cast<Orvel::Widget_Label*>(_widget(W_LevelNumber)))
    {
        number->mVAlign = Orvel::Widget_Label::VA_TOP;
        number->mHAlign = Orvel::Widget_Label::HA_LEFT;
    }
    Orvel::Widget* title = _widget(W_Title);
    if (title == nullptr)
        return;
    // The timer must start at exactly one of these two constants, because _updateTitleWidgets
    // recognises its first frame by comparing with them. Without a title widget the method has
    // already returned and the timer is left alone.
    mTitleTimer = mViaNextLevel ? kTitleTimeAfterNextLevel : kTitleTime;
    title->setLocalPosition2D(Orvel::Vector2(0.5f * Orvel::ScreenCoord::sScreenSize.x, title->getLocalPosition2D().y));
    // The card stays hidden until _updateTitleWidgets finds the camera at rest and shows it.
    for (int id : {W_Title, W_LevelNumber, W_TitleCompanion, W_TitleCompanion2})
        _show(id, false);
    std::string text;
    if (GameSettings::currentLevelIsChallenge)
    {
        text = Orvel::TextManager::getString(
            PlayerDatabase::readText("Desc", "VexlerChallengeInfo", "ID = ?", {GameSettings::currentLevelChallengeID})
                .value_or(""));
        if (auto* label = dynamic_cast<Orvel::Widget_Label*>(title))
            label->setTextEdgePaddingPercentSize(0.05f);
    }
    else if (GameSettings::currentLevelName == "NULL")
    {
        // A level without a name is titled by its file: "/a/b/first.xml" gives "first". A negative
        // index is read as 0, and one past the end of the list falls back to the loaded level's
        // path.
        const size_t index = static_cast<size_t>(std::max(0, GameSettings::currentLevelIndex));
        std::string file = index < GameSettings::mLevelList.size() ? GameSettings::mLevelList[index] : mLevelPath;
        // With no slash in the path the whole string is kept; without that test, npos + 1 would
        // happen to wrap to 0, so this spells the case out.
        file = file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
        text = file.substr(0, file.find_last_of('.'));
    }
    else
    {
        text = Orvel::TextManager::getString(GameSettings::currentLevelName);
    }
    setText(title, text);
    setText(_widget(W_LevelNumber),
            GameSettings::levelShorthand(GameSettings::currentLevelPackIndex, GameSettings::currentLevelIndex,
                                         GameSettings::currentStoryline, GameSettings::currentLevelIsBonus, false));
}

void Screen_Game::_updateTitleWidgets(float dt)
{
    // The card's time stands still while the camera moves, so the player gets its full length once
    // the view has settled.
    if (mTitleTimer <= 0.0f || mCameraController->isAnimating())
        return;
    // The exact comparison holds because nothing has been subtracted yet. After the first
    // decrement the timer no longer equals its start value, and the widgets are not switched on
    // again.
    if (mTitleTimer == kTitleTime || mTitleTimer == kTitleTimeAfterNextLevel)
    {
        if (isBonusLevel())
        {
            for (int id : {W_TitleCompanion, W_TitleCompanion2, W_SecondCharacterHint})
                _show(id, false);
        }
        else
        {
            _show(W_Title, true);
            _show(W_LevelNumber, true);
            _show(mTitleCompanionWidget, true);
            const bool hint = GameSettings::currentStoryline == kStorylineWompel && GameSettings::shouldShowWompelHint;
            _show(W_SecondCharacterHint, hint);
            // The flag is cleared as the hint is shown, so later title cards leave it out until
            // something sets it again.
            if (hint)
                GameSettings::shouldShowWompelHint = false;
        }
    }
    mTitleTimer -= dt;
    const float t = mTitleTimer;
    // Above 2.85 the card fades in and below 0.15 it fades out; between them f is over 1 and the
    // alpha is capped at 255. At 2.925 f is (3.0 - 2.925) / 0.15 = 0.5, giving 127. A timer above
    // 3 makes f negative, which keeps the card at 0.
    const float f = (t > 2.85f ? 3.0f - t : t) * kTitleFadeRate;
    const int alpha = f <= 0.0f ? 0 : (f >= 1.0f ? 255 : static_cast<int>(f * 255.0f));
    // In a bonus level the timer still runs down, but the title's look belongs to the intro and
    // _updateWidgetFades, so the card must not tint or hide it here.
    if (isBonusLevel())
        return;
    // Relies on the title ids being consecutive in the enum, from W_Title to W_TitleCompanion2.
    for (int id = W_Title; id <= W_TitleCompanion2; ++id)
    {
        Orvel::Widget* widget = _widget(id);
        if (widget == nullptr)
            continue;
        if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
        {
            label->mTextColor = grey(alpha);
            // The background is faded only where it carries a picture; tinting it on a plain label
            // would draw a coloured box behind the text.
            if (label->getTextureSlotCount() > 0 && label->getTexture(0))
                label->mBackgroundColor = grey(alpha);
        }
        else
        {
            setTint(widget, grey(alpha));
        }
    }
    if (mTitleTimer <= 0.0f)
    {
        mViaNextLevel = false;
        for (int id = W_Title; id <= W_TitleCompanion2; ++id)
            _show(id, false);
        // Starts the quarter-second fade of the tutorial hand, which _updateSpecialAnimations
        // holds back while the title is up.
        mTutorialFadeIn = 0.25f;
    }
}

// ---- Star counter -----------------------------------------------------------------------------

void Screen_Game::_prepareStarSlots()
{
    if (!mWorld || !mWorld->mGameState || mStarEmptyTextures.empty())
        return;
    const GameState& state = *mWorld->mGameState;
    const int all = std::min(3, state.getNumSecondaryGoalsOfType(-1));
    int slot = 0;
    // Slots are filled from the left in order of goal type. One goal of type 0 and two of type 2
    // give slot 0 picture 0 and slots 1 and 2 picture 2. Types 3 and 4 share picture 3, and goals
    // beyond three get no slot.
    for (int type = 0; type <= 4 && slot < all; ++type)
    {
        const int ofType = std::min(3, state.getNumSecondaryGoalsOfType(type));
        for (int k = 0; k < ofType && slot < all; ++k, ++slot)
            if (Orvel::Widget* widget = _widget(W_StarSlot0 + slot))
                widget->setTexture(0, mStarEmptyTextures[static_cast<size_t>(std::min(type, 3))]);
    }
}

void Screen_Game::_updateStarCounter()
{
    if (!mWorld || !mWorld->mGameState || mStarHatchedTextures.size() < 4)
        return;
    const GameState& state = *mWorld->mGameState;
    const size_t picture = GameSettings::currentStoryline == kStorylineWompel ? 3 : 2;
    const int all = std::min(3, state.getNumSecondaryGoalsOfType(-1));
    const int hatched = state.getNumSecondaryGoalSuccesses(-1);
    // Textures are set only when a count differs from the last one drawn, so most frames do
    // nothing here.
    if (hatched != mStarsEarned)
    {
        for (int i = 0; i < all && i < std::min(3, hatched); ++i)
            if (Orvel::Widget* widget = _widget(W_StarSlot0 + i))
                widget->setTexture(0, mStarHatchedTextures[picture]);
        mStarsEarned = hatched;
    }
    const int failed = state.getNumSecondaryGoalFailures(-1);
    if (failed != mStarsFailed)
    {
        // Failures fill from the right while successes fill from the left. With three goals, one
        // success and two failures, slot 0 shows hatched and slots 2 and 1 show failed, without
        // the two groups meeting.
        for (int i = 0; i < all && i < std::min(3, failed); ++i)
            if (Orvel::Widget* widget = _widget(W_StarSlot2 - i))
                widget->setTexture(0, mStarFailedTextures[picture]);
        mStarsFailed = failed;
    }
}

// Bonus stars depend on time alone: the slots start as earned and turn to failed as the limits
// pass. The counter is therefore worked out afresh from mPlayTime on each call and not from goal
// counts.
void Screen_Game::_updateStarCounterBonus()
{
    if (!mWorld)
        return;
    const int requirement = mWorld->getBonusTriSeedTimeReq();
    // Whole seconds are compared, so 12.9 seconds still counts as 12. _advanceBonusClock truncates
    // in the same way, which keeps the sound and the picture in step.
    const int elapsed = static_cast<int>(mPlayTime);
    const PlayClock::BonusLimits limits = PlayClock::bonusLimits(requirement);
    // Indexed by slot: the rightmost slot has the three-star limit and is the first to go.
    const int ordered[3] = {limits.oneStar, limits.twoStars, limits.threeStars};
    const int stars = World::getBonusNumStarSuccesses(elapsed, requirement);
    const int blinking = PlayClock::bonusBlinkingSlot(elapsed, requirement);
    for (int slot = 0; slot < 3; ++slot)
    {
        Orvel::Widget* widget = _widget(W_StarSlot0 + slot);
        if (widget == nullptr)
            continue;
        // Once the game is over the blinking stops and the slots return to full opacity, even if
        // one was mid-blink.
        widget->mTransparency
            = (slot == blinking && !mGameOver) ? PlayClock::bonusBlinkOpacity(mPlayTime, ordered[slot]) : 1.0f;
        if (mStarHatchedTextures.size() > 2)
            widget->setTexture(0, slot < stars ? mStarHatchedTextures[2] : mStarFailedTextures[2]);
    }
    mStarsEarned = stars;
}

void Screen_Game::_advanceBonusClock(float dt)
{
    if (!mBonusTimerRunning || !mWorld)
        return;
    const int requirement = mWorld->getBonusTriSeedTimeReq();
    // The star count is taken before and after the step, so the loss sound plays on the frame that
    // crosses a limit. One step that crosses two limits still plays it once.
    const int before = World::getBonusNumStarSuccesses(static_cast<int>(mPlayTime), requirement);
    mPlayTime += dt;
    if (World::getBonusNumStarSuccesses(static_cast<int>(mPlayTime), requirement) < before)
        if (Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr())
            sounds->playSoundFromGroup(kStarLossSoundGroup, 1.0f, 1.0f);
    setText(_widget(W_BonusTime), PlayClock::formatPlayTime(mPlayTime));
}

// ---- Collectible ------------------------------------------------------------------------------

void Screen_Game::_collectibleCallback(void* params)
{
    // Called by the world with the pick-up's data. It places the icon over the object on screen
    // and starts the timer; from there _updateCollectibleAnimation carries the icon to its place
    // in the top bar.
    const auto* pickup = static_cast<const World::CollectiblePickup*>(params);
    if (pickup == nullptr)
        return;
    Orvel::Logger::printf("KQV", Orvel::Logger::LS_DEBUG, "GOT COLLECTIBLE '%s' !!\n", pickup->name.c_str());
    mCollectibleName = pickup->name;
    mCollectibleStartPos = worldToScreen(pickup->position);
    Orvel::Vector2 size = mCamera->worldSizeToScreenSize(pickup->size);
    size.y = -size.y;
    mCollectibleStartSize = size;
    if (Orvel::Widget* icon = _widget(W_CollectibleIcon))
    {
        icon->setLocalPosition2D(mCollectibleStartPos);
        icon->setVisible(true);
        setTint(icon, pickup->colour);
    }
    // Two seconds in all: half a second resting at the pick-up point, then one and a half seconds
    // of flight.
    mCollectibleTimer = 2.0f;
    // A collectible taken after the win has missed the check made at the win, so it is made here.
    if (mWorld && mWorld->mGameState && mWorld->mGameState->isGameWon())
        _checkCollectibleReceived();
    if (ResultsPortalLink* results = _resultsLink())
        results->gotCollectibleAfterLevelComplete(mCollectibleName);
}

void Screen_Game::_updateCollectibleAnimation(float dt)
{
    if (mCollectibleTimer <= 0.0f)
        return;
    mCollectibleTimer -= dt;
    // The timer is pinned to exactly 0 and the rest of the method still runs, so the last frame
    // puts the icon precisely on its resting position and size. The next call returns at the top.
    if (mCollectibleTimer <= 0.0f)
    {
        mCollectibleTimer = 0.0f;
        _show(W_CollectibleSlot, false);
    }
    // Falls from 1 to 0 while the timer goes from 2.0 to 1.5, fading the empty slot out before the
    // icon sets off.
    const float a = std::clamp((mCollectibleTimer - 1.5f) * 2.0f, 0.0f, 1.0f);
    setTint(_widget(W_CollectibleSlot), grey(static_cast<int>(a * 255.0f)));
    const float angle = std::clamp(mCollectibleTimer * 2.0f / 3.0f, 0.0f, 1.0f) * 1.5707964f;
    // The share of the way still to go. Down to 1.5 the angle is held at a quarter turn and s is
    // 1, so the icon waits; at 0.75 s is 1 - cos(45°), about 0.29; at 0 it has arrived. The flight
    // starts fast and slows towards the bar.
    const float s = 1.0f - std::cos(angle);
    Orvel::Widget* icon = _widget(W_CollectibleIcon);
    if (icon == nullptr)
        return;
    if (mCollectibleCurveLoaded && mCollectibleCurve)
    {
        // The curve is read over the opening half second and stays at its end value after that.
        // What it gives above 1 widens the icon and flattens it by the same amount: 1.2 gives k =
        // 0.1, a scale of 1.1 by 0.9.
        const float k = (mCollectibleCurve->evaluate(1.0f - a) - 1.0f) * 2.0f * 0.25f;
        icon->setLocalScale2D(Orvel::Vector2(1.0f + k, 1.0f - k));
    }
    icon->setLocalPosition2D(mCollectibleHudPos + (mCollectibleStartPos - mCollectibleHudPos) * s);
    icon->setBaseSize(mCollectibleHudSize + (mCollectibleStartSize - mCollectibleHudSize) * s);
}

// ---- Challenge button -------------------------------------------------------------------------

void Screen_Game::_setupChallengeButton()
{
    Orvel::Widget* button = _widget(W_Challenge);
    if (button == nullptr)
        return;
    // No button when the level has no challenge, or when the challenge itself is being played.
    if (GameSettings::currentLevelChallengeID < 1 || GameSettings::currentLevelIsChallenge)
    {
        button->setVisible(false);
        return;
    }
    button->setVisible(true);
    // The current position is taken as the place to land, so this must run before
    // _updateChallengeButton starts moving the button. It begins one and a half scaled heights
    // higher: 120 units for a height of 80.
    mChallengeButtonEnd = button->getLocalPosition2D();
    mChallengeButtonStart = Orvel::Vector2(
        mChallengeButtonEnd.x, mChallengeButtonEnd.y - 1.5f * button->getBaseSize().y * button->getWorldScale2D().y);
    // Progress below 0 is waiting time. From -1 the button stays at its start for one second, then
    // drops in during the next.
    mChallengeButtonProgress = -1.0f;
}

// ---- Curves -----------------------------------------------------------------------------------

void Screen_Game::_requestCurves()
{
    Orvel::CurveManager* curves = Orvel::CurveManager::getManager();
    // Cleared before the request, so that a callback arriving during getCurve is not overwritten.
    mCollectibleCurveLoaded = false;
    curves->getCurve(mCollectibleCurve, kCollectibleCurvePath,
                     Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_curveLoadCallback));
    // No callback for this one: _updateChallengeButton tests the pointer on each step and moves in
    // a straight line until the curve is there.
    curves->getCurve(mChallengeButtonCurve, kChallengeButtonCurvePath, Orvel::SharedPtr<Orvel::Callback>());
}

void Screen_Game::_curveLoadCallback(void* params)
{
    const auto* loaded = static_cast<const Orvel::CurveLoadedParameters*>(params);
    // The path is compared so that a load report for another curve cannot mark this one as ready.
    if (loaded != nullptr && loaded->curve && loaded->path == kCollectibleCurvePath)
        mCollectibleCurveLoaded = true;
}

void Screen_Game::_updateChallengeButton(float dt)
{
    if (GameSettings::currentLevelChallengeID < 1 || mChallengeButtonProgress >= 1.0f)
        return;
    // The lower clamp leaves room for long waits, and the upper one ends the motion: at 1 this
    // frame still places the button, and the next call returns early.
    mChallengeButtonProgress = std::clamp(mChallengeButtonProgress + dt, -500.0f, 1.0f);
    const float t = std::clamp(mChallengeButtonProgress, 0.0f, 1.0f);
    const float v = mChallengeButtonCurve ? mChallengeButtonCurve->evaluate(t) : t;
    if (Orvel::Widget* button = _widget(W_Challenge))
        button->setLocalPosition2D(mChallengeButtonStart + (mChallengeButtonEnd - mChallengeButtonStart) * v);
}

// ---- Tutorial hand ----------------------------------------------------------------------------

namespace
{
// All times are seconds left on a timer that counts down, so a larger number comes earlier: the
// hand fades in, strokes from start to target, then fades out near 0.
struct TutorialTiming
{
    float fadeInEnd, strokeEnd, strokeStart, fadeInStart, restart, first;
};
// Row 0 is for level 0 and row 1 for level 1. The second row is the first with 1.5 seconds added
// throughout, which leaves the hand resting at the target longer while the second widget is shown.
// "first" equals fadeInEnd because the opening fade is done by mTutorialFadeIn.
constexpr TutorialTiming kTutorialTimings[2]
    = {{1.875f, 0.525f, 1.725f, 2.175f, 2.25f, 1.875f}, {3.375f, 2.025f, 3.225f, 3.675f, 3.75f, 3.375f}};
} // namespace

void Screen_Game::_prepareTutorial()
{
    for (int id : {W_TutorialHand0, W_TutorialHand1, W_TutorialSecond})
        _show(id, false);
    // A zero timer and a null hand both switch _updateSpecialAnimations off, so the early returns
    // below leave no tutorial running from a previous level.
    mTutorialTimer = 0.0f;
    mTutorialHand = nullptr;
    mTutorialSecond = nullptr;
    const int level = GameSettings::currentLevelIndex;
    if (isBonusLevel() || GameSettings::currentStoryline != kStorylineDadez || GameSettings::currentLevelPackIndex != 0
        || (level != 0 && level != 1))
        return;
    mTutorialHand = _widget(level == 0 ? W_TutorialHand0 : W_TutorialHand1);
    Orvel::Widget* target = _widget(level == 0 ? W_TutorialTarget0 : W_TutorialTarget1);
    // A hand without a target has no stroke to show, so both are required.
    if (mTutorialHand == nullptr || target == nullptr)
    {
        mTutorialHand = nullptr;
        return;
    }
    mTutorialStart = mTutorialHome;
    mTutorialTarget = target->getLocalPosition2D();
    if (level == 1)
    {
        mTutorialSecond = _widget(W_TutorialSecond);
        const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
        // On screens narrower than 2:3 the whole tutorial moves down by a tenth of the height. A
        // 600 by 1000 screen has ratio 0.6, so hand, target and second widget move by 100.
        if (screen.x / screen.y < 0.6666667f)
        {
            const Orvel::Vector2 down(0.0f, 0.1f * screen.y);
            mTutorialStart = mTutorialStart + down;
            mTutorialTarget = mTutorialTarget + down;
            if (mTutorialSecond)
                mTutorialSecond->setLocalPosition2D(mTutorialSecondHome + down);
        }
    }
    mTutorialHand->setVisible(true);
    mTutorialHand->setLocalPosition2D(mTutorialStart);
    // Visible but fully transparent, so the hand is not seen until the fade begins.
    setTint(mTutorialHand, Orvel::Color(0, 0, 0, 0));
    mTutorialTimer = kTutorialTimings[level].first;
}

void Screen_Game::_updateSpecialAnimations(float dt)
{
    // Besides a running timer, the hand needs more than five seconds of play, leaving the player a
    // chance to start unaided.
    if (mTutorialTimer <= 0.0f || mPlayTime <= 5.0f || mTutorialHand == nullptr)
        return;
    const int level = GameSettings::currentLevelIndex == 1 ? 1 : 0;
    const TutorialTiming& timing = kTutorialTimings[level];
    // The first appearance runs on its own quarter second, during which mTutorialTimer stands
    // still: at 0.125 left the alpha is 127. The stroke cycle starts on the following calls.
    if (mTutorialFadeIn > 0.0f)
    {
        mTutorialFadeIn -= dt;
        const float alpha = 255.0f * (1.0f - std::min(1.0f, 4.0f * std::max(0.0f, mTutorialFadeIn)));
        setTint(mTutorialHand, grey(static_cast<int>(alpha)));
        return;
    }
    if (mTitleTimer > 0.0f)
        return;
    float t = mTutorialTimer - dt;
    // In level 1 the second widget shows from the moment the hand reaches its target, 2.025 being
    // that row's strokeEnd.
    if (level == 1 && mTutorialSecond)
        mTutorialSecond->setVisible(t > 0.0f && t < 2.025f);
    // Level 0 repeats for as long as it is played. Level 1 repeats only while the tutorial cloud
    // holds fluid; otherwise the timer stays at or below 0, this frame draws the hand transparent,
    // and the next call returns at once.
    if (t <= 0.0f && (level == 0 || (mWorld && mWorld->hasFluidInTutorialCloud())))
        t = timing.restart;
    mTutorialTimer = t;
    int alpha = 255;
    // f runs from 1 to 0 as the hand fades in on a repeat. In level 0 at 2.025 left it is 0.5 and
    // the alpha is 128.
    const float f = (t - timing.fadeInEnd) / (timing.fadeInStart - timing.fadeInEnd);
    if (f >= 1.0f)
        alpha = 0;
    else if (f > 0.0f)
        alpha = 255 - static_cast<int>(f * 255.0f);
    const float g = std::clamp((t - timing.strokeEnd) / (timing.strokeStart - timing.strokeEnd), 0.0f, 1.0f);
    // The cosine eases both ends of the stroke. s is 1 at the start position and 0 at the target;
    // in level 0 at 1.125 left g and s are both 0.5, halfway along.
    const float s = 0.5f - 0.5f * std::cos(g * 3.14159265f);
    mTutorialHand->setLocalPosition2D(mTutorialTarget + (mTutorialStart - mTutorialTarget) * s);
    // The last 0.3 seconds of the cycle, from 0.375 to 0.075 left, fade the hand out and replace
    // the alpha worked out above. At 0.225 h is 0.5, giving 127.
    const float h = (t - 0.075f) * 3.3333333f;
    if (h < 1.0f)
    {
        alpha = h <= 0.0f ? 0 : static_cast<int>(h * 255.0f);
        if (mTutorialSecond)
            mTutorialSecond->setVisible(false);
    }
    setTint(mTutorialHand, grey(alpha));
}

// ---- Bonus intro ------------------------------------------------------------------------------

void Screen_Game::_updateWidgetFades()
{
    // Copies the two fade values, which the bonus timeline animates, onto their widgets. It hides
    // a group at zero but never shows one, so raising a fade again is not enough to bring widgets
    // back. The loop needs the intro ids to be consecutive.
    for (int id = W_BonusIntro; id <= W_BonusIntroText; ++id)
    {
        if (Orvel::Widget* widget = _widget(id))
        {
            widget->mTransparency = mBonusHudFade;
            if (mBonusHudFade <= 0.0f)
                widget->setVisible(false);
        }
    }
    for (int id : {W_Title, W_BonusCountdown})
    {
        if (Orvel::Widget* widget = _widget(id))
        {
            widget->mTransparency = mTitleFade;
            if (mTitleFade <= 0.0f)
                widget->setVisible(false);
        }
    }
    if (mTitleFade > 0.0f && mPerformanceTest)
        _show(W_Title, false);
}

void Screen_Game::_startBonusIntro()
{
    _clipCameraToWorld();
    _show(W_BonusHidden, false);
    _show(W_BonusTime, true);
    setText(_widget(W_BonusTime), PlayClock::formatPlayTime(mPlayTime));
    for (int id : {W_BonusIntro, W_BonusTap0, W_BonusIntroText})
        _show(id, true);
    for (int id : {W_LevelNumber, W_TitleCompanion, W_TitleCompanion2})
        _show(id, false);
    // Each round lasts 0.5 + 0.25 + 0.5 = 1.25 seconds, the delay in a step setting its length.
    // The middle step leaves W_BonusTap0 up beside W_BonusTap1, and W_BonusTap1 stays until the
    // next round hides it. Three rounds take 3.75 seconds.
    for (int round = 0; round < 3; ++round)
    {
        auto* first = new Orvel::ActionConcurrent();
        first->addAction(new Action_ToggleWidgetVisible(_widget(W_BonusTap0), true));
        first->addAction(new Action_ToggleWidgetVisible(_widget(W_BonusTap2), false));
        first->addAction(new Action_ToggleWidgetVisible(_widget(W_BonusTap1), false));
        first->addAction(new Orvel::Action_Delay(0.5f));
        mBonusTimeline.addActionToTrack(0, first);
        auto* second = new Orvel::ActionConcurrent();
        second->addAction(new Action_ToggleWidgetVisible(_widget(W_BonusTap1), true));
        second->addAction(new Orvel::Action_Delay(0.25f));
        mBonusTimeline.addActionToTrack(0, second);
        auto* third = new Orvel::ActionConcurrent();
        third->addAction(new Action_ToggleWidgetVisible(_widget(W_BonusTap0), false));
        third->addAction(new Action_ToggleWidgetVisible(_widget(W_BonusTap2), true));
        third->addAction(new Orvel::Action_Delay(0.5f));
        mBonusTimeline.addActionToTrack(0, third);
    }
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_FloatSlerpIn(&mBonusHudFade, 0.0f, 0.25f));
    // Queued behind the fade on the same track, so an untouched intro moves on by itself after
    // about four seconds.
    mBonusTimeline.addActionToTrack(
        0,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Game::_bonusStage2Callback), nullptr));
}

void Screen_Game::_bonusStage2Callback(void*)
{
    // From here a touch no longer counts as skipping the intro, so the countdown cannot be queued
    // a second time.
    mBonusStarted = true;
    _runBonusTutorialStage2();
}

void Screen_Game::_endBonusIntro()
{
    mBonusStarted = true;
    // Clearing comes first: it drops the remaining rounds and also the queued
    // _bonusStage2Callback, which would otherwise start a second countdown after this one.
    mBonusTimeline.clearActions();
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_FloatSlerpIn(&mBonusHudFade, 0.0f, 0.25f));
    _runBonusTutorialStage2();
}

// Queues the countdown on the track that carried the intro. "3" is set at once, and "2", "1" and
// the go text follow at half-second steps, so play opens 1.5 seconds after the countdown appears.
void Screen_Game::_runBonusTutorialStage2()
{
    auto* countdown = dynamic_cast<Orvel::Widget_Label*>(_widget(W_BonusCountdown));
    if (countdown != nullptr)
        countdown->setText("3");
    Orvel::Widget* title = _widget(W_Title);
    if (title != nullptr)
        if (Orvel::Widget* place = _widget(W_BonusCountdownPlace))
            title->setLocalPosition2D(place->getLocalPosition2D());
    // The timeline writes the text later, after this method has returned, so the target must
    // outlive it. Without a countdown label the member string takes the writes, and the steps and
    // the timer start keep their timing.
    std::string* text = countdown ? &countdown->mText : &mCountdownScratch;
    mBonusTimeline.addActionToTrack(0, new Action_ToggleWidgetVisible(title, true));
    mBonusTimeline.addActionToTrack(0, new Action_ToggleWidgetVisible(countdown, true));
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_Delay(0.5f));
    mBonusTimeline.addActionToTrack(0, new Action_SetValue<std::string>(text, "2"));
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_Delay(0.5f));
    mBonusTimeline.addActionToTrack(0, new Action_SetValue<std::string>(text, "1"));
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_Delay(0.5f));
    mBonusTimeline.addActionToTrack(0, new Action_SetValue<std::string>(text, Orvel::TextManager::getString("GO")));
    // Set together with the go text: this starts _advanceBonusClock and lets _handleFingerCatcher
    // pass touches to the world.
    mBonusTimeline.addActionToTrack(0, new Action_SetValue<bool>(&mBonusTimerRunning, true));
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_Delay(0.5f));
    mBonusTimeline.addActionToTrack(0, new Orvel::Action_FloatSlerpIn(&mTitleFade, 0.0f, 0.25f));
}

} // namespace Dadez
