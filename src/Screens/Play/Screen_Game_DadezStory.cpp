/*
 * Adapts the general play screen to story levels. On loading it looks through the world for a
 * collectible and dresses the top bar to match; when a level is lost it works out one word for the
 * cause and sends it to both analytics and the voices. It also installs a gate that the fluid
 * simulation can ask whether clouds may be shown joining, and drops held fingers when the results
 * or hint screen covers the game.
 */
#include "Screens/Play/Screen_Game_DadezStory.h"

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/GameRoot.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "ScreenManagement/ScreenManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr int kCollectibleKind = 1;
constexpr int kGeneratorKind = 3;
constexpr float kCloudsJoinAfterPlayTime = 0.1f;

// Clouds meeting are shown only in a story level that has been played a moment (not while the
// level settles as it loads, nor behind a pack's level list).
bool storyPlayUnderway()
{
    // The whole stack is searched, not just the top, so a story level lying under another screen
    // still counts.
    for (Orvel::GameScreen* screen : Orvel::ScreenManager::mScreenStack)
    {
        const auto* story = dynamic_cast<const Screen_Game_DadezStory*>(screen);
        if (story != nullptr && story->getPlayTime() > kCloudsJoinAfterPlayTime)
            return true;
    }
    return false;
}
} // namespace

Screen_Game_DadezStory::Screen_Game_DadezStory()
    : Screen_Game(SCREEN_GAME_STORY)
{
    // The gate is static and shared, but it is a plain function that holds no pointer to this
    // screen. Setting it again for a new screen changes nothing, and with no story screen on the
    // stack it answers false.
    FluidSimulation::sCloudsJoinGate = &storyPlayUnderway;
}

void Screen_Game_DadezStory::_finalLoadStep()
{
    Screen_Game::_finalLoadStep();
    mCollectibleName.clear();
    // A zero timer stops a pick-up animation left over from the previous level.
    mCollectibleTimer = 0.0f;
    mCollectibleID.clear();
    if (mWorld)
    {
        for (const auto& object : mWorld->mObjects)
        {
            if (object->mKind == kCollectibleKind)
            {
                // The first collectible found is the one the top bar stands for; any later ones
                // are not looked at.
                mCollectibleID = object->mName;
                break;
            }
        }
    }
    if (!mCollectibleID.empty())
    {
        if (Orvel::Widget* slot = _widget(W_CollectibleSlot))
        {
            // Opaque white again: the previous level's pickup faded its tint out to transparent.
            slot->setVisible(true);
            slot->mTransparency = 1.0f;
            if (auto* label = dynamic_cast<Orvel::Widget_Label*>(slot))
                label->mBackgroundColor = Orvel::Color::White;
            else if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(slot))
                button->mColor = Orvel::Color::White;
        }
        // The index is an offset from W_CollectiblePictures: 2 picks the second widget after it.
        // That widget serves as the source of the texture given to the icon.
        const int picture = GameSettings::getCollectibleTextureIndex(mCollectibleID);
        Orvel::Widget* source = _widget(W_CollectiblePictures + picture);
        Orvel::Widget* icon = _widget(W_CollectibleIcon);
        if (source != nullptr && icon != nullptr && source->getTextureSlotCount() > 0)
            icon->setTexture(0, source->getTexture(0));
    }
    else
    {
        _show(W_CollectibleSlot, false);
    }
    // Hidden in both cases; _collectibleCallback shows the icon when the object is picked up.
    _show(W_CollectibleIcon, false);
}

std::string Screen_Game_DadezStory::failureWord() const
{
    // Only running out of fluid has words of its own; any other loss, or a missing world or state,
    // is reported as unknown.
    if (!mWorld || !mWorld->mGameState || mWorld->mGameState->mLossReason != GameState::LR_NoFluid)
        return "unknown_failure";
    for (const auto& object : mWorld->mObjects)
    {
        if (object->mKind != kGeneratorKind)
            continue;
        // The first generator settles the answer, even when it accepts neither fluid. One that
        // accepts both water and steam is reported as out of water, since water is tested first.
        const std::set<int>& fluids = object->mAcceptableFluids;
        if (fluids.count(DadezConstants::FT_Water) != 0)
            return "out_of_water";
        if (fluids.count(DadezConstants::FT_Steam) != 0)
            return "out_of_steam";
        return "unknown_failure";
    }
    return "unknown_failure";
}

void Screen_Game_DadezStory::_gameLost()
{
    Screen_Game::_gameLost();
    const std::string word = failureWord();
    Orvel::PropertyList properties;
    properties.setValueForKey("context",
                              Orvel::Property(GameSettings::levelPackNameForAnalytics(
                                  GameSettings::currentIAPPackIndex, GameSettings::currentLevelPackIndex,
                                  GameSettings::currentStoryline, GameSettings::currentLevelIsBonus)));
    properties.setValueForKey("action", Orvel::Property(std::string("fail")));
    properties.setValueForKey("type", Orvel::Property(word));
    // Levels are counted from 1 in the event, so index 0 is sent as 1.
    properties.setValueForKey("level", Orvel::Property(GameSettings::currentLevelIndex + 1));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("game_action", properties);
    if (VoiceController* voices = VoiceController::getInstancePtr())
        voices->notifyEvent(isBonusLevel() ? DadezConstants::LevelFail_Bonus : DadezConstants::LevelFail, word, false,
                            true, 0.0f);
}

void Screen_Game_DadezStory::pause(bool paused)
{
    if (paused)
    {
        Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        // The fingers are cleared before the base class pauses, and just for these two screens;
        // pausing under any other screen leaves them held.
        if (top != nullptr && top != this
            && (top->mScreenName == SCREEN_RESULTS_PORTAL || top->mScreenName == SCREEN_VISUAL_HINTS))
            mWidgetMgr->_clearFingers();
    }
    Screen_Game::pause(paused);
}

} // namespace Dadez
