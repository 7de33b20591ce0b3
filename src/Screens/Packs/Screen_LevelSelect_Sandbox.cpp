/*
 * Shows one pack's levels as numbered buttons, with star tiles, collectible labels, dated gifts, a
 * tooltip and the sharing of a completed pack. Entering unlocks the pack's first level and loads
 * the layout; the load callback reads the level rows and dresses the buttons from them. Gifts that
 * are due wait in parallel lists and open in turn during update(). Touches meet in mButtonInfo,
 * keyed by button index, and in mToolTipCount, which keeps a long press from starting a level.
 * Sharing runs on platform messages: a tap sets a pending flag and messageRx() carries on when the
 * answer arrives.
 */
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Animation/CurveManager.h"
#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "IO/DatabaseManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Screens/Play/Screen_Game.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ToolTip.h"
#include "World/World.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::Vector2;
using PackScreens::kLogTag;

// Kept in step with mCalendarLevelIconSprites: both lists are picked by the button's index modulo
// their length, so entry n of each must show the same calendar.
const std::vector<std::string> Screen_LevelSelect_Sandbox::mCalendarLevelIconTextures
    = {"/Dadez/Textures/calendar_01_4.png", "/Dadez/Textures/calendar_02_4.png", "/Dadez/Textures/calendar_03_4.png"};
// The sprite files that _makeCalendar() loads, in the order of the textures above.
const std::vector<std::string> Screen_LevelSelect_Sandbox::mCalendarLevelIconSprites
    = {"/Dadez/Sprites/calendar_01.sprite", "/Dadez/Sprites/calendar_02.sprite", "/Dadez/Sprites/calendar_03.sprite"};

namespace
{

constexpr int kPlayerDatabase = DadezConstants::PLAYER_DATABASE_KEY;
// Value of the Type column that marks a level as a gift, opened by its dates and not by the stored
// flag alone.
constexpr int kGiftType = 2;
// Language number compared with the current language in _unlockedLook(), where it shifts the
// button's number.
constexpr int kJapanese = 9;

// A gift's end, in seconds since 1970; at or below zero it has none. A stored '0' (or any date at
// or before 1970) reads as such: it names no end, not one long past.
bool hasEnd(int64_t endDate)
{
    return endDate > 0;
}

// Base size times world scale on each axis: a base of 100 x 80 at scale 0.5 gives 50 x 40.
Vector2 worldSize(const Orvel::Widget* widget)
{
    const Vector2 scale = widget->getWorldScale2D();
    return Vector2(widget->getBaseSize().x * scale.x, widget->getBaseSize().y * scale.y);
}

// Gives a button the look of a template tile from the layout. A layout without that tile leaves
// the button as it was, and a tile without a highlight texture lends its plain one, so that a
// pressed button doesn't lose its picture.
void copyTile(Orvel::Widget_PushButton* button, const Orvel::Widget_PushButton* tile)
{
    if (tile == nullptr)
        return;
    // The textures go in before _applyTile(), which is called once both are set.
    button->setTexture(tile->mTexture);
    button->setHilightTexture(tile->mHilightTexture ? tile->mHilightTexture : tile->mTexture);
    button->_applyTile();
}

} // namespace

Screen_LevelSelect_Sandbox::Screen_LevelSelect_Sandbox()
    : Screen_LevelSelect_Sandbox(Variant{SCREEN_LEVEL_SELECT_SANDBOX, "SandboxLevelSelectXML", kDefaultLayout,
                                         "screen_levelselect_sandbox", false, false, kSandboxLooks})
{
}

// Everything that differs between the lists comes from the variant: the layout column and its
// fallback, the analytics location, the tiles and the older generation's effects. The tooltip is
// created here because the layout callback writes to it.
Screen_LevelSelect_Sandbox::Screen_LevelSelect_Sandbox(const Variant& variant)
    : QelmScreen(variant.screenId)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    , mVariant(variant)
{
    // _updateOpening() grows an opened button along this curve and falls back to a straight line
    // when there is none.
    Orvel::CurveManager::getManager()->getCurve(mGrowCurve, "/Dadez/Curves/zero_to_one_with_bounce.xml",
                                                Orvel::SharedPtr<Orvel::Callback>());
    mToolTip = new Widget_ToolTip(mVariant.looks.toolTip, std::string(), Orvel::Color(0, 0, 0, 191));
    mToolTip->setLayer(25);
    mToolTip->setVisible(false);
    mToolTip->setToolTipOffset(Vector2(0.0f, -18.0f));
    // Track 0 carries the delayed showing and hiding of the tooltip, so it has to exist before the
    // first touch.
    while (mActionTimeline.getTrackCount() < 1)
        mActionTimeline.addTrack();
}

Screen_LevelSelect_Sandbox::~Screen_LevelSelect_Sandbox()
{
    // The widget manager owns the tooltip once it was added; before that it is ours.
    if (mToolTip != nullptr && mToolTip->getWidgetManager() == nullptr)
        delete mToolTip;
}

// The pack name sent as "context" with this screen's analytics events, built from the pack,
// storyline and bonus flag that are current at the moment of the call.
std::string Screen_LevelSelect_Sandbox::_context() const
{
    return GameSettings::levelPackNameForAnalytics(GameSettings::currentIAPPackIndex,
                                                   GameSettings::currentLevelPackIndex, GameSettings::currentStoryline,
                                                   GameSettings::currentLevelIsBonus);
}

// ---- Entering and building ---------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::enter()
{
    Orvel::PropertyList event;
    event.setValueForKey("location", std::string(mVariant.location));
    event.setValueForKey("context", _context());
    PackScreens::sendAnalytics("page_view", event);
    // The jiggle curve, the particle set and its pictures belong to the older list. In the other
    // variants mParticles stays null, which the update, the drawing and the burst test for, and no
    // jiggle is started.
    if (mVariant.firstGeneration)
    {
        Orvel::CurveManager::getManager()->getCurve(mJiggleCurve, "/Dadez/Curves/one_to_one_bounce_fade.xml",
                                                    Orvel::SharedPtr<Orvel::Callback>());
        mParticles = std::make_unique<Orvel::ParticleSet>(50);
        mParticleTextures.clear();
        for (const char* name : {"Bubble_0.png", "Bubble_1.png", "gift_particle_yellow_01.png",
                                 "gift_particle_yellow_02.png", "gift_particle_purple_01.png",
                                 "gift_particle_purple_02.png"})
            mParticleTextures.push_back(PackScreens::texture(name));
    }
    // Comes before the layout is loaded, because the load callback reads the Unlocked flags and
    // the first button would otherwise be dressed as locked.
    _unlockFirstLevel();
    // Armed again at the end of the transition that shows the list; a list stacked without a
    // transition opens its gifts a quarter second after entering.
    mOpeningDelay = 0.25f;
    _buildUI();
    // From here on the widget manager owns the tooltip, and the destructor leaves it alone.
    mWidgetMgr->addWidget(mToolTip, 2);
}

void Screen_LevelSelect_Sandbox::_unlockFirstLevel()
{
    // Takes the first row the query returns for the current pack and sets its flag by ID, so rows
    // of the same name in other packs stay untouched.
    Orvel::DatabaseIterator first
        = Orvel::DatabaseIterator::select(kPlayerDatabase, "ID", "LevelInfo", "PackName = ?", std::string(),
                                          Orvel::SQLValues{Orvel::SQLValue(GameSettings::currentLevelPackName)});
    // A pack without levels has nothing to unlock.
    if (!first.next())
        return;
    Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "LevelInfo", "Unlocked = 1", "ID = ?",
                                        Orvel::SQLValues{Orvel::SQLValue(first.getIntAtIndex(0))});
}

void Screen_LevelSelect_Sandbox::_buildUI()
{
    std::string fromDatabase;
    bool hasRow = false;
    {
        // The iterator lives in a block of its own, so it is gone before the layout load starts,
        // whose callback runs further queries.
        Orvel::DatabaseIterator pack = Orvel::DatabaseIterator::select(
            kPlayerDatabase, mVariant.layoutColumn, "LevelPackInfo", "PackName = ?", std::string(),
            Orvel::SQLValues{Orvel::SQLValue(GameSettings::currentLevelPackName)});
        if (pack.next())
        {
            hasRow = true;
            fromDatabase = pack.getStringAtIndex(0);
        }
    }
    // A pack row names its layout below the data folder; a name that would leave the content tree
    // (or none at all) falls back to the standard list.
    mLayoutPath = hasRow ? PackScreens::contentLayoutPath(fromDatabase, mVariant.defaultLayout)
                         : std::string(mVariant.defaultLayout);
    // The level list can't be filled here: the buttons exist once the callback runs.
    Orvel::WidgetHelper::loadWidgetsXML(
        mLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_Sandbox::_finishedLoadingWidgets));
}

// Second half of the building, run when the layout load reports back. Titles, counter and level
// list need the widgets and are filled on success only; the music, the hiding of the label
// template and the question about sharing follow in both cases.
void Screen_LevelSelect_Sandbox::_finishedLoadingWidgets(void* result)
{
    const std::string& pack = GameSettings::currentLevelPackName;
    // The result points to a 32-bit load status; a null pointer counts as a failed load.
    if (result != nullptr && *static_cast<int32_t*>(result) == Orvel::WidgetHelper::LOAD_APPLIED)
    {
        auto* longTitle = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_LongTitle);
        if (longTitle != nullptr)
        {
            longTitle->setText(GameSettings::getChapterTitle(pack));
            // The tooltip takes over the title's text scale, then has its text placed again, since
            // the position was worked out with the old scale.
            mToolTip->mTextScale = longTitle->mTextScale;
            mToolTip->_setTextTopLeft();
        }
        // Layouts with a star counter show the pack's earned and total stars there.
        if (auto* counter = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_StarCounter))
            counter->setText(std::to_string(GameSettings::getStarCountForChapter(pack)) + "/"
                             + std::to_string(GameSettings::getTotalStarCountForChapter(pack)));
        if (auto* shortTitle = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_ShortTitle))
            shortTitle->setText(GameSettings::getChapterTitleShort(pack));
        // Must run while the label template is still in place, and after the layout is applied, as
        // it looks up the buttons and template tiles by their IDs.
        _loadLevelList();
        if (Orvel::Widget* restart = mWidgetMgr->getWidget(W_Restart))
            restart->setVisible(true);
    }
    else
    {
        Logger::printf(kLogTag, Logger::LS_ERROR, "The level list layout %s did not load\n", mLayoutPath.c_str());
    }
    // Storyline 1001 has music group 3, the other storylines share group 2.
    if (GameSettings::musicOn)
        Orvel::SoundManager::getInstancePtr()->playMusicFromGroup(GameSettings::currentStoryline == 1001 ? 3u : 2u,
                                                                  false);
    // The template was there to be copied; the copies made by _collectibleLabel() are switched
    // visible one by one and are not affected.
    if (Orvel::Widget* prototype = mWidgetMgr->getWidget(W_CollectibleLabelTemplate))
        prototype->setVisible(false);
    // Sharing is offered once the earned stars equal the pack's total. The answers reach
    // messageRx(), which shows the two share buttons and swaps the titles.
    if (GameSettings::getStarCountForChapter(pack) == GameSettings::getTotalStarCountForChapter(pack))
    {
        sendPlatformMessage(MID_RequestTwitterAvailable);
        sendPlatformMessage(MID_RequestFacebookAvailable);
    }
}

// Reads the current pack's levels in ID order. That order decides which button a level gets, so
// row 0 goes to the button W_FirstLevel.
std::vector<Screen_LevelSelect_Sandbox::LevelRow> Screen_LevelSelect_Sandbox::_readLevels() const
{
    std::vector<LevelRow> rows;
    // The dates are turned into whole seconds since 1970 in the query itself, so that
    // _dressButton() can compare them directly with the current time.
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        kPlayerDatabase,
        "Name, Filename, Stars, Unlocked, CollectibleFound, Type, "
        "CAST(strftime('%s', StartDate) AS INTEGER), CAST(strftime('%s', EndDate) AS INTEGER), "
        "Available, IsBonus, BestScore",
        "LevelInfo", "PackName = ?", "ID ASC, IsBonus ASC",
        Orvel::SQLValues{Orvel::SQLValue(GameSettings::currentLevelPackName)});
    while (it.next())
    {
        LevelRow row;
        row.name = it.getStringAtIndex(0);
        row.filename = it.getStringAtIndex(1);
        // The star count is later added to a tile ID, so a stored value outside 0 to 3 would pick
        // a foreign tile; 7 is read as 3.
        row.stars = std::clamp(it.getIntAtIndex(2), 0, 3);
        row.unlocked = it.getIntAtIndex(3) != 0;
        row.collectible = it.getStringAtIndex(4);
        row.type = it.getIntAtIndex(5);
        row.startDate = it.getLongAtIndex(6);
        row.endDate = it.getLongAtIndex(7);
        // The indexes follow the column list of the query: 8 is Available, which isn't copied into
        // the row, so IsBonus is 9 and BestScore 10. Adding a column in the middle shifts the ones
        // behind it.
        row.isBonus = it.getIntAtIndex(9) != 0;
        row.bestScore = it.getIntAtIndex(10);
        rows.push_back(row);
    }
    return rows;
}

void Screen_LevelSelect_Sandbox::_loadLevelList()
{
    if (GameSettings::currentLevelPackName.empty())
    {
        Orvel::PropertyList listing;
        listing.setValueForKey("extension", std::string("png"));
        listing.setValueForKey("dir", std::string("/Content/Levels"));
        sendPlatformMessage(MID_RequestListDirectory, listing);
    }
    else
    {
        // Row, button and level name share one index from here on: row i dresses the button
        // W_FirstLevel + i, and its name is mLevelNames[i].
        const std::vector<LevelRow> rows = _readLevels();
        if (rows.size() > static_cast<size_t>(kLevelButtons))
            Logger::printf(kLogTag, Logger::LS_WARN, "pack %s has %d levels; the list shows the first %d\n",
                           GameSettings::currentLevelPackName.c_str(), static_cast<int>(rows.size()), kLevelButtons);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Names are kept even for levels beyond the last button; the list then stays as long
            // as the pack, and the index of a button still finds its own name.
            mLevelNames.push_back(rows[i].name);
            if (i < static_cast<size_t>(kLevelButtons))
                _dressButton(static_cast<int>(i), rows[i]);
        }
        // The buttons past the pack's last level would stand locked for ever: they are hidden.
        for (size_t i = rows.size(); i < static_cast<size_t>(kLevelButtons); ++i)
            if (Orvel::Widget* spare = mWidgetMgr->getWidget(W_FirstLevel + static_cast<int>(i)))
                spare->setVisible(false);
    }
    // Size and text scale to which _updateOpening() grows the opened buttons. The burst particles
    // are also measured by this size.
    if (const Orvel::Widget* first = mWidgetMgr->getWidget(W_FirstLevel))
    {
        mButtonSize = worldSize(first);
        if (const auto* button = dynamic_cast<const Orvel::Widget_PushButton*>(first))
            mButtonTextScale = button->mTextScale;
    }
}

// Picks the look by the gift dates first and the stored flag second. For a locked gift that starts
// at 100 and ends at 200, a time of 50 shows a waiting calendar, 150 opens it and 200 shows
// nothing; with no end date, 500 still opens it. The test for an expired gift stands before the
// one for an unlocked level, so a gift opened earlier disappears as well when its end has passed.
void Screen_LevelSelect_Sandbox::_dressButton(int index, const LevelRow& row)
{
    auto* button = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_FirstLevel + index);
    const int64_t now = PackScreens::now();
    bool unlocked = row.unlocked;
    // The button becomes see-through and a calendar sprite stands in its place. It stays in the
    // widget manager, so a tap still reaches handleEvent() and brings up the notice with the date.
    if (row.type == kGiftType && !row.unlocked && now < row.startDate)
    {
        if (button != nullptr)
        {
            _hiddenLook(button);
            if (Orvel::Sprite* calendar = _makeCalendar(button, index))
            {
                // A random wait of 0 to 2 seconds, in steps of 0.0002, so that several calendars
                // don't start their idle animation together: a draw of 5000 waits 1 second.
                mGiftIdleDelay[calendar] = static_cast<float>(std::rand() % 10001) * 0.0002f;
                mGiftButtons[calendar] = button;
            }
        }
    }
    else if (row.type == kGiftType && !row.unlocked && (!hasEnd(row.endDate) || now < row.endDate))
    {
        // The flag is stored as soon as the gift is due, before the animation has played. On the
        // next visit the level is a plain unlocked one, and the opening isn't shown again.
        unlocked = true;
        Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "LevelInfo", "Unlocked = 1", "Name = ?",
                                            Orvel::SQLValues{Orvel::SQLValue(row.name)});
        if (button != nullptr)
        {
            // The look goes on before the calendar is made, because _makeCalendar() tells an
            // opening gift by the zero width set here.
            _unlockedLook(button, index, row, true);
            if (Orvel::Sprite* calendar = _makeCalendar(button, index))
            {
                mOpeningButtons[calendar] = button;
                if (mOpeningSprites.size() == 1)
                {
                    const Vector2 frame = calendar->getCurrentSize();
                    const Vector2 size = worldSize(button);
                    const Orvel::SharedPtr<Orvel::Texture> look = PackScreens::texture(
                        mCalendarLevelIconTextures[static_cast<size_t>(index) % mCalendarLevelIconTextures.size()]);
                    const float aspect = look && look->height_ > 0
                        ? static_cast<float>(look->width_) / static_cast<float>(look->height_)
                        : 1.0f;
                    if (frame.x > 0.0f && frame.y > 0.0f && aspect > 0.0f)
                        mOpeningFromScale = Vector2(size.x / frame.x, (size.y / frame.y) / aspect);
                    mOpeningToScale = mOpeningFromScale * 2.0f;
                }
            }
        }
    }
    else if (row.type == kGiftType && hasEnd(row.endDate) && now >= row.endDate)
    {
        // Expired, whatever the stored flag says: shown as nothing and never opened again.
        unlocked = false;
        if (button != nullptr)
            _hiddenLook(button);
    }
    else if (row.unlocked)
    {
        // Ordinary unlocked levels and gifts opened on an earlier visit, shown at full size at
        // once.
        if (button != nullptr)
            _unlockedLook(button, index, row, false);
    }
    else if (button != nullptr)
    {
        _lockedLook(button);
    }
    // Recorded even if the layout lacks the button. Touch handling ignores an index without an
    // entry here, and the flag kept is the one worked out above, not the one read from the row.
    mButtonInfo[index] = ButtonInfo{row.filename, unlocked};
}

// Puts the number, the star tile and the collectible on a playable level. With `opening` set, the
// button is left at size zero, to be grown when its calendar has opened.
void Screen_LevelSelect_Sandbox::_unlockedLook(Orvel::Widget_PushButton* button, int index, const LevelRow& row,
                                               bool opening)
{
    // A gift keeps the highlight colour it has from the layout.
    if (row.type != kGiftType)
        button->mHilightColor = Orvel::Color(255, 255, 255, 255);
    const Orvel::Language language = Orvel::TextManager::mCurrentLanguage;
    if (mVariant.firstGeneration
        && (language == Orvel::CHINESE_SIMPLIFIED || language == Orvel::CHINESE_TRADITIONAL))
    {
        // The older list fits Chinese numbers into a taller margin.
        button->mEdgePadding.y = 0.65f * button->getBaseSize().y * button->getWorldScale2D().y;
    }
    else if (!mVariant.firstGeneration && language == static_cast<Orvel::Language>(kJapanese))
    {
        // The number is moved by 11 percent of the button's height, for example 11 units on a
        // height of 100, and the pressed state gets the same shift so that the number doesn't jump
        // under the finger.
        button->mTextOffset = Vector2(0.0f, -0.11f * button->getBaseSize().y);
        button->mTextHilightOffset = button->mTextOffset;
    }
    // Indexes count from 0, the numbers shown from 1. The font is resized after the text and the
    // margin are set, as both bear on the room it has.
    button->setText(std::to_string(index + 1));
    button->_resizeFont();
    const Looks& looks = mVariant.looks;
    // Neighbouring buttons alternate between two rows of tiles. The choice goes by index, so the
    // button numbered 1 has the even row.
    const int base = index % 2 == 0 ? looks.evenTiles : looks.oddTiles;
    const bool perfect = looks.perfectLook && row.bestScore >= DadezConstants::MAX_TOTAL_SCORE;
    // A row of tiles holds 0, 1, 2 and 3 stars and then the perfect look. Index 3 with two stars
    // uses oddTiles + 2; with the maximum score, and a variant that has the perfect look, it uses
    // oddTiles + 4.
    const int tile = base + (perfect ? 4 : std::clamp(row.stars, 0, 3));
    copyTile(button, PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, tile));
    _collectibleLabel(index, row.collectible);
    if (opening)
    {
        // Zero width is also the mark by which _makeCalendar() files the sprite among the opening
        // gifts. _updateOpening() raises the size and the text scale again.
        button->setBaseSize(Vector2(0.0f, 0.0f));
        button->mTextScale = 0.0f;
    }
}

// The tile for a locked level carries its own picture, so the number is cleared.
void Screen_LevelSelect_Sandbox::_lockedLook(Orvel::Widget_PushButton* button)
{
    copyTile(button, PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, mVariant.looks.lockedTile));
    button->setText(std::string());
    button->mHilightColor = Orvel::Color(255, 255, 255, 255);
}

// Makes a button invisible by texture and not by its visible flag, so it keeps its place and can
// still be tapped.
void Screen_LevelSelect_Sandbox::_hiddenLook(Orvel::Widget_PushButton* button)
{
    const Orvel::SharedPtr<Orvel::Texture> clear = PackScreens::texture("/Dadez/Textures/clear.webp");
    button->setTexture(clear);
    button->_applyTile();
    // The horizontal scale is kept and the vertical one follows the texture's proportions: at
    // scale 1 a texture of 64 x 32 gives 1 x 0.5. Without a texture both axes get the same scale,
    // which also avoids a division by zero.
    const float s = button->getLocalScale2D().x;
    const float w = clear ? static_cast<float>(clear->width_) : 0.0f;
    const float h = clear ? static_cast<float>(clear->height_) : 0.0f;
    button->setLocalScale2D(Vector2(s, w > 0.0f ? s * h / w : s));
}

// Hangs a copy of the template label, with the collectible's icon as its texture, beside the
// level's button. A level without a collectible gets none.
void Screen_LevelSelect_Sandbox::_collectibleLabel(int index, const std::string& collectible)
{
    if (collectible.empty())
        return;
    // -1 stands for a collectible without a known texture index; the icon then stays null and the
    // label is dropped below.
    const int k = GameSettings::getCollectibleTextureIndex(collectible);
    auto* prototype = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_CollectibleLabelTemplate);
    const Orvel::Widget* icon = k != -1 ? mWidgetMgr->getWidget(W_CollectibleIcons + k) : nullptr;
    const Orvel::Widget* first = mWidgetMgr->getWidget(W_FirstLevel);
    const Orvel::Widget* button = mWidgetMgr->getWidget(W_FirstLevel + index);
    if (prototype == nullptr || icon == nullptr || first == nullptr || button == nullptr)
        return;
    // The icon widget in the layout serves as a lookup table: its texture's file name is handed to
    // the copied label.
    const std::string texture = PackScreens::textureFileName(icon->getTexture(0));
    Orvel::Widget_Label* label = ScreenSettings::copyAndFormatLabel(
        prototype, W_CollectibleLabels + index, 0, Vector2(0.0f, 0.0f), "", texture, false, false, true);
    if (label == nullptr)
        return;
    label->setLayer(prototype->getLayer());
    // The template is laid out next to the first button, and its distance from that button is
    // repeated here. With the template at 110, the first button at 100 and this one at 300, the
    // label goes to 310.
    label->setLocalPosition2D(prototype->getLocalPosition2D() - first->getLocalPosition2D()
                              + button->getLocalPosition2D());
    label->setVisible(true);
    mWidgetMgr->addWidget(label, 5);
}

// ---- Gifts -------------------------------------------------------------------------------------

Orvel::Sprite* Screen_LevelSelect_Sandbox::_makeCalendar(Orvel::Widget_PushButton* button, int index)
{
    // Undoes the scale that _hiddenLook() gave the button, so the calendar is fitted to its own
    // size.
    button->setLocalScale2D(Vector2(1.0f, 1.0f));
    // Three calendars take turns: index 4 gets slot 1.
    const size_t slot = static_cast<size_t>(index) % mCalendarLevelIconSprites.size();
    auto sprite = std::make_unique<Orvel::Sprite>("gift" + std::to_string(index), button->getWorldPosition2D(), 0.0f,
                                                  Vector2(1.0f, 1.0f), 0);
    sprite->setLayer(0);
    sprite->loadFromXML(mCalendarLevelIconSprites[slot], Orvel::SharedPtr<Orvel::Callback>());
    // Needs the sprite's frame size, so it follows the loading of the sprite file.
    _fitCalendar(sprite.get(), button);
    sprite->setLayer(button->getLayer() + 1);
    Orvel::Sprite* raw = sprite.get();
    // The maps hold bare pointers while one of the two sprite lists owns the sprite. Moving the
    // unique_ptr into a list doesn't move the sprite itself, so the pointer stays good until that
    // list lets it go.
    mButtonSprites[button] = raw;
    // An opening gift's button was shrunk to nothing by its unlocked look; a waiting one keeps its size.
    const bool opening = button->getBaseSize().x == 0.0f;
    if (opening)
    {
        sprite->mEventCallback
            = Orvel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_Sandbox::_spriteAnimationEventCallback);
        // Three lists with one index: sprite, progress and flag. They must grow and be cleared
        // together.
        mOpeningSprites.push_back(std::move(sprite));
        mOpeningProgress.push_back(0.0f);
        mOpeningStarted.push_back(false);
    }
    else
    {
        mGiftSprites.push_back(std::move(sprite));
    }
    return raw;
}

// Divides both sides of the button by the frame's longer side, so that the frame isn't stretched
// on a square button: a frame of 200 x 100 on a button of 100 x 100 gets the scale 0.5 and covers
// 100 x 50.
void Screen_LevelSelect_Sandbox::_fitCalendar(Orvel::Sprite* sprite, const Orvel::Widget_PushButton* button) const
{
    const Vector2 frame = sprite->getCurrentSize();
    const float largest = std::max(frame.x, frame.y);
    // An empty frame, as before any picture is there, would divide by zero; the old scale stays.
    if (largest <= 0.0f)
        return;
    const Vector2 size = worldSize(button);
    sprite->setLocalScale2D(Vector2(size.x / largest, size.y / largest));
}

// Called by an opening calendar's sprite, from within its update. Just the end of an animation
// counts here.
void Screen_LevelSelect_Sandbox::_spriteAnimationEventCallback(void* parameters)
{
    const auto* event = static_cast<const Orvel::SpriteCallbackParameters*>(parameters);
    if (event == nullptr || event->type != Orvel::AET_STOPPED)
        return;
    // Outside an opening sequence there is no gift to move on from, and the index would miss the
    // lists.
    if (mNextOpening < 0 || mNextOpening >= static_cast<int>(mOpeningSprites.size()))
        return;
    _openingStopped();
}

// Ends the "open" animation of the current gift and starts the next one. The flag set here begins
// the second phase of the finished gift, in which its calendar fades and its button grows, so the
// two gifts overlap on screen. It is reached from the sprite's callback or from the time limit in
// _updateOpening().
void Screen_LevelSelect_Sandbox::_openingStopped()
{
    mOpeningStarted[static_cast<size_t>(mNextOpening)] = true;
    ++mNextOpening;
    _playOpening(mNextOpening);
}

void Screen_LevelSelect_Sandbox::_playOpening(int index)
{
    // The time limit counts per gift, so the clock starts again here. An index past the last gift
    // ends the sequence.
    mOpeningElapsed = 0.0f;
    if (index < 0 || index >= static_cast<int>(mOpeningSprites.size()))
        return;
    Orvel::Sprite* sprite = mOpeningSprites[static_cast<size_t>(index)].get();
    sprite->playAnimation("open");
    if (mVariant.firstGeneration)
        _burstParticles(mOpeningButtons[sprite]);
}

// Throws a ring of 6 to 8 particles around a point a quarter of the button's height from its
// centre, each a third of the button's width in size.
void Screen_LevelSelect_Sandbox::_burstParticles(const Orvel::Widget* button)
{
    if (mParticles == nullptr || button == nullptr)
        return;
    const Vector2 origin = button->getWorldPosition2D() - Vector2(0.0f, 0.25f * mButtonSize.y);
    const int count = 6 + std::rand() % 3;
    const float start = static_cast<float>(std::rand() % 361);
    const Vector2 size(mButtonSize.x / 3.0f, mButtonSize.x / 3.0f);
    for (int j = 0; j < count; ++j)
    {
        // The particles are spread evenly from a random start angle, with 8 of them 45 degrees
        // apart. Those with an odd number get half the radius: on a screen 1000 wide the radii are
        // 10 and 5.
        const float degrees = start + static_cast<float>(j) / static_cast<float>(count) * 360.0f;
        const float angle = degrees * PackScreens::kPi / 180.0f;
        const float r = 0.01f * Orvel::ScreenCoord::sScreenSize.x * (j % 2 == 1 ? 0.5f : 1.0f);
        int32_t slot = -1;
        // A full set drops the rest of the burst.
        if (!mParticles->addParticle(1.0f, origin, origin - Vector2(std::cos(angle), std::sin(angle)) * r, 0.0f, size,
                                     Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), 1.5f, 0.0f, 2 + std::rand() % 4, slot))
            return;
    }
}

int Screen_LevelSelect_Sandbox::liveParticles() const
{
    return mParticles != nullptr ? mParticles->mLiveCount : 0;
}

void Screen_LevelSelect_Sandbox::notifyTransitionPhaseChange(unsigned int phase)
{
    if (phase == 4)
        mOpeningDelay = 0.25f;
}

// Counts down the random wait of the calendars that aren't due yet and starts their idle animation
// once.
void Screen_LevelSelect_Sandbox::_updateGifts(float dt)
{
    for (auto& sprite : mGiftSprites)
    {
        float& delay = mGiftIdleDelay[sprite.get()];
        // A wait that has run out stays at or below zero, so this test also keeps the idle
        // animation from being restarted on later frames.
        if (delay <= 0.0f)
            continue;
        delay -= dt;
        if (delay <= 0.0f)
        {
            sprite->playAnimation("idle");
            // The idle animation may begin with a frame of another size, so the calendar is fitted
            // to its button again.
            if (const auto* button = dynamic_cast<const Orvel::Widget_PushButton*>(mGiftButtons[sprite.get()]))
                _fitCalendar(sprite.get(), button);
        }
    }
}

// Runs the opening sequence: the delay arms it, the first gift is played, and later gifts are
// started by _openingStopped(). Then the calendars that have opened are faded out while their
// buttons grow.
void Screen_LevelSelect_Sandbox::_updateOpening(float dt)
{
    if (mOpeningDelay > 0.0f)
    {
        mOpeningDelay -= dt;
        if (mOpeningDelay < 0.0f)
            mOpeningArmed = true;
    }
    // A one-time switch: it is turned off in the same step, whether there was a gift to open or
    // not.
    if (mOpeningArmed)
    {
        if (!mOpeningSprites.empty())
        {
            mNextOpening = 0;
            _playOpening(0);
        }
        mOpeningArmed = false;
    }
    if (mNextOpening >= 0 && mNextOpening < static_cast<int>(mOpeningSprites.size()))
    {
        mOpeningElapsed += dt;
        // If the sprite doesn't report its end in time, the sequence moves on as though it had, so
        // one gift can't hold up those behind it.
        if (mOpeningElapsed > kOpeningLimit)
        {
            Logger::printf(kLogTag, Logger::LS_WARN, "gift %d: its opening did not stop; the next one goes on\n",
                           mNextOpening);
            _openingStopped();
        }
    }
    mGiftTick -= dt;
    if (mGiftTick <= 0.0f)
    {
        for (auto& sprite : mGiftSprites)
            sprite->update(dt);
        mGiftTick += 0.6f;
    }
    bool ended = false;
    for (size_t k = 0; k < mOpeningSprites.size(); ++k)
    {
        Orvel::Sprite* sprite = mOpeningSprites[k].get();
        // This call may come back through _spriteAnimationEventCallback() and set a flag in
        // mOpeningStarted. That is harmless to the loop as long as the callback doesn't change the
        // length of the lists.
        sprite->update(dt);
        if (!mOpeningStarted[k])
            continue;
        // Seconds since this gift's animation stopped; the fade and the growth last one second.
        float& p = mOpeningProgress[k];
        p += dt;
        if (p < 1.0f)
        {
            sprite->setLocalScale2D(mOpeningFromScale + (mOpeningToScale - mOpeningFromScale) * p);
            // The tint falls from 255 to 0 on all four channels together: at half a second it is
            // 255 - 127 = 128.
            const auto v = static_cast<uint8_t>(255 - static_cast<int>(255.0f * p));
            sprite->setTint(Orvel::Color(v, v, v, v));
            // The growth runs at one and a half times the pace of the fade, so the curve's
            // argument reaches 1 after two thirds of a second, while the calendar is still faintly
            // there.
            const float c = mGrowCurve ? mGrowCurve->evaluate(1.5f * p) : std::min(1.0f, 1.5f * p);
            if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(mOpeningButtons[sprite]))
            {
                button->setBaseSize(mButtonSize * c);
                button->mTextScale = c * mButtonTextScale;
            }
        }
        else if (k + 1 == mOpeningSprites.size())
        {
            // Gifts finish in the order of the list, so when the last one is done the earlier ones
            // are too, and the lists can be cleared as a whole after the loop.
            ended = true;
        }
        else
        {
            // Stops the work on this gift but keeps its entries: erasing them now would shift the
            // indexes that mNextOpening and the other lists rely on.
            mOpeningStarted[k] = false;
        }
    }
    if (ended)
    {
        // The sprites are about to be destroyed, so the pointers to them in mButtonSprites go
        // first; draw() and the tap handling look there. The buttons themselves live on.
        for (auto& sprite : mOpeningSprites)
            for (auto it = mButtonSprites.begin(); it != mButtonSprites.end();)
                it = it->second == sprite.get() ? mButtonSprites.erase(it) : std::next(it);
        mOpeningSprites.clear();
        mOpeningProgress.clear();
        mOpeningStarted.clear();
        mOpeningButtons.clear();
    }
}

// Puts up the alert with the date for a tapped gift and tells the caller so. False means the index
// has no level or the level isn't a gift, and no alert was shown.
bool Screen_LevelSelect_Sandbox::_giftNotice(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mLevelNames.size())
        return false;
    // Type and start date aren't among the values _dressButton() stores for a button, so they are
    // read again. Name and pack together pick the row, since a name alone might occur in another
    // pack.
    Orvel::DatabaseIterator row = Orvel::DatabaseIterator::select(
        kPlayerDatabase, "Type, CAST(strftime('%s', StartDate) AS INTEGER), Available", "LevelInfo",
        "Name = ? AND PackName = ?", std::string(),
        Orvel::SQLValues{Orvel::SQLValue(mLevelNames[static_cast<size_t>(index)]),
                         Orvel::SQLValue(GameSettings::currentLevelPackName)});
    if (!row.next() || row.getIntAtIndex(0) != kGiftType)
        return false;
    Orvel::PropertyList properties;
    properties.setValueForKey(
        "Text", PackScreens::formatDate(Orvel::TextManager::getString("DO_NOT_OPEN"), row.getLongAtIndex(1)));
    Orvel::ScreenManager::pushScreen(SCREEN_FULL_SCREEN_ALERT, properties);
    Orvel::ScreenManager::commitScreenChanges();
    return true;
}

// ---- Frame and drawing -------------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::update(float dt, bool)
{
    // Sent once per screen, at the first sign that the player has touched the world behind the
    // list.
    if (!mSandboxEventSent && World::mInstance != nullptr && World::mInstance->mPlayerInteracted)
    {
        Orvel::PropertyList event;
        event.setValueForKey("context", _context());
        event.setValueForKey("action", std::string("sandbox"));
        PackScreens::sendAnalytics("game_action", event);
        mSandboxEventSent = true;
    }
    _updateGifts(dt);
    _updateJiggles(dt);
    if (mParticles != nullptr)
    {
        mParticles->updateParticles(dt);
        // The older list's burst falls: the next update pulls each live particle down by 32.
        for (int32_t i = 0; mVariant.firstGeneration && i <= mParticles->mHighestIndex; ++i)
            if (mParticles->mParticles[static_cast<size_t>(i)].alive)
                mParticles->mParticles[static_cast<size_t>(i)].force.y += 32.0f;
    }
    _updateShare(dt);
    _updateOpening(dt);
    // Carries out the delayed showing or hiding of the tooltip; the widgets are updated after it
    // and after the gifts have changed their buttons.
    mActionTimeline.execute(dt);
    mWidgetMgr->update(dt);
}

void Screen_LevelSelect_Sandbox::draw(int layer)
{
    applyScreenProjection();
    // Each band of layers is its own batch, so the later bands draw over the earlier ones.
    const int ranges[3][2] = {{-1, 5}, {6, 15}, {16, -1}};
    for (const auto& range : ranges)
    {
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, range[0], range[1]);
        mSpriteBatch.flush();
    }
    // On layer 0 the widgets are the whole picture. On other layers the buttons are drawn again,
    // with the calendars and then the burst over them.
    if (layer == 0)
        return;
    for (auto* list : {&mOpeningSprites, &mGiftSprites})
        for (auto& sprite : *list)
        {
            // mButtonSprites is keyed by button, so the way from sprite to button is a search. It
            // is repeated per frame to let a calendar follow its button.
            const auto button = std::find_if(mButtonSprites.begin(), mButtonSprites.end(),
                                             [&](const auto& pair) { return pair.second == sprite.get(); });
            if (button != mButtonSprites.end())
                sprite->setLocalPosition2D(button->first->getLocalPosition2D());
        }
    // The buttons, their numbers (the font's page) and the gift sprites keep straight alpha: blended
    // as premultiplied, the see-through texels around each glyph showed as a pale box.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 2, 3);
    for (auto* list : {&mOpeningSprites, &mGiftSprites})
        for (auto& sprite : *list)
            sprite->draw(&mSpriteBatch);
    mSpriteBatch.flush();
    // The burst particles go in a batch of their own, over every calendar.
    if (mParticles == nullptr)
        return;
    // The particle pictures are loaded premultiplied.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mParticles->drawParticles(&mSpriteBatch, mParticleTextures, Orvel::Color(255, 255, 255, 255), mParticleLayer);
    mSpriteBatch.flush();
}

// ---- Touches, tooltip, events -------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::_levelButtonsAcceptSliding(bool accept)
{
    // While the tooltip is up, a finger sliding onto another level button is accepted there, so
    // the tooltip can follow it. Otherwise a level button answers only to a press that began on
    // it.
    for (int id = W_FirstLevel; id <= W_LastLevel; ++id)
        if (auto* button = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, id))
            button->mAcceptEnteredFingers = accept;
}

// Run by the timeline half a second after a press. The count rises to 1, and from then on
// handleEvent() ignores taps on levels.
void Screen_LevelSelect_Sandbox::_showToolTip(void*)
{
    mToolTip->setVisible(true);
    ++mToolTipCount;
    _levelButtonsAcceptSliding(true);
}

// Resets the count whatever its value, which makes the level buttons start levels again and stops
// them from taking sliding fingers.
void Screen_LevelSelect_Sandbox::_hideToolTip(void*)
{
    mToolTipCount = 0;
    mToolTip->setVisible(false);
    _levelButtonsAcceptSliding(false);
}

// Replaces whatever waits on track 0, so a tooltip that hasn't appeared yet is cancelled too. Even
// with a delay of 0 the hiding waits for the timeline's next run; a tap handled before that still
// finds the count above zero and doesn't start the level after a long press.
void Screen_LevelSelect_Sandbox::_clearToolTip(float delay)
{
    mActionTimeline.clearTrack(0);
    mActionTimeline.addActionToTrack(
        0,
        new Orvel::Action_TimedCallback(
            delay, Orvel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_Sandbox::_hideToolTip), nullptr));
}

// Plays the button sounds and steers the tooltip. A press starts a wait of 0.5 seconds, sliding to
// another button moves the tooltip there, leaving a button hides it after 0.75 seconds and lifting
// the finger hides it at once.
void Screen_LevelSelect_Sandbox::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    // The type test is what allows the static_cast below.
    if (widget == nullptr || widget->getWidgetType() != Orvel::WT_PUSH_BUTTON)
        return;
    const auto* button = static_cast<const Orvel::Widget_PushButton*>(widget);
    const int id = widget->getWidgetNameAsInt();
    if (!button->mReactOnDown && button->isEnabled())
    {
        Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
        // The back button has a sound of its own and no tooltip.
        if (id == W_Back)
        {
            sounds->playSoundFromGroup(142, 1.0f, 1.0f);
            return;
        }
        sounds->playSoundFromGroup(event == Orvel::FE_ACCEPT_DOWN ? kButtonPressSoundGroup : kButtonReleaseSoundGroup,
                                   1.0f, 1.0f);
    }
    if (id == W_Back || id < W_FirstLevel || id > W_LastLevel)
        return;
    // Lifting the finger hides the tooltip whichever level button it lifts from.
    if (event == Orvel::FE_RELEASE_UP)
    {
        if (mToolTipCount <= 1)
            _clearToolTip(0.0f);
        return;
    }
    const auto info = mButtonInfo.find(id - W_FirstLevel);
    if (info == mButtonInfo.end())
        return;
    const size_t index = static_cast<size_t>(id - W_FirstLevel);
    // Shared by pressing and sliding in: text, offset and arrow are set together for the button
    // under the finger. The offset is 30 percent of the button's height.
    auto pointAt = [&]()
    {
        mToolTip->setText(index < mLevelNames.size() ? Orvel::TextManager::getString(mLevelNames[index]) : "");
        mToolTip->setToolTipOffset(Vector2(0.0f, -0.3f * button->getBaseSize().y));
        mToolTip->setArrowPosition(button->getLocalPosition2D());
    };
    switch (event)
    {
    case Orvel::FE_ACCEPT_DOWN:
        // A locked level doesn't give away its name.
        if (!info->second.unlocked)
            return;
        mActionTimeline.clearTrack(0);
        pointAt();
        // With the tooltip already up, a further press moves it without a new wait.
        if (mToolTipCount == 0)
        {
            mActionTimeline.clearTrack(0);
            mActionTimeline.addActionToTrack(
                0,
                new Orvel::Action_TimedCallback(
                    0.5f, Orvel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_Sandbox::_showToolTip), nullptr));
        }
        return;
    case Orvel::FE_ACCEPT_ENTERED:
        if (!info->second.unlocked)
            return;
        pointAt();
        ++mToolTipCount;
        // Takes back the hiding that leaving the previous button may have scheduled. If the leave
        // comes first, the count goes from 1 to 0 with a hide in 0.75 seconds, then back to 1 here
        // with the hide removed.
        mActionTimeline.clearTrack(0);
        return;
    case Orvel::FE_RELEASE_LEFT:
        if (!info->second.unlocked)
            return;
        --mToolTipCount;
        if (mToolTipCount <= 1)
            _clearToolTip(0.75f);
        return;
    default:
        return;
    }
}

void Screen_LevelSelect_Sandbox::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&,
                                             Orvel::Widget* widget)
{
    // During the fade and the screen capture taps are dropped, so that nothing changes what is
    // being captured.
    if (mShareBusy)
        return;
    switch (widgetId)
    {
    case W_Back:
        backKeyPressed();
        return;
    case W_ShareSocial:
    case W_Tweet:
    {
        Orvel::PropertyList event;
        event.setValueForKey("button_pressed", std::string(widgetId == W_Tweet ? "derizad_tweet" : "derizad_facebook"));
        event.setValueForKey("from_location", std::string(mVariant.location));
        event.setValueForKey("to_location", std::string(widgetId == W_Tweet ? "Twitter" : "Facebook"));
        event.setValueForKey("context", _context());
        PackScreens::sendAnalytics("navigation_action", event);
        (widgetId == W_Tweet ? mTweetPending : mSocialSharePending) = true;
        // Nothing is shared yet: the pending flag set above tells messageRx() which of the two
        // buttons the connection answer belongs to.
        sendPlatformMessage(MID_RequestConnectionStatus);
        return;
    }
    case W_Restart:
        // The level running on the story play screen is reloaded; without such a screen the tap
        // has no effect.
        if (auto* game = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY)))
            game->reloadLevel();
        return;
    default:
        break;
    }
    // The finger was held long enough for the tooltip, so this was a look at the name and not a
    // choice.
    if (mToolTipCount != 0)
        return;
    const auto info = mButtonInfo.find(widgetId - W_FirstLevel);
    if (info == mButtonInfo.end())
        return;
    if (info->second.unlocked)
        _startLevel(info->second);
    else
    {
        const bool gift = _giftNotice(widgetId - W_FirstLevel);
        if (mVariant.firstGeneration)
        {
            // The jiggle maps are keyed by the widget, which is looked up by ID when the event
            // doesn't bring it along.
            Orvel::Widget* button = widget != nullptr ? widget : mWidgetMgr->getWidget(widgetId);
            // A plain locked level shakes its button. A gift's button is see-through, so its
            // calendar shakes instead. Setting the full duration again restarts a jiggle that is
            // still running.
            if (!gift)
                mButtonJiggle[button] = DadezConstants::JIGGLE_DURATION;
            else if (const auto sprite = mButtonSprites.find(button); sprite != mButtonSprites.end())
            {
                // The calendar squashes about the scale it rests at (taken again between jiggles,
                // since its idle animation refits it).
                if (mGiftJiggle.count(sprite->second) == 0)
                    mGiftRestScale[sprite->second] = sprite->second->getLocalScale2D();
                mGiftJiggle[sprite->second] = DadezConstants::JIGGLE_DURATION;
            }
        }
    }
}

// Advances the running jiggles and drops those whose time is up.
void Screen_LevelSelect_Sandbox::_updateJiggles(float dt)
{
    auto squash = [this](float& left, float dt_) {
        left = std::max(0.0f, left - dt_);
        // Turns the time left into progress from 0 to 1: with half the duration left the curve is
        // read at 0.5. Without a curve the value is 1, which means no distortion.
        const float c = mJiggleCurve ? mJiggleCurve->evaluate(1.0f - left / DadezConstants::JIGGLE_DURATION) : 1.0f;
        const float s = (c - 1.0f) * DadezConstants::JIGGLE_CURVE_FACTOR;
        // One axis gains what the other loses: s = 0.1 gives 1.1 x 0.9.
        return Vector2(1.0f + s, 1.0f - s);
    };
    for (auto it = mButtonJiggle.begin(); it != mButtonJiggle.end();)
    {
        if (it->first != nullptr)
            it->first->setLocalScale2D(squash(it->second, dt));
        // Erased after the last scale was applied, so the button's final scale is the one for
        // progress 1.
        it = it->second <= 0.0f ? mButtonJiggle.erase(it) : std::next(it);
    }
    for (auto it = mGiftJiggle.begin(); it != mGiftJiggle.end();)
    {
        // The calendar squashes by the same amount on both axes about its fitted scale.
        const Vector2 squashed = squash(it->second, dt);
        const Vector2 rest = mGiftRestScale[it->first];
        // Adds the deviation from 1 to the resting scale: at rest 0.5 x 0.5, a squash of 1.1 x 0.9
        // gives 0.6 x 0.4.
        it->first->setLocalScale2D(Vector2(rest.x + squashed.x - 1.0f, rest.y + squashed.y - 1.0f));
        it = it->second <= 0.0f ? mGiftJiggle.erase(it) : std::next(it);
    }
}

float Screen_LevelSelect_Sandbox::buttonJiggleLeft(int widgetId) const
{
    const auto it = mButtonJiggle.find(mWidgetMgr->getWidget(widgetId));
    return it != mButtonJiggle.end() ? it->second : 0.0f;
}

Orvel::Sprite* Screen_LevelSelect_Sandbox::giftSprite(int widgetId) const
{
    const auto sprite = mButtonSprites.find(mWidgetMgr->getWidget(widgetId));
    return sprite != mButtonSprites.end() ? sprite->second : nullptr;
}

// Goes from the button to its calendar and from there to the time left; 0 stands for no calendar
// as well as for no jiggle.
float Screen_LevelSelect_Sandbox::giftJiggleLeft(int widgetId) const
{
    const auto sprite = mButtonSprites.find(mWidgetMgr->getWidget(widgetId));
    if (sprite == mButtonSprites.end())
        return 0.0f;
    const auto it = mGiftJiggle.find(sprite->second);
    return it != mGiftJiggle.end() ? it->second : 0.0f;
}

void Screen_LevelSelect_Sandbox::_startLevel(const ButtonInfo& info)
{
    mChosenLevel = info.filename;
    // The older list starts the level without touching changeStoryline.
    if (mVariant.firstGeneration)
    {
        GameSettings::goPlayLevel(mChosenLevel, false, -1, false, false);
        return;
    }
    GameSettings::changeStoryline = true; // the chosen level replaces the pack's background level
    GameSettings::goPlayLevel(mChosenLevel, true, -1, true, false);
}

void Screen_LevelSelect_Sandbox::backKeyPressed()
{
    // Leaving takes a while, and a second press of back would otherwise send the event and ask for
    // the chapter screen again.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    Orvel::PropertyList event;
    event.setValueForKey("button_pressed", std::string("back"));
    event.setValueForKey("from_location", std::string(mVariant.location));
    event.setValueForKey("to_location", std::string("screen_episodeselect"));
    event.setValueForKey("context", _context());
    PackScreens::sendAnalytics("navigation_action", event);
    ScreenSettings::goChapterSelect(false, Orvel::PropertyList());
}

// ---- Sharing a completed pack ------------------------------------------------------------------

void Screen_LevelSelect_Sandbox::_networkDialogue()
{
    // The common answer to both share buttons when the device isn't connected.
    Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", 0);
    properties.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
    properties.setValueForKey("Body", Orvel::TextManager::getString("ERROR_NETWORK"));
    properties.setValueForKey("ID", 6);
    ScreenSettings::goDialogue(properties);
}

std::string Screen_LevelSelect_Sandbox::_shareText(bool tweet) const
{
    Orvel::PropertyList values;
    // The older list names the pack by its localised title.
    const std::string& pack = GameSettings::currentLevelPackName;
    // The pack's name fills the "s" placeholder of the localised share text. A tweet also gets the
    // account handle in front and the hashtag behind; the other post has the bare text.
    values.setValueForKey("s", mVariant.firstGeneration ? Orvel::TextManager::getString(pack + "_TITLE")
                                                        : GameSettings::getChapterTitleShort(pack));
    const std::string text
        = Orvel::StringHelper::formatString(Orvel::TextManager::getString("RED_ERAZ_PACK_SHARE"), values);
    return tweet ? GameSettings::tweetAccountHandle + " " + text + " #seektolvo" : text;
}

void Screen_LevelSelect_Sandbox::_updateShareButtons()
{
    // Share buttons and the long title don't show together: as soon as one of the two buttons is
    // visible, the short title takes over. A button missing from the layout counts as hidden.
    const Orvel::Widget* social = mWidgetMgr->getWidget(W_ShareSocial);
    const Orvel::Widget* tweet = mWidgetMgr->getWidget(W_Tweet);
    const bool anyShare = (social != nullptr && social->isVisible()) || (tweet != nullptr && tweet->isVisible());
    if (Orvel::Widget* longTitle = mWidgetMgr->getWidget(W_LongTitle))
        longTitle->setVisible(!anyShare);
    if (Orvel::Widget* shortTitle = mWidgetMgr->getWidget(W_ShortTitle))
        shortTitle->setVisible(anyShare);
}

// Fades the share buttons out, asks for the tweet and fades them in again. The states run 1, 3, 2
// and back to 0; mShareTimer climbs to 1 in state 1 and falls to 0 in state 2.
void Screen_LevelSelect_Sandbox::_updateShare(float dt)
{
    if (!mShareBusy)
        return;
    switch (mShareState)
    {
    case 1:
        mShareTimer += dt;
        if (mShareTimer > 1.0f)
        {
            mShareTimer = 1.0f;
            // The tweet waits for the next update, which leaves a frame to be drawn with the
            // buttons gone before the screen is captured.
            mShareState = 3;
        }
        break;
    case 3:
    {
        Orvel::PropertyList tweet;
        tweet.setValueForKey("message", _shareText(true));
        tweet.setValueForKey("capture_screen", 1);
        sendPlatformMessage(MID_RequestTweet, tweet);
        mShareState = 2;
        break;
    }
    case 2:
        mShareTimer -= dt;
        if (mShareTimer <= 0.0f)
        {
            mShareTimer = 0.0f;
            // End of the cycle: taps are accepted again and the back button, disabled in
            // messageRx(), returns.
            mShareBusy = false;
            mShareState = 0;
            if (Orvel::Widget* back = mWidgetMgr->getWidget(W_Back))
                back->setEnabled(true);
        }
        break;
    default:
        break;
    }
    // The factor makes the fade complete after 0.6 seconds of the timer's second, so the buttons
    // are already gone for the rest of it. At 0.3 seconds a is about 0.5 and v is 128.
    const float a = mShareTimer * 1.6667f;
    const int v = a > 0.0f ? (a >= 1.0f ? 0 : 255 - static_cast<int>(255.0f * a)) : 255;
    const float m = a > 0.0f ? std::min(a, 1.0f) : 0.0f;
    // Takes the same share off a text colour channel: a channel of 200 at m = 0.5 becomes 100.
    // Starting from mShareFadeColor in each frame keeps rounding from adding up.
    auto channel = [m](uint8_t c) { return static_cast<uint8_t>(c + static_cast<int>(m * -static_cast<float>(c))); };
    const Orvel::Color text(channel(mShareFadeColor.r), channel(mShareFadeColor.g), channel(mShareFadeColor.b),
                            channel(mShareFadeColor.a));
    for (const int id : {static_cast<int>(W_Tweet), static_cast<int>(W_ShareSocial)})
        if (auto* button = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, id))
        {
            const auto c = static_cast<uint8_t>(v);
            button->mColor = Orvel::Color(c, c, c, c);
            button->mTextColor = text;
        }
}

// Continues what the screen asked the platform for: connection, availability of the two services
// and login.
bool Screen_LevelSelect_Sandbox::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyDirectoryListing:
        return true;
    case MID_NotifyConnectionStatus:
    {
        // An answer without the value is taken as not connected.
        const bool connected = PackScreens::intOf(message, "IsConnected", 0) != 0;
        // One connection answer serves one request. The flag is cleared before acting, so a later
        // answer can't start the same share twice.
        if (mSocialSharePending)
        {
            mSocialSharePending = false;
            if (connected)
                sendPlatformMessage(MID_RequestFacebookLogin);
            else
                _networkDialogue();
            return true;
        }
        if (mTweetPending)
        {
            mTweetPending = false;
            if (connected)
            {
                // Disabled for the length of the share; _updateShare() enables it again at the
                // end.
                if (Orvel::Widget* back = mWidgetMgr->getWidget(W_Back))
                    back->setEnabled(false);
                mShareBusy = true;
                mShareState = 1;
                GameSettings::isTakingScreenShot = true;
            }
            else
            {
                _networkDialogue();
            }
            return true;
        }
        return false;
    }
    case MID_NotifyTwitterAvailable:
        if (Orvel::Widget* tweet = mWidgetMgr->getWidget(W_Tweet))
            tweet->setVisible(PackScreens::intOf(message, "isAvailable", 0) != 0);
        // Called after the button's visibility has changed, since the titles are chosen by what is
        // visible now.
        _updateShareButtons();
        return false;
    case MID_NotifyFacebookAvailable:
        if (Orvel::Widget* social = mWidgetMgr->getWidget(W_ShareSocial))
            social->setVisible(PackScreens::intOf(message, "isAvailable", 0) != 0);
        _updateShareButtons();
        return true;
    case MID_NotifyFacebookLoggedIn:
        // The post goes out once the login is confirmed; a failed or cancelled login sends
        // nothing.
        if (PackScreens::intOf(message, "isLoggedIn", 0) != 0)
        {
            Orvel::PropertyList post;
            post.setValueForKey("message", _shareText(false));
            post.setValueForKey("capture_screen", 1);
            sendPlatformMessage(MID_RequestFacebookFeedPost, post);
        }
        return true;
    case MID_NotifyInterstitialDismissed:
        Orvel::SoundManager::getInstancePtr()->setAllPaused(false);
        return false;
    default:
        return false;
    }
}

} // namespace Dadez
