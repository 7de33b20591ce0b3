/*
 * Runs the host's frame loop without a window and checks what it promises to an app: one start, an
 * update before each draw, a stop at the end, and a picture of the last frame. Small apps stand in
 * for the game; they count calls, draw a known band, sample memory or watch a texture across a
 * context loss. The later tests go through runHostMain(), checking exit statuses, the screenshot
 * and the log minimum. That minimum belongs to the whole process, so the tests save it and check
 * or restore it.
 */
#include "GLContext.h"
#include "Host.h"

#include <Utilities/BroadcastManager.h>
#include <Utilities/Logger.h>

#include <GLES/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using Dadez::Host;
using Dadez::HostOptions;
using Dadez::Rgba8;

namespace
{

// A small view keeps reading back and comparing the picture cheap. A frame count of 0 sets no
// limit, so such a run needs something else to end it.
HostOptions headlessOptions(int frames)
{
    HostOptions options;
    options.headless = true;
    options.frames = frames;
    options.viewWidth = 32;
    options.viewHeight = 48;
    return options;
}

// Records what the host calls, and draws a red band over the top quarter of the view.
class RecordingApp : public Dadez::HostApp
{
public:
    void start(const Dadez::HostEnvironment& environment) override
    {
        // Kept because draw() takes its pixel sizes from here, so the band follows the scale.
        environmentSeen = environment;
        ++starts;
    }
    void update(float dt) override
    {
        EXPECT_EQ(starts, 1);
        EXPECT_GE(dt, 0.0f);
        ++updates;
        // The count has already gone up, so a value of 2 raises the signal inside the second
        // update, with that frame's draw still to come.
        if (updates == raiseOnUpdate)
            std::raise(SIGTERM);
    }
    void draw() override
    {
        // This draw is not counted yet, so after the third update there must have been two draws.
        EXPECT_EQ(draws + 1, updates) << "one draw after each update";
        ++draws;
        if (!drawBand)
            return;
        const int w = environmentSeen.pixelWidth;
        const int h = environmentSeen.pixelHeight;
        glEnable(GL_SCISSOR_TEST);
        // The scissor box counts from the bottom, so the top quarter starts at h - h / 4: for 96
        // rows that is GL rows 72 to 95, which are rows 0 to 23 of the picture.
        glScissor(0, h - h / 4, w, h / 4);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        // The clear colour is context state and would stay red for the next clear, so the host's
        // own colour is put back.
        glClearColor(Host::kClearColour.r / 255.0f, Host::kClearColour.g / 255.0f, Host::kClearColour.b / 255.0f, 1);
    }
    void stop() override { ++stops; }

    Dadez::HostEnvironment environmentSeen;
    int starts = 0;
    int updates = 0;
    int draws = 0;
    int stops = 0;
    // Updates count from 1, so -1 never matches and no signal is raised.
    int raiseOnUpdate = -1;
    bool drawBand = false;
};

// Resident memory of this process in bytes, from /proc/self/statm.
long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    // Both stay 0 if the file cannot be read; the memory test asserts a figure above 0 so that
    // such a run does not pass.
    long sizePages = 0;
    long residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}

// Draws a few quads each frame the way a screen does (client arrays, blending) and notes the
// resident memory at two frames.
class MemoryWatchingApp : public Dadez::HostApp
{
public:
    void start(const Dadez::HostEnvironment&) override { }
    void update(float) override
    {
        // Counted before the marks are compared, so a mark of 200 is sampled in the 200th update,
        // and the default mark of 0 never matches.
        ++frames;
        if (frames == firstMark)
            residentAtFirstMark = residentBytes();
        if (frames == secondMark)
            residentAtSecondMark = residentBytes();
    }
    void draw() override
    {
        // No matrix is set, so GL's identity defaults apply and the quad covers the middle half of
        // the view in each direction.
        static const GLfloat quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, quad);
        for (int i = 0; i < 8; ++i)
        {
            glColor4f(0.1f * static_cast<float>(i), 0.5f, 0.2f, 0.5f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_BLEND);
    }
    void stop() override { }

    int frames = 0;
    int firstMark = 0;
    int secondMark = 0;
    long residentAtFirstMark = 0;
    long residentAtSecondMark = 0;
};

// Makes a texture in the first context and watches the host lose that context and make a new one;
// draws the recording app's band in whichever context is current.
class ContextWatchingApp : public RecordingApp
{
public:
    // With the band on, the last frame shows whether drawing works in the new context.
    ContextWatchingApp() { drawBand = true; }
    void start(const Dadez::HostEnvironment& environment) override
    {
        // The base class notes the start and the pixel sizes, which its update() and draw() depend
        // on.
        RecordingApp::start(environment);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const GLubyte white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    void graphicsContextLost() override
    {
        updatesBeforeLoss = updates;
        // Asked while the old context is still current; once it has gone the name would mean
        // nothing.
        textureAliveWhenLost = glIsTexture(texture) == GL_TRUE;
        ++losses;
    }
    // Keeps the new environment apart from environmentSeen, so draw() goes on using the sizes
    // given at the start. That holds because the view keeps its size across the loss.
    void graphicsContextRecreated(const Dadez::HostEnvironment& environment) override
    {
        textureAliveInNewContext = glIsTexture(texture) == GL_TRUE;
        environmentAfter = environment;
        ++rebuilds;
    }

    GLuint texture = 0;
    int updatesBeforeLoss = -1;
    int losses = 0;
    int rebuilds = 0;
    bool textureAliveWhenLost = false;
    // Starts as true so that the test's check for false passes only if the rebuild callback ran
    // and asked GL.
    bool textureAliveInNewContext = true;
    Dadez::HostEnvironment environmentAfter;
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang answers through __has_feature, which has to be tested in a nested #if because a compiler
// without it could not parse the call; GCC defines the __SANITIZE_ macros instead.
#define DADEZ_TEST_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DADEZ_TEST_UNDER_SANITIZER 1
#endif

} // namespace

// Headless frames are finished one by one: the driver does not queue frame after frame, so a long
// run keeps its memory (it grew by about 3 KB a frame when frames were only swapped). Measured by
// resident memory after 200 and after 2,000 frames, not by time.
TEST(Host, LongHeadlessRunKeepsItsMemoryFlat)
{
#ifdef DADEZ_TEST_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers' own allocators keep freed memory resident";
#endif
    HostOptions options = headlessOptions(2000);
    options.viewWidth = 320;
    options.viewHeight = 480;
    Host host(options);
    MemoryWatchingApp app;
    // By frame 200 the start-up allocations have settled, so the difference measures the steady
    // loop.
    app.firstMark = 200;
    app.secondMark = 2000;
    ASSERT_EQ(host.run(app), 0);
    ASSERT_EQ(app.frames, 2000);
    ASSERT_GT(app.residentAtFirstMark, 0);
    // At 3 KB a frame, 1,800 frames would add about 5.3 MB, well over this limit of 1 MB, which
    // still leaves room for small shifts in the allocator.
    EXPECT_LT(app.residentAtSecondMark - app.residentAtFirstMark, 1024L * 1024L)
        << "1,800 frames grew the resident memory by " << (app.residentAtSecondMark - app.residentAtFirstMark) / 1024
        << " KB";
}

TEST(Host, HeadlessFramesShowTheClearColour)
{
    Host host(headlessOptions(3));
    host.setCaptureLastFrame(true);
    Dadez::BlankApp app;
    ASSERT_EQ(host.run(app), 0);
    EXPECT_TRUE(host.ranHeadless());
    EXPECT_EQ(host.framesRun(), 3);
    const Dadez::FrameImage& frame = host.lastFrame();
    ASSERT_EQ(frame.width(), 32);
    ASSERT_EQ(frame.height(), 48);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            ASSERT_EQ(frame.pixel(x, y), Host::kClearColour) << x << "," << y;
}

TEST(Host, DrivesTheAppAndCapturesWhatItDrew)
{
    HostOptions options = headlessOptions(4);
    // Scale 2 turns the 32x48 view into 64x96 pixels, so the band is 96 / 4 = 24 rows high: row 23
    // is its last and row 24 shows the host's clear colour.
    options.scale = 2;
    Host host(options);
    host.setCaptureLastFrame(true);
    RecordingApp app;
    app.drawBand = true;
    ASSERT_EQ(host.run(app), 0);

    EXPECT_EQ(app.starts, 1);
    EXPECT_EQ(app.updates, 4);
    EXPECT_EQ(app.draws, 4);
    EXPECT_EQ(app.stops, 1);
    EXPECT_EQ(app.environmentSeen.viewWidth, 32);
    EXPECT_EQ(app.environmentSeen.viewHeight, 48);
    EXPECT_EQ(app.environmentSeen.pixelWidth, 64);
    EXPECT_EQ(app.environmentSeen.pixelHeight, 96);
    EXPECT_FLOAT_EQ(app.environmentSeen.contentScale, 2.0f);
    EXPECT_TRUE(app.environmentSeen.headless);
    EXPECT_NE(app.environmentSeen.loadingContext, nullptr);

    const Dadez::FrameImage& frame = host.lastFrame();
    ASSERT_EQ(frame.height(), 96);
    EXPECT_EQ(frame.pixel(0, 0), (Rgba8{255, 0, 0, 255})) << "the band is at the top of the picture";
    EXPECT_EQ(frame.pixel(63, 23), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(frame.pixel(0, 24), Host::kClearColour);
    EXPECT_EQ(frame.pixel(63, 95), Host::kClearColour);
}

// The host's own context loss: before the asked frame the old contexts go (their objects with them)
// and new ones are made and given to the app, which draws on in them.
TEST(Host, LosesItsContextBeforeTheAskedFrameAndDrawsOnInANewOne)
{
    HostOptions options = headlessOptions(4);
    // Frames count from 1 here, so 3 means that two updates are done before the loss.
    options.loseContextAtFrame = 3;
    Host host(options);
    host.setCaptureLastFrame(true);
    ContextWatchingApp app;
    ASSERT_EQ(host.run(app), 0);
    // The rebuild does not use up a frame: all four still run.
    EXPECT_EQ(host.framesRun(), 4);
    EXPECT_EQ(host.contextRebuilds(), 1);
    EXPECT_EQ(app.losses, 1);
    EXPECT_EQ(app.rebuilds, 1);
    EXPECT_EQ(app.updatesBeforeLoss, 2) << "lost between the second and the third frame";
    EXPECT_TRUE(app.textureAliveWhenLost) << "told before the old context goes";
    EXPECT_FALSE(app.textureAliveInNewContext) << "the new context knows nothing of the old one's objects";
    EXPECT_NE(app.environmentAfter.loadingContext, nullptr) << "a new loading context comes with it";
    EXPECT_EQ(app.environmentAfter.pixelWidth, 32);
    const Dadez::FrameImage& frame = host.lastFrame();
    ASSERT_EQ(frame.height(), 48);
    EXPECT_EQ(frame.pixel(0, 0), (Rgba8{255, 0, 0, 255})) << "the app draws in the new context";
    EXPECT_EQ(frame.pixel(31, 47), Host::kClearColour) << "and the host clears it";
}

TEST(Host, SignalEndsTheLoopCleanly)
{
    // With no frame limit only the signal can end this run.
    Host host(headlessOptions(0));
    host.setCaptureLastFrame(true);
    RecordingApp app;
    app.raiseOnUpdate = 2;
    ASSERT_EQ(host.run(app), 0);
    EXPECT_EQ(host.framesRun(), 2) << "the frame in progress finishes, then the loop ends";
    EXPECT_EQ(app.stops, 1);
    EXPECT_EQ(host.lastFrame().pixel(0, 0), Host::kClearColour) << "the last frame is kept without a frame limit";
}

TEST(Host, ProgramWritesTheScreenshotAndRejectsBadOptions)
{
    const std::filesystem::path path = std::filesystem::path(DADEZ_BUILD_DIR) / "host_test_screenshot.png";
    // Removes a picture left by an earlier run, so the file read below must come from this one.
    std::filesystem::remove(path);
    // Held in a variable because argv keeps a bare pointer into it for the whole call.
    const std::string pathText = path.string();
    const char* argv[] = {"dadez", "--headless", "--frames", "2", "--size", "20x30", "--screenshot", pathText.c_str()};
    ASSERT_EQ(Dadez::runHostMain(8, argv), 0);

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, pathText.c_str()));
    png.format = PNG_FORMAT_RGBA;
    EXPECT_EQ(png.width, 20u);
    EXPECT_EQ(png.height, 30u);
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    // The first four bytes are the top left pixel in RGBA order.
    EXPECT_EQ(pixels[0], Host::kClearColour.r);
    EXPECT_EQ(pixels[1], Host::kClearColour.g);
    EXPECT_EQ(pixels[2], Host::kClearColour.b);
    std::filesystem::remove(path);

    const char* bad[] = {"dadez", "--frames", "none"};
    // A value that is no number gives status 2, a different one from a host that cannot start.
    EXPECT_EQ(Dadez::runHostMain(3, bad), 2);
    const char* unwritable[] = {"dadez", "--headless", "--frames", "1", "--screenshot", "/nonexistent-dir/s.png"};
    EXPECT_EQ(Dadez::runHostMain(6, unwritable), Dadez::kCannotStartStatus) << "found before the first frame";
}

TEST(Host, ProgramRaisesTheLogMinimumOnlyWhileItRuns)
{
    const int32_t before = Orvel::Logger::mMinimalSeverityToLog;
    // Reads the minimum from inside an update, the only place where the raised value can be seen
    // before the run puts the old one back. It stays -1 if no update runs.
    struct SeenMinimum : Dadez::BlankApp
    {
        void update(float) override { seen = Orvel::Logger::mMinimalSeverityToLog; }
        int32_t seen = -1;
    };
    SeenMinimum quiet;
    const char* plain[] = {"dadez", "--headless", "--frames", "1"};
    ASSERT_EQ(Dadez::runHostMain(4, plain, quiet), 0);
    EXPECT_EQ(quiet.seen, Orvel::Logger::LS_WARN);
    SeenMinimum verbose;
    const char* loud[] = {"dadez", "--headless", "--frames", "1", "--verbose"};
    ASSERT_EQ(Dadez::runHostMain(5, loud, verbose), 0);
    EXPECT_EQ(verbose.seen, Orvel::Logger::LS_VERBOSE);
    // Both runs have returned, so the value from before the first must be back.
    EXPECT_EQ(Orvel::Logger::mMinimalSeverityToLog, before);
}

// The program itself keeps its minimum for the rest of the process: a message receiver that goes
// after the host has returned (as the notification service does while the process ends) logs
// nothing below warnings.
TEST(Host, ProgramKeepsItsLogMinimumForTheRestOfTheProcessWhenAsked)
{
    const int32_t before = Orvel::Logger::mMinimalSeverityToLog;
    // Starts from verbose so that the change to warnings is visible, and a minimum left unchanged
    // would let the receiver's messages through.
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE;
    // Made before the run and destroyed after it, like an object that outlives the host.
    auto receiver = std::make_unique<Orvel::MessageReceiver>(Orvel::kMessageCategoryGame);
    Dadez::BlankApp app;
    const char* plain[] = {"dadez", "--headless", "--frames", "1"};
    const int status = Dadez::runHostMain(4, plain, app, Dadez::HostLogMinimum::KeepForTheProcess);
    const int32_t kept = Orvel::Logger::mMinimalSeverityToLog;
    // The capture encloses only the receiver's destruction, so what the run itself logged does not
    // count.
    testing::internal::CaptureStderr();
    receiver.reset();
    const std::string log = testing::internal::GetCapturedStderr();
    // Restored by hand, since this mode leaves the minimum changed. The expectations come
    // afterwards, so later tests get the old value whatever they find.
    Orvel::Logger::mMinimalSeverityToLog = before;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kept, Orvel::Logger::LS_WARN);
    EXPECT_EQ(log, "");
}
