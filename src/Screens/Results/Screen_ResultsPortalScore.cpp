// The score side of the results screen: how the results properties become stars, score labels, the
// bonus clock, the score message and the cycling notifications, and the timed reveal that brings them
// on screen one after another.
#include "Screens/Results/Screen_ResultsPortal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Animation/Curve.h"
#include "Animation/SkeletonActor.h"
#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "Screens/Results/ResultsPlayHost.h"
#include "Objects/Star.h"
#include "Text/TextManager.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Action_PlayGroupSound.h"

namespace Dadez
{

// Rows: (182, 150), (183, 151), (152, overflow icon), (186, 153), and the score message alone.
const float Screen_ResultsPortal::ROW_PHASES[kBobbingRowCount] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};

namespace
{

const Orvel::Color SCORE_COLOR(255, 255, 255, 255);
// Holds the same white as SCORE_COLOR, so a maxed score is told apart by widget 186 and the
// "MAX_SCORE" message rather than by its colour.
const Orvel::Color MAXED_SCORE_COLOR(255, 255, 255, 255);
const Orvel::Color BONUS_CLOCK_COLOR(255, 150, 0, 255);
const Orvel::Color ABANDONED_STAR_COLOR(200, 200, 200, 255);
// Zero alpha keeps a star built but unseen until _setStarColor gives it a visible colour.
const Orvel::Color HIDDEN_STAR_COLOR(0, 0, 0, 0);

// First of three consecutive widget ids, 120 to 122; star i takes its place, angle and scale from
// widget 120 + i.
constexpr int kStarPlaceholder = 120;
constexpr const char* kStarDefinition = "/Dadez/Objects/star.hs";
constexpr const char* kWompelStarDefinition = "/Dadez/Objects/wompel_star.hs";
constexpr int kStarCount = 3;
constexpr float kBobHeight = 15.0f;
constexpr float kFirstNotificationTime = 5.0f;
constexpr float kNextNotificationTime = 3.75f;
constexpr float kNotificationFade = 0.7f;
// The notification timer counts down, so this is the timer value at which the fade-in is complete.
// The fade begins one kNotificationFade earlier, at 3.5.
constexpr float kNotificationFadeInStart = 2.8f;
constexpr int kSecondStoryline = 1001;
constexpr int kFirstStoryline = 1000;

// An absent key gives the fallback. Callers that pass the field's current value therefore keep it
// when the play screen leaves the key out.
int readInt(const Orvel::PropertyList& list, const char* key, int fallback)
{
    const Orvel::Property* value = list.getValueForKey(key);
    return value != nullptr ? value->asInt() : fallback;
}

// Japanese is in this set and in the East Asian one below, so _arrangeLongTextLabels applies both
// adjustments to it.
bool isLongTextLanguage(Orvel::Language language)
{
    return language == Orvel::GERMAN || language == Orvel::JAPANESE || language == Orvel::RUSSIAN;
}

bool isEastAsianLanguage(Orvel::Language language)
{
    return language == Orvel::JAPANESE || language == Orvel::CHINESE_SIMPLIFIED
        || language == Orvel::CHINESE_TRADITIONAL;
}

// Size as drawn: the base size multiplied by the scale accumulated through the widget's parents.
Orvel::Vector2 worldSize(const Orvel::Widget& widget)
{
    const Orvel::Vector2 scale = widget.getWorldScale2D();
    return Orvel::Vector2(widget.getBaseSize().x * scale.x, widget.getBaseSize().y * scale.y);
}

// Truncates, so half of 255 gives 127. With t between 0 and 1 the result stays within 0 and base,
// which keeps the subtraction in the fade-in from going below zero.
int scaledChannel(float t, uint8_t base)
{
    return static_cast<int>(t * static_cast<float>(base));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// New results

void Screen_ResultsPortal::updateUI(const Orvel::PropertyList& properties)
{
    // Both flags are copied before anything else because the widget update below sets mGagFinished
    // to false and runs _forgetResults by way of _resetUI. _resultsArrived needs the values from
    // before that reset to decide about a reveal that was already asked for.
    const bool revealWaiting = mScoreRevealPending;
    const bool gagFinished = mGagFinished;
    mStarObjects.clear();
    // Must be stored before the widgets are updated: _readResultsProperties takes the two time
    // values from this member and not from its argument.
    mResultsProperties = properties;
    _updateWidgetsWithLoadedProperties(properties);
    _postResultsToSocialNetwork();
    _resultsArrived(revealWaiting, gagFinished);
}

// Reads the fields that _updateWidgetsWithLoadedProperties has just filled, so it has to run after
// it. On bonus results mStars is by then the rating worked out from the time.
void Screen_ResultsPortal::_postResultsToSocialNetwork()
{
    ResultsSocialPosting::LevelResults results;
    results.firstCollectible = mIsFirstCollectible;
    results.collectibleId = mCollectibleId;
    results.firstThreeStar = mIsFirstThreeStar;
    results.stars = static_cast<int>(mStars);
    results.levelName = GameSettings::currentLevelName;
    mSocial.afterResults(GameSettings::currentLevelPackFacebookName, GameSettings::currentLevelIndex, results);
}

// Copies the properties into the score fields. A missing key leaves its field as it was, so a
// partial list updates just what it names; the caller clears beforehand whatever must not carry
// over, such as the collectible id.
void Screen_ResultsPortal::_readResultsProperties(const Orvel::PropertyList& properties)
{
    if (properties.keyExists("Stars"))
        mStars = static_cast<float>(readInt(properties, "Stars", 0));
    mBonusTime = readInt(properties, "BonusTime", mBonusTime);
    mOverflowDropCount = readInt(properties, "OverflowDropCount", mOverflowDropCount);
    mScoreForStars = readInt(properties, "ScoreStars", mScoreForStars);
    mScoreForTime = readInt(properties, "ScoreTime", mScoreForTime);
    mScoreForOverflow = readInt(properties, "ScoreOverflow", mScoreForOverflow);
    mTotalScore = readInt(properties, "ScoreTotal", mTotalScore);
    // A non-zero number counts as a high score here, while the two "IsFirst" flags below accept
    // exactly 1.
    if (properties.keyExists("IsHighScore"))
        mIsHighScore = readInt(properties, "IsHighScore", 0) != 0;
    if (const Orvel::Property* collectible = properties.getValueForKey("CollectibleID"))
        mCollectibleId = collectible->asString();
    mTimeUsed = readInt(mResultsProperties, "TimeUsed", mTimeUsed);
    mTimeRequired = readInt(mResultsProperties, "TimeRequired", mTimeRequired);
    if (properties.keyExists("IsFirstDerizad"))
        mIsFirstThreeStar = readInt(properties, "IsFirstDerizad", 0) == 1;
    if (properties.keyExists("IsFirstCollectible"))
        mIsFirstCollectible = readInt(properties, "IsFirstCollectible", 0) == 1;
}

// Turns a property list into a fresh, hidden score display. The order matters: the fields are read
// first, bonus stars are rated from the times, the stars are built, and only then is the bonus
// reveal queued, since it compares each star's index with mStars.
void Screen_ResultsPortal::_updateWidgetsWithLoadedProperties(const Orvel::PropertyList& properties)
{
    mGagFinished = false;
    mScoreShown = false;
    // Cleared because the property may be absent; otherwise the previous level's collectible would
    // be pictured and announced again.
    mCollectibleId.clear();
    // These two stay null unless _rateBonusStars picks a next star, and
    // _onShowTimeRequirementLabel shows nothing for a null pointer.
    mNextStarIcon = nullptr;
    mNextStarLabel = nullptr;
    _readResultsProperties(properties);
    _resetUI();
    // -1 is the starting value and means no time has been handed over, so the label keeps its
    // text.
    if (mTimeUsed != -1)
        if (Orvel::Widget_Label* timeUsed = _label(1001))
            timeUsed->setText(_getTime(mTimeUsed));
    if (mIsBonusResults)
        _rateBonusStars();
    _buildStars();
    if (mIsBonusResults)
        _startScoreBonus();
    // Has to come before _buildNotifications, which writes the first notification into label 170.
    for (int id : {170, 181})
        if (Orvel::Widget_Label* label = _label(id))
            label->setText("");
    _arrangeLongTextLabels();
    _showCollectiblePicture();
    _buildNotifications();
}

// Rates a bonus level by its time, replacing a star count read from the properties. Each limit is
// the required time multiplied by a constant and cut to whole seconds, and a time equal to a limit
// still earns that rating. The strictest limit is tested first, so the best rating that fits wins.
void Screen_ResultsPortal::_rateBonusStars()
{
    const int required = mTimeRequired;
    const int used = mTimeUsed;
    const int limit3 = static_cast<int>(static_cast<float>(required) * DadezConstants::BONUS_3_STAR_MULTIPLIER);
    const int limit2 = static_cast<int>(static_cast<float>(required) * DadezConstants::BONUS_2_STAR_MULTIPLIER);
    const int limit1 = static_cast<int>(static_cast<float>(required) * DadezConstants::BONUS_1_STAR_MULTIPLIER);
    mStars = used <= limit3 ? 3.0f : used <= limit2 ? 2.0f : used <= limit1 ? 1.0f : 0.0f;
    // Over the required time the player is shown what the next star takes. With 0 stars that is
    // limit1 and icon 1002, with 1 star limit2 and icon 1003, with 2 stars limit3 and icon 1004.
    // Label and icon are only remembered here; the end of the bonus reveal makes them visible.
    if (used > required)
    {
        const int stars = static_cast<int>(mStars);
        const int nextLimit = stars == 0 ? limit1 : stars == 1 ? limit2 : limit3;
        if (Orvel::Widget_Label* label = _label(1005))
        {
            mNextStarLabel = label;
            label->setText(_getTime(nextLimit));
        }
        // The cap keeps the id within 1002 to 1004 even for a rating of 3 stars.
        mNextStarIcon = _widget(1002 + std::min(stars, 2));
    }
    for (int id : {200, 201, 202})
        if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(_widget(id)))
        {
            button->setText("");
            button->_resizeFont();
        }
}

// Creates the star objects at their placeholder widgets, hidden and display-only. mStarSizes is
// filled in step with mStarObjects, one size per star, because _updateStarsAndRows reads both with
// the same index.
void Screen_ResultsPortal::_buildStars()
{
    mStarObjects.clear();
    mStarSizes.clear();
    // The title character's goal preset shows the wompel's stars on story results.
    ResultsPlayHost* host = ResultsPlayHost::find();
    // Bonus results and levels of the week use the plain star, as does a story result when no play
    // host is found.
    const bool wompel = !mIsBonusResults && !mIsLOTWResults && host != nullptr && host->isGamePreset(1);
    const char* definition = wompel ? kWompelStarDefinition : kStarDefinition;
    for (int i = 0; i < kStarCount; ++i)
    {
        Orvel::Widget* placeholder = _widget(kStarPlaceholder + i);
        if (placeholder == nullptr)
            continue;
        auto star = std::make_unique<StarSeed>(placeholder->getWorldPosition2D(), placeholder->getLocalAngles().z,
                                               placeholder->getWorldScale2D());
        star->init(definition, Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
        // On the results the star only shows the mood it is given.
        star->setDisplayOnly(true);
        star->setColor(HIDDEN_STAR_COLOR);
        star->mBobPhase = ROW_PHASES[i];
        star->updateShapes();
        // Measured after updateShapes so that the sprite has its shape. The size may still be zero
        // here if the sprites are not in yet; the per-frame update then measures again.
        mStarSizes.push_back(star->getSpriteWorldSizeAt(0));
        mStarObjects.push_back(std::move(star));
    }
}

// Makes room for long translations by moving and widening labels 180 and 181 around widget 100.
// Languages outside the two sets keep the layout's own positions, and a missing widget skips the
// step that needs it.
void Screen_ResultsPortal::_arrangeLongTextLabels()
{
    const Orvel::Language language = Orvel::TextManager::mCurrentLanguage;
    Orvel::Widget_Label* label180 = _label(180);
    Orvel::Widget_Label* label181 = _label(181);
    const Orvel::Widget* anchor = _widget(100);
    if (isLongTextLanguage(language) && anchor != nullptr && label180 != nullptr && label181 != nullptr)
    {
        const Orvel::Vector2 anchorSize = worldSize(*anchor);
        const Orvel::Vector2 wide(1.8f, 1.0f);
        if (mIsBonusResults)
        {
            // Bonus layout: the labels are stacked instead of side by side. 181 goes to the
            // midpoint between the two and 180 sits one height of 181 above it, at the same x.
            const Orvel::Vector2 middle = (label180->getLocalPosition2D() + label181->getLocalPosition2D()) * 0.5f;
            label181->setLocalPosition2D(middle);
            label180->setLocalPosition2D(Orvel::Vector2(middle.x, middle.y - worldSize(*label181).y));
        }
        else
        {
            // Story layout: 180 moves left of the anchor's centre by 0.2 of its width and 181
            // right by 0.225. 181 also takes the y of 180, so the two stand on one line.
            const Orvel::Vector2 at = anchor->getLocalPosition2D();
            label180->setLocalPosition2D(Orvel::Vector2(at.x - 0.2f * anchorSize.x, label180->getLocalPosition2D().y));
            label181->setLocalPosition2D(
                Orvel::Vector2(at.x + 0.225f * anchorSize.x, label180->getLocalPosition2D().y));
            // Places label 170 under the anchor. With the anchor at y 100 and 40 high, and the
            // label 20 high, y becomes 100 + 20 + 15 = 135.
            if (Orvel::Widget_Label* label170 = _label(170))
                label170->setLocalPosition2D(Orvel::Vector2(
                    label170->getLocalPosition2D().x, at.y + 0.5f * anchorSize.y + 0.75f * worldSize(*label170).y));
        }
        label180->setLocalScale2D(wide);
        label181->setLocalScale2D(wide);
    }
    // Narrower in height, wider in width, and slightly lower. Japanese has already been given the
    // 1.8 by 1.0 scale above, so its label 181 ends at 1.98 by 0.8.
    if (isEastAsianLanguage(language) && label181 != nullptr)
    {
        const Orvel::Vector2 scale = label181->getLocalScale2D();
        label181->setLocalScale2D(Orvel::Vector2(1.1f * scale.x, 0.8f * scale.y));
        const Orvel::Vector2 at = label181->getLocalPosition2D();
        label181->setLocalPosition2D(Orvel::Vector2(at.x, 1.03f * at.y));
    }
}

void Screen_ResultsPortal::_showCollectiblePicture()
{
    Orvel::Widget* picture = _widget(310);
    auto* button = dynamic_cast<Orvel::Widget_PushButton*>(_widget(202));
    if (picture == nullptr || button == nullptr)
        return;
    // The picture is attached to button 202 as one of its labels. The search keeps it from being
    // added a second time when new results arrive.
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(picture))
        if (std::find(button->mLabels.begin(), button->mLabels.end(), label) == button->mLabels.end())
            button->addLabel(label);
    // Bonus results show the button without a picture, whatever collectible id was read.
    if (mIsBonusResults)
    {
        button->setVisible(true);
        picture->setVisible(false);
        return;
    }
    if (mCollectibleId.empty())
        return;
    // Widgets from 311 upwards act as a store of textures, one per collectible index; the picture
    // borrows texture 0 of the matching one. If that widget is absent the picture keeps the
    // texture it has.
    const int index = GameSettings::getCollectibleTextureIndex(mCollectibleId);
    if (const Orvel::Widget* source = _widget(311 + index))
        picture->setTexture(0, source->getTexture(0));
    picture->setVisible(true);
    button->setVisible(true);
}

// Formats seconds as minutes and seconds, adding hours once there is a full one: 65 gives "1:05",
// 3725 gives "1:02:05" and -5 gives "-0:05". The sign is taken off first so that the divisions and
// remainders work on a positive number. French puts spaces around the colon.
std::string Screen_ResultsPortal::_getTime(int seconds) const
{
    const char* separator = Orvel::TextManager::mCurrentLanguage == Orvel::FRENCH_PAL ? " : " : ":";
    const bool negative = seconds < 0;
    const int total = negative ? -seconds : seconds;
    const int hours = total / 3600;
    const int minutes = (total / 60) % 60;
    const int rest = total % 60;
    char text[64];
    if (hours > 0)
        std::snprintf(text, sizeof(text), "%s%d%s%02d%s%02d", negative ? "-" : "", hours, separator, minutes, separator,
                      rest);
    else
        std::snprintf(text, sizeof(text), "%s%d%s%02d", negative ? "-" : "", minutes, separator, rest);
    return text;
}

// Builds the list that _updateNotifications cycles through in label 170. The list may be empty, in
// which case the label stays blank and the update has nothing to do.
void Screen_ResultsPortal::_buildNotifications()
{
    mNotifications.clear();
    mNotificationIndex = 0;
    mKeepLastNotification = false;
    Orvel::Widget_Label* label = _label(170);
    if (label != nullptr)
        mNotificationBaseColor = label->mTextColor;
    // Both 0 and the initial -1 mean there is no bonus time to announce. A value of 75 is written
    // as "1:15".
    if (mBonusTime > 0)
    {
        char clock[32];
        std::snprintf(clock, sizeof(clock), "%d:%02d", mBonusTime / 60, mBonusTime % 60);
        mNotifications.push_back(Orvel::TextManager::getString("BONUS_TIME") + " " + clock);
    }
    // A new best score is said once, by the score message under the total (`_onShowScoreMessage`).
    if (!mCollectibleId.empty())
    {
        mNotifications.push_back(Orvel::TextManager::getString("FIRST_COLLECTIBLE"));
        // The collectible text is added last, so the flag, which applies to the last entry, keeps
        // this one on screen instead of fading it out.
        mKeepLastNotification = true;
    }
    if (!mNotifications.empty())
    {
        if (label != nullptr)
            label->setText(mNotifications.front());
        mNotificationTimer = kFirstNotificationTime;
    }
}

// ---------------------------------------------------------------------------------------------------
// Hiding and revealing

void Screen_ResultsPortal::_resetUI()
{
    for (int id = 150; id <= 154; ++id)
        if (Orvel::Widget_Label* label = _label(id))
            label->setText("0");
    _setupScoreUI();
}

// Puts the display back to its state before the reveal: scores, icons, message and stars hidden,
// counters at zero. Widget 1 is shown for that time, and _showScoreUI hides it again.
void Screen_ResultsPortal::_setupScoreUI()
{
    _forgetResults();
    // Hidden again, the score is revealed again: a flag left from the last results would make the
    // next level's gag, ending before its results arrive, skip the reveal it should wait for.
    mScoreShown = false;
    mStarsShown = 0;
    mTimeBonusOnClock = 0;
    _setVisible(1, true);
    for (int id = 150; id <= 153; ++id)
        if (Orvel::Widget_Label* label = _label(id))
        {
            label->setVisible(false);
            label->mTextColor = SCORE_COLOR;
            label->mAlwaysFitHeight = true;
        }
    for (int id = 182; id <= 186; ++id)
        _setVisible(id, false);
    _setVisible(160, false);
    // When called from updateUI this finds no stars, since they were cleared first; _buildStars
    // then creates the new ones already hidden.
    for (const auto& star : mStarObjects)
        star->setColor(HIDDEN_STAR_COLOR);
}

// Records which widgets bob together and where they rest. The per-frame update adds its offset to
// this stored position instead of the current one, so the movement does not accumulate.
void Screen_ResultsPortal::_buildBobbingRows()
{
    // The second storyline has its own overflow icon, 185 in place of 184; _showScoreUI makes the
    // same choice and the two must agree.
    const int overflowIcon = GameSettings::currentStoryline == kSecondStoryline ? 185 : 184;
    const int rows[kBobbingRowCount][2] = {{182, 150}, {183, 151}, {152, overflowIcon}, {186, 153}, {160, -1}};
    mBobbingRows.clear();
    for (const auto& ids : rows)
    {
        BobbingRow row;
        for (int id : ids)
            if (Orvel::Widget* widget = id >= 0 ? _widget(id) : nullptr)
                row.push_back({widget, widget->getLocalPosition2D()});
        // A row is added even when its widgets are missing, so that row k keeps matching
        // ROW_PHASES[k].
        mBobbingRows.push_back(row);
    }
}

// Without a widget or before the curve is loaded no bounce is added, and the rest of the group
// still plays.
void Screen_ResultsPortal::_addBounce(Orvel::ActionConcurrent& group, Orvel::Widget* widget, float amplitude,
                                      float duration)
{
    if (widget != nullptr && mBounceCurve)
        group.addAction(new Action_WidgetScaleByCurveWithAnchor(widget, amplitude, duration, 2, mBounceCurve));
}

void Screen_ResultsPortal::_addSound(Orvel::ActionConcurrent& group, int soundGroup)
{
    group.addAction(new Orvel::Action_PlayGroupSound(soundGroup, false));
}

// Queues the whole reveal on its track: remaining stars, the three score rows, the total, then the
// message. It works once per set of results, until _setupScoreUI clears mScoreShown, and does
// nothing yet if the results have still to arrive.
void Screen_ResultsPortal::_showScoreUI(void*)
{
    if (mScoreShown || _scoreRevealWaitsForResults())
        return;
    mScoreShown = true;
    _buildBobbingRows();
    // Drops steps still queued from an earlier reveal, so that the new sequence starts on an empty
    // track.
    mActionTimeline.clearTrack(kTrackScoreReveal);
    _setVisible(1, false);
    // _onShowNextStar queues one star and raises mStarsShown, so this adds just the stars that
    // have not had their turn.
    while (mStarsShown < kStarCount && mStarsShown < static_cast<int>(mStarObjects.size()))
        _onShowNextStar(nullptr);
    mActionTimeline.addActionToTrack(kTrackScoreReveal, new Orvel::Action_Delay(0.25f));

    // The index ties the three tables together: 0 is time in label 150, 1 is stars in label 151, 2
    // is overflow in label 152. Overflow counts as maxed by the number of drops, not by its score.
    const int scores[3] = {mScoreForTime, mScoreForStars, mScoreForOverflow};
    const bool maxed[3] = {mScoreForTime >= DadezConstants::MAX_SCORE_TIME_BONUS, mStars >= 3.0f,
                           mOverflowDropCount >= DadezConstants::MAX_SCORE_OVERFLOW_DROPS};
    for (int i = 0; i < 3; ++i)
        if (Orvel::Widget_Label* label = _label(150 + i))
        {
            label->setText(std::to_string(scores[i]));
            label->mTextColor = maxed[i] ? MAXED_SCORE_COLOR : SCORE_COLOR;
        }
    // Sets how far _drawClock sweeps the clock.
    mTimeBonusOnClock = mScoreForTime;
    mAllMaxed = maxed[0] && maxed[1] && maxed[2];
    if (Orvel::Widget_Label* total = _label(153))
        total->mTextColor = mAllMaxed ? MAXED_SCORE_COLOR : SCORE_COLOR;

    const int overflowIcon = GameSettings::currentStoryline == kSecondStoryline ? 185 : 184;
    const int rows[3][2] = {{182, 150}, {183, 151}, {overflowIcon, 152}};
    // Each row is one group, so its icon and number appear and bounce together with the sound,
    // while the rows follow one another on the track.
    for (const auto& row : rows)
    {
        auto* group = new Orvel::ActionConcurrent();
        for (int id : row)
        {
            if (Orvel::Widget* widget = _widget(id))
            {
                group->addAction(new Action_ToggleWidgetVisible(widget, true));
                _addBounce(*group, widget, 0.15f, 0.1f);
            }
        }
        _addSound(*group, 51);
        mActionTimeline.addActionToTrack(kTrackScoreReveal, group);
    }
    mActionTimeline.addActionToTrack(kTrackScoreReveal, new Orvel::Action_Delay(0.05f));
    // When the gag is over, a sound chosen by the total leads up to it: 2999 plays group 20, 3000
    // plays 21 and 5000 plays 22. The delay gives it time before the total appears. While the gag
    // still runs, group 112 accompanies the total instead.
    if (mGagFinished)
    {
        const int group = mTotalScore < 3000 ? 20 : mTotalScore < 5000 ? 21 : 22;
        mActionTimeline.addActionToTrack(kTrackScoreReveal, new Orvel::Action_PlayGroupSound(group, false));
        mActionTimeline.addActionToTrack(kTrackScoreReveal, new Orvel::Action_Delay(0.74f));
    }
    auto* finalGroup = new Orvel::ActionConcurrent();
    // The total's label still holds "0" and is hidden until this callback writes the number and
    // shows it.
    finalGroup->addAction(new Orvel::Action_Callback(
        Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_onShowFinalScore), nullptr));
    _addBounce(*finalGroup, _widget(186), 0.5f, 0.3f);
    _addBounce(*finalGroup, _widget(153), 0.5f, 0.3f);
    if (!mGagFinished)
        _addSound(*finalGroup, 112);
    finalGroup->addAction(new Orvel::Action_TimedCallback(
        3.0f, Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_doPostGagSoundTasks), nullptr));
    mActionTimeline.addActionToTrack(kTrackScoreReveal, finalGroup);
    auto* messageGroup = new Orvel::ActionConcurrent();
    messageGroup->addAction(new Orvel::Action_Callback(
        Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_onShowScoreMessage), nullptr));
    _addBounce(*messageGroup, _widget(160), 0.5f, 0.3f);
    mActionTimeline.addActionToTrack(kTrackScoreReveal, messageGroup);
}

// Queues the appearance of one star, the next in order. It serves both as a direct call from
// _showScoreUI and as a timed callback in the bonus sequence, and returns without effect once
// three stars have been shown.
void Screen_ResultsPortal::_onShowNextStar(void*)
{
    if (mStarsShown >= kStarCount)
        return;
    Orvel::Widget* placeholder = _widget(kStarPlaceholder + mStarsShown);
    if (placeholder == nullptr || mStarsShown >= static_cast<int>(mStarObjects.size()))
        return;
    const int index = mStarsShown;
    StarSeed& star = *mStarObjects[static_cast<size_t>(index)];
    Orvel::Color color = Orvel::Color::White;
    int soundGroup = 10;
    // Star indexes start at 0, so with mStars at 2 the stars 0 and 1 are happy and star 2 is the
    // abandoned grey one.
    if (static_cast<float>(index) >= mStars)
    {
        star.wasAbandoned();
        star.setBodyHidden(true);
        color = ABANDONED_STAR_COLOR;
        if (GameSettings::currentStoryline == kFirstStoryline || GameSettings::currentStoryline == kSecondStoryline)
            soundGroup = 23;
    }
    else
    {
        star.makeHappy();
        if (GameSettings::currentStoryline == kSecondStoryline)
            soundGroup = 13;
    }
    ++mStarsShown;
    Orvel::PropertyList colour;
    colour.setValueForKey("StarIndex", index);
    colour.setValueForKey("Color", color);
    auto* group = new Orvel::ActionConcurrent();
    // The colour is set by a queued step rather than here, so the star becomes visible together
    // with its own bounce and sound.
    group->addAction(new Orvel::Action_Callback(
        Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_setStarColor), &colour));
    _addBounce(*group, placeholder, 0.15f, 0.1f);
    _addSound(*group, soundGroup);
    group->addAction(new Orvel::Action_Delay(0.15f));
    mActionTimeline.addActionToTrack(kTrackScoreReveal, group);
}

// A missing list or key, or an index past the current stars, is ignored; the star list can be
// cleared by updateUI between queuing and running.
void Screen_ResultsPortal::_setStarColor(void* properties)
{
    const auto* list = static_cast<const Orvel::PropertyList*>(properties);
    if (list == nullptr || !list->keyExists("StarIndex") || !list->keyExists("Color"))
        return;
    const int index = (*list)["StarIndex"].asInt();
    if (index >= 0 && index < static_cast<int>(mStarObjects.size()))
        mStarObjects[static_cast<size_t>(index)]->setColor((*list)["Color"].asColor());
}

// Reveals the stars of a bonus level at 0, 0.15 and 0.30 seconds and the time needed for the next
// star at 0.45. The delays add up because the callbacks run in sequence.
void Screen_ResultsPortal::_startScoreBonus()
{
    const auto next = [this] { return Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_onShowNextStar); };
    auto* sequence = new Orvel::ActionSequence();
    sequence->addAction(new Orvel::Action_TimedCallback(0.0f, next(), nullptr));
    sequence->addAction(new Orvel::Action_TimedCallback(0.15f, next(), nullptr));
    sequence->addAction(new Orvel::Action_TimedCallback(0.15f, next(), nullptr));
    sequence->addAction(new Orvel::Action_TimedCallback(
        0.15f, Orvel::CreateMemberCallbackPtr(*this, &Screen_ResultsPortal::_onShowTimeRequirementLabel), nullptr));
    auto* group = new Orvel::ActionConcurrent();
    group->addAction(sequence);
    mActionTimeline.addActionToTrack(kTrackScoreReveal, group);
}

void Screen_ResultsPortal::_onShowTimeRequirementLabel(void*)
{
    if (mNextStarIcon != nullptr)
        mNextStarIcon->setVisible(true);
    if (mNextStarLabel != nullptr)
        mNextStarLabel->setVisible(true);
}

void Screen_ResultsPortal::_onShowFinalScore(void*)
{
    if (Orvel::Widget_Label* total = _label(153))
    {
        total->setText(std::to_string(mTotalScore));
        total->setVisible(true);
    }
    _setVisible(1, false);
    // Widget 186 is shown just when time, stars and overflow are all at their maximum; for other
    // results the bounce queued for it goes unseen.
    _setVisible(186, mAllMaxed);
}

// Picks one message by rank: everything maxed, then a new best score, then the previous best from
// the player database. With no stored score the label is hidden again.
void Screen_ResultsPortal::_onShowScoreMessage(void*)
{
    Orvel::Widget_Label* message = _label(160);
    if (message == nullptr)
        return;
    message->setVisible(true);
    if (mAllMaxed)
    {
        message->setText(Orvel::TextManager::getString("MAX_SCORE"));
        return;
    }
    if (mIsHighScore)
    {
        message->setText(Orvel::TextManager::getString("HI_SCORE"));
        return;
    }
    std::string level = GameSettings::currentLevelName;
    // Cuts the file extension to match the name in the database. A dot counts only when no slash
    // follows it: "a/b.xml" becomes "a/b", while "a.b/c" stays whole.
    const size_t dot = level.find_last_of('.');
    if (dot != std::string::npos && level.find('/', dot) == std::string::npos)
        level.erase(dot);
    const std::optional<int64_t> best = PlayerDatabase::readInt("BestScore", "LevelInfo", "Name = ?", {level});
    if (!best.has_value())
    {
        message->setVisible(false);
        return;
    }
    std::string text = Orvel::TextManager::getString("PREV_HI_SCORE");
    const std::string value = std::to_string(*best);
    // The translated text may carry a %s for the number; if it does not, the number is appended
    // after a space.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    else
        text += " " + value;
    message->setText(text);
}

// Works in two stages. A call made before the gag is finished fades the ambient loop and marks the
// gag as finished; a later call also stops the scene's looping sounds and, if music is on, starts
// the results music for the storyline.
void Screen_ResultsPortal::_doPostGagSoundTasks(void*)
{
    _fadeAmbientLoopOut();
    if (!mGagFinished)
    {
        mGagFinished = true;
        return;
    }
    if (mSceneWidget && mSceneWidget->getSkeletonActor())
        mSceneWidget->getSkeletonActor()->stopAllLoopingSFX();
    if (GameSettings::musicOn)
    {
        Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
        sound->playMusicFromGroup(GameSettings::currentStoryline == kSecondStoryline ? 3u : 2u, false);
        sound->setMusicVolume(0.7f);
    }
}

// ---------------------------------------------------------------------------------------------------
// Every frame

void Screen_ResultsPortal::_updateStarsAndRows(float dt)
{
    const float screenWidth = Orvel::ScreenCoord::sScreenSize.x;
    for (int i = 0; i < static_cast<int>(mStarObjects.size()); ++i)
    {
        StarSeed& star = *mStarObjects[static_cast<size_t>(i)];
        Orvel::Vector2& size = mStarSizes[static_cast<size_t>(i)];
        // A star whose sprites arrived after it was built is measured once they are there.
        if (size.x == 0.0f || size.y == 0.0f)
            size = star.getSpriteWorldSizeAt(0);
        const Orvel::Widget* placeholder = _widget(kStarPlaceholder + i);
        if (placeholder != nullptr && size.x != 0.0f && size.y != 0.0f)
        {
            // A quarter of the screen width times the placeholder's scale, following its bounce;
            // the screen's y runs downwards, so the star is flipped to stand upright.
            const Orvel::Vector2 scale = placeholder->getLocalScale2D();
            // Dividing by the stored size makes the result independent of the sprite. With a
            // screen 1000 wide, a placeholder scale of 1 and a sprite 200 wide, the scale is 250 /
            // 200 = 1.25. Height uses the screen width too, so the star comes out square.
            star.setLocalScale2D(Orvel::Vector2(scale.x * screenWidth * 0.25f / std::abs(size.x),
                                                -scale.y * screenWidth * 0.25f / std::abs(size.y)));
            star.setLocalPosition2D(placeholder->getWorldPosition2D());
            star.updateShapes();
        }
        star.update(dt);
    }
    // Until the bob curve is loaded the rows stay at rest, while the stars above are updated
    // regardless.
    if (!mBobCurve)
        return;
    for (size_t k = 0; k < mBobbingRows.size() && k < static_cast<size_t>(kBobbingRowCount); ++k)
    {
        // The rows share one phase and differ by their offset, so they move in a wave. With a base
        // y of 100 and a curve value of 0.5, a widget is placed at 107.5.
        const float bob = mBobCurve->evaluate(mBobPhase + ROW_PHASES[k]);
        for (const BobbingWidget& entry : mBobbingRows[k])
            entry.widget->setLocalPosition2D(Orvel::Vector2(entry.base.x, entry.base.y + kBobHeight * bob));
    }
}

void Screen_ResultsPortal::_updateNotifications(float dt)
{
    Orvel::Widget_Label* label = _label(170);
    const int count = static_cast<int>(mNotifications.size());
    for (int i = mNotificationIndex; i < count; ++i)
    {
        mNotificationTimer -= dt;
        const bool last = mNotificationIndex == count - 1;
        const Orvel::Color base = mNotificationBaseColor;
        // Fade-in. At a timer of 5.0 or 3.75 t is clamped to 1 and the text is fully transparent;
        // below 3.5 it starts to appear, and at 2.8 t is 0 and the base colour is back.
        if (label != nullptr && mNotificationTimer >= kNotificationFadeInStart)
        {
            const float t = std::clamp((mNotificationTimer - kNotificationFadeInStart) / kNotificationFade, 0.0f, 1.0f);
            label->mTextColor = Orvel::Color(base.r - scaledChannel(t, base.r), base.g - scaledChannel(t, base.g),
                                             base.b - scaledChannel(t, base.b), base.a - scaledChannel(t, base.a));
        }
        else if (label != nullptr && mNotificationTimer <= kNotificationFade && !(last && mKeepLastNotification))
        {
            // Fade-out over the last 0.7 of the timer, reaching zero colour as it runs out.
            // Between 2.8 and 0.7 neither branch applies and the text keeps its colour.
            const float t = std::clamp(mNotificationTimer / kNotificationFade, 0.0f, 1.0f);
            label->mTextColor = Orvel::Color(scaledChannel(t, base.r), scaledChannel(t, base.g),
                                             scaledChannel(t, base.b), scaledChannel(t, base.a));
        }
        if (mNotificationTimer > 0.0f)
            continue;
        // Once the index reaches the count the loop no longer runs, so the last text stays as it
        // is: visible if it is to be kept, transparent otherwise.
        ++mNotificationIndex;
        if (mNotificationIndex >= count)
            break;
        mNotificationTimer = kNextNotificationTime;
        if (label != nullptr)
            label->setText(mNotifications[static_cast<size_t>(mNotificationIndex)]);
    }
}

// Draws the time bonus as a filled sector over widget 182, using that widget's texture. Nothing is
// drawn while the widget is hidden, so the clock appears with its score row.
void Screen_ResultsPortal::_drawClock()
{
    Orvel::Widget* clock = _widget(182);
    if (clock == nullptr || !clock->isVisible() || !clock->getTexture(0))
        return;
    const Orvel::SharedPtr<Orvel::Texture> texture = clock->getTexture(0);
    const float radius = 0.5f * clock->getBaseSize().y * clock->getWorldScale2D().y;
    // The rectangle takes a corner and a size, so the texture's minimum and maximum coordinates
    // are converted to width and height.
    const Orvel::Rect uv(texture->minUV_.x, texture->minUV_.y, texture->maxUV_.x - texture->minUV_.x,
                         texture->maxUV_.y - texture->minUV_.y);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    // The last argument is the share of the circle to fill: half of the maximum time bonus gives
    // 0.5. Both numbers are cast because dividing them as integers would give 0 for a bonus below
    // the maximum.
    mSpriteBatch.drawSweptCircle(texture, clock->getWorldPosition2D(), radius, uv, BONUS_CLOCK_COLOR, 16,
                                 static_cast<float>(mTimeBonusOnClock)
                                     / static_cast<float>(DadezConstants::MAX_SCORE_TIME_BONUS));
    mSpriteBatch.flush();
}

} // namespace Dadez
