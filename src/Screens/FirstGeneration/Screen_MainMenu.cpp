/*
 * Runs the main menu and, on a first load, the start-up work. enter() queues the load steps and
 * update() makes one step call per frame until the last reports done; then _goEnter and
 * _startIntro start the menu. Without a first load, enter() builds the layout at its end position.
 * _finishedLoadingWidgets records the positions and offsets that the slides in _animationTail work
 * from. Requests leave as broadcasts, and replies such as the connection status return through
 * messageRx.
 */
#include "Screens/FirstGeneration/Screen_MainMenu.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenAvailability.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Screens/Menus/FontRefresh.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Common/FrontendHelpers.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Screens/Menus/Screen_Loading.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "KQJ";
constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;
constexpr float kPi = 3.14159265358979f;
constexpr int kTitleSoundGroup = 351;
// The test in roomyDevice is strict, so a memory class of exactly 128 does not count as roomy.
constexpr int kRoomyMemoryClass = 128;
constexpr int kQuitDialogueId = 7;
constexpr int kNoConnectionDialogueId = 16;

// The steps get their record as a void pointer because they run through the generic callback's
// invoke(). The cast is unchecked, so a step may be invoked only with a LoadStepRecord, as
// update() does.
Screen_MainMenu::LoadStepRecord& recordOf(void* record)
{
    return *static_cast<Screen_MainMenu::LoadStepRecord*>(record);
}

// The grey level of a fade share: opaque at 0 or below, clear at 1 or above.
unsigned char greyOf(float share)
{
    // The guards keep the cast in range, since a share outside 0 to 1 would give a value that does
    // not fit an unsigned char. Inside, the product is cut to a whole number: a share of 0.25
    // gives 63.75, so 63, and a level of 192.
    if (share <= 0.0f)
        return 255;
    if (share >= 1.0f)
        return 0;
    return static_cast<unsigned char>(255 - static_cast<int>(255.0f * share));
}

// All four channels get the same level because draw() blends with GL_ONE and
// GL_ONE_MINUS_SRC_ALPHA: the colour must shrink along with the alpha, or a half-faded picture
// would still add its full brightness.
Orvel::Color grey(float share)
{
    const unsigned char g = greyOf(share);
    return Orvel::Color(g, g, g, g);
}

// The cosine ease of a slide's elapsed share: 0 at the start, 1 at the end.
float eased(float elapsed, float duration)
{
    // A duration of 0 counts as a finished slide and gives 1. _animationTail relies on this when
    // it zeroes the duration on the last frame. Otherwise the ratio is clamped: 0.25 gives about
    // 0.15, and 0.5 gives 0.5.
    const float ratio = duration > 0.0f ? elapsed / duration : 1.0f;
    return 0.5f - 0.5f * std::cos(kPi * std::clamp(ratio, 0.0f, 1.0f));
}

bool roomyDevice()
{
    return Orvel::PlatformManager::getInstancePtr()->mMemoryClass > kRoomyMemoryClass;
}
} // namespace

// The order is the load order, with mCurrentAtlas as the index. The flag is the reacquire mark
// that _atlasLoaded looks at; it is set for the particles atlas alone.
const std::array<Screen_MainMenu::AtlasEntry, Screen_MainMenu::kAtlasCount> Screen_MainMenu::mAtlasesToLoad = {{
    {"/Dadez/Textures/credits.imagelist", false},
    {"/Dadez/Textures/stars.imagelist", false},
    {"/Dadez/Textures/objects.imagelist", false},
    {"/Dadez/Textures/particles.imagelist", true},
    {"/Dadez/Textures/collectibles.imagelist", false},
    {"/Dadez/Textures/world_select_atlas.imagelist", false},
    {"/Dadez/Textures/achievements.imagelist", false},
    {"/Dadez/Textures/vexler_ui_atlas.imagelist", false},
    {"/Dadez/Textures/vexler_ui_atlas_in_game.imagelist", false},
}};

// Static, so this state outlives a single menu object: a menu made later finds the values where
// the former left them, until resetLoadState puts them back.
int Screen_MainMenu::mCurrentAtlas = 0;
int Screen_MainMenu::mLoadingAlpha = 255;
int Screen_MainMenu::mNumUpdateSteps = 0;
bool Screen_MainMenu::mGotNumUpdateSteps = false;
bool Screen_MainMenu::mFirstLoadWidgets = false;

void Screen_MainMenu::resetLoadState()
{
    mCurrentAtlas = 0;
    mLoadingAlpha = 255;
    mNumUpdateSteps = 0;
    mGotNumUpdateSteps = false;
    mFirstLoadWidgets = false;
}

Screen_MainMenu::Screen_MainMenu()
    : QelmScreen(SCREEN_MAIN_MENU)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_MainMenu::~Screen_MainMenu() = default;

// ---- Loading -------------------------------------------------------------------------------------

void Screen_MainMenu::loadPropertyList(const Orvel::PropertyList& properties)
{
    // FirstLoad wins over ReloadAtlases, as this branch returns. Leaving mLoaded false is what
    // makes update() run the load steps.
    if (properties.keyExists("FirstLoad"))
    {
        mFirstLoad = true;
        mFirstLoadWidgets = true;
        mLoaded = false;
        mCurrentAtlas = 0;
        mProgressCount = 0;
        // The progress bar and the holiday cross-fade share one total, so the fade ends at the
        // count that fills the bar.
        mProgressTotal = mFadeTotal = mAtlasesToLoadCount + static_cast<int>(mLoadSteps.size());
        return;
    }
    if (properties.keyExists("ReloadAtlases"))
    {
        Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
        textures->reloadTextureAtlas(kUIAtlas, Orvel::SharedPtr<Orvel::Callback>());
        for (const AtlasEntry& entry : mAtlasesToLoad)
            textures->reloadTextureAtlas(entry.path, Orvel::SharedPtr<Orvel::Callback>());
        GameSettings::reloadFluidTextures();
    }
    // Without FirstLoad the menu counts as loaded at once, even while reloaded atlases may still
    // be on their way, and update() skips the load steps.
    mLoaded = true;
}

void Screen_MainMenu::_addStep(void (Screen_MainMenu::*step)(void*))
{
    // The callback is bound to this object, and the steps run in the order they are added.
    mLoadSteps.push_back(Orvel::CreateMemberCallbackPtr(*this, step));
}

void Screen_MainMenu::enter()
{
    Orvel::TextureManager::getManager()->loadTextureAtlas(kUIAtlas, Orvel::SharedPtr<Orvel::Callback>());
    if (mFirstLoad)
    {
        mCurrentStep = 0;
        mLoadingAlpha = 255;
        mLoadSteps.clear();
        // The database step comes first, since later steps and the Christmas query read the
        // database it opens. update() also tests for steps 0 and 1 by index, so the first two have
        // to keep their places.
        _addStep(&Screen_MainMenu::_updateDatabase);
        _addStep(&Screen_MainMenu::_loadAtlases);
        _addStep(&Screen_MainMenu::_loadAchievementsFromDB);
        _addStep(&Screen_MainMenu::_loadAchievements);
        _addStep(&Screen_MainMenu::_loadFonts);
        _addStep(&Screen_MainMenu::_loadFluidTextures);
        _addStep(&Screen_MainMenu::_loadSounds);
        _addStep(&Screen_MainMenu::_loadOutro);
        // Taken before any step runs, because the ready notice of the database step leads to the
        // stored language being applied.
        GameSettings::systemLanguage = Orvel::TextManager::mCurrentLanguage;
    }
    else
    {
        _buildUI();
        // The layout pass has to be finished by now: _finishedLoadingWidgets fills mBasePositions
        // and measures mIntroEndOffset. There is no intro slide on this path, so the widgets go to
        // its end directly.
        _offsetWidgets(Orvel::Vector2(mIntroEndOffset, 0.0f));
        _goEnter();
    }
    Orvel::SoundManager::getInstancePtr()->stopMusic();
}

void Screen_MainMenu::update(float dt, bool isTop)
{
    // Under another screen nothing advances here: loading, slides and the restart of the title
    // sound wait until the menu is on top.
    if (!isTop)
        return;
    // The flag is spent on the first frame on top, whether or not the sound restarts. A sound in
    // another state than stopped is left alone, so it is not started twice.
    if (mResumeTitleSound)
    {
        mResumeTitleSound = false;
        if (mTitleSound && mTitleSound->getState() == Orvel::SoundEffectInstance::STATE_STOPPED)
            mTitleSound->play(1.0f);
    }
    if (!mLoaded)
    {
        if (mCurrentStep < mLoadSteps.size())
        {
            // A step may need many calls, one per frame, so that the loading picture can be drawn
            // in between. It gets the running count in the record, raises it, and sets done on its
            // last call.
            LoadStepRecord record;
            record.progress = mProgressCount;
            mLoadSteps[mCurrentStep]->invoke(&record);
            mProgressCount = record.progress;
            // Each call of step 0 is followed by a layout pass. mFirstLoadWidgets is true for the
            // first pass and false for the rest, which is how _finishedLoadingWidgets tells them
            // apart.
            if (mCurrentStep == 0)
            {
                _buildUI();
                mFirstLoadWidgets = false;
            }
            // The event is looked up from step 1 on, because step 0 has to open the player
            // database first.
            if (mCurrentStep == 1)
                GameSettings::mChristmasTheme = isTimebasedEvent("Christmas");
            if (GameSettings::mChristmasTheme)
                _holidayLoadingArt();
            // The index moves on only when the step is done, so an unfinished step is called again
            // on the next frame.
            if (record.done && ++mCurrentStep >= mLoadSteps.size())
            {
                mLoaded = true;
                _goEnter();
                _startIntro();
                Frontend::broadcast(MID_RequestInitCloudSync);
            }
        }
        if (auto* bar = Frontend::widgetAs<Orvel::Widget_ProgressBar>(mWidgetMgr, W_ProgressBar))
        {
            // Clamped because the count can pass the total: each database update raises the count
            // but is not part of the total. A count of 12 against a total of 10 shows a full bar.
            const float fraction = mProgressTotal > 0 ? float(mProgressCount) / float(mProgressTotal) : 0.0f;
            bar->updateValue(std::clamp(fraction, 0.0f, 1.0f));
        }
        // On the frame of the last step _startIntro has just set up the slide, so its first move
        // happens here, in the same frame.
        _animationTail(dt);
        return;
    }
    // Asked once per menu object, on the first frame after loading.
    if (!mContentAsked)
    {
        if (GameRoot* root = GameRoot::getInstance())
            root->authenticatePlayerWithPlatform();
        Frontend::broadcast(MID_RequestCheckForContent);
        mContentAsked = true;
    }
    mWidgetMgr->update(dt);
    if (GameSettings::mChristmasTheme)
        _holidayLook();
    _animationTail(dt);
}

void Screen_MainMenu::_makeHolidayArt()
{
    // The holiday art is a copy of the loading-art label under its own id and texture. No copy
    // means no widget to add, and the callers try again on a later frame.
    auto* art = ScreenSettings::copyAndFormatLabel(Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_LoadingArt),
                                                   W_HolidayArt, 0, Orvel::Vector2(0.0f, 0.0f), std::string(),
                                                   kHolidayTexture, false, false, true);
    if (art != nullptr)
        mWidgetMgr->addWidget(art, 2);
}

void Screen_MainMenu::_holidayLoadingArt()
{
    auto* loadingArt = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_LoadingArt);
    auto* holidayArt = Frontend::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_HolidayArt);
    if (mProgressCount < mFadeTotal)
    {
        // The call that makes the art leaves the colours alone; the fade starts with the next
        // call.
        if (holidayArt == nullptr)
        {
            _makeHolidayArt();
            return;
        }
        // The pictures cross-fade by progress, not by time. At 3 of 12 the share is 0.25, so the
        // loading art gets level 192, and the holiday art, with 0.75, gets level 64.
        const float share = float(mProgressCount) / float(mFadeTotal);
        if (loadingArt != nullptr)
            loadingArt->mBackgroundColor = grey(share);
        holidayArt->mBackgroundColor = grey(1.0f - share);
        return;
    }
    // The final swap belongs to the exact total; a higher count leaves the widgets as they are.
    if (mProgressCount == mFadeTotal && holidayArt != nullptr)
    {
        Frontend::setWidgetVisible(mWidgetMgr, W_LoadingArt, false);
        holidayArt->mBackgroundColor = grey(0.0f);
        Frontend::setWidgetVisible(mWidgetMgr, W_LoadingExtra, false);
        auto* button = Frontend::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_HolidayButton);
        const Orvel::Widget* source = mWidgetMgr->getWidget(W_HolidayTextureSource);
        if (button != nullptr && source != nullptr)
        {
            button->mTexture = button->mHilightTexture = source->getTexture(0);
            button->_applyTile();
        }
    }
}

void Screen_MainMenu::_holidayLook()
{
    Orvel::Widget* holidayArt = mWidgetMgr->getWidget(W_HolidayArt);
    // A menu opened without a first load has had no cross-fade, so its first frame makes the art
    // and hides the loading pictures. Later frames only keep the art and the button up to date.
    if (holidayArt == nullptr)
    {
        _makeHolidayArt();
        Frontend::setWidgetVisible(mWidgetMgr, W_LoadingArt, false);
        Frontend::setWidgetVisible(mWidgetMgr, W_LoadingExtra, false);
        return;
    }
    // The holiday art takes its place from the loading art and so follows the slide. update()
    // calls this before _animationTail, so during a slide it copies the place set on the frame
    // before.
    if (const Orvel::Widget* loadingArt = mWidgetMgr->getWidget(W_LoadingArt))
        holidayArt->setLocalPosition2D(loadingArt->getLocalPosition2D());
    auto* button = Frontend::widgetAs<Orvel::Widget_PushButton>(mWidgetMgr, W_HolidayButton);
    const Orvel::Widget* source = mWidgetMgr->getWidget(W_HolidayTextureSource);
    if (button != nullptr && source != nullptr)
    {
        button->mTexture = button->mHilightTexture = source->getTexture(0);
        button->_applyTile();
    }
}

void Screen_MainMenu::_updateDatabase(void* data)
{
    LoadStepRecord& record = recordOf(data);
    GameRoot* root = GameRoot::getInstance();
    // The first call only counts, so the layout is built before any update runs. With 3 update
    // steps the work takes five calls: one to count, three to update and one to open the database.
    if (!mGotNumUpdateSteps)
    {
        // A missing root or a negative count gives 0, and the next call goes straight to opening
        // the database.
        mNumUpdateSteps = root != nullptr ? std::max(0, root->getNumberOfDatabaseUpdateSteps(kKey)) : 0;
        mGotNumUpdateSteps = true;
        return;
    }
    if (mNumUpdateSteps > 0)
    {
        if (root != nullptr)
            root->updateDatabase(kKey);
        --mNumUpdateSteps;
        ++record.progress;
        return;
    }
    if (root == nullptr || root->openUserDatabase(kKey) != 1)
        Logger::printf(kTag, Logger::LS_ERROR, "[Screen_MainMenu] the player database could not be opened\n");
    // Sent only after the attempt to open the database, since a receiver may query it: this menu
    // answers the ready notice by applying the stored language.
    Frontend::broadcast(MID_RequestPrepareContentDownloads);
    Frontend::broadcast(MID_NotifyDatabaseReady);
    record.done = true;
}

void Screen_MainMenu::_loadAtlases(void* data)
{
    LoadStepRecord& record = recordOf(data);
    Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
    if (mCurrentAtlas < mAtlasesToLoadCount)
    {
        textures->loadTextureAtlas(mAtlasesToLoad[size_t(mCurrentAtlas)].path,
                                   Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_atlasLoaded));
        ++mCurrentAtlas;
    }
    // If mAtlasesToLoadCount is 9, calls one to eight load an entry and return here. The ninth
    // loads the last entry and goes on to the collectibles atlas, and the tenth only reports done.
    ++record.progress;
    if (mCurrentAtlas < mAtlasesToLoadCount)
        return;
    if (mCurrentAtlas == mAtlasesToLoadCount)
    {
        textures->loadTextureAtlas(GameSettings::promotionSuffix.empty() ? "/Dadez/Textures/collectibles.imagelist"
                                                                         : "/Dadez/Textures/collectibles_promo.imagelist",
                                   Orvel::SharedPtr<Orvel::Callback>());
        // Raised past the count so that the extra atlas is asked for once and the next call
        // reaches the end of the step.
        ++mCurrentAtlas;
        return;
    }
    record.done = true;
}

void Screen_MainMenu::_atlasLoaded(void* data)
{
    const auto* result = static_cast<const Orvel::TextureAtlasCallbackParameters*>(data);
    if (result == nullptr || !result->texture)
        return;
    // An atlas without the reacquire mark passes through unchanged. The name must equal the path
    // in the table exactly, or the texture is not asked for again.
    for (const AtlasEntry& entry : mAtlasesToLoad)
        if (entry.reacquire && result->atlasName == entry.path)
            Orvel::TextureManager::getManager()->getTexture(result->texture->getFileName(),
                                                            Orvel::SharedPtr<Orvel::Callback>(),
                                                            Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

void Screen_MainMenu::_loadAchievementsFromDB(void* data)
{
    Logger::printf("KQV", Logger::LS_DEBUG, "Loading Achievements\n");
    Orvel::AchievementManager* achievements = Orvel::AchievementManager::getInstancePtr();
    achievements->mImageFolder = "/Dadez/Textures/Achievements/";
    // Needs the player database, so this step must stay behind the database step.
    achievements->loadAchievements(kKey, "Achievements");
    ++recordOf(data).progress;
    recordOf(data).done = true;
}

void Screen_MainMenu::_loadAchievements(void* data)
{
    // The notices the rest of the game shows (the standard one among them), as the start-up loader
    // installs them.
    Screen_Loading::installNotices();
    ++recordOf(data).progress;
    recordOf(data).done = true;
}

void Screen_MainMenu::_loadFonts(void* data)
{
    FontRefresh::reloadGameFontsEverywhere();
    ++recordOf(data).progress;
    recordOf(data).done = true;
}

void Screen_MainMenu::_loadFluidTextures(void* data)
{
    GameSettings::loadFluidTextures();
    ++recordOf(data).progress;
    recordOf(data).done = true;
}

void Screen_MainMenu::_loadSounds(void* data)
{
    // Each volume from its own setting: effects at the effects volume, voices at the voice volume.
    FrontendSettings::startSounds();
    ++recordOf(data).progress;
    recordOf(data).done = true;
}

void Screen_MainMenu::_loadOutro(void* data)
{
    // The step ends one call after the alpha reaches 0, because it tests the value from before the
    // subtraction. With a step of 100 the alpha would go 155, 55, 0, and the fourth call would
    // report done. No progress is counted here, so the bar stands still meanwhile.
    const int previous = mLoadingAlpha;
    mLoadingAlpha = std::max(0, mLoadingAlpha - kOutroAlphaStep);
    if (previous == 0)
        recordOf(data).done = true;
    using namespace DadezConstants;
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->init("VoiceInfo");
    voices->setEventThresholdRange(LevelIntro, 3, 6);
    voices->setEventThresholdRange(LevelWin, 2, 4);
    voices->setEventThresholdRange(LevelFail, 4, 8);
    // For these four kinds both bounds are equal, so the range holds a single value.
    for (VoiceInfo_LocationTypes kind : {IdleBark, LevelIntro_Bonus, LevelWin_Bonus, LevelFail_Bonus})
        voices->setEventThresholdRange(kind, 1, 1);
}

bool Screen_MainMenu::isTimebasedEvent(const std::string& eventName)
{
    // SQL turns both dates into seconds, so they compare as whole numbers. strftime takes a date
    // without a time of day as midnight, so an EndDate of that form ends the event as that day
    // begins, not as it closes.
    Orvel::DatabaseIterator row(kKey,
                                "SELECT CAST(strftime('%s', StartDate) AS INTEGER), CAST(strftime('%s', EndDate) AS "
                                "INTEGER) FROM TimebasedEventInfo WHERE EventName=?",
                                Orvel::SQLValues{Orvel::SQLValue(eventName)});
    // An event without a row is not running; if several rows share the name, the first one
    // returned decides.
    if (!row.next())
        return false;
    const int64_t start = row.getIntAtIndex(0);
    const int64_t end = row.getIntAtIndex(1);
    if (Orvel::DateTime::getCurrentUnixLocalTime() < start)
        return false;
    // Both ends belong to the event: with a start of 1000 and an end of 2000, the times 1000 and
    // 2000 still count.
    return end >= Orvel::DateTime::getCurrentUnixLocalTime();
}

void Screen_MainMenu::_loadPreferredLanguage()
{
    // Reached through MID_NotifyDatabaseReady on a first load. The costly font reload is skipped
    // when applyStoredLanguage returns false.
    if (FrontendSettings::applyStoredLanguage())
        FontRefresh::reloadGameFontsEverywhere();
}

// ---- The running menu ----------------------------------------------------------------------------

void Screen_MainMenu::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_finishedLoadingWidgets));
}

float Screen_MainMenu::_measureIntroEndOffset() const
{
    const Orvel::Widget* art = mWidgetMgr->getWidget(W_LoadingArt);
    const Orvel::Widget* reference = mWidgetMgr->getWidget(W_IntroReference);
    if (art == nullptr || reference == nullptr)
        return 0.0f;
    // A shift that both widgets share cancels out: 480 against 160 gives 320, and so does 580
    // against 260. A missing widget gives 0, which means no shift.
    return art->getLocalPosition2D().x - reference->getLocalPosition2D().x;
}

void Screen_MainMenu::_finishedLoadingWidgets(void* data)
{
    // The data points to an int that is 1 when the layout was read. After a failed read neither
    // branch below runs, so positions and offsets keep their former values.
    const bool read = data != nullptr && *static_cast<int*>(data) == 1;
    const Orvel::Widget* art = mWidgetMgr->getWidget(W_LoadingArt);
    // The start of the slide is a share of the loading art's drawn width: 640 wide at scale 0.5
    // with a share of 0.5 would give 160.
    const float startOffset = art != nullptr ? art->getBaseSize().x * art->getWorldScale2D().x * kIntroStartShare : 0.0f;
    if (read && !mFirstLoadWidgets)
    {
        Orvel::PropertyList request;
        request.setValueForKey("verbose", 1);
        Frontend::broadcast(MID_RequestVersion, request);
        const Orvel::Widget* logo = mWidgetMgr->getWidget(W_Logo);
        const std::string code = Orvel::TextManager::getISOCodeForCurrentLanguage();
        // English keeps the logo of the layout. For another language a file named after its code
        // is looked up first, such as ui_logo_fr.png for "fr", and _fileExistsCallback swaps the
        // texture only if it exists.
        if (logo != nullptr && logo->getTexture(0) && code != Orvel::TextManager::getISOCodeForLanguage(Orvel::ENGLISH_NTSC))
        {
            Orvel::PropertyList userData;
            userData.setValueForKey("loc_texture", 1);
            Orvel::FileManager::getInstancePtr()->fileExists(
                "/Dadez/Textures/ui_logo_" + code + ".png",
                Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_fileExistsCallback), userData);
        }
        Frontend::setWidgetVisible(mWidgetMgr, W_DeveloperAnimationTest, false);
        Frontend::setWidgetVisible(mWidgetMgr, W_DeveloperAchievementsTest, false);
        // In a first load the positions recorded by the first pass stay in force; that pass had
        // already put the settings row at the start of its own slide.
        if (!mFirstLoad)
            for (int id = 0; id <= kLastBaseWidget; ++id)
                if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
                    mBasePositions[widget] = widget->getWorldPosition2D();
        mIntroStartOffset = startOffset;
        mIntroEndOffset = _measureIntroEndOffset();
        mIntroEndOffsetMeasured = true;
        if (Orvel::Widget* social = mWidgetMgr->getWidget(W_Social))
            social->setLayer(20);
    }
    else if (read)
    {
        if (mFirstLoad)
        {
            Orvel::Widget* settings = mWidgetMgr->getWidget(W_Settings);
            Orvel::Widget* social = mWidgetMgr->getWidget(W_Social);
            if (settings != nullptr)
            {
                // The layout's y is where the row's slide ends, and its start is that y times
                // kSettingsRowLowering. With a y of 100 and a factor of 1.5 the row would go from
                // 150 to 100.
                mSettingsRowEndY = settings->getLocalPosition2D().y;
                mSettingsRowStartY = mSettingsRowEndY * kSettingsRowLowering;
            }
            for (Orvel::Widget* widget : {settings, social})
                if (widget != nullptr)
                {
                    const Orvel::Vector2 at = widget->getLocalPosition2D();
                    // This has to come before the base positions are recorded below, so that the
                    // intro slide carries the row along at its start height.
                    widget->setLocalPosition2D(Orvel::Vector2(at.x, at.y * kSettingsRowLowering));
                }
        }
        for (int id = 0; id <= kLastBaseWidget; ++id)
            if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
                mBasePositions[widget] = widget->getWorldPosition2D();
        mIntroStartOffset = startOffset;
    }
    // Each layout pass of a first load moves the widgets to the start of the slide, where they
    // wait until loading is over.
    if (mFirstLoad)
        _offsetWidgets(Orvel::Vector2(mIntroStartOffset, 0.0f));
}

void Screen_MainMenu::_offsetWidgets(const Orvel::Vector2& offset)
{
    // Positions are set from the recorded base, not from the last place, so repeated calls do not
    // add up: a base x of 100 with an offset of 320 gives 420 however often this runs. The keys
    // are plain pointers, so a recorded widget must outlive its entry.
    for (const auto& [widget, base] : mBasePositions)
        widget->setLocalPosition2D(Orvel::Vector2(base.x + offset.x, base.y + offset.y));
}

Orvel::Vector2 Screen_MainMenu::basePosition(int widgetId) const
{
    // An id without a recorded position gives (0, 0), which a caller cannot tell from a widget
    // that really stands there.
    const auto base = mBasePositions.find(mWidgetMgr->getWidget(widgetId));
    return base != mBasePositions.end() ? base->second : Orvel::Vector2(0.0f, 0.0f);
}

void Screen_MainMenu::_startIntro()
{
    // A first load whose database step took a single frame had no layout pass that measures the end
    // of the slide; it is measured now, so that every first load slides to the menu's place.
    if (!mIntroEndOffsetMeasured)
    {
        mIntroEndOffset = _measureIntroEndOffset();
        mIntroEndOffsetMeasured = true;
    }
    mIntroFrom = Orvel::Vector2(mIntroStartOffset, 0.0f);
    mIntroTo = Orvel::Vector2(mIntroEndOffset, 0.0f);
    mIntroElapsed = 0.0f;
    // A duration above 0 is what _animationTail takes as a running slide, so this assignment
    // starts it.
    mIntroDuration = kSlideSeconds;
}

void Screen_MainMenu::_animationTail(float dt)
{
    if (mIntroDuration > 0.0f)
    {
        mIntroElapsed += dt;
        if (mIntroElapsed > mIntroDuration)
        {
            // Zeroing the duration ends the slide and also makes eased() return 1 below, so the
            // last frame lands exactly on the target even when dt overshoots it.
            mIntroDuration = 0.0f;
            mIntroFinished = true;
        }
        const float e = eased(mIntroElapsed, mIntroDuration);
        _offsetWidgets(Orvel::Vector2(mIntroFrom.x + (mIntroTo.x - mIntroFrom.x) * e,
                                      mIntroFrom.y + (mIntroTo.y - mIntroFrom.y) * e));
        // The settings row waits for the intro to finish, because _offsetWidgets sets the place of
        // every recorded widget and would overwrite the row's own movement.
        return;
    }
    // Only a first load puts the row at a different height, so only then is there a second slide
    // to run.
    if (!mFirstLoad || !mIntroFinished)
        return;
    // The flag lets the row slide once; after that the duration stays at 0 and the check below
    // ends each call.
    if (!mSettingsRowStarted)
    {
        mSettingsRowStarted = true;
        mSettingsRowElapsed = 0.0f;
        mSettingsRowDuration = kSlideSeconds;
    }
    if (mSettingsRowDuration <= 0.0f)
        return;
    mSettingsRowElapsed += dt;
    if (mSettingsRowElapsed > mSettingsRowDuration)
        mSettingsRowDuration = 0.0f;
    _offsetFBSettingsWidgets();
}

void Screen_MainMenu::_offsetFBSettingsWidgets()
{
    // Both widgets get the same y, taken from the settings widget, and keep their own x. Halfway
    // from 150 to 100 the share is 0.5 and y is 125.
    const float e = eased(mSettingsRowElapsed, mSettingsRowDuration);
    const float y = mSettingsRowStartY + (mSettingsRowEndY - mSettingsRowStartY) * e;
    for (int id : {W_Settings, W_Social})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setLocalPosition2D(Orvel::Vector2(widget->getLocalPosition2D().x, y));
}

void Screen_MainMenu::_goEnter()
{
    mWidgetMgr->reloadFonts();
    // The stored audio settings go in before the title sound is asked for, so that it does not
    // start at another volume.
    FrontendSettings::applyStoredAudioSettings();
    // The sound is delivered to _gotSE. During the Christmas event none is requested here, so
    // other code has to allow for an empty mTitleSound.
    if (!isTimebasedEvent("Christmas"))
        Orvel::SoundManager::getInstancePtr()->newSoundFromGroup(
            kTitleSoundGroup, Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu::_gotSE), Orvel::PropertyList());
    Orvel::AchievementManager::getInstancePtr()->sendAchievementsToPlatform();
    // The voice-over requests below are for devices above the memory limit; the others are
    // finished here.
    if (!roomyDevice())
        return;
    GameSettings::checkForDRAVVO = false;
    // English stops the voice-over downloads. Another supported language asks for the connection
    // first, and messageRx requests the voice-over check once the reply reports Wi-Fi.
    if (Orvel::TextManager::mCurrentLanguage == Orvel::ENGLISH_NTSC)
        Frontend::broadcast(MID_RequestStopVoiceOverDownloads);
    else if (GameSettings::languageIsSupported(Orvel::TextManager::mCurrentLanguage))
        Frontend::broadcast(MID_RequestConnectionStatus);
}

void Screen_MainMenu::_gotSE(void* data)
{
    // The title sound is kept so that a press on play or on more games can stop it and the return
    // from the store can start it again; it plays once it has been made.
    const auto* loaded = static_cast<const Orvel::SoundManager::GroupSoundLoadedParameters*>(data);
    if (loaded == nullptr || !loaded->mInstance)
        return;
    mTitleSound = loaded->mInstance;
    mTitleSound->play(1.0f);
}

void Screen_MainMenu::_stopTitleSound()
{
    if (mTitleSound && mTitleSound->getState() == Orvel::SoundEffectInstance::STATE_PLAYING)
        mTitleSound->stop();
}

void Screen_MainMenu::_fileExistsCallback(void* data)
{
    const auto* result = static_cast<const Orvel::FileExistsCallbackParameters*>(data);
    // The loc_texture key marks the request made by _finishedLoadingWidgets. A reply without it,
    // or for a file that does not exist, leaves the logo of the layout in place.
    if (result == nullptr || !result->exists || result->userData == nullptr || !result->userData->keyExists("loc_texture"))
        return;
    if (Orvel::Widget* logo = mWidgetMgr->getWidget(W_Logo))
        logo->setTexture(0, Orvel::TextureManager::getManager()->getTexture(
                                result->path, Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false));
}

void Screen_MainMenu::_prepareTransitionToNextScreen()
{
    // enter() stopped the music, so it is started again on the way out.
    Orvel::SoundManager::getInstancePtr()->playMusicFromGroup(0, false);
    // The hub; in a build without it, the pack chooser, from which every pack is reached.
    if (ScreenAvailability::isBuilt(SCREEN_HUB))
        ScreenSettings::goHub(true, Orvel::PropertyList());
    else
        ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
}

void Screen_MainMenu::_sendNavigation(const char* button)
{
    Frontend::sendAnalytics("navigation_action", {{"button_pressed", button}, {"from_location", "screen_main_menu"}});
}

void Screen_MainMenu::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case W_Play:
        // Stopped first, because _prepareTransitionToNextScreen starts the music.
        _stopTitleSound();
        GameSettings::isSkulker = true;
        _prepareTransitionToNextScreen();
        break;
    case W_MoreGames:
        _sendNavigation("referral_store");
        // The press only marks a wish; messageRx opens the store or shows the network error when
        // the status arrives. The flag is set before the broadcast, so that even an immediate
        // reply finds it.
        mStoreRequested = true;
        Frontend::broadcast(MID_RequestConnectionStatus);
        break;
    case W_Settings:
        ScreenSettings::goSettings(true, Orvel::PropertyList());
        // Reset before the two content requests go out, so that a receiver reading the entry finds
        // 0 and not the old value.
        Orvel::DatabaseManager::updateEntry(kKey, "PlayerData", "EventValue=0", "EventName='DateOfNextDRAVCheck'");
        Frontend::broadcast(MID_RequestCheckForContent);
        Frontend::broadcast(MID_RequestContentAvailability);
        break;
    case W_Social:
    case W_ShortMessages:
    {
        _sendNavigation(widgetId == W_Social ? "facebook" : "twitter");
        Orvel::PropertyList page;
        page.setValueForKey("URLName", widgetId == W_Social ? 0 : 1);
        Frontend::broadcast(MID_RequestOpenURL, page);
        break;
    }
    case W_DeveloperAnimationTest:
    {
        // The test screens exist only in developer mode; a release game never leaves the menu for
        // them (the stack would otherwise be emptied for a screen the factory refuses).
        if (!DeveloperMode::isOn())
            break;
        Orvel::PropertyList properties;
        properties.setValueForKey("CameraSize", Orvel::Vector2(64.0f, 96.0f));
        properties.setValueForKey("CameraPos", Orvel::Vector2(0.0f, 0.0f));
        // This test replaces the whole stack, menu included, while the achievements test below is
        // pushed on top and leaves the menu underneath.
        Orvel::ScreenManager::popAllScreens();
        Orvel::ScreenManager::pushScreen(SCREEN_ANIMATION_TEST, properties);
        Orvel::PropertyList transition;
        transition.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
        Orvel::ScreenManager::commitScreenChanges(1, DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
        break;
    }
    case W_DeveloperAchievementsTest:
    {
        if (!DeveloperMode::isOn())
            break;
        Orvel::ScreenManager::pushScreen(SCREEN_ACHIEVEMENTS_TEST, Orvel::PropertyList());
        Orvel::PropertyList transition;
        transition.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
        Orvel::ScreenManager::commitScreenChanges(1, DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
        break;
    }
    default:
        break;
    }
}

void Screen_MainMenu::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    if (widget != nullptr)
        switch (widget->getWidgetNameAsInt())
        {
        // These ids return before QelmScreen sees the event, so its focus handling does not run
        // for them. A null widget still goes to the base class.
        case 300:
        case 310:
        case 320:
        case 330:
        case 410:
            return;
        default:
            break;
        }
    QelmScreen::handleFocus(widget, event);
}

bool Screen_MainMenu::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyBuildInfo:
    {
        const Orvel::Property* buildInfo = message.getValueForKey("buildInfo");
        const Orvel::Property* version = message.getValueForKey("version");
        if (buildInfo == nullptr || version == nullptr)
        {
            Logger::printf(kTag, Logger::LS_ERROR, "[Screen_MainMenu] build information without %s ignored\n",
                           buildInfo == nullptr ? "\"buildInfo\"" : "\"version\"");
            return true;
        }
        // Counts the level packs of storyline 1000 with a positive ID. With 5 of them and database
        // version 12, the dialogue ends in "5 Bogwick Chapters" and "DB Version: 12".
        const int chapters = Orvel::DatabaseManager::numResults(kKey, "ID", "LevelPackInfo",
                                                                "ID>0 AND IsLevelPack=1 AND Storyline=1000");
        // Stays -1, and is shown as such, when the Settings table has no DatabaseVersion row.
        int databaseVersion = -1;
        {
            Orvel::DatabaseIterator row(kKey, "SELECT Value FROM Settings WHERE Name='DatabaseVersion'");
            if (row.next())
                databaseVersion = row.getIntAtIndex(0);
        }
        Orvel::PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", 0);
        dialogue.setValueForKey("Header", buildInfo->asString());
        dialogue.setValueForKey("Body", version->asString() + "\n" + std::to_string(chapters) + " Bogwick Chapters\nDB Version: "
                                            + std::to_string(databaseVersion));
        ScreenSettings::goDialogue(dialogue);
        return true;
    }
    case MID_NotifyPlayerAuthenticated:
        Frontend::broadcast(MID_RequestRegisterForPush);
        return true;
    case MID_NotifyRegisteredForPush:
        return true;
    case MID_NotifyDatabaseReady:
        // The stored language is applied as soon as the database is ready, in a first load only;
        // later menus keep the language already in use.
        if (mFirstLoad)
            _loadPreferredLanguage();
        return false;
    case MID_NotifyConnectionStatus:
    {
        const Orvel::Property* wifi = message.getValueForKey("IsConnectedToWifi");
        if (wifi == nullptr)
        {
            Logger::printf(kTag, Logger::LS_ERROR,
                           "[Screen_MainMenu] connection status without \"IsConnectedToWifi\" ignored\n");
            return true;
        }
        // This status can answer _goEnter as well as a press on more games. The voice-over check
        // depends on device and Wi-Fi alone, while the store and the error dialogue also need a
        // pending press.
        const bool onWifi = wifi->asInt() == 1;
        if (roomyDevice() && onWifi)
            Frontend::broadcast(MID_RequestVoiceOverCheck);
        if (onWifi && mStoreRequested)
        {
            Frontend::broadcast(MID_RequestOpenReferralStore);
            // Tells update() to start the title sound again on the next frame that has the menu on
            // top.
            mResumeTitleSound = true;
            _stopTitleSound();
        }
        // Without a pending press a missing Wi-Fi connection stays silent, so the status asked for
        // by _goEnter shows no error.
        if (!onWifi && mStoreRequested)
        {
            Orvel::PropertyList dialogue;
            dialogue.setValueForKey("DialogueType", 0);
            dialogue.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
            dialogue.setValueForKey("Body", Orvel::TextManager::getString("ERROR_NETWORK"));
            dialogue.setValueForKey("ID", kNoConnectionDialogueId);
            Orvel::ScreenManager::pushScreen(SCREEN_DIALOGUE, dialogue);
            Orvel::ScreenManager::commitScreenChanges();
        }
        // One press is answered once; without this reset a later status would open the store or
        // show the error unasked.
        mStoreRequested = false;
        return true;
    }
    case MID_NotifyDeviceModel:
    {
        const Orvel::Property* model = message.getValueForKey("modelName");
        if (model == nullptr)
        {
            Logger::printf(kTag, Logger::LS_ERROR, "[Screen_MainMenu] device model without \"modelName\" ignored\n");
            return true;
        }
        Logger::printf("KQJ", Logger::LS_ERROR, "modelName='%s'\n", model->asString().c_str());
        const Orvel::Widget* settings = mWidgetMgr->getWidget(W_Settings);
        if (model->asString() == "Kindle Fire" && mFirstLoad && settings != nullptr)
        {
            // A quarter of the button's drawn height: 80 high at scale 0.5 gives 10, which is then
            // taken off the y of all three widgets.
            const float lift = 0.25f * settings->getBaseSize().y * settings->getWorldScale2D().y;
            for (int id : {W_Settings, W_Social, W_ShortMessages})
                if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
                    widget->setLocalPosition2D(widget->getLocalPosition2D() - Orvel::Vector2(0.0f, lift));
        }
        return true;
    }
    default:
        return false;
    }
}

void Screen_MainMenu::backKeyPressed()
{
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    // Once the quit dialogue is open it is the top screen, so a second press does not stack
    // another one. The key is also ignored during loading and transitions.
    if (top == nullptr || top->mScreenName != SCREEN_MAIN_MENU || !mLoaded || Orvel::ScreenManager::isTransitioning())
        return;
    Orvel::PropertyList dialogue;
    dialogue.setValueForKey("ID", kQuitDialogueId);
    dialogue.setValueForKey("DialogueType", 2);
    dialogue.setValueForKey("Header", Orvel::TextManager::getString("ARE_YOU_SURE_BASIC"));
    dialogue.setValueForKey("Body", Orvel::TextManager::getString("QUIT_APP"));
    ScreenSettings::goDialogue(dialogue);
}

void Screen_MainMenu::draw(int layer)
{
    if (layer == 0)
        return;
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    applyScreenProjection();
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The widgets go out in three bands, each flushed before the next starts, so a higher band
    // lands over a lower one whatever order the batch uses within a band. W_Social, moved to layer
    // 20 by _finishedLoadingWidgets, belongs to the last.
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, 4);
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 5, 9);
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 10, -1);
    mSpriteBatch.flush();
}

} // namespace Dadez
