/*
 * Builds the page of challenge panels by cloning one set of layout widgets per panel and filling
 * them from the player database. The load started in enter() ends in _finishedChallengesLayout,
 * which reads the rows, measures the distance between panels, builds the panels in order and then
 * gathers them into a scrolling page. Widget ids tie these steps together: they are computed from
 * panel and slot, and _buildPage collects its members by id range. While panels are built, two
 * maps keyed by widget pointer are filled, and handleEvent uses them to find the level a tap
 * starts.
 */
#include "Screens/Packs/Screen_Challenges.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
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

// Translates the key, then fills the placeholders of the translated text from the name and value
// pairs.
std::string format(const std::string& key, const std::vector<std::pair<const char*, std::string>>& values)
{
    Orvel::PropertyList list;
    for (const auto& [name, value] : values)
        list.setValueForKey(name, value);
    return Orvel::StringHelper::formatString(Orvel::TextManager::getString(key), list);
}

} // namespace

Screen_Challenges::Screen_Challenges()
    : Screen_ScrollGroup(SCREEN_CHALLENGES)
{
    mWidgetMgr->mMultiTouch = true;
}

void Screen_Challenges::enter()
{
    Screen_ScrollGroup::enter();
    Orvel::PropertyList event;
    event.setValueForKey("location", std::string("screen_challenges"));
    PackScreens::sendAnalytics("page_view", event);
    // Set after the base class's enter(), so this value stands whatever that call wrote.
    mTileAnimation = Vector2(0.0f, 3.0f * DadezConstants::LINES_TILE_SPEED.y);
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Challenges::_finishedChallengesLayout));
}

namespace
{

// A panel's text label: the "normal" font, no padding, the given alignments and the text colour of
// its template.
void formatPanelLabel(Orvel::Widget_Label* label, Orvel::Widget_Label::HAlign across, const Orvel::Color& color)
{
    label->setFont("normal");
    label->reloadFont();
    label->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
    label->mVAlign = Orvel::Widget_Label::VA_CENTER;
    label->mHAlign = across;
    label->mTextColor = color;
}

// A panel's button text: the "outlined" font, fitted into the given share of the button's size
// (its text area), raised when the finger is let go.
void formatPanelButton(Orvel::Widget_PushButton* button, const std::string& text, const Vector2& textArea)
{
    button->setFont("outlined");
    button->reloadFont();
    button->mReactOnDown = false;
    button->setText(text);
    const Vector2 size = button->getSize();
    // The padding is the share of the button the text may not use: a button 200 wide with a text
    // share of 0.525 gets 95.
    button->mEdgePadding = Vector2(size.x * (1.0f - textArea.x), size.y * (1.0f - textArea.y));
    // Fits the font last, because the fit depends on the font, text and padding set above.
    button->_resizeFont();
}

} // namespace

// Gives the widget that plays a template's part in one panel. Panel 0 uses the template itself and
// ignores newId, which works because each caller's id formula yields the template id when the
// panel is 0. Later panels get a clone moved down by whole panel steps. Null comes back when the
// template is missing or is not a Kind, so callers check before use.
template <class Kind>
Kind* Screen_Challenges::_copy(int templateId, int newId, int panel, int touchPriority)
{
    auto* model = PackScreens::widgetAs<Kind>(mWidgetMgr, templateId);
    if (model == nullptr)
        return nullptr;
    if (panel == 0)
        return model;
    auto* copy = new Kind(*model);
    // This is the one place newId is applied; _buildPage depends on it to find the clones by id.
    copy->setName(std::to_string(newId));
    // Measured from the template's current place, so the templates must not move until the last
    // panel is built.
    copy->setLocalPosition2D(model->getWorldPosition2D() + Vector2(0.0f, static_cast<float>(panel) * mPanelStep));
    copy->setLayer(model->getLayer());
    mWidgetMgr->addWidget(copy, touchPriority);
    return copy;
}

// Sets a text at a scale that gives the same line height whatever the font's own size, wrapped to
// the label's width on screen. The factor shrinks or enlarges it for one use or language.
void Screen_Challenges::_fitText(Orvel::Widget_Label* label, const std::string& text, float factor) const
{
    Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont("normal");
    const float line = font != nullptr ? font->mLineHeight * font->mDrawScale : 0.0f;
    const float width = Orvel::ScreenCoord::sScreenSize.x;
    // Text grows with the screen width and stops at double: 320 or less gives 1, 544 gives 1.5,
    // and 768 or more gives 2.
    const float g = width > 320.0f ? 1.0f + std::min(1.0f, (width - 320.0f) / 448.0f) : 1.0f;
    // Without a font or a usable line height the text goes in unwrapped; going on would divide by
    // zero or use a null font.
    if (line <= 0.0f)
    {
        label->setText(text);
        return;
    }
    const float scale = DadezConstants::DESIRED_TEXT_LINE_HEIGHT / line * factor * g;
    // Wrapping uses the scale the label is drawn with just below; with two different scales the
    // lines would break at the wrong width.
    label->setText(font->wrapString(text, scale, label->getBaseSize().x * label->getWorldScale2D().x));
    label->mTextScale = scale;
    label->_setTextTopLeft();
}

// Runs when the layout load ends and does all the building. The order matters: the panel step must
// be known before the first clone is placed, and all panels must exist before _buildPage collects
// them.
void Screen_Challenges::_finishedChallengesLayout(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
        return;
    }
    _setupWidgets();
    std::vector<Row> rows;
    // For any other storyline the list stays empty, and setup stops at the check for rows below.
    if (GameSettings::currentStoryline == 1002)
    {
        // The columns are read by position into Row, so their order here must match the indexes
        // below. The order of the results also decides which three challenges share a panel.
        Orvel::DatabaseIterator it
            = Orvel::DatabaseIterator::select(kPlayerDatabase, "ID, Desc, LevelName, Completed", "VexlerChallengeInfo");
        while (it.next())
            rows.push_back(
                Row{it.getIntAtIndex(0), it.getStringAtIndex(1), it.getStringAtIndex(2), it.getIntAtIndex(3) != 0});
    }
    Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_INFO, "challenge database returned %d rows.\n",
                          static_cast<int>(rows.size()));
    if (rows.empty())
        return;
    // One step is the panel's height on screen plus a quarter of the first panel's y: a panel 300
    // high at y 200 gives 350.
    if (const Orvel::Widget* panel = mWidgetMgr->getWidget(8100))
        mPanelStep = panel->getBaseSize().y * panel->getWorldScale2D().y + 0.25f * panel->getWorldPosition2D().y;
    // Whole panels only: 7 rows make 2 panels, and the seventh row is not shown.
    mPanels = static_cast<int>(rows.size()) / 3;
    // Carried by reference through the panels, so each one goes on where the last stopped: panel p
    // takes rows 3p to 3p + 2.
    size_t next = 0;
    for (int p = 0; p < mPanels; ++p)
        _buildPanel(p, rows, next);
    _buildPage();
    _readyTransition();
}

// Fills one panel from the next three rows: its labels, three challenge buttons, status line and
// badge. When all three are completed it also unlocks the bonus level whose place in the pack
// matches the panel's and ties it to the badge button.
void Screen_Challenges::_buildPanel(int p, const std::vector<Row>& rows, size_t& next)
{
    const bool japaneseLike = Orvel::TextManager::mCurrentLanguage == Orvel::JAPANESE
        || Orvel::TextManager::mCurrentLanguage == static_cast<Orvel::Language>(11)
        || Orvel::TextManager::mCurrentLanguage == static_cast<Orvel::Language>(12)
        || Orvel::TextManager::mCurrentLanguage == static_cast<Orvel::Language>(13);
    // Language 13 is in both groups: its titles use the factor 0.6, while its status line uses
    // 1.0.
    const bool russian = Orvel::TextManager::mCurrentLanguage == static_cast<Orvel::Language>(13);
    // Odd panels swap the background, so two textures alternate down the page; even ones keep the
    // template's.
    if (auto* background = _copy<Orvel::Widget_Label>(8100, 8100 + p, p, 3); background != nullptr && p % 2 == 1)
        background->setTexture(0, PackScreens::texture(mPanelTexture));
    if (auto* number = _copy<Orvel::Widget_Label>(8200, 8200 + p, p, 3))
    {
        formatPanelLabel(number, Orvel::Widget_Label::HA_CENTER, number->mTextColor);
        number->setText(format("VEXLER_CHALLENGE_NUMBER", {{"d", std::to_string(p + 1)}}));
    }
    // All three titles of every panel take the first title's colour, whatever their own templates
    // hold, or white if that label is missing.
    const auto* firstTitle = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 8300);
    const Orvel::Color titleColor = firstTitle != nullptr ? firstTitle->mTextColor : Orvel::Color::White;
    bool allDone = true;
    for (int j = 0; j < 3 && next < rows.size(); ++j, ++next)
    {
        const Row& row = rows[next];
        // Shown as the level's name when no LevelInfo row has this file name.
        std::string name = "ERR";
        {
            Orvel::DatabaseIterator level
                = Orvel::DatabaseIterator::select(kPlayerDatabase, "Name", "LevelInfo", "Filename = ?", std::string(),
                                                  Orvel::SQLValues{Orvel::SQLValue(row.levelName)});
            if (level.next())
                name = Orvel::TextManager::getString(level.getStringAtIndex(0));
        }
        // Three ids a panel: the second title of panel 2 is 8300 + 6 + 1 = 8307.
        if (auto* title = _copy<Orvel::Widget_Label>(8300 + j, 8300 + 3 * p + j, p, 3))
        {
            formatPanelLabel(title, Orvel::Widget_Label::HA_LEFT, titleColor);
            _fitText(title,
                     format("CHALLENGE_TITLE", {{"L", GameSettings::levelShorthand(row.levelName, true)}, {"N", name}})
                         + "\n" + Orvel::TextManager::getString(row.desc),
                     japaneseLike ? 0.6f : 0.7f);
        }
        if (auto* button = _copy<Orvel::Widget_PushButton>(8600 + j, 8600 + 3 * p + j, p, 1))
        {
            formatPanelButton(button, GameSettings::levelShorthand(row.levelName, false), Vector2(0.525f, 0.675f));
            // Keyed by the widget rather than its id, so handleEvent gets the challenge's database
            // id straight from the tapped button.
            mChallengeButtons[button] = row.id;
            // The completed look is borrowed from the layout's sample widget for the same slot,
            // 9100 to 9102.
            if (row.completed)
                if (const Orvel::Widget* done = mWidgetMgr->getWidget(9100 + j))
                {
                    button->setTexture(done->getTexture(0));
                    button->_applyTile();
                }
        }
        allDone = allDone && row.completed;
    }
    // Four ids a panel, so 25 panels fill 8500 to 8599, right up to the first challenge button's
    // id.
    for (int k = 0; k < 4; ++k)
        _copy<Orvel::Widget_Label>(8500 + k, 8500 + 4 * p + k, p, 3);
    if (auto* status = _copy<Orvel::Widget_Label>(8400, 8400 + p, p, 3))
    {
        formatPanelLabel(status, Orvel::Widget_Label::HA_CENTER, status->mTextColor);
        _fitText(status, Orvel::TextManager::getString(allDone ? "CHALLENGE_COMPLETE" : "BONUS_LEVEL_LOCKED"),
                 russian ? 1.0f : 0.7f);
    }
    auto* badgeButton = _copy<Orvel::Widget_PushButton>(8700, 8700 + p, p, 1);
    auto* badge = _copy<Orvel::Widget_Label>(9200, 9200 + p, p, 2);
    if (badgeButton != nullptr)
        formatPanelButton(badgeButton, allDone ? std::to_string(p + 1) : std::string(), Vector2(0.525f, 0.525f));
    // An unfinished panel keeps a badge button without a number and without an entry in
    // mBonusButtons, so tapping it starts no level.
    if (!allDone || badgeButton == nullptr)
        return;
    Orvel::DatabaseIterator bonus = Orvel::DatabaseIterator::select(
        kPlayerDatabase, "Unlocked, TimesFinished, Filename", "LevelInfo", "PackName = ?", std::string(),
        Orvel::SQLValues{Orvel::SQLValue(std::string(kBonusPack))});
    int index = 0;
    bool found = false;
    while (bonus.next())
    {
        // Steps to result number p: for panel 2 the first two results are skipped and the third is
        // used.
        if (index++ != p)
            continue;
        found = true;
        const std::string file = bonus.getStringAtIndex(2);
        mBonusButtons[badgeButton] = file;
        // Writes to the database only while the level is still locked, so later visits cause no
        // update.
        if (bonus.getIntAtIndex(0) == 0)
            Orvel::DatabaseManager::updateEntry(kPlayerDatabase, "LevelInfo", "Unlocked=1", "Filename = ?",
                                                Orvel::SQLValues{Orvel::SQLValue(file)});
        badgeButton->setTexture(PackScreens::texture(bonus.getIntAtIndex(1) > 0
                                                         ? "/Dadez/Textures/vexler_ui_lev_icon_1_ballony.png"
                                                         : "/Dadez/Textures/vexler_ui_lev_icon_0_ballony.png"));
        if (badge != nullptr)
            badge->setTexture(0, PackScreens::texture("/Dadez/Textures/vexler_badge_challenge_unlocked.png"));
        break;
    }
    // Here index holds the number of bonus levels, which is p or less. With 4 levels, panel 4
    // keeps a visible button that leads to no level, while the button of panel 5 is hidden because
    // 4 < 5.
    if (!found)
    {
        badgeButton->setTexture(PackScreens::texture("/Dadez/Textures/vexler_ui_lev_icon_0_ballony.png"));
        if (index < p)
            badgeButton->setVisible(false);
    }
}

// Moves the finished panels into group 13000, sizes the group to hold them and puts it in a
// full-screen view that scrolls vertically.
void Screen_Challenges::_buildPage()
{
    auto* page = PackScreens::widgetAs<Orvel::Widget_Group>(mWidgetMgr, 13000);
    if (page == nullptr)
        return;
    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    float bottom = 0.0f;
    for (int id = 8011; id <= 9299; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
        {
            page->addWidget(widget);
            // Positions are centres and y grows downward, so half the height on screen is added to
            // reach the lower edge; the lowest one ends the page.
            bottom = std::max(
                bottom, widget->getWorldPosition2D().y + 0.5f * widget->getBaseSize().y * widget->getWorldScale2D().y);
        }
    const Orvel::Widget* topWidget = mWidgetMgr->getWidget(18000);
    const float top = topWidget != nullptr ? topWidget->getWorldPosition2D().y : 0.0f;
    // Centre and height describe the same span, with 5% of the screen height added below. On a
    // screen 1000 high, a top of 100 and a bottom of 1850 give centre 1000 and height 1800.
    page->setLocalPosition2D(Vector2(size.x / 2.0f, (top + bottom + 0.05f * size.y) / 2.0f));
    page->setBaseSize(Vector2(page->getBaseSize().x, bottom + 0.05f * size.y - top));
    // These two lie outside the id range above, so they scroll with the page without counting
    // towards its bottom.
    for (const int id : {18000, 18001})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            page->addWidget(widget);
    auto* view = new Orvel::Widget_ScrollableGroup(13001, size * 0.5f, size);
    view->setGroup(page);
    view->setDirectionMask(Vector2(0.0f, 1.0f));
    view->snapTo(Vector2(0.0f, -1.0f));
    mWidgetMgr->addWidget(view, 0);
    const int last = GameSettings::lastChallengeAttempt;
    // Returns to the button tapped last time. Ids 8600 to 8602 and 8700 belong to the first panel,
    // so they need no scrolling, and the widget must exist on this page.
    if (last != -1 && last >= 8603 && last != 8700 && mWidgetMgr->getWidget(last) != nullptr)
        view->snapTo(last);
}

// Fixed ids are handled first and return early; what remains is looked up in the maps by widget,
// as a challenge or a bonus level.
void Screen_Challenges::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget* widget)
{
    if (widgetId == 150)
    {
        backKeyPressed();
        return;
    }
    if (widgetId >= 9000 && widgetId <= 9099)
        return;
    if (widgetId == 8011)
    {
        GameSettings::goPlayLevel("/Dadez/Levels/mining_lazer", false, -1, false, false);
        Orvel::AchievementManager::getInstancePtr()->reportAchievement("ACH_MINING_LASER", SCREEN_CHALLENGES, 100.0f,
                                                                       true);
        return;
    }
    GameSettings::challenge2game = true;
    const auto challenge = mChallengeButtons.find(widget);
    const auto bonus = mBonusButtons.find(widget);
    if (challenge != mChallengeButtons.end())
    {
        bool available = false;
        std::string levelName;
        std::string requirements;
        // Fills the three variables by reference. The level starts only if the challenge is
        // available; the requirements text is not used here.
        GameSettings::getChallengeInfo(challenge->second, available, levelName, requirements);
        if (available)
        {
            GameSettings::currentLevelIsChallenge = true;
            GameSettings::goPlayLevel(levelName, true, challenge->second, false, false);
        }
    }
    else if (bonus != mBonusButtons.end())
    {
        GameSettings::currentLevelIsChallenge = false;
        GameSettings::goPlayLevel(bonus->second, false, -1, false, false);
    }
    // Remembered even if no level started, so that _buildPage can scroll back to this button on
    // the next visit.
    GameSettings::lastChallengeAttempt = widgetId;
}

} // namespace Dadez
