// The screen factory: known ids give a new screen each time, unknown ones none and one FATAL line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/DeveloperMode.h"
#include "Utilities/Logger.h"

namespace
{

// Runs the factory once for one id and hands the result to the caller as the owner, so each built
// screen is deleted when the test lets go of it. When log is given, it receives all that was
// written to stderr during that one call.
std::unique_ptr<Orvel::GameScreen> build(unsigned int id, std::string* log = nullptr)
{
    Dadez::ScreenLoader loader;
    Orvel::ScreenManager::ScreenLoaderParameters parameters;
    parameters.screenId = id;
    // The loader's own address serves as a non-null filler that is never used as a screen. A null
    // result therefore proves that the factory wrote null itself, rather than leaving the field
    // untouched.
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
    const bool developer = Dadez::DeveloperMode::isOn();
    // The table also holds developer screens such as 501, which the factory refuses with null
    // while the mode is off, so the loop needs it on.
    Dadez::DeveloperMode::setOn(true);
    for (const auto& [id, maker] : Dadez::ScreenLoader::builtScreens())
    {
        (void)maker;
        std::string log;
        auto first = build(id, &log);
        // The first screen is still alive here, so a different address really means a second
        // object and not reused memory.
        auto second = build(id);
        ASSERT_NE(first, nullptr) << id;
        ASSERT_NE(second, nullptr) << id;
        EXPECT_NE(first.get(), second.get()) << id;
        // The sandbox play screen answers to the story play screen's id, as both variants do.
        EXPECT_EQ(first->mScreenName, id == Dadez::SCREEN_GAME_SANDBOX ? Dadez::SCREEN_GAME_STORY : id);
        EXPECT_EQ(log.find("Cannot load"), std::string::npos) << id;
    }
    EXPECT_EQ(Dadez::ScreenLoader::builtScreens().count(Dadez::SCREEN_LOADING_OVERLAY), 1u);
    Dadez::DeveloperMode::setOn(developer);
}

TEST(ScreenLoader, EveryIdOfTheNumberingIsBuiltButTheFourLeftOpenAnd522)
{
    // 503, 520, 538 and 539 are numbered without a screen; 522 is not a screen id at all.
    for (unsigned int id = 500; id <= 553; ++id)
    {
        // The range holds 54 ids; without these five, 49 must have a maker.
        const bool open = id == 503 || id == 520 || id == 522 || id == 538 || id == 539;
        EXPECT_EQ(Dadez::ScreenLoader::builtScreens().count(id), open ? 0u : 1u) << id;
    }
}

TEST(ScreenLoader, DeveloperScreensAreRefusedWithoutDeveloperModeAndTheEditorsSideScreensBuiltWithIt)
{
    const bool developer = Dadez::DeveloperMode::isOn();
    Dadez::DeveloperMode::setOn(false);
    // The test above finds these ids in the table, so a null here comes from the mode and not from
    // a missing maker.
    for (unsigned int id : {501u, 502u, 506u, 507u, 513u, 514u, 515u, 516u, 527u})
    {
        std::string log;
        EXPECT_EQ(build(id, &log), nullptr) << id;
        // Comparing the whole log also rules out the FATAL line of an unknown id.
        EXPECT_EQ(log, "[KQJ] WARN:Refused to build developer screen " + std::to_string(id)
                           + ": the game was not started with --developer\n");
    }
    Dadez::DeveloperMode::setOn(true);
    // The developer main menu leads to the editor's level browser; the palette and the object editor
    // are the level editor's side screens.
    for (unsigned int id : {Dadez::SCREEN_EDITOR_LEVEL_SELECT, Dadez::SCREEN_EDITOR_OBJECT_EDITOR,
                            Dadez::SCREEN_EDITOR_OBJECT_SELECT})
    {
        const std::unique_ptr<Orvel::GameScreen> screen = build(id);
        ASSERT_NE(screen, nullptr) << id;
        EXPECT_EQ(screen->mScreenName, id);
    }
    Dadez::DeveloperMode::setOn(developer);
}

TEST(ScreenLoader, UnknownIdsGiveNoScreenAndOneFatalLineNamingTheId)
{
    // 499 and 554 lie just outside the range 500 to 553, 503, 520, 538 and 539 are the gaps inside
    // it, and 0 and 100000 are far off.
    for (unsigned int id : {499u, 503u, 520u, 538u, 539u, 554u, 0u, 100000u})
    {
        std::string log;
        EXPECT_EQ(build(id, &log), nullptr) << id;
        EXPECT_EQ(log,
                  "[KQJ] FATAL:Cannot load screen with id " + std::to_string(id)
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
    // Capturing starts after the push and the commit, so the line looked for below must come from
    // update, where the requested screen is built.
    testing::internal::CaptureStderr();
    Orvel::ScreenManager::update(0.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    // The stack was empty after the reset, so unchanged means that there is still no top screen.
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), nullptr);
    EXPECT_NE(log.find("Cannot load screen with id 520"), std::string::npos) << log;
    Orvel::ScreenManager::reset();
}
