/*
 * Builds a scrolled list of shorts from the player database, each block holding a title, a panel,
 * a film button with its thumbnail and up to three level buttons with stars. enter() starts the
 * layout load, and the load callback does the construction: it copies template widgets onto anchor
 * widgets, moved down by block, and gathers the copies in one scrolling group. What a button needs
 * when tapped is kept in mButtonProperties under its widget id. A level tap starts play directly,
 * while a film tap first asks for the connection status and opens its link when the answer reaches
 * messageRx. mIsLeaving is shared by both ways out, so the first one taken blocks the other.
 */
#include "Screens/Packs/Screen_LevelSelect_InspiredBy.h"

#include <algorithm>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Results/ResultsLinks.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableGroup.h"

namespace Dadez
{

using Orvel::Vector2;

namespace
{

constexpr int kPlayerDatabase = DadezConstants::PLAYER_DATABASE_KEY;
// How far a short's thumbnail sinks while its button is held, as a share of the screen.
const Vector2 SHORT_PRESS_OFFSET(0.016f, 0.008f);
// Widget ids are spaced by this same number (3 * block + k), so raising it alone would make the
// ids of neighbouring blocks collide.
constexpr int kMostLevelsPerShort = 3;
// One above the ordinary range of 0 to 3 stars; it is reached through the best score, not through
// the stored star count.
constexpr int kPerfectStars = 4;
constexpr float kPanelOpacity = 0.8f;
constexpr float kThumbnailScale = 0.81f;

// A widget absent from the layout counts as zero height, so the block spacing can still be
// computed without it.
float heightOf(const Orvel::Widget* widget)
{
    return widget != nullptr ? widget->getSize().y : 0.0f;
}

const char* ibl(DadezConstants::InspiredByLevelInfoField field)
{
    return DadezConstants::InspiredByLevelInfoFieldMap[field];
}

const char* ibs(DadezConstants::InspiredByShortsInfoField field)
{
    return DadezConstants::InspiredByShortsInfoFieldMap[field];
}

// The file name of a thumbnail named by downloaded data; nothing that could climb out of the
// texture folder.
std::string thumbnailName(const std::string& texture)
{
    const std::string name = Orvel::StringHelper::removePath(texture);
    // With the folders stripped, a name can still be a directory reference or hold a backslash, so
    // those are turned away too. The caller then gets an empty texture name but still builds the
    // thumbnail widget.
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR,
                              "A short's thumbnail name is not a plain file name; none is shown\n");
        return std::string();
    }
    return name;
}

// A missing key reads as an empty string, so callers need no null check of their own.
std::string textOf(const Orvel::PropertyList& list, const char* key)
{
    const Orvel::Property* value = list.getValueForKey(key);
    return value != nullptr ? value->asString() : std::string();
}

} // namespace

Screen_LevelSelect_InspiredBy::Screen_LevelSelect_InspiredBy()
    : QelmScreen(SCREEN_LEVEL_SELECT_INSPIRED_BY)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_LevelSelect_InspiredBy::enter()
{
    // Nothing after this call may count on the widgets being there; all work that needs them waits
    // in _finishedLoadingWidgets.
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_LevelSelect_InspiredBy::_finishedLoadingWidgets));
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    for (const unsigned group : {0u, 1u, 7u})
        sounds->playHubMusicFromGroup(group, 2.0f, false);
    sounds->switchThemeMusicTo(7);
    // The music is started either way and only silenced here, after the calls that start it.
    if (!GameSettings::musicOn)
        sounds->setMusicVolume(0.0f);
}

void Screen_LevelSelect_InspiredBy::update(float dt, bool)
{
    // The flag lasts until the next update at most: messageRx sets it when a film link opens and
    // this clears it.
    mShortButtonHit = false;
    mActionTimeline.execute(dt);
    mWidgetMgr->update(dt);
}

void Screen_LevelSelect_InspiredBy::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_LevelSelect_InspiredBy::_finishedLoadingWidgets(void* result)
{
    // On a failed load mWidgetsLoaded stays as it was and no blocks are built.
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR,
                              "The level-of-the-week chooser's layout did not load\n");
        return;
    }
    mWidgetsLoaded = true;
    _showStarTotal();

    std::vector<Short> shorts;
    {
        // The column order must match both the indexes 0 to 3 read below and the field order of
        // Short, which is filled by position.
        const std::string columns = std::string(ibs(DadezConstants::IBS_Name)) + ", " + ibs(DadezConstants::IBS_Title)
            + ", " + ibs(DadezConstants::IBS_URL) + ", " + ibs(DadezConstants::IBS_Texture);
        // Descending order puts the short with the highest display order in block 0, at the top of
        // the list.
        Orvel::DatabaseIterator rows
            = Orvel::DatabaseIterator::select(kPlayerDatabase, columns, DadezConstants::InspiredByShortsInfoTable, "",
                                              std::string(ibs(DadezConstants::IBS_DisplayOrder)) + " DESC");
        while (rows.next())
            shorts.push_back({rows.getStringAtIndex(0), rows.getStringAtIndex(1), rows.getStringAtIndex(2),
                              rows.getStringAtIndex(3)});
    }
    mBlockCount = static_cast<int>(shorts.size());
    const Orvel::Widget* area = mWidgetMgr->getWidget(W_BlockArea);
    // The distance from one block's top to the next: the block area plus the spacer. Each widget
    // of a block is moved down by block * step.
    const float step = heightOf(area) + heightOf(mWidgetMgr->getWidget(W_Spacer));
    // The extra half step is split into a quarter above the first block and a quarter below the
    // last. With 4 blocks and a step of 200 the group is 900 high.
    const float groupHeight = static_cast<float>(mBlockCount) * step + step / 2.0f;
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;

    // The group is placed over the blocks before they join it (its centre half way down them, a
    // quarter step above the first), so that the scroll limits reach from the first block to the last.
    mGroup = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, W_Blocks);
    if (mGroup != nullptr)
    {
        const float firstTop = area != nullptr ? area->getLocalPosition2D().y - area->getBaseSize().y / 2.0f : 0.0f;
        // Positions are centres, hence the half heights. With a first top of 100, a step of 200
        // and a height of 900, the centre is 100 - 50 + 450 = 500, so the group runs from 50 to
        // 950 around blocks that span 100 to 900.
        mGroup->setLocalPosition2D(Vector2(size.x / 2.0f, firstTop - step / 4.0f + groupHeight / 2.0f));
        mGroup->setBaseSize(Vector2(mGroup->getBaseSize().x * mGroup->getWorldScale2D().x, groupHeight));
    }
    // This reads the IsNew flags, so it has to run before the UPDATE at the end of this method
    // clears them.
    for (int block = 0; block < mBlockCount; ++block)
        _addShortToScrollGroup(shorts[static_cast<size_t>(block)], block, static_cast<float>(block) * step);

    if (mGroup != nullptr)
    {
        // The view is made once the group has its blocks, because the snap below looks for the
        // first title inside the group. With no shorts there is no such title and the snap is
        // skipped.
        auto* view = new Orvel::Widget_ScrollableGroup(W_ScrollView, size * 0.5f, size);
        view->setGroup(mGroup);
        // A zero x component leaves vertical scrolling only.
        view->setDirectionMask(Vector2(0.0f, 1.0f));
        mWidgetMgr->addWidget(view, 0);
        if (mGroup->getWidget(W_FirstTitle) != nullptr)
            view->snapTo(W_FirstTitle);
    }
    // Templates are hidden only after the last copy is made. The loop walks a run of consecutive
    // ids and skips those without a widget; the title template is hidden separately below.
    for (int id = W_LevelTemplate1000; id <= W_PanelTemplate; ++id)
        if (Orvel::Widget* model = mWidgetMgr->getWidget(id))
            model->setVisible(false);
    if (Orvel::Widget* title = mWidgetMgr->getWidget(W_TitleTemplate))
        title->setVisible(false);
    // The "new" badges show once.
    Orvel::DatabaseManager::queryDatabase(kPlayerDatabase,
                                          std::string("UPDATE ") + DadezConstants::InspiredByLevelInfoTable + " SET "
                                              + ibl(DadezConstants::IBL_IsNew) + " = 0",
                                          Orvel::SQLValues());
}

void Screen_LevelSelect_InspiredBy::_showStarTotal()
{
    const std::string levels = DadezConstants::InspiredByLevelInfoTable;
    // The join limits the sum to levels listed for the shorts. A listed level with no LevelInfo
    // row adds nothing here but still counts in the total below.
    const int earned = Orvel::DatabaseManager::sumColAsInt(kPlayerDatabase,
                                                           "SELECT SUM(LevelInfo.Stars) FROM LevelInfo JOIN " + levels
                                                               + " ON LevelInfo.Name = " + levels + "."
                                                               + ibl(DadezConstants::IBL_LevelName));
    // Three stars per listed level; the perfect rating is only a different icon and does not raise
    // the total. With 12 levels and 20 stars earned the label reads "20/36".
    const int total = 3 * Orvel::DatabaseManager::numResults(kPlayerDatabase, ibl(DadezConstants::IBL_ID), levels, "");
    if (auto* label = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_StarLabel))
        label->setText(std::to_string(earned) + "/" + std::to_string(total));
}

// The common last step for each copied widget: it is made visible, registered with the manager and
// then joined to the group so that it scrolls. Without a group the widget is still shown but stays
// outside the scrolling.
void Screen_LevelSelect_InspiredBy::_addToGroup(Orvel::Widget* widget, int layer, int priority)
{
    if (widget == nullptr)
        return;
    widget->setLayer(layer);
    widget->setVisible(true);
    mWidgetMgr->addWidget(widget, priority);
    if (mGroup != nullptr)
        mGroup->addWidget(widget);
}

void Screen_LevelSelect_InspiredBy::_addShortToScrollGroup(const Short& entry, int block, float y)
{
    const std::string levels = DadezConstants::InspiredByLevelInfoTable;
    // The name is bound to the "?" in the condition below instead of being pasted into the SQL, so
    // quotes in it cannot change the query. The count and the select share both.
    const Orvel::SQLValues shortName{Orvel::SQLValue(entry.name)};
    const std::string ofShort = std::string(ibl(DadezConstants::IBL_ShortsInfoName)) + " = ?";
    const int count
        = Orvel::DatabaseManager::numResults(kPlayerDatabase, ibl(DadezConstants::IBL_ID), levels, ofShort, shortName);
    std::vector<Level> found;
    {
        const std::string columns = std::string(ibl(DadezConstants::IBL_Storyline)) + ", "
            + ibl(DadezConstants::IBL_PackName) + ", " + ibl(DadezConstants::IBL_LevelName) + ", "
            + ibl(DadezConstants::IBL_IsNew);
        Orvel::DatabaseIterator rows
            = Orvel::DatabaseIterator::select(kPlayerDatabase, columns, levels, ofShort,
                                              std::string(ibl(DadezConstants::IBL_DisplayOrder)) + " ASC", shortName);
        // The size is tested before next(), so no further row is fetched once the limit is
        // reached. Stars start at 0 and the file name empty, and both stay so if LevelInfo has no
        // row for the level.
        while (static_cast<int>(found.size()) < kMostLevelsPerShort && rows.next())
            found.push_back({rows.getIntAtIndex(0), rows.getStringAtIndex(1), rows.getStringAtIndex(2),
                             rows.getIntAtIndex(3) != 0, 0, std::string()});
    }
    for (size_t k = 0; k < found.size(); ++k)
    {
        Level& level = found[k];
        Orvel::DatabaseIterator rows
            = Orvel::DatabaseIterator::select(kPlayerDatabase, "Stars, Filename, BestScore", "LevelInfo", "Name = ?",
                                              std::string(), Orvel::SQLValues{Orvel::SQLValue(level.levelName)});
        while (rows.next())
        {
            // The star count is later added to W_StarTemplate to pick an icon, so a stored value
            // outside 0 to 3 would select some other widget.
            level.stars = std::clamp(rows.getIntAtIndex(0), 0, 3);
            level.file = rows.getStringAtIndex(1);
            // This must follow the clamp, which would otherwise cut the perfect value of 4 back to
            // 3.
            if (rows.getIntAtIndex(2) >= DadezConstants::MAX_TOTAL_SCORE)
                level.stars = kPerfectStars;
        }
        _addLevelButtonToScrollGroup(level, entry.name, block, static_cast<int>(k), count, y);
    }
    _addTitle(entry, block, y);
    _addShortButton(entry, block, y);
    _addPanel(block, y);
}

void Screen_LevelSelect_InspiredBy::_addLevelButtonToScrollGroup(const Level& level, const std::string& shortName,
                                                                 int block, int k, int count, float y)
{
    // Storylines 1000 and 1001 alternate between two looks by position: for 1001, buttons 0 and 2
    // use the first template and button 1 the second. Another storyline value keeps this default.
    int templateId = W_LevelTemplate1000Second;
    if (level.storyline == 1001)
        templateId = k % 2 == 0 ? W_LevelTemplate1001 : W_LevelTemplate1001Second;
    else if (level.storyline == 1000)
        templateId = k % 2 == 0 ? W_LevelTemplate1000 : W_LevelTemplate1000Second;
    // Anchors depend on how many levels the short has, so one, two or three buttons each get their
    // own arrangement. With three levels, k = 2 takes W_ThreeLevelsButton + 2 and
    // W_ThreeLevelsStar + 2.
    int buttonAnchorId = W_OneLevelButton;
    int starAnchorId = W_OneLevelStar;
    if (count == 3)
    {
        buttonAnchorId = W_ThreeLevelsButton + k;
        starAnchorId = W_ThreeLevelsStar + k;
    }
    else if (count == 2)
    {
        buttonAnchorId = W_TwoLevelsButton + k;
        starAnchorId = W_TwoLevelsStar + k;
    }
    const Orvel::Widget* area = mWidgetMgr->getWidget(W_BlockArea);
    // Odd blocks move their levels sideways by half the block area's width, so the layout
    // alternates down the list. With a width of 600, block 1 moves by 300 and block 2 by nothing.
    const float shift = block % 2 == 1 && area != nullptr ? area->getSize().x / 2.0f : 0.0f;
    const Vector2 move(shift, y);
    // Gives each level button, star and badge its own offset from its first id: block 2 with k = 1
    // gives 7. The resulting button ids must lie within 1000 to 1999, the range handleEvent takes
    // as level buttons.
    const int index = 3 * block + k;
    const Orvel::Widget* buttonAnchor = mWidgetMgr->getWidget(buttonAnchorId);
    const Orvel::Widget* starAnchor = mWidgetMgr->getWidget(starAnchorId);

    _copyOnAnchor(templateId, W_FirstLevelButton + index, buttonAnchor, move, 1, false);
    // _startLevel reads these values back by the same id, so the key names here and there must
    // match.
    Orvel::PropertyList& properties = mButtonProperties[W_FirstLevelButton + index];
    properties.setValueForKey("levelName", level.levelName);
    properties.setValueForKey("levelFile", level.file);
    properties.setValueForKey("packName", level.packName);
    properties.setValueForKey("shortName", shortName);
    properties.setValueForKey("storyline", level.storyline);

    // Star templates for 0 to 3 have consecutive ids, while the perfect one has an id of its own.
    const int starTemplate = level.stars == kPerfectStars ? W_StarTemplatePerfect : W_StarTemplate + level.stars;
    _copyOnAnchor(starTemplate, W_FirstStarIcon + index, starAnchor, move, 3, true);
    if (level.isNew)
        _copyOnAnchor(W_NewBadgeTemplate, W_FirstNewBadge + index, buttonAnchor, move, 3, true);
}

// Look and layer come from the template, place and size from the anchor. If either widget is
// missing nothing is added, so a gap in the layout costs one widget and not the whole block.
void Screen_LevelSelect_InspiredBy::_copyOnAnchor(int templateId, int id, const Orvel::Widget* anchor,
                                                  const Vector2& move, int priority, bool plainTextureOnly)
{
    auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, templateId);
    if (model == nullptr || anchor == nullptr)
        return;
    const std::string texture = PackScreens::textureFileName(model->mTexture);
    // Stars and badges reuse their normal picture as the highlight, so they look the same when
    // touched.
    const std::string highlight = plainTextureOnly ? texture : PackScreens::textureFileName(model->mHilightTexture);
    Orvel::Widget_PushButton* copy = ScreenSettings::copyAndFormatButton(model, id, Vector2(), texture, highlight);
    copy->setLocalPosition2D(anchor->getLocalPosition2D() + move);
    copy->setBaseSize(anchor->getSize());
    _addToGroup(copy, model->getLayer(), priority);
}

void Screen_LevelSelect_InspiredBy::_addTitle(const Short& entry, int block, float y)
{
    auto* model = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_TitleTemplate);
    if (model == nullptr)
        return;
    Orvel::Widget_Label* title = ScreenSettings::copyAndFormatLabel(model, W_FirstTitle + block, Vector2(), "", "");
    // The database holds a text key, not the title itself; the text manager supplies the string to
    // show.
    title->setText(Orvel::TextManager::getString(entry.title));
    title->setLocalPosition2D(model->getLocalPosition2D() + Vector2(0.0f, y));
    title->setBaseSize(model->getSize());
    _addToGroup(title, model->getLayer(), 1);
}

void Screen_LevelSelect_InspiredBy::_addShortButton(const Short& entry, int block, float y)
{
    auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_ShortButtonTemplate);
    // The film button has separate anchors for odd and even blocks, so unlike the level buttons it
    // needs no sideways shift.
    const Orvel::Widget* anchor = mWidgetMgr->getWidget(block % 2 == 1 ? W_ShortAnchorOdd : W_ShortAnchorEven);
    if (model == nullptr || anchor == nullptr)
        return;
    Orvel::Widget_PushButton* button = ScreenSettings::copyAndFormatButton(
        model, W_FirstShortButton + block, Vector2(), PackScreens::textureFileName(model->mTexture),
        PackScreens::textureFileName(model->mHilightTexture));
    button->setLocalPosition2D(anchor->getLocalPosition2D() + Vector2(0.0f, y));
    button->setBaseSize(anchor->getSize());
    _addToGroup(button, anchor->getLayer(), 1);
    // The link is stored under the button's id only; messageRx finds it there once the connection
    // is confirmed.
    mButtonProperties[W_FirstShortButton + block].setValueForKey("url", entry.url);

    const std::string thumbnail = thumbnailName(entry.texture);
    Orvel::Widget_PushButton* picture
        = ScreenSettings::copyAndFormatButton(model, W_FirstThumbnail + block, Vector2(), thumbnail, thumbnail);
    // The thumbnail rests left of the button's centre by exactly the sideways distance a press
    // moves it. On a screen 1000 wide it rests 16 to the left, and the press brings it level with
    // the centre.
    const float left = SHORT_PRESS_OFFSET.x * Orvel::ScreenCoord::sScreenSize.x;
    picture->setLocalPosition2D(anchor->getLocalPosition2D() + Vector2(-left, y));
    picture->setBaseSize(anchor->getSize() * kThumbnailScale);
    // One layer below the button's, so the two do not share a layer.
    _addToGroup(picture, anchor->getLayer() - 1, 3);
}

void Screen_LevelSelect_InspiredBy::_addPanel(int block, float y)
{
    auto* model = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_PanelTemplate);
    const Orvel::Widget* anchor = mWidgetMgr->getWidget(W_PanelAnchor);
    if (model == nullptr || anchor == nullptr)
        return;
    // The panel is a copied label with no text: it takes the template's texture and gets a white
    // background at partial opacity.
    Orvel::Widget_Label* panel = ScreenSettings::copyAndFormatLabel(model, W_FirstPanel + block, Vector2(), "", "");
    panel->setTexture(0, model->getTexture(0));
    panel->setLocalPosition2D(anchor->getLocalPosition2D() + Vector2(0.0f, y));
    panel->setBaseSize(anchor->getSize());
    panel->mBackgroundColor = Orvel::Color(1.0f, 1.0f, 1.0f, kPanelOpacity);
    _addToGroup(panel, anchor->getLayer(), 1);
}

void Screen_LevelSelect_InspiredBy::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goMainMenu_v2(false);
}

// Does nothing for an id without stored properties or when the screen is already on its way out.
void Screen_LevelSelect_InspiredBy::_startLevel(int buttonId)
{
    const auto entry = mButtonProperties.find(buttonId);
    if (entry == mButtonProperties.end() || mIsLeaving)
        return;
    // The stack is replaced by the level: later taps before that happens start nothing more.
    mIsLeaving = true;
    const Orvel::PropertyList& level = entry->second;
    // The short's name is not among the arguments of the call below, so it is handed over through
    // GameSettings before the level starts.
    GameSettings::currentInspiredByShortName = textOf(level, "shortName");
    const Orvel::Property* storyline = level.getValueForKey("storyline");
    GameSettings::goPlayInspiredByLevel(textOf(level, "packName"), textOf(level, "levelName"),
                                        textOf(level, "levelFile"), storyline != nullptr ? storyline->asInt() : 0);
}

void Screen_LevelSelect_InspiredBy::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == W_Back)
        backKeyPressed();
    else if (widgetId >= 1000 && widgetId <= 1999)
        _startLevel(widgetId);
    else if (widgetId >= 3000 && widgetId <= 3999)
    {
        // Only one film request is remembered: tapping a second short before the answer arrives
        // replaces the first.
        mPendingShort = widgetId;
        sendPlatformMessage(MID_RequestConnectionStatus);
    }
}

bool Screen_LevelSelect_InspiredBy::messageRx(const Orvel::Message& message)
{
    // Status messages that no film tap is waiting for are ignored; -1 means nothing is pending.
    if (message.getID() != MID_NotifyConnectionStatus || mPendingShort == -1)
        return false;
    const int pending = mPendingShort;
    // Cleared before the answer is examined, so a repeated status message cannot open the link or
    // the dialogue a second time.
    mPendingShort = -1;
    // A message without the IsConnected value falls back to 0 and is treated as offline.
    if (PackScreens::intOf(message, "IsConnected", 0) == 0)
    {
        ScreenSettings::goNoInternetDialogue();
        return false;
    }
    const auto entry = mButtonProperties.find(pending);
    const std::string url = entry != mButtonProperties.end() ? textOf(entry->second, "url") : "";
    // Only https addresses are opened (the link comes from downloaded data).
    if (!url.empty() && ResultsLinks::openShortFilmLink(url))
        mShortButtonHit = true;
    return false;
}

void Screen_LevelSelect_InspiredBy::_moveThumbnail(int shortButtonId, bool pressed)
{
    // The thumbnail sinks once on the press and comes back once, however many focus events follow.
    if (pressed == (mPressedShorts.count(shortButtonId) != 0))
        return;
    // Button and thumbnail ids both grow by block, so the fixed distance between their first ids
    // leads from one to the other.
    Orvel::Widget* picture = mWidgetMgr->getWidget(shortButtonId + (W_FirstThumbnail - W_FirstShortButton));
    if (picture == nullptr)
        return;
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const Vector2 offset(SHORT_PRESS_OFFSET.x * size.x, SHORT_PRESS_OFFSET.y * size.y);
    // The release applies the exact opposite of the press. On a 1000 by 600 screen that is 16
    // across and 4.8 down, then the same back.
    picture->applyPositionOffset2D(pressed ? offset : offset * -1.0f);
    if (pressed)
        mPressedShorts.insert(shortButtonId);
    else
        mPressedShorts.erase(shortButtonId);
}

void Screen_LevelSelect_InspiredBy::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    // The Back button's sound is handled by the helper, and when it reports the event as dealt
    // with the base class handling is skipped.
    if (widget == nullptr || widget->getWidgetType() != Orvel::WT_PUSH_BUTTON
        || PackScreens::playBackButtonSound(widget, event, W_Back))
        return;
    QelmScreen::handleFocus(widget, event);
    const int id = widget->getWidgetNameAsInt();
    // Any event other than the press counts as a release, so the thumbnail also returns when the
    // touch ends in some way other than a tap.
    if (id >= 3000 && id <= 3999)
        _moveThumbnail(id, event == Orvel::FE_ACCEPT_DOWN);
}

} // namespace Dadez
