/*
 * Loads one of two layouts, lets the user set toggles, and writes their combined effect to the
 * database and settings when Apply is pressed. The load callback gathers the widgets under one
 * panel, sets the switch texts and then broadcasts a request for build information, which
 * messageRx() answers by filling a label. Toggling by itself changes nothing: _apply() reads the
 * toggles in a fixed order, with the database reset first. One signed timer drives both slides;
 * from rest, the back key makes it negative, and the screen is popped when it climbs back to zero.
 */
#include "Screens/Developer/Screen_DebugMenu.h"

#include <algorithm>
#include <cmath>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Developer/DeveloperRoutes.h"
#include "Screens/Menus/FontRefresh.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "KQJ";
constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;
// The storyline branches compare against these two ids; with another id the switch texts come from
// the layout and the storyline writes are skipped.
constexpr int kHeroStoryline = 1000;
constexpr int kVillainStoryline = 1002;
constexpr float kPi = 3.14159265358979f;

// A failed update is logged and not reported to the caller, so the remaining assignments of an
// Apply still run.
void assign(const char* table, const char* assignments, const char* condition)
{
    if (!Orvel::DatabaseManager::updateEntry(kKey, table, assignments, condition))
        Logger::printf(kTag, Logger::LS_ERROR, "[Screen_DebugMenu] could not set %s in %s\n", assignments, table);
}

void completeBonusPack(const char* packName)
{
    // Both counts are set to 1, not raised by 1, so running this twice gives the same rows, and a
    // higher count drops to 1.
    Orvel::DatabaseManager::updateEntry(kKey, "LevelInfo", "TimesFinished=1, TimesPlayed=1", "PackName=?",
                                        Orvel::SQLValues{Orvel::SQLValue(std::string(packName))});
}
} // namespace

Screen_DebugMenu::Screen_DebugMenu()
    : QelmScreen(SCREEN_DEBUG_MENU)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_DebugMenu::loadPropertyList(const Orvel::PropertyList& properties)
{
    // Only the presence of the key counts here, not its value.
    if (properties.keyExists("ReloadFonts"))
        FontRefresh::reloadGameFontsEverywhere();
    // Without the key the flag keeps its value. It has to be set before enter(), which picks the
    // layout by it.
    if (const Orvel::Property* showVersion = properties.getValueForKey("ShowVersion"))
        mShowVersion = showVersion->asInt() == 1;
}

void Screen_DebugMenu::enter()
{
    Frontend::sendAnalytics("page_view", {{"location", "screen_debug_menu"}});
    Orvel::WidgetHelper::loadWidgetsXML(mShowVersion ? kLayoutVersion : kLayout, mWidgetMgr,
                                        Orvel::CreateMemberCallbackPtr(*this, &Screen_DebugMenu::_finishedLoadingWidgets));
}

std::string Screen_DebugMenu::_switchText(int toggleId, const std::string& layoutText)
{
    const int storyline = GameSettings::currentStoryline;
    switch (toggleId)
    {
    case T_ResetDatabase:
        return "Reset Database.";
    case T_UnlockAll:
        return "Unlock all levels.";
    case T_TriseedAll:
        return "Triseed all levels.";
    case T_StorylineCompletion:
        return storyline == kVillainStoryline ? "Complete all challenges and unlock bonus levels."
            : storyline == kHeroStoryline     ? "Unlock all collectibles."
                                              : layoutText;
    case T_StorylineAchievements:
        return storyline == kVillainStoryline ? "Unlock all evil objects."
            : storyline == kHeroStoryline     ? "Unlock all achievements."
                                              : layoutText;
    case T_FingerDot:
        return "Show finger dot.";
    case T_CompleteBonus:
        return "Complete all bonus levels";
    case T_DebugOverlay:
        return "Show Debug Info Overlay";
    // The empty text makes _placeToggles() hide this switch together with its label.
    case 428:
        return "";
    default:
        return layoutText;
    }
}

void Screen_DebugMenu::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    // The slide offsets only the panel, so the widgets with ids 401 to 500 are made its members to
    // travel with it. Ids without a widget are skipped.
    if (auto* panel = Frontend::widgetAs<Orvel::Widget_Group>(mWidgetMgr, W_Panel))
        for (int id = W_Panel + 1; id <= W_BuildInfo; ++id)
            if (Orvel::Widget* member = mWidgetMgr->getWidget(id))
                panel->addWidget(member);
    // A switch's label has the toggle's id plus 20, so toggle 420 belongs to label 440.
    for (int id = W_FirstToggle; id <= 428; ++id)
        if (auto* label = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, id + kLabelOffset))
            label->setText(_switchText(id, label->getText()));
    // Has to follow the text loop, because an empty text decides which switches are hidden.
    _placeToggles();
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, W_FirstToggle + kLabelOffset, W_LastToggle + kLabelOffset, -1);
    // This toggle and the overlay toggle start from the live settings because _apply() writes both
    // settings back every time; starting them off would make an unrelated Apply turn the features
    // off.
    if (auto* finger = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, T_FingerDot))
        finger->mOn = GameSettings::showFingerTexture;
    if (auto* overlay = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, T_DebugOverlay))
        overlay->mOn = GameSettings::showDebugInfoOverlay;
    if (auto* lines = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Lines))
        lines->setTileAnimation(DadezConstants::LINES_TILE_SPEED);
    // Sent only after the widgets are loaded, since the reply is written into one of them.
    Orvel::PropertyList request;
    request.setValueForKey("verbose", 1);
    Frontend::broadcast(MID_RequestBuildInfo, request);
}

void Screen_DebugMenu::_placeToggles()
{
    for (int id = W_FirstToggle; id <= W_LastToggle; ++id)
    {
        Orvel::Widget* toggle = mWidgetMgr->getWidget(id);
        auto* label = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, id + kLabelOffset);
        if (toggle == nullptr || label == nullptr)
            continue;
        // The toggle keeps its own x and takes the label's y: a toggle at (30, 200) with its label
        // at (90, 180) moves to (30, 180).
        toggle->setLocalPosition2D(Orvel::Vector2(toggle->getLocalPosition2D().x, label->getLocalPosition2D().y));
        if (label->getText().empty())
        {
            toggle->setVisible(false);
            label->setVisible(false);
        }
    }
}

bool Screen_DebugMenu::messageRx(const Orvel::Message& message)
{
    if (message.getID() != MID_NotifyBuildInfo)
        return false;
    const Orvel::Property* buildInfo = message.getValueForKey("buildInfo");
    const Orvel::Property* version = message.getValueForKey("version");
    if (buildInfo == nullptr || version == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "[Screen_DebugMenu] build information without %s ignored\n",
                       buildInfo == nullptr ? "\"buildInfo\"" : "\"version\"");
        return false;
    }
    // Shown as -1 if the settings table has no such row. The inner braces end the iterator's life
    // before the label is written.
    int databaseVersion = -1;
    {
        Orvel::DatabaseIterator row(kKey, "SELECT Value FROM Settings WHERE Name=?",
                                    Orvel::SQLValues{Orvel::SQLValue(std::string("DatabaseVersion"))});
        if (row.next())
            databaseVersion = row.getIntAtIndex(0);
    }
    if (auto* label = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_BuildInfo))
        label->setText(buildInfo->asString() + "\n" + version->asString() + "\nDB Version: "
                       + std::to_string(databaseVersion));
    return true;
}

// A toggle missing from the layout counts as off. In _apply() that skips an action, but it also
// switches the finger dot or the overlay off.
bool Screen_DebugMenu::isToggleOn(int toggleId) const
{
    const auto* toggle = Frontend::widgetAs<Orvel::Widget_Toggle>(mWidgetMgr, toggleId);
    return toggle != nullptr && toggle->mOn;
}

void Screen_DebugMenu::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Apply:
        _apply();
        break;
    case W_Close:
        backKeyPressed();
        break;
    case W_NextLanguage:
    {
        GameSettings::nextLanguage();
        Orvel::PropertyList properties;
        properties.setValueForKey("ReloadFonts", 1);
        ScreenSettings::refreshStack(properties, 0, false);
        break;
    }
    case W_DeveloperMenu:
        DeveloperRoutes::goDeveloperMainMenu();
        break;
    default:
        break;
    }
}

void Screen_DebugMenu::_apply()
{
    Orvel::PropertyList properties;
    // Player progress is changed only by a developer: a release game started normally never does it,
    // whatever drove it here.
    if (!DeveloperMode::isOn())
    {
        Logger::printf(kTag, Logger::LS_WARN, "[Screen_DebugMenu] Apply ignored: developer mode is off\n");
        return;
    }
    // One copy taken before any switch acts, so all storyline branches below agree even if the
    // reset changes the setting.
    const int storyline = GameSettings::currentStoryline;
    Orvel::AchievementManager* achievements = Orvel::AchievementManager::getInstancePtr();
    if (isToggleOn(T_ResetDatabase))
    {
        if (GameRoot* root = GameRoot::getInstance())
            root->resetUserDatabase(kKey);
        // Set before the broadcast, so that a receiver reading the current language finds the new
        // one.
        Orvel::TextManager::mCurrentLanguage = GameSettings::systemLanguage;
        Frontend::broadcast(MID_NotifyLanguageChanged);
        achievements->resetAchievementProgress();
        properties.setValueForKey("ReloadFonts", 1);
    }
    if (isToggleOn(T_UnlockAll))
    {
        // Leaves out only the pack named exactly LP_BONUS; levels of LP_BONUS_VEXLER are unlocked
        // too.
        assign("LevelInfo", "Unlocked=1, TimesPlayed=1", "PackName<>'LP_BONUS'");
        assign("LevelPackInfo", "Unlocked=1", "ID>=0");
    }
    if (isToggleOn(T_TriseedAll))
    {
        assign("LevelInfo", "Stars=3", "");
        assign("PlayerData", "EventValue=1", "EventName='RateMePromptEligible'");
        // Stores one less than the sum of all finishes: 12 finishes give 11, and none give -1.
        const int finishes = Orvel::DatabaseManager::sumColAsInt(kKey, "TimesFinished", "LevelInfo", "");
        Orvel::DatabaseManager::updateEntry(kKey, "PlayerData", "EventValue=?", "EventName='RateMePromptNumToPrompt'",
                                            Orvel::SQLValues{Orvel::SQLValue(finishes - 1)});
    }
    if (isToggleOn(T_StorylineCompletion))
    {
        if (storyline == kVillainStoryline)
        {
            assign("VexlerChallengeInfo", "Completed=1", "");
            completeBonusPack("LP_BONUS_VEXLER");
        }
        else if (storyline == kHeroStoryline)
            assign("CollectibleInfo", "Unlocked=1", "");
    }
    if (isToggleOn(T_StorylineAchievements) && storyline == kHeroStoryline)
        for (const Orvel::Achievement& achievement : achievements->mAchievements)
            achievements->reportAchievement(achievement.identifier, -1, 100.0f, true);
    // With the villain storyline this repeats the write of the completion switch; having both on
    // does no more than one, as the counts are fixed values.
    if (isToggleOn(T_CompleteBonus))
    {
        if (storyline == kVillainStoryline)
            completeBonusPack("LP_BONUS_VEXLER");
        else if (storyline == kHeroStoryline)
            completeBonusPack("LP_BONUS");
    }
    GameSettings::showDebugInfoOverlay = isToggleOn(T_DebugOverlay);
    if (GameSettings::showDebugInfoOverlay)
        Orvel::ScreenManager::initDebugInfoOverlay(SCREEN_DEBUG_INFO_OVERLAY);
    else
        Orvel::ScreenManager::destroyDebugInfoOverlay();
    GameSettings::showFingerTexture = isToggleOn(T_FingerDot);
    // Comes last, after the database and settings are written. The property list is empty unless
    // the reset asked for the fonts to be reloaded.
    ScreenSettings::refreshStack(properties, 1, true);
}

void Screen_DebugMenu::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    _slide(dt);
}

// Half a cosine wave, slow at both ends: a timer of 0.125 gives 0.5 and 0.0625 gives about 0.15.
// The factor 4 is the inverse of kSlideSeconds, so the two must change together.
float Screen_DebugMenu::easedShare(float timer)
{
    return 0.5f - 0.5f * std::cos(kPi * std::min(4.0f * std::fabs(timer), 1.0f));
}

// Gives a reference point for a share, using the panel's scaled size. On a 320 by 480 screen a 320
// by 200 panel gets (160, 580) at share 0, (160, 480) at 0.5 and (160, 380) at 1. Callers use only
// the difference of two such points, so the panel's actual position does not matter.
Orvel::Vector2 Screen_DebugMenu::_panelPlace(float share) const
{
    const Orvel::Widget* panel = mWidgetMgr->getWidget(W_Panel);
    if (panel == nullptr)
        return Orvel::Vector2(0.0f, 0.0f);
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const Orvel::Vector2 scale = panel->getWorldScale2D();
    const Orvel::Vector2 size(panel->getBaseSize().x * scale.x, panel->getBaseSize().y * scale.y);
    return Orvel::Vector2(size.x / 2.0f + (screen.x - size.x) * share, screen.y + size.y / 2.0f - size.y * share);
}

void Screen_DebugMenu::_slide(float dt)
{
    // The exact comparison works because both branches below clamp the timer to exactly zero at
    // their end.
    if (mSlideTimer == 0.0f)
        return;
    Orvel::Widget* panel = mWidgetMgr->getWidget(W_Panel);
    if (mSlideTimer > 0.0f)
    {
        // Clamping makes the steps add up to the whole distance whatever the frame times. With the
        // 200 high panel above, going from 0.25 to 0.125 moves it by -100 in y, and the rest of
        // the way by another -100.
        const float next = std::max(mSlideTimer - dt, 0.0f);
        const Orvel::Vector2 from = _panelPlace(easedShare(mSlideTimer));
        const Orvel::Vector2 to = _panelPlace(easedShare(next));
        // The panel is laid out below the screen's edge and rises onto it as the timer runs down.
        if (panel != nullptr)
            panel->applyPositionOffset2D(Orvel::Vector2(from.x - to.x, from.y - to.y));
        mSlideTimer = next;
        return;
    }
    float next = mSlideTimer + dt;
    bool done = false;
    if (next >= 0.0f)
    {
        next = 0.0f;
        done = true;
    }
    // Here the share also falls from 1 to 0, but the difference is taken the other way round, so
    // the panel goes back down by what it rose. Without a panel the timer still runs and the
    // screen still closes.
    const Orvel::Vector2 from = _panelPlace(easedShare(mSlideTimer));
    const Orvel::Vector2 to = _panelPlace(easedShare(next));
    if (panel != nullptr)
        panel->applyPositionOffset2D(Orvel::Vector2(to.x - from.x, to.y - from.y));
    mSlideTimer = next;
    // The timer is stored before the pop, and neither this method nor update() uses a member after
    // it.
    if (done)
    {
        Orvel::ScreenManager::popScreen(false);
        Orvel::ScreenManager::commitScreenChanges();
    }
}

void Screen_DebugMenu::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_DebugMenu::backKeyPressed()
{
    // A further press during the slide out is ignored, so it cannot restart the slide.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    if (mSlideTimer == 0.0f)
        mSlideTimer = -kSlideSeconds;
}

} // namespace Dadez
