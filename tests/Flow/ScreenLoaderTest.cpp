// The screen factory: known ids give a new screen each time, unknown ones none and one ERROR line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"

namespace
{

std::unique_ptr<Orvel::GameScreen> build(unsigned int id, std::string* log = nullptr)
{
    Dadez::ScreenLoader loader;
    Orvel::ScreenManager::ScreenLoaderParameters parameters;
    parameters.screenId = id;
    parameters.screen = reinterpret_cast<Orvel::GameScreen*>(&loader); // must be overwritten
    testing::internal::CaptureStderr();
    loader.screenFromName(&parameters);
    const std::string captured = testing::internal::GetCapturedStderr();
    if (log != nullptr)
        *log = captured;
    return std::unique_ptr<Orvel::GameScreen>(parameters.screen);
}

} // namespace

TEST(ScreenLoader, BuiltIdsGiveANewScreenOfThatIdEachTime)
{
    for (const auto& [id, maker] : Dadez::ScreenLoader::builtScreens())
    {
        (void)maker;
        std::string log;
        auto first = build(id, &log);
        auto second = build(id);
        ASSERT_NE(first, nullptr) << id;
        ASSERT_NE(second, nullptr) << id;
        EXPECT_NE(first.get(), second.get()) << id;
        // The sandbox play screen answers to the story play screen's id, as both variants do.
        EXPECT_EQ(first->mScreenName, id == Dadez::SCREEN_GAME_SANDBOX ? Dadez::SCREEN_GAME_STORY : id);
        EXPECT_EQ(log.find("Cannot load"), std::string::npos) << id;
    }
    EXPECT_EQ(Dadez::ScreenLoader::builtScreens().count(Dadez::SCREEN_LOADING_OVERLAY), 1u);
}

TEST(ScreenLoader, UnknownIdsGiveNoScreenAndOneErrorLineNamingTheId)
{
    for (unsigned int id : {499u, 503u, 520u, 538u, 539u, 554u, 0u, 100000u})
    {
        std::string log;
        EXPECT_EQ(build(id, &log), nullptr) << id;
        EXPECT_EQ(log,
                  "[KQJ] ERROR:Cannot load screen with id " + std::to_string(id)
                      + ", it has not been implemented in ScreenLoader\n");
    }
}

TEST(ScreenLoader, APushNoFactoryBuildsLeavesTheStackAsItWas)
{
    Orvel::ScreenManager::reset();
    Dadez::ScreenLoader loader;
    loader.registerWithScreenManager();
    Orvel::ScreenManager::pushScreen(Dadez::SCREEN_UNUSED_520);
    Orvel::ScreenManager::commitScreenChanges();
    testing::internal::CaptureStderr();
    Orvel::ScreenManager::update(0.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), nullptr);
    EXPECT_NE(log.find("Cannot load screen with id 520"), std::string::npos) << log;
    Orvel::ScreenManager::reset();
}
