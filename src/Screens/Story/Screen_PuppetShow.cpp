/*
 * Drives one puppet show from its property list to the next screen. loadPropertyList requests the
 * soundtrack and a check that the show file exists, and the two callbacks hand their results to
 * mShow. update polls the show, which does its parsing inside its own update, holds the entry
 * transition until the show has loaded, and then advances it until it reports its end. The end of
 * the show, a failed load and a skip all set mFinished and go through _leave, and the flag keeps a
 * second of them from changing the screen again.
 */
#include "Screens/Story/Screen_PuppetShow.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{
constexpr int kCanvas = 0;
constexpr int kReplay = 1;
constexpr int kTitle = 2;
constexpr int kSkipPrompt = 3;
// While a screen transition runs the show advances at a hundredth of real time.
constexpr float kTransitionTimeScale = 0.01f;
} // namespace

Screen_PuppetShow::Screen_PuppetShow()
    : QelmScreen(SCREEN_PUPPET_SHOW)
{
}

Screen_PuppetShow::~Screen_PuppetShow() = default;

void Screen_PuppetShow::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* file = properties.getValueForKey("PuppetShowFile"))
        mShowPath = file->asString();
    // The exit that _leave takes is settled here, from GameSettings as it stands when the list is
    // loaded, not when the show ends.
    if (GameSettings::mAtPreoff)
    {
        mAfterPackIntro = true;
        mLevelAfterIntro = GameSettings::mLevelAfterPreoff;
    }
    if (const Orvel::Property* group = properties.getValueForKey("SoundtrackID"))
    {
        mSoundtrackGroup = group->asInt();
        // The sound arrives in _gotSoundtrack. The group number is kept because exit frees the
        // group by it.
        Orvel::SoundManager::getInstancePtr()->newSoundFromGroup(
            static_cast<unsigned>(mSoundtrackGroup),
            Orvel::CreateMemberCallbackPtr(*this, &Screen_PuppetShow::_gotSoundtrack), Orvel::PropertyList());
    }
    if (const Orvel::Property* title = properties.getValueForKey("TitleText"))
    {
        mTitleText = title->asString();
        // Without a TitleText the duration stays 0, which turns the title off in both _buildUI and
        // _updateTitle.
        mTitleDuration = kDefaultTitleDuration;
        if (const Orvel::Property* duration = properties.getValueForKey("TitleDuration"))
            mTitleDuration = duration->asFloat();
    }
    // The entry transition is held from here until mReadyForTransition is set, by update once the
    // show has loaded or by _giveUp.
    mHoldTransition = true;
    // A missing file is acted on in the first update, outside the screen manager's own change.
    if (mShowPath.empty())
    {
        mFileMissing = true;
        return;
    }
    Orvel::FileManager::getInstancePtr()->fileExists(
        mShowPath, Orvel::CreateMemberCallbackPtr(*this, &Screen_PuppetShow::_fileExists), properties,
        Orvel::PP_TRY_PLATFORM_VARIANTS);
}

void Screen_PuppetShow::_gotSoundtrack(void* parameters)
{
    auto* loaded = static_cast<Orvel::SoundManager::GroupSoundLoadedParameters*>(parameters);
    if (loaded == nullptr || !loaded->mInstance)
        return;
    // The show plays, pauses and stops the instance along with its own playback; this screen keeps
    // a second handle so that exit can stop it.
    mSoundtrack = loaded->mInstance;
    mShow.setSoundtrack(mSoundtrack);
}

void Screen_PuppetShow::_fileExists(void* parameters)
{
    const auto* result = static_cast<const Orvel::FileExistsCallbackParameters*>(parameters);
    if (result != nullptr && result->exists)
        mShow.init(mShowPath);
    else
        mFileMissing = true;
}

void Screen_PuppetShow::_giveUp(const char* reason)
{
    if (mFinished)
        return;
    Orvel::Logger::printf("PuppetShow", Orvel::Logger::LS_ERROR, "The puppet show %s cannot play: %s\n",
                          mShowPath.c_str(), reason);
    // Let a held entry transition finish, then leave as if the show had ended.
    mReadyForTransition = true;
    mFinished = true;
    _leave();
}

void Screen_PuppetShow::enter()
{
    _buildUI();
    // The show may still be loading here. It then remembers the request and begins when the last
    // part has arrived.
    mShow.start();
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    sounds->stopMusic();
    if (GameSettings::musicOn)
        sounds->setMusicVolume(std::min(1.0f, DadezConstants::MUSIC_VOL));
}

void Screen_PuppetShow::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr, Orvel::SharedPtr<Orvel::Callback>());
    if (mTitleDuration > 0.0f)
        if (auto* title = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(kTitle)))
        {
            title->setText(mTitleText);
            title->setVisible(true);
        }
}

void Screen_PuppetShow::exit()
{
    if (!mSoundtrack)
        return;
    // The order matters: the sound is stopped, both handles on it are dropped, the screen's and
    // the show's, and after that its group is freed.
    mSoundtrack->stop();
    mSoundtrack = Orvel::SharedPtr<Orvel::SoundEffectInstance>();
    mShow.setSoundtrack(mSoundtrack);
    Orvel::SoundManager::getInstancePtr()->freeGroup(static_cast<unsigned>(mSoundtrackGroup), true);
}

void Screen_PuppetShow::beingStacked()
{
    mShow.pause();
}

void Screen_PuppetShow::regainedTop()
{
    mShow.resume();
}

void Screen_PuppetShow::recreateGraphicsContext()
{
    mShow.recreateGraphicsContext();
}

void Screen_PuppetShow::_leave()
{
    if (mAfterPackIntro)
        GameSettings::goPlayLevel(mLevelAfterIntro, false, -1, false, false);
    else
        ScreenSettings::goChapterSelect(false, Orvel::PropertyList());
}

void Screen_PuppetShow::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    if (mFinished)
        return;
    // This test comes before the loading one because init was not called for a missing file, so
    // waiting would just run into the timeout.
    if (mFileMissing)
    {
        _giveUp("the show file is missing");
        return;
    }
    if (!mShow.isLoaded())
    {
        mLoadingTime += dt;
        if (mShow.hasFailed())
        {
            _giveUp("the show file did not load");
            return;
        }
        if (mLoadingTime > kLoadTimeout)
        {
            _giveUp("the show did not finish loading in time");
            return;
        }
    }
    if (Orvel::ScreenManager::isTransitioning())
    {
        // The show must be updated even while it barely moves, because update is also what parses
        // the file. At this scale a fade of 0.5 seconds costs the show 0.005 seconds.
        mShow.update(dt * kTransitionTimeScale);
        if (mShow.isLoaded())
            mReadyForTransition = true;
        return;
    }
    // The show returns false on the call after the one that passed its duration, so its last step
    // is still drawn.
    if (!mShow.update(dt))
    {
        mFinished = true;
        _leave();
        return;
    }
    _updateTitle();
    if (mSkipTimer > 0.0f)
    {
        // A negative timer means that the prompt is hidden, so the next tap shows it instead of
        // skipping.
        mSkipTimer -= dt;
        if (mSkipTimer <= 0.0f)
            if (Orvel::Widget* prompt = mWidgetMgr->getWidget(kSkipPrompt))
                prompt->setVisible(false);
    }
}

void Screen_PuppetShow::_updateTitle()
{
    if (mTitleDuration <= 0.0f)
        return;
    auto* title = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(kTitle));
    if (title == nullptr)
        return;
    const float t = mShow.getElapsed();
    if (t >= mTitleDuration)
    {
        title->setVisible(false);
        return;
    }
    // The title fades over half a second at each end. With a duration of 3, t = 0.25 gives 0.5, t
    // = 1.5 gives 1 and t = 2.8 gives 0.4. Red, green and blue are scaled with alpha to suit the
    // GL_ONE blending set in draw.
    float a = 1.0f;
    if (t < 0.5f)
        a = std::min(1.0f, 2.0f * t);
    else if (t > mTitleDuration - 0.5f)
        a = std::min(1.0f, 2.0f * (mTitleDuration - t));
    title->mTextColor = Orvel::Color(a, a, a, a);
}

void Screen_PuppetShow::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget*)
{
    if (widgetId == kCanvas && ret.valInt1 == Orvel::Widget_Canvas::CE_TAP)
    {
        if (mSkipTimer < 0.0f)
        {
            mSkipTimer = kSkipPromptTime;
            if (Orvel::Widget* prompt = mWidgetMgr->getWidget(kSkipPrompt))
                prompt->setVisible(true);
            return;
        }
        if (mFinished)
            return;
        mFinished = true;
        NotificationSingleton::getInstancePtr()->hideSubtitle();
        _leave();
        return;
    }
    if (widgetId == kReplay)
    {
        Orvel::PropertyList list;
        // The list names the first show, whichever show is on screen, and carries no title or
        // soundtrack.
        list.setValueForKey("PuppetShowFile", kFirstShowPath);
        ScreenSettings::refreshStack(list, 0, true);
    }
}

void Screen_PuppetShow::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goLevelSelect(Orvel::PropertyList());
}

void Screen_PuppetShow::draw(int layer)
{
    if (layer == 0)
        return;
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The show draws with its own batch and camera projection, so the default projection and a
    // fresh model matrix are set before the widgets go on top.
    mShow.draw();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    Orvel::SpriteBatch::setDefaultProjectionMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Dadez
