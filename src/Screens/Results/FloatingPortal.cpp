/*
 * Draws a round window onto the results scene and moves it between its place in the level, the
 * payoff view and the full screen. Position, scale, texture offset and texture scale describe the
 * window; draw() reads them each frame and the transitions animate them through actions on the
 * results screen's timeline. That timeline has one track for the portal's moves and one for the
 * scene's animations, and a transition queues its actions there and returns at once. Targets and
 * durations come from PortalSettings by pack, while the world and payoff positions must be
 * supplied through setPortalScreenPositions() beforehand.
 */
#include "Screens/Results/FloatingPortal.h"

#include <algorithm>
#include <cmath>

#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/PortalSettings.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "IO/DatabaseTransaction.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "Objects/GameActions.h"
#include "Screens/Results/ResultsPlayHost.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Animation/SkeletonActor.h"

namespace Dadez
{

namespace
{
// An animation of the portal scene: played and left, or played until the scene reports it finished.
Orvel::IAction* sceneAnimation(const Orvel::SharedPtr<Orvel::Widget_Animation>& scene, const std::string& name,
                               Orvel::AnimationPlaybackMode mode, int count, bool waitForEnd)
{
    if (waitForEnd)
        return new Action_PlayAnimationOnWidgetAndWaitForCompletion(scene, name, mode, count);
    return new Action_PlayAnimationOnWidget(scene, name, mode, count);
}
} // namespace

namespace
{

// Shared by draw() and coversScreenAtSceneSize(), which must agree on the shape: with 16 sides the
// edges come as near as cos(pi / 16), about 98.1% of the radius, to the centre.
constexpr int kDiscSegments = 16;
constexpr unsigned kSuccessSoundGroup = 700;
constexpr unsigned kSuccessCheerGroup = 701;
constexpr unsigned kSuccessCheerGroupSecondStory = 702;
constexpr int kSecondStoryline = 1001;

Orvel::Vector2 screenSize()
{
    return Orvel::ScreenCoord::sScreenSize;
}

template <class ActionT>
Orvel::ActionPtr actionPtr(ActionT* action)
{
    return Orvel::CreateActionPtr(action);
}

} // namespace

FloatingPortal::FloatingPortal(Screen_ResultsPortal* resultsScreen)
    : mWaterMeter(*this)
    , mResultsScreen(resultsScreen)
{
    // Gives the texture window an offset from the settings before the portal has been placed for
    // the first time.
    mTextureOffset = _positionEntry("world", "uv_pos");
}

std::string FloatingPortal::_pack() const
{
    return GameSettings::currentLevelPackName;
}

// Animations are looked up by pack and level index, whereas the times, scales and positions below
// depend on the pack alone.
std::string FloatingPortal::_animation(const std::string& id) const
{
    return PortalSettings::getInstance()->getAnimation(_pack(), GameSettings::currentLevelIndex, id);
}

float FloatingPortal::_time(const std::string& transition, const std::string& entry) const
{
    return PortalSettings::getInstance()->getTransitionTime(_pack(), transition, entry);
}

float FloatingPortal::_scaleEntry(const std::string& transition, const std::string& entry) const
{
    return PortalSettings::getInstance()->getTransitionScale(_pack(), transition, entry);
}

Orvel::Vector2 FloatingPortal::_positionEntry(const std::string& transition, const std::string& entry) const
{
    return PortalSettings::getInstance()->getTransitionPosition(_pack(), transition, entry);
}

Orvel::Vector2 FloatingPortal::_widgetTarget(const std::string& transition) const
{
    // The setting is a fraction of the screen and the result is in pixels: (0.5, 0.25) on an 800 x
    // 480 screen gives (400, 120).
    return _positionEntry(transition, "widget_pos") * screenSize();
}

float FloatingPortal::getPayoffScale() const
{
    // Reads "payoff" even for packs whose failures move by "payoffFail".
    return _scaleEntry("payoff", "screen_scale");
}

Orvel::Vector2 FloatingPortal::screenClampWorldPosition(Orvel::Vector2 p, float margin)
{
    // Each axis is limited on its own to the range from margin to 1 - margin: with a margin of
    // 0.1, 0.05 becomes 0.1 and 0.97 becomes 0.9. The margin should not exceed 0.5, or the two
    // limits would cross.
    const auto clamp = [margin](float m) { return m <= margin ? margin : std::min(m, 1.0f - margin); };
    return Orvel::Vector2(clamp(p.x), clamp(p.y));
}

void FloatingPortal::setPortalScreenPositions(const Orvel::Vector2& world, float worldScale,
                                              const Orvel::Vector2& payoff)
{
    // Nothing moves here. The values are used the next time the portal is placed or a transition
    // to the world or the payoff is queued.
    mWorldPosition = world;
    mWorldScale = worldScale;
    mPayoffPosition = payoff;
}

void FloatingPortal::update(float dt)
{
    mWaterMeter.update(dt);
}

void FloatingPortal::textureWindow(Orvel::Vector2& centre, Orvel::Vector2& halfExtent) const
{
    // The scene may fill just a part of its texture, so the window is laid out within that part.
    // Without a scene texture the full 0 to 1 range is assumed.
    Orvel::Vector2 minUV(0.0f, 0.0f), maxUV(1.0f, 1.0f);
    if (mResultsScreen != nullptr && mResultsScreen->getSceneTexture())
    {
        minUV = mResultsScreen->getSceneTexture()->minUV_;
        maxUV = mResultsScreen->getSceneTexture()->maxUV_;
    }
    const Orvel::Vector2 span = maxUV - minUV;
    const Orvel::Vector2 screen = screenSize();
    // An unset scale of 0 is treated as 1 to keep the divisions below valid;
    // coversScreenAtSceneSize() applies the same rule.
    const float textureScale = mTextureScale != 0.0f ? mTextureScale : 1.0f;
    centre = Orvel::Vector2(minUV.x + (0.5f + mTextureOffset.x) * span.x, minUV.y + (0.5f + mTextureOffset.y) * span.y);
    // The window's radii: at texture scale 1 the disc shows the scene at its own size, undistorted.
    halfExtent = Orvel::Vector2(span.x * mScale / textureScale, span.y * mScale * screen.x / (screen.y * textureScale));
}

// Tells whether the disc alone fills the screen with the scene exactly where it would be if drawn
// directly. That needs a texture scale of 1, a centre that shows the scene point lying at that
// same screen position, and a disc that reaches the farthest corner.
bool FloatingPortal::coversScreenAtSceneSize() const
{
    constexpr float kTolerance = 0.002f;
    const Orvel::Vector2 screen = screenSize();
    // Over the world the answer is no regardless of the size, and an empty screen is refused too.
    if (mOverWorld || !(screen.x > 0.0f) || !(screen.y > 0.0f))
        return false;
    const float textureScale = mTextureScale != 0.0f ? mTextureScale : 1.0f;
    if (std::fabs(textureScale - 1.0f) > kTolerance
        || std::fabs(mPosition.x - 0.5f - mTextureOffset.x) > kTolerance
        || std::fabs(mPosition.y - 0.5f - mTextureOffset.y) > kTolerance)
        return false;
    // The disc is a polygon: its edges' middles are its nearest points to the centre.
    const float inner = mScale * screen.x * std::cos(float(M_PI) / float(kDiscSegments));
    // The distances go to the farther side on each axis, and thus to the farthest corner. For a
    // centred disc on 800 x 400 they are 400 and 200, a corner distance of about 447 pixels:
    // mScale 0.56 reaches about 439 and fails, 0.58 reaches about 455 and passes.
    const float dx = std::max(mPosition.x, 1.0f - mPosition.x) * screen.x;
    const float dy = std::max(mPosition.y, 1.0f - mPosition.y) * screen.y;
    return inner * inner >= dx * dx + dy * dy;
}

void FloatingPortal::draw(Orvel::SpriteBatch& batch)
{
    const Orvel::Vector2 screen = screenSize();
    // Refreshed even when there is no scene texture, and before the water meter is drawn.
    mCentreInPixels = Orvel::Vector2(mPosition.x * screen.x, mPosition.y * screen.y);
    batch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mResultsScreen != nullptr && mResultsScreen->getSceneTexture())
    {
        Orvel::Vector2 centre, halfExtent;
        textureWindow(centre, halfExtent);
        // The scene is rendered with y upwards, so a texture row v holds the screen row v x height:
        // the window needs no flip.
        batch.drawCircle(mResultsScreen->getSceneTexture(), mCentreInPixels, mScale * screen.x,
                         Orvel::Rect(centre, halfExtent), Orvel::Color::White, kDiscSegments);
    }
    mWaterMeter.draw(batch);
    batch.flush();
}

// Puts the portal straight to the state that transitionPortalToWorld() reaches by animation. It
// acts once for a pending placement; later calls do nothing unless forced.
void FloatingPortal::setPortalToWorld(bool force)
{
    if (!mPlacementPending && !force)
        return;
    mPlacementPending = false;
    mOverWorld = true;
    mPosition = mWorldPosition;
    mScale = mWorldScale;
    mTextureOffset = _positionEntry("world", "uv_pos");
    // Read afresh from the settings on each placement, so the halving for space levels below is
    // not applied on top of an earlier one.
    mTextureScale = _scaleEntry("world", "uv_scale");
    mAnimationScale = _scaleEntry("world", "widget_scale");
    ResultsPlayHost* host = ResultsPlayHost::find();
    // Without a results screen just the portal's own numbers are set. This branch returns, so the
    // halving here and the one further down cannot both run.
    if (mResultsScreen == nullptr)
    {
        if (host != nullptr && host->isSpaceEnvironment())
            mTextureScale *= 0.5f;
        return;
    }
    if (Orvel::Widget_Animation* scene = mResultsScreen->getSceneWidget())
    {
        if (Orvel::SkeletonActor* actor = scene->getSkeletonActor())
        {
            // Existing props are removed first, so a forced second placement does not add them
            // twice.
            actor->clearSceneProps();
            if (const PortalSettings::ScenePropMap* props
                = PortalSettings::getInstance()->getInitialSceneProps(_pack(), GameSettings::currentLevelIndex))
            {
                for (const auto& [name, prop] : *props)
                {
                    // The scene names are joined with a bar: "a" and "b" become "a|b", and a prop
                    // without scenes passes an empty string.
                    std::string scenes;
                    for (const std::string& sceneName : prop.scenes)
                        scenes += (scenes.empty() ? "" : "|") + sceneName;
                    actor->makePropSceneProp(name, scenes, prop.animation, false);
                }
            }
        }
        scene->setLocalPosition2D(_widgetTarget("world"));
    }
    if (host != nullptr && host->isSpaceEnvironment())
        mTextureScale *= 0.5f;
    // The step has the signature of a timeline callback, so a direct call passes null for the
    // unused data.
    mResultsScreen->_onDisableWidgetMgr(nullptr);
    if (host != nullptr)
        host->setPortalButtonPosition(mPosition);
    mResultsScreen->setVisible(true);
}

void FloatingPortal::_addSceneMove(Orvel::ActionConcurrent& group, const std::string& transition)
{
    if (mResultsScreen != nullptr && mResultsScreen->getSceneWidgetPtr())
        group.addAction(new Orvel::Action_NodeLerpTo(mResultsScreen->getSceneWidgetPtr(), _widgetTarget(transition),
                                                     _time(transition, "to_widget_pos")));
}

void FloatingPortal::_addAnimationScaleTween(Orvel::ActionConcurrent& group, const std::string& transition)
{
    // The action receives the address of a member, as the other tweens in this class do, so the
    // portal must outlive the actions that are still on the timeline.
    group.addAction(new Orvel::Action_FloatSlerpTo(&mAnimationScale, _scaleEntry(transition, "widget_scale"),
                                                   _time(transition, "to_widget_scale")));
}

void FloatingPortal::_addDelay(int track, float seconds)
{
    // A delay goes at the current end of the track and holds back what is added after it; zero or
    // negative times add nothing.
    if (seconds > 0.0f && mResultsScreen != nullptr)
        mResultsScreen->mActionTimeline.addActionToTrack(track, new Orvel::Action_Delay(seconds));
}

void FloatingPortal::_addStep(Orvel::ActionSequence& sequence, void (Screen_ResultsPortal::*step)(void*))
{
    // Binds to the results screen without a check, so callers return early when there is none.
    sequence.addAction(new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(mResultsScreen, step), nullptr));
}

// Queues the portal's move on one track and the scene's result animation on the other, so the two
// run side by side. On success the way to the results is queued behind them; on failure the scene
// returns to idle and the replay is prepared.
void FloatingPortal::transitionPortalToPayoff(GameEndState state)
{
    mOverWorld = false;
    if (mResultsScreen == nullptr)
        return;
    const bool success = state == GES_SUCCESS;
    if (success)
    {
        // The animations are switched and the sounds played immediately, not through the timeline,
        // so they do not wait for the payoff's delay.
        mResultsScreen->setAnimationsForResults();
        Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
        sound->playSoundFromGroup(kSuccessSoundGroup, 1.0f, 1.0f);
        sound->playSoundFromGroup(GameSettings::currentStoryline == kSecondStoryline ? kSuccessCheerGroupSecondStory
                                                                                     : kSuccessCheerGroup,
                                  1.0f, 1.0f);
    }
    std::string transition = "payoff";
    // The failure variant is optional; packs without it use the ordinary payoff moves for failures
    // too.
    if (!success && PortalSettings::getInstance()->hasTransition(_pack(), "payoffFail"))
        transition = "payoffFail";

    // These moves belong in one group because draw() combines position, scale and texture window:
    // they have to change together for the view to glide. The position's target comes from
    // setPortalScreenPositions(), the others from the settings.
    auto* groupA = new Orvel::ActionConcurrent();
    groupA->addAction(new Orvel::Action_VectorSlerpTo(&mPosition, mPayoffPosition, _time(transition, "to_pos")));
    groupA->addAction(new Orvel::Action_FloatSlerpTo(&mScale, _scaleEntry(transition, "screen_scale"),
                                                     _time(transition, "to_scale")));
    groupA->addAction(new Orvel::Action_VectorSlerpTo(&mTextureOffset, _positionEntry(transition, "uv_pos"),
                                                      _time(transition, "to_uv_pos")));
    groupA->addAction(new Orvel::Action_FloatSlerpTo(&mTextureScale, _scaleEntry(transition, "uv_scale"),
                                                     _time(transition, "to_uv_scale")));
    _addSceneMove(*groupA, transition);
    _addAnimationScaleTween(*groupA, transition);
    // The least time of the payoff comes from "payoff" also when "payoffFail" supplies the moves.
    groupA->addAction(new Orvel::Action_Delay(_time("payoff", "minimum_to_wait")));
    if (const Orvel::SharedPtr<Orvel::SoundEffectInstance>& loop = mResultsScreen->getAmbientLoop())
    {
        // Started silent so that the fade in the group brings it in without a jump in volume.
        loop->play(0.0f);
        groupA->addAction(new Action_FadeSoundEffect(loop, 1.0f, 0.5f, false));
    }

    // States other than success and no liquid fall to the wrong-liquid animation.
    const char* animationId = state == GES_SUCCESS ? "success"
        : state == GES_NO_LIQUID                   ? "failNoLiquid"
                                                   : "failWrongLiquid";
    auto* sequenceB = new Orvel::ActionSequence();
    sequenceB->addAction(
        sceneAnimation(mResultsScreen->getSceneWidgetPtr(), _animation(animationId), Orvel::APM_ONCE, 0, true));
    // Must be queued before sequenceB to come ahead of it. The moves track gets no delay here, so
    // the disc starts moving while the scene is still waiting.
    _addDelay(Screen_ResultsPortal::kTrackPortalScene, _time("payoff", "to_delay"));

    Orvel::ActionTimeline& timeline = mResultsScreen->mActionTimeline;
    if (!success)
    {
        // The scene animation ahead of this is waited for, so the replay is prepared after the
        // failure has been seen. The idle animation is not waited for and lets the sequence end.
        sequenceB->addAction(new Orvel::Action_TimedCallback(
            0.01f,
            Orvel::CreateMemberCallbackPtr(mResultsScreen, &Screen_ResultsPortal::_onProgressToFailedReplayLevel),
            nullptr));
        sequenceB->addAction(
            sceneAnimation(mResultsScreen->getSceneWidgetPtr(), _animation("idle"), Orvel::APM_ONCE, 0, false));
    }
    else
    {
        Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
        const int musicGroup = sound->getCurrentMusicGroup();
        // Only music of groups 4 and 5 is faded out on a success. The fade joins groupA, which is
        // why the group goes onto the timeline after this.
        if ((musicGroup == 4 || musicGroup == 5) && sound->isMusicPlaying())
            groupA->addAction(new Action_FadeMusic(0.0f, 2.0f, false));
    }
    timeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalMoves, groupA);
    timeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalScene, sequenceB);
    if (!success)
        return;
    // These levels leave for a separate results screen half a second after the payoff's moves end.
    // Otherwise the fullscreen actions are queued straight away and start when the payoff's
    // actions on their tracks are done.
    if (GameSettings::currentLevelIsLOTW)
        timeline.addActionToTrack(
            Screen_ResultsPortal::kTrackPortalMoves,
            new Orvel::Action_TimedCallback(
                0.5f, Orvel::CreateMemberCallbackPtr(*this, &FloatingPortal::LOTWTransitionToResults), nullptr));
    else
        transitionPortalToFullscreen();
}

void FloatingPortal::transitionPortalToFullscreen()
{
    mOverWorld = false;
    if (mResultsScreen == nullptr)
        return;
    const std::string transition = "fullscreen";
    // After a payoff this code runs while the payoff is still queued. Pause and reset are
    // therefore disabled, and the two widgets below hidden, from the start of the payoff and not
    // from the growth to full screen.
    if (ResultsPlayHost* host = ResultsPlayHost::find())
        host->setEnabledPauseAndReset(false);
    Screen_ResultsPortal& results = *mResultsScreen;
    if (Orvel::Widget* picture = results.mWidgetMgr->getWidget(310))
        picture->setVisible(false);
    if (Orvel::Widget* button = results.mWidgetMgr->getWidget(202))
        button->setVisible(false);

    auto* groupC = new Orvel::ActionConcurrent();
    _addSceneMove(*groupC, transition);
    _addAnimationScaleTween(*groupC, transition);

    // The position and texture offset come first and the growth follows in groupE, so the disc is
    // already in place when it starts to widen.
    auto* groupD = new Orvel::ActionConcurrent();
    groupD->addAction(new Orvel::Action_Callback(
        Orvel::CreateMemberCallbackPtr(mResultsScreen, &Screen_ResultsPortal::disableRewindButton), nullptr));
    groupD->addAction(new Orvel::Action_VectorSlerpTo(&mPosition, _positionEntry(transition, "screen_pos"),
                                                      _time(transition, "to_pos")));
    groupD->addAction(new Orvel::Action_VectorSlerpTo(&mTextureOffset, _positionEntry(transition, "uv_pos"),
                                                      _time(transition, "to_uv_pos")));
    auto* groupE = new Orvel::ActionConcurrent();
    groupE->addAction(new Orvel::Action_FloatSlerpTo(&mScale, _scaleEntry(transition, "screen_scale"),
                                                     _time(transition, "to_scale")));
    groupE->addAction(new Orvel::Action_FloatSlerpTo(&mTextureScale, _scaleEntry(transition, "uv_scale"),
                                                     _time(transition, "to_uv_scale")));
    // Runs after the growth has ended and waits a further 60% of its time: with a "to_scale" of 1
    // second, 0.6 seconds. The score snapshot must come before unloadLevel, since the host
    // supplies it from the level being left.
    auto* sequenceF = new Orvel::ActionSequence();
    sequenceF->addAction(new Orvel::Action_TimedCallback(
        0.6f * _time(transition, "to_scale"),
        Orvel::CreateMemberCallbackPtr(*this, &FloatingPortal::_onSendScoreSnapshotToResultsScreen), nullptr));
    _addStep(*sequenceF, &Screen_ResultsPortal::unloadLevel);

    // The order is fixed: move, grow, take the score and unload, and finally enable the results
    // widgets.
    auto* sequenceN = new Orvel::ActionSequence();
    sequenceN->addAction(groupD);
    sequenceN->addAction(groupE);
    sequenceN->addAction(sequenceF);
    _addStep(*sequenceN, &Screen_ResultsPortal::_onEnableWidgetMgr);

    // This sequence waits for each gag animation to finish, so the two analytics steps enclose the
    // gag and the optional animation after it. The rewind button, disabled in groupD, returns once
    // they are over, and the score display appears after that.
    auto* sequenceR = new Orvel::ActionSequence();
    _addStep(*sequenceR, &Screen_ResultsPortal::_onSendGagStartAnalytics);
    sequenceR->addAction(
        sceneAnimation(results.getSceneWidgetPtr(), _animation("resultsGag"), Orvel::APM_ONCE, 0, true));
    const std::string postGag = _animation("resultsPostGag");
    // The follow-up animation is optional; an empty name leaves it out.
    if (!postGag.empty())
        sequenceR->addAction(sceneAnimation(results.getSceneWidgetPtr(), postGag, Orvel::APM_ONCE, 0, true));
    _addStep(*sequenceR, &Screen_ResultsPortal::_onSendGagEndAnalytics);
    _addStep(*sequenceR, &Screen_ResultsPortal::enableRewindButton);
    _addStep(*sequenceR, &Screen_ResultsPortal::_doPostGagSoundTasks);
    _addStep(*sequenceR, &Screen_ResultsPortal::_showScoreUI);
    sequenceR->addAction(
        sceneAnimation(results.getSceneWidgetPtr(), _animation("resultsIdle"), Orvel::APM_ONCE, 0, false));

    // Both tracks get the same delay, which keeps the gag and the growth offset from each other
    // just as the payoff left them.
    const float delay = _time(transition, "to_delay");
    _addDelay(Screen_ResultsPortal::kTrackPortalMoves, delay);
    _addDelay(Screen_ResultsPortal::kTrackPortalScene, delay);
    // The scene widget moves and scales alongside the whole of sequenceN, not just during one of
    // its stages.
    auto* groupZ = new Orvel::ActionConcurrent();
    groupZ->addAction(groupC);
    groupZ->addAction(sequenceN);
    results.mActionTimeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalMoves, groupZ);
    results.mActionTimeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalScene, sequenceR);
}

void FloatingPortal::_onSendScoreSnapshotToResultsScreen(void*)
{
    // Looked up when the callback runs, as the host may have gone since the action was queued.
    if (ResultsPlayHost* host = ResultsPlayHost::find())
        host->updateLevelResultsScreen();
}

void FloatingPortal::LOTWTransitionToResults(void*)
{
    ResultsPlayHost* host = ResultsPlayHost::find();
    if (host == nullptr)
        return;
    {
        // The win and the achievements it raises are saved together.
        Orvel::DatabaseTransaction save(DadezConstants::PLAYER_DATABASE_KEY);
        host->updateDatabase(true);
        host->checkAchievements();
        save.commit();
    }
    // Fetched after the database and achievement updates, so the properties can reflect both.
    Orvel::PropertyList properties = host->getLevelResultsProperties();
    properties.setValueForKey("IsLOTWResults", true);
    ScreenSettings::goLevelResults(properties);
}

// Queues the scene's intro and then, through transitionPortalToWorld(), the return of the disc to
// the level. The argument has the type of a callback's data: it is either null or a PropertyList.
void FloatingPortal::transitionPortalToIntro(void* properties)
{
    mOverWorld = false;
    if (mResultsScreen == nullptr)
        return;
    const std::string transition = "intro";
    mWaterMeter.reset();
    mResultsScreen->setAnimationsForPortal();
    const auto* list = static_cast<const Orvel::PropertyList*>(properties);
    std::string intro = _animation("intro");
    if (list != nullptr && list->keyExists("Replay") && (*list)["Replay"].asBool())
    {
        // A replay uses its own intro if the settings name one and falls back to the normal intro
        // otherwise.
        const std::string replayIntro = _animation("replayIntro");
        if (!replayIntro.empty())
            intro = replayIntro;
    }
    auto* groupI = new Orvel::ActionConcurrent();
    if (GameSettings::musicOn)
        groupI->addAction(new Action_FadeMusic(1.0f, 1.0f, false));
    // The intro is one that is waited for, so the move to the world, queued behind this group,
    // does not cut it short.
    groupI->addAction(sceneAnimation(mResultsScreen->getSceneWidgetPtr(), intro, Orvel::APM_ONCE, 0, true));
    _addSceneMove(*groupI, transition);
    groupI->addAction(new Orvel::Action_VectorSlerpTo(&mPosition, _positionEntry(transition, "screen_pos"),
                                                      _time(transition, "to_pos")));
    groupI->addAction(new Orvel::Action_FloatSlerpTo(&mScale, _scaleEntry(transition, "screen_scale"),
                                                     _time(transition, "to_scale")));
    _addAnimationScaleTween(*groupI, transition);
    groupI->addAction(new Orvel::Action_VectorSlerpTo(&mTextureOffset, _positionEntry(transition, "uv_pos"),
                                                      _time(transition, "to_uv_pos")));
    groupI->addAction(new Orvel::Action_FloatSlerpTo(&mTextureScale, _scaleEntry(transition, "uv_scale"),
                                                     _time(transition, "to_uv_scale")));
    _addDelay(Screen_ResultsPortal::kTrackPortalMoves, _time(transition, "to_delay"));
    mResultsScreen->mActionTimeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalMoves, groupI);
    // Sets mOverWorld at once although its moves come after the intro, so
    // coversScreenAtSceneSize() answers false while the intro plays.
    transitionPortalToWorld();
}

void FloatingPortal::transitionPortalToWorld()
{
    mOverWorld = true;
    if (mResultsScreen == nullptr)
        return;
    const std::string transition = "world";
    Orvel::ActionTimeline& timeline = mResultsScreen->mActionTimeline;
    // This second is added to the transition's own delay further down: a "to_delay" of 0.5 keeps
    // the disc in place for 1.5 seconds in all.
    timeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalMoves, new Orvel::Action_Delay(1.0f));
    mResultsScreen->_onDisableWidgetMgr(nullptr);

    ResultsPlayHost* host = ResultsPlayHost::find();
    // The halving is worked into the tween's target and not into mTextureScale, which still holds
    // the value the animation starts from. The result matches what setPortalToWorld() sets
    // directly.
    float textureScale = _scaleEntry(transition, "uv_scale");
    if (host != nullptr && host->isSpaceEnvironment())
        textureScale *= 0.5f;
    auto* groupW = new Orvel::ActionConcurrent();
    groupW->addAction(
        sceneAnimation(mResultsScreen->getSceneWidgetPtr(), _animation("idle"), Orvel::APM_ONCE, 0, false));
    groupW->addAction(new Orvel::Action_VectorSlerpTo(&mPosition, mWorldPosition, _time(transition, "to_pos")));
    groupW->addAction(new Orvel::Action_FloatSlerpTo(&mScale, mWorldScale, _time(transition, "to_scale")));
    groupW->addAction(new Orvel::Action_VectorSlerpTo(&mTextureOffset, _positionEntry(transition, "uv_pos"),
                                                      _time(transition, "to_uv_pos")));
    _addSceneMove(*groupW, transition);
    _addAnimationScaleTween(*groupW, transition);
    groupW->addAction(new Orvel::Action_FloatSlerpTo(&mTextureScale, textureScale, _time(transition, "to_uv_scale")));
    _addDelay(Screen_ResultsPortal::kTrackPortalMoves, _time(transition, "to_delay"));
    timeline.addActionToTrack(Screen_ResultsPortal::kTrackPortalMoves, groupW);
    // A separate entry behind groupW on the same track, so the level becomes playable after the
    // disc has arrived.
    timeline.addActionToTrack(
        Screen_ResultsPortal::kTrackPortalMoves,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(mResultsScreen, &Screen_ResultsPortal::_onPlayable),
                                   nullptr));
    // The button goes to the target position right away, because mPosition has yet to be moved
    // there by the timeline.
    if (host != nullptr)
        host->setPortalButtonPosition(mWorldPosition);
}

} // namespace Dadez
