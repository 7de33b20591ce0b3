/*
 * Builds a sideways paged chooser with one group of widgets per level pack and follows the scroll
 * camera through it. Entering creates the camera and loads the layout; its callback reads the
 * packs from the player database, copies the layout's template widgets for them and hands the
 * groups to the scroll camera. A widget's id is the pack's ID plus an offset for its kind, and
 * this arithmetic links cards, counters, title bars and shadows in the later code. Each frame
 * moves widgets and camera first, then derives card scale, counter position and current page from
 * them. A tap on the current page's pack stores the choice in GameSettings and opens the level
 * select, for some packs after a connection check.
 */
#include "Screens/Packs/Screen_WorldSelect_v2.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableCamera.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::Vector2;
using PackScreens::kLogTag;

// This offset and the next are shares of the screen size: on a 640 by 960 screen a pressed card
// moves by 7.68 and 13.44.
const Vector2 Screen_WorldSelect_v2::TITLECARD_PRESSED_OFFSET(0.012f, 0.014f);
const Vector2 Screen_WorldSelect_v2::STAR_COUNTER_SLIDE_AMOUNT(-0.1f, 0.17f);
// A share of the card's drawn size, not of the screen, so the title bar keeps its place on the
// card while the card grows and shrinks.
const Vector2 Screen_WorldSelect_v2::TITLE_BAR_UNLOCKED_OFFSET(-0.017f, 0.44f);

namespace
{

constexpr int kPlayerDatabase = DadezConstants::PLAYER_DATABASE_KEY;
using PackScreens::kPi;

Vector2 screenSize()
{
    return Orvel::ScreenCoord::sScreenSize;
}

// Multiplies component by component, which turns an offset given in shares into units of the size
// passed with it.
Vector2 scaled(const Vector2& a, const Vector2& b)
{
    return Vector2(a.x * b.x, a.y * b.y);
}

} // namespace

Screen_WorldSelect_v2::Screen_WorldSelect_v2()
    : QelmScreen(SCREEN_WORLD_SELECT_V2)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_WorldSelect_v2::~Screen_WorldSelect_v2() = default;

// Both keys are optional, and a missing one leaves its member as it was. The values are read while
// the cards are built, so they have to arrive before the layout has loaded.
void Screen_WorldSelect_v2::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* storyline = properties.getValueForKey("StorylineToDisplay"))
        mStorylineToDisplay = storyline->asInt();
    if (const Orvel::Property* pack = properties.getValueForKey("EpisodeToDisplay"))
        mPackToDisplay = pack->asString();
}

// Looks up where a pack's counter rests when its card is centred. It returns false and leaves home
// untouched for an ID outside the table or a pack whose counter was never placed.
bool Screen_WorldSelect_v2::starCounterHome(int packId, Vector2& home) const
{
    const int index = packId - kFirstHomeId;
    if (index < 0 || index >= kHomeCount || !mHasStarCounterHome[static_cast<size_t>(index)])
        return false;
    home = mStarCounterHomes[static_cast<size_t>(index)];
    return true;
}

// ---- Building ---------------------------------------------------------------------------------

void Screen_WorldSelect_v2::enter()
{
    // Made before the layout is loaded, because the load callback passes this camera to the scroll
    // camera as a plain pointer. The screen keeps the ownership.
    mCamera = std::make_unique<Orvel::Camera>(screenSize() * 0.5f, screenSize());
    // Cleared here so that a level chosen from this screen is not treated as one of these kinds;
    // _choosePack also passes the bonus flag on to the analytics name.
    GameSettings::currentLevelIsLOTW = false;
    GameSettings::currentLevelIsBonus = false;
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_WorldSelect_v2::_finishedLoadingWidgets));
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    // Starts the three groups that _playMusicForCurrentScreen chooses between, so that a change of
    // page only has to switch the theme.
    for (const unsigned group : {0u, 1u, 7u})
        sounds->playHubMusicFromGroup(group, 2.0f, false);
    _playMusicForCurrentScreen();
    // With music off the groups are started all the same but silenced, and update then leaves the
    // theme alone.
    if (!GameSettings::musicOn)
        sounds->setMusicVolume(0.0f);
    _initializeCloudSpeeds();
}

// Reads the packs that get a card. The order of the rows becomes the order of the pages.
std::vector<Screen_WorldSelect_v2::PackRow> Screen_WorldSelect_v2::_readPacks() const
{
    const bool tablet = Orvel::PlatformManager::getInstancePtr()->mDeviceType == Orvel::PlatformManager::DT_TABLET;
    // Hidden packs and negative IDs are left out, and packs marked for tablets only are read on
    // tablets alone.
    std::string condition = "Hidden = 0 AND ID >= 0";
    if (!tablet)
        condition += " AND iPadOnly = 0";
    std::vector<PackRow> rows;
    // Databases made before downloadable packs have no IAP_item_id column: every pack is then built in.
    const std::string item = PackScreens::columnExists("LevelPackInfo", "IAP_item_id") ? "IAP_item_id" : "''";
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        kPlayerDatabase, "ID, Storyline, PackName, " + item + ", SubtitleText, MainTexture, TitleText", "LevelPackInfo",
        condition);
    while (it.next())
    {
        PackRow row;
        // The indexes follow the column list of the select. Where the item column is missing, an
        // empty literal takes its place in that list, so the later indexes still match.
        row.id = it.getIntAtIndex(0);
        row.storyline = it.getIntAtIndex(1);
        row.packName = it.getStringAtIndex(2);
        row.contentItem = it.getStringAtIndex(3);
        row.subtitle = it.getStringAtIndex(4);
        row.mainTexture = it.getStringAtIndex(5);
        row.title = it.getStringAtIndex(6);
        rows.push_back(row);
    }
    return rows;
}

std::string Screen_WorldSelect_v2::_cardTitleOf(const PackRow& row)
{
    // A text id the table lacks comes back as the id with a marker: such an id names nothing shown.
    const auto textOf = [](const std::string& id)
    {
        if (id.empty())
            return std::string();
        const std::string text = Orvel::TextManager::getString(id);
        return text.find(id + "*") == 0 ? std::string() : text;
    };
    const std::string title = textOf(row.title);
    // An empty result means that neither text can be shown, and _buildCard then makes no title
    // bar.
    return title.empty() ? textOf(row.subtitle) : title;
}

// Finds the pack's position, by ascending ID, among the level packs of the same storyline and
// content item. With IDs 3, 5 and 9 in such a set, the pack with ID 9 gets 2. Hidden packs count
// here although _readPacks drops them, so this number can differ from the page. A name that is not
// found gives the number of rows.
int Screen_WorldSelect_v2::_packIndexOf(const PackRow& row) const
{
    const bool withItem = PackScreens::columnExists("LevelPackInfo", "IAP_item_id");
    Orvel::SQLValues values{Orvel::SQLValue(row.storyline)};
    // The bound values have to match the question marks in the condition below, so the item is
    // added to both under the same test.
    if (withItem)
        values.push_back(Orvel::SQLValue(row.contentItem));
    Orvel::DatabaseIterator it = Orvel::DatabaseIterator::select(
        kPlayerDatabase, "PackName", "LevelPackInfo",
        std::string("Storyline = ? AND IsLevelPack = 1 AND ID >= 0") + (withItem ? " AND IAP_item_id = ?" : ""),
        "ID ASC", values);
    int index = 0;
    while (it.next())
    {
        if (it.getStringAtIndex(0) == row.packName)
            return index;
        ++index;
    }
    return index;
}

// Gives the number of the content group a pack belongs to. Packs without a content item, or with
// storyline -1, are in group 0; the others take the position of their item among the storyline's
// rows in IAPInfo.
int Screen_WorldSelect_v2::_contentGroupIndexOf(const PackRow& row) const
{
    if (row.contentItem.empty() || row.storyline == -1)
        return 0;
    // Storyline 1000 starts counting at 1, which keeps 0 for its packs without an item: the item
    // in its second row gets 2, while in another storyline it would get 1.
    int index = row.storyline == 1000 ? 1 : 0;
    Orvel::DatabaseIterator it
        = Orvel::DatabaseIterator::select(kPlayerDatabase, "Internal", "IAPInfo", "Storyline = ?", std::string(),
                                          Orvel::SQLValues{Orvel::SQLValue(row.storyline)});
    while (it.next())
    {
        if (it.getStringAtIndex(0) == row.contentItem)
            return index;
        ++index;
    }
    return index;
}

// Checks the ids a pack's widgets would take. An id already in use would make the later lookups by
// id ambiguous between the pack's widget and the one that was there first.
bool Screen_WorldSelect_v2::_idsAreFree(int packId) const
{
    for (const int offset : {kCounterOffset, kCardOffset, kShadowOffset, kTitleBarOffset, kPlayOffset, kPageOffset})
        if (mWidgetMgr->getWidget(packId + offset) != nullptr)
            return false;
    return true;
}

void Screen_WorldSelect_v2::_finishedLoadingWidgets(void* result)
{
    // Returning here leaves mWidgetsLoaded unset, so update and draw do nothing.
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Logger::printf(kLogTag, Logger::LS_ERROR, "The pack chooser layout %s did not load\n", kLayoutPath);
        return;
    }
    mWidgetsLoaded = true;
    mScrollCamera = PackScreens::widgetAs<Orvel::Widget_ScrollableCamera>(mWidgetMgr, W_ScrollCamera);
    if (mScrollCamera == nullptr)
    {
        Logger::printf(kLogTag, Logger::LS_ERROR, "The pack chooser layout has no scrollable camera 16\n");
        // Taken back because update reaches _trackPages, which uses the scroll camera without a
        // null check.
        mWidgetsLoaded = false;
        return;
    }
    mScrollCamera->initCamera(mCamera.get());
    mScrollCamera->setPaginationTextures(PackScreens::texture("btn_pagination_on.webp"),
                                         PackScreens::texture("btn_pagination_off.webp"));

    const Vector2 size = screenSize();
    // Half the distance between two cards, in screen widths. A 768 by 1024 screen has the ratio
    // 0.75 and takes the tighter value; 640 by 1136, at about 0.56, takes the wider one.
    const float spacing = size.x / size.y > 2.0f / 3.0f ? 0.3285f : 0.365f;
    bool displayFound = false;
    int page = 0;
    for (const PackRow& row : _readPacks())
    {
        if (!_idsAreFree(row.id))
        {
            Logger::printf(kLogTag, Logger::LS_ERROR,
                           "pack %s (ID %d) has widget ids the chooser's layout uses; it gets no card\n",
                           row.packName.c_str(), row.id);
            // Skipped before the page number goes up, so the remaining pages stay without gaps.
            continue;
        }
        _buildCard(row, page, spacing, displayFound);
        ++page;
    }

    // Hidden only now that the cards have been copied from them. They must stay in the manager:
    // _updateScrollScaleBounce reads the scales of two of them in every frame.
    for (const int id :
         {static_cast<int>(W_PlayTemplate), static_cast<int>(W_Hidden), static_cast<int>(W_CounterTemplate),
          static_cast<int>(W_CardTemplate), static_cast<int>(W_ScaleReference), static_cast<int>(W_ShadowTemplate),
          static_cast<int>(W_TitleBarTemplate)})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(false);

    // Buttons, backdrop and clouds go into one group that is handed over through addMovableGroup
    // and not as a page, so they do not shift the page numbers.
    auto* staying = new Orvel::Widget_Group(W_StaticGroup, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
    for (const int id : {static_cast<int>(W_Back), static_cast<int>(W_Collectibles), static_cast<int>(W_Achievements),
                         static_cast<int>(W_Backdrop)})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            staying->addWidget(widget);
    for (int id = W_FirstCloud; id <= W_LastCloud; ++id)
        if (Orvel::Widget* cloud = mWidgetMgr->getWidget(id))
            staying->addWidget(cloud);
    staying->setLayer(2);
    mWidgetMgr->addWidget(staying, 2);
    mScrollCamera->addMovableGroup(staying);

    // Read after the loop, because _buildCard may have replaced the remembered page with that of
    // the requested pack.
    mCurrentPage = GameSettings::currentLevelPackViewIndex;
    // A remembered page can be out of range when fewer packs are shown than before. The minimum of
    // 1 keeps page 0 valid when there are no packs.
    if (mCurrentPage < 0 || mCurrentPage >= std::max(1, page))
        mCurrentPage = 0;
    mScrollCamera->setIndex(mCurrentPage, 0.0f);
    mScrollCamera->offsetSlider(Vector2(-0.017f * size.x, -0.02f * size.y));
    // Starting equal to the current page keeps _trackPages from seeing a page change in its first
    // run.
    mSnappedPage = mCurrentPage;
}

// Builds the widgets of one pack from the templates, registers what a tap on them means and adds
// them as one group at the page's place. A missing template drops only its own piece. displayFound
// is carried from call to call so that one pack at most decides the opening page.
void Screen_WorldSelect_v2::_buildCard(const PackRow& row, int page, float spacing, bool& displayFound)
{
    const Vector2 size = screenSize();
    // The last value, the drop shadow's id, stays -1 for anything but a card; later code uses it
    // to tell cards from play buttons.
    const ButtonInfo base{row.packName, row.storyline, _packIndexOf(row), _contentGroupIndexOf(row), page, -1};
    mPageStorylines[page] = row.storyline;
    // Either match is enough and the first page wins: a pack of the requested storyline on page 1
    // is taken before the pack with the requested name on page 3.
    if (!displayFound && (row.storyline == mStorylineToDisplay || row.packName == mPackToDisplay))
    {
        GameSettings::currentLevelPackViewIndex = page;
        displayFound = true;
    }

    auto* group = new Orvel::Widget_Group(row.id + kPageOffset, Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));

    auto* cardTemplate = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_CardTemplate);
    Orvel::Widget_PushButton* card = nullptr;
    if (cardTemplate != nullptr)
    {
        card = ScreenSettings::copyAndFormatButton(cardTemplate, row.id + kCardOffset, Vector2(0.0f, 0.0f),
                                                   row.mainTexture, row.mainTexture);
        // Kept so that messageRx has a card to open when content becomes ready without a tap on a
        // card before it.
        if (row.packName == "LP_GOAT")
            mGoatCard = row.id + kCardOffset;
    }
    ButtonInfo playInfo = base;
    mCardInfos[row.id + kPlayOffset] = playInfo;
    if (card != nullptr)
    {
        ButtonInfo cardInfo = base;
        // A real shadow id is what marks this entry as a card for handleFocus and
        // _updateScrollScaleBounce.
        cardInfo.dropShadow = row.id + kShadowOffset;
        mCardInfos[row.id + kCardOffset] = cardInfo;
    }

    auto* shadowTemplate = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_ShadowTemplate);
    Orvel::Widget_Label* shadow = shadowTemplate != nullptr
        ? ScreenSettings::copyAndFormatLabel(shadowTemplate, row.id + kShadowOffset, Vector2(0.0f, 0.0f), std::string(),
                                             "titleCard_dropShadow.webp")
        : nullptr;

    // The card's art names the pack in English; in other languages its title bar names the pack in
    // the player's language (the pack's title, else its subtitle) over the art's English name.
    Orvel::Widget_Label* titleBar = nullptr;
    const std::string title = _cardTitleOf(row);
    auto* titleTemplate = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_TitleBarTemplate);
    if (titleTemplate != nullptr && !title.empty())
        titleBar = ScreenSettings::copyAndFormatLabel(titleTemplate, row.id + kTitleBarOffset, Vector2(0.0f, 0.0f),
                                                      title, "ui_titleCard_titleBar.webp");
    for (Orvel::Widget* widget : {static_cast<Orvel::Widget*>(card), static_cast<Orvel::Widget*>(shadow),
                                  static_cast<Orvel::Widget*>(titleBar)})
    {
        // Null stands for a piece whose template is missing, or for a title bar without a text.
        if (widget == nullptr)
            continue;
        widget->setVisible(true);
        widget->setLayer(2);
        mWidgetMgr->addWidget(widget, 2);
        group->addWidget(widget);
    }
    // Hidden rather than left out, because _updateScrollScaleBounce skips a pack that has no title
    // bar, and the card would then neither scale nor move its counter.
    if (titleBar != nullptr && Orvel::TextManager::mCurrentLanguage == Orvel::ENGLISH_NTSC)
        titleBar->setVisible(false);

    if (auto* playTemplate = PackScreens::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_PlayTemplate))
    {
        Orvel::Widget_PushButton* play
            = ScreenSettings::copyAndFormatButton(playTemplate, row.id + kPlayOffset, Vector2(0.0f, 0.0f), "", "");
        play->setVisible(true);
        // One layer below the card, and so in an earlier batch of draw: the card covers the button
        // where they overlap.
        play->setLayer(1);
        mWidgetMgr->addWidget(play, 1);
        group->addWidget(play);
    }

    Orvel::Widget_Label* counter = nullptr;
    if (auto* counterTemplate = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_CounterTemplate))
    {
        const std::string text = std::to_string(GameSettings::getStarCountForChapter(row.packName)) + "/"
            + std::to_string(GameSettings::getTotalStarCountForChapter(row.packName));
        counter = ScreenSettings::copyAndFormatLabel(counterTemplate, row.id + kCounterOffset, Vector2(0.0f, 0.0f),
                                                     text, std::string());
        // Without a card the template serves for the measurements, so the counter still gets a
        // place.
        const Orvel::Widget* reference = card != nullptr ? static_cast<Orvel::Widget*>(card) : cardTemplate;
        if (reference != nullptr)
        {
            const Vector2 cardSize = reference->getBaseSize();
            const Vector2 counterSize = counter->getBaseSize();
            const Vector2 cardPosition = reference->getLocalPosition2D();
            // Puts the counter's centre relative to the card's, mostly in shares of the card's
            // size. A 200 by 300 card at 0, 0 with a 60 by 20 counter gives x 112 - 30 + 4 = 86
            // and y -168 - 10 - 9 = -187.
            counter->setLocalPosition2D(
                Vector2(cardPosition.x + 0.56f * cardSize.x - counterSize.x / 2.0f + 0.02f * cardSize.x,
                        cardPosition.y - 0.56f * cardSize.y - counterSize.y / 2.0f - 0.03f * cardSize.y));
        }
        counter->setVisible(true);
        counter->setLayer(2);
        mWidgetMgr->addWidget(counter, 2);
        group->addWidget(counter);
    }

    // Cards sit at odd multiples of the spacing. With width 640 and spacing 0.365, page 0 is at x
    // 234.6 and page 1 at 701.8, so neighbours are 0.73 of a screen apart.
    const Vector2 pagePosition(1.0f + (2.0f * static_cast<float>(page) + 1.0f) * spacing * size.x, 0.0f);
    group->setLocalPosition2D(pagePosition);
    if (counter != nullptr)
    {
        const int index = row.id - kFirstHomeId;
        if (index >= 0 && index < kHomeCount)
        {
            // Stored once at rest, because the scroll bounce overwrites the counter's position in
            // every frame and needs a fixed point to start from.
            mStarCounterHomes[static_cast<size_t>(index)] = counter->getLocalPosition2D();
            mHasStarCounterHome[static_cast<size_t>(index)] = true;
        }
        else
        {
            Logger::printf(kLogTag, Logger::LS_WARN,
                           "pack %s (ID %d) is outside the star counter table (IDs %d to %d); its counter stays put\n",
                           row.packName.c_str(), row.id, static_cast<int>(kFirstHomeId),
                           static_cast<int>(kFirstHomeId + kHomeCount - 1));
        }
    }
    group->setLayer(2);
    mWidgetMgr->addWidget(group, 2);
    mScrollCamera->addGroup(group, true);
}

// Gives each of the seven clouds its own speed between 2.8 and 8.0 units per second. Clearing
// first keeps the list at seven when the screen is entered again.
void Screen_WorldSelect_v2::_initializeCloudSpeeds()
{
    mCloudSpeeds.clear();
    for (int k = 0; k < 7; ++k)
        mCloudSpeeds.push_back(2.8f + static_cast<float>(std::rand() % 10001) * 0.00052f);
}

// ---- Frame ------------------------------------------------------------------------------------

void Screen_WorldSelect_v2::update(float dt, bool)
{
    if (!mWidgetsLoaded)
        return;
    // Compares with the page reported last, so staying on a page sends nothing more. The page
    // itself changes in _trackPages further down, so a change is reported one update later.
    if (mCurrentPage != mReportedPage)
    {
        Orvel::PropertyList event;
        event.setValueForKey("location", _pageLocation());
        PackScreens::sendAnalytics("page_view", event);
        mReportedPage = mCurrentPage;
    }
    // Widgets and camera move before the steps below, which read the camera's new position; the
    // other way round the cards would trail it by a frame.
    mWidgetMgr->update(dt);
    mCamera->update(dt);
    _updateScrollScaleBounce();
    _updateClouds(dt);
    _trackPages();
    if (GameSettings::musicOn)
        _playMusicForCurrentScreen();
    if (!mContentCheckSent)
    {
        // Sent once, and only after the layout has loaded, so the card table is already filled
        // when an answer looks a card up.
        mContentCheckSent = true;
        sendPlatformMessage(MID_RequestCheckForContent);
    }
}

// Makes the card nearest the middle of the screen swell and brings its counter home. Scales and
// counter positions are set from fixed references, never from their last value, so nothing drifts
// from frame to frame.
void Screen_WorldSelect_v2::_updateScrollScaleBounce()
{
    const Orvel::Widget* reference = mWidgetMgr->getWidget(W_ScaleReference);
    const Orvel::Widget* titleReference = mWidgetMgr->getWidget(W_TitleBarTemplate);
    if (reference == nullptr || titleReference == nullptr)
        return;
    const Vector2 size = screenSize();
    const Vector2 referenceScale = reference->getWorldScale2D();
    const Vector2 titleScale = titleReference->getLocalScale2D();
    for (const auto& [cardId, info] : mCardInfos)
    {
        // Play buttons are in the same table but have no shadow, and are passed over here.
        if (info.dropShadow == -1)
            continue;
        const int packId = cardId - kCardOffset;
        Orvel::Widget* counter = mWidgetMgr->getWidget(packId + kCounterOffset);
        Orvel::Widget* card = mWidgetMgr->getWidget(cardId);
        Orvel::Widget* titleBar = mWidgetMgr->getWidget(packId + kTitleBarOffset);
        if (counter == nullptr || card == nullptr || titleBar == nullptr)
            continue;
        // d is the camera's distance from the card in half screens. It is mapped to an angle from
        // 0 to pi, so s is 1 for a centred card and falls to 0 at half a screen away or more. At d
        // 0.5 the angle is 0.75 pi and s about 0.71.
        const float d = (mCamera->getPosition().x - card->getWorldPosition2D().x) / (size.x / 2.0f);
        const float a = d <= -1.0f ? 0.0f : (d >= 1.0f ? kPi : (d + 1.0f) * kPi / 2.0f);
        const float s = std::sin(a);
        Vector2 home;
        // The counter is at home when the card is centred and a tenth of the width and 0.17 of the
        // height away when s is 0. A pack without a stored home keeps its counter still.
        if (starCounterHome(packId, home))
            counter->setLocalPosition2D(home + scaled(STAR_COUNTER_SLIDE_AMOUNT, size) * (1.0f - s));
        // Ranges from 0.9 to 1.12 times the reference scale; at s 0.71 it is about 1.06. It comes
        // before the title bar's step, which measures the card as drawn.
        card->setLocalScale2D(referenceScale * (0.9f + 0.22f * s));
        const Vector2 drawn = scaled(card->getBaseSize(), card->getWorldScale2D());
        // Follows the card's own position, so a pressed card carries its title bar along.
        titleBar->setLocalPosition2D(card->getLocalPosition2D() + scaled(TITLE_BAR_UNLOCKED_OFFSET, drawn));
        titleBar->setLocalScale2D(titleScale * (0.9f + 0.22f * s));
    }
}

void Screen_WorldSelect_v2::_updateClouds(float dt)
{
    const Orvel::Widget* backdrop = mWidgetMgr->getWidget(W_Backdrop);
    if (backdrop == nullptr)
        return;
    const float backdropX = backdrop->getLocalPosition2D().x;
    const float backdropWidth = backdrop->getBaseSize().x * backdrop->getWorldScale2D().x;
    for (int k = 0; k < 7; ++k)
    {
        Orvel::Widget* cloud = mWidgetMgr->getWidget(W_FirstCloud + k);
        if (cloud == nullptr || static_cast<size_t>(k) >= mCloudSpeeds.size())
            continue;
        const float cloudWidth = cloud->getBaseSize().x * cloud->getWorldScale2D().x;
        Vector2 position = cloud->getLocalPosition2D();
        // A cloud drifts left until it is wholly past the backdrop's left edge and then reappears
        // just past the right one. With a 640 wide backdrop centred at 320 and a cloud 100 wide,
        // it jumps from below -50 to 690.
        if (position.x < backdropX - backdropWidth / 2.0f - cloudWidth / 2.0f)
            position.x = backdropX + backdropWidth / 2.0f + cloudWidth / 2.0f;
        else
            position.x -= mCloudSpeeds[static_cast<size_t>(k)] * dt;
        cloud->setLocalPosition2D(position);
    }
}

// Takes over the page the scroll camera reports and stops a drag that has run past a neighbouring
// page.
void Screen_WorldSelect_v2::_trackPages()
{
    const int index = mScrollCamera->getCurrentIndex();
    if (index != mCurrentPage)
        mCurrentPage = index;
    const float position = mScrollCamera->getCurrentIndexPercentage();
    const float current = static_cast<float>(mCurrentPage);
    // Holds once the view has gone beyond the neighbour's own position: coming from page 2, page 1
    // is current and the position is, say, 0.95. Reaching the neighbour without passing it does
    // not trigger the snap.
    if ((mCurrentPage == mSnappedPage - 1 && position < current)
        || (mCurrentPage == mSnappedPage + 1 && position > current))
    {
        // Moved along first, so the condition is false in the next frame and the animation is not
        // started again.
        mSnappedPage = mCurrentPage;
        mScrollCamera->setIndex(mCurrentPage, 0.425f);
        // Drops the touches in progress, so that the finger still on the screen does not pull the
        // view on to a further page.
        mWidgetMgr->_clearFingers();
    }
}

void Screen_WorldSelect_v2::_playMusicForCurrentScreen()
{
    // A page without an entry, as before the cards are built, counts as storyline 0 and so gets
    // theme 7.
    const auto page = mPageStorylines.find(mCurrentPage);
    const int storyline = page != mPageStorylines.end() ? page->second : 0;
    const unsigned theme = storyline == 1001 ? 1u : (storyline == 1000 ? 0u : 7u);
    Orvel::SoundManager::getInstancePtr()->switchThemeMusicTo(theme);
}

void Screen_WorldSelect_v2::draw(int layer)
{
    if (layer == 0 || !mWidgetsLoaded)
        return;
    // The chooser's pictures (sky, clouds, cards, counters) keep straight alpha, and the see-through
    // texels around their shapes are not black: blended as premultiplied they would show as pale boxes.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mCamera->updateViewport(true);
    // One batch per range, flushed in rising order, so that higher layers cover lower ones. The
    // play buttons in layer 1 fall into the first range and the cards in layer 2 into the second.
    const int ranges[4][2] = {{0, 1}, {2, 6}, {7, 8}, {9, -1}};
    for (const auto& range : ranges)
    {
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, mCamera.get(), range[0], range[1]);
        mSpriteBatch.flush();
    }
}

void Screen_WorldSelect_v2::exit()
{
    // Remembered so that the next visit opens on the same page, unless a pack is asked for by
    // property.
    GameSettings::currentLevelPackViewIndex = mCurrentPage;
    if (mStopMusic)
    {
        Orvel::SoundManager::getInstancePtr()->clearHubMusicChannels();
        Orvel::SoundManager::getInstancePtr()->stopMusic();
    }
}

// ---- Touches ----------------------------------------------------------------------------------

bool Screen_WorldSelect_v2::_cameraMovingByItself() const
{
    // While an animated page change runs, the three touch handlers drop their input, so a finger
    // cannot work against the movement. Without a scroll camera the answer is no and touches pass.
    return mScrollCamera != nullptr && mScrollCamera->mState == Orvel::Widget_ScrollableCamera::SCS_ANIMATING;
}

// Turns a screen position into the camera's world by adding how far the camera is from the centre
// of the screen. On a 640 wide screen with the camera at x 800, a touch at 100 becomes 580.
Vector2 Screen_WorldSelect_v2::_toCameraWorld(const Vector2& position, bool horizontalOnly) const
{
    if (!mCamera)
        return position;
    Vector2 shift = mCamera->getPosition() - screenSize() * 0.5f;
    if (horizontalOnly)
        shift.y = 0.0f;
    return position + shift;
}

void Screen_WorldSelect_v2::touchDown(int fingerId, Vector2 position)
{
    if (!_cameraMovingByItself())
        mWidgetMgr->touchDown(fingerId, _toCameraWorld(position, false));
}

void Screen_WorldSelect_v2::touchMoved(int fingerId, Vector2 position, Vector2 previous)
{
    // Both positions get the same shift, so the distance between them, which is what a drag is
    // about, stays unchanged.
    if (!_cameraMovingByItself())
        mWidgetMgr->touchMoved(fingerId, _toCameraWorld(position, true), _toCameraWorld(previous, true));
}

void Screen_WorldSelect_v2::touchUp(int fingerId, Vector2 position)
{
    if (!_cameraMovingByItself())
        mWidgetMgr->touchUp(fingerId, _toCameraWorld(position, false));
}

// Moves a card and its title bar by the pressed offset, with direction 1 for down and -1 for back.
// The offset is added to the current position, so each press needs exactly one release or the card
// stays displaced.
void Screen_WorldSelect_v2::_titlecardTouch(int cardId, float direction)
{
    const Vector2 offset = scaled(TITLECARD_PRESSED_OFFSET, screenSize()) * direction;
    for (const int id : {cardId, cardId - kCardOffset + kTitleBarOffset})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->applyPositionOffset2D(offset);
}

void Screen_WorldSelect_v2::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    if (widget == nullptr)
        return;
    // The type is tested first because the cast below is unchecked.
    if (widget->getWidgetType() == Orvel::WT_PUSH_BUTTON)
    {
        const auto* button = static_cast<const Orvel::Widget_PushButton*>(widget);
        const int id = widget->getWidgetNameAsInt();
        // Disabled buttons and those that react on touch down make no sound here. The back button
        // has its own pair of sound groups.
        if (button->isEnabled() && !button->mReactOnDown)
        {
            Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
            if (event == Orvel::FE_ACCEPT_DOWN)
                sounds->playSoundFromGroup(id == W_Back ? 142u : kButtonPressSoundGroup, 1.0f, 1.0f);
            else if (event == Orvel::FE_RELEASE_LEFT || event == Orvel::FE_RELEASE_UP)
                sounds->playSoundFromGroup(id == W_Back ? 143u : kButtonReleaseSoundGroup, 1.0f, 1.0f);
        }
        const auto info = mCardInfos.find(id);
        // The play buttons are in the table too; without the shadow test they would be moved like
        // cards.
        const bool isCard = info != mCardInfos.end() && info->second.dropShadow != -1;
        if (isCard && event == Orvel::FE_ACCEPT_DOWN)
        {
            if (Orvel::Widget* shadow = mWidgetMgr->getWidget(info->second.dropShadow))
                shadow->setVisible(false);
            _titlecardTouch(id, 1.0f);
        }
        else if (isCard && event != Orvel::FE_RELEASE_LEFT)
        {
            _titlecardTouch(id, -1.0f);
        }
    }
    if (event == Orvel::FE_ACCEPT_ENTERED)
        mSnappedPage = mCurrentPage;
}

// ---- Events -----------------------------------------------------------------------------------

std::string Screen_WorldSelect_v2::_pageLocation() const
{
    // The key "d" supplies the value for %d, so the page with index 2 gives
    // "episode_select_page_2". Pages count from 0.
    Orvel::PropertyList values;
    values.setValueForKey("d", mCurrentPage);
    return Orvel::StringHelper::formatString("episode_select_page_%d", values);
}

void Screen_WorldSelect_v2::_sendNavigation(const std::string& button, const std::string& to)
{
    Orvel::PropertyList event;
    event.setValueForKey("button_pressed", button);
    event.setValueForKey("from_location", _pageLocation());
    event.setValueForKey("to_location", to);
    PackScreens::sendAnalytics("navigation_action", event);
}

void Screen_WorldSelect_v2::backKeyPressed()
{
    // Further presses while the screen is on its way out are ignored, so the screens are popped
    // once.
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    _sendNavigation("back", "screen_mainmenu");
    Orvel::ScreenManager::popAllScreens();
    ScreenSettings::goMainMenu_v2(false);
}

void Screen_WorldSelect_v2::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Back:
        backKeyPressed();
        return;
    case W_Collectibles:
        _sendNavigation("collectibles", "screen_collection");
        ScreenSettings::goCollectibles(2, true);
        // exit reads this flag, so the music plays on under the collectibles, and likewise under
        // the achievements.
        mStopMusic = false;
        return;
    case W_Achievements:
        _sendNavigation("achievements", "screen_achievements");
        ScreenSettings::goAchievements(3);
        mStopMusic = false;
        return;
    case W_OutsidePage0:
    case W_OutsidePage1:
    {
        _sendNavigation(widgetId == W_OutsidePage0 ? "facebook" : "twitter",
                        widgetId == W_OutsidePage0 ? "Facebook" : "Twitter");
        Orvel::PropertyList page;
        // The page is passed as a number: 0 for the first of the two buttons and the distance
        // between their ids for the second.
        page.setValueForKey("URLName", widgetId - W_OutsidePage0);
        sendPlatformMessage(MID_RequestOpenURL, page);
        return;
    }
    case W_Developer:
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("CameraSize", Vector2(64.0f, 96.0f));
        properties.setValueForKey("CameraPos", Vector2(0.0f, 0.0f));
        Orvel::ScreenManager::pushScreen(SCREEN_ANIMATION_TEST, properties);
        Orvel::PropertyList transition;
        transition.setValueForKey(Orvel::Transition::tk_pauseLength,
                                  DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
        Orvel::ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE,
                                                  DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
        return;
    }
    default:
        // Cards and play buttons share this table, so a tap on either chooses the pack. Other ids
        // are ignored.
        if (mCardInfos.count(widgetId) != 0)
            _choosePack(widgetId);
        return;
    }
}

// Acts on a tapped card or play button. The id must be in mCardInfos, since at throws for one that
// is not; handleEvent checks this before the call.
void Screen_WorldSelect_v2::_choosePack(int widgetId)
{
    const ButtonInfo& info = mCardInfos.at(widgetId);
    // A tap on a card at the side only scrolls to it, and a second tap, once it is current, opens
    // it.
    if (info.page != mCurrentPage)
    {
        mSnappedPage = mCurrentPage;
        mScrollCamera->setIndex(info.page, 0.15f);
        return;
    }
    // These two packs need downloaded content. The tapped id is kept and the rest happens in
    // messageRx: the connection answer leads to a dialogue or to the processing screen, and the
    // content notice then opens the kept card.
    if ((info.packName == "LP_GOAT" || info.packName == "LP_VENICE") && !GameSettings::isVaraRuvodVeniceDownloaded())
    {
        mTappedContentCard = widgetId;
        mAwaitingConnection = true;
        sendPlatformMessage(MID_RequestConnectionStatus);
        return;
    }
    // Comes before the event because the analytics name below is made from the GameSettings values
    // this call stores.
    _goLevelSelect(info);
    Orvel::PropertyList event;
    event.setValueForKey("button_pressed", std::string("play"));
    event.setValueForKey("from_location", _pageLocation());
    event.setValueForKey("to_location", std::string("screen_levelselect_sandbox"));
    event.setValueForKey(
        "context",
        GameSettings::levelPackNameForAnalytics(GameSettings::currentIAPPackIndex, GameSettings::currentLevelPackIndex,
                                                GameSettings::currentStoryline, GameSettings::currentLevelIsBonus));
    PackScreens::sendAnalytics("navigation_action", event);
}

// Stores the choice in GameSettings before opening the level select, which is given an empty
// property list and so gets nothing about the pack from there.
void Screen_WorldSelect_v2::_goLevelSelect(const ButtonInfo& info)
{
    GameSettings::currentStoryline = info.storyline;
    GameSettings::currentLevelPackName = info.packName;
    GameSettings::currentLevelPackIndex = info.packIndex;
    GameSettings::currentIAPPackIndex = info.contentGroupIndex;
    ScreenSettings::goLevelSelect(Orvel::PropertyList());
}

bool Screen_WorldSelect_v2::messageRx(const Orvel::Message& message)
{
    const int dialogueId = PackScreens::intOf(message, "ID", -1);
    switch (message.getID())
    {
    case MID_NotifyDialogueAccepted:
    case MID_NotifyDialogueDeclined:
    {
        const bool accepted = message.getID() == MID_NotifyDialogueAccepted;
        Orvel::PropertyList event;
        if (dialogueId == 5)
        {
            event.setValueForKey("GiftApp", accepted ? 1 : 0);
            PackScreens::sendAnalytics("MiscEvent", event);
            if (accepted)
            {
                Orvel::PropertyList page;
                page.setValueForKey("URLName", 2);
                sendPlatformMessage(MID_RequestOpenURL, page);
            }
            return true;
        }
        if (dialogueId == 4)
        {
            // The same key carries 1 for a yes and the current pack's name for a no.
            if (accepted)
                event.setValueForKey("RatePrompt", 1);
            else
                event.setValueForKey("RatePrompt", GameSettings::currentLevelPackName);
            PackScreens::sendAnalytics("MiscEvent", event);
            // Either answer sets the eligibility back to 0, not just an accepted one.
            Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "PlayerData", "EventValue=0",
                                                "EventName='RateMePromptEligible'");
            if (accepted)
            {
                Orvel::PropertyList page;
                page.setValueForKey("URLName", 3);
                sendPlatformMessage(MID_RequestOpenURL, page);
            }
            return true;
        }
        return false;
    }
    case MID_NotifyPlayerAuthenticated:
        sendPlatformMessage(MID_RequestRegisterForPush);
        return true;
    case MID_NotifyRegisteredForPush:
    case MID_NotifyZuzozEverInstalled:
        return true;
    case MID_NotifyConnectionStatus:
        // An answer to another screen's question is passed over. The message is reported as not
        // handled in both cases.
        if (mAwaitingConnection)
        {
            // A message without the value is read as 0 and so as no connection.
            if (PackScreens::intOf(message, "IsConnected", 0) == 0)
                ScreenSettings::goNoInternetDownloadRequiredDialogue();
            else
                ScreenSettings::goIAPProcessing();
        }
        mAwaitingConnection = false;
        return false;
    case PackScreens::kNotifyPackContentReady:
    {
        // The tapped card comes first, then the one remembered while building. If neither is in
        // the table nothing is opened.
        const int card = mTappedContentCard != -1 ? mTappedContentCard : mGoatCard;
        const auto info = mCardInfos.find(card);
        if (info != mCardInfos.end())
            _goLevelSelect(info->second);
        return false;
    }
    default:
        return false;
    }
}

} // namespace Dadez
