/*
 * Runs the reset page, where a set order of taps on spots opens the erase prompt and, in developer
 * mode, another order opens the debug menu. Taps go from handleEvent to _animateTap and _tap; the
 * accepted prompt comes back in messageRx, which queues a burst of the stars, a delay and
 * _resetGame on the star timeline. update drives that timeline, so the erase happens inside an
 * update. _resetGame then opens a closing dialogue, whose answer starts a countdown that leaves
 * the page. Track 0 is shared by the tap animation and the reset, so taps are refused once the
 * reset is queued.
 */
#include "Screens/Menus/Screen_SettingsReset.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BasicActions.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDataSerializer.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/ConfinedSqlScript.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "Objects/GameActions.h"
#include "Objects/Star.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "KQJ";
// Has to hold the longest tap order, which is four taps.
constexpr int kHistoryCapacity = 5;
constexpr unsigned int kRightTapSoundGroup = 10;
constexpr unsigned int kErrorSoundGroup = 11;
constexpr float kTapScaleTime = 0.1f;
constexpr float kTapScaleFactor = 1.2f;
constexpr float kBurstTime = 0.25f;
constexpr float kBurstScale = 10.0f;
constexpr float kResetDelay = 0.35f;
// Number of updates from the closing dialogue's answer until the page leaves.
constexpr int kLeaveFrames = 3;
constexpr float kStarWidthFraction = 0.2f;
constexpr const char* kStarDefinition = "/Dadez/Objects/star.hs";

// The generic dialogue with localised texts; its answers carry `id`.
void openDialogue(int type, const char* header, const char* body, int id)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", type);
    properties.setValueForKey("Header", Orvel::TextManager::getString(header));
    properties.setValueForKey("Body", Orvel::TextManager::getString(body));
    properties.setValueForKey("ID", id);
    ScreenSettings::goDialogue(properties);
}

void playSound(unsigned int group)
{
    Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}
} // namespace

// Zero-based indices counted from W_FirstSpot: RESET_ORDER is the fourth, third, fourth and second
// spot. The two orders must begin differently, as _startPath picks the path from the first tap.
const std::vector<int> Screen_SettingsReset::RESET_ORDER = {3, 2, 3, 1};
const std::vector<int> Screen_SettingsReset::VERSION_ORDER = {1, 2, 2};

Screen_SettingsReset::Screen_SettingsReset()
    : QelmScreen(SCREEN_SETTINGS_RESET)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    mTapHistory.setCapacity(kHistoryCapacity);
    mStarTimeline.addTrack();
}

Screen_SettingsReset::~Screen_SettingsReset()
{
    // The queued actions hold raw pointers to the stars and to mFadeAlpha, so they are dropped
    // while those still exist.
    mStarTimeline.clearActions();
}

void Screen_SettingsReset::enter()
{
    _buildUI();
}

void Screen_SettingsReset::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_SettingsReset::_finishedLoadingWidgets));
}

void Screen_SettingsReset::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    auto* text = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Text);
    ScreenSettings::wrapTextInLabel(text, 1.0f);
    if (auto* subText = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_SubText); subText && text)
    {
        // The order hint gets lines of its own (as one line it runs off the page), never larger
        // than the text above it.
        ScreenSettings::wrapTextInLabel(subText, 1.0f);
        // Both scales are copied and the text is placed anew, since its position was worked out
        // for the larger size.
        if (subText->mTextScale > text->mTextScale)
        {
            subText->mTextScale = text->mTextScale;
            subText->mFittedTextScale = text->mFittedTextScale;
            subText->_setTextTopLeft();
        }
    }
    const Orvel::Widget* first = mWidgetMgr->getWidget(W_FirstSpot);
    // _starLoaded sizes the stars by this scale; without a first spot it falls back to 1.
    mSpotScale = first != nullptr ? first->getLocalScale2D() : Orvel::Vector2(1.0f, 1.0f);
    // Stops before W_LastSpot: that spot can be tapped but gets no star, which is why _animateTap
    // checks its index.
    for (int id = W_FirstSpot; id < W_LastSpot; ++id)
    {
        const Orvel::Widget* spot = mWidgetMgr->getWidget(id);
        if (spot == nullptr)
            continue;
        // The star and its scale are stored before init, so _starLoaded can find the star by its
        // pointer even if the callback comes at once. mStars and mStarScales must stay in step, as
        // one index serves both.
        mStars.push_back(
            std::make_unique<StarSeed>(spot->getLocalPosition2D(), spot->getLocalAngleZ(), spot->getLocalScale2D()));
        mStarScales.push_back(spot->getLocalScale2D());
        mStars.back()->setDisplayOnly(true);
        mStars.back()->init(kStarDefinition, Orvel::PropertyList(),
                            Orvel::CreateMemberCallbackPtr(*this, &Screen_SettingsReset::_starLoaded));
    }
}

// Finds the loaded star by its address, because the stars share this callback and it must not
// depend on the order in which they finish.
void Screen_SettingsReset::_starLoaded(void* result)
{
    const auto* loaded = static_cast<const ObjectLoadedParameters*>(result);
    if (loaded == nullptr || loaded->result != OLR_Loaded)
        return;
    for (size_t i = 0; i < mStars.size(); ++i)
    {
        StarSeed* star = mStars[i].get();
        if (star != loaded->object)
            continue;
        // Each star's first sprite measures a fifth of the screen width times the first spot's scale.
        const Orvel::Vector2 size = star->getSpriteWorldSizeAt(0);
        // The wanted size over the present size corrects the present scale. Example: screen width
        // 1000 and spot scale 1 want 200; a sprite 100 wide at scale 0.5 gets 200 * 0.5 / 100 = 1.
        // The height is measured against the screen's width too.
        const Orvel::Vector2 scale = star->getLocalScale2D();
        const float width = kStarWidthFraction * Orvel::ScreenCoord::sScreenSize.x;
        // Level objects are drawn for a world whose y runs up; this page's y runs down, so the star
        // is turned the right way up by a negative y scale (else its face stood on its head).
        if (size.x > 0.0f && size.y > 0.0f)
            star->setLocalScale2D(
                Orvel::Vector2(width * mSpotScale.x * scale.x / size.x, -width * mSpotScale.y * scale.y / size.y));
        star->updateShapes();
        // _animateTap brings the star back to this scale, so it has to be the fitted one and no
        // longer the spot's.
        mStarScales[i] = star->getLocalScale2D();
        // Moods: the first star is afraid, the second sad, the third happy.
        if (i == 0)
            star->makeAfraid();
        else if (i == 1)
            star->makeSad();
        else
            star->makeHappy();
    }
}

void Screen_SettingsReset::update(float dt, bool)
{
    mStarTimeline.execute(dt);
    // Set to 3, the count reaches 0 in the third update. It is put to -1 before backKeyPressed,
    // which refuses to leave while the count is 0 or more.
    if (mLeaveCountdown > 0 && --mLeaveCountdown < 1)
    {
        mLeaveCountdown = -1;
        backKeyPressed();
    }
    mWidgetMgr->update(dt);
    for (const auto& star : mStars)
        star->update(dt);
    if (mResetting && mFadeAlpha != 0.0f)
    {
        // The four channels fall together, so the colour fades along with the alpha; 0.5 gives
        // 127. The clamp keeps the value within what an unsigned char can hold.
        const auto channel = static_cast<unsigned char>(255.0f * std::clamp(mFadeAlpha, 0.0f, 1.0f));
        for (const auto& star : mStars)
            star->setColor(Orvel::Color(channel, channel, channel, channel));
    }
}

void Screen_SettingsReset::draw(int layer)
{
    if (layer == 0)
        return;
    drawWidgetsStandard(layer);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    for (const auto& star : mStars)
        star->draw(&mSpriteBatch, InteractiveObject::DL_Front, false, 0.2f);
    mSpriteBatch.flush();
}

void Screen_SettingsReset::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == W_Back)
    {
        backKeyPressed();
        return;
    }
    if (widgetId < W_FirstSpot || widgetId > W_LastSpot)
        return;
    // Once the erase is confirmed the star track holds the reset itself: taps wait for it.
    if (mResetting)
        return;
    const int index = widgetId - W_FirstSpot;
    _animateTap(index);
    _tap(index);
}

// Grows the star to 1.2 times its size and back, 0.1 seconds each way. Clearing the track drops an
// unfinished animation, and working from the stored scale instead of the current one keeps quick
// taps from making the star larger and larger.
void Screen_SettingsReset::_animateTap(int index)
{
    if (index < 0 || index >= static_cast<int>(mStars.size()))
        return;
    StarSeed* star = mStars[size_t(index)].get();
    const Orvel::Vector2 base = mStarScales[size_t(index)];
    mStarTimeline.clearTrack(0);
    auto* sequence = new Orvel::ActionSequence();
    sequence->addAction(new Action_ScaleInteractiveObject(star, base * kTapScaleFactor, kTapScaleTime, true));
    sequence->addAction(new Action_ScaleInteractiveObject(star, base, kTapScaleTime, true));
    mStarTimeline.addActionToTrack(0, sequence);
}

// Forgets the path and the taps so far; _tap relies on mCount being 0 afterwards.
void Screen_SettingsReset::_clearRecogniser()
{
    mTapHistory.setCapacity(kHistoryCapacity);
    mTapPath = TP_None;
}

bool Screen_SettingsReset::debugMenuAvailable()
{
    return DeveloperMode::isOn();
}

// The developer path is tested first. A tap that begins neither order leaves mTapPath as it was,
// which is TP_None at both calls in _tap.
void Screen_SettingsReset::_startPath(int index)
{
    if (debugMenuAvailable() && index == VERSION_ORDER.front())
        mTapPath = TP_Version;
    else if (index == RESET_ORDER.front())
        mTapPath = TP_Reset;
}

// Follows one order at a time and compares the tap with the entry at mCount. Example: 3, 2, 3, 1
// opens the erase prompt. After 3, 2 a tap on 0 plays the error sound and clears the path, while
// after 3, 2, 3 another 3 plays the error sound but counts as the first tap of a new try, so 2 is
// expected next.
void Screen_SettingsReset::_tap(int index)
{
    if (mTapPath == TP_None)
        _startPath(index);
    const std::vector<int>* order = mTapPath == TP_Reset ? &RESET_ORDER
        : mTapPath == TP_Version                         ? &VERSION_ORDER
                                                         : nullptr;
    if (order != nullptr && index == (*order)[size_t(mTapHistory.mCount)])
    {
        mTapHistory.push(index);
        playSound(kRightTapSoundGroup);
        if (mTapHistory.mCount < static_cast<int>(order->size()))
            return;
        const bool reset = mTapPath == TP_Reset;
        // Cleared before the dialogue opens, so after a declined prompt the order has to be tapped
        // from the start. The path is read into reset first because this wipes it.
        _clearRecogniser();
        if (reset)
        {
            openDialogue(2, "ARE_YOU_SURE", "CANNOT_BE_UNDONE", kPromptId);
        }
        else
            ScreenSettings::goDebugMenu(true);
        return;
    }
    // A wrong tap.
    const bool hadRightTaps = mTapHistory.mCount > 0;
    _clearRecogniser();
    // No right taps means that this tap began no order; it sounds the same as a right one.
    if (!hadRightTaps)
    {
        playSound(kRightTapSoundGroup);
        return;
    }
    Orvel::SoundManager::getInstancePtr()->playSoundSpecific(kErrorSoundGroup, 1, 1.0f);
    _startPath(index);
    if (mTapPath != TP_None)
        mTapHistory.push(index);
}

// Answers are told apart by the ID given to openDialogue; a message without one counts as -1.
// mResetting lets the first acceptance through and keeps a second from queueing another reset.
bool Screen_SettingsReset::messageRx(const Orvel::Message& message)
{
    const Orvel::Property* id = message.getValueForKey("ID");
    const int dialogueId = id != nullptr ? id->asInt() : -1;
    if (message.getID() == MID_NotifyDialogueAccepted && dialogueId == kPromptId && !mResetting)
    {
        mResetting = true;
        // Removes a tap animation still on the track, so it does not mix with the burst.
        mStarTimeline.clearTrack(0);
        auto* burst = new Orvel::ActionConcurrent();
        for (size_t i = 0; i < mStars.size(); ++i)
        {
            mStars[i]->makeHappy();
            burst->addAction(new Action_ScaleInteractiveObject(
                mStars[i].get(), mStars[i]->getLocalScale2D() * kBurstScale, kBurstTime, false));
        }
        burst->addAction(new Orvel::Action_FloatLerpTo(&mFadeAlpha, 0.0f, kBurstTime));
        // The burst's 0.25 seconds and the delay's 0.35 put _resetGame about 0.6 seconds after the
        // answer.
        auto* sequence = new Orvel::ActionSequence();
        sequence->addAction(burst);
        sequence->addAction(new Orvel::Action_Delay(kResetDelay));
        sequence->addAction(new Orvel::Action_Callback(
            Orvel::CreateMemberCallbackPtr(*this, &Screen_SettingsReset::_resetGame), nullptr));
        mStarTimeline.addActionToTrack(0, sequence);
        return true;
    }
    if (message.getID() == MID_NotifyDialogueAlternative && dialogueId == kFinalDialogueId)
    {
        // Comes after _resetGame, so the language is written to the database as the reset left it.
        GameSettings::setLanguageInDB();
        mLeaveCountdown = kLeaveFrames;
        return true;
    }
    return false;
}

// A downloaded update script comes from a server: it runs confined to changing the player
// database's tables (never its transaction, another file or its settings), and a script refused or
// failed is rolled back whole.
void Screen_SettingsReset::_runDownloadedScript(const std::string& path)
{
    // 4194304 bytes; a file of exactly that size is still accepted.
    constexpr std::uintmax_t kMaxScriptBytes = 4u * 1024u * 1024u;
    std::error_code error;
    // The error_code form reports a missing file through error instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxScriptBytes)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "[Screen_SettingsReset] update script %s cannot be read or is too large\n",
                       path.c_str());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    sqlite3* database = Orvel::DatabaseManager::getDatabase(DadezConstants::PLAYER_DATABASE_KEY);
    if (database == nullptr)
        return;
    const Orvel::ConfinedSqlResult result = Orvel::runConfinedSqlScript(database, text.str());
    if (!result.succeeded)
        Logger::printf(kTag, Logger::LS_ERROR, "[Screen_SettingsReset] update script %s refused (%s); nothing of it is kept\n",
                       path.c_str(), result.error.c_str());
}

// The first path is a directory, whose .sql files are run in no promised order and without going
// into subdirectories; the second is a single script. An empty path means there is nothing to run.
void Screen_SettingsReset::_runDownloadedContentScripts()
{
    if (!GameSettings::LOTWDRAVUpdateScriptPath.empty())
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(GameSettings::LOTWDRAVUpdateScriptPath, error))
            if (entry.is_regular_file(error) && entry.path().extension() == ".sql")
                _runDownloadedScript(entry.path().string());
        if (error)
            Logger::printf(kTag, Logger::LS_ERROR, "[Screen_SettingsReset] cannot list %s\n",
                           GameSettings::LOTWDRAVUpdateScriptPath.c_str());
    }
    if (!GameSettings::IAPDRAVUpdateScriptPath.empty())
        _runDownloadedScript(GameSettings::IAPDRAVUpdateScriptPath);
}

// Order matters: the switches are read before the database is reset and written back afterwards.
// The downloaded scripts change the player database, so they run after the reset, which could
// otherwise undo their work.
void Screen_SettingsReset::_resetGame(void*)
{
    // The switches the player set survive the reset.
    constexpr FrontendSettings::Switch kKept[] = {FrontendSettings::Switch::Sound, FrontendSettings::Switch::Music,
                                                  FrontendSettings::Switch::Voice, FrontendSettings::Switch::Subtitles};
    bool kept[std::size(kKept)];
    for (size_t i = 0; i < std::size(kKept); ++i)
        kept[i] = FrontendSettings::switchIsOn(kKept[i]);
    if (GameRoot* root = GameRoot::getInstance())
        root->resetUserDatabase(DadezConstants::PLAYER_DATABASE_KEY);
    Orvel::AchievementManager::getInstancePtr()->resetAchievementProgress();
    PlayerDataSerializer::resetAll();
    PlayerDataSerializer::initAndMergeLocalInfo();
    _runDownloadedContentScripts();
    Frontend::broadcast(MID_RequestFacebookLogout);
    for (size_t i = 0; i < std::size(kKept); ++i)
        FrontendSettings::setSwitch(kKept[i], kept[i]);
    // Lets backKeyPressed leave again. mResetting stays true, so taps on the spots are still
    // ignored.
    mResetDone = true;
    openDialogue(0, "RESET", "GAME_IS_RESET", kFinalDialogueId);
}

void Screen_SettingsReset::backKeyPressed()
{
    // While the burst runs the reset is on its way: the page stays until it is done.
    if (mIsLeaving || mLeaveCountdown >= 0 || (mResetting && !mResetDone))
        return;
    mIsLeaving = true;
    ScreenSettings::goSettings(false, Orvel::PropertyList());
}

} // namespace Dadez
