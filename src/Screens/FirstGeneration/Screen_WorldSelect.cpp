/*
 * Shows the level packs of the current storyline as tiles in a scrollable set and opens, refuses
 * or unlocks them. Entering loads a layout of prototype widgets; the load callback reads the pack
 * table, copies the prototypes into one tile per pack and then starts the scroll and any unlock.
 * From there update drives the timers for the unlock fade, the spinners and the jiggles, while
 * presses are mapped from widget ID back to pack ID. The pending unlocks, as pairs of position and
 * pack ID, link these stages, so properties must be loaded before the layout callback runs.
 */
#include "Screens/FirstGeneration/Screen_WorldSelect.h"

#include <algorithm>
#include <cstdio>

#include "Animation/CurveManager.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableSet.h"
#include "Widgets/Widget_Slider.h"

namespace Dadez
{

using Orvel::Vector2;

// Moves along y only. Used for the locked picture of a tile when it differs from the main picture.
const Vector2 Screen_WorldSelect::LOCKED_TILE_SPEED(0.0f, 0.001f);

namespace
{

constexpr int kPlayerDatabase = DadezConstants::PLAYER_DATABASE_KEY;
// Broadcast in the game category on each update that runs on a tablet.
constexpr int kPlatformMessageTablet = 1122;

// IDs from 1000 up are bases: the layout's prototype has the base itself and a tile's copy has
// base plus pack ID. Pack 7 gets button 1007, cover group 12007 and reveal group 13007. The bands
// are 1000 apart, so pack IDs must stay below 1000 or the widgets of two packs would share IDs.
enum : int
{
    W_Set = 100,
    W_Slider = 110,
    W_Back = 200,
    W_Collectibles = 210,
    W_Achievements = 211,
    W_StopJiggles = 212,
    W_Challenges = 213,
    W_Collectibles2 = 214,
    W_Debug = 220,
    W_StarCount = 300,
    W_TileButton = 1000,
    W_Title = 2000,
    W_Subtitle = 3000,
    W_LockedText = 4000,
    W_StarsNeeded = 5000,
    W_Cover = 6000,
    W_Spinner = 7000,
    W_CoverDecor = 8000,
    W_Frame = 9000,
    W_LockedButton = 10000,
    W_TileGroup = 11000,
    W_CoverGroup = 12000,
    W_RevealGroup = 13000,
    W_Prototype = 14000,
};

// A text read as an integer the way "%i" reads it (decimal, 0x hexadecimal, leading-0 octal).
bool readInteger(const std::string& token, int& value)
{
    // Text after the number is ignored, so "12abc" reads as 12; an empty token fails and leaves
    // value unchanged.
    return std::sscanf(token.c_str(), "%i", &value) == 1;
}

// The level packs of the table in stored order (ID above 0, level packs only).
std::vector<int> levelPackIds()
{
    std::vector<int> ids;
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(kPlayerDatabase, "ID", "LevelPackInfo", "ID > 0 AND IsLevelPack != 0");
    while (it.next())
        ids.push_back(it.getIntAtIndex(0));
    return ids;
}

// Turns a fade fraction into a colour byte, clamped to 0 and 255 outside the range 0 to 1. With f
// = 0.5 the result is 127, or 128 when rising, so the two directions add up to 255 at each step of
// a cross-fade.
unsigned char fadeByte(float f, bool rising)
{
    int v;
    if (f >= 1.0f)
        v = 255;
    else if (f > 0.0f)
        v = static_cast<int>(255.0f * f);
    else
        v = 0;
    if (rising)
        v = 255 - v;
    return static_cast<unsigned char>(v);
}

} // namespace

Screen_WorldSelect::Screen_WorldSelect()
    : QelmScreen(SCREEN_WORLD_SELECT)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_WorldSelect::~Screen_WorldSelect() = default;

// Reads the launch options. They have to arrive before the tiles are built, because the unlock
// list is cleared when it is read here and is extended from the database later.
void Screen_WorldSelect::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (properties.keyExists("ReloadFonts"))
        GameSettings::reloadGameFonts();
    // The two unlock keys exclude each other: when both are present, the widget ID list wins and
    // the index list is not read.
    if (properties.keyExists("UnlockPacksByWidgetID"))
        _readUnlockList(properties["UnlockPacksByWidgetID"].asString(), true);
    else if (properties.keyExists("UnlockPacksByPackIndex"))
        _readUnlockList(properties["UnlockPacksByPackIndex"].asString(), false);
    if (properties.keyExists("DollyToPackIndex"))
        mDollyToPackIndex = properties["DollyToPackIndex"].asInt();
    if (properties.keyExists("goChallenges"))
        mGoChallenges = properties["goChallenges"].asInt() != 0;
}

// Fills the pending unlocks from a space-separated list, either of pack IDs or of positions among
// the level packs. With stored IDs 4, 7 and 9, the value 7 by ID and the value 1 by index both
// give the pair (1, 7). Values that match no pack are dropped.
void Screen_WorldSelect::_readUnlockList(const std::string& text, bool byWidgetId)
{
    mPacksToUnlock.clear();
    const std::vector<std::string> tokens = Orvel::StringHelper::split(text, ' ');
    // The final token serves only as an end mark: a single token gives no unlocks, and the loop
    // below stops one short of the end.
    if (tokens.size() <= 1)
        return;
    const std::vector<int> ids = levelPackIds();
    for (size_t t = 0; t + 1 < tokens.size(); ++t)
    {
        int value = 0;
        if (!readInteger(tokens[t], value))
            continue;
        if (byWidgetId)
        {
            const auto found = std::find(ids.begin(), ids.end(), value);
            if (found != ids.end())
                mPacksToUnlock.emplace_back(static_cast<int>(found - ids.begin()), value);
        }
        else if (value >= 0 && value < static_cast<int>(ids.size()) && ids[static_cast<size_t>(value)] != -1)
            mPacksToUnlock.emplace_back(value, ids[static_cast<size_t>(value)]);
    }
}

void Screen_WorldSelect::enter()
{
    // The curve may still be null when a jiggle runs; _updateJiggles then falls back to a constant
    // 1, which means no deformation.
    Orvel::CurveManager::getManager()->getCurve(mJiggleCurve, "/Dadez/Curves/one_to_one_bounce_fade.xml",
                                                Orvel::SharedPtr<Orvel::Callback>());
    _buildUI();
    GameSettings::lastChallengeAttempt = -1;
}

// Picks the layout by storyline and hands it to the loader. Tiles exist only once
// _finishedLoadingWidgets has been called, so code that needs them belongs there and not in enter.
void Screen_WorldSelect::_buildUI()
{
    const char* path = GameSettings::currentStoryline == 1002 ? kVexlerLayoutPath : kLayoutPath;
    Orvel::WidgetHelper::loadWidgetsXML(path, mWidgetMgr,
                                        Orvel::CreateMemberCallbackPtr(*this, &Screen_WorldSelect::_finishedLoadingWidgets));
}

std::vector<Screen_WorldSelect::PackRow> Screen_WorldSelect::_readPacks() const
{
    std::vector<PackRow> rows;
    // The getters below address columns by their place in this list, so a new column goes at the
    // end or all later indexes must shift with it. The order of the rows becomes the order of the
    // tiles.
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(kPlayerDatabase,
                               "ID, PackName, Unlocked, StarsRequired, TitleText, SubtitleText, LockedText, MainTexture, "
                               "FrameTexture, LockedTexture, IsLevelPack, SimulateUnlock",
                               "LevelPackInfo", "Hidden = 0 AND ID >= 0 AND Storyline = ?", std::string(),
                               Orvel::SQLValues{Orvel::SQLValue(GameSettings::currentStoryline)});
    while (it.next())
    {
        PackRow row;
        row.id = it.getIntAtIndex(0);
        row.packName = it.getStringAtIndex(1);
        row.unlocked = it.getIntAtIndex(2) != 0;
        row.starsRequired = it.getIntAtIndex(3);
        row.title = it.getStringAtIndex(4);
        row.subtitle = it.getStringAtIndex(5);
        row.lockedText = it.getStringAtIndex(6);
        row.mainTexture = it.getStringAtIndex(7);
        row.frameTexture = it.getStringAtIndex(8);
        row.lockedTexture = it.getStringAtIndex(9);
        row.isLevelPack = it.getIntAtIndex(10) != 0;
        row.simulateUnlock = it.getIntAtIndex(11) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the whole screen from the loaded layout: star count, one tile per pack, common text
// sizes, slider and start position. A null result or any status but LOAD_APPLIED ends it early,
// with no tiles and no scrollable set.
void Screen_WorldSelect::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "pack select layout did not load\n");
        return;
    }
    mScrollableSet = PackScreens::widgetAs<Orvel::Widget_ScrollableSet>(mWidgetMgr, W_Set);
    const int storyline = GameSettings::currentStoryline;
    if (auto* count = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_StarCount))
        count->setText(std::to_string(GameSettings::getStarCount(storyline)) + "/"
                       + std::to_string(GameSettings::getTotalStarCount(storyline)));
    ScreenSettings::setTextToSmallestScale(mWidgetMgr, 210, 215, -1);
    if (Orvel::Widget* debug = mWidgetMgr->getWidget(W_Debug))
        debug->setVisible(false);

    const int stars = GameSettings::getStarCount(storyline);
    // Smallest scales seen so far; -1 means that no label has been measured yet.
    float titleScale = -1.0f;
    float subtitleScale = -1.0f;
    int lastPlayed = -1;
    int n = 0;
    for (const PackRow& row : _readPacks())
    {
        // The position n counts every row, level pack or not, and each row adds one group to the
        // set, so n is also the tile's index there.
        mButtonInfo[row.id] = ButtonInfo{row.packName, n, row.unlocked, row.starsRequired, row.isLevelPack};
        bool locked = !row.unlocked;
        bool unlockingNow = false;
        if (row.isLevelPack)
        {
            const Orvel::SQLValues id{Orvel::SQLValue(row.id)};
            // A simulated unlock replays the animation even for a pack that is already open, so
            // the tile is forced to start locked. The flag is cleared in the table at once, which
            // keeps the animation from repeating on the next visit.
            if (row.simulateUnlock)
            {
                mPacksToUnlock.emplace_back(n, row.id);
                Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "LevelPackInfo", "SimulateUnlock = 0", "ID = ?",
                                                    id);
                unlockingNow = true;
                locked = true;
            }
            else if (locked && row.starsRequired <= stars)
            {
                mPacksToUnlock.emplace_back(n, row.id);
                Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "LevelPackInfo", "Unlocked = 1", "ID = ?", id);
                unlockingNow = true;
            }
            // Ends as the position of the last open pack with any play recorded. Packs that are
            // being unlocked now do not count, since locked is still true for them.
            if (!locked
                && Orvel::DatabaseManager::sumColAsInt(kPlayerDatabase, "TimesPlayed", "LevelInfo", "PackName = ?",
                                                       Orvel::SQLValues{Orvel::SQLValue(row.packName)})
                    > 0)
                lastPlayed = n;
        }
        // A pack that is about to fade open stays closed to presses until _updateUnlock ends the
        // fade.
        mButtonInfo[row.id].unlocked = !locked;
        _buildTile(row, n, locked, unlockingNow, stars, titleScale, subtitleScale);
        ++n;
    }
    // The prototypes served as models for the tiles and are hidden only after the last copy is
    // made.
    for (const int id : {W_TileButton, W_Frame, W_Title, W_Subtitle, W_LockedText, W_StarsNeeded, W_Cover, W_Spinner,
                         W_CoverDecor, W_Prototype})
        if (Orvel::Widget* prototype = mWidgetMgr->getWidget(id))
            prototype->setVisible(false);
    // Gives matching texts one size across all tiles: titles fitted at 0.8 and 0.6 are all drawn
    // at 0.6. Subtitles and locked texts share a single scale. A scale still at -1 had no labels
    // and is skipped.
    for (const auto& [p, info] : mButtonInfo)
    {
        (void)info;
        for (const auto& [id, scale] : {std::pair{W_Title + p, titleScale}, std::pair{W_Subtitle + p, subtitleScale},
                                        std::pair{W_LockedText + p, subtitleScale}})
            if (auto* label = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, id); label != nullptr && scale > 0.0f)
            {
                label->mTextScale = scale;
                label->_setTextTopLeft();
            }
    }
    if (mScrollableSet != nullptr)
    {
        mScrollableSet->setIndex(GameSettings::currentLevelPackIndex);
        if (auto* slider = PackScreens::widgetAs<Orvel::Widget_Slider>(mWidgetMgr, W_Slider))
        {
            mScrollableSet->linkSlider(slider);
            if (n < DadezConstants::MIN_CHAPTERS_FOR_SCROLLBAR)
                slider->setVisible(false);
        }
    }
    // Comes last because it scrolls to tiles and looks up reveal groups that must already exist.
    _startScrollAndUnlock(lastPlayed);
}

// Assembles one tile as a tree of groups. The tile group holds the frame and, for an open pack,
// the picture and texts. A closed pack gets a cover group with everything that marks it as locked.
// A pack being unlocked has both sets, with its texts in a reveal group, so that cover and texts
// can cross-fade. The two scale references are lowered to the smallest label scale met.
void Screen_WorldSelect::_buildTile(const PackRow& row, int position, bool locked, bool unlockingNow, int stars,
                                    float& titleScale, float& subtitleScale)
{
    (void)position;
    const int p = row.id;
    auto* buttonModel = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_TileButton);
    const Vector2 home = buttonModel != nullptr ? buttonModel->getLocalPosition2D() : Vector2(0.0f, 0.0f);
    auto group = [&](int id, const Vector2& size, Orvel::Widget_Group* parent) {
        auto* g = new Orvel::Widget_Group(id, home, size);
        g->setLayer(2);
        // Registering with the manager makes the group reachable by ID later, which the fade and
        // the jiggle depend on; adding it to the parent ties it to the tile.
        mWidgetMgr->addWidget(g, 2);
        if (parent != nullptr)
            parent->addWidget(g);
        return g;
    };
    auto label = [&](int prototype, int id, const std::string& text, const std::string& texture, int layer,
                     Orvel::Widget_Group* parent) -> Orvel::Widget_Label* {
        auto* model = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, prototype);
        Orvel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(model, id, Vector2(0.0f, 0.0f), text, texture);
        // A failed copy adds nothing and is passed on as null, so callers have to check the
        // result.
        if (copy == nullptr)
            return nullptr;
        copy->setLayer(layer);
        mWidgetMgr->addWidget(copy, layer);
        parent->addWidget(copy);
        return copy;
    };
    auto button = [&](int prototype, int id, const std::string& texture, int layer,
                      Orvel::Widget_Group* parent) -> Orvel::Widget_PushButton* {
        auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, prototype);
        Orvel::Widget_PushButton* copy
            = ScreenSettings::copyAndFormatButton(model, id, Vector2(0.0f, 0.0f), texture, texture);
        if (copy == nullptr)
            return nullptr;
        copy->setLayer(layer);
        mWidgetMgr->addWidget(copy, layer);
        parent->addWidget(copy);
        return copy;
    };
    // The first label always sets the value, because it starts below zero; later ones can only
    // lower it.
    auto remember = [](Orvel::Widget_Label* l, float& smallest) {
        if (l != nullptr && (smallest < 0.0f || l->mTextScale < smallest))
            smallest = l->mTextScale;
    };

    Orvel::Widget_Group* tile = group(W_TileGroup + p, Vector2(1.0f, 1.0f), nullptr);
    Orvel::Widget_Group* cover = locked || unlockingNow ? group(W_CoverGroup + p, Vector2(100.0f, 100.0f), tile) : nullptr;
    Orvel::Widget_Group* reveal = unlockingNow ? group(W_RevealGroup + p, Vector2(50.0f, 50.0f), tile) : nullptr;
    if (cover != nullptr)
        if (auto* b = button(W_TileButton, W_LockedButton + p, row.lockedTexture, 3, cover);
            b != nullptr && row.mainTexture != row.lockedTexture)
            b->setTileAnimation(LOCKED_TILE_SPEED);
    // During an unlock this picture already lies beneath the cover and shows as the cover fades.
    if (!locked || unlockingNow)
        button(W_TileButton, W_TileButton + p, row.mainTexture, 3, tile);
    label(W_Frame, W_Frame + p, std::string(), row.frameTexture, 4, tile);
    if (!locked || unlockingNow)
    {
        // Texts of a pack being unlocked go into the reveal group, which starts transparent;
        // otherwise they would show through the locked texts.
        Orvel::Widget_Group* textParent = reveal != nullptr ? reveal : tile;
        if (!row.title.empty())
            remember(label(W_Title, W_Title + p, Orvel::TextManager::getString(row.title), std::string(), 5, textParent),
                     titleScale);
        if (!row.subtitle.empty())
            remember(label(W_Subtitle, W_Subtitle + p, Orvel::TextManager::getString(row.subtitle), std::string(), 5,
                           textParent),
                     subtitleScale);
    }
    if (cover != nullptr)
    {
        if (!row.lockedText.empty())
            remember(label(W_LockedText, W_LockedText + p, Orvel::TextManager::getString(row.lockedText), std::string(),
                           5, cover),
                     subtitleScale);
        Orvel::PropertyList values;
        // Stars still missing, never negative: 20 required with 12 earned gives 8, and a pack that
        // is just being unlocked by its stars shows 0.
        values.setValueForKey("d", std::to_string(std::max(0, row.starsRequired - stars)));
        const std::string key = GameSettings::currentStoryline == 1002 ? "VEXLER_NUMBER_STARS" : "NUMBER_STARS";
        label(W_StarsNeeded, W_StarsNeeded + p,
              Orvel::StringHelper::formatString(Orvel::TextManager::getString(key), values), std::string(), 5, cover);
        button(W_Cover, W_Cover + p, std::string(), 2, cover);
        // Kept in a list so that update can turn it without searching for it by ID.
        if (Orvel::Widget_Label* spinner = label(W_Spinner, W_Spinner + p, std::string(), std::string(), 5, cover))
            mSpinningWidgets.push_back(spinner);
        label(W_CoverDecor, W_CoverDecor + p, std::string(), std::string(), 5, cover);
    }
    if (mScrollableSet != nullptr)
        mScrollableSet->addGroup(tile);
}

// Chooses the first tile to show and, if there is something to unlock or a scroll was requested,
// locks input and starts the delay that _updateUnlock counts down.
void Screen_WorldSelect::_startScrollAndUnlock(int lastPlayed)
{
    if (mScrollableSet == nullptr)
        return;
    const int current = GameSettings::currentLevelPackIndex;
    if (mDollyToPackIndex == -1 && mPacksToUnlock.empty())
    {
        // With nothing to animate, the current pack is shown, or else the last one played; if
        // neither is known the set stays as it is.
        const int position = current != -1 ? current : lastPlayed;
        if (position == -1)
            return;
        mScrollableSet->setIndex(position);
        Orvel::Widget::WidgetActionRet ret;
        // The small step lets the set process its new index now, since update does nothing while
        // screens are in transition.
        mScrollableSet->update(0.002f, ret);
        return;
    }
    // Pairs sort by position first, so back() is the unlock furthest along. It takes precedence
    // over a requested scroll target.
    std::sort(mPacksToUnlock.begin(), mPacksToUnlock.end());
    const int target = mPacksToUnlock.empty() ? mDollyToPackIndex : mPacksToUnlock.back().first;
    const bool atOnce = (mDollyToPackIndex != -1 && mDollyToPackIndex == current)
        || (!mPacksToUnlock.empty() && mPacksToUnlock.back().first == current);
    // When the view is already at its target there is no travel to wait for. Otherwise t is 2, so
    // the delay below is 3 seconds and the fade starts after the scroll; at once, it is only
    // 0.0015.
    const float t = atOnce ? 0.001f : 2.0f;
    mScrollableSet->dollyTo(target, mPacksToUnlock.empty() ? 2.0f : t);
    if (atOnce || mPacksToUnlock.empty())
    {
        Orvel::Widget::WidgetActionRet ret;
        mScrollableSet->update(0.002f, ret);
    }
    mUnlockDelay = 1.5f * t;
    // Presses are dropped and the set is disabled until the delay, and the fade if there is one,
    // is over. A plain scroll without unlocks locks them as well.
    mInputLocked = true;
    mScrollableSet->setEnabled(false);
    for (const auto& [position, p] : mPacksToUnlock)
        if (auto* reveal = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, W_RevealGroup + p))
            reveal->setColor(Orvel::Color(0, 0, 0, 0));
}

// Nothing advances during a screen transition, so an unlock animation does not run unseen and its
// delay starts counting once the screen has settled.
void Screen_WorldSelect::update(float dt, bool)
{
    if (Orvel::ScreenManager::isTransitioning())
        return;
    if (Orvel::PlatformManager::getInstancePtr()->mDeviceType == Orvel::PlatformManager::DT_TABLET)
        Orvel::BroadcastManager::getInstancePtr()->messageTx(
            Orvel::Message(Orvel::kMessageCategoryGame, kPlatformMessageTablet));
    mWidgetMgr->update(dt);
    _updateUnlock(dt);
    for (Orvel::Widget* widget : mSpinningWidgets)
        widget->applyAngleOffsetZ(dt * 0.34906584f);
    _updateJiggles(dt);
    // A one-time request from the launch options. It waits for the first update after the
    // transition, and the flag is reset so that it fires once.
    if (mGoChallenges)
    {
        mButtonJiggle.clear();
        ScreenSettings::goChallenges(W_Challenges);
        mGoChallenges = false;
    }
}

// Runs the unlock in two stages, first the delay and then a fade of 1.5 seconds. Both timers stay
// at or below zero afterwards, so later calls return early even though the list of unlocks is
// kept.
void Screen_WorldSelect::_updateUnlock(float dt)
{
    if (mUnlockDelay > 0.0f)
    {
        mUnlockDelay -= dt;
        if (mUnlockDelay <= 0.0f)
        {
            // Only a scroll was requested, so there is no fade and input returns as soon as the
            // delay ends.
            if (mPacksToUnlock.empty())
            {
                if (mUnlockFadeTime <= 0.0f)
                {
                    mInputLocked = false;
                    if (mScrollableSet != nullptr)
                        mScrollableSet->setEnabled(true);
                }
            }
            else
                mUnlockFadeTime = 1.5f;
        }
    }
    if (mUnlockFadeTime <= 0.0f)
        return;
    mUnlockFadeTime -= dt;
    if (mUnlockFadeTime <= 0.0f)
    {
        for (const auto& [position, p] : mPacksToUnlock)
        {
            if (Orvel::Widget* cover = mWidgetMgr->getWidget(W_CoverGroup + p))
                cover->setVisible(false);
            // From here on a press opens the pack instead of showing the locked message.
            mButtonInfo[p].unlocked = true;
        }
        mInputLocked = false;
        if (mScrollableSet != nullptr)
            mScrollableSet->setEnabled(true);
    }
    // Maps the 1.5 seconds left to 1 and the end to 0. With 0.75 left, f is 0.5: the covers are at
    // 127 and the revealed texts at 128. The last pass has f at or below 0 and so leaves the texts
    // at exactly 255.
    const float f = mUnlockFadeTime * 2.0f / 3.0f;
    const unsigned char a = fadeByte(f, false);
    const unsigned char b = fadeByte(f, true);
    for (const auto& [position, p] : mPacksToUnlock)
    {
        if (auto* cover = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, W_CoverGroup + p))
            cover->setColor(Orvel::Color(a, a, a, a));
        if (auto* reveal = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, W_RevealGroup + p))
            reveal->setColor(Orvel::Color(b, b, b, b));
    }
}

// Squashes and stretches each jiggling tile. The time left becomes a progress from 0 to 1 for the
// curve, and the distance of the curve value from 1 widens x by the same amount as it narrows y. A
// curve value of 1 gives the plain scale (1, 1). Finished entries stay in the map at 0 and are
// skipped.
void Screen_WorldSelect::_updateJiggles(float dt)
{
    for (auto& [key, time] : mButtonJiggle)
    {
        if (time <= 0.0f)
            continue;
        time = std::max(0.0f, time - dt);
        const float u = std::min(1.0f, time / DadezConstants::JIGGLE_DURATION);
        const float v = mJiggleCurve ? mJiggleCurve->evaluate(1.0f - u) : 1.0f;
        const float s = (v - 1.0f) * DadezConstants::JIGGLE_CURVE_FACTOR;
        // The key holds a plain pointer, so an entry must not outlive its tile widget.
        Orvel::Widget* widget = key.first;
        const Vector2 scale = widget->getLocalScale2D();
        widget->setLocalScale2D(scale + (Vector2(1.0f + s, 1.0f - s) - scale));
    }
}

void Screen_WorldSelect::draw(int layer)
{
    if (layer == 0)
        return;
    applyScreenProjection();
    // Each band of layers is its own batch, so the later bands draw over the earlier ones.
    const int ranges[3][2] = {{-1, 5}, {6, 15}, {16, -1}};
    for (const auto& range : ranges)
    {
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, range[0], range[1]);
        mSpriteBatch.flush();
    }
}

void Screen_WorldSelect::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget* widget)
{
    // Blocks on-screen presses, the back button included, while a scroll or unlock runs. The back
    // key calls backKeyPressed directly and is not held up by this.
    if (mInputLocked)
        return;
    _press(widgetId, widget);
}

// Handles the fixed buttons first and treats any other ID as part of a tile. Each way out of the
// screen clears the jiggles before it leaves.
void Screen_WorldSelect::_press(int widgetId, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Back:
        backKeyPressed();
        return;
    case W_Collectibles:
    case W_Collectibles2:
        mButtonJiggle.clear();
        ScreenSettings::goCollectibles(widgetId, true);
        return;
    case W_Achievements:
        mButtonJiggle.clear();
        ScreenSettings::goAchievements(widgetId);
        return;
    case W_StopJiggles:
        mButtonJiggle.clear();
        return;
    case W_Challenges:
        mButtonJiggle.clear();
        ScreenSettings::goChallenges(widgetId);
        return;
    case W_Debug:
        mButtonJiggle.clear();
        ScreenSettings::goDebugMenu(false);
        return;
    default:
        break;
    }
    const int p = _packIdOfWidget(widgetId);
    const auto found = mButtonInfo.find(p);
    // IDs that belong to no pack end here, as the fixed and undecorated widgets reach this point
    // too.
    if (found == mButtonInfo.end())
        return;
    const ButtonInfo& info = found->second;
    // Entries that are not level packs cannot be opened; the jiggle is their only response.
    if (!info.isLevelPack)
    {
        _jiggleTile(p);
        return;
    }
    if (info.unlocked)
    {
        Orvel::DatabaseIterator album = Orvel::DatabaseIterator::select(kPlayerDatabase, "FB_AlbumName", "LevelPackInfo", "PackName = ?", std::string(),
                                      Orvel::SQLValues{Orvel::SQLValue(info.packName)});
        // Photos are requested only for a pack with an album name in the table; a null or missing
        // row skips the request and the pack opens all the same.
        if (album.next() && !album.isNullAtIndex(0))
        {
            GameSettings::currentLevelPackFacebookName = album.getStringAtIndex(0);
            Orvel::PropertyList photos;
            photos.setValueForKey("LevelPackID", GameSettings::currentLevelPackFacebookName);
            sendPlatformMessage(MID_RequestFacebookPackPhotos, photos);
        }
        // The choice is passed on through GameSettings, because _nextScreen hands over an empty
        // property list; both values must be set before that call.
        GameSettings::currentLevelPackName = info.packName;
        GameSettings::currentLevelPackIndex = info.position;
        _nextScreen();
        return;
    }
    // A locked pack is stored as selected, not as current, but its position does become current,
    // so the screen shows this tile again when it is rebuilt.
    GameSettings::selectedLevelPackName = info.packName;
    GameSettings::currentLevelPackIndex = info.position;
    const int missing = std::max(0, info.starsRequired - GameSettings::getStarCount(GameSettings::currentStoryline));
    // The body is a translated text used as a format: only one integer conversion is accepted.
    std::string body = PackScreens::formatInt(Orvel::TextManager::getString("PACK_LOCKED_BODY"), missing);
    if (body.size() > 255)
        body.resize(255);
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("Header", Orvel::TextManager::getString("PACK_LOCKED_HEADER"));
    dialogue.setValueForKey("Body", body);
    mLockedBody = body;
    ScreenSettings::goDialogue(dialogue);
    _jiggleTile(p);
}

// Reverses the base-plus-ID scheme for the parts of a tile that can be pressed: 6007, 10007, 14007
// and 1007 all give 7. Any other ID also has 1000 taken off, so 200 becomes -800, which matches no
// pack.
int Screen_WorldSelect::_packIdOfWidget(int widgetId)
{
    if (widgetId >= 6001 && widgetId <= 6999)
        return widgetId - 6000;
    if (widgetId >= 10001 && widgetId <= 10999)
        return widgetId - 10000;
    if (widgetId >= 14001 && widgetId <= 14999)
        return widgetId - 14000;
    return widgetId - 1000;
}

void Screen_WorldSelect::_jiggleTile(int p)
{
    if (Orvel::Widget* tile = mWidgetMgr->getWidget(W_TileGroup + p))
        mButtonJiggle[{tile, W_TileGroup + p}] = DadezConstants::JIGGLE_DURATION;
}

void Screen_WorldSelect::_nextScreen()
{
    mButtonJiggle.clear();
    ScreenSettings::goLevelSelect(Orvel::PropertyList());
}

// Leaves for the main menu once; the flag makes a second press during the exit do nothing.
void Screen_WorldSelect::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    mButtonJiggle.clear();
    if (GameSettings::currentStoryline == 1000)
        GameSettings::currentScreenIndex = 1;
    // The old screens go before the menu is opened, and no member of this screen is used after
    // this call.
    Orvel::ScreenManager::popAllScreens();
    ScreenSettings::goMainMenu_v2(false);
}

float Screen_WorldSelect::jiggleLeft(int widgetId) const
{
    // Searches by ID alone because the map's key also contains the widget pointer. The result is 0
    // both for a finished jiggle and for one that never started.
    for (const auto& [key, time] : mButtonJiggle)
        if (key.second == widgetId)
            return time;
    return 0.0f;
}

// Ignores every message, including the tablet message that update sends in this same category.
bool Screen_WorldSelect::messageRx(const Orvel::Message&)
{
    return false;
}

} // namespace Dadez
