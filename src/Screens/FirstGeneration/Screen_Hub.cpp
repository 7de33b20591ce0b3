/*
 * Shows a vertically scrolling list with one entry per selected row of the HubInfo table, from
 * which the player starts a storyline or opens a dialogue. Entering loads the layout; the load
 * callback then reads the rows, copies the layout's prototype widgets for each row and gathers
 * them in a scrolling group. Ids tie the parts together: a copy's id is its prototype's id plus
 * the row's ID, and a press is turned back into an entry by subtraction. mButtonInfo, filled while
 * entries are built, tells the press handling what an entry leads to. Dialogue answers and
 * platform replies return through messageRx.
 */
#include "Screens/FirstGeneration/Screen_Hub.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/HubRows.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Screens/FirstGeneration/ReadOnlyQuery.h"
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

// Each action is paired with the first id of the widgets that trigger it. handleEvent subtracts
// that id from the pressed one to find the entry.
const std::map<Screen_Hub::HubAction, Screen_Hub::WidgetNameHub> Screen_Hub::HUB_ACTION_TO_WIDGET_REF_MAP = {
    {HA_START_PICTURE, WNH_PICTURE},
    {HA_START_TEXT, WNH_TEXT_BUTTON},
    {HA_WHATS_NEW, WNH_WHATS_NEW},
};

namespace
{

constexpr int kPlayerDatabase = DadezConstants::PLAYER_DATABASE_KEY;
// The ID of the row whose press, given a storyline of -1, sends MID_RequestZuzozEverInstalled
// instead of starting a storyline.
constexpr int kDemoEntry = 80;

// These single widgets have ids below 999, which keeps them out of the sweeps over 999 to 2500.
// Otherwise the list would be added to itself.
enum : int
{
    W_Back = 50,
    W_Debug = 70,
    W_List = 100,
    W_Scroll = 101,
    W_ListEnd = 102,
};

// The size on screen: the base size times the world scale, so scaling of parent widgets counts
// too.
Vector2 shownSize(const Orvel::Widget* widget)
{
    const Vector2 scale = widget->getWorldScale2D();
    return Vector2(widget->getBaseSize().x * scale.x, widget->getBaseSize().y * scale.y);
}

void sendNavigation(const std::string& button, const std::string& from)
{
    Orvel::PropertyList event;
    event.setValueForKey("button_pressed", button);
    event.setValueForKey("from_location", from);
    PackScreens::sendAnalytics("navigation_action", event);
}

// The EventValue of a PlayerData row, when the row exists.
bool playerValue(const std::string& name, int& value)
{
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(kPlayerDatabase, "EventValue", "PlayerData", "EventName = ?", std::string(),
                               Orvel::SQLValues{Orvel::SQLValue(name)});
    // Without a row the caller's value stays untouched, so callers must look at the result before
    // using it.
    if (!it.next())
        return false;
    value = it.getIntAtIndex(0);
    return true;
}

void setPlayerValue(const std::string& name, int value)
{
    // The values are bound in the order of the question marks: the new value first, then the name.
    Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "PlayerData", "EventValue = ?", "EventName = ?",
                                        Orvel::SQLValues{Orvel::SQLValue(value), Orvel::SQLValue(name)});
}

// An item count from a row's query: -1 without a query, on refusal or without a row.
int itemCount(const std::string& sql)
{
    if (sql.empty())
        return -1;
    const std::optional<std::string> value = ReadOnlyQuery::firstValue(kPlayerDatabase, sql);
    if (!value)
        return -1;
    int count = -1;
    // Only a leading integer is read: "12 left" gives 12, while an empty text or one starting with
    // a letter gives -1.
    return std::sscanf(value->c_str(), "%d", &count) == 1 ? count : -1;
}

} // namespace

// One row of HubInfo, held in memory between reading the table and building its entry.
struct Screen_Hub::Row
{
    int id = 0;
    int storyline = 1000;
    std::string titleTexture, mainTexture, frameTexture;
    Orvel::Color textColor;
    std::string line1, line2, starCharacter, itemCharacter;
    std::string starSql1, starSql2, itemSql1, itemSql2;
    std::string textButton, alertText;
};

Screen_Hub::Screen_Hub()
    : QelmScreen(SCREEN_HUB)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_Hub::~Screen_Hub() = default;

void Screen_Hub::loadPropertyList(const Orvel::PropertyList& properties)
{
    // Only the presence of the key counts; its value is not looked at.
    if (properties.keyExists("ReloadFonts"))
        GameSettings::reloadGameFonts();
}

void Screen_Hub::enter()
{
    _buildUI();
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    // Music changes only when a group other than 0 is current, so coming back while group 0 plays
    // does not start it again.
    if (sound != nullptr && sound->getCurrentMusicGroup() != 0 && GameSettings::musicOn)
        sound->playMusicFromGroup(0, false);
    // No level pack is selected while the hub is shown, so the choice left by an earlier screen is
    // dropped.
    GameSettings::currentLevelPackIndex = -1;
    GameSettings::currentLevelPackName.clear();
}

void Screen_Hub::_buildUI()
{
    // Everything that needs the widgets waits for the callback, which also receives the result of
    // the load.
    Orvel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr,
                                        Orvel::CreateMemberCallbackPtr(*this, &Screen_Hub::_finishedLoadingWidgets));
}

// While the main storyline, 1000, has no stars, the other storylines are locked. Negative values
// stand for entries without a storyline and are never locked. With 0 stars 1002 is locked but 1000
// and -1 are open; with 1 star nothing is.
bool Screen_Hub::_locked(int storyline) const
{
    return mMainStars == 0 && storyline != 1000 && storyline >= 0;
}

void Screen_Hub::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
        return;
    }
    // This has to be set before entries are built, because _locked reads it for each of them.
    mMainStars = GameSettings::getStarCount(1000);
    if (Orvel::Widget* debug = mWidgetMgr->getWidget(W_Debug))
        debug->setVisible(false);
    const Orvel::Widget* title = mWidgetMgr->getWidget(1900);
    const Orvel::Widget* text = mWidgetMgr->getWidget(2000);
    Vector2 step(0.0f, 0.0f);
    if (title != nullptr && text != nullptr)
    {
        // The distance between the centres of title and text button, plus half the height of each,
        // is the height of one entry, and 5 percent is added as a gap. A title 40 high at y 100
        // and a button 60 high at y 300 give 1.05 * (50 + 200) = 262.5.
        const float d = text->getWorldPosition2D().y - title->getWorldPosition2D().y;
        step.y = 1.05f * ((shownSize(text).y + shownSize(title).y) / 2.0f + d);
    }
    // All rows are collected first, and the inner block ends the iterator before the entries are
    // built, since building runs further queries on the same database.
    std::vector<Row> rows;
    {
        // The order of the columns fixes the indices used below, so a column inserted in the
        // middle shifts all that follow.
        Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(kPlayerDatabase,
                                   "ID, Storyline, TitleTexture, MainTexture, FrameTexture, TextColor, TextLine1, "
                                   "TextLine2, StarCharacter, ItemCharacter, StarSQL1, StarSQL2, ItemSQL1, ItemSQL2, "
                                   "TextButton, AlertText",
                                   "HubInfo", HubRows::kHubEntries);
        while (it.next())
        {
            Row row;
            row.id = it.getIntAtIndex(0);
            row.storyline = it.getIntAtIndex(1);
            row.titleTexture = it.getStringAtIndex(2);
            row.mainTexture = it.getStringAtIndex(3);
            row.frameTexture = it.getStringAtIndex(4);
            row.textColor = it.getColorAtIndex(5);
            row.line1 = it.getStringAtIndex(6);
            row.line2 = it.getStringAtIndex(7);
            row.starCharacter = it.getStringAtIndex(8);
            row.itemCharacter = it.getStringAtIndex(9);
            row.starSql1 = it.getStringAtIndex(10);
            row.starSql2 = it.getStringAtIndex(11);
            row.itemSql1 = it.getStringAtIndex(12);
            row.itemSql2 = it.getStringAtIndex(13);
            row.textButton = it.getStringAtIndex(14);
            row.alertText = it.getStringAtIndex(15);
            rows.push_back(std::move(row));
        }
    }
    // An entry's place follows the order in which the rows were read, not their IDs, so gaps
    // between IDs leave no gaps in the list.
    for (size_t n = 0; n < rows.size(); ++n)
        _buildEntry(rows[n], static_cast<int>(n), step, mMainStars);
    // The prototypes have served as models and are hidden, but they stay available because their
    // positions are still read below.
    for (const int id : {1900, 1000, 1800, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 2000, 2300, 2400})
        if (Orvel::Widget* prototype = mWidgetMgr->getWidget(id))
            prototype->setVisible(false);

    auto* list = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, W_List);
    Orvel::Widget* end = mWidgetMgr->getWidget(W_ListEnd);
    if (list == nullptr || end == nullptr)
        return;
    const Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    float bottom = 0.0f;
    // The id range covers prototypes and copies alike. The lowest lower edge among them becomes
    // the bottom of the list, with y growing downwards.
    for (int id = 999; id <= 2500; ++id)
        if (const Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            bottom = std::max(bottom, widget->getWorldPosition2D().y + shownSize(widget).y / 2.0f);
    // Half the height between the picture and the end widget is added as room below the last
    // entry: a picture at y 300 and an end at y 100 add 100.
    if (const Orvel::Widget* picture = mWidgetMgr->getWidget(1000))
        bottom += (picture->getLocalPosition2D().y - end->getLocalPosition2D().y) / 2.0f;
    const float top = end->getWorldPosition2D().y;
    // The list is centred between its edges: a top of 100 and a bottom of 1300 give a centre of
    // 700 and a height of 1200.
    list->setLocalPosition2D(Vector2(screen.x / 2.0f, (top + bottom) / 2.0f));
    list->setBaseSize(Vector2(list->getBaseSize().x, bottom - top));
    for (int id = 999; id <= 2500; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            list->addWidget(widget);
    list->addWidget(end);
    auto* scroll = new Orvel::Widget_ScrollableGroup(W_Scroll, screen * 0.5f, screen);
    scroll->setGroup(list);
    // The mask lets the list move vertically only.
    scroll->setDirectionMask(Vector2(0.0f, 1.0f));
    scroll->snapTo(Vector2(0.5f, -1.0f));
    mWidgetMgr->addWidget(scroll, 0);
    // Coming back from a storyline other than the main one, the list goes to that storyline's
    // entry instead of the default position. For entry 12 that is its picture, widget 1012.
    if (GameSettings::currentStoryline != 1000)
        for (const auto& [id, info] : mButtonInfo)
            if (info.storyline == GameSettings::currentStoryline)
            {
                scroll->snapTo(1000 + id);
                break;
            }
    // With one or two entries scrolling is turned off; scrollingEnabled reports this state.
    if (mButtonInfo.size() < 3)
        scroll->setEnabled(false);
}

// Builds the widgets of one row by copying prototypes, moved down by n steps. The prototypes are
// mostly 100 ids apart, so a row's ID has to stay between 1 and 99: an ID of 0 would give a copy
// its prototype's own id, and 100 would turn a copy of 1000 into 1100, the next prototype.
void Screen_Hub::_buildEntry(const Row& row, int n, const Vector2& step, int)
{
    const int i = row.id;
    const Vector2 offset = step * static_cast<float>(n);
    // The entry is recorded under the row's ID, not its place in the list, because the ID is what
    // a press yields.
    mButtonInfo[i] = ButtonInfo{row.storyline, row.alertText};
    const bool locked = _locked(row.storyline);
    // Copies a label prototype for this row and hands the copy to the widget manager. The result
    // is null when no copy could be made, so later uses have to check it.
    auto label = [&](int prototype, const std::string& text, const std::string& texture,
                     int layer) -> Orvel::Widget_Label* {
        auto* model = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, prototype);
        Orvel::Widget_Label* copy = ScreenSettings::copyAndFormatLabel(model, prototype + i, offset, text, texture);
        if (copy == nullptr)
            return nullptr;
        copy->setLayer(layer);
        mWidgetMgr->addWidget(copy, layer);
        return copy;
    };
    auto button = [&](int prototype, const std::string& texture, int layer) -> Orvel::Widget_PushButton* {
        auto* model = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, prototype);
        Orvel::Widget_PushButton* copy = ScreenSettings::copyAndFormatButton(model, prototype + i, offset, texture,
                                                                             texture);
        if (copy == nullptr)
            return nullptr;
        copy->setLayer(layer);
        mWidgetMgr->addWidget(copy, layer);
        return copy;
    };

    if (!row.titleTexture.empty())
        if (Orvel::Widget_Label* titlePicture = label(1900, std::string(), row.titleTexture, 5))
        {
            const Orvel::SharedPtr<Orvel::Texture> picture = titlePicture->getTexture(0);
            const Vector2 shown = shownSize(titlePicture);
            if (picture && picture->height_ > 0 && shown.x > 0.0f)
            {
                Vector2 scale = titlePicture->getLocalScale2D();
                // Corrects the width so that the title keeps its picture's proportions, leaving
                // the height alone. A 400 by 100 picture shown at 200 by 100 gets the factor 4 *
                // 0.5 = 2 and is shown 400 wide. The tests above keep both divisions away from
                // zero.
                scale.x *= (static_cast<float>(picture->width_) / static_cast<float>(picture->height_))
                    * (shown.y / shown.x);
                titlePicture->setLocalScale2D(scale);
            }
        }
    button(1000, row.mainTexture, 5);
    label(1800, std::string(), row.frameTexture, 5);
    label(1100, std::string(), std::string(), 5);

    // A count of -1 means there is none; the queries run only when the row has an item character
    // to show.
    int a = -1;
    int b = -1;
    std::string itemCharacter = row.itemCharacter;
    if (!itemCharacter.empty())
    {
        a = itemCount(row.itemSql1);
        b = itemCount(row.itemSql2);
    }
    // For this storyline three is taken off both counts, so 5 of 23 is shown as 2/20, and a first
    // count of 3 or less shows no item counter at all.
    if (row.storyline == 1002)
    {
        a -= 3;
        b -= 3;
    }
    // Clearing the character is what suppresses the counter and its mark further down.
    if (a < 1)
        itemCharacter.clear();

    // Null is passed through, so the call can be wrapped directly around label().
    auto colored = [&](Orvel::Widget_Label* l) {
        if (l != nullptr)
            l->mTextColor = row.textColor;
        return l;
    };
    Orvel::Widget_Label* line1
        = row.line1.empty() ? nullptr : colored(label(1200, Orvel::TextManager::getString(row.line1), std::string(), 5));
    Orvel::Widget_Label* line2
        = row.line2.empty() ? nullptr : colored(label(1300, Orvel::TextManager::getString(row.line2), std::string(), 5));
    Orvel::Widget_Label* stars = nullptr;
    Orvel::Widget_Label* items = nullptr;
    Orvel::Widget_Label* starMark = nullptr;
    Orvel::Widget_Label* itemMark = nullptr;
    if (!row.starCharacter.empty())
    {
        std::string text;
        // Each half of the counter comes from the row's own query if it has one, otherwise from
        // the game's star counts for the storyline. A query that yields nothing leaves its half
        // blank.
        if (row.starSql1.empty())
            text = std::to_string(GameSettings::getStarCount(row.storyline));
        else
            text = ReadOnlyQuery::firstValue(kPlayerDatabase, row.starSql1).value_or(std::string());
        text += "/";
        if (row.starSql2.empty())
            text += std::to_string(GameSettings::getTotalStarCount(row.storyline));
        else
            text += ReadOnlyQuery::firstValue(kPlayerDatabase, row.starSql2).value_or(std::string());
        stars = colored(label(1400, text, std::string(), 5));
        starMark = label(1500, row.starCharacter, std::string(), 5);
    }
    if (!itemCharacter.empty())
    {
        items = colored(label(1600, std::to_string(a) + "/" + std::to_string(b), std::string(), 5));
        itemMark = label(1700, itemCharacter, std::string(), 5);
    }

    // The second line takes the room the missing pieces leave.
    const Orvel::Widget* p1200 = mWidgetMgr->getWidget(1200);
    const Orvel::Widget* p1300 = mWidgetMgr->getWidget(1300);
    const Orvel::Widget* p1400 = mWidgetMgr->getWidget(1400);
    const Orvel::Widget* p1600 = mWidgetMgr->getWidget(1600);
    if (line2 != nullptr && p1200 != nullptr && p1300 != nullptr && p1400 != nullptr && p1600 != nullptr)
    {
        const bool anyCounter = stars != nullptr || items != nullptr;
        Vector2 scale = line2->getLocalScale2D();
        // The amounts are added to the vertical scale, not multiplied: 1.0 becomes 2.5 when the
        // second line stands alone, and 1.675 when just the first line or just the counters are
        // missing. With both present the line stays as copied.
        if (line1 == nullptr && !anyCounter)
            line2->setLocalScale2D(Vector2(scale.x, scale.y + 1.5f));
        else if (line1 == nullptr)
        {
            // Without a first line, the second moves halfway towards the free place: with the
            // prototypes at y 100 and 140 it moves up by 20.
            line2->applyPositionOffset2D((p1200->getLocalPosition2D() - p1300->getLocalPosition2D()) * 0.5f);
            line2->setLocalScale2D(Vector2(scale.x, scale.y + 0.675f));
        }
        else if (!anyCounter)
        {
            // Without counters, the line moves by the distance from the middle of the second line
            // and star counter to the item counter: prototypes at y 140, 180 and 200 give 200 -
            // 160 = 40.
            const float mean = (p1300->getLocalPosition2D().y + p1400->getLocalPosition2D().y) / 2.0f;
            line2->applyPositionOffset2D(Vector2(0.0f, p1600->getLocalPosition2D().y - mean));
            line2->setLocalScale2D(Vector2(scale.x, scale.y + 0.675f));
        }
    }
    Orvel::PropertyList count;
    // The storyline's level count is offered to both texts under the key "d".
    count.setValueForKey("d", std::to_string(GameSettings::getTotalLevelCount(row.storyline, false)));
    // Two passes give both lines one text size. The first fills in the count, wraps each text and
    // notes the smaller scale, with -1 meaning none yet; the second applies it. Scales of 0.8 and
    // 0.6 both end as 0.6.
    float smallest = -1.0f;
    for (Orvel::Widget_Label* l : {line1, line2})
        if (l != nullptr)
        {
            // The count has to be in place before wrapping, since it changes the length of the
            // text.
            l->setText(Orvel::StringHelper::formatString(l->getText(), count));
            ScreenSettings::wrapTextInLabel(l, 1.0f);
            smallest = smallest < 0.0f ? l->mTextScale : std::min(smallest, l->mTextScale);
        }
    for (Orvel::Widget_Label* l : {line1, line2})
        if (l != nullptr && smallest > 0.0f)
        {
            l->mTextScale = smallest;
            // The text's corner is set again because the scale has just changed.
            l->_setTextTopLeft();
        }
    // A lone counter, of stars or items, is centred between the two counter places. The prototypes
    // are not moved down, so the entry's offset is added: places at (100, 200) and (300, 200) with
    // an offset of (0, 500) give (200, 700). The mark gets the same shift and keeps its distance
    // to the counter.
    if ((stars == nullptr) != (items == nullptr) && p1400 != nullptr && p1600 != nullptr)
    {
        const Vector2 middle = (p1400->getLocalPosition2D() + p1600->getLocalPosition2D()) * 0.5f + offset;
        Orvel::Widget_Label* counter = stars != nullptr ? stars : items;
        Orvel::Widget_Label* mark = stars != nullptr ? starMark : itemMark;
        const Vector2 shift = middle - counter->getLocalPosition2D();
        counter->applyPositionOffset2D(shift);
        if (mark != nullptr)
            mark->applyPositionOffset2D(shift);
    }
    if (stars != nullptr && items != nullptr)
    {
        // Two counters side by side take the smaller of their scales, so that they match.
        const float scale = std::min(stars->mTextScale, items->mTextScale);
        for (Orvel::Widget_Label* l : {stars, items})
        {
            l->mTextScale = scale;
            l->_setTextTopLeft();
        }
    }
    if (Orvel::Widget_PushButton* start = button(2000, std::string(), 1))
    {
        if (!row.textButton.empty())
        {
            start->setText(Orvel::TextManager::getString(row.textButton));
            start->_resizeFont();
        }
        // Only the text button is disabled for a locked entry. The picture button is not, which is
        // why _start checks the lock again.
        start->setEnabled(!locked);
    }
    // A 2300 copy exists only for a row with an alert text, and a 2400 copy only for a locked row.
    if (!row.alertText.empty())
        button(2300, std::string(), 1);
    if (locked)
        label(2400, std::string(), std::string(), 1);
    // The row is recognised by its button text. _start opens the gift dialogue for it only if its
    // storyline is -1 as well.
    if (row.textButton == "GIFT")
        mGiftItemID = i;
}

// Also false while the list has not been built yet.
bool Screen_Hub::scrollingEnabled() const
{
    const Orvel::Widget* scroll = mWidgetMgr->getWidget(W_Scroll);
    return scroll != nullptr && scroll->isEnabled();
}

void Screen_Hub::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    // The connection status is asked for once, on the first update. The reply comes to messageRx
    // and may bring up the rating prompt.
    if (!mConnectionRequested)
    {
        sendPlatformMessage(MID_RequestConnectionStatus);
        mConnectionRequested = true;
    }
}

void Screen_Hub::draw(int layer)
{
    if (layer == 0)
        return;
    applyScreenProjection();
    // Each range of layers is flushed before the next one starts, so higher ranges are drawn over
    // lower ones however a batch sorts its own sprites.
    const int ranges[3][2] = {{-1, 5}, {6, 15}, {16, -1}};
    for (const auto& range : ranges)
    {
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, range[0], range[1]);
        mSpriteBatch.flush();
    }
}

void Screen_Hub::backKeyPressed()
{
    // A second press while the screen is already leaving is ignored, so the main menu is not
    // requested twice.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    ScreenSettings::goMainMenu(false);
}

void Screen_Hub::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == W_Debug)
    {
        ScreenSettings::goDebugMenu(false);
        return;
    }
    if (widgetId == W_Back)
    {
        backKeyPressed();
        return;
    }
    std::printf("Press value: %i\n", widgetId - 2000);
    // Each action's first id is tried in turn until the difference is a known entry. With a first
    // id of 2000, widget 2012 gives entry 12; with 1000 it would give 1012, which is no entry. A
    // press that fits none is ignored.
    for (const auto& [action, first] : HUB_ACTION_TO_WIDGET_REF_MAP)
    {
        const int entry = widgetId - first;
        // count() is used because operator[] would add an empty entry for every difference tried.
        if (mButtonInfo.count(entry) == 0)
            continue;
        if (action == HA_WHATS_NEW)
            _showWhatsNew(entry);
        else
            _start(entry);
        return;
    }
}

// Expects an entry known to mButtonInfo, which handleEvent has checked. Storyline entries go on to
// the next screen; entries with storyline -1 send a request, open a dialogue or do nothing,
// depending on their ID.
void Screen_Hub::_start(int entryId)
{
    const int storyline = mButtonInfo[entryId].storyline;
    if (storyline == -1)
    {
        if (entryId == kDemoEntry)
            sendPlatformMessage(MID_RequestZuzozEverInstalled);
        else if (entryId == mGiftItemID)
        {
            Orvel::PropertyList dialogue;
            // messageRx recognises the answer to the gift dialogue by this ID, so the two must
            // stay the same.
            dialogue.setValueForKey("ID", 5);
            dialogue.setValueForKey("DialogueType", 2);
            dialogue.setValueForKey("Header", Orvel::TextManager::getString("GIFT_APP"));
            dialogue.setValueForKey("Body", Orvel::TextManager::getString("GIFT_BODY"));
            ScreenSettings::goDialogue(dialogue);
        }
        return;
    }
    if (_locked(storyline))
        return;
    // Starting an entry uses up its alert, in the table and in memory, so no alert button is built
    // for it the next time the list is made.
    Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "HubInfo", "AlertText = ''", "ID = ?",
                                        Orvel::SQLValues{Orvel::SQLValue(entryId)});
    mButtonInfo[entryId].alertText.clear();
    GameSettings::currentStoryline = storyline;
    if (storyline != 1000)
        GameSettings::changeStoryline = true;
    // The album is that of LP_LEMONS whichever entry was pressed; without a row for that pack no
    // photos are requested.
    Orvel::DatabaseIterator album = Orvel::DatabaseIterator::select(kPlayerDatabase, "FB_AlbumName", "LevelPackInfo", "PackName = ?", std::string(),
                                  Orvel::SQLValues{Orvel::SQLValue(std::string("LP_LEMONS"))});
    if (album.next())
    {
        GameSettings::currentLevelPackFacebookName = album.getStringAtIndex(0);
        Orvel::PropertyList photos;
        photos.setValueForKey("LevelPackID", GameSettings::currentLevelPackFacebookName);
        sendPlatformMessage(MID_RequestFacebookPackPhotos, photos);
    }
    _nextScreen();
}

// Shows an entry's alert text in a dialogue and makes the main storyline current. The accepted and
// declined cases in messageRx do not claim ID 15, so they return false for it.
void Screen_Hub::_showWhatsNew(int entryId)
{
    sendNavigation("whats_new_alert_id", "screen_hub");
    GameSettings::currentStoryline = 1000;
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("ID", 15);
    dialogue.setValueForKey("DialogueType", 0);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString("WHATS_NEW"));
    dialogue.setValueForKey("Body", Orvel::TextManager::getString(mButtonInfo[entryId].alertText));
    ScreenSettings::goDialogue(dialogue);
}

// A player without a star in the main storyline goes straight to index 0 of LP_LEMONS; everyone
// else, and every other storyline, gets the chapter selection.
void Screen_Hub::_nextScreen()
{
    if (GameSettings::currentStoryline != 1000 || GameSettings::getStarCount(1000) >= 1)
    {
        ScreenSettings::goChapterSelect(true, Orvel::PropertyList());
        return;
    }
    bool wentToLevelList = false;
    GameSettings::goPlayPack("LP_LEMONS", 0, wentToLevelList);
}

// Opens the rating dialogue when the player is still eligible and has finished more levels than
// the stored threshold. Finishes are summed over all levels, so repeats count. With a threshold of
// 10, a sum of 10 stays quiet and 11 asks.
void Screen_Hub::_ratePrompt()
{
    int eligible = 0;
    if (!playerValue("RateMePromptEligible", eligible) || eligible == 0)
        return;
    const int finished = Orvel::DatabaseManager::sumColAsInt(kPlayerDatabase, "TimesFinished", "LevelInfo", "1");
    int threshold = 0;
    if (!playerValue("RateMePromptNumToPrompt", threshold) || threshold >= finished)
        return;
    // The threshold moves up before the dialogue opens, so even an unanswered prompt does not
    // return until enough further finishes have been added.
    setPlayerValue("RateMePromptNumToPrompt", finished + DadezConstants::CompletionRatePromptIncrement);
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("ID", 4);
    dialogue.setValueForKey("DialogueType", 3);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString("RATE_TITLE"));
    dialogue.setValueForKey("Body", Orvel::TextManager::getString("RATE_PROMPT"));
    ScreenSettings::goDialogue(dialogue);
}

// Returns true for the messages it has dealt with. Dialogue answers are told apart by the ID given
// when the dialogue was opened: 4 for the rating, 5 for the gift. A message without an ID counts
// as -1 and matches neither.
bool Screen_Hub::messageRx(const Orvel::Message& message)
{
    const int id = PackScreens::intOf(message, "ID", -1);
    switch (message.getID())
    {
    case MID_NotifyDialogueAccepted:
        if (id == 4)
        {
            sendNavigation("rate_prompt_yes", "screen_main_menu");
            // Accepting and declining both end the eligibility, so the question is not asked again
            // after either answer.
            setPlayerValue("RateMePromptEligible", 0);
            Orvel::PropertyList url;
            url.setValueForKey("URLName", 3);
            sendPlatformMessage(MID_RequestOpenURL, url);
            return true;
        }
        if (id == 5)
        {
            sendNavigation("gift_app_yes", "screen_hub");
            Orvel::PropertyList url;
            url.setValueForKey("URLName", 2);
            sendPlatformMessage(MID_RequestOpenURL, url);
            return true;
        }
        return false;
    case MID_NotifyDialogueDeclined:
        if (id == 4)
        {
            sendNavigation("rate_prompt_no", "screen_main_menu");
            setPlayerValue("RateMePromptEligible", 0);
            return true;
        }
        if (id == 5)
        {
            sendNavigation("gift_app_no", "screen_hub");
            return true;
        }
        return false;
    case MID_NotifyDialogueAlternative:
        return message.keyExists("ID");
    case MID_NotifyConnectionStatus:
        // The rating prompt is considered only when the platform reports a connection.
        if (PackScreens::intOf(message, "IsConnected", 0) != 0)
            _ratePrompt();
        return true;
    case MID_NotifyZuzozEverInstalled:
        // The whole screen stack, this screen included, is cleared before the reply decides what
        // replaces it: the game transition if "exists" is 1, otherwise SCREEN_ZUZOZ_EVER behind a
        // fade.
        Orvel::ScreenManager::popAllScreens();
        if (PackScreens::intOf(message, "exists", 0) == 1)
        {
            Orvel::PropertyList properties;
            properties.setValueForKey("UnloadCharacters", 1);
            Orvel::ScreenManager::pushScreen(SCREEN_GAME_TRANSITION, properties);
            Orvel::ScreenManager::commitScreenChanges();
        }
        else
        {
            Orvel::ScreenManager::pushScreen(SCREEN_ZUZOZ_EVER);
            Orvel::PropertyList fade;
            fade.setValueForKey("pauseLength", DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
            Orvel::ScreenManager::commitScreenChanges(1, DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, fade);
        }
        return true;
    default:
        return false;
    }
}

} // namespace Dadez
