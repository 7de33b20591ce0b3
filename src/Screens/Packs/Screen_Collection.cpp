/*
 * Builds a scrolling shelf of collectibles from the player database, with one board per group
 * title and two rows per board, each row ending in a hidden level's button. The load started in
 * enter() ends in _finishedLoadingWidgets, which sizes the shelf for the number of groups, clones
 * the template widgets for each group and then hides the templates. Finding every collectible of a
 * row unlocks its level. Each button's details go into mButtonTable under its widget id, and
 * handleEvent reads them back to choose between a jiggle, a level and a dialogue. While that
 * dialogue is open, taps are ignored until messageRx hears that it has closed.
 */
#include "Screens/Packs/Screen_Collection.h"

#include <algorithm>
#include <cctype>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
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

// Height on screen, scale included. A missing widget counts as 0, so sums that use it still work.
float heightOf(const Orvel::Widget* widget)
{
    return widget != nullptr ? widget->getBaseSize().y * widget->getWorldScale2D().y : 0.0f;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Screen_Collection::Screen_Collection()
    : ShelfScreen(SCREEN_COLLECTION)
{
}

void Screen_Collection::enter()
{
    Orvel::PropertyList event;
    event.setValueForKey("location", std::string("screen_collection"));
    PackScreens::sendAnalytics("page_view", event);
    _requestJiggleCurve();
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Collection::_finishedLoadingWidgets));
}

// Registers a widget with the manager and makes it scroll with the shelf. Null is ignored, so the
// result of a copy can be passed straight in; without a shelf group the widget is still registered
// but does not scroll.
void Screen_Collection::_addToShelf(Orvel::Widget* widget, int layer)
{
    if (widget == nullptr)
        return;
    widget->setLayer(layer);
    mWidgetMgr->addWidget(widget, 3);
    if (mShelf != nullptr)
        mShelf->addWidget(widget);
}

// Lays out the whole screen once the widgets are loaded. Sizes come first, because the shelf's
// extent depends on the number of groups; then come the scroll view, the character, the groups,
// the starting position and last the hiding of the templates.
void Screen_Collection::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "The collectibles layout did not load\n");
        return;
    }
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    // The counter tells the stars won on bonus levels out of the three each bonus level holds.
    const int bonusLevels = Orvel::DatabaseManager::numResults(kPlayerDatabase, "Stars", "LevelInfo", "IsBonus = 1");
    const int bonusStars = Orvel::DatabaseManager::sumColAsInt(kPlayerDatabase, "Stars", "LevelInfo", "IsBonus = 1");
    // With 5 bonus levels and 11 stars won this reads 11/15.
    if (auto* counter = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 1))
        counter->setText(std::to_string(bonusStars) + "/" + std::to_string(3 * bonusLevels));

    {
        // One entry per group, in the order of the level packs. The left join keeps groups whose
        // title matches no pack.
        Orvel::DatabaseIterator groups(kPlayerDatabase,
                                       "SELECT DISTINCT GroupTitle FROM CollectionInfo LEFT JOIN LevelPackInfo ON "
                                       "GroupTitle=SubtitleText ORDER BY LevelPackInfo.ID ASC");
        while (groups.next())
            mGroupTitles.push_back(groups.getStringAtIndex(0));
    }
    const float c = static_cast<float>(mGroupTitles.size());
    Orvel::Widget* board = mWidgetMgr->getWidget(190);
    Orvel::Widget* bottomPiece = mWidgetMgr->getWidget(300);
    const float boardHeight = heightOf(board);
    // Board centres are one height apart, so the last board ends (c - 0.5) heights below the first
    // centre, and half the piece's own height is added to set it flush below. With 4 boards of
    // 200, the first at 300, and a piece 100 high, that is 300 + 700 + 50 = 1050.
    if (board != nullptr && bottomPiece != nullptr)
        bottomPiece->setLocalPosition2D(
            Vector2(board->getLocalPosition2D().x,
                    board->getLocalPosition2D().y + (c - 0.5f) * boardHeight + heightOf(bottomPiece) / 2.0f));

    mShelf = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, 2);
    const Orvel::Widget* upper = mWidgetMgr->getWidget(10);
    if (mShelf != nullptr && upper != nullptr && bottomPiece != nullptr)
    {
        const float top = 0.4f * upper->getWorldPosition2D().y;
        // The scroll range ends just inside the bottom piece's upper edge: a piece 100 high
        // centred at 1050 gives 1005, so 5 of its 100 units fall within the range.
        const float bottom = bottomPiece->getWorldPosition2D().y - 0.45f * heightOf(bottomPiece);
        // Position is the centre of the span from top to bottom and the base height is its length;
        // the two must change together.
        mShelf->setLocalPosition2D(Vector2(size.x / 2.0f, (top + bottom) / 2.0f));
        mShelf->setBaseSize(Vector2(mShelf->getBaseSize().x, bottom - top));
        if (auto* backdrop = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 4); backdrop && board)
        {
            // The backdrop runs from above the first board to half as far again as the shelf's
            // bottom, so it still fills the view when the shelf is dragged past its end.
            const float b = 1.5f * bottom;
            const float t = board->getWorldPosition2D().y - 0.6f * boardHeight;
            backdrop->setLocalPosition2D(Vector2(size.x / 2.0f, (b + t) / 2.0f));
            backdrop->setBaseSize(Vector2(mShelf->getBaseSize().x, b - t));
            backdrop->setTile(Vector2(1.5f, 0.0f), 1.0f);
        }
    }
    Orvel::Widget_ScrollableGroup* view = nullptr;
    if (mShelf != nullptr)
    {
        // The view is centred on the screen and covers all of it; the direction mask lets it move
        // vertically only.
        view = new Orvel::Widget_ScrollableGroup(3, size * 0.5f, size);
        view->setGroup(mShelf);
        view->setDirectionMask(Vector2(0.0f, 1.0f));
        mWidgetMgr->addWidget(view, 0);
    }
    // Must come before the loop below, which looks the character up by id to put it on the shelf.
    _addCharacter();
    if (mShelf != nullptr)
    {
        for (const int id : {4, 10, 11, kCharacterId, 9999})
            if (Orvel::Widget* member = mWidgetMgr->getWidget(id))
                mShelf->addWidget(member);
    }

    for (size_t g = 0; g < mGroupTitles.size(); ++g)
        _buildGroup(static_cast<int>(g), mGroupTitles[g], boardHeight);
    if (mShelf != nullptr && bottomPiece != nullptr)
        mShelf->addWidget(bottomPiece);

    if (view != nullptr)
    {
        const int index = GameSettings::currentLevelIndex;
        // Coming from a bonus level, the view opens at that level's button, so this must follow
        // the building of the groups. Level index n belongs to button 3000 + n, and an index
        // outside 0 to 98 leaves the view where it is.
        if (!GameSettings::currentLevelIsBonus)
            view->snapTo(Vector2(0.0f, -1.0f));
        else if (index >= 0 && index <= 98)
            view->snapTo(index + 3000);
    }
    // The templates are hidden after the last copy is taken. _buildGroup makes the copied buttons
    // and collectible labels visible itself, but not the copied boards and titles, so hiding these
    // earlier could hide their copies too.
    for (const int id :
         {1900, 1901, 1902, 1903, 1904, 1905, 3900, 3901, 3902, 3903, 3904, 3905, 190, 191, 2900, 2901, 5000})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(false);
    // Moves this widget from the first board to the last: with 4 boards of 200 it goes down by
    // 600.
    if (Orvel::Widget* hotDog = mWidgetMgr->getWidget(9999))
        hotDog->applyPositionOffset2D(Vector2(0.0f, (c - 1.0f) * boardHeight));
}

// Creates the animated character at the place and on the layer of widget 5000, which serves as a
// marker and is hidden later. Without the marker there is no character, and handleEvent allows for
// that.
void Screen_Collection::_addCharacter()
{
    const Orvel::Widget* place = mWidgetMgr->getWidget(5000);
    if (place == nullptr)
        return;
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const Orvel::PlatformManager* device = Orvel::PlatformManager::getInstancePtr();
    const float k = device->mContentScale;
    auto* dog = new Orvel::Widget_Animation(kCharacterId, place->getLocalPosition2D(),
                                            Vector2(0.2f * size.x * k, 0.2f * size.y * k));
    dog->setName(std::to_string(kCharacterId));
    dog->setLayer(place->getLayer());
    dog->setIdleAnimationOrGroup("Group_Idle");
    dog->setTappedAnimationOrGroup("Group_Tapped");
    dog->loadSkeletonActor(kCharacterSkeleton, kCharacterAnimations, "", "", "");
    // Narrow phones stand the dog a little higher and a little smaller.
    const bool narrowPhone
        = device->mDeviceType == Orvel::PlatformManager::DT_PHONE && size.y > 0.0f && size.x / size.y < 0.6666667f;
    // Width over height below two thirds counts as narrow: 750 by 1334 is about 0.56 and
    // qualifies, 768 by 1024 is 0.75 and does not.
    if (narrowPhone)
    {
        // The negative y scale turns the skeleton upside down relative to its own axes, since y
        // grows downward on this screen.
        dog->setSkeletonScale(Vector2(0.6f, -0.6f));
        dog->applyPositionOffset2D(Vector2(0.0f, -0.04f * size.y));
    }
    else
        dog->setSkeletonScale(Vector2(0.65f, -0.65f));
    dog->setVisible(true);
    mWidgetMgr->addWidget(dog, 2);
    mCharacter = dog;
}

// Builds one board by copying the templates, moved down by one board height per group. Boards take
// even ids from 200 and titles the odd ones after them, so group 3 uses 206 and 207; the bottom
// piece's id, 300, is reached at group 50.
void Screen_Collection::_buildGroup(int group, const std::string& title, float boardHeight)
{
    const Vector2 offset(0.0f, static_cast<float>(group) * boardHeight);
    if (auto* board = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 190))
        _addToShelf(ScreenSettings::copyAndFormatLabel(board, 200 + 2 * group, offset, "", ""), board->getLayer());
    if (auto* titleLabel = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 191))
    {
        Orvel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(titleLabel, 201 + 2 * group, offset, "", "");
        copy->setText(Orvel::TextManager::getString(title));
        _addToShelf(copy, titleLabel->getLayer());
    }
    for (int row = 0; row < 2; ++row)
    {
        // The row's collectibles come first, because whether all were found decides the state of
        // the level button.
        const bool allFound = _buildCollectibles(group, row, title, offset);
        _buildHiddenLevelButton(group, row, title, allFound, offset);
    }
}

// Picks the file name of a collectible's large picture. The webp is chosen if the file cache holds
// it under the content path, in HD or plain, or under the game's own texture path; otherwise the
// png name is returned without a check. The folder is left out, and handleEvent adds it.
std::string Screen_Collection::_fullImageOf(const std::string& lowerBase) const
{
    const std::string full = lowerBase + "_full";
    const Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    const std::string base = GameSettings::ContentBasePath + "/Dadez/Textures/" + full;
    if (files->fileExistsInFileMappedCache(base + "-HD.webp") || files->fileExistsInFileMappedCache(base + ".webp")
        || files->fileExistsInFileMappedCache("/Dadez/Textures/" + full + ".webp"))
        return full + ".webp";
    return full + ".png";
}

// Adds the buttons and labels for one row of a group and tells whether all its collectibles are
// unlocked. A row without any collectibles counts as complete.
bool Screen_Collection::_buildCollectibles(int, int row, const std::string& title, const Vector2& offset)
{
    bool allFound = true;
    // Label templates are 3900 to 3902 for row 0 and 3903 to 3905 for row 1; the matching button
    // templates are 2000 lower.
    int slot = 3900 + 3 * row;
    // The group title and the row are bound: titles come from the database and downloads.
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        kPlayerDatabase, "ID, Unlocked, HasViewed, HasFrame, BaseName", "CollectibleInfo",
        "GroupTitle = ? AND RowID = ?", std::string(), Orvel::SQLValues{Orvel::SQLValue(title), Orvel::SQLValue(row)});
    while (it.next())
    {
        const int id = it.getIntAtIndex(0);
        const bool unlocked = it.getIntAtIndex(1) != 0;
        const std::string base = it.getStringAtIndex(4);
        const std::string thumbnail = lowerCase(base) + ".webp";
        // Collectible 1 becomes button 2000, inside the range handleEvent treats as collectibles.
        // File names use the lower-case base, while the text keys keep the case stored in the
        // database.
        mButtonTable[id + 1999] = ButtonInfo{unlocked,
                                             it.getIntAtIndex(2) != 0,
                                             it.getIntAtIndex(3) != 0,
                                             thumbnail,
                                             _fullImageOf(lowerCase(base)),
                                             std::string(),
                                             "HEADER_" + base,
                                             "BODY_" + base};
        if (auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, slot - 2000))
        {
            Orvel::Widget_PushButton* button
                = ScreenSettings::copyAndFormatButton(model, id + 1999, offset, thumbnail, thumbnail);
            button->setVisible(true);
            // Both colours are set, so pressing the button does not reveal the picture.
            if (!unlocked)
                button->mColor = button->mHilightColor = kSilhouette;
            _addToShelf(button, model->getLayer());
        }
        if (!unlocked)
            allFound = false;
        // The label's id is 2000 above its button's, so collectible 1 has label 4000.
        if (auto* label = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, slot))
        {
            Orvel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(label, id + 3999, offset, "", "");
            copy->setVisible(true);
            _addToShelf(copy, label->getLayer());
        }
        // Advances even when a template is missing, so the remaining collectibles keep their own
        // places.
        ++slot;
    }
    return allFound;
}

// Adds the button of the level hidden behind one row. When the row is complete it unlocks the
// level in the database and shows the stars won; otherwise the button keeps the locked picture and
// has no number.
void Screen_Collection::_buildHiddenLevelButton(int group, int row, const std::string& title, bool allFound,
                                                const Vector2& offset)
{
    int rowId = -1;
    std::string levelFile;
    {
        Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
            kPlayerDatabase, "ID, LevelFile", "CollectionInfo", "GroupTitle = ? AND RowID = ?", std::string(),
            Orvel::SQLValues{Orvel::SQLValue(title), Orvel::SQLValue(row)});
        // A group without this row gets no level button.
        if (!it.next())
            return;
        rowId = it.getIntAtIndex(0);
        levelFile = it.getStringAtIndex(1);
    }
    auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, 2900 + row);
    const auto* lockedModel = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, 2900);
    const int key = rowId + 2999;
    // The locked picture is the default, and it stays if the row is incomplete, the level has no
    // record or the star template is missing.
    std::string texture = lockedModel != nullptr ? PackScreens::textureFileName(lockedModel->mTexture) : "";
    std::string highlight;
    {
        Orvel::DatabaseIterator level
            = Orvel::DatabaseIterator::select(kPlayerDatabase, "Unlocked, Stars", "LevelInfo", "Filename = ?",
                                              std::string(), Orvel::SQLValues{Orvel::SQLValue(levelFile)});
        if (level.next())
        {
            // Written once, on the first visit after the row is completed; later the level is
            // already unlocked and no update is made.
            if (level.getIntAtIndex(0) == 0 && allFound)
                Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "LevelInfo", "Unlocked=1", "Filename = ?",
                                                    Orvel::SQLValues{Orvel::SQLValue(levelFile)});
            if (allFound)
            {
                // Clamping keeps the id within the row's four star templates: 3100 to 3103 for row
                // 0, 3104 to 3107 for row 1. Two stars in row 1 pick 3106.
                const int stars = std::clamp(level.getIntAtIndex(1), 0, 3);
                if (const auto* source
                    = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, (row == 0 ? 3100 : 3104) + stars))
                {
                    texture = PackScreens::textureFileName(source->mTexture);
                    highlight = PackScreens::textureFileName(source->mHilightTexture);
                }
            }
        }
    }
    // Here unlocked means that the row is complete, not what the level's own record says, so a tap
    // on an incomplete row jiggles. The key is the row's ID plus 2999, which makes ID 1 button
    // 3000.
    mButtonTable[key] = ButtonInfo{allFound, false, false, texture, "", levelFile, "", ""};
    if (model == nullptr)
        return;
    Orvel::Widget_PushButton* button
        = ScreenSettings::copyAndFormatButton(model, key, offset, texture, highlight.empty() ? texture : highlight);
    button->setVisible(true);
    if (!allFound)
        button->mHilightColor = Orvel::Color(150, 150, 150, 255);
    // This language needs its text raised by 11% of the button's height; both offsets change
    // together so the text does not jump when pressed.
    if (Orvel::TextManager::mCurrentLanguage == static_cast<Orvel::Language>(9))
        button->mTextOffset = button->mTextHilightOffset = Vector2(0.0f, -0.11f * button->getBaseSize().y);
    // Levels are numbered through the whole shelf, two a group: row 1 of group 2 shows 2 * 2 + 1 +
    // 1 = 6.
    button->setText(allFound ? std::to_string(2 * group + 1 + row) : std::string());
    button->_resizeFont();
    _addToShelf(button, model->getLayer());
}

// Handles the fixed widgets first, then looks the id up in mButtonTable. The lock check comes
// before the id ranges, so locked collectibles and locked levels both just jiggle.
void Screen_Collection::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    // Covers the back button and the character too, so nothing on the shelf reacts until messageRx
    // clears the flag.
    if (mDialogueOpen)
        return;
    if (widgetId == kCharacterId)
    {
        if (mCharacter != nullptr)
            mCharacter->playTapAnimation();
        return;
    }
    if (widgetId == 0)
    {
        backKeyPressed();
        return;
    }
    if (widgetId == 9999)
    {
        GameSettings::mHiddenLevelPreviousScreen = SCREEN_COLLECTION;
        GameSettings::goPlayLevel("/Dadez/Levels/hot_dog", false, -1, false, false);
        return;
    }
    const auto entry = mButtonTable.find(widgetId);
    if (entry == mButtonTable.end())
        return;
    const ButtonInfo& info = entry->second;
    if (!info.unlocked)
    {
        _startJiggle(widgetId);
        return;
    }
    // The hidden levels' buttons; the file comes from the table entry made by
    // _buildHiddenLevelButton.
    if (widgetId >= 3000 && widgetId <= 3099)
    {
        GameSettings::mCurrentBonusFileName = info.levelFile;
        GameSettings::goPlayLevel(info.levelFile, false, -1, false, false);
        return;
    }
    if (widgetId < 2000 || widgetId > 2999)
        return;
    // Set before the dialogue is requested, so a second tap cannot open another one.
    mDialogueOpen = true;
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 1);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString(info.headerKey));
    dialogue.setValueForKey("Body", Orvel::TextManager::getString(info.bodyKey));
    dialogue.setValueForKey("Image", "/Dadez/Textures/" + info.fullImage);
    dialogue.setValueForKey("ImageFrame", info.framed);
    dialogue.setValueForKey("Layout", std::string("/Dadez/Data/SN_Dialogue_Collection.xml"));
    // Two collectibles also offer a level from their dialogue. They are recognised by thumbnail
    // name, which _buildCollectibles makes in lower case with a .webp ending, so these strings
    // must keep that form.
    if (info.texture == "col_croissant.webp")
        dialogue.setValueForKey("HasHiddenLevel", std::string("/Dadez/Levels/croissant"));
    else if (info.texture == "col_dadez_shorts.webp")
        dialogue.setValueForKey("HasHiddenLevel", std::string("/Dadez/Levels/tolvos_shorts"));
    ScreenSettings::goDialogue(dialogue);
    GameSettings::mHiddenLevelPreviousScreen = SCREEN_COLLECTION;
}

// Takes the one message that ends the dialogue and makes the shelf respond again; any other
// message is reported as not handled.
bool Screen_Collection::messageRx(const Orvel::Message& message)
{
    if (message.getID() != MID_NotifyDialogueAlternative)
        return false;
    mDialogueOpen = false;
    return true;
}

// Leaves once: the flag stops a repeated press from popping a second screen or starting another
// transition.
void Screen_Collection::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    GameSettings::currentLevelIsBonus = false;
    // With no screen beneath this one there is nothing to return to, so the chapter selection
    // opens instead.
    if (Orvel::ScreenManager::mScreenStack.size() == 1)
    {
        ScreenSettings::goChapterSelect(false, Orvel::PropertyList());
        return;
    }
    // The pop comes before the commit at the end, so the results screen can be woken in between,
    // ahead of the fade.
    Orvel::ScreenManager::popScreen(false);
    if (Orvel::GameScreen* results = Orvel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL))
    {
        results->pause(false);
        // The results screen stopped its own updates and its character's sounds when it sent the
        // player here: they resume, or its buttons never answer again.
        if (auto* portal = dynamic_cast<Screen_ResultsPortal*>(results))
            portal->resumeAfterCollection();
    }
    Orvel::PropertyList transition;
    transition.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    Orvel::ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE,
                                              DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

} // namespace Dadez
