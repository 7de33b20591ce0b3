// The game started headless over the built content tree finds every file it asks for on its way
// through the loading screen into the main menu: its log holds no line of a file that could not be
// read, a texture that could not be found or a sound group that does not exist.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Flow/LinuxRootSession.h"
#include "Flow/ScreenTypes.h"
#include "Utilities/Logger.h"

namespace
{

class StartupLog : public FlowTest::LinuxRootSession
{
};

// The lines the engine writes when the content lacks what the game asked for.
std::vector<std::string> missingContentLines(const std::string& log)
{
    static const std::regex missing(
        R"(_readFail|_existFail|not found|FAILED TO FIND|does not exist|left out|ERROR loading)");
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        if (std::regex_search(line, missing))
            found.push_back(line);
    }
    return found;
}

TEST_F(StartupLog, StartingIntoTheMainMenuFindsEveryFileItAsksFor)
{
    const int32_t severity = Orvel::Logger::mMinimalSeverityToLog;
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_DEBUG;
    testing::internal::CaptureStderr();
    start();
    const bool reachedMenu
        = runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr; });
    // A second on the main menu: its pages, clouds, characters and music start.
    for (int i = 0; i < 60; ++i)
        frame();
    const std::string log = testing::internal::GetCapturedStderr();
    Orvel::Logger::mMinimalSeverityToLog = severity;

    ASSERT_TRUE(reachedMenu) << "the loading screen did not open the main menu";
    std::string report;
    for (const std::string& line : missingContentLines(log))
        report += line + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

} // namespace
