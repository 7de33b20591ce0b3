// Single sending across a kill: a child process (this test program, running only the disabled child
// test below) queues events while the collector refuses them, reporting each one once the queue file
// holds it, and is killed with SIGKILL at a moment of its own choosing. The next launch, in this
// process, reads the file back and sends what it holds: every event the child reported reaches the
// collector exactly once, with a valid signature.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Services/AnalyticsTestSupport.h"

extern char** environ;

namespace
{
constexpr const char* kChildFolder = "DADEZ_ANALYTICS_CHILD_FOLDER";
constexpr const char* kChildURL = "DADEZ_ANALYTICS_CHILD_URL";

// Far beyond how long the child or the restart take on a loaded machine: a bound against a hang,
// never a pace the test relies on.
constexpr std::chrono::minutes kChildBound{5};

// Pumps the main-thread queue until done() holds or the bound passes.
bool pumpUntilOrBound(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + kChildBound;
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        TestServers::pumpUntil(done, 100);
    return done();
}

int highestReported(const std::filesystem::path& output)
{
    const std::string text = TestServers::readFile(output);
    int highest = -1;
    size_t at = 0;
    while ((at = text.find("queued ", at)) != std::string::npos)
    {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        highest = std::max(highest, std::atoi(text.c_str() + at + 7));
        at = end;
    }
    return highest;
}
} // namespace

// Runs only in the child: queues events until killed. It stops by itself only when the test that
// started it is gone, or after a bound far beyond any loaded machine's pace.
TEST(AnalyticsKillChild, DISABLED_QueuesEventsUntilKilled)
{
    const char* folder = std::getenv(kChildFolder);
    const char* url = std::getenv(kChildURL);
    ASSERT_TRUE(folder != nullptr && url != nullptr);
    TestServers::useServiceFolder(folder);
    Services::QLAAnalytics& analytics = Services::QLAAnalytics::initWithURL(
        url, TestServers::kAnalyticsKey, TestServers::kAnalyticsSecret, true,
        {TestServers::kAnalyticsUser, TestServers::kAnalyticsPassword});
    const pid_t parent = getppid();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (int n = 0; std::chrono::steady_clock::now() < giveUp && getppid() == parent; ++n)
    {
        // Each stamped a second after the last, so that none is the same event in the same second.
        analytics.logAnalyticsEvent(
            std::string("game_action"), TestServers::context({{"n", std::to_string(n).c_str()}}),
            Services::ParamMap{{"timestamp", Services::PlistValue::string(std::to_string(1765800000 + n))}});
        analytics.connection()->waitUntilPersisted();
        const std::string line = "queued " + std::to_string(n) + "\n";
        (void)::write(STDOUT_FILENO, line.data(), line.size());
        Services::MainThreadQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    TestServers::forgetServices();
}

class AnalyticsKillTest : public TestServers::AnalyticsServiceTest
{
};

TEST_F(AnalyticsKillTest, EveryEventQueuedBeforeAKillIsSentOnceAfterTheRestart)
{
    const std::filesystem::path output = mFolder.path() / "child.out";
    const std::string folder = (mFolder.path() / "services").string();

    for (int trial = 0; trial < 3; ++trial)
    {
        mCollector.setMode(TestServers::Collector::Mode::Fail);
        std::set<std::string> earlierSessions;
        for (const TestServers::Collector::Stored& row : mCollector.stored())
            earlierSessions.insert(row.sessionHash);

        setenv(kChildFolder, folder.c_str(), 1);
        setenv(kChildURL, mCollector.analyticsURL().c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=AnalyticsKillChild.DISABLED_QueuesEventsUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* arguments[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = -1;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv(kChildFolder);
        unsetenv(kChildURL);
        ASSERT_EQ(spawned, 0);

        // Killed after its 10th, 25th or 40th reported event: the moment varies between trials. The
        // child's pace depends on the machine's load, so the wait is for what it reports, bounded
        // only far beyond any pace (or until the child ends by itself).
        const int killAfter = 10 + trial * 15;
        const auto giveUp = std::chrono::steady_clock::now() + kChildBound;
        int status = 0;
        bool ended = false;
        while (highestReported(output) < killAfter && std::chrono::steady_clock::now() < giveUp
               && !(ended = waitpid(child, &status, WNOHANG) == child))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        const int reported = highestReported(output);
        ASSERT_GE(reported, killAfter) << "the child did not get going";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before it was killed";

        // The restart, with the collector taking events again: once it has answered whatever the
        // child sent before it died, as it was told to then.
        ASSERT_TRUE(mCollector.waitUntilNoConnectionIsOpen(kChildBound));
        mCollector.setMode(TestServers::Collector::Mode::Accept);
        TestServers::useServiceFolder(folder);
        Services::QLAAnalytics& analytics = TestServers::makeAnalyticsClient(mCollector);
        ASSERT_TRUE(pumpUntilOrBound([&] { return analytics.connection()->queueLength() == 0; }));
        analytics.connection()->waitUntilPersisted();

        std::map<std::string, int> arrivals;
        for (const TestServers::Collector::Stored& row : mCollector.stored())
            if (earlierSessions.count(row.sessionHash) == 0)
                ++arrivals[row.data];
        for (int n = 0; n <= reported; ++n)
            EXPECT_EQ(arrivals["{ \"n\" : \"" + std::to_string(n) + "\"  }"], 1) << "event " << n << " of trial " << trial;
        for (const auto& [data, count] : arrivals)
            EXPECT_EQ(count, 1) << data;
        EXPECT_EQ(mCollector.rejected(), 0);
        EXPECT_FALSE(std::filesystem::exists(queueFile()));
        TestServers::forgetServices();
    }
}
