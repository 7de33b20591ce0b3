// The main menu's platform messages and prompts (connection tests, dialogue answers, the rate
// prompt, the level-of-the-week countdown), and the two checks run as it is built: the props of
// finished packs and the daily-visit streak.
#include <string>
#include <vector>

#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Menus/MainMenu/MainMenuRules.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{

namespace
{
// These numbers go out as a dialogue's ID and come back with its answer, where _onDialogueAnswer
// matches them. Each must stay different from the others and from kQuitPromptDialogue, which is
// tested first.
constexpr int kRatePromptDialogue = 4;
constexpr int kGiftDialogue = 5;
constexpr int kRewardLevelDialogue = 23;
constexpr size_t kLongCountdownText = 30;

// Without a GameRoot the event is dropped silently, so callers need no check of their own.
void analytics(const char* event, const Orvel::PropertyList& parameters)
{
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent(event, parameters);
}

void miscEvent(const std::string& key, const Orvel::Property& value)
{
    Orvel::PropertyList parameters;
    parameters.setValueForKey(key, value);
    analytics("MiscEvent", parameters);
}

// The same five keys are sent each time and only the action differs; type and message are present
// but empty.
void rewardEvent(const std::string& action)
{
    Orvel::PropertyList parameters;
    parameters.setValueForKey("Event", Orvel::Property(std::string("game_action")));
    parameters.setValueForKey("context", Orvel::Property(std::string("reward")));
    parameters.setValueForKey("action", Orvel::Property(action));
    parameters.setValueForKey("type", Orvel::Property(std::string()));
    parameters.setValueForKey("message", Orvel::Property(std::string()));
    analytics("game_action", parameters);
}

// The number picks the link on the platform side. The callers here use 0 for Facebook, 1 for
// Twitter, 2 for the gift dialogue and 3 for the rate prompt.
void openURL(int which)
{
    Orvel::PropertyList parameters;
    parameters.setValueForKey("URLName", Orvel::Property(which));
    sendPlatformMessage(MID_RequestOpenURL, parameters);
}

void reportAchievement(const char* name)
{
    if (Orvel::AchievementManager* manager = Orvel::AchievementManager::getInstancePtr())
        manager->reportAchievement(name, -1, 100.0f, true);
}

Orvel::SharedPtr<Orvel::Texture> gameTexture(const std::string& path)
{
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}
} // namespace

// Once the transition has finished, the menu asks for a connection report, and the answer drives
// _onConnectionStatus and with it the rate prompt. Coming back from the settings skips that
// request.
void Screen_MainMenu_v2::notifyTransitionPhaseChange(unsigned phase)
{
    if (phase == Orvel::Transition::PHASE_COVERING)
    {
        if (GameRoot* root = GameRoot::getInstance())
            root->hideAds(SCREEN_MAIN_MENU_V2);
    }
    else if (phase == Orvel::Transition::PHASE_FINISHED && !mLoadedFromSettings)
        sendPlatformMessage(MID_RequestConnectionStatus);
}

// Returns whether the message was used up here. Handlers get the flag by reference and only ever
// set it to true, so a case that leaves it alone lets the message go on to other receivers.
bool Screen_MainMenu_v2::messageRx(const Orvel::Message& message)
{
    const Orvel::Property* idValue = message.getValueForKey("ID");
    // A message without an ID gives -1, which matches none of the three dialogue ids above.
    const int id = idValue != nullptr ? idValue->asInt() : -1;
    bool consumed = false;
    switch (message.getID())
    {
    case MID_NotifyDialogueAccepted:
        _onDialogueAnswer(id, true, consumed);
        break;
    case MID_NotifyDialogueDeclined:
        _onDialogueAnswer(id, false, consumed);
        break;
    case MID_NotifyPlayerAuthenticated:
        sendPlatformMessage(MID_RequestRegisterForPush);
        consumed = true;
        break;
    case MID_NotifyRegisteredForPush:
    case MID_NotifyZuzozEverInstalled:
        consumed = true;
        break;
    case MID_NotifyConnectionStatus:
    {
        const Orvel::Property* connected = message.getValueForKey("IsConnected");
        // A report without IsConnected counts as offline.
        _onConnectionStatus(connected != nullptr && connected->asInt() != 0, consumed);
        break;
    }
    case MID_NotifyLaunchedFromNotification:
        reportAchievement("ACH_NOTIFIED");
        break;
    case MID_NotifyCountryCode:
    {
        const Orvel::Property* code = message.getValueForKey("CountryCode");
        // The value is overwritten by each such message, so one without a code turns the USA
        // setting off. The level-of-the-week paths and the catalog request all read it.
        GameSettings::localeIsUSA = code != nullptr && code->asString() == "US";
        break;
    }
    case MID_NotifyLevelOfTheWeekInstalled:
        if (const Orvel::Property* storyline = message.getValueForKey("AssetStoryLine"))
            _rebuildTextLabelForStoryLine(storyline->asInt());
        break;
    case MID_NotifyLevelOfTheWeekDownloadFailed:
    {
        const Orvel::Property* asset = message.getValueForKey("assetName");
        Orvel::PropertyList parameters;
        parameters.setValueForKey("player_id", Orvel::Property(std::string("NULL")));
        parameters.setValueForKey("context", Orvel::Property(std::string("drav_lotw")));
        parameters.setValueForKey("action", Orvel::Property(std::string("download_failure")));
        parameters.setValueForKey("message", Orvel::Property(asset != nullptr ? asset->asString() : std::string()));
        analytics("game_action", parameters);
        break;
    }
    case MID_NotifyTimeUntilDate:
        // Kept for the next _rebuildTextLabelForStoryLine, which turns it into the countdown text.
        // A message without the interval leaves the old value but is still consumed.
        if (const Orvel::Property* interval = message.getValueForKey("timeInterval"))
            mTimeUntilLevelChange = interval->asInt();
        consumed = true;
        break;
    default:
        break;
    }
    return consumed;
}

void Screen_MainMenu_v2::_onDialogueAnswer(int id, bool accepted, bool& consumed)
{
    // The quit prompt gets the first look. When the id is its own, _onQuitAnswer has already dealt
    // with the answer and nothing below may run.
    if (_onQuitAnswer(id, accepted))
    {
        consumed = true;
        return;
    }
    if (id == kRatePromptDialogue)
    {
        if (accepted)
        {
            miscEvent("RatePrompt", Orvel::Property(1));
            openURL(3);
        }
        else
            miscEvent("RatePrompt", Orvel::Property(GameSettings::currentLevelPackName));
        // Either answer ends the eligibility that _checkRatePrompt passes to its rule, so refusing
        // counts as much as accepting.
        PlayerDatabase::setPlayerDataValue("RateMePromptEligible", 0);
        consumed = true;
    }
    else if (id == kGiftDialogue)
    {
        miscEvent("GiftApp", Orvel::Property(accepted ? 1 : 0));
        if (accepted)
            openURL(2);
        consumed = true;
    }
    else if (id == kRewardLevelDialogue)
    {
        if (accepted)
        {
            GameSettings::goPlayRewardLevel();
            sendPlatformMessage(MID_NotifyRewardLevelStarted);
            rewardEvent("level_play");
            // Only acceptance consumes the message. A refusal is reported and then passed on.
            consumed = true;
        }
        else
            rewardEvent("level_play_cancel");
    }
}

// One connection report can serve several waiting requests, taken in a fixed order: the referral
// store, which ends the handling, then the level of the week, then a pending button. Outside the
// store branch the message stays unconsumed, so that other receivers of it, such as
// Screen_Processing, can see it too.
void Screen_MainMenu_v2::_onConnectionStatus(bool connected, bool& consumed)
{
    if (mReferralStorePending)
    {
        // The store request goes out whatever the report says; connected is not looked at in this
        // branch.
        mStoreOpened = true;
        sendPlatformMessage(MID_RequestOpenReferralStore);
        mReferralStorePending = false;
        consumed = true;
        return;
    }
    // During a first play there is no catalog request, no rate prompt and no answer to a waiting
    // level of the week. Pending buttons are still served below.
    if (!mFirstPlay)
    {
        if (connected)
            _notifyNetworkConnectionTest(true);
        if (mLevelOfTheWeekPending)
        {
            // Read after the call above, which may have pushed the rate prompt. The processing
            // overlay opens only if this menu is on top; otherwise the request is dropped, since
            // the flag is cleared either way.
            const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
            if (!connected)
                ScreenSettings::goNoInternetDownloadRequiredDialogue();
            else if (top != nullptr && top->mScreenName == SCREEN_MAIN_MENU_V2)
                ScreenSettings::goLOTWProcessing();
            mLevelOfTheWeekPending = false;
        }
    }
    // -1 means that no button is waiting.
    if (mPendingButton != -1)
    {
        if (connected)
            _handleButtonAfterConnectionTestSuccess();
        else
            ScreenSettings::goNoInternetDialogue();
    }
}

void Screen_MainMenu_v2::_notifyNetworkConnectionTest(bool connected)
{
    // The catalog is asked for at most once while the flag stays set. Outside the USA the flag is
    // left false, so if a country code arrives later and changes the setting, the next successful
    // test still sends the request.
    if (!mLevelOfTheWeekCatalogRequested && GameSettings::localeIsUSA)
    {
        sendPlatformMessage(MID_RequestLevelOfTheWeekCatalog);
        mLevelOfTheWeekCatalogRequested = true;
    }
    if (connected)
        _checkRatePrompt();
}

void Screen_MainMenu_v2::_checkRatePrompt()
{
    const int finished = Orvel::DatabaseManager::sumColAsInt(PlayerDatabase::Key, "TimesFinished", "LevelInfo", "");
    // The rule weighs eligibility, the setting, the finished plays added up over the levels, and
    // the count at which to prompt. An empty result means no prompt now; otherwise it holds the
    // next count to prompt at.
    const auto next = MainMenuRules::ratePromptDue(PlayerDatabase::playerDataValue("RateMePromptEligible"),
                                                   PlayerDatabase::settingValue("RateAppAvailable"), finished,
                                                   PlayerDatabase::playerDataValue("RateMePromptNumToPrompt"));
    if (!next)
        return;
    // Stored before the dialogue is pushed, so the next connection report is judged against the
    // new count even if this prompt has not been answered.
    PlayerDatabase::setPlayerDataValue("RateMePromptNumToPrompt", *next);
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("ID", Orvel::Property(kRatePromptDialogue));
    dialogue.setValueForKey("DialogueType", Orvel::Property(3));
    dialogue.setValueForKey("Header", Orvel::Property(Orvel::TextManager::getString("RATE_TITLE")));
    dialogue.setValueForKey("Body", Orvel::Property(Orvel::TextManager::getString("RATE_PROMPT")));
    Orvel::ScreenManager::pushScreen(SCREEN_DIALOGUE, dialogue);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_MainMenu_v2::_handleButtonAfterConnectionTestSuccess()
{
    const std::string location = _location();
    if (mPendingButton == W_CrossPromotion)
    {
        if (GameRoot* root = GameRoot::getInstance())
            root->openURL(mCrossPromotionLink, false);
        _navigationEvent("promos", location, "exteral_promo");
    }
    else if (mPendingButton == W_Social)
    {
        _navigationEvent("facebook", "", "Facebook");
        openURL(0);
    }
    else
    {
        // handleEvent stores only three ids in mPendingButton, so what is left here is W_Tweet. A
        // fourth button sharing that path would need its own branch.
        _navigationEvent("twitter", location, "Twitter");
        openURL(1);
    }
    // Cleared so that a later connection report, which may come for quite another reason, does not
    // open the link again.
    mPendingButton = -1;
}

void Screen_MainMenu_v2::_rebuildTextLabelForStoryLine(int storyline)
{
    Orvel::DatabaseIterator row(PlayerDatabase::Key,
                                "SELECT LevelName, ExpirationDate, PackName, PlayButtonTexture, levelStoryline "
                                "FROM LOWInfo WHERE Storyline = ?",
                                Orvel::SQLValues{Orvel::SQLValue(storyline)});
    // With no row for this storyline the label keeps its present text.
    if (!row.next())
        return;
    const std::string level = row.getStringAtIndex(0);
    const std::string expiration = row.getStringAtIndex(1);
    const std::string pack = row.getStringAtIndex(2);
    // A level with no LevelInfo row reads as zero plays, hence as not played.
    const bool played
        = PlayerDatabase::readInt("TimesPlayed", "LevelInfo", "Name = ? AND PackName = ?", {level, pack}).value_or(0)
        != 0;
    // The answer arrives as MID_NotifyTimeUntilDate and is stored in mTimeUntilLevelChange by
    // messageRx. The countdown below works from whatever that field holds when it is reached.
    Orvel::PropertyList ask;
    ask.setValueForKey("bogwickTime", Orvel::Property(expiration));
    sendPlatformMessage(MID_RequestTimeUntilDate, ask);

    const MainMenuRules::Countdown countdown
        = MainMenuRules::levelChangeCountdown(mTimeUntilLevelChange, played, storyline);
    const std::string format = Orvel::TextManager::getString(countdown.key);
    // Some countdown strings carry no number and are used as they are; the others get the count
    // put in.
    const std::string text
        = countdown.plainText ? format : MainMenuRules::formatWithOneInteger(format, countdown.count);
    auto* label = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_LevelOfTheWeekText));
    if (label == nullptr)
        return;
    label->setText(text);
    if (text.size() > kLongCountdownText)
    {
        label->mTextScale *= 1.1f;
        label->_setTextTopLeft();
    }
}

void Screen_MainMenu_v2::_checkLevelPackProps()
{
    // The names are gathered first, and the inner block ends the iterator before the loop starts
    // its own queries. Since the SQL comparison is not true for NULL, a pack whose Hidden is NULL
    // is left out as well.
    std::vector<std::string> packs;
    {
        Orvel::DatabaseIterator rows(PlayerDatabase::Key, "SELECT PackName FROM LevelPackInfo WHERE Hidden != 1");
        while (rows.next())
            packs.push_back(rows.getStringAtIndex(0));
    }
    for (const std::string& pack : packs)
    {
        if (pack == "LP_BONUS")
            continue;
        const int levels
            = Orvel::DatabaseManager::numResults(PlayerDatabase::Key, "Stars", "LevelInfo", "PackName = ?", {pack});
        const int stars
            = Orvel::DatabaseManager::sumColAsInt(PlayerDatabase::Key, "Stars", "LevelInfo", "PackName = ?", {pack});
        // Finished means three stars on every level: a pack of 15 levels needs 45, and 44 is not
        // enough. A pack with no levels in the table is not skipped.
        if (levels > 0 && stars < 3 * levels)
            continue;
        // A prop missing from the layout is ignored. The widgets must be loaded before this runs,
        // or nothing is changed.
        auto show = [this](int id)
        {
            if (Orvel::Widget* prop = mWidgetMgr->getWidget(id))
                prop->setVisible(true);
        };
        if (pack == "LP_LEMONS")
            show(4401);
        else if (pack == "LP_FLAMES")
            show(4411);
        else if (pack == "LP_GROWING")
            show(4405);
        else if (pack == "LP_GOAT")
            show(4403);
        else if (pack == "LP_VENICE")
            show(4412);
        else if (pack == "LP_ARTIST")
            show(4410);
        else if (pack == "LP_XL")
        {
            // This pack has no prop of its own to show; an existing cloud takes on another texture
            // instead.
            if (Orvel::Widget* cloud = mWidgetMgr->getWidget(W_FirstCloud))
                cloud->setTexture(0, gameTexture("/Dadez/Textures/MM_spaceship.webp"));
        }
        else if (pack == "LP_SHIPWRECK")
        {
            if (auto* toggle = dynamic_cast<Orvel::Widget_Toggle*>(mWidgetMgr->getWidget(4406)))
            {
                // Only the picture for the toggle's on state and its sound change; visibility is
                // left as it was.
                toggle->setTextureOn(gameTexture("/Dadez/Textures/MM_trashCan_boy.webp"));
                toggle->mSound = 201;
            }
        }
    }
}

void Screen_MainMenu_v2::_checkDailyDose()
{
    Orvel::DatabaseIterator row(PlayerDatabase::Key,
                                "SELECT EventValue, EventStringValue FROM PlayerData WHERE EventName = 'DailyDose'");
    // The row has to exist already: _setupDailyDose updates it and does not insert one.
    if (!row.next())
        return;
    const int count = row.getIntAtIndex(0);
    const std::string stored = row.getStringAtIndex(1);
    const std::time_t now = MainMenuRules::now();
    // The decision is made from the stored count and text and today's two date texts, all derived
    // from one clock reading so that they cannot fall on different sides of midnight.
    const MainMenuRules::VisitDecision decision = MainMenuRules::decideDailyVisit(
        count, stored, MainMenuRules::dateText(now), MainMenuRules::dayOfYearText(now));
    // The stored text has the form date:day and is cut at the first colon, so the date part must
    // not contain one. "X:12" gives "X" and "12"; without a colon the whole text is the date and
    // the day is empty.
    const size_t colon = decision.stored.find(':');
    const std::string date = decision.stored.substr(0, colon);
    const std::string day = colon == std::string::npos ? std::string() : decision.stored.substr(colon + 1);
    // For any other step nothing is written, and the count and text stay as they are.
    if (decision.step == MainMenuRules::VisitStep::Update)
        _updateDailyDose(date, day);
    else if (decision.step == MainMenuRules::VisitStep::SetUp)
        _setupDailyDose(date, day);
}

void Screen_MainMenu_v2::_updateDailyDose(const std::string& date, const std::string& day)
{
    // Adds one to the running count, while _setupDailyDose starts it again at 1. Both store the
    // text in the date:day form that _checkDailyDose splits.
    Orvel::DatabaseManager::incrementValue(PlayerDatabase::Key, "PlayerData", "EventValue", "EventName = 'DailyDose'");
    PlayerDatabase::setPlayerDataString("DailyDose", date + ":" + day);
}

void Screen_MainMenu_v2::_setupDailyDose(const std::string& date, const std::string& day)
{
    PlayerDatabase::update("PlayerData", "EventValue = 1, EventStringValue = ?", "EventName = 'DailyDose'",
                           {date + ":" + day});
}

void Screen_MainMenu_v2::_reportDailyDose()
{
    // The count must be exactly 3. A missing value compares unequal, and so does 4 or more.
    if (PlayerDatabase::playerDataValue("DailyDose") == std::optional<int64_t>(3))
        reportAchievement("ACH_DAILY_DOSE");
}

} // namespace Dadez
