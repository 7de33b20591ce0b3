/*
 * Asks the platform shell for a movie by broadcast and moves on when it is over. Two signs can
 * tell the end: the waiting action on the timeline's movie track and the finish message, which
 * messageRx notes for update to act on. These two, a tap on the shown prompt and the back key all
 * lead to progressToNextScreen, where mMovedOn lets just the first one through. mShrinkHeight
 * links the prompt to the shell: the timeline animates it and update broadcasts its value on each
 * step.
 */
#include "Screens/Story/Screen_Video.h"

#include <cmath>

#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayFlow.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Rect.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{
constexpr int kCanvas = 0;
constexpr int kBackdrop = 1;
constexpr int kPrompt = 2;
// These two values are what the analytics events carry as "level" for an intro and an outro;
// without an "Intro" property the field keeps its -1.
constexpr int kIntroLevelValue = 0;
constexpr int kOutroLevelValue = 21;

Orvel::SharedPtr<Orvel::Texture> texture(const char* path)
{
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

// Events are dropped silently while there is no play flow to send them.
void sendEvent(const char* name, const Orvel::PropertyList& parameters)
{
    if (GameSettings::playFlow != nullptr)
        GameSettings::playFlow->sendAnalyticsEvent(name, parameters);
}
} // namespace

// The receiver base listens to the game category, the same one that this screen's own requests go
// out in, so messageRx picks out the finish report by its ID.
Screen_Video::Screen_Video()
    : QelmScreen(SCREEN_VIDEO)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_Video::~Screen_Video() = default;

void Screen_Video::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* url = properties.getValueForKey("MovieURL"))
        mMovieURL = url->asString();
    if (const Orvel::Property* next = properties.getValueForKey("NextLevelName"))
        mNextLevelName = next->asString();
    if (const Orvel::Property* pack = properties.getValueForKey("PackIndex"))
        mPackIndex = pack->asInt();
    if (const Orvel::Property* intro = properties.getValueForKey("Intro"))
        mAnalyticsLevel = intro->asInt() != 0 ? kIntroLevelValue : kOutroLevelValue;
}

void Screen_Video::enter()
{
    Orvel::PropertyList view;
    view.setValueForKey("location", "screen_video");
    sendEvent("page_view", view);
    // The widgets are built before the movie is requested, and the request before the timeline is
    // filled. A finish reported inside the request is just a flag until the first update, so enter
    // completes first.
    _buildWidgets();
    _playMovie();
    mShrinkHeight = 1.0f;
    // Track numbers are indices, so room for kMovieTrack + 1 = 2 tracks covers the prompt track 0
    // and the movie track 1.
    mActionTimeline.reserve(kMovieTrack + 1);
    mActionTimeline.addActionToTrack(kMovieTrack, new Action_WaitForMovieToComplete());
    mActionTimeline.addActionToTrack(
        kMovieTrack,
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Video::progressToNextScreen),
                                   nullptr));
}

void Screen_Video::_buildWidgets()
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const Orvel::Vector2 centre(0.5f * screen.x, 0.5f * screen.y);
    auto* canvas = new Orvel::Widget_Canvas(kCanvas, centre, screen);
    canvas->setLayer(0);
    mWidgetMgr->addWidget(canvas, 5);
    auto* backdrop = new Orvel::Widget_Label(kBackdrop, centre, screen, texture("/Dadez/Textures/black.webp"));
    backdrop->setLayer(0);
    mWidgetMgr->addWidget(backdrop, 0);
    // The same height is the target of the shrink animation, so the strip the shell leaves free
    // matches the label. On a screen 320 high it is 24.
    mPromptHeight = 0.075f * screen.y;
    auto* prompt = new Orvel::Widget_Label(
        kPrompt, Orvel::Vector2(0.5f * screen.x, 0.96f * screen.y), Orvel::Vector2(0.95f * screen.x, mPromptHeight),
        texture("/Dadez/Textures/transparent_black.webp"), Orvel::TextManager::getString("CINEMATIC_SKIP_PROMPT"),
        "normal", 0.05f, 0.05f, 0.2f, 0.2f, Orvel::Widget_Label::VA_CENTER, Orvel::Widget_Label::HA_CENTER);
    prompt->mTextColor = Orvel::Color::White;
    prompt->setLayer(6);
    prompt->setVisible(false);
    mWidgetMgr->addWidget(prompt, 6);
}

void Screen_Video::_sendGameAction(const char* action) const
{
    Orvel::PropertyList event;
    event.setValueForKey("context",
                         GameSettings::levelPackNameForAnalytics(0, GameSettings::currentLevelPackIndex,
                                                                 GameSettings::currentStoryline, false));
    event.setValueForKey("action", action);
    event.setValueForKey("level", mAnalyticsLevel);
    sendEvent("game_action", event);
}

void Screen_Video::_playMovie()
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    Orvel::Message request(Orvel::kMessageCategoryGame, MID_RequestPlayMovie);
    request.mProperties.setValueForKey("MovieURL", mMovieURL);
    // The sides are rounded down to whole units: a 480 by 320 screen gives a rectangle of 480 by
    // 144.
    request.mProperties.setValueForKey("Rect",
                                       Orvel::Rect(0.0f, 0.0f, std::floor(screen.x), std::floor(0.45f * screen.y)));
    request.mProperties.setValueForKey("Loop", 0);
    _sendGameAction("gag_start");
    // From here on an end report counts, even one sent inside the request.
    mMovieRequested = true;
    Orvel::BroadcastManager::getInstancePtr()->messageTx(request);
}

bool Screen_Video::messageRx(const Orvel::Message& message)
{
    // Nothing but a flag is set here, because the report can come while enter is still running,
    // which is no moment to change screens.
    if (mMovieRequested && message.getID() == MID_NotifyMovieFinished)
        mMovieFinished = true;
    return false;
}

void Screen_Video::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    Orvel::Message shrink(Orvel::kMessageCategoryGame, MID_RequestShrinkView);
    shrink.mProperties.setValueForKey("ShrinkHeight", mShrinkHeight);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(shrink);
    mActionTimeline.execute(dt);
    // The timeline may already have moved the screen on in the line above, hence the second test.
    if (mMovieFinished && !mMovedOn)
        progressToNextScreen();
}

void Screen_Video::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget*)
{
    if (widgetId != kCanvas || ret.valInt1 != Orvel::Widget_Canvas::CE_TAP || mMovedOn)
        return;
    if (mPromptShown)
    {
        _sendGameAction("gag_skip");
        mSkipped = true;
        progressToNextScreen();
        return;
    }
    GameRoot* root = GameRoot::getInstance();
    // A tap while the movie is not playing resumes it and does not bring up the prompt.
    if (root != nullptr && !root->isVideoPlaying())
    {
        root->resumeMovieImmediate();
        return;
    }
    // Clearing the track first drops a hide animation that is still running, so it cannot work
    // against the new one. The sequence takes 0.3 + 2 + 0.3 seconds, and a second tap skips during
    // the first 2.3, until _hideSkip runs.
    mActionTimeline.clearTrack(kPromptTrack);
    auto* show = new Orvel::ActionConcurrent();
    show->addAction(
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Video::_showSkip), nullptr));
    show->addAction(new Orvel::Action_FloatLerpTo(&mShrinkHeight, mPromptHeight, kPromptGrowTime));
    auto* hide = new Orvel::ActionConcurrent();
    hide->addAction(
        new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &Screen_Video::_hideSkip), nullptr));
    hide->addAction(new Orvel::Action_FloatLerpTo(&mShrinkHeight, 0.0f, kPromptGrowTime));
    mActionTimeline.addActionToTrack(kPromptTrack, show);
    mActionTimeline.addActionToTrack(kPromptTrack, new Orvel::Action_Delay(kPromptHoldTime));
    mActionTimeline.addActionToTrack(kPromptTrack, hide);
}

void Screen_Video::backKeyPressed()
{
    if (mMovedOn)
        return;
    _sendGameAction("gag_skip");
    mSkipped = true;
    progressToNextScreen();
}

void Screen_Video::_showSkip(void*)
{
    mPromptShown = true;
    if (Orvel::Widget* prompt = mWidgetMgr->getWidget(kPrompt))
        prompt->setVisible(true);
}

void Screen_Video::_hideSkip(void*)
{
    mPromptShown = false;
    if (Orvel::Widget* prompt = mWidgetMgr->getWidget(kPrompt))
        prompt->setVisible(false);
}

void Screen_Video::progressToNextScreen(void*)
{
    if (mMovedOn)
        return;
    // Set before anything else, so that nothing called below can start a second change.
    mMovedOn = true;
    mActionTimeline.clearTrack(kMovieTrack);
    _hideSkip();
    Orvel::ScreenManager::popAllScreens();
    Orvel::PropertyList fade;
    fade.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    Orvel::ScreenManager::commitScreenChanges(1, DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, fade);
    // A named level means that it is played next. Otherwise the chapter select opens and moves to
    // the following pack: after pack 0 it is given index 1.
    if (!mNextLevelName.empty())
    {
        GameSettings::goPlayLevel(mNextLevelName, true, -1, false, false);
        return;
    }
    Orvel::PropertyList chapters;
    chapters.setValueForKey("DollyToPackIndex", mPackIndex + 1);
    ScreenSettings::goChapterSelect(false, chapters);
}

void Screen_Video::exit()
{
    // Any exit not marked as a skip is logged as completed, which is why the skip paths set
    // mSkipped before they move on.
    if (!mSkipped)
        _sendGameAction("gag_completed");
    Orvel::Message stop(Orvel::kMessageCategoryGame, MID_RequestStopMovie);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(stop);
}

void Screen_Video::notifyTransitionPhaseChange(unsigned int phase)
{
    // Phase 0 asks the shell to stop the movie, and exit sends the same request, so the shell must
    // accept a stop more than once.
    if (phase != 0)
        return;
    Orvel::Message stop(Orvel::kMessageCategoryGame, MID_RequestStopMovie);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(stop);
}

void Screen_Video::draw(int layer)
{
    drawWidgetsStandard(layer);
}

} // namespace Dadez
