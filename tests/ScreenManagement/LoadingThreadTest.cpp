// The game root's message handling and the screen-loading thread: asynchronous screens load on a
// second context of the main context's share group while the main thread keeps only the overlay.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "Utilities/ManagerThread.h"
#include "ScreenManagement/ScreenTestSupport.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

using Orvel::OrvelGame;
using Orvel::Property;
using Orvel::PropertyList;
using Orvel::ScreenManager;
using ScreenTests::Journal;
using ScreenTests::JournalScreen;

namespace
{

constexpr unsigned int kOverlayId = 508;
// Only a guard against a load that never ends: a load under the sanitizers on a busy machine may take
// many seconds, and the test must not fail for that.
constexpr auto kHangGuard = std::chrono::minutes(5);

// Runs frames the way the shell does until the loading thread has been handed back.
void runShellFramesUntilLoaded()
{
    const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
    while (OrvelGame::serviceLoadingThread())
    {
        ScreenManager::loadingOverlayUpdate(0.016f);
        ScreenManager::loadingOverlayDraw();
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the loading thread never finished";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A screen that loads on the loading thread. It journals nothing from that thread (the journal
// belongs to the main thread); it records where its load ran instead.
class AsyncScreen : public JournalScreen
{
public:
    AsyncScreen(unsigned int id, ScreenTests::Journal& journal, OrvelGame& game)
        : JournalScreen(id, journal)
        , mGame(game)
    {
    }

    bool shouldLoadAsync() override { return true; }
    void beginAsyncEnter(PropertyList& parameters) override
    {
        note("beginAsyncEnter");
        ScreenManager::initLoadingOverlay(kOverlayId);
        mGame.launchLoadingThreadForGameScreen(this, parameters);
    }
    void loadPropertyList(const PropertyList& parameters) override { mParameters = parameters; }
    void enter() override
    {
        mEnterThread = std::this_thread::get_id();
        mEnterMayUseManagers = Orvel::ManagerThread::mayUseLoadingManagers();
        mEnterContext = eglGetCurrentContext();
        if (mEnterContext != EGL_NO_CONTEXT)
            _makeSharedTexture();
        mEntered = true;
    }
    void recreateGraphicsContext() override
    {
        note("recreateGraphicsContext");
        mRecreateContext = eglGetCurrentContext();
        if (mRecreateContext != EGL_NO_CONTEXT)
            _makeMainContextFramebuffer();
    }
    void exit() override
    {
        if (mFramebuffer != 0)
            Orvel::glExt().deleteFramebuffers(1, &mFramebuffer);
        JournalScreen::exit();
    }

    // A 1 x 1 texture of one colour, made on the loading context; shared with the main one.
    void _makeSharedTexture()
    {
        const GLubyte red[4] = {255, 0, 0, 255};
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
        // A bind through the state cache here goes to this context's cache, not the main one's.
        Orvel::GraphicsGL::bindTexture(mTexture);
    }

    // Framebuffer objects belong to one context: this one is built on the main context, with the
    // shared texture as its colour attachment.
    void _makeMainContextFramebuffer()
    {
        Orvel::glExt().genFramebuffers(1, &mFramebuffer);
        Orvel::glExt().bindFramebuffer(GL_FRAMEBUFFER_OES, mFramebuffer);
        Orvel::glExt().framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, mTexture, 0);
        mFramebufferComplete = Orvel::glExt().checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        Orvel::glExt().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    }

    OrvelGame& mGame;
    std::atomic<bool> mEntered{false};
    std::thread::id mEnterThread;
    bool mEnterMayUseManagers = false;
    EGLContext mEnterContext = EGL_NO_CONTEXT;
    EGLContext mRecreateContext = EGL_NO_CONTEXT;
    GLuint mTexture = 0;
    GLuint mFramebuffer = 0;
    bool mFramebufferComplete = false;
};

class LoadingThreadTest : public ::testing::Test, public ScreenTests::ScreenManagerFixture
{
protected:
    // Screen ids from 10 load asynchronously; every other id is a journal screen (the overlay too,
    // unless the overlay is switched off).
    void registerFactories(bool withOverlay = true)
    {
        mWithOverlay = withOverlay;
        ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &LoadingThreadTest::_build), 50);
    }

    void _build(void* parameters)
    {
        auto* record = static_cast<ScreenManager::ScreenLoaderParameters*>(parameters);
        record->screen = nullptr;
        if (record->screenId >= 10 && record->screenId < 100)
            record->screen = new AsyncScreen(record->screenId, mJournal, mGame);
        else if (record->screenId != kOverlayId || mWithOverlay)
            record->screen = new JournalScreen(record->screenId, mJournal);
    }

    AsyncScreen* asyncScreen(unsigned int id)
    {
        return static_cast<AsyncScreen*>(ScreenManager::getScreenWithName(id));
    }

    void TearDown() override
    {
        // Never leave a thread behind: a failed test still opens the gate and waits for its load to end.
        mGate = true;
        runShellFramesUntilLoaded();
        OrvelGame::mLoadingThreadIsRunning = false;
    }

    void SetUp() override
    {
        ASSERT_TRUE(mGL.isValid()) << mGL.error();
        Orvel::GraphicsGL::resetState();
    }

    // The main context, current on the test's thread.
    TestSupport::GLTestContext mGL{16, 16};
    ScreenTests::TestGame mGame;
    bool mWithOverlay = true;
    // Holds a load back until the test opens it.
    std::atomic<bool> mGate{true};
    // What a load on the second context sees; members, so a load outlives no test's locals.
    std::unique_ptr<Dadez::GLContext> mLoading;
    std::atomic<int> mOverlayFrames{0};
    std::atomic<int> mOverlayFramesSeenByLoad{0};
};

TEST_F(LoadingThreadTest, AchievementMessageGoesToThePlatformAndOthersAreNotHandled)
{
    Orvel::Message achievement(16, 0);
    achievement.setValueForKey("ach_identifier", Property("first_drop"));
    EXPECT_TRUE(mGame.messageRx(achievement));
    ASSERT_EQ(mGame.mAchievements.size(), 1u);
    EXPECT_EQ(mGame.mAchievements[0]["ach_identifier"].asString(), "first_drop");

    Orvel::Message other(16, 1003);
    EXPECT_FALSE(mGame.messageRx(other));
    EXPECT_EQ(mGame.mAchievements.size(), 1u);
}

TEST_F(LoadingThreadTest, SecondQueuedScreenWaitsForTheFirstLoadAndTheOverlayStaysUntilBoth)
{
    registerFactories();
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);

    mGate = false;
    mGame.mBeforeLoad = [this]
    {
        while (!mGate.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    PropertyList parameters;
    parameters.setValueForKey("level", Property(12));
    ScreenManager::pushScreen(10, parameters);
    ScreenManager::pushScreen(11);
    ScreenManager::commitScreenChanges();
    take();
    ScreenManager::update(0.016f);

    EXPECT_TRUE(OrvelGame::mLoadingThreadIsRunning);
    EXPECT_EQ(ScreenManager::mLoadingOverlayCount, 1);
    ASSERT_NE(ScreenManager::mLoadingOverlay, nullptr);
    ASSERT_EQ(ScreenManager::mScreenStack.size(), 2u); // stacked at once, entered on the thread
    EXPECT_EQ(ScreenManager::mPrepList.size(), 1u);    // the second push waits
    EXPECT_EQ(take(), (Journal{"10:beginAsyncEnter", "508:enter", "1:beingStacked"}));

    // While the thread works the shell runs only the overlay; the screen manager touches nothing,
    // and the texture, file and sound managers belong to the loading thread.
    EXPECT_FALSE(Orvel::ManagerThread::mayUseLoadingManagers());
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(OrvelGame::serviceLoadingThread());
        ScreenManager::loadingOverlayUpdate(0.016f);
        ScreenManager::update(0.016f);
    }
    EXPECT_EQ(take(), (Journal{"508:update(top)", "508:update(top)", "508:update(top)"}));
    EXPECT_FALSE(asyncScreen(10)->mEntered);

    mGate = true;
    runShellFramesUntilLoaded();
    EXPECT_TRUE(asyncScreen(10)->mEntered);
    EXPECT_NE(asyncScreen(10)->mEnterThread, std::this_thread::get_id());
    EXPECT_TRUE(asyncScreen(10)->mEnterMayUseManagers);
    EXPECT_TRUE(Orvel::ManagerThread::mayUseLoadingManagers()); // handed back
    EXPECT_EQ(asyncScreen(10)->mParameters["level"].asInt(), 12);
    EXPECT_TRUE(ScreenManager::mShouldDestroyLoadingOverlay);

    take();
    ScreenManager::update(0.016f); // applies the second push (count 2), then lowers the count to 1
    EXPECT_EQ(ScreenManager::mLoadingOverlayCount, 1);
    EXPECT_NE(ScreenManager::mLoadingOverlay, nullptr);
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 3u);
    EXPECT_TRUE(ScreenManager::mPrepList.empty());

    runShellFramesUntilLoaded();
    take();
    ScreenManager::update(0.016f);
    EXPECT_EQ(ScreenManager::mLoadingOverlayCount, 0);
    EXPECT_EQ(ScreenManager::mLoadingOverlay, nullptr);
    EXPECT_FALSE(ScreenManager::mShouldDestroyLoadingOverlay);
    const Journal journal = take();
    const Journal expectedStart = {"1:recreateGraphicsContext", "10:recreateGraphicsContext",
                                   "11:recreateGraphicsContext", "508:exit", "508:deleted"};
    ASSERT_GE(journal.size(), expectedStart.size());
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + 5), expectedStart);
    EXPECT_TRUE(asyncScreen(11)->mEntered);
}

TEST_F(LoadingThreadTest, OverlayCountReachingZeroWithoutAnOverlayDoesNotStopTheProgram)
{
    registerFactories(false);
    ScreenManager::initLoadingOverlay(kOverlayId); // no factory builds it: logged, count raised
    EXPECT_EQ(ScreenManager::mLoadingOverlayCount, 1);
    EXPECT_EQ(ScreenManager::mLoadingOverlay, nullptr);
    ScreenManager::requestDestroyLoadingOverlay();
    ScreenManager::update(0.016f);
    EXPECT_EQ(ScreenManager::mLoadingOverlayCount, 0);
    EXPECT_FALSE(ScreenManager::mShouldDestroyLoadingOverlay);
    ScreenManager::update(0.016f); // would lower a count of 0 if the request had stayed set
    EXPECT_EQ(ScreenManager::mLoadingOverlayCount, 0);
}

TEST_F(LoadingThreadTest, ScreenLoadsOnASharedSecondContextAndRebuildsItsFramebufferOnTheMainOne)
{
    ASSERT_TRUE(Orvel::glExt().hasFramebuffers());
    mLoading = mGL.createSharedContext();
    ASSERT_NE(mLoading, nullptr);
    const EGLContext mainContext = eglGetCurrentContext();

    mGame.mBeforeLoad = [this]
    {
        mLoading->makeCurrent();
        // Let the main thread run a few overlay frames before the load goes on.
        while (mOverlayFrames.load() < 3 && !mGate.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mOverlayFramesSeenByLoad = mOverlayFrames.load();
    };
    mGame.mAfterLoad = [this]
    {
        glFinish();
        mLoading->releaseCurrent();
    };

    mGate = false;
    registerFactories();
    ScreenManager::pushScreen(20);
    ScreenManager::update(0.016f);
    const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
    while (OrvelGame::serviceLoadingThread())
    {
        ScreenManager::loadingOverlayUpdate(0.016f);
        ScreenManager::loadingOverlayDraw();
        ++mOverlayFrames;
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(mOverlayFramesSeenByLoad.load(), 3);

    AsyncScreen* screen = asyncScreen(20);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->mEnterContext, EGL_NO_CONTEXT);
    EXPECT_NE(screen->mEnterContext, mainContext);
    EXPECT_EQ(eglGetCurrentContext(), mainContext);

    // The loading thread drew through its own context's cache: the main one still matches the main
    // context without any reset.
    const Orvel::GraphicsGL::State& state = Orvel::GraphicsGL::getState();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLint>(state.textures[0].boundTexture), bound);

    ScreenManager::update(0.016f); // the overlay goes; the screens rebuild single-context objects here
    EXPECT_EQ(ScreenManager::mLoadingOverlay, nullptr);
    EXPECT_EQ(screen->mRecreateContext, mainContext);
    EXPECT_TRUE(screen->mFramebufferComplete);

    // The texture made on the loading context is usable on the main one: clear through the
    // framebuffer rebuilt here, then read the texture's pixel back through that framebuffer.
    Orvel::glExt().bindFramebuffer(GL_FRAMEBUFFER_OES, screen->mFramebuffer);
    GLubyte pixel[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);
    Orvel::glExt().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    ScreenManager::reset();
}

} // namespace
