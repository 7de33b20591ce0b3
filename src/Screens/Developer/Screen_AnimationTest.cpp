/*
 * Plays the animations of a skeleton actor under the control of buttons and toggles. Entering
 * builds the actor and then loads the layout, whose completion callback finds the widgets and
 * starts the first animation. Widget events then step through the animations, replay, pause or
 * resume, or rebuild the actor from the table. The camera from the property list only serves to
 * convert world sizes to screen points, so it has to be set before enter. Exit destroys the actor,
 * and the methods that use it afterwards check for null.
 */
#include "Screens/Developer/Screen_AnimationTest.h"

#include <GLES/gl.h>

#include <cstdio>

#include "Animation/Skeleton.h"
#include "Animation/SkeletonActor.h"
#include "Data/DadezConstants.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Math/ScreenCoord.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{

// Each entry pairs a skeleton file with its animation descriptions. mActorIndex indexes this table
// unchecked, so it must never be empty.
const std::vector<Screen_AnimationTest::ActorEntry> Screen_AnimationTest::SKELETON_ACTORS = {
    {"/Dadez/Skeletons/TQVVaraRuvod04_mm_model.skeleton", "/Dadez/Animations/TQVVaraRuvod04_TQVVaraRuvod04.xml"},
};

Screen_AnimationTest::Screen_AnimationTest()
    : QelmScreen(SCREEN_ANIMATION_TEST)
{
}

// Defined here, where SkeletonActor is a complete type, because destroying the owned actor needs
// its full definition.
Screen_AnimationTest::~Screen_AnimationTest() = default;

void Screen_AnimationTest::loadPropertyList(const Orvel::PropertyList& properties)
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    if (const Orvel::Property* size = properties.getValueForKey("CameraSize"))
    {
        // Only the height of the given size is used; the width follows from the screen's shape. A
        // height of 3 on a 1024 by 768 screen gives a width of 4. A screen height of 0 gives a
        // square camera instead of a division by zero.
        const float height = size->asVector2().y;
        mCamera.setSize(Orvel::Vector2(screen.y > 0.0f ? screen.x / screen.y * height : height, height));
    }
    if (const Orvel::Property* position = properties.getValueForKey("CameraPos"))
        mCamera.setPosition(position->asVector2());
    // Comes last so that the controller starts from the camera's final size and position.
    mCameraController.initCamera(&mCamera);
}

// Scales a world size or offset to screen points. It neither subtracts the camera position nor
// flips y, so it does not convert a world position. With a camera 4 wide on a 1024 point screen, 1
// becomes 256. A camera side of 0 gives 0.
Orvel::Vector2 Screen_AnimationTest::_toScreen(const Orvel::Vector2& world) const
{
    const Orvel::Vector2 size = mCamera.getSize();
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    return Orvel::Vector2(size.x != 0.0f ? world.x / size.x * screen.x : 0.0f,
                          size.y != 0.0f ? world.y / size.y * screen.y : 0.0f);
}

void Screen_AnimationTest::enter()
{
    // The actor has to exist before the layout is loaded, because the completion callback plays an
    // animation and _playAnimation does nothing without an actor.
    _makeActor();
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_AnimationTest::_finishedLoadingWidgets));
}

// Builds the actor for the current table entry; assigning it destroys the previous one, so
// pointers to the old actor or its skeleton must not be kept. No animation is started here.
void Screen_AnimationTest::_startActor(const Orvel::Vector2& position, const Orvel::Vector2& scale)
{
    const ActorEntry& entry = SKELETON_ACTORS[mActorIndex];
    mActor = std::make_unique<Orvel::SkeletonActor>();
    mActor->loadSkeletonWithAnimationDescriptions("Actor" + std::to_string(mActorIndex), entry.skeleton,
                                                  entry.animations);
    mActor->init(position, std::string(), scale, true);
    mActor->mCurrentAnimation = -1;
    // Browsing starts before the list, so that the first "next" plays its first animation.
    mActor->mBrowseIndex = -1;
    mActor->clearSceneProps();
    mActor->clearNonSceneProps();
    // Registered under this screen's address, the key exit uses to remove it.
    mActor->mCallbacks[this] = Orvel::CreateMemberCallbackPtr(*this, &Screen_AnimationTest::_eventCallback);
}

void Screen_AnimationTest::_makeActor()
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // The offset's y is negated because screen y grows downwards and _toScreen keeps the sign.
    const Orvel::Vector2 offset
        = _toScreen(Orvel::Vector2(DadezConstants::BOGWICK_OFFSET.x, -DadezConstants::BOGWICK_OFFSET.y));
    // Stands at mid-width and 42.5 percent of the height from the top, before the offset: on 1024
    // by 768 that is (512, 326.4).
    _startActor(Orvel::Vector2(screen.x / 2.0f + offset.x, 0.425f * screen.y + offset.y),
                _toScreen(Orvel::Vector2(0.18f, 0.18f)));
}

void Screen_AnimationTest::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    mNameLabel = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Name);
    mLoopToggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_Loop);
    mCrossFadeToggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, W_CrossFade);
    // Follows the lookups above, since playing reads both toggles and writes the name label. The
    // browse index of -1 makes this the first animation.
    _playAnimation(W_Next);
    if (auto* lines = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Lines))
        lines->setTileAnimation(DadezConstants::LINES_TILE_SPEED);
}

void Screen_AnimationTest::_playAnimation(int which)
{
    if (!mActor)
        return;
    // A toggle missing from the layout counts as off: play once, without a cross-fade.
    const auto mode = mLoopToggle != nullptr && mLoopToggle->mOn ? Orvel::APM_LOOP : Orvel::APM_ONCE;
    const bool crossFade = mCrossFadeToggle != nullptr && mCrossFadeToggle->mOn;
    mActor->clearSceneProps();
    mActor->clearNonSceneProps();
    // Replay starts the current animation again under the present toggle settings. The browse
    // position and the name label are left alone, as the animation is the same.
    if (which == W_Replay)
    {
        mActor->_playAnimation(mActor->mCurrentAnimation, Orvel::SkeletonActor::ASST_PLAY, 0.0f, mode, -1, crossFade);
        return;
    }
    // Anything but next steps backwards, so callers pass only the three playback ids.
    const std::string name = mActor->playNextAnimation(which == W_Next, mode, crossFade);
    if (mNameLabel != nullptr)
        mNameLabel->setText(name);
}

std::string Screen_AnimationTest::currentAnimationName() const
{
    if (!mActor)
        return std::string();
    // Looked up with find so that an index without a name, such as the initial -1, gives an empty
    // string and adds no entry to the map.
    const auto name = mActor->mAnimationNamesByIndex.find(mActor->mCurrentAnimation);
    return name != mActor->mAnimationNamesByIndex.end() ? name->second : std::string();
}

bool Screen_AnimationTest::isAnimationPlaying() const
{
    return mActor && mActor->mSkeleton != nullptr
        && mActor->mSkeleton->getAnimationManager().isCurrentAnimationPlaying();
}

// One button does both: what the animation manager reports as playing is paused, anything else is
// set playing.
void Screen_AnimationTest::_pauseOrResume()
{
    if (!mActor || mActor->mSkeleton == nullptr)
        return;
    auto& animations = mActor->mSkeleton->getAnimationManager();
    if (animations.isCurrentAnimationPlaying())
        animations.pauseCurrentAnimation();
    else
        animations.playCurrentAnimation();
}

void Screen_AnimationTest::_reloadCurrentActor(bool next)
{
    // The index stops at either end of the table instead of wrapping. At an end the same actor is
    // still rebuilt, which puts it back to its initial state.
    if (!next && mActorIndex > 0)
        --mActorIndex;
    if (next && mActorIndex + 1 < SKELETON_ACTORS.size())
        ++mActorIndex;
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const bool danto = SKELETON_ACTORS[mActorIndex].skeleton.find("danto-skel") != std::string::npos;
    // The id range is inclusive at both ends.
    if (!danto)
        for (int id = W_FirstSkeletonOnly; id <= W_LastSkeletonOnly; ++id)
            Frontend::setWidgetVisible(mWidgetMgr, id, false);
    // Actors stand at the screen's centre unless the path matched above, in which case they get
    // the same spot as in _makeActor.
    Orvel::Vector2 position(screen.x / 2.0f, screen.y / 2.0f);
    if (danto)
    {
        const Orvel::Vector2 offset
            = _toScreen(Orvel::Vector2(DadezConstants::BOGWICK_OFFSET.x, -DadezConstants::BOGWICK_OFFSET.y));
        position = Orvel::Vector2(screen.x / 2.0f + offset.x, 0.425f * screen.y + offset.y);
    }
    // Uses scale 1 rather than the camera-based scale of _makeActor, so a rebuilt actor can differ
    // in size from the one shown on entry.
    _startActor(position, Orvel::Vector2(1.0f, 1.0f));
    // Set after _startActor, which has just replaced the skeleton.
    if (mActor->mSkeleton != nullptr)
        mActor->mSkeleton->setLayer(kReloadedActorLayer);
}

void Screen_AnimationTest::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Next:
    case W_Previous:
    case W_Replay:
        _playAnimation(widgetId);
        break;
    case W_Back:
        backKeyPressed();
        break;
    case W_Pause:
        _pauseOrResume();
        break;
    case W_PreviousActor:
    case W_NextActor:
        _reloadCurrentActor(widgetId == W_NextActor);
        break;
    default:
        break;
    }
}

void Screen_AnimationTest::update(float dt, bool)
{
    if (mActor)
        mActor->update(dt);
    mWidgetMgr->update(dt);
}

void Screen_AnimationTest::draw(int layer)
{
    if (layer == 0)
        return;
    applyScreenProjection();
    // Has to come after applyScreenProjection, which would put back its own blend factors.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    // Widgets up to layer 0 are flushed in a batch of their own so that they lie behind the actor.
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1000, 0);
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mActor)
        mActor->draw(&mSpriteBatch, kActorDrawParts);
    // Added after the actor, starting from layer 1, so layers 0 and below are not drawn twice.
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, -1);
    mSpriteBatch.flush();
}

void Screen_AnimationTest::backKeyPressed()
{
    // Keeps repeated back presses from asking for the main menu more than once.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goMainMenu(false);
}

void Screen_AnimationTest::exit()
{
    // The callback is bound to this screen, so it is removed before the actor is let go.
    if (mActor)
        mActor->mCallbacks.erase(this);
    mActor.reset();
}

// Actor events only leave a line on standard output; nothing in the screen's state depends on
// them.
void Screen_AnimationTest::_eventCallback(void*)
{
    std::printf("BLAH\n");
}

} // namespace Dadez
