// A layout that cannot be read makes its screen fall back, also when the layout was loaded on another
// thread (as screens load on the loading thread): the failure is recorded there and served on the
// main thread, back to the screen beneath, or to the plain error screen when it was the only one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ScreenTestSupport.h"
#include "Screens/Common/LayoutFailureGuard.h"
#include "Screens/Common/Screen_LayoutError.h"
#include "Utilities/ManagerThread.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "support/GLTestContext.h"

using Orvel::ScreenManager;

namespace
{

constexpr unsigned int kBelow = 9101;
constexpr unsigned int kBroken = 9102;
constexpr unsigned int kAbove = 9103;

// A screen with its own widget manager, into which nothing is loaded until the test asks.
class LayoutScreen : public ScreenTests::JournalScreen
{
public:
    LayoutScreen(unsigned int id, ScreenTests::Journal& journal)
        : JournalScreen(id, journal)
        , mWidgets(nullptr, Orvel::Vector2(320, 480))
    {
        mWidgetMgr = &mWidgets;
    }
    ~LayoutScreen() override { mWidgetMgr = nullptr; }
    Orvel::WidgetManager mWidgets;
};

class LayoutFailureGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScreenManager::reset();
        ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &LayoutFailureGuardTest::_build), 50);
        Dadez::LayoutFailureGuard::instance().install();
    }
    void TearDown() override
    {
        Dadez::LayoutFailureGuard::instance().uninstall();
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ScreenManager::reset();
    }
    void _build(void* parameters)
    {
        auto* record = static_cast<ScreenManager::ScreenLoaderParameters*>(parameters);
        if (record->screen == nullptr
            && (record->screenId == kBelow || record->screenId == kBroken || record->screenId == kAbove))
            record->screen = new LayoutScreen(record->screenId, mJournal);
    }
    void push(unsigned int id)
    {
        ScreenManager::pushScreen(id);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    // Loads a missing layout for the top screen on a thread of its own while the main thread serves
    // the guard, as the game root does between updates.
    void failTopLayoutOnAnotherThread() { failLayoutOnAnotherThread(ScreenManager::peekTop()); }
    void failLayoutOnAnotherThread(Orvel::GameScreen* screen)
    {
        Orvel::WidgetManager* widgets = screen->mWidgetMgr;
        std::atomic<bool> done{false};
        std::thread loader(
            [&]
            {
                Orvel::ManagerThread::markLoadingThread();
                Orvel::WidgetHelper::loadWidgetsXML("/missing/SN_Broken.xml", widgets, Orvel::SharedPtr<Orvel::Callback>());
                done = true;
            });
        while (!done)
            Dadez::LayoutFailureGuard::instance().serviceOnMainThread();
        loader.join();
        Dadez::LayoutFailureGuard::instance().serviceOnMainThread();
        ScreenManager::update(0.0f);
    }

    TestSupport::GLTestContext mGL{16, 16};
    ScreenTests::Journal mJournal;
};

} // namespace

TEST_F(LayoutFailureGuardTest, TheScreenGoesBackToTheOneBeneath)
{
    push(kBelow);
    push(kBroken);
    testing::internal::CaptureStderr();
    failTopLayoutOnAnotherThread();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(ScreenManager::peekTop(), nullptr);
    EXPECT_EQ(ScreenManager::peekTop()->mScreenName, kBelow);
    EXPECT_EQ(ScreenManager::getScreenWithName(kBroken), nullptr);
    EXPECT_NE(log.find("layout file /missing/SN_Broken.xml cannot be used: it cannot be read"), std::string::npos)
        << log;
    EXPECT_NE(log.find("This screen cannot be shown: its layout /missing/SN_Broken.xml cannot be read. Back to the "
                       "previous screen."),
              std::string::npos)
        << log;
}

TEST_F(LayoutFailureGuardTest, TheOnlyScreenGivesWayToThePlainErrorScreen)
{
    push(kBroken);
    failTopLayoutOnAnotherThread();
    auto* error = dynamic_cast<Dadez::Screen_LayoutError*>(ScreenManager::peekTop());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 1u);
    EXPECT_NE(error->message().find("/missing/SN_Broken.xml cannot be read"), std::string::npos) << error->message();
}

// A screen whose layout fails after another was pushed over it (a play screen under its results
// overlay) goes with the screen above it, back to the one beneath, with the notice.
TEST_F(LayoutFailureGuardTest, AScreenBelowTheTopGoesWithWhatStandsAboveIt)
{
    push(kBelow);
    push(kBroken);
    push(kAbove);
    testing::internal::CaptureStderr();
    failLayoutOnAnotherThread(ScreenManager::getScreenWithName(kBroken));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(ScreenManager::peekTop(), nullptr);
    EXPECT_EQ(ScreenManager::peekTop()->mScreenName, kBelow);
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 1u);
    EXPECT_NE(log.find("Back to the previous screen."), std::string::npos) << log;
}
