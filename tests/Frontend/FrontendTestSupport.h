// Shared set-up of the front-end screen tests: a headless GL context of the design size, the built
// content tree mounted, a game root whose player database is a copy of the seed in a temporary user
// folder (opened unless a test asks otherwise), the game's screen factory, and a recorder of every
// category-16 message. Frames are run through the screen manager as the game runs them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DadezGame_Linux.h"
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/FlowTestSupport.h"
#include "App/ScreenLoader.h"
#include "Graphics/FontManager.h"
#include "support/GameStartLoads.h"
#include "Graphics/GraphicsTestSupport.h"
#include "IO/DatabaseManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetManager.h"
#include "support/GLTestContext.h"

namespace FrontendTest
{

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 480;
inline constexpr int kKey = DadezConstants::PLAYER_DATABASE_KEY;

class FrontendFixture : public ::testing::Test
{
protected:
    // Whether SetUp copies the seed into the user folder and opens it.
    virtual bool startWithOpenDatabase() const { return true; }

    void SetUp() override
    {
        mContext = std::make_unique<TestSupport::GLTestContext>(kWidth, kHeight);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        ASSERT_TRUE(GraphicsTest::mountBuiltContent());
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        GraphicsTest::useTablet();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kWidth), float(kHeight));
        Orvel::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
        Orvel::ScreenManager::reset();
        mSavedLanguage = Orvel::TextManager::mCurrentLanguage;
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
        std::filesystem::create_directories(mDataHome.dataFolder());
        mRoot = std::make_unique<Dadez::DadezGame_Linux>();
        mRoot->setDatabasePaths(mDataHome.dataFolder() + "/", content(), "/Dadez/Data/", mDataHome.dataFolder());
        if (startWithOpenDatabase())
        {
            copySeed();
            ASSERT_EQ(mRoot->openUserDatabase(kKey), 1);
        }
        mLoader.registerWithScreenManager();
    }

    void TearDown() override
    {
        Orvel::ScreenManager::reset();
        Orvel::DatabaseManager::closeDatabase(kKey);
        mRoot.reset();
        Orvel::TextManager::mCurrentLanguage = mSavedLanguage;
        // The loading screen loaded the game's fonts, achievements and fluid textures.
        TestSupport::forgetWhatTheGameStartLoaded();
        Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
        sound->setSoundVolume(1.0f);
        sound->setMusicVolume(0.3f);
        sound->setVoiceVolume(1.0f);
        Dadez::GameSettings::soundOn = Dadez::GameSettings::musicOn = Dadez::GameSettings::voiceOn = true;
        Dadez::GameSettings::subtitlesOn = true;
        Orvel::TextureManager::getManager()->resetForNewContext();
        mContext.reset();
    }

    static std::string content() { return std::string(DADEZ_BUILD_DIR) + "/Content"; }
    std::string userDatabase() const { return mDataHome.dataFolder() + "/danto.db"; }
    void copySeed() const
    {
        std::filesystem::copy_file(content() + "/Dadez/Data/danto.db", userDatabase(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static void exec(const std::string& sql) { ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kKey, sql)) << sql; }
    static std::string text(const std::string& sql)
    {
        Orvel::DatabaseIterator rows(kKey, sql);
        return rows.next() ? rows.getStringAtIndex(0) : std::string("<none>");
    }

    // Pushes a screen through the factory and runs the frame that builds and enters it.
    template <class Screen>
    Screen* open(unsigned int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        Orvel::ScreenManager::pushScreen(id, properties);
        Orvel::ScreenManager::commitScreenChanges();
        frame(0.0f);
        return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
    }
    static void frame(float dt = 1.0f / 60.0f) { Orvel::ScreenManager::update(dt); }
    static void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    // Queued pushes of a screen id not yet applied.
    static int queuedPushes(unsigned int id)
    {
        int count = 0;
        for (const auto& operation : Orvel::ScreenManager::mPrepList)
            if (operation.kind == Orvel::ScreenManager::SO_PUSH && operation.screenId == id)
                ++count;
        return count;
    }

    // A widget event as the widget manager delivers it.
    template <class Screen>
    static void press(Screen& screen, int widgetId, bool value = false)
    {
        Orvel::Widget::WidgetActionRet ret;
        ret.valBool = value;
        screen.handleEvent(widgetId, ret, screen.mWidgetMgr->getWidget(widgetId));
    }

    static void send(int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        Orvel::Message message(Orvel::kMessageCategoryGame, id);
        message.mProperties = properties;
        Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
    }

    std::unique_ptr<TestSupport::GLTestContext> mContext;
    FlowTest::TempDataHome mDataHome;
    std::unique_ptr<Dadez::DadezGame_Linux> mRoot;
    Dadez::ScreenLoader mLoader;
    FlowTest::MessageRecorder mRecorder;
    Orvel::Language mSavedLanguage = Orvel::ENGLISH_NTSC;
};

} // namespace FrontendTest
