// A headless game killed with SIGKILL loses none of its analytics and sends none twice. A child process
// (this test program, running only the disabled child test below) starts the game over its own user
// data folder with an analytics endpoint in its services settings, plays into the first level, pauses
// it and keeps leaving and coming back to the game, reporting every request once the queue file holds
// it; the collector meanwhile fails every request, or stores it and cuts its answer off. The child is
// killed while it plays. The game then starts again in this process over a copy of the child's data
// folder, with the collector taking events: every request the child reported reaches the collector
// exactly once, with a valid signature, and the queue ends empty.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LinuxRootSession.h"
#include "Services/AnalyticsTestSupport.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"

extern char** environ;

namespace
{
constexpr const char* kChildURL = "DADEZ_GAME_KILL_COLLECTOR_URL";
constexpr const char* kQueuedLine = "@queued ";
constexpr const char* kFolderLine = "@folder ";
constexpr const char* kPlayedLine = "@played";
// Far beyond how long the child takes to start and play, or the restart to send, on a loaded
// machine: a bound against a hang, never a pace the test relies on.
constexpr std::chrono::minutes kBound{5};

void writeServicesSettings(const std::string& dataFolder, const std::string& url)
{
    std::ofstream settings(dataFolder + "/services.json");
    settings << "{\"analyticsEndpoint\": \"" << url << "\", \"analyticsKey\": \"" << TestServers::kAnalyticsKey
             << "\", \"analyticsSecret\": \"" << TestServers::kAnalyticsSecret << "\", \"analyticsUser\": \""
             << TestServers::kAnalyticsUser << "\", \"analyticsPassword\": \"" << TestServers::kAnalyticsPassword
             << "\", \"allowLoopbackHttp\": true}\n";
}

void report(const std::string& line)
{
    const std::string whole = line + "\n";
    (void)::write(STDOUT_FILENO, whole.data(), whole.size());
}

// What the child said so far: its data folder, whether it has played, and each request it reported
// (signature -> method).
struct ChildReport
{
    std::string folder;
    bool played = false;
    std::map<std::string, std::string> queued;
};

ChildReport readReport(const std::filesystem::path& output)
{
    ChildReport result;
    std::istringstream text(TestServers::readFile(output));
    std::string line;
    while (std::getline(text, line))
    {
        if (text.eof())
            break; // a line the child may still be writing
        if (line.rfind(kFolderLine, 0) == 0)
            result.folder = line.substr(std::string(kFolderLine).size());
        else if (line == kPlayedLine)
            result.played = true;
        else if (line.rfind(kQueuedLine, 0) == 0)
        {
            std::istringstream words(line.substr(std::string(kQueuedLine).size()));
            std::string method;
            std::string signature;
            if (words >> method >> signature)
                result.queued[signature] = method;
        }
    }
    return result;
}

class AnalyticsGameKillChild : public FlowTest::LinuxRootSession
{
protected:
    // Reports every queued request not reported yet, once the queue file holds it.
    void reportQueued()
    {
        Services::QLAPersistentAnalyticsConnection* queue
            = Services::QLAPersistentAnalyticsConnection::sharedAnalyticsConnection();
        ASSERT_NE(queue, nullptr) << "the game made no analytics client";
        queue->waitUntilPersisted();
        for (const auto& response : queue->queued())
        {
            const std::string signature = Services::parameterText(response->params().at("api_sig"));
            if (mReported.insert(signature).second)
                report(kQueuedLine + Services::parameterText(response->params().at("method")) + " " + signature);
        }
    }

    std::set<std::string> mReported;
};
} // namespace

// Runs only in the child: plays until killed. It stops by itself only when the test that started it
// is gone, or after a bound far beyond any loaded machine's pace.
TEST_F(AnalyticsGameKillChild, DISABLED_PlaysUntilKilled)
{
    const pid_t parent = getppid();
    const char* url = std::getenv(kChildURL);
    ASSERT_NE(url, nullptr);
    writeServicesSettings(dataFolder(), url);
    report(kFolderLine + dataFolder());
    ASSERT_NE(startFirstLevelAsNewPlayer(), nullptr);
    backKey();
    ASSERT_TRUE(runUntil([] {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    }));
    reportQueued();
    report(kPlayedLine);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (std::chrono::steady_clock::now() < giveUp && getppid() == parent)
    {
        lifecycle(Dadez::LifecycleEvent::WillResignActive);
        lifecycle(Dadez::LifecycleEvent::DidEnterBackground);
        lifecycle(Dadez::LifecycleEvent::WillEnterForeground);
        lifecycle(Dadez::LifecycleEvent::DidBecomeActive);
        for (int n = 0; n < 5; ++n)
            frame();
        reportQueued();
    }
}

namespace
{
class AnalyticsGameKillTest : public FlowTest::LinuxRootSession,
                              public ::testing::WithParamInterface<TestServers::Collector::Mode>
{
protected:
    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        TestServers::forgetServices();
    }

    pid_t spawnChild(const std::filesystem::path& output)
    {
        setenv(kChildURL, mCollector.analyticsURL().c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=AnalyticsGameKillChild.DISABLED_PlaysUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* arguments[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = -1;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv(kChildURL);
        return spawned == 0 ? child : -1;
    }

    // The child's user data folder becomes this session's, as if the same player started the game
    // again; the child's temporary folder goes.
    void takeOverChildFolder(const std::string& childFolder)
    {
        namespace fs = std::filesystem;
        ASSERT_FALSE(childFolder.empty()) << "the child never said where its data is";
        fs::copy(childFolder, dataFolder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const fs::path childHome = fs::path(childFolder).parent_path();
        if (childHome.string().rfind(fs::temp_directory_path().string(), 0) == 0)
            fs::remove_all(childHome);
    }

    TestServers::TempFolder mCollectorFolder;
    TestServers::Collector mCollector{TestServers::kAnalyticsSecret, TestServers::analyticsAuthorization(),
                                      mCollectorFolder.path() / "collector.db"};
};
} // namespace

TEST_P(AnalyticsGameKillTest, EveryRequestQueuedBeforeAKillReachesTheCollectorOnceAfterTheRestart)
{
    const TestServers::Collector::Mode duringPlay = GetParam();
    mCollector.setMode(duringPlay);
    const std::filesystem::path output = mCollectorFolder.path() / "child.out";
    const pid_t child = spawnChild(output);
    ASSERT_GT(child, 0);

    // Killed while it plays: after the first level and its pause, once a few more requests followed.
    // The wait is for what the child reports, whatever its pace.
    ChildReport before;
    size_t playedAt = 0;
    const auto giveUp = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < giveUp)
    {
        before = readReport(output);
        if (before.played && playedAt == 0)
            playedAt = before.queued.size();
        if (before.played && before.queued.size() >= playedAt + 3)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The collector answers whatever the child sent before it died as it was told to then, before
    // anything changes.
    ASSERT_TRUE(mCollector.waitUntilNoConnectionIsOpen(kBound));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before it was killed";
    const ChildReport reported = readReport(output);
    ASSERT_TRUE(reported.played) << TestServers::readFile(output);
    std::multiset<std::string> methods;
    for (const auto& [signature, method] : reported.queued)
        methods.insert(method);
    for (const char* expected : {"player_info", "user_info", "app_start", "navigation_action", "app_background"})
        EXPECT_GE(methods.count(expected), 1u) << expected;
    const int repeatsBefore = mCollector.repeats();

    // The restart, with the collector taking events again.
    takeOverChildFolder(reported.folder);
    mCollector.setMode(TestServers::Collector::Mode::Accept);
    start();
    Services::QLAPersistentAnalyticsConnection* queue
        = Services::QLAPersistentAnalyticsConnection::sharedAnalyticsConnection();
    ASSERT_NE(queue, nullptr);
    auto storedSignatures = [this] {
        std::map<std::string, int> arrivals;
        for (const TestServers::Collector::Stored& row : mCollector.stored())
            ++arrivals[row.fields.at("api_sig")];
        return arrivals;
    };
    ASSERT_TRUE(runUntil([&] {
        if (queue->queueLength() > 0)
            return false;
        const std::map<std::string, int> arrivals = storedSignatures();
        for (const auto& [signature, method] : reported.queued)
            if (arrivals.count(signature) == 0)
                return false;
        return true;
    }, std::numeric_limits<int>::max(), kBound));
    queue->waitUntilPersisted();

    std::map<std::string, int> arrivals = storedSignatures();
    for (const auto& [signature, method] : reported.queued)
        EXPECT_EQ(arrivals[signature], 1) << method << " " << signature;
    EXPECT_EQ(mCollector.rejected(), 0) << (mCollector.rejections().empty() ? "" : mCollector.rejections()[0]);
    if (duringPlay == TestServers::Collector::Mode::Fail)
    {
        EXPECT_EQ(mCollector.repeats(), repeatsBefore) << "nothing the collector refused was stored, none arrives twice";
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(CollectorDuringPlay, AnalyticsGameKillTest,
                         ::testing::Values(TestServers::Collector::Mode::Fail, TestServers::Collector::Mode::Drop),
                         [](const ::testing::TestParamInfo<TestServers::Collector::Mode>& info) {
                             return info.param == TestServers::Collector::Mode::Fail ? std::string("Refusing")
                                                                                     : std::string("CuttingAnswersOff");
                         });
