// The main menu's frame: page tracking and the one-page swipe, the arrows, the swipe hint, the
// first-load slide, the clouds, the logo, the settings page's water and fish, and the draw.
#include <cmath>
#include <cstdio>

#include <GLES/gl.h>

#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "Animation/SkeletonActor.h"
#include "Screens/Menus/MainMenu/MainMenuRules.h"
#include "Screens/Menus/MainMenu/SeaweedStrand.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Utilities/PushCommand.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableCamera.h"

namespace Dadez
{

namespace
{
constexpr float kArrowOpacity = 0.7f;
constexpr float kHintIdle = 10.0f;
constexpr float kHintPeek = 65.0f;
constexpr float kSlideOvershoot = 200.0f;

Orvel::Vector2 screenSize()
{
    return Orvel::ScreenCoord::sScreenSize;
}
} // namespace

// The timeline runs before everything else, even while widgets are still loading, so values it
// animates are current when the state switch reads them. When its last slide action calls
// _loadSlideFinished, mState is already MENU_STATE_PAGES by the time the switch runs. Otherwise
// _updateFirstLoadSlide would find its track empty and queue the slide again.
void Screen_MainMenu_v2::update(float dt, bool)
{
    mStoreOpened = false;
    mTimeline.execute(dt);
    if (!mWidgetsLoaded)
        return;
    // mReportedPage starts at -1, so the start page is reported on the first update with widgets
    // loaded. A swipe changes mCurrentPage further down in _updatePages, so its page view goes out
    // one update later.
    if (mCurrentPage != mReportedPage)
    {
        if (GameRoot* root = GameRoot::getInstance())
        {
            Orvel::PropertyList parameters;
            parameters.setValueForKey("location", Orvel::Property(_location()));
            root->sendAnalyticsEvent("page_view", parameters);
        }
        mReportedPage = mCurrentPage;
    }
    mElapsed += dt;
    _updateLogoScroll();
    mWidgetMgr->update(dt);
    if (mCamera != nullptr)
        mCamera->update(dt);
    _updateClouds(dt);

    switch (mState)
    {
    case MENU_STATE_PAGES:
        _updatePages(dt);
        break;
    case MENU_STATE_SETTINGS_OPENING:
        _updateSettingScreenAnimation(dt);
        // Runs after the camera's own update, so this height wins: in a view 1000 high the camera
        // is held at y = 1500 while x stays as it was. The state ends once mUncovered is false.
        if (mCamera != nullptr)
            mCamera->setPosition(Orvel::Vector2(mCamera->getPosition().x, 1.5f * screenSize().y));
        if (!mUncovered)
        {
            mState = MENU_STATE_SETTINGS_PAGE;
            mElapsed = 0.0f;
            mLoadedFromSettings = false;
        }
        break;
    case MENU_STATE_FIRST_LOAD_HOLD:
        // The ready flag is used up here. The slide is queued on the next update, because this one
        // has already gone through the switch.
        if (mFirstLoadReady)
        {
            mState = MENU_STATE_FIRST_LOAD_SLIDE;
            mFirstLoadReady = false;
        }
        break;
    case MENU_STATE_FIRST_LOAD_SLIDE:
        _updateFirstLoadSlide();
        break;
    default:
        break;
    }
}

void Screen_MainMenu_v2::_updatePages(float dt)
{
    if (mScroller == nullptr)
        return;
    // The scroller decides which page is current, and this copy follows it except during a first
    // play. mCurrentSubscreen must change along with it, since draw chooses its passes by it.
    if (!mFirstPlay && mScroller->getCurrentIndex() != mCurrentPage)
    {
        mCurrentPage = mScroller->getCurrentIndex();
        mCurrentSubscreen = _getSubscreenIDForCurrentIndex();
        if (auto* character = dynamic_cast<Orvel::Widget_Animation*>(mWidgetMgr->getWidget(W_MainCharacter)))
            if (Orvel::SkeletonActor* actor = character->getSkeletonActor())
            {
                // The main character belongs to page 0, so its sounds are muted on the other pages
                // and resumed on return.
                actor->mSilenced = mCurrentPage != 0;
                if (mCurrentPage == 0)
                    actor->resumeSounds();
            }
    }
    // mSnappedPage is the page the swipe is measured from. Once the rule says the neighbour was
    // passed, the scroller is sent to the current page and held fingers are dropped, so the same
    // drag cannot carry on to a further page.
    if (MainMenuRules::swipePassedNeighbour(mCurrentPage, mSnappedPage, mScroller->getCurrentIndexPercentage()))
    {
        mSnappedPage = mCurrentPage;
        mScroller->setIndex(mCurrentPage, MainMenuRules::kSnapSeconds);
        mWidgetMgr->_clearFingers();
    }
    // Zero means no cooldown. A tap has to set a small positive value to start it; it then counts
    // up to kTapCooldown and falls back to zero.
    if (mTapCooldown > 0.0f)
    {
        mTapCooldown += dt;
        if (mTapCooldown >= kTapCooldown)
            mTapCooldown = 0.0f;
    }
    // The arrows disappear at the ends of the row: with four pages, the previous arrow shows on
    // pages 1 to 3 and the next arrow on pages 0 to 2.
    if (!mFirstPlay)
    {
        if (Orvel::Widget* previous = mWidgetMgr->getWidget(W_PreviousPage))
        {
            previous->setVisible(mScroller->getCurrentIndex() > 0);
            previous->mTransparency = kArrowOpacity;
        }
        if (Orvel::Widget* next = mWidgetMgr->getWidget(W_NextPage))
        {
            next->setVisible(mScroller->getCurrentIndex() < mPageCount - 1);
            next->mTransparency = kArrowOpacity;
        }
    }
    if (mCurrentPage == 1 && !mSeenWompelPage)
    {
        PlayerDatabase::setPlayerDataValue("Player_Seen_Wompel", 1);
        mSeenWompelPage = true;
    }
    if (GameSettings::musicOn)
        _playMusicForCurrentScreen();
    // Sent once per screen object, on the first update in the pages state, so a first load sends
    // them only after its slide has ended.
    if (!mStartupRequestsSent)
    {
        sendPlatformMessage(MID_RequestAuthenticatePlayer);
        sendPlatformMessage(MID_RequestCheckForContent);
        GameSettings::currency.init();
        mStartupRequestsSent = true;
    }
    // The hint needs ten seconds on the timer, a resting scroller, page 0, no first play and a
    // second page not yet seen. While any of these fails the timer just keeps growing, so the hint
    // can come as soon as the last one is met.
    if (mIdleTimer < kHintIdle || mScroller->mState != Orvel::Widget_ScrollableCamera::SCS_IDLE || mFirstPlay
        || mCurrentPage != 0 || mSeenWompelPage)
        mIdleTimer += dt;
    else
        _queueSwipeHint();
}

void Screen_MainMenu_v2::_queueSwipeHint()
{
    // The four moves take 0.75 seconds in all. Starting from -1 keeps the timer below the
    // threshold meanwhile, so no second hint is queued over this one; the last action then
    // restarts the wait at zero.
    mIdleTimer = -1.0f;
    // The queued actions write through this pointer, so the scroller must outlive them. From an
    // offset of 0 it goes to -65, 0, -16.25 and back to 0, ending where it began.
    float* offset = &mScroller->mOffset;
    const float start = *offset;
    mTimeline.addActionToTrack(kHintTrack, new Orvel::Action_FloatSlerpOut(offset, start - kHintPeek, 0.5f));
    mTimeline.addActionToTrack(kHintTrack, new Orvel::Action_FloatSlerpOut(offset, start, 0.1f));
    mTimeline.addActionToTrack(kHintTrack, new Orvel::Action_FloatSlerpOut(offset, start - kHintPeek / 4.0f, 0.075f));
    mTimeline.addActionToTrack(kHintTrack, new Orvel::Action_FloatSlerpOut(offset, start, 0.075f));
    mTimeline.addActionToTrack(kHintTrack, new Action_SetValue<float>(&mIdleTimer, 0.0f));
}

void Screen_MainMenu_v2::_updateFirstLoadSlide()
{
    if (mCamera == nullptr)
        return;
    // An empty track means the slide has not been queued yet. The camera runs 200 past the target
    // in one second, returns in 0.2 seconds, and the callback comes last so that it ends the state
    // only after both moves.
    if (mTimeline.getActionUnitsForTrack(kSlideTrack) == 0)
    {
        const float c = mShowLevelOfTheWeekFirst ? 5.0f : 1.0f;
        const float target = MainMenuRules::kFirstPageX * c * screenSize().x;
        // Seeded from the camera's present x, so the copy into the camera below causes no jump on
        // the first frame.
        mSlideCameraX = mCamera->getPosition().x;
        mTimeline.addActionToTrack(kSlideTrack,
                                   new Orvel::Action_FloatSlerpOut(&mSlideCameraX, target + kSlideOvershoot, 1.0f));
        mTimeline.addActionToTrack(kSlideTrack, new Orvel::Action_FloatSlerpIn(&mSlideCameraX, target, 0.2f));
        mTimeline.addActionToTrack(
            kSlideTrack,
            new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu_v2::_loadSlideFinished),
                                       nullptr));
    }
    mCamera->setPosition(Orvel::Vector2(mSlideCameraX, mCamera->getPosition().y));
}

void Screen_MainMenu_v2::_loadSlideFinished(void*)
{
    // The camera is put at its resting place before the scroller is unfrozen and the pages state
    // begins.
    if (mCamera != nullptr)
        mCamera->setPosition(Orvel::Vector2(screenSize().x / 2.0f, mCameraHome.y));
    if (mScroller != nullptr)
        mScroller->mCameraFrozen = false;
    if (Orvel::Widget* cover = mWidgetMgr->getWidget(W_FirstLoadCover))
        cover->setVisible(false);
    mState = MENU_STATE_PAGES;
    if (!mFirstPlay)
        if (GameRoot* root = GameRoot::getInstance())
            root->showAds(SCREEN_MAIN_MENU_V2);
    sendPlatformMessage(MID_RequestConnectionStatus);
    if (!GameSettings::getRewardLevelList().empty())
        sendPlatformMessage(MID_NotifyRewardLevelsAvailable);
    Orvel::PushCommand* commands = Orvel::PushCommand::Get();
    commands->SetDataBaseKey(Orvel::DatabaseManager::firstEntryInMap());
    commands->OnGameLoaded();
}

void Screen_MainMenu_v2::_updateClouds(float dt)
{
    const float width = screenSize().x;
    for (int k = 0; k < kCloudCount; ++k)
    {
        Orvel::Widget* cloud = mWidgetMgr->getWidget(W_FirstCloud + k);
        if (cloud == nullptr || static_cast<size_t>(k) >= mCloudSpeeds.size())
            continue;
        Orvel::Vector2 at = cloud->getLocalPosition2D();
        // A cloud a full width left of the origin re-enters at 3.5 widths: in a view 1000 wide,
        // from -1000 to 3500. The test uses the position before this frame's move, so a cloud can
        // pass the limit slightly for one frame.
        if (at.x / width <= -1.0f)
            at.x = 3.5f * width;
        else
            at.x -= mCloudSpeeds[static_cast<size_t>(k)] * dt;
        cloud->setLocalPosition2D(at);
    }
}

void Screen_MainMenu_v2::_updateLogoScroll()
{
    Orvel::Widget* logo = mWidgetMgr->getWidget(W_Logo);
    if (mCamera == nullptr || logo == nullptr)
        return;
    const MainMenuRules::LogoPose pose
        = MainMenuRules::logoPose(mCamera->getPosition().x - logo->getWorldPosition2D().x, screenSize().x);
    // The factor is applied to the stored base scale, not to the current one, so it does not build
    // up from frame to frame.
    logo->setLocalScale2D(mLogoScale * pose.scaleFactor);
    logo->setRotation(pose.rotation);
}

void Screen_MainMenu_v2::_updateSettingScreenAnimation(float)
{
    // The strands advance by a fixed step per update, whatever the frame time; the water and fish
    // below follow mElapsed instead.
    for (auto& strand : mSeaweedStrands1)
        strand->update(kStrandStep);
    for (auto& strand : mSeaweedStrands2)
        strand->update(kStrandStep);
    const float t = mElapsed;
    if (auto* near = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_WaterTiles)))
        near->setTileAnimation(Orvel::Vector2(std::sin(t / 3.0f) * 0.002f, 0.0f));
    if (auto* far = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_WaterTilesFar)))
        far->setTileAnimation(Orvel::Vector2(std::sin((t - 2.0f) / 3.0f) * 0.004f, 0.0f));
    Orvel::Widget* fish = mWidgetMgr->getWidget(W_Fish);
    if (fish == nullptr)
        return;
    // The fish's x follows cos(0.1t), which turns around exactly where sin(0.1t) changes sign,
    // about every 31 seconds. A negative product of the last and present sway therefore marks the
    // turn, and the texture is flipped there.
    const float sway = std::sin(0.1f * t);
    if (mFishLastSway * sway < 0.0f)
        if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(fish))
            button->setTextureFlipped(true, false);
    mFishLastSway = sway;
    const float width = screenSize().x;
    // At t = 0 in a view 1000 wide, the fish is 800 right of its base and 60 below it in y value,
    // tilted by 6.
    fish->setLocalPosition2D(Orvel::Vector2(mFishBase.x + std::cos(0.1f * t) * 0.8f * width,
                                            mFishBase.y + 80.0f * std::sin(0.5f * t) - 60.0f * std::fabs(std::cos(t))));
    fish->setRotation(6.0f * std::cos(0.8f * t));
}

void Screen_MainMenu_v2::draw(int layer)
{
    // Leaves before the viewport is touched, so updateViewport below is always paired with
    // restoreViewport at the end.
    if (layer == 0 || !mWidgetsLoaded || mCamera == nullptr)
        return;
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mCamera->updateViewport(true);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto pass = [this](int first, int last)
    {
        // Each pass lies over the ones before it, whatever depths they wrote.
        glClear(GL_DEPTH_BUFFER_BIT);
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, mCamera, first, last);
        mSpriteBatch.flush();
    };
    pass(0, 1);
    // During the hold only layers 0 and 1 are drawn; the rest appears once the slide state begins.
    if (mState != MENU_STATE_FIRST_LOAD_HOLD)
    {
        pass(2, 6);
        pass(7, 8);
        // Layers 7 and 8 are drawn a second time over themselves on this subscreen. With the
        // blending set above, a half-transparent pixel then covers 75% of what lies behind it
        // instead of 50%.
        if ((mState == MENU_STATE_PAGES || mState == MENU_STATE_FIRST_LOAD_SLIDE)
            && mCurrentSubscreen == SUBSCREEN_DADEZ)
            pass(7, 8);
        // The upper bound, 1048576, serves as an open end for the high layers.
        pass(9, 1 << 20);
    }
    Orvel::Camera::restoreViewport();
}

} // namespace Dadez
