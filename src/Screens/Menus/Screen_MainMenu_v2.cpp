/*
 * Builds the main menu from an XML layout and the HubInfo rows: a camera, one widget group per
 * page in a scroller, a logo group, a HUD and the music. loadPropertyList has to run before enter,
 * because its flags pick the camera start and the branches taken later. enter creates the camera
 * first and then asks for the layout, and _finishedLoadingWidgets does the work that needs
 * widgets. That callback settles mFirstPlay before it builds pages and picks the start page, since
 * both steps read it. Layout widgets serve as templates: pages are filled with copies under
 * computed ids, and the templates are hidden. mPageSubscreens links a page index to its storyline,
 * which in turn decides the music.
 */
#include "Screens/Menus/Screen_MainMenu_v2.h"

#include <algorithm>
#include <cstdlib>

#include "Animation/CurveManager.h"
#include "Animation/SkeletonActor.h"
#include "Animation/SkeletonActorManager.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/HubRows.h"
#include "Data/PlayerDatabase.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/PortalSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Camera.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Screens/Menus/MainMenu/MainMenuRules.h"
#include "Screens/Menus/MainMenu/SeaweedStrand.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/PushCommand.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableCamera.h"

namespace Dadez
{

// Fractions of the screen size, not pixels: on a 1000 by 800 screen this moves the character by
// -12 and 32 from the animation template's position.
const Orvel::Vector2 Screen_MainMenu_v2::DADEZ_OFFSET(-0.012f, 0.04f);
const Orvel::Vector2 Screen_MainMenu_v2::WOMPEL_OFFSET(-0.01f, 0.035f);
const Orvel::Vector2 Screen_MainMenu_v2::SCREEN_CAMERA_RIGHT_EDGE_OFFSET(0.15f, 0.0f);
const Orvel::Vector2 Screen_MainMenu_v2::SCREEN_CAMERA_LEFT_EDGE(-0.5f, 0.5f);

namespace
{
constexpr const char* kLayout = "/Dadez/Data/SN_MainMenu_v2.xml";
constexpr const char* kTextures = "/Dadez/Textures/";
constexpr const char* kActorChannel = "mainmenu";
// Multiplied by the screen width and by a step that grows with the page, so on a 1000 wide screen
// each further step moves a background another 0.7 to the left.
constexpr float kPageNudge = -0.0007f;
// Sound manager group numbers. enter requests these three, and _playMusicForCurrentScreen then
// switches between them, so a new group has to be added in both places.
constexpr int kMusicMainStory = 0;
constexpr int kMusicSecondStory = 1;
constexpr int kMusicOtherPages = 7;

Orvel::Vector2 screen()
{
    return Orvel::ScreenCoord::sScreenSize;
}

Orvel::SharedPtr<Orvel::Texture> texture(const std::string& path)
{
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

Orvel::SoundManager* sounds()
{
    return Orvel::SoundManager::getInstancePtr();
}
} // namespace

// The timeline gets its kTrackCount tracks here, once per screen object, so they exist before
// enter or any callback runs.
Screen_MainMenu_v2::Screen_MainMenu_v2()
    : QelmScreen(SCREEN_MAIN_MENU_V2)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    mTimeline.reserve(kTrackCount);
    for (int i = 0; i < kTrackCount; ++i)
        mTimeline.addTrack();
    mWidgetMgr->mMultiTouch = true;
}

// The strands are removed one by one from the back, then the timeline's actions are cleared, and
// the camera goes last. The camera belongs to this class; the scroller was only handed the raw
// pointer.
Screen_MainMenu_v2::~Screen_MainMenu_v2()
{
    while (!mSeaweedStrands1.empty())
        mSeaweedStrands1.pop_back();
    while (!mSeaweedStrands2.empty())
        mSeaweedStrands2.pop_back();
    mTimeline.clearActions();
    delete mCamera;
}

// Only the presence of a key counts: "FirstLoad" with a value of 0 still sets the flag. Neither
// flag is cleared here when its key is absent.
void Screen_MainMenu_v2::loadPropertyList(const Orvel::PropertyList& parameters)
{
    if (parameters.keyExists("FirstLoad"))
        mFirstLoad = true;
    if (parameters.keyExists("LoadedFromSettings"))
    {
        mLoadedFromSettings = true;
        mState = MENU_STATE_SETTINGS_OPENING;
    }
}

void Screen_MainMenu_v2::enter()
{
    Orvel::PushCommand* commands = Orvel::PushCommand::Get();
    // On the first load this step is skipped, so notifications are not resumed from here; exit
    // puts them on hold again in either case.
    if (!mFirstLoad)
    {
        commands->SetDataBaseKey(Orvel::DatabaseManager::firstEntryInMap());
        commands->ResumeNotifications();
    }
    sendPlatformMessage(MID_RequestLaunchedFromNotification);

    const Orvel::Vector2 size = screen();
    Orvel::Vector2 position(size.x / 2.0f, size.y / 2.0f);
    // The first load starts the camera one full screen width to the left of its usual place: x is
    // -500 instead of 500 on a 1000 wide screen.
    if (mFirstLoad)
        position.x = -size.x / 2.0f;
    // A repeated enter would otherwise leak the previous camera. The new one must exist before
    // _buildUI, because the widget callback passes it to the scroller.
    delete mCamera;
    mCamera = new Orvel::Camera(position, size);
    mCameraHome = position;
    mCameraSize = size;

    GameSettings::currentLevelIsLOTW = false;
    mLevelOfTheWeekCatalogRequested = false;
    GameSettings::currentLevelIsBonus = false;

    // Needs at least one star in the first storyline as well as the stored flag; a flag with no
    // stored value counts as 0, so as not seen.
    mSeenWompelPage = GameSettings::getStarCount(SUBSCREEN_DADEZ) > 0
        && PlayerDatabase::playerDataValue("Player_Seen_Wompel").value_or(0) != 0;

    _buildUI();
    Orvel::CurveManager::getManager()->getCurve(mBounceCurve, "/Dadez/Curves/zero_to_one_with_bounce.xml",
                                                Orvel::SharedPtr<Orvel::Callback>());
    PortalSettings::replaceInstance(std::make_unique<PortalSettings>(Orvel::FileManager::getInstancePtr()));
    _initializeCloudSpeeds();

    for (int group : {kMusicMainStory, kMusicSecondStory, kMusicOtherPages})
        sounds()->playHubMusicFromGroup(static_cast<unsigned>(group), 2.0f, false);
    // The volume is raised only when music is on, since _playMusicForCurrentScreen sets it without
    // checking the setting itself.
    if (GameSettings::musicOn)
    {
        sounds()->setMusicVolume(DadezConstants::MUSIC_VOL);
        _playMusicForCurrentScreen();
    }
}

void Screen_MainMenu_v2::exit()
{
    Orvel::PushCommand::Get()->HoldNotifications();
    // Remembers the page so that _startPage can reopen it on the next visit. A first play has no
    // page choice to keep, so the stored index stays untouched.
    if (!mFirstPlay)
        GameSettings::currentScreenIndex = mCurrentPage;
    if (GameRoot* root = GameRoot::getInstance())
        root->hideAds(SCREEN_MAIN_MENU_V2);
}

void Screen_MainMenu_v2::beingStacked()
{
    QelmScreen::beingStacked();
    mUncovered = false;
}

void Screen_MainMenu_v2::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu_v2::_finishedLoadingWidgets));
}

// An id that the layout lacks is ignored, so callers can pass whole lists of ids without checking
// them.
void Screen_MainMenu_v2::_hide(int id)
{
    if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
        widget->setVisible(false);
}

// Runs when the layout load reports back. Any result other than a pointer to the value 1 leaves
// the menu unbuilt and mWidgetsLoaded unset. The order matters: the scroller must be found before
// _buildPages and _buildHud add groups to it, and the pages must be counted before _startPage
// limits its index.
void Screen_MainMenu_v2::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int*>(result) != 1)
        return;
    for (int id : {static_cast<int>(W_Developer), 6, static_cast<int>(W_DeveloperScript),
                   static_cast<int>(W_DeveloperAnimationTest)})
        _hide(id);
    mWidgetsLoaded = true;
    if (Orvel::Widget* fish = mWidgetMgr->getWidget(W_Fish))
        mFishBase = fish->getLocalPosition2D();

    mScroller = dynamic_cast<Orvel::Widget_ScrollableCamera*>(mWidgetMgr->getWidget(W_Scroller));
    if (mScroller != nullptr)
    {
        // Taken out and added again to register the same scroller object with priority 2;
        // mScroller stays valid throughout.
        mWidgetMgr->removeWidget(mScroller);
        mWidgetMgr->addWidget(mScroller, 2);
        mScroller->initCamera(mCamera);
        mScroller->setPaginationTextures(texture("/Dadez/Textures/btn_pagination_on.webp"),
                                         texture("/Dadez/Textures/btn_pagination_off.webp"));
        // While the first load is running the scroller may not move the camera, which still stands
        // one screen to the left.
        mScroller->mCameraFrozen = mFirstLoad;
    }
    if (!mFirstLoad)
        _hide(W_FirstLoadCover);
    else
    {
        _hide(W_PreviousPage);
        _hide(W_NextPage);
    }

    // No star in the first storyline means a first play. _buildPages and _startPage read this
    // flag, so it must be set before them.
    mFirstPlay = GameSettings::getStarCount(SUBSCREEN_DADEZ) == 0;
    mShowLevelOfTheWeekFirst = false;
    // The stored value must be exactly 0. A missing value yields an empty optional, which is not
    // equal to 0, so the page is not forced then. Writing 1 straight away makes this happen once
    // per player database.
    if (!mFirstPlay && mFirstLoad && GameSettings::localeIsUSA && GameSettings::isInspiredByContentAvailable()
        && PlayerDatabase::playerDataValue("PlayerSeenLOTW") == std::optional<int64_t>(0))
    {
        mShowLevelOfTheWeekFirst = true;
        PlayerDatabase::setPlayerDataValue("PlayerSeenLOTW", 1);
    }

    _buildLogoGroup();
    // Clears the "game" channel only. The menu's characters live in the "mainmenu" channel, so
    // _createCharacter can still find and reuse them.
    Orvel::SkeletonActorManager::getInstancePtr()->clearChannel("game");
    _buildPages();
    // Hidden after the pages have been built from them; the copies are separate widgets that
    // _addClone made visible, so they stay on screen.
    for (int id : {401, 301, static_cast<int>(W_PlayTemplate), 4200})
        _hide(id);
    _buildHud();
    _startPage();
    _readSoundSettings();

    // Coming from the settings, the camera starts at 1.5 screen heights instead of 0.5, for
    // example 1200 instead of 400 on an 800 high screen. The early return skips the logo, ad and
    // daily dose steps below.
    if (mLoadedFromSettings)
    {
        _hide(W_Back);
        if (mCamera != nullptr)
            mCamera->setPosition(Orvel::Vector2(mCamera->getPosition().x, 1.5f * screen().y));
        mState = MENU_STATE_SETTINGS_OPENING;
        return;
    }
    GameSettings::currentStoryline = SUBSCREEN_DADEZ;
    _setGameLogoForLanguage();
    if (mFirstLoad)
    {
        mState = MENU_STATE_FIRST_LOAD_HOLD;
        mFirstLoadReady = true;
    }
    else if (!mFirstPlay)
    {
        // Reached only when this is neither the first load nor a first play, so a new player sees
        // no ads requested from here.
        if (GameRoot* root = GameRoot::getInstance())
            root->showAds(SCREEN_MAIN_MENU_V2);
    }
    _hide(W_Back);
    _checkLevelPackProps();
    _checkDailyDose();
    _reportDailyDose();
    // The first-load cover gets the higher layer of the two, 21 against 20.
    if (Orvel::Widget* cover = mWidgetMgr->getWidget(W_LayerCover))
        cover->setLayer(20);
    if (Orvel::Widget* cover = mWidgetMgr->getWidget(W_FirstLoadCover))
        cover->setLayer(21);
    // Needed because _startPage leaves mCurrentSubscreen alone on the first load; a first play
    // belongs to the first storyline whatever page index was worked out.
    if (mFirstPlay)
        mCurrentSubscreen = SUBSCREEN_DADEZ;
}

// Gathers the hidden-level widget, the props and the logo under one group. Ids without a widget
// are skipped, and the group itself goes to the manager last, once it is filled.
void Screen_MainMenu_v2::_buildLogoGroup()
{
    auto* group = new Orvel::Widget_Group(W_LogoGroup, Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(0.2f, 0.2f));
    group->setName(std::to_string(W_LogoGroup));
    if (Orvel::Widget* hidden = mWidgetMgr->getWidget(W_HiddenLevel))
        group->addWidget(hidden);
    for (int id = W_FirstProp; id <= W_LastProp; ++id)
        if (Orvel::Widget* prop = mWidgetMgr->getWidget(id))
            group->addWidget(prop);
    if (Orvel::Widget* logo = mWidgetMgr->getWidget(W_Logo))
    {
        // The size is corrected first so that mLogoScale records the corrected scale, and before
        // the logo joins the group, because the correction assumes no scaling parent.
        _adjustTextureSize(logo);
        mLogoScale = logo->getWorldScale2D();
        group->addWidget(logo);
    }
    mWidgetMgr->addWidget(group, 2);
}

// Keeps the drawn width and changes the height to match the picture's proportions. With a base
// size of 200 by 100 at scale 1 and a 400 by 100 picture, the height becomes 200 / 4 = 50, the y
// scale 0.5, and the position moves by 0.5 * (50 - 100) = -25. The new scale comes from world
// sizes but is stored as a local one, so the label must not sit under a scaled parent.
void Screen_MainMenu_v2::_adjustTextureSize(Orvel::Widget* label)
{
    Orvel::SharedPtr<Orvel::Texture> art = label->getTexture(0);
    // A missing texture or one with a zero side gives no usable ratio, so the layout's own scale
    // is kept.
    if (!art || art->width_ == 0 || art->height_ == 0)
        return;
    const Orvel::Vector2 scale = label->getWorldScale2D();
    const Orvel::Vector2 base = label->getBaseSize();
    const float drawnWidth = base.x * scale.x;
    const float drawnHeight = drawnWidth / (static_cast<float>(art->width_) / static_cast<float>(art->height_));
    if (base.y <= 0.0f)
        return;
    const float oldDrawnHeight = base.y * scale.y;
    label->setLocalScale2D(Orvel::Vector2(label->getLocalScale2D().x, drawnHeight / base.y));
    // Keeps the logo's top edge where the layout put it.
    label->setLocalPosition2D(label->getLocalPosition2D()
                              + Orvel::Vector2(0.0f, 0.5f * (drawnHeight - oldDrawnHeight)));
}

// Makes one group per HubInfo row in DisplayOrder. The row number is at once the page index, the
// place in mPageSubscreens and the order in the scroller, so the three must be filled together. A
// row with an unknown identifier still gets an empty group, which keeps them in step.
void Screen_MainMenu_v2::_buildPages()
{
    mPageSubscreens.clear();
    Orvel::DatabaseIterator rows(PlayerDatabase::Key,
                                 std::string("SELECT Storyline, TitleTexture, FrameTexture, ItemSQL1, MainTexture FROM "
                                             "HubInfo WHERE ")
                                     + HubRows::kMainMenuPages + " ORDER BY DisplayOrder");
    int index = 0;
    while (rows.next())
    {
        const int identifier = rows.getIntAtIndex(0);
        Orvel::Widget_Group* group = _makePageGroup(identifier, index, rows.getStringAtIndex(1),
                                                    rows.getStringAtIndex(2), rows.getStringAtIndex(3));
        mWidgetMgr->addWidget(group, 2);
        mPageSubscreens.push_back(identifier);
        if (mScroller != nullptr)
            mScroller->addGroup(group, !mFirstPlay);
        ++index;
    }
    mPageCount = index;
}

// The group id is the storyline id plus 902, so storyline 1000 becomes group 1902. The link column
// is kept only for the shorts and cross-promotion pages; title and frame are used only by story
// pages.
Orvel::Widget_Group* Screen_MainMenu_v2::_makePageGroup(int identifier, int index, const std::string& title,
                                                        const std::string& frame, const std::string& link)
{
    auto* group = new Orvel::Widget_Group(identifier + 902, Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(0.2f, 0.2f));
    group->setName(std::to_string(identifier + 902));
    switch (identifier)
    {
    case SUBSCREEN_DADEZ:
    case SUBSCREEN_WOMPEL:
    case SUBSCREEN_EXTRA_STORY:
        _createUIStorySubscreen(group, identifier, title, frame);
        break;
    case SUBSCREEN_SHORTS:
        mShortsLink = link;
        _createShortsSubscreen(group);
        break;
    case SUBSCREEN_CROSS_PROMOTION:
        mCrossPromotionLink = link;
        _createCrossPromotionSubscreen(group);
        break;
    default:
        break;
    }
    // Members keep their offsets from the group: laid out around x 0, they move with it to the page.
    group->setLocalPosition2D(Orvel::Vector2(MainMenuRules::pageX(index, screen().x), 0.0f));
    return group;
}

// Passes null through, so callers can hand over the result of a copy directly. The copy is made
// visible explicitly because its template may already be hidden, as the background template is
// once the cross-promotion page exists. A caller that wants a hidden copy must hide it afterwards.
Orvel::Widget* Screen_MainMenu_v2::_addClone(Orvel::Widget* clone, Orvel::Widget_Group* group, int priority)
{
    if (clone == nullptr)
        return nullptr;
    clone->setVisible(true);
    mWidgetMgr->addWidget(clone, priority);
    if (group != nullptr)
        group->addWidget(clone);
    return clone;
}

void Screen_MainMenu_v2::_createUIStorySubscreen(Orvel::Widget_Group* group, int page, const std::string& title,
                                                 const std::string& frame)
{
    const int index = page - 1000;
    const std::string language = Orvel::StringHelper::toLower(Orvel::TextManager::getISOCodeForCurrentLanguage());
    const size_t dot = title.find_last_of('.');
    if (!title.empty() && language != Orvel::TextManager::getISOCodeForLanguage(static_cast<Orvel::Language>(0)))
    {
        // Puts the language before the extension: "Title.webp" in French becomes "Title_fr.webp"
        // under the texture folder. A name without a dot gets the suffix at its end.
        const std::string path = kTextures + title.substr(0, dot) + "_" + language
            + (dot == std::string::npos ? std::string() : title.substr(dot));
        Orvel::PropertyList ask;
        ask.setValueForKey("loc_texture", Orvel::Property(1));
        ask.setValueForKey("storyLine", Orvel::Property(page));
        // The title is swapped only if the localised file turns out to exist. The page number
        // travels along in the property list, so the callback knows which title to change.
        Orvel::FileManager::getInstancePtr()->fileExists(
            path, Orvel::CreateMemberCallbackPtr(*this, &Screen_MainMenu_v2::_logoTextureExistsCallback), ask,
            Orvel::PP_TRY_PLATFORM_VARIANTS);
    }

    auto* background = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_BackgroundTemplate));
    if (background != nullptr && !frame.empty())
        _addClone(ScreenSettings::copyAndFormatLabel(
                      background, 752 + index, Orvel::Vector2((index + 1) * kPageNudge * screen().x, 0.0f), "", frame),
                  group, 2);
    _createCharacter(group, page, index);

    // The tap area gets priority 6 where the page's background and character use 2. Its id is the
    // page plus 152, so 1152 for page 1000.
    if (auto* tapTemplate = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(W_CharacterTapTemplate)))
        _addClone(ScreenSettings::copyAndFormatButton(tapTemplate, page + 152, Orvel::Vector2(), "", ""), group, 6);
    _createButtons(BUTTONS_STORY, index, group);
    // Runs last, when the background, character and buttons of the page have been added.
    _fitStoryPageToView(page);
}

void Screen_MainMenu_v2::_createCharacter(Orvel::Widget_Group* group, int page, int index)
{
    auto* model = dynamic_cast<Orvel::Widget_Animation*>(mWidgetMgr->getWidget(W_AnimationTemplate));
    // An existing widget under this id means the character is already there, so a second call adds
    // no duplicate.
    if (model == nullptr || mWidgetMgr->getWidget(1101 + index) != nullptr)
        return;
    const Orvel::Vector2 size = screen();
    Orvel::Vector2 position = model->getLocalPosition2D();
    auto* widget = new Orvel::Widget_Animation(1101 + index, position, Orvel::Vector2(1.0f, 1.0f));
    widget->setName(std::to_string(1101 + index));
    widget->setLayer(model->getLayer());
    std::string skeleton;
    std::string animations;
    std::string actorId;
    std::string startGroup = "MainMenu";
    Orvel::Vector2 skeletonScale(1.0f, 1.0f);
    if (page == SUBSCREEN_DADEZ)
    {
        position += Orvel::Vector2(DADEZ_OFFSET.x * size.x, DADEZ_OFFSET.y * size.y);
        skeleton = "/Dadez/Skeletons/TQVHome00_mm_model00.skeleton";
        animations = "/Dadez/Animations/TQVHome00_TQVHome00.xml";
        actorId = "dadez00";
        if (mFirstLoad)
            startGroup = "MainMenuFirstLoad";
    }
    else if (page == SUBSCREEN_WOMPEL)
    {
        position += Orvel::Vector2(WOMPEL_OFFSET.x * size.x, WOMPEL_OFFSET.y * size.y);
        skeleton = "/Dadez/Skeletons/WPZHome00_HOME_Wompel_Main-P.skeleton";
        animations = "/Dadez/Animations/WPZHome00_WPZHome00.xml";
        actorId = "wompel00";
        skeletonScale = Orvel::Vector2(2.0f, -2.0f);
    }
    widget->setLocalPosition2D(position);
    // A story page without a skeleton, such as the extra story, still gets its animation widget,
    // but with no actor and nothing to play.
    if (!skeleton.empty())
    {
        widget->setIdleAnimationOrGroup("Group_Idle");
        widget->setTappedAnimationOrGroup("Group_Tapped");
        // Asks for the actor by id with the reuse option. If it already has its skeleton and
        // animation descriptions, it is only initialised; otherwise both are loaded from the paths
        // chosen above.
        Orvel::SkeletonActor* actor = Orvel::SkeletonActorManager::getInstancePtr()->getSkeletonActorWithID(
            kActorChannel, actorId, Orvel::SkeletonActorManager::CCB_REUSE, Orvel::SkeletonActorManager::CB_ADD);
        widget->setSkeletonActor(actor);
        if (actor != nullptr && actor->mSkeleton != nullptr && actor->mAnimationDescriptionLoaded)
            widget->initActor();
        else
            widget->loadSkeletonActor(skeleton, animations, "MainMenu", "", "");
        widget->setSkeletonScale(skeletonScale);
        widget->playAnimation(startGroup, Orvel::APM_ONCE, 0, Orvel::SharedPtr<Orvel::Callback>());
    }
    _addClone(widget, group, 2);
}

// Handles story pages only; other types return at once. The play button's id is 302 plus the story
// index, and its text is set after copying because the copy is made with an empty one.
void Screen_MainMenu_v2::_createButtons(int type, int index, Orvel::Widget_Group* group)
{
    if (type != BUTTONS_STORY)
        return;
    if (auto* play = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(W_PlayTemplate)))
    {
        Orvel::Widget* button
            = _addClone(ScreenSettings::copyAndFormatButton(play, 302 + index, Orvel::Vector2(), "", ""), group, 1);
        if (auto* pushButton = dynamic_cast<Orvel::Widget_PushButton*>(button))
            pushButton->setText(Orvel::TextManager::getString("MM_PLAY"));
    }
}

void Screen_MainMenu_v2::_createShortsSubscreen(Orvel::Widget_Group* group)
{
    const float nudge = kPageNudge * screen().x;
    auto label = [this](int id) { return dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(id)); };
    auto button = [this](int id) { return dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(id)); };
    Orvel::Widget* billboard = _addClone(
        ScreenSettings::copyAndFormatLabel(label(4300), 4350, Orvel::Vector2(), "", "MM_shortsbillboard.webp"), group,
        2);
    // Sums one column over the table with no filter. A total above 0 adds the banner and its "NEW"
    // label to the billboard.
    const int newLevels = Orvel::DatabaseManager::sumColAsInt(
        PlayerDatabase::Key, DadezConstants::InspiredByLevelInfoFieldMap[6], "InspiredByLevelInfo", "");
    if (newLevels > 0)
    {
        // The banner goes one layer above the billboard it decorates, or one above its own layer
        // if the billboard could not be made.
        if (Orvel::Widget* banner = _addClone(ScreenSettings::copyAndFormatLabel(label(4300), 4359, Orvel::Vector2(),
                                                                                 "", "MM_shortsbillboard_banner.webp"),
                                              group, 3))
            banner->setLayer((billboard != nullptr ? billboard->getLayer() : banner->getLayer()) + 1);
        _addClone(ScreenSettings::copyAndFormatLabel(label(4306), 4360, Orvel::Vector2(),
                                                     Orvel::TextManager::getString("NEW"), ""),
                  group, 3);
    }
    _addClone(ScreenSettings::copyAndFormatButton(button(4302), 4355, Orvel::Vector2(), "MM_DadezShort_TitleCard.webp",
                                                  "MM_DadezShort_TitleCard.webp"),
              group, 2);
    const std::string titleKey = GameSettings::localeIsUSA ? "LOTW_INSPIRED_LEVELS_TITLE" : "SHORTS_PROMO_WATCH";
    if (auto* title = dynamic_cast<Orvel::Widget_Label*>(_addClone(
            ScreenSettings::copyAndFormatLabel(label(4305), 4358, Orvel::Vector2(),
                                               Orvel::TextManager::getString(titleKey), "MM_shortstitle.webp"),
            group, 2)))
        ScreenSettings::wrapTextInLabel(title, 0.75f);
    // The visibility is set after _addClone, which would otherwise show the button outside the USA
    // locale too.
    if (Orvel::Widget* watch
        = _addClone(ScreenSettings::copyAndFormatButton(button(4307), 4361, Orvel::Vector2(), "", ""), group, 2))
        watch->setVisible(GameSettings::localeIsUSA);
    _addClone(ScreenSettings::copyAndFormatLabel(label(W_BackgroundTemplate), 4352, Orvel::Vector2(3 * nudge, 0.0f), "",
                                                 "MM_5_shortsScreen.webp"),
              group, 2);
    for (int id : {4302, 4300, 4305, 4307})
        _hide(id);
}

void Screen_MainMenu_v2::_createCrossPromotionSubscreen(Orvel::Widget_Group* group)
{
    const float nudge = kPageNudge * screen().x;
    auto label = [this](int id) { return dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(id)); };
    _addClone(ScreenSettings::copyAndFormatLabel(label(4301), 4351, Orvel::Vector2(), "", "MM_crossSell_pole.webp"),
              group, 2);
    _addClone(ScreenSettings::copyAndFormatButton(dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(4303)),
                                                  W_CrossPromotion, Orvel::Vector2(), "MM_CrossSell_Bogwick.webp",
                                                  "MM_CrossSell_Bogwick.webp"),
              group, 2);
    Orvel::Widget_Label* caption = label(4304);
    _addClone(ScreenSettings::copyAndFormatLabel(caption, 4357, Orvel::Vector2(),
                                                 caption != nullptr ? caption->getText() : std::string(), ""),
              group, 2);
    Orvel::Widget* background
        = _addClone(ScreenSettings::copyAndFormatLabel(label(W_BackgroundTemplate), 4353,
                                                       Orvel::Vector2(4 * nudge, 0.0f), "", "MM_6_crossSell.webp"),
                    group, 2);
    // The end cap starts one drawn background width to the right, so the view has a picture beyond
    // this page. With a width and screen of 1000 it lands at 1000 - 3.5 = 996.5.
    if (background != nullptr)
    {
        const float width = background->getBaseSize().x * background->getWorldScale2D().x;
        _addClone(ScreenSettings::copyAndFormatLabel(label(W_BackgroundTemplate), 4354,
                                                     Orvel::Vector2(width + 5 * nudge, 0.0f), "", "MM_7_endCap.webp"),
                  group, 2);
    }
    // Hiding the shared background template does not stop later pages from copying it, since
    // _addClone turns the copies visible.
    for (int id : {4301, 4303, static_cast<int>(W_BackgroundTemplate), 4304})
        _hide(id);
}

// Receives the answer to the file check from _createUIStorySubscreen. If the file, the page
// property or the title widget is missing, the default title stays. The title's id is the page
// minus 898, so page 1000 changes widget 102.
void Screen_MainMenu_v2::_logoTextureExistsCallback(void* result)
{
    const auto* check = static_cast<Orvel::FileExistsCallbackParameters*>(result);
    if (check == nullptr || !check->exists || check->userData == nullptr)
        return;
    const Orvel::Property* page = check->userData->getValueForKey("storyLine");
    if (page == nullptr)
        return;
    if (Orvel::Widget* title = mWidgetMgr->getWidget(page->asInt() - 898))
        title->setTexture(0, texture(check->path));
}

void Screen_MainMenu_v2::_buildHud()
{
    auto* hud = new Orvel::Widget_Group(W_HudGroup, Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(0.2f, 0.2f));
    hud->setName(std::to_string(W_HudGroup));
    for (int id : {0, 1, 2, 3, 5, 4, 30, 31})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            hud->addWidget(widget);
    _buildLOWScreen();
    // The other-apps store, the social page and the tweet button lead only to the "no connection"
    // dialogue on a desktop (no store, no social network), with pictures that read as home, sound
    // and music: they are not shown. Sound and music are switched in the settings.
    for (int id : {static_cast<int>(W_OtherApps), static_cast<int>(W_Social), static_cast<int>(W_Tweet)})
        _hide(id);
    mWidgetMgr->addWidget(hud, 2);
    // Added as a movable group rather than a page group, so page indices keep matching the HubInfo
    // rows.
    if (mScroller != nullptr)
        mScroller->addMovableGroup(hud);
}

void Screen_MainMenu_v2::_buildLOWScreen()
{
    for (int id : {static_cast<int>(W_LevelOfTheWeekText), static_cast<int>(W_LevelOfTheWeekButton),
                   static_cast<int>(W_LevelOfTheWeekDecoration)})
        _hide(id);
}

// Chooses the page to open: 0 on a first play, 2 when the level of the week is to be shown first,
// otherwise the one saved by exit. The index is then limited to the existing pages, so a saved 7
// with five pages opens page 4.
void Screen_MainMenu_v2::_startPage()
{
    int page = 0;
    if (mFirstPlay)
    {
        _hide(W_PreviousPage);
        _hide(W_NextPage);
    }
    else
        page = mShowLevelOfTheWeekFirst ? 2 : GameSettings::currentScreenIndex;
    if (mPageCount > 0)
        page = std::max(0, std::min(page, mPageCount - 1));
    if (mScroller != nullptr)
    {
        mScroller->setIndex(page, 0.0f);
        mScroller->setEnabled(!mFirstPlay);
    }
    // On the first load the scroller is placed but the current page is not recorded. Otherwise
    // mCurrentPage must be set before the subscreen lookup, which reads it.
    if (!mFirstLoad)
    {
        mCurrentPage = page;
        mSnappedPage = page;
        mCurrentSubscreen = _getSubscreenIDForCurrentIndex();
    }
}

void Screen_MainMenu_v2::_readSoundSettings()
{
    // Only a stored 1 means on. Without a stored value the sound keeps its present state, while
    // music below falls back to on with its volume untouched.
    if (const auto audio = PlayerDatabase::settingValue("AudioOn"))
    {
        GameSettings::soundOn = *audio == 1;
        sounds()->setSoundVolume(GameSettings::soundOn ? 1.0f : 0.0f);
    }
    GameSettings::musicOn = true;
    if (const auto music = PlayerDatabase::settingValue("MusicOn"))
    {
        GameSettings::musicOn = *music == 1;
        sounds()->setMusicVolume(GameSettings::musicOn ? DadezConstants::MUSIC_VOL : 0.0f);
    }
}

void Screen_MainMenu_v2::_setGameLogoForLanguage()
{
    std::string code = Orvel::TextManager::getISOCodeForCurrentLanguage();
    // Spanish, Japanese and Portuguese use the English logo; any other code goes into the file
    // name as it is, so "fr" asks for "KQZ_Logo_fr.webp".
    if (code == "es" || code == "ja" || code == "pt")
        code = "en";
    if (Orvel::Widget* logo = mWidgetMgr->getWidget(W_Logo))
        logo->setTexture(0, texture(std::string(kTextures) + "KQZ_Logo_" + code + ".webp"));
}

// Gives each cloud a random speed from 2.8 to 8.0; a remainder of 5000 gives 2.8 + 2.6 = 5.4. The
// list is cleared first so that entering again does not lengthen it.
void Screen_MainMenu_v2::_initializeCloudSpeeds()
{
    mCloudSpeeds.clear();
    for (int i = 0; i < kCloudCount; ++i)
        mCloudSpeeds.push_back(2.8f + 0.00052f * static_cast<float>(std::rand() % 10001));
}

// Always sets the music volume, so call it only after checking that music is on. Pages outside the
// two storylines share the third group.
void Screen_MainMenu_v2::_playMusicForCurrentScreen()
{
    sounds()->setMusicVolume(DadezConstants::MUSIC_VOL);
    int group = kMusicOtherPages;
    if (mCurrentSubscreen == SUBSCREEN_DADEZ)
        group = kMusicMainStory;
    else if (mCurrentSubscreen == SUBSCREEN_WOMPEL)
        group = kMusicSecondStory;
    sounds()->switchThemeMusicTo(static_cast<unsigned>(group));
}

int Screen_MainMenu_v2::_getSubscreenIDForCurrentIndex() const
{
    // Returns 0 if there is no scroller or the page lies outside the list. The negative check
    // comes first because the cast to size_t would turn -1 into a huge number.
    if (mScroller == nullptr || mCurrentPage < 0 || static_cast<size_t>(mCurrentPage) >= mPageSubscreens.size())
        return 0;
    return mPageSubscreens[static_cast<size_t>(mCurrentPage)];
}

// Gives the place name for navigation events, for example "main_menu_page_3" for page 3; pages are
// counted from 0.
std::string Screen_MainMenu_v2::_location() const
{
    Orvel::PropertyList values;
    values.setValueForKey("d", Orvel::Property(mCurrentPage));
    return Orvel::StringHelper::formatString("main_menu_page_%d", values);
}

void Screen_MainMenu_v2::_navigationEvent(const std::string& button, const std::string& from, const std::string& to)
{
    GameRoot* root = GameRoot::getInstance();
    // Without a game root there is nobody to send the event, so it is dropped silently.
    if (root == nullptr)
        return;
    Orvel::PropertyList parameters;
    parameters.setValueForKey("button_pressed", Orvel::Property(button));
    parameters.setValueForKey("from_location", Orvel::Property(from));
    parameters.setValueForKey("to_location", Orvel::Property(to));
    root->sendAnalyticsEvent("navigation_action", parameters);
}

} // namespace Dadez
