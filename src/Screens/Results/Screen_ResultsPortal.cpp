/*
 * Carries the player from a finished level to the next step: it loads a layout, draws the results
 * and turns button presses into level or screen changes. The bonus and LOTW flags come from
 * loadPropertyList, which has to run before enter because they choose the layout and the music.
 * Ordinary results are rendered into a scene texture for the portal, the other two kinds straight
 * to the screen. Level changes are queued as steps on mActionTimeline, which update executes, so
 * pending actions are cleared before new ones are added, not after.
 */
#include "Screens/Results/Screen_ResultsPortal.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "Animation/Curve.h"
#include "Animation/CurveManager.h"
#include "Animation/SkeletonActor.h"
#include "Animation/SkeletonActorManager.h"
#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/PortalSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "Screens/Results/WorldLoadWait.h"
#include "Screens/Results/FloatingPortal.h"
#include "Screens/Results/ResultsLinks.h"
#include "Screens/Results/ResultsPlayHost.h"
#include "Objects/Star.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

namespace
{

constexpr const char* kTag = "KQJ";
constexpr unsigned kLoadingOverlayId = 508;
constexpr int kFirstStoryline = 1000;
constexpr int kSecondStoryline = 1001;
constexpr const char* kResultsLocation = "screen_level_results";

// Where the portal's bob starts, 0..1: from a stream of the results screen's own, not the process's
// random numbers, which the playing level's world draws from (a draw here as the screen comes up
// under a level would shift every later draw of that level's play).
float bobStartPhase()
{
    // Default-seeded, so each run of the program yields the same sequence of phases.
    static std::minstd_rand looks;
    // The remainder runs from 0 to 10000, so 2500 becomes 0.25 and both ends of 0..1 can occur.
    return static_cast<float>(looks() % 10001) * 0.0001f;
}

bool musicSettingOn()
{
    // A setting that was never stored counts as off, the same as a stored 0.
    const std::optional<int64_t> value = PlayerDatabase::settingValue("MusicOn");
    return value.has_value() && *value != 0;
}

// The screen's orthographic projection (y down, or y up for the portal scene's texture) with the
// game screens' depth offset and blending.
void loadScreenProjection(bool yUp)
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (yUp)
        glOrthof(0.0f, screen.x, 0.0f, screen.y, 0.1f, 1.0f);
    else
        glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The near plane lies at depth 0.1, so flat geometry at z 0 would be clipped. Moving it to
    // -0.11 puts it just inside the visible range.
    glTranslatef(0.0f, 0.0f, -0.11f);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

Screen_ResultsPortal::Screen_ResultsPortal()
    : QelmScreen(SCREEN_RESULTS_PORTAL)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    , mPortal(new FloatingPortal(this))
{
    // Actions are addressed by track number, so the tracks have to exist before anything is
    // queued.
    while (mActionTimeline.getTrackCount() < kTimelineTracks)
        mActionTimeline.addTrack();
}

Screen_ResultsPortal::~Screen_ResultsPortal()
{
    // The timeline's actions point into this screen and the portal: drop them first.
    mActionTimeline.clearActions();
    mStarObjects.clear();
    if (mAmbientLoop)
        mAmbientLoop->stop();
}

// ---------------------------------------------------------------------------------------------------
// Entering

void Screen_ResultsPortal::loadPropertyList(const Orvel::PropertyList& properties)
{
    // Kept as a copy because the layout may finish loading later: _onFinishedLoadingWidgets and
    // _replayPressed still read these values then.
    mResultsProperties = properties;
    // A missing key leaves its flag as it was. The bonus value has to be exactly 1 to count.
    if (const Orvel::Property* bonus = properties.getValueForKey("IsBonus"))
        mIsBonusResults = bonus->asInt() == 1;
    if (const Orvel::Property* lotw = properties.getValueForKey("IsLOTWResults"))
        mIsLOTWResults = lotw->asBool();
    mPortal->resetWaterMeter();
    mVisible = true;
}

bool Screen_ResultsPortal::shouldLoadAsync()
{
    // The settings are asked besides the member flag, because that flag is only filled in by
    // loadPropertyList, which the asynchronous path runs later.
    return !(GameSettings::currentLevelIsBonus || mIsLOTWResults || GameSettings::currentLevelIsLOTW);
}

void Screen_ResultsPortal::beginAsyncEnter(Orvel::PropertyList& properties)
{
    GameRoot* root = GameRoot::getInstance();
    if (root == nullptr)
    {
        // Without a game root there is no loading thread: load here, as the thread would.
        loadPropertyList(properties);
        enter();
        return;
    }
    Orvel::ScreenManager::initLoadingOverlay(kLoadingOverlayId);
    root->launchLoadingThreadForGameScreen(this, properties);
}

// The order of the tests decides when several flags are set: a secret level that is also a bonus
// level gets the hidden-level layout, and bonus wins over LOTW.
std::string Screen_ResultsPortal::_chooseLayoutPath() const
{
    if (GameSettings::currentLevelIsSecret)
        return kHiddenLevelLayoutPath;
    if (mIsBonusResults)
        return kBonusLayoutPath;
    if (mIsLOTWResults)
        return kLOTWLayoutPath;
    return kLayoutPath;
}

// Starts the loading and returns without relying on the layout being there. What needs widgets
// waits in _onFinishedLoadingWidgets. With a game root this may run on the loading thread, so no
// render target may be made here.
void Screen_ResultsPortal::enter()
{
    Orvel::CurveManager* curves = Orvel::CurveManager::getManager();
    curves->getCurve(mBounceCurve, kBounceCurvePath, Orvel::SharedPtr<Orvel::Callback>());
    // Only this curve gets a callback, since it has to be set to repeat once it is loaded.
    curves->getCurve(mBobCurve, kBobCurvePath,
                     Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_curveLoaded));
    mBobPhase = bobStartPhase();
    // Stored in a member so that the load callback can name the layout if it fails.
    mLayoutPath = _chooseLayoutPath();
    Orvel::WidgetHelper::loadWidgetsXML(
        mLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_onFinishedLoadingWidgets));
    _playMusic();
    mSocial.mLevelOfTheWeek = mIsLOTWResults;
    // The widget is looked up at each call, so a call before the layout is loaded, or with a
    // layout that lacks widget 175, does nothing.
    mSocial.mShowShareButton = [this](bool show)
    {
        if (Orvel::Widget* share = mWidgetMgr->getWidget(175))
            share->setVisible(show);
    };
    mSocial.onEnter();
}

void Screen_ResultsPortal::_curveLoaded(void* parameters)
{
    const auto* loaded = static_cast<const Orvel::CurveLoadedParameters*>(parameters);
    // The path is compared so that no other curve is made to cycle, and a load that produced no
    // curve is passed over.
    if (loaded != nullptr && loaded->curve && loaded->path == kBobCurvePath)
        loaded->curve->setPostLoop(Orvel::CLT_CYCLE);
}

void Screen_ResultsPortal::_playMusic()
{
    // Ordinary results leave the current music playing.
    if (!mIsBonusResults && !mIsLOTWResults)
        return;
    if (!musicSettingOn())
        return;
    // Storyline 1000 plays group 0 and storyline 1001 plays group 1. Any other storyline starts
    // nothing.
    if (GameSettings::currentStoryline == kFirstStoryline)
        _startMusicGroup(0, false);
    else if (GameSettings::currentStoryline == kSecondStoryline)
        _startMusicGroup(1, false);
}

// Without force, a group that is already playing runs on without a restart, and its volume is not
// touched either. With force it starts again from here.
void Screen_ResultsPortal::_startMusicGroup(int group, bool force)
{
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    if (!force && sound->getCurrentMusicGroup() == group)
        return;
    sound->setMusicVolume(DadezConstants::MUSIC_VOL);
    sound->playMusicFromGroup(static_cast<unsigned>(group), false);
}

// Second half of enter, run when the layout loader reports back. The result points to an int32_t
// in which 1 means success; null or any other value logs the error and leaves the screen without
// its scene and score set-up.
void Screen_ResultsPortal::_onFinishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != 1)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "The results layout %s did not load\n",
                              mLayoutPath.c_str());
        return;
    }
    mLayoutLoaded = true;
    Orvel::SkeletonActorManager::getInstancePtr()->clearChannel("mainmenu");
    // Bonus results show the played level's own background in widget 10, provided the settings
    // still hold one.
    if (mIsBonusResults)
        if (Orvel::Widget* background = _widget(10))
            if (GameSettings::currentLevelBackgroundTexture)
                background->setTexture(0, GameSettings::currentLevelBackgroundTexture);
    _resetUI();
    // The render target is made on the main thread at the first draw: this may run on the loading
    // thread, where no render target may be created.
    mWantsSceneTexture = true;
    if (mIsBonusResults)
    {
        updateUI(mResultsProperties);
        // Buttons 1500 and 1501 act on the scene widget, which is built only for ordinary results,
        // so they are hidden here.
        _setVisible(1500, false);
        _setVisible(1501, false);
    }
    // Widget 90 marks the place of the scene. Nothing is built if the layout lacks it or already
    // holds a widget with the scene's id.
    if (!mIsBonusResults && !mIsLOTWResults && _widget(90) != nullptr && _widget(kSceneWidgetId) == nullptr)
        _buildSceneWidget();
    if (mIsLOTWResults)
    {
        updateUI(mResultsProperties);
        for (int id : {180, 181, 175, 90, 1500})
            _setVisible(id, false);
        // Here the score appears after a quarter of a second of timeline time. Ordinary results
        // show it when widget 1 reports the value 3, in handleEvent.
        mActionTimeline.addActionToTrack(
            kTrackDelayedScore,
            new Orvel::Action_TimedCallback(
                0.25f, Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_showScoreUI), nullptr));
        _loadInspiredByShortFilm();
    }
}

// Puts the animated scene where placeholder 90 stands, with its position, layer and size on
// screen. The caller must have checked that the placeholder exists, as it is used here without a
// test.
void Screen_ResultsPortal::_buildSceneWidget()
{
    Orvel::Widget* placeholder = _widget(90);
    const Orvel::Vector2 scale = placeholder->getWorldScale2D();
    // The base size is unscaled, so a 200 by 100 placeholder at world scale 0.5 gives a scene of
    // 100 by 50.
    const Orvel::Vector2 size(placeholder->getBaseSize().x * scale.x, placeholder->getBaseSize().y * scale.y);
    mSceneWidget = Orvel::SharedPtr<Orvel::Widget_Animation>(
        new Orvel::Widget_Animation(kSceneWidgetId, placeholder->getWorldPosition2D(), size));
    mSceneWidget->setLayer(placeholder->getLayer());
    // Has to follow the creation of the widget, because it returns at once while there is none.
    setAnimationsForPortal();
    const std::string pack = GameSettings::currentLevelPackName;
    const PortalSettings::SkeletonActorData& data
        = PortalSettings::getInstance()->getAnimationSkeletonActorData(pack, GameSettings::currentLevelIndex);
    // A level without actor data still gets a scene widget, only without an actor. That is why the
    // button handlers test getSkeletonActor before touching its sounds.
    if (!data.id.empty() && !data.skeleton.empty())
    {
        Orvel::SkeletonActor* actor = Orvel::SkeletonActorManager::getInstancePtr()->getSkeletonActorWithID(
            data.channel, data.id, Orvel::SkeletonActorManager::CCB_REUSE,
            Orvel::SkeletonActorManager::CB_CLEAR_CHANNEL);
        if (actor != nullptr)
        {
            mSceneWidget->setSkeletonActor(actor);
            // A reused actor may already have its skeleton and animations and can be initialised
            // at once. Otherwise the widget has to load them first.
            if (actor->mSkeleton != nullptr && actor->mAnimationDescriptionLoaded)
                mSceneWidget->initActor();
            else
                mSceneWidget->loadSkeletonActor(data.skeleton, data.animation, data.scene, data.scenesToLoad,
                                                data.groupsToLoad);
        }
    }
    mSceneWidget->setVisible(true);
    // The y scale is negative to suit the y-up projection of the scene texture. The 0.8 lasts only
    // until the next update, which puts the portal's own scale in its place.
    mSceneWidget->setSkeletonScale(Orvel::Vector2(0.8f, -0.8f));
    // A negative group means the pack has no ambient loop.
    const int ambientGroup = PortalSettings::getInstance()->getAmbientLoop(pack);
    if (ambientGroup >= 0)
        Orvel::SoundManager::getInstancePtr()->newSoundFromGroup(
            static_cast<unsigned>(ambientGroup),
            Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_ambientLoopLoaded), Orvel::PropertyList());
}

// Until this has run with a valid instance, mAmbientLoop is empty. The destructor and
// _fadeAmbientLoopOut therefore test it before use.
void Screen_ResultsPortal::_ambientLoopLoaded(void* parameters)
{
    const auto* loaded = static_cast<const Orvel::SoundManager::GroupSoundLoadedParameters*>(parameters);
    if (loaded != nullptr && loaded->mInstance)
        mAmbientLoop = loaded->mInstance;
}

void Screen_ResultsPortal::_loadInspiredByShortFilm()
{
    // The name is bound to the question mark in the query instead of being joined into its text,
    // so quotes in a name do no harm to the statement.
    const Orvel::SQLValues name = {GameSettings::currentInspiredByShortName};
    const std::optional<std::string> url = PlayerDatabase::readText("URL", "InspiredByShortsInfo", "Name = ?", name);
    // Without a row the link stays empty and pressing widget 1600 does nothing. The picture is
    // then left alone too.
    if (!url.has_value())
        return;
    mInspiredByLink = *url;
    const std::optional<std::string> texture
        = PlayerDatabase::readText("Texture", "InspiredByShortsInfo", "Name = ?", name);
    // The picture is named below the texture folder; a name reaching out of it is not taken.
    if (texture.has_value() && !texture->empty() && texture->find("..") == std::string::npos)
        if (auto* picture = dynamic_cast<Orvel::Widget_PushButton*>(_widget(1601)))
        {
            picture->setTexture(Orvel::TextureManager::getManager()->getTexture(
                "/Dadez/Textures/" + *texture, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS,
                false));
            picture->_applyTile();
        }
}

// Creates the scene texture on the first draw after the layout asked for it. Later calls return at
// once as long as the texture exists.
void Screen_ResultsPortal::_ensureSceneTexture()
{
    if (!mWantsSceneTexture || mSceneTexture)
        return;
    // The texture is sized in physical pixels: a 480 by 320 screen at content scale 2 gets 960 by
    // 640. A scale below 1 is raised to 1, so the texture never falls below the logical size.
    const float contentScale = std::max(1.0f, Orvel::PlatformManager::getInstancePtr()->mContentScale);
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const Orvel::TextureSettings settings(Orvel::TSF_LINEAR_FILTER | Orvel::TSF_CLAMP_TO_EDGE);
    mSceneTexture
        = Orvel::createRenderTexture2D(static_cast<uint32_t>(screen.x * contentScale),
                                       static_cast<uint32_t>(screen.y * contentScale), settings, Orvel::TIMC_R4G4B4A4);
    auto* target = static_cast<Orvel::RenderTexture2D*>(mSceneTexture.get());
    target->bind();
    target->setViewport();
    // A new texture's contents are undefined, so it is cleared to transparent before anyone can
    // sample it.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    target->unbind();
}

// A texture does not survive the loss of its context. Emptying the pointer makes the next draw of
// ordinary results create another, as mWantsSceneTexture is still set.
void Screen_ResultsPortal::recreateGraphicsContext()
{
    if (mSceneTexture)
        mSceneTexture->invalidate();
    mSceneTexture = Orvel::SharedPtr<Orvel::Texture>();
}

// ---------------------------------------------------------------------------------------------------
// The frame

bool Screen_ResultsPortal::consumesInput()
{
    // The widget manager's switch doubles as the screen's: _setWidgetManagerEnabled decides both
    // whether buttons work and who receives the back key.
    return mWidgetMgr->mActive;
}

void Screen_ResultsPortal::backKeyPressed()
{
    // The results are stacked over the play screen from the level's start and stay unseen until
    // it ends; meanwhile the back key is the player's way to the pause menu, below. Once the results
    // take input the back key does what their back arrow does: leave for the level list.
    if (consumesInput())
    {
        // With the arrow missing, hidden or disabled the key press is swallowed. It is not passed
        // down to the play screen.
        const Orvel::Widget* levels = mWidgetMgr->getWidget(201);
        if (levels != nullptr && levels->isVisible() && levels->isEnabled())
            _levelsPressed();
        return;
    }
    // Hands the key to the screen directly beneath. If this screen is at the bottom of the stack,
    // or not in it, nothing happens.
    const std::vector<Orvel::GameScreen*>& stack = Orvel::ScreenManager::mScreenStack;
    const auto self = std::find(stack.begin(), stack.end(), this);
    if (self != stack.end() && self != stack.begin())
        (*(self - 1))->backKeyPressed();
}

void Screen_ResultsPortal::update(float dt, bool)
{
    // Switched off by _collectiblesPressed while the collection lies on top. It holds the timeline
    // too, so queued steps wait until resumeAfterCollection.
    if (!mUpdateEnabled)
        return;
    // The phase grows by 1 every 7.5 seconds and is never wrapped here.
    mBobPhase += dt * (2.0f / 15.0f);
    if (mSceneWidget)
    {
        // This screen updates the scene widget itself, and what the widget reports back is
        // dropped.
        Orvel::Widget::WidgetActionRet ignored;
        mSceneWidget->update(dt, ignored);
        const float scale = mPortal->getAnimationScale();
        // Follows the portal's scale in every frame, with y kept negative for the y-up scene
        // texture.
        mSceneWidget->setSkeletonScale(Orvel::Vector2(scale, -scale));
    }
    // Measures the time since the gag began. _nextPressed reports it when the player skips the
    // rest.
    if (mGagRunning)
        mGagTime += dt;
    mWidgetMgr->update(dt);
    mActionTimeline.execute(dt);
    _updateStarsAndRows(dt);
    const bool hasCollectible = !mCollectibleId.empty();
    // Set anew in each frame, so a collectible gained or cleared shows at the next update. Bonus
    // results without one leave both widgets as the layout set them.
    if (hasCollectible || !mIsBonusResults)
    {
        _setVisible(310, hasCollectible);
        _setVisible(202, hasCollectible);
    }
    mPortal->update(dt);
    if (Orvel::Widget* spinner = _widget(186))
    {
        mSpinTime += dt;
        spinner->setRotation(10.0f * mSpinTime);
    }
    _updateNotifications(dt);
}

void Screen_ResultsPortal::draw(int layer)
{
    // Layer 0 is skipped, as is everything while a replay after a loss has the screen hidden.
    if (layer == 0 || !mVisible)
        return;
    if (mIsBonusResults || mIsLOTWResults)
    {
        // These two kinds have no portal scene, so widgets and stars go straight to the screen,
        // with the stars on top.
        drawWidgetsStandard(layer);
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        for (const auto& star : mStarObjects)
            star->draw(&mSpriteBatch, InteractiveObject::DL_Front, false, 0.2f);
        mSpriteBatch.flush();
        if (mIsLOTWResults)
            _drawClock();
        return;
    }
    // Noted before the texture is made: a texture created in this frame is still blank and has to
    // be filled now, without waiting for its turn.
    const bool created = !mSceneTexture;
    _ensureSceneTexture();
    // While the portal is a small disc over the playing level, its scene (a whole screen of
    // pictures drawn into the scene texture, which the software renderer pays for in full) is
    // redrawn every fourth frame: the disc shows it a few tens of pixels wide. Grown, every frame.
    // The texts and stars belong to the scene inside the disc: until the disc covers the screen at
    // the scene's own size they are drawn into the scene texture with it, not over the level.
    const bool textsInDisc = !mPortal->isOverWorld() && !mPortal->coversScreenAtSceneSize();
    // The tests stop at the first true one, so the counter rises only over the world. With a
    // refresh at every fourth frame it reaches 1, 2 and 3 without drawing, then 4 renders the
    // scene and sets it back to 0.
    if (!mPortal->isOverWorld() || created || ++mSceneFramesSkipped >= kSceneRefreshOverWorld)
    {
        _renderPortalScene(textsInDisc);
        mSceneFramesSkipped = 0;
    }
    // Over the world the texts are not drawn at all, and in the disc they are already part of the
    // scene texture.
    if (mPortal->isOverWorld() || textsInDisc)
        return;
    // Rendering the scene leaves the y-up projection loaded, so the y-down one has to be set again
    // before drawing to the screen.
    loadScreenProjection(false);
    _drawTextsAndStars();
}

// Draws into whatever target and projection are current. This lets draw use it for the screen and
// _renderPortalScene for the texture.
void Screen_ResultsPortal::_drawTextsAndStars()
{
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (const auto& star : mStarObjects)
        star->draw(&mSpriteBatch, InteractiveObject::DL_Front, false, 0.2f);
    // The stars are flushed before the widgets begin, so layer sorting within a batch cannot lift
    // them over the texts.
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    // Layers 100 to 1000 hold what appears in front of the scene. Layers 0 to 99 are drawn by
    // _renderPortalScene, so a widget's layer decides which pass it belongs to.
    mWidgetMgr->drawLayerRange(mSpriteBatch, 100, 1000);
    mSpriteBatch.flush();
    _drawClock();
}

void Screen_ResultsPortal::_renderPortalScene(bool withTexts)
{
    if (!mSceneTexture)
        return;
    auto* target = static_cast<Orvel::RenderTexture2D*>(mSceneTexture.get());
    target->bind();
    target->setViewport();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL counts a texture's rows from the bottom, hence y up here.
    loadScreenProjection(true);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    // The scene is flushed first so that the widgets of layers 0 to 99 end up over it.
    if (mSceneWidget && mSceneWidget->isVisible())
        mSceneWidget->draw(&mSpriteBatch);
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 99);
    mSpriteBatch.flush();
    if (withTexts)
        _drawTextsAndStars();
    // Must come after the texts, which would otherwise go to the screen instead of the texture.
    target->unbind();
}

// ---------------------------------------------------------------------------------------------------
// Operations for the play screen

void Screen_ResultsPortal::setPortalPositionForGame(const Orvel::Vector2& screenFraction)
{
    // The play screen is looked up at each call and may be absent, in which case the request is
    // dropped. The other methods here that use the host follow the same rule.
    if (ResultsPlayHost* host = ResultsPlayHost::find())
        host->setPortalButtonPosition(screenFraction);
}

// The stored id also makes update show widgets 310 and 202 from the next frame on.
void Screen_ResultsPortal::gotCollectibleAfterLevelComplete(const std::string& id)
{
    mCollectibleId = id;
    _showCollectiblePicture();
}

// With the id empty, update hides the collectible widgets again on ordinary results.
void Screen_ResultsPortal::resetAfterLevelSkip()
{
    mCollectibleId.clear();
    mPortal->resetWaterMeter();
}

void Screen_ResultsPortal::startSkeletonTapAnimation()
{
    if (mSceneWidget)
        mSceneWidget->playTapAnimation();
}

// Drops everything still pending on all tracks, level steps and sound fades alike, and returns the
// scene to its idle animation.
void Screen_ResultsPortal::clearFlowTrack()
{
    mActionTimeline.clearActions();
    if (mSceneWidget)
        mSceneWidget->playAnimation(PortalSettings::getInstance()->getAnimation(
                                        GameSettings::currentLevelPackName, GameSettings::currentLevelIndex, "idle"),
                                    Orvel::APM_ONCE, 0, Orvel::SharedPtr<Orvel::Callback>());
}

// Undoes the hiding done by _replayAfterLoss. The unused parameter lets it serve as a callback.
void Screen_ResultsPortal::showPortal(void*)
{
    mVisible = true;
}

void Screen_ResultsPortal::setAnimationsForPortal()
{
    if (!mSceneWidget)
        return;
    PortalSettings* settings = PortalSettings::getInstance();
    const std::string& pack = GameSettings::currentLevelPackName;
    mSceneWidget->setTappedAnimationOrGroup(settings->getAnimation(pack, GameSettings::currentLevelIndex, "tapped"));
    mSceneWidget->setIdleAnimationOrGroup(settings->getAnimation(pack, GameSettings::currentLevelIndex, "idle"));
}

// Counterpart of setAnimationsForPortal: taps and idling use the results' own animations from here
// on, in the same widget.
void Screen_ResultsPortal::setAnimationsForResults()
{
    if (!mSceneWidget)
        return;
    PortalSettings* settings = PortalSettings::getInstance();
    const std::string& pack = GameSettings::currentLevelPackName;
    mSceneWidget->setTappedAnimationOrGroup(
        settings->getAnimation(pack, GameSettings::currentLevelIndex, "resultsTapped"));
    mSceneWidget->setIdleAnimationOrGroup(settings->getAnimation(pack, GameSettings::currentLevelIndex, "resultsIdle"));
}

// The button's enabled state also serves as the sign that the gag is playing. _nextPressed and
// _animationPressed read it, so disabling the button changes more than its look.
void Screen_ResultsPortal::disableRewindButton(void*)
{
    if (Orvel::Widget* rewind = _widget(kRewindButton))
        rewind->setEnabled(false);
}

void Screen_ResultsPortal::enableRewindButton(void*)
{
    if (Orvel::Widget* rewind = _widget(kRewindButton))
        rewind->setEnabled(true);
}

void Screen_ResultsPortal::_onEnableWidgetMgr(void*)
{
    _setWidgetManagerEnabled(true);
}

void Screen_ResultsPortal::_onDisableWidgetMgr(void*)
{
    _setWidgetManagerEnabled(false);
}

void Screen_ResultsPortal::_setWidgetManagerEnabled(bool enabled)
{
    mWidgetMgr->mActive = enabled;
    // Forgets touches still held, so a press begun before the switch-off does not linger until the
    // buttons work again.
    if (!enabled)
        mWidgetMgr->_clearFingers();
}

void Screen_ResultsPortal::_onPlayable(void*)
{
    if (ResultsPlayHost* host = ResultsPlayHost::find())
        host->setEnabledPauseAndReset(true);
}

// A bonus level is left loaded; only other levels are unloaded through this step.
void Screen_ResultsPortal::unloadLevel(void*)
{
    ResultsPlayHost* host = ResultsPlayHost::find();
    if (host != nullptr && !host->isBonusLevel())
        host->unloadLevel();
}

void Screen_ResultsPortal::_onSendGagStartAnalytics(void*)
{
    _sendAnalytics("game_action", _gameActionProperties("gag_start"));
    mGagRunning = true;
    // Starts from zero at each gag, so the time of an earlier one is not added in.
    mGagTime = 0.0f;
}

void Screen_ResultsPortal::_onSendGagEndAnalytics(void*)
{
    _sendAnalytics("game_action", _gameActionProperties("gag_completed"));
    mGagRunning = false;
}

// ---------------------------------------------------------------------------------------------------
// Progression

void Screen_ResultsPortal::_queueOnTrack(int track, void (Screen_ResultsPortal::*step)(void*))
{
    mActionTimeline.addActionToTrack(track,
                                     new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, step), nullptr));
}

void Screen_ResultsPortal::_waitForLevelOf(const ResultsPlayHost& host)
{
    // The play screen's own state, not the world's: its final load step runs after the world has
    // loaded, and a next level it never started leaves the old world loaded under it.
    mActionTimeline.addActionToTrack(kTrackProgression, new Action_WaitForWorldLoad(host));
}

// Runs as a timeline step itself and adds its followers behind it: wait for the level, then
// _onProgressToGame, then the portal's move to the intro. Without a play screen there is nothing
// to wait for and the last two steps follow directly.
void Screen_ResultsPortal::_onProgressToNextLevel(void*)
{
    if (ResultsPlayHost* host = ResultsPlayHost::find())
    {
        host->nextLevel(false, false);
        // The player must not pause or reset a level that is still loading.
        host->setEnabledPauseAndReset(false);
        _waitForLevelOf(*host);
    }
    _queueOnTrack(kTrackProgression, &Screen_ResultsPortal::_onProgressToGame);
    mActionTimeline.addActionToTrack(
        kTrackProgression,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*mPortal, &FloatingPortal::transitionPortalToIntro),
                                   nullptr));
}

// The same sequence as for the next level, but the current one is loaded again and the portal is
// told through the Replay property.
void Screen_ResultsPortal::_onProgressToReplayLevel(void*)
{
    if (ResultsPlayHost* host = ResultsPlayHost::find())
    {
        host->replayLevel(false);
        host->setEnabledPauseAndReset(false);
        _waitForLevelOf(*host);
    }
    _queueOnTrack(kTrackProgression, &Screen_ResultsPortal::_onProgressToGame);
    Orvel::PropertyList replay;
    replay.setValueForKey("Replay", true);
    mActionTimeline.addActionToTrack(
        kTrackProgression,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*mPortal, &FloatingPortal::transitionPortalToIntro),
                                   &replay));
}

void Screen_ResultsPortal::_onProgressToFailedReplayLevel(void*)
{
    // The player is told why the level was lost and chooses: try again or the level list.
    _explainLoss();
}

// Takes a different end from the other two paths: no portal transition is queued, and the last
// step, _onPlayable, gives pause and reset back. The results are hidden meanwhile, and showPortal
// can bring them back.
void Screen_ResultsPortal::_replayAfterLoss()
{
    mPortal->setPlacementPending(true);
    mVisible = false;
    ResultsPlayHost* host = ResultsPlayHost::find();
    if (host != nullptr)
        host->replayLevel(false);
    _fadeAmbientLoopOut();
    // The wait is queued ahead of the next two steps, which must not touch the play screen before
    // its level is ready.
    if (host != nullptr)
        _waitForLevelOf(*host);
    _queueOnTrack(kTrackProgression, &Screen_ResultsPortal::_onProgressToGame);
    _queueOnTrack(kTrackProgression, &Screen_ResultsPortal::_onPlayable);
}

// Puts the play screen into its state for a fresh start. Pause and reset stay off here, and
// _onPlayable is the step that enables them.
void Screen_ResultsPortal::_onProgressToGame(void*)
{
    if (ResultsPlayHost* host = ResultsPlayHost::find())
    {
        host->setIsDrawPause(false);
        host->setEnabledPauseAndReset(false);
        host->clearGameOver();
    }
    mPortal->resetWaterMeter();
}

void Screen_ResultsPortal::_fadeAmbientLoopOut()
{
    // The fade has its own track so that it runs during the wait for the level. It has to be
    // queued after any clearActions, which would drop it.
    if (mAmbientLoop)
        mActionTimeline.addActionToTrack(kTrackSoundFades, new Action_FadeSoundEffect(mAmbientLoop, 0.0f, 0.5f, true));
}

// ---------------------------------------------------------------------------------------------------
// Widget events

void Screen_ResultsPortal::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget*)
{
    switch (widgetId)
    {
    case 1:
        // Bonus and LOTW results ignore this signal, as their score does not depend on widget 1.
        if (!mIsBonusResults && !mIsLOTWResults && ret.valInt1 == 3)
            _showScoreUI(nullptr);
        break;
    case 175:
        _sendAnalytics("navigation_action", _navigationProperties("facebook", "Facebook"));
        mSocial.doLogin();
        break;
    case 200:
        _replayPressed();
        break;
    case 201:
        _levelsPressed();
        break;
    case 202:
        _collectiblesPressed();
        break;
    case 203:
        _nextPressed();
        break;
    case 204:
        _homePressed();
        break;
    case 206:
        ScreenSettings::goMainMenu(false);
        break;
    case 1500:
        _rewindPressed();
        break;
    case 1501:
        _animationPressed();
        break;
    case 1600:
        _inspiredByPressed();
        break;
    default:
        break;
    }
}

void Screen_ResultsPortal::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    // Button 1501 is left out, so it makes no press or release sound.
    if (widget == nullptr || widget->getWidgetType() != Orvel::WT_PUSH_BUTTON || widget->getWidgetNameAsInt() == 1501)
        return;
    const auto* button = static_cast<const Orvel::Widget_PushButton*>(widget);
    // Disabled buttons stay silent, and so do those that react on the way down. Any event other
    // than the press gets the release sound.
    if (widget->isEnabled() && !button->mReactOnDown)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(
            event == Orvel::FE_ACCEPT_DOWN ? kButtonPressSoundGroup : kButtonReleaseSoundGroup, 1.0f, 1.0f);
    if (widget->getWidgetNameAsInt() != 1600)
        return;
    if (Orvel::Widget* picture = _widget(1601))
    {
        const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
        // Widget 1601 moves along with button 1600. On a 480 by 320 screen the press shifts it by
        // 10.56 and 3.2, and other events shift it as far the other way.
        const Orvel::Vector2 nudge(0.022f * screen.x, 0.01f * screen.y);
        if (event == Orvel::FE_ACCEPT_DOWN)
        {
            if (!button->mReactOnDown)
                picture->applyPositionOffset2D(nudge);
        }
        else
            picture->applyPositionOffset2D(Orvel::Vector2(-nudge.x, -nudge.y));
    }
}

// The social part and the loss dialogue get the message first, and either may claim it. A
// connection status counts only while a link press is waiting for it.
bool Screen_ResultsPortal::messageRx(const Orvel::Message& message)
{
    if (mSocial.messageRx(message))
        return true;
    if (_lossAnswered(message))
        return true;
    if (message.getID() != MID_NotifyConnectionStatus || !mInspiredByLinkPending)
        return false;
    // Cleared before the link is opened, so one press opens it at most once even if further status
    // messages arrive.
    mInspiredByLinkPending = false;
    const Orvel::Property* connected = message.getValueForKey("IsConnected");
    // An answer without the value is treated as no connection.
    _openInspiredByLink(connected != nullptr && connected->asInt() != 0);
    // The message is reported as not claimed although it was used here.
    return false;
}

void Screen_ResultsPortal::_inspiredByPressed()
{
    if (mInspiredByLink.empty())
        return;
    // Set before the request is sent, because messageRx ignores an answer that arrives while the
    // flag is down.
    mInspiredByLinkPending = true;
    sendPlatformMessage(MID_RequestConnectionStatus);
}

void Screen_ResultsPortal::_openInspiredByLink(bool connected)
{
    if (!connected)
    {
        ScreenSettings::goNoInternetDialogue();
        return;
    }
    ResultsLinks::openShortFilmLink(mInspiredByLink);
}

// Bonus and LOTW levels are started afresh through GameSettings. An ordinary level is reloaded on
// the play screen beneath, by steps on the timeline.
void Screen_ResultsPortal::_replayPressed()
{
    _sendAnalytics("navigation_action", _navigationProperties("replay", "screen_game"));
    mCollectibleId.clear();
    _setupScoreUI();
    if (mIsBonusResults)
    {
        // The bonus level being played; its file also travels in the results properties.
        const Orvel::Property* file = mResultsProperties.getValueForKey("LevelFile");
        // The settings' bonus file comes first, then the LevelFile property, then the current
        // level's name. With the first empty and the property present, the property's file is
        // played.
        const std::string level = !GameSettings::mCurrentBonusFileName.empty() ? GameSettings::mCurrentBonusFileName
            : file != nullptr                                                  ? file->asString()
                                                                               : GameSettings::currentLevelName;
        GameSettings::goPlayLevel(level, false, -1, false, false);
        return;
    }
    if (mIsLOTWResults)
    {
        GameSettings::goPlayInspiredByLevel(GameSettings::currentLevelPackName, GameSettings::currentLevelName,
                                            GameSettings::mLOTWPobbleFileName, GameSettings::currentStoryline);
        return;
    }
    if (ResultsPlayHost* host = ResultsPlayHost::find())
        host->setEnabledPauseAndReset(false);
    // Clearing comes first, since it would also remove the replay step queued below. With the
    // buttons off, a second press cannot queue another replay.
    mActionTimeline.clearActions();
    _setWidgetManagerEnabled(false);
    _queueOnTrack(kTrackProgression, &Screen_ResultsPortal::_onProgressToReplayLevel);
    // Looping effects are stopped as well, so the scene does not sound on into the reloading
    // level.
    if (mSceneWidget && mSceneWidget->getSkeletonActor())
    {
        mSceneWidget->getSkeletonActor()->stopAllLoopingSFX();
        mSceneWidget->getSkeletonActor()->stopAllSounds();
    }
    _sendAnalytics("game_action", _gameActionProperties("replay"));
    _sendAnalytics("game_action", _gameActionProperties("game_start"));
}

// Goes to the next level if it can be unlocked, otherwise to the level list. A press during the
// gag is reported as a skip first.
void Screen_ResultsPortal::_nextPressed()
{
    const Orvel::Widget* rewind = _widget(kRewindButton);
    // A disabled rewind button means that the gag has not finished.
    if (rewind != nullptr && !rewind->isEnabled())
    {
        _sendAnalytics("game_action", _gameActionProperties("gag_skip"));
        Orvel::PropertyList timing;
        char location[256];
        // Joins the pack's context and the level counted from 1: context "pack" with index 4 gives
        // "pack-5". A longer text is cut to fit the buffer.
        std::snprintf(location, sizeof(location), "%s-%d", _gameActionProperties("")["context"].asString().c_str(),
                      GameSettings::currentLevelIndex + 1);
        timing.setValueForKey("location", location);
        timing.setValueForKey("elapsed_time", mGagTime);
        _sendAnalytics("timing", timing);
        mGagRunning = false;
    }
    _setupScoreUI();
    mActionTimeline.clearActions();
    _setWidgetManagerEnabled(false);
    if (GameSettings::nextLevelUnlockable())
    {
        // Queued after clearActions above, which would have dropped the fade.
        _fadeAmbientLoopOut();
        if (mSceneWidget && mSceneWidget->getSkeletonActor())
            mSceneWidget->getSkeletonActor()->stopAllSounds();
        _queueOnTrack(kTrackProgression, &Screen_ResultsPortal::_onProgressToNextLevel);
        GameSettings::currentLevelIsChallenge = false;
        GameSettings::currentLevelChallengeID = -1;
        mCollectibleId.clear();
        _sendAnalytics("navigation_action", _navigationProperties("next", "screen_game"));
        return;
    }
    _goLevelList("next");
}

void Screen_ResultsPortal::_goLevelList(const char* button)
{
    Orvel::PropertyList properties = _navigationProperties(button, "screen_levelselect_sandbox");
    // Only the context is taken from the game action properties, hence the empty action.
    properties.setValueForKey("context", _gameActionProperties("")["context"]);
    _sendAnalytics("navigation_action", properties);
    // False means that no level list was opened, and one of the screens below takes its place.
    if (ScreenSettings::goLevelSelect(Orvel::PropertyList()))
        return;
    // A pack without a level list (the bonus pack: its levels stand on the collectibles shelf) goes
    // where its levels are chosen; the results never stay up with their buttons switched off.
    if (mIsBonusResults || GameSettings::currentLevelIsBonus)
        ScreenSettings::goCollectibles(203, true);
    else
        ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
}

void Screen_ResultsPortal::_levelsPressed()
{
    // Switched off first, so no second button can start another change of screen.
    _setWidgetManagerEnabled(false);
    GameSettings::currentLevelIsChallenge = false;
    // Secret and bonus levels go back to the main menu, even if the LOTW flag is set as well.
    if (GameSettings::currentLevelIsSecret || mIsBonusResults)
    {
        _sendAnalytics("navigation_action", _navigationProperties("levels", "screen_mainmenu"));
        ScreenSettings::goMainMenu_v2(false);
    }
    else if (mIsLOTWResults)
    {
        // The list of inspired-by levels is opened only for the USA locale; others get the main
        // menu. _homePressed makes the same distinction.
        if (GameSettings::localeIsUSA)
        {
            _sendAnalytics("navigation_action", _navigationProperties("levels", "screen_inspired_by"));
            ScreenSettings::goInspiredByLevelSelect();
        }
        else
        {
            _sendAnalytics("navigation_action", _navigationProperties("levels", "screen_mainmenu"));
            ScreenSettings::goMainMenu_v2(false);
        }
    }
    else
        _goLevelList("levels");
}

void Screen_ResultsPortal::_homePressed()
{
    _setWidgetManagerEnabled(false);
    // A stored -1 means that no earlier screen is known, and the usual way home below is taken.
    if (GameSettings::currentLevelIsSecret && GameSettings::mHiddenLevelPreviousScreen != -1)
    {
        const int previous = GameSettings::mHiddenLevelPreviousScreen;
        // The earlier screen replaces the whole stack. Its id was copied beforehand, so changes to
        // the setting during the pop do not matter.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::pushScreen(static_cast<unsigned>(previous));
        Orvel::ScreenManager::commitScreenChanges();
        if (previous == SCREEN_COLLECTION && musicSettingOn())
            _startMusicGroup(0, false);
        return;
    }
    if (mIsLOTWResults && GameSettings::localeIsUSA)
        ScreenSettings::goInspiredByLevelSelect();
    else
        ScreenSettings::goMainMenu_v2(false);
}

void Screen_ResultsPortal::_collectiblesPressed()
{
    _sendAnalytics("navigation_action", _navigationProperties("collectibles", "screen_collection"));
    if (mIsBonusResults || mIsLOTWResults)
    {
        ScreenSettings::goCollectibles(202, true);
        return;
    }
    // Ordinary results stay in place beneath the collection, with updates and scene sounds held
    // until resumeAfterCollection. The other two kinds returned above without this.
    mUpdateEnabled = false;
    if (mSceneWidget && mSceneWidget->getSkeletonActor())
        mSceneWidget->getSkeletonActor()->pauseSounds();
    ScreenSettings::goCollectibles(202, false);
}

// Must follow each visit that _collectiblesPressed began for ordinary results; without it the
// timeline and animations stand still.
void Screen_ResultsPortal::resumeAfterCollection()
{
    mUpdateEnabled = true;
    if (mSceneWidget && mSceneWidget->getSkeletonActor())
        mSceneWidget->getSkeletonActor()->resumeSounds();
}

// Plays the gag again, then the optional post-gag, then the idle animation. The button stays
// disabled until the last gag part has ended, which also blocks taps and marks a press on next as
// a skip.
void Screen_ResultsPortal::_rewindPressed()
{
    Orvel::Widget* rewind = _widget(kRewindButton);
    if (rewind == nullptr || !rewind->isEnabled())
        return;
    rewind->setEnabled(false);
    _sendAnalytics("game_action", _gameActionProperties("gag_replay"));
    if (!mSceneWidget)
    {
        // Without a scene no animation would ever call enableRewindButton, so the button is given
        // back at once.
        rewind->setEnabled(true);
        return;
    }
    PortalSettings* settings = PortalSettings::getInstance();
    const std::string& pack = GameSettings::currentLevelPackName;
    const int level = GameSettings::currentLevelIndex;
    const Orvel::SharedPtr<Orvel::Callback> enableAgain
        = Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::enableRewindButton);
    const std::string postGag = settings->getAnimation(pack, level, "resultsPostGag");
    // Removes animations left from an earlier run, which would otherwise come between the gag and
    // its follow-up.
    mSceneWidget->clearAnimationQueue();
    // The callback goes on whichever part is last. With a post-gag the gag gets an empty one,
    // otherwise the button would work again too early.
    mSceneWidget->playAnimation(settings->getAnimation(pack, level, "resultsGag"), Orvel::APM_ONCE, -1,
                                postGag.empty() ? enableAgain : Orvel::SharedPtr<Orvel::Callback>());
    if (!postGag.empty())
        mSceneWidget->enqueueAnimation(postGag, Orvel::APM_ONCE, 0, enableAgain);
    mSceneWidget->enqueueAnimation(settings->getAnimation(pack, level, "resultsIdle"), Orvel::APM_ONCE, 0,
                                   Orvel::SharedPtr<Orvel::Callback>());
}

void Screen_ResultsPortal::_animationPressed()
{
    const Orvel::Widget* rewind = _widget(kRewindButton);
    // Taps are ignored while the gag plays, so they cannot interrupt it.
    if (rewind != nullptr && rewind->isEnabled() && mSceneWidget)
        mSceneWidget->playTapAnimation();
}

// ---------------------------------------------------------------------------------------------------
// Helpers

Orvel::Widget* Screen_ResultsPortal::_widget(int id) const
{
    return mWidgetMgr->getWidget(id);
}

Orvel::Widget_Label* Screen_ResultsPortal::_label(int id) const
{
    Orvel::Widget* widget = _widget(id);
    // The type is checked before the cast, so an id that belongs to another kind of widget gives
    // null, just like an unknown id.
    return widget != nullptr && widget->getWidgetType() == Orvel::WT_LABEL ? static_cast<Orvel::Widget_Label*>(widget)
                                                                           : nullptr;
}

// Unknown ids are ignored, so callers may name widgets that only some of the layouts contain.
void Screen_ResultsPortal::_setVisible(int id, bool visible)
{
    if (Orvel::Widget* widget = _widget(id))
        widget->setVisible(visible);
}

void Screen_ResultsPortal::_sendAnalytics(const char* name, const Orvel::PropertyList& properties) const
{
    // Without a game root the event is dropped.
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent(name, properties);
}

Orvel::PropertyList Screen_ResultsPortal::_gameActionProperties(const char* action) const
{
    Orvel::PropertyList properties;
    properties.setValueForKey("context",
                              GameSettings::levelPackNameForAnalytics(0, GameSettings::currentLevelPackIndex,
                                                                      GameSettings::currentStoryline,
                                                                      GameSettings::currentLevelIsBonus));
    properties.setValueForKey("action", action);
    // Levels are reported counting from 1, so index 0 becomes level 1.
    properties.setValueForKey("level", GameSettings::currentLevelIndex + 1);
    return properties;
}

Orvel::PropertyList Screen_ResultsPortal::_navigationProperties(const char* button, const char* toLocation) const
{
    Orvel::PropertyList properties;
    properties.setValueForKey("button_pressed", button);
    properties.setValueForKey("from_location", kResultsLocation);
    properties.setValueForKey("to_location", toLocation);
    return properties;
}

const StarSeed* Screen_ResultsPortal::getStar(int index) const
{
    // An index below 0 or past the end gives null. The star remains owned by this screen, so the
    // pointer is good only while mStarObjects holds it.
    return index >= 0 && index < static_cast<int>(mStarObjects.size()) ? mStarObjects[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

void Screen_ResultsPortal::gameEnded(int state)
{
    mLastEndState = state;
    // Reset at each end of a level, so lostByChallengeRule has to be called after gameEnded, or
    // its mark is lost.
    mLostByChallengeRule = false;
    mPortal->gameEnded(static_cast<FloatingPortal::GameEndState>(state));
}

void Screen_ResultsPortal::lostByChallengeRule()
{
    mLostByChallengeRule = true;
}

void Screen_ResultsPortal::addFluidToMeter(bool success)
{
    mPortal->addFluidToMeter(success);
}

void Screen_ResultsPortal::setPortalToWorld(bool toWorld)
{
    mPortal->setPortalToWorld(toWorld);
}

void Screen_ResultsPortal::setPortalScreenPositions(const Orvel::Vector2& position, float scale,
                                                    const Orvel::Vector2& clamped)
{
    mPortal->setPortalScreenPositions(position, scale, clamped);
}

// The scale passed in is ignored. The clamp uses the portal's payoff scale instead, whatever size
// the caller has in mind.
Orvel::Vector2 Screen_ResultsPortal::screenClampWorldPosition(const Orvel::Vector2& position, float /*scale*/)
{
    return FloatingPortal::screenClampWorldPosition(position, mPortal->getPayoffScale());
}

void Screen_ResultsPortal::drawFloatingPortal()
{
    // Sets its own projection, because an earlier scene render may have left the y-up one loaded.
    loadScreenProjection(false);
    mPortal->draw(mSpriteBatch);
}

} // namespace Dadez
