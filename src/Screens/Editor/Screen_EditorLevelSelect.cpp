#include "Screens/Editor/Screen_EditorLevelSelect.h"

#include <cstdio>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/GameRoot.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Textures/Texture.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Editor/DirectoryListing.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_IconList.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableGroup.h"
#include "Widgets/Widget_Toggle.h"

namespace Dadez
{

using Orvel::Vector2;

namespace
{

constexpr float kRowStep = 0.075f;
const Orvel::Color kFolderColour(173, 212, 243, 255);
const Orvel::Color kChosenColour(255, 220, 85, 255);

void stopMusic()
{
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    if (sounds->isMusicPlaying())
        sounds->stopMusic();
}

} // namespace

Screen_EditorLevelSelect::Screen_EditorLevelSelect()
    : QelmScreen(SCREEN_EDITOR_LEVEL_SELECT)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_EditorLevelSelect::~Screen_EditorLevelSelect() = default;

void Screen_EditorLevelSelect::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* size = properties.getValueForKey("FolderSize"); size != nullptr && size->asInt() > 0)
        for (int index = 0; index < size->asInt(); ++index)
            if (const Orvel::Property* folder = properties.getValueForKey("Folder" + std::to_string(index)))
                mFolderPath.push_back(folder->asString());
    mEditMode = properties.keyExists("EditMode");
}

std::string Screen_EditorLevelSelect::listedFolder() const
{
    std::string folder = kLevelsFolder;
    for (const std::string& name : mFolderPath)
        folder += "/" + name;
    return folder;
}

void Screen_EditorLevelSelect::enter()
{
    Orvel::PropertyList analytics;
    analytics.setValueForKey("location", Orvel::Property(std::string("screen_editor_level_select")));
    if (GameRoot* root = GameRoot::getInstance())
        root->sendAnalyticsEvent("page_view", analytics);
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_EditorLevelSelect::_finishedLoadingWidgets));
}

void Screen_EditorLevelSelect::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
        return;
    mFolderTexture = Orvel::createProgrammaticSolidColorTexture2D("FOLDER_TEX", 8, 8, Orvel::Color(142, 195, 225, 255),
                                                                  Orvel::TIMC_R8G8B8A8);
    mFileTexture = Orvel::createProgrammaticSolidColorTexture2D("FILE_TEX", 8, 8, Orvel::Color(255, 215, 130, 255),
                                                                Orvel::TIMC_R8G8B8A8);
    if (mEditMode)
        if (auto* toggle = dynamic_cast<Orvel::Widget_Toggle*>(mWidgetMgr->getWidget(W_PlayToggle)))
            toggle->mOn = false;
    if (!mFolderPath.empty())
        if (auto* label = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_PathLabel)))
        {
            std::string text;
            for (const std::string& name : mFolderPath)
                text += name + "/";
            label->setText(text);
        }
    DirectoryListing::request(listedFolder(), "png");
}

bool Screen_EditorLevelSelect::messageRx(const Orvel::Message& message)
{
    if (message.getID() != MID_NotifyDirectoryListing)
        return false;
    _takeListing(message);
    return true;
}

void Screen_EditorLevelSelect::_takeListing(const Orvel::Message& message)
{
    const std::optional<std::vector<std::string>> entries = DirectoryListing::entriesOf(message, "level browser");
    if (!entries)
        return;
    GameSettings::mLevelList.clear();
    std::printf("Screen_LevelSelect::messageRx - got level file list...\n");
    const int firstNewFolder = static_cast<int>(mSubfolders.size());
    std::string levelFolder = "/Dadez/Levels/";
    for (const std::string& name : mFolderPath)
        levelFolder += name + "/";
    for (const std::string& entry : *entries)
    {
        const std::string name = DirectoryListing::lastComponent(entry);
        const size_t dot = name.rfind('.');
        std::printf(" --> extension getted: %s\n", dot == std::string::npos ? "" : name.substr(dot + 1).c_str());
        if (dot == std::string::npos)
        {
            std::printf(" --> DIRECTORY: %s\n", name.c_str());
            bool onPath = name == "Levels";
            for (const std::string& folder : mFolderPath)
                onPath = onPath || folder == name;
            if (!onPath)
                mSubfolders.push_back(name);
            continue;
        }
        GameSettings::mLevelList.push_back(levelFolder + name);
        std::printf(" --> %s\n", GameSettings::mLevelList.back().c_str());
    }
    std::printf("------- end of list.\n");
    _layOutList(firstNewFolder, 0);
}

void Screen_EditorLevelSelect::_layOutList(int firstNewFolder, int firstNewLevel)
{
    const Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const int folders = static_cast<int>(mSubfolders.size());
    const int levels = static_cast<int>(GameSettings::mLevelList.size());
    const float count = static_cast<float>(folders + levels);
    auto* group = dynamic_cast<Orvel::Widget_Group*>(mWidgetMgr->getWidget(W_ListGroup));
    auto* icons = dynamic_cast<Orvel::Widget_IconList*>(mWidgetMgr->getWidget(W_Icons));
    if (group != nullptr)
    {
        group->setLocalPosition2D(Vector2(screen.x / 2.0f, screen.y * (kRowStep * count - 0.1f) / 2.0f));
        group->setBaseSize(Vector2(group->getBaseSize().x, screen.y * (kRowStep * count + 0.3f)));
    }
    const Vector2 buttonSize(0.8f * screen.x, 0.05f * screen.y);
    auto addButton = [&](int row, const Orvel::SharedPtr<Orvel::Texture>& texture, const std::string& text) {
        const int id = W_FirstEntry + row;
        if (id > W_LastEntry || mWidgetMgr->getWidget(id) != nullptr)
            return static_cast<Orvel::Widget_PushButton*>(nullptr);
        auto* button = new Orvel::Widget_PushButton(id, Vector2(screen.x / 2.0f, kRowStep * static_cast<float>(row) * screen.y),
                                                    buttonSize, texture, false, text, "normal");
        if (group != nullptr)
            button->setLayer(group->getLayer());
        button->setVisible(false);
        mWidgetMgr->addWidget(button, 0);
        if (group != nullptr)
            group->addWidget(button);
        return button;
    };
    for (int folder = firstNewFolder; folder < folders; ++folder)
        if (auto* button = addButton(folder, mFolderTexture, mSubfolders[static_cast<size_t>(folder)]))
            button->mColor = kFolderColour;
    for (int level = firstNewLevel; level < levels; ++level)
    {
        const std::string& path = GameSettings::mLevelList[static_cast<size_t>(level)];
        if (icons != nullptr)
            icons->addIcon(path, level);
        std::string name = DirectoryListing::lastComponent(path);
        name = name.substr(0, name.rfind('.'));
        if (auto* button = addButton(folders + level, mFileTexture, name))
            if (level == GameSettings::currentLevelIndex)
                button->mColor = kChosenColour;
    }
    if (group != nullptr && mWidgetMgr->getWidget(W_Scroll) == nullptr)
    {
        auto* scroll = new Orvel::Widget_ScrollableGroup(W_Scroll, screen * 0.5f, screen);
        scroll->setGroup(group);
        scroll->setDirectionMask(Vector2(0.0f, 1.0f));
        mWidgetMgr->addWidget(scroll, 0);
        scroll->snapTo(Vector2(0.0f, -1.0f));
        scroll->setVisible(false);
        const int chosen = W_FirstEntry + folders + GameSettings::currentLevelIndex;
        if (GameSettings::currentLevelIndex != -1 && mWidgetMgr->getWidget(chosen) != nullptr)
            scroll->snapTo(chosen);
    }
    mListedLevels = levels;
    if (Orvel::Widget* viewSwitch = mWidgetMgr->getWidget(W_ViewSwitch))
        viewSwitch->setEnabled(true);
    _showList(true);
}

void Screen_EditorLevelSelect::_showList(bool shown)
{
    if (Orvel::Widget* icons = mWidgetMgr->getWidget(W_Icons))
        icons->setVisible(!shown);
    for (int id : {W_ListGroup, W_Scroll})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(shown);
    for (int id = W_FirstEntry; id <= W_LastEntry; ++id)
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(shown);
    if (auto* viewSwitch = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(W_ViewSwitch)))
        viewSwitch->setText(shown ? "ICONS" : "TEXT");
    mListShown = shown;
}

bool Screen_EditorLevelSelect::_playToggleOn() const
{
    const auto* toggle = dynamic_cast<const Orvel::Widget_Toggle*>(mWidgetMgr->getWidget(W_PlayToggle));
    return toggle != nullptr && toggle->mOn;
}

Orvel::PropertyList Screen_EditorLevelSelect::_folderProperties(size_t length, bool withEditMode) const
{
    Orvel::PropertyList properties;
    for (size_t index = 0; index < length && index < mFolderPath.size(); ++index)
        properties.setValueForKey("Folder" + std::to_string(index), mFolderPath[index]);
    properties.setValueForKey("FolderSize", static_cast<int>(length));
    if (withEditMode && !_playToggleOn())
        properties.setValueForKey("EditMode", true);
    return properties;
}

void Screen_EditorLevelSelect::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget*)
{
    if (widgetId == W_Back)
        backKeyPressed();
    else if (widgetId == W_Icons)
    {
        stopMusic();
        _chooseLevel(ret.valInt1);
    }
    else if (widgetId == W_ViewSwitch)
        _showList(!mListShown);
    else if (widgetId >= W_FirstEntry && widgetId <= W_LastEntry)
    {
        const size_t row = static_cast<size_t>(widgetId - W_FirstEntry);
        if (row < mSubfolders.size())
            _openSubfolder(row);
        else
        {
            stopMusic();
            _chooseLevel(static_cast<int>(row - mSubfolders.size()));
        }
    }
}

void Screen_EditorLevelSelect::_openSubfolder(size_t index)
{
    GameSettings::currentLevelIndex = -1;
    mFolderPath.push_back(mSubfolders[index]);
    ScreenSettings::goEditorLevelSelect(_folderProperties(mFolderPath.size(), true));
}

void Screen_EditorLevelSelect::_chooseLevel(int index)
{
    GameSettings::currentLevelIndex = index;
    mOpenPending = true;
}

void Screen_EditorLevelSelect::update(float dt, bool)
{
    if (mOpenPending)
    {
        mOpenPending = false;
        _openChosenLevel();
    }
    mWidgetMgr->update(dt);
}

void Screen_EditorLevelSelect::_openChosenLevel()
{
    const int index = GameSettings::currentLevelIndex;
    if (index < 0 || static_cast<size_t>(index) >= GameSettings::mLevelList.size())
        return;
    Orvel::PropertyList properties = _folderProperties(mFolderPath.size(), false);
    properties.setValueForKey("Level", GameSettings::mLevelList[static_cast<size_t>(index)]);
    properties.setValueForKey("CameraSize", Vector2(64.0f, 96.0f));
    properties.setValueForKey("CameraPos", Vector2(0.0f, 0.0f));
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::currentLevelName = "NULL";
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::pushScreen(_playToggleOn() ? SCREEN_GAME_STORY : SCREEN_EDITOR, properties);
    Orvel::PropertyList transition;
    transition.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    transition.setValueForKey(Orvel::Transition::tk_irisTextureName, "/Dadez/Textures/black.webp");
    Orvel::ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_IRIS,
                                              DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

void Screen_EditorLevelSelect::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    GameSettings::currentLevelIndex = -1;
    if (mFolderPath.empty())
        ScreenSettings::goMainMenu(false);
    else
        ScreenSettings::goEditorLevelSelect(_folderProperties(mFolderPath.size() - 1, true));
}

void Screen_EditorLevelSelect::draw(int layer)
{
    drawWidgetsStandard(layer);
}

} // namespace Dadez
