/*
 * Runs a menu page whose widgets come from an XML layout and whose stars are driven by an action
 * timeline with one track per star. enter() loads the layout and starts the first wave; update()
 * starts another whenever every track has run empty. The link buttons and the version line work by
 * request and reply: a message is broadcast, and messageRx() finishes the job when the answer
 * arrives. mChosenLink carries the pending link between the two.
 */
#include "Screens/Menus/Screen_Credits.h"

#include <algorithm>
#include <cstdlib>

#include "BasicActions.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "Objects/Star.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

namespace
{
constexpr const char* kStarDefinition = "/Dadez/Objects/star.hs";
// Fractions of the screen width, one per star; with a larger kStarCount the missing entries would
// be zero and put the extra stars at the left edge.
constexpr float kFirstWaveFractions[Screen_Credits::kStarCount] = {0.19f, 0.5f, 0.81f};
constexpr float kFirstWaveDelay = 0.25f;
constexpr float kFirstWaveStart = -0.3f;
constexpr float kLaterWaveStart = -1.4f;
constexpr float kFallTarget = 1.09f;
constexpr float kRightmost = 0.91f;

// Gives 0 to n - 1, so roll(10001) spans 0 to 10000; n must be above zero.
int roll(int n)
{
    return std::rand() % n;
}
} // namespace

Screen_Credits::Screen_Credits()
    : QelmScreen(SCREEN_CREDITS)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    for (int i = 0; i < kStarCount; ++i)
        mStarTimeline.addTrack();
}

Screen_Credits::~Screen_Credits()
{
    // The queued actions hold raw pointers to the stars, so they are dropped while mStars still
    // owns them.
    mStarTimeline.clearActions();
}

int Screen_Credits::urlNameForLink(int link)
{
    switch (link)
    {
    case L_Support:
        return 4;
    case L_Home:
        return 5;
    case L_Terms:
        return 2;
    case L_Privacy:
        return 3;
    default:
        return -1;
    }
}

void Screen_Credits::enter()
{
    Frontend::sendAnalytics("page_view", {{"location", "screen_credits"}});
    _buildUI();
    _makeStars();
    _resetStars();
}

void Screen_Credits::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Credits::_finishedLoadingWidgets));
}

void Screen_Credits::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    // The text is kept before the version is requested, because the reply in messageRx() builds
    // the label from it and overwrites what the layout put there.
    if (const auto* version = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Version))
        mVersionFormat = version->getText();
    Frontend::broadcast(MID_RequestVersion);
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, W_FirstText, W_LastText, -1);
    // The ids from W_FirstText to W_LastText take in the support button but not the other three
    // link buttons, so these are matched afterwards, once the support scale is settled.
    _matchLinkButtonsToSupport();
    if (Orvel::TextManager::mCurrentLanguage == Orvel::RUSSIAN)
        Frontend::setWidgetVisible(mWidgetMgr, W_FirstText, false);
}

void Screen_Credits::_matchLinkButtonsToSupport()
{
    const auto* support = Frontend::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_Support);
    if (support == nullptr)
        return;
    // With the support text at 0.8, a link at 1.0 drops to 0.8 and one at 0.6 keeps its 0.6.
    for (int id : {static_cast<int>(W_Terms), static_cast<int>(W_Privacy), static_cast<int>(W_Home)})
        if (auto* link = Frontend::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, id))
            link->mTextScale = std::min(link->mTextScale, support->mTextScale);
}

void Screen_Credits::_makeStars()
{
    const float height = Orvel::ScreenCoord::sScreenSize.y;
    for (int i = 0; i < kStarCount; ++i)
    {
        auto star = std::make_unique<StarSeed>(Orvel::Vector2(0.0f, 0.0f), 0.0f, Orvel::Vector2(1.0f, 1.0f));
        star->init(kStarDefinition, Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
        // The size follows the screen height, 7.68 for a height of 768, and the negative y mirrors
        // the star vertically.
        star->setLocalScale2D(Orvel::Vector2(0.01f * height, -0.01f * height));
        star->updateShapes();
        star->setDisplayOnly(true);
        mStars.push_back(std::move(star));
    }
}

void Screen_Credits::_resetStars()
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    for (size_t i = 0; i < mStars.size(); ++i)
    {
        StarSeed* star = mStars[i].get();
        float across = 0.0f;
        float start = kLaterWaveStart;
        float delay = 0.0f;
        bool spin = false;
        if (mFirstWave)
        {
            across = kFirstWaveFractions[i];
            star->makeHappy();
            delay = kFirstWaveDelay;
            start = kFirstWaveStart;
        }
        else
        {
            if (i == 0)
            {
                (void)std::rand();
                across = 0.09f;
            }
            else
            {
                // The previous star was already placed in this loop, so the spacing builds up from
                // it: with the first at 0.09, the second lands at 0.37 to 0.49 and the third at
                // 0.65 to 0.89 of the width.
                across = mStars[i - 1]->getLocalPosition2D().x / screen.x + 0.28f + float(roll(10001)) * 0.000012f;
                across = across > 0.0f ? std::min(across, kRightmost) : 0.0f;
            }
            delay = float(roll(10001)) * 0.0006f;
            const int mood = roll(100);
            // Of the 100 possible rolls, 0 to 45 give a happy star, 46 to 83 are split between sad
            // and abandoned, and 84 to 99 give an afraid one that also spins.
            if (mood <= 45)
                star->makeHappy();
            else if (mood <= 83)
            {
                if (std::rand() % 2 != 0)
                    star->makeSad();
                else
                    star->wasAbandoned();
            }
            else
            {
                star->makeAfraid();
                spin = true;
            }
        }
        // Undoes the turn that a spinning star keeps from its last wave.
        star->setLocalAngleZ(0.0f);
        star->updateShapes();
        star->setLocalPosition2D(Orvel::Vector2(across * screen.x, start * screen.y));
        star->updateShapes();
        const Orvel::Vector2 target(star->getLocalPosition2D().x, kFallTarget * screen.y);
        // The fall lasts 6.5 to 8.5, and a spin gets the same length so that both end together.
        const float fall = 6.5f + float(roll(10001)) * 0.0002f;
        auto* together = new Orvel::ActionConcurrent();
        together->addAction(new Action_MoveInteractiveObject(star, target, fall, false));
        if (spin)
            together->addAction(new Action_RotateInteractiveObject(star, 7.5f + float(roll(10001)) * 0.00215f, fall));
        // The delay sits in the same sequence as the fall, so the track stays occupied from the
        // wait until the star has landed, which update() relies on.
        auto* sequence = new Orvel::ActionSequence();
        sequence->addAction(new Orvel::Action_Delay(delay));
        sequence->addAction(together);
        mStarTimeline.addActionToTrack(int(i), sequence);
    }
    mFirstWave = false;
}

void Screen_Credits::update(float dt, bool)
{
    mStarTimeline.execute(dt);
    // A wave is over when no track has actions left, so the next one waits for the slowest star.
    bool allDone = true;
    for (int i = 0; i < kStarCount; ++i)
        allDone = allDone && mStarTimeline.getActionUnitsForTrack(i) == 0;
    if (allDone)
        _resetStars();
    mWidgetMgr->update(dt);
    for (const auto& star : mStars)
        star->update(dt);
}

void Screen_Credits::draw(int layer)
{
    if (layer == 0)
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    applyScreenProjection();
    mWidgetMgr->drawAll(mSpriteBatch);
    for (const auto& star : mStars)
        star->draw(&mSpriteBatch, InteractiveObject::DL_Front, false, 0.2f);
    mSpriteBatch.flush();
}

void Screen_Credits::_chooseLink(int link)
{
    // A second tap before the reply replaces the first link, so the reply opens the latest choice.
    mChosenLink = link;
    Frontend::broadcast(MID_RequestConnectionStatus);
}

void Screen_Credits::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Back:
        backKeyPressed();
        break;
    case W_Terms:
        _chooseLink(L_Terms);
        break;
    case W_Privacy:
        _chooseLink(L_Privacy);
        break;
    case W_Support:
        _chooseLink(L_Support);
        break;
    case W_Home:
        _chooseLink(L_Home);
        break;
    default:
        break;
    }
}

bool Screen_Credits::messageRx(const Orvel::Message& message)
{
    if (message.getID() == MID_NotifyConnectionStatus)
    {
        const Orvel::Property* connected = message.getValueForKey("IsConnected");
        if (connected != nullptr && connected->asInt() != 0)
        {
            if (mChosenLink != kNoLink)
            {
                Orvel::PropertyList open;
                open.setValueForKey("URLName", urlNameForLink(mChosenLink));
                // Cleared before the broadcast, so that a status message arriving during it finds
                // no link to open again.
                mChosenLink = kNoLink;
                Frontend::broadcast(MID_RequestOpenLocalizedURL, open);
            }
        }
        else
            ScreenSettings::goNoInternetDialogue();
        mChosenLink = kNoLink;
    }
    else if (message.getID() == MID_NotifyVersion)
    {
        auto* label = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Version);
        const Orvel::Property* version = message.getValueForKey("version");
        if (label != nullptr)
            label->setText(Frontend::formatWithOneString(mVersionFormat, version ? version->asString() : ""));
    }
    return false;
}

void Screen_Credits::backKeyPressed()
{
    // A second press while the change is under way would ask for the settings page again.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goSettings(false, Orvel::PropertyList());
}

} // namespace Dadez
