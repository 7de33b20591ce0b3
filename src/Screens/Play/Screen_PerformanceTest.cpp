/*
 * Measures the device's frame rate while a loading screen's widgets are shown, and settles on
 * graphics settings from the result. enter() applies the probe's starting tier and loads the
 * layout; from then on update() passes each frame's dt to the probe and acts on the outcome it
 * returns. A lowered tier is applied at once and measuring goes on, while a finished measurement
 * is stored and the first pack is started. The tier reaches the rest of the game through the
 * shared PlatformManager and GameSettings, so its effects outlast this screen.
 */
#include "Screens/Play/Screen_PerformanceTest.h"

#include <GLES/gl.h>

#include <algorithm>
#include <string>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/GraphicsGL.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/BroadcastManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"

namespace Dadez
{

namespace
{
constexpr int kProgressBar = 0;
constexpr int kMessage = 1;
constexpr int kRate = 2;
const char* const kTag = "PerformanceTest";

// Stores a setting: its rows are updated, and one is added only when the player's database has
// none yet (a table whose Name is not a key would otherwise gain a second row on every measure).
void storeSetting(const char* name, int value)
{
    // The bound values follow the order of the placeholders: the update takes value then name, the
    // insert name then value.
    const Orvel::SQLValues key{Orvel::SQLValue(std::string(name))};
    if (Orvel::DatabaseManager::numResults(PlayerDatabase::Key, "Name", "Settings", "Name = ?", key) > 0)
        Orvel::DatabaseManager::updateEntry(PlayerDatabase::Key, "Settings", "Value = ?", "Name = ?",
                                            {Orvel::SQLValue(int64_t(value)), Orvel::SQLValue(std::string(name))});
    else
        Orvel::DatabaseManager::insertEntry(PlayerDatabase::Key, "Settings", "Name, Value",
                                            {Orvel::SQLValue(std::string(name)), Orvel::SQLValue(int64_t(value))});
}
} // namespace

Screen_PerformanceTest::Screen_PerformanceTest()
    : QelmScreen(SCREEN_PERFORMANCE_TEST)
{
}

Screen_PerformanceTest::~Screen_PerformanceTest() = default;

void Screen_PerformanceTest::enter()
{
    // The probe must be replaced before its tier is read below, or the device would be configured
    // for the tier of the discarded probe.
    if (!Orvel::GraphicsGL::getExtensions().renderToTexture)
        mProbe = PerformanceProbe(1);
    _applyTier(mProbe.tier());
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_PerformanceTest::_finishedLoadingWidgets));
}

void Screen_PerformanceTest::_finishedLoadingWidgets(void* result)
{
    // A null result or a status other than 1 leaves the flag false, and update() then returns
    // before the probe sees a frame.
    mWidgetsLoaded = result != nullptr && *static_cast<int32_t*>(result) == 1;
}

void Screen_PerformanceTest::_applyTier(int tier)
{
    // The memory class has to be written before the flags are combined, because mPlatformFlags is
    // a plain OR of the four fields and does not follow later changes to them.
    Orvel::PlatformManager* device = Orvel::PlatformManager::getInstancePtr();
    device->mMemoryClass = PerformanceProbe::memoryClassForTier(tier);
    device->mIsIPod = false;
    device->mPlatformFlags
        = device->mMaxTextureSize | device->mDeviceType | device->mPerformanceLevel | device->mMemoryClass;
    reconfigureAppForRevisedGraphicSettings(false, 1.0f);
}

void Screen_PerformanceTest::reconfigureAppForRevisedGraphicSettings(bool notify, float percent)
{
    // percent travels only in the broadcast message, so it has no effect when notify is false, as
    // in _applyTier.
    if (notify)
    {
        Orvel::Message changed(Orvel::kMessageCategoryGame, MID_NotifyGraphicsSettingsChanged);
        changed.mProperties.setValueForKey("percent", percent);
        Orvel::BroadcastManager::getInstancePtr()->messageTx(changed);
        NotificationSingleton::getInstancePtr()->reloadWidgets();
    }
    // The play screen may not exist. When it does, its graphics context is rebuilt before the
    // fluid textures are reloaded.
    if (Orvel::GameScreen* play = Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY))
        play->recreateGraphicsContext();
    GameSettings::reloadFluidTextures();
}

void Screen_PerformanceTest::update(float dt, bool isTop)
{
    // Time spent loading or covered by another screen is not passed to the probe, so it cannot
    // lower the measured rate.
    if (!mWidgetsLoaded || !isTop)
        return;
    mWidgetMgr->update(dt);
    // Once the probe has finished, the widgets still animate but the outcome is not handled again,
    // so the settings are stored once.
    if (mProbe.isFinished())
        return;
    const PerformanceProbe::Outcome outcome = mProbe.frame(dt);
    // The frame has already been given to the probe, so warm-up advances even though its outcome
    // is dropped here.
    if (!mProbe.isWarmedUp())
        return;
    if (auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(mWidgetMgr->getWidget(kProgressBar)))
        bar->updateValue(std::min(1.0f, mProbe.progress()));
    // The cast to int cuts off the fraction: a rate of 59.9 is shown as 59.
    if (auto* rate = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(kRate)))
        rate->setText(std::to_string(static_cast<int>(mProbe.runningRate())));
    // This is a provisional value that follows the measurement. _store() replaces it if the probe
    // has made a choice; otherwise the last running value stays in memory and is not written to
    // the database.
    GameSettings::TargetFramerate = mProbe.runningTargetFramerate() ? 1 : 0;
    switch (outcome)
    {
    case PerformanceProbe::Outcome::Measuring:
        return;
    case PerformanceProbe::Outcome::Lowered:
        _applyTier(mProbe.tier());
        if (auto* message = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(kMessage)))
            message->setText(
                Orvel::TextManager::getString(mProbe.tier() == 2 ? "FRAMERATE_CHECK_1" : "FRAMERATE_CHECK_2"));
        return;
    case PerformanceProbe::Outcome::Finished:
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO,
                              "Average frame rate %f, longest frame %f, second longest %f\n",
                              static_cast<double>(mProbe.lastAverage()), static_cast<double>(mProbe.longestFrame()),
                              static_cast<double>(mProbe.secondLongestFrame()));
        _store();
        _headToMainGame();
        return;
    }
}

void Screen_PerformanceTest::_store()
{
    storeSetting("Graphics", mProbe.graphicsLevel());
    if (!mProbe.targetFramerateChosen())
        return;
    GameSettings::TargetFramerate = mProbe.targetFramerate() ? 1 : 0;
    storeSetting("TargetFramerate", GameSettings::TargetFramerate);
}

void Screen_PerformanceTest::_headToMainGame()
{
    // Guards against starting the pack twice; the flag is set before the call so that a nested
    // call would also return here.
    if (mHandedOver)
        return;
    mHandedOver = true;
    bool wentToLevelList = false;
    GameSettings::goPlayPack(kFirstPack, 0, wentToLevelList);
}

void Screen_PerformanceTest::exit()
{
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    // Music is left playing when the current level is a bonus or secret one.
    if (sounds->isMusicPlaying() && !GameSettings::currentLevelIsBonus && !GameSettings::currentLevelIsSecret)
        sounds->stopMusic();
    VoiceController::getInstancePtr()->stopVoices();
    if (GameSettings::musicOn)
        sounds->setMusicVolume(std::min(1.0f, DadezConstants::MUSIC_VOL));
}

void Screen_PerformanceTest::draw(int layer)
{
    // All widget layers are drawn in the calls with a non-zero screen layer, in the three passes
    // below.
    if (layer == 0)
        return;
    applyScreenProjection();
    // Layer 0 as it is, layer 1 multiplied over what is below, layers 2 and up premultiplied.
    const struct
    {
        int minLayer;
        int maxLayer;
        GLenum source;
        GLenum destination;
    } passes[]
        = {{0, 0, 0, 0}, {1, 1, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}, {2, 1000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}};
    for (const auto& pass : passes)
    {
        // A source of 0 marks a pass that keeps the blending it finds. The batch is flushed at the
        // end of each pass, so its sprites are sent before the next pass changes the blend
        // function.
        if (pass.source != 0)
            Orvel::GraphicsGL::setAlphaBlending(true, pass.source, pass.destination);
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, pass.minLayer, pass.maxLayer);
        mSpriteBatch.flush();
    }
}

} // namespace Dadez
