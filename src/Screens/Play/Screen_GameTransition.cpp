/*
 * Counts frames after the incoming screen transition has finished, frees sounds and textures at a
 * set count if the property list asked for it, then waits for the player to leave. The frame count
 * is the shared state: update advances it, draw stops once it passes kReleaseFrame, and _leave
 * ignores input until then. A second flag, mReleased, tells _leave whether the sound system has to
 * be rebuilt before the main menu is requested.
 */
#include "Screens/Play/Screen_GameTransition.h"

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

namespace
{
const char* const kTag = "GameTransition";
}

const char* const Screen_GameTransition::kReleasedAtlases[3]
    = {"/Dadez/Textures/objects.imagelist", "/Dadez/Textures/particles.imagelist", "/Dadez/Textures/stars.imagelist"};

Screen_GameTransition::Screen_GameTransition()
    : QelmScreen(SCREEN_GAME_TRANSITION)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_GameTransition::~Screen_GameTransition() = default;

void Screen_GameTransition::loadPropertyList(const Orvel::PropertyList& properties)
{
    mUnloading = false;
    mFrameCount = 0;
    mUnloadCharacters = false;
    // A missing key, or a value other than 1, leaves the release off.
    if (const Orvel::Property* unload = properties.getValueForKey("UnloadCharacters"))
        mUnloadCharacters = unload->asInt() == 1;
}

void Screen_GameTransition::enter()
{
    NotificationSingleton::getInstancePtr()->clearNotifications();
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "enter\n");
    Orvel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr, Orvel::SharedPtr<Orvel::Callback>());
}

void Screen_GameTransition::update(float dt, bool)
{
    // Frames of a running transition are not counted, so the release cannot happen during one.
    if (Orvel::ScreenManager::isTransitioning())
        return;
    mWidgetMgr->update(dt);
    if (mFrameCount > kReleaseFrame)
        return;
    // With kReleaseFrame at 2, the updates at counts 0 and 1 only increment; the third releases,
    // then moves the count to 3, where it stays.
    if (mFrameCount == kReleaseFrame && mUnloadCharacters)
    {
        mUnloadCharacters = false;
        _releaseResources();
    }
    ++mFrameCount;
}

void Screen_GameTransition::_releaseResources()
{
    mUnloading = true;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "Unloading the game's sounds and atlases\n");
    // Every sound instance is stopped and released before the sound system goes: instances that
    // outlived it would point into freed groups.
    VoiceController::getInstancePtr()->cleanupSounds();
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    sounds->stopMusic();
    sounds->stopVoices();
    sounds->unloadAllSounds();
    Orvel::SoundManager::teardown();
    for (const char* atlas : kReleasedAtlases)
        Orvel::TextureManager::getManager()->unloadTextureAtlas(atlas);
    // Sent last, so receivers are told only after the sounds and atlases have been unloaded.
    Orvel::Message released(Orvel::kMessageCategoryGame, MID_NotifyResourcesUnloaded);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(released);
    mUnloading = false;
    mReleased = true;
}

void Screen_GameTransition::_leave()
{
    // Earlier input is dropped, not remembered, and mLeft keeps a second tap from requesting the
    // menu again.
    if (mLeft || mFrameCount <= kReleaseFrame)
        return;
    mLeft = true;
    if (mReleased)
        GameSettings::reinitializeSoundManager();
    ScreenSettings::goMainMenu_v2(false);
}

void Screen_GameTransition::backKeyPressed()
{
    _leave();
}

void Screen_GameTransition::touchDown(int fingerId, Orvel::Vector2 position)
{
    QelmScreen::touchDown(fingerId, position);
    _leave();
}

void Screen_GameTransition::draw(int layer)
{
    if (mFrameCount > kReleaseFrame)
        return;
    drawWidgetsStandard(layer);
}

} // namespace Dadez
