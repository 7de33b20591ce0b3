// The desktop window at any size: the game's view keeps its aspect, as large as it fits, with bars on
// the two sides where the window's shape differs; the host refits it on the window's size events
// (three window sizes and a fullscreen one, headless), touches are measured in the view, and the
// window's size and fullscreen state are remembered in a small file that a broken copy cannot harm.
// F11 and Alt+Enter go through the host's event loop (SDL's event queue, headless) to the window.
#include "DesktopWindow.h"
#include "FrameImage.h"
#include "Host.h"
#include "TouchMapper.h"
#include "WindowControls.h"
#include "WindowMemory.h"
#include "WindowPump.h"
#include "WindowSize.h"
#include "WindowView.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Graphics/GraphicsGL.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

namespace
{

using Dadez::ViewRect;

constexpr int kViewWidth = 320;
constexpr int kViewHeight = 480;

// Draws the whole view (0..320 x 0..480 points) in one colour, records touches and game keys.
class ViewPainter : public Dadez::HostApp
{
public:
    void update(float) override { }
    void draw() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0.0f, kViewWidth, kViewHeight, 0.0f, -1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat quad[] = {0, 0, kViewWidth, 0, 0, kViewHeight, kViewWidth, kViewHeight};
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, quad);
        glColor4f(1.0f, 0.0f, 1.0f, 1.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    void touch(const Dadez::TouchEvent& event) override { touches.push_back(event); }
    void gameKey(Dadez::GameKey key) override { keys.push_back(key); }

    std::vector<Dadez::TouchEvent> touches;
    std::vector<Dadez::GameKey> keys;
};

SDL_Event resized(int width, int height)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = width;
    event.window.data2 = height;
    return event;
}

SDL_Event key(SDL_Keycode code, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    event.key.keysym.mod = modifiers;
    return event;
}

const Dadez::Rgba8 kMagenta{255, 0, 255, 255};

TEST(WindowView, TheViewFitsItsAreaWithItsAspectKept)
{
    struct Case
    {
        int areaWidth, areaHeight;
        ViewRect fit;
    };
    const Case cases[] = {
        {320, 480, {0, 0, 320, 480}},     // the design size
        {640, 960, {0, 0, 640, 960}},     // twice as large
        {800, 480, {240, 0, 320, 480}},   // wider: bars left and right
        {1280, 800, {373, 0, 533, 800}},  // a landscape screen
        {320, 800, {0, 160, 320, 480}},   // taller: bars above and below
        {0, 480, {0, 0, 0, 0}},           // nothing to draw in
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dadez::fitViewInArea(c.areaWidth, c.areaHeight, kViewWidth, kViewHeight), c.fit)
            << c.areaWidth << " x " << c.areaHeight;
}

// The host's size events at three window sizes and at a fullscreen one: each frame shows the whole
// view in the middle, bars beside it, and a click in the middle of the view is a touch in its middle.
TEST(WindowView, SizeEventsRefitTheViewAndTheTouches)
{
    TestSupport::GLTestContext gl(1280, 800);
    ASSERT_TRUE(gl.isValid()) << gl.error();
    Orvel::GraphicsGL::resetState();
    ViewPainter app;
    Dadez::WindowView view(kViewWidth, kViewHeight);
    Dadez::TouchMapper touches;
    struct Case
    {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"small", 400, 400}, {"tall", 480, 800}, {"wide", 1000, 500}, {"fullscreen", 1280, 800}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dadez::handleWindowControlEvent(resized(c.width, c.height), view, touches, app, nullptr);
        ASSERT_EQ(view.drawableWidth(), c.width);
        ASSERT_EQ(view.drawableHeight(), c.height);
        // The pbuffer is the fullscreen size; the window's drawable is its lower-left part.
        view.beginFrame(Dadez::Host::kClearColour);
        app.draw();
        TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
        frame.saveForInspection(std::string("window_view_") + c.name);
        const int top = frame.height() - c.height; // the drawable's top row in the read-back frame
        const ViewRect fit = view.viewInDrawable();
        EXPECT_NEAR(static_cast<double>(fit.width) / fit.height, 320.0 / 480.0, 0.01);
        EXPECT_TRUE(fit.width == c.width || fit.height == c.height);
        // The view's middle and its four corners just inside are drawn; just outside are the bars.
        EXPECT_EQ(frame.pixel(fit.x + fit.width / 2, top + fit.y + fit.height / 2), kMagenta);
        EXPECT_EQ(frame.pixel(fit.x + 1, top + fit.y + 1), kMagenta);
        EXPECT_EQ(frame.pixel(fit.x + fit.width - 2, top + fit.y + fit.height - 2), kMagenta);
        if (fit.x > 0)
        {
            EXPECT_EQ(frame.pixel(fit.x - 2, top + fit.y + fit.height / 2), Dadez::WindowView::kBarColour);
            EXPECT_EQ(frame.pixel(fit.x + fit.width + 1, top + fit.y + fit.height / 2), Dadez::WindowView::kBarColour);
        }
        if (fit.y > 0)
        {
            EXPECT_EQ(frame.pixel(fit.x + fit.width / 2, top + fit.y - 2), Dadez::WindowView::kBarColour);
            EXPECT_EQ(frame.pixel(fit.x + fit.width / 2, top + fit.y + fit.height + 1), Dadez::WindowView::kBarColour);
        }
        // A click in the middle of the view, and one on the left bar (it lands on the view's edge).
        auto down = touches.mouseDown(static_cast<float>(fit.x + fit.width / 2), static_cast<float>(fit.y + fit.height / 2));
        ASSERT_TRUE(down.has_value());
        EXPECT_NEAR(down->x, 0.5f, 0.01f);
        EXPECT_NEAR(down->y, 0.5f, 0.01f);
        auto up = touches.mouseUp(0.0f, static_cast<float>(fit.y + fit.height / 4));
        ASSERT_TRUE(up.has_value());
        EXPECT_EQ(up->x, 0.0f);
        EXPECT_NEAR(up->y, 0.25f, 0.01f);
    }
}

TEST(WindowView, KeysReachTheAppAsGameKeys)
{
    ViewPainter app;
    Dadez::WindowView view(kViewWidth, kViewHeight);
    Dadez::TouchMapper touches;
    for (const SDL_Event& event : {key(SDLK_SPACE), key(SDLK_p), key(SDLK_r), key(SDLK_RETURN), key(SDLK_KP_ENTER),
                                   key(SDLK_RETURN, KMOD_LALT), key(SDLK_F11), key(SDLK_r, KMOD_LCTRL), key(SDLK_a)})
        Dadez::handleWindowControlEvent(event, view, touches, app, nullptr);
    // Alt+Enter and F11 are the window's (fullscreen), Ctrl+R and A nothing.
    using Dadez::GameKey;
    EXPECT_EQ(app.keys, (std::vector<GameKey>{GameKey::Pause, GameKey::Pause, GameKey::Restart, GameKey::Confirm,
                                              GameKey::Confirm}));
    SDL_Event repeated = key(SDLK_p);
    repeated.key.repeat = 1;
    Dadez::handleWindowControlEvent(repeated, view, touches, app, nullptr);
    EXPECT_EQ(app.keys.size(), 5u);
}

TEST(WindowMemory, TheSizeAndFullscreenComeBackAndABrokenFileIsIgnored)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dadez_window_memory_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(Dadez::WindowMemory::load(folder.string()).hasSize());

    Dadez::WindowMemory saved;
    saved.width = 900;
    saved.height = 700;
    saved.fullscreen = true;
    ASSERT_TRUE(saved.save(folder.string()));
    const Dadez::WindowMemory loaded = Dadez::WindowMemory::load(folder.string());
    EXPECT_EQ(loaded.width, 900);
    EXPECT_EQ(loaded.height, 700);
    EXPECT_TRUE(loaded.fullscreen);

    struct Case
    {
        const char* text;
        bool hasSize;
        bool fullscreen;
    };
    const Case cases[] = {
        {"", false, false},
        {"{\"width\": 900", false, false},
        {"[1, 2]", false, false},
        {"{\"width\": 100000, \"height\": 700}", false, false},
        {"{\"width\": -5, \"height\": 700, \"fullscreen\": true}", false, true},
        {"{\"width\": \"900\", \"height\": 700}", false, false},
        {"{\"width\": 900, \"height\": 700, \"fullscreen\": 1}", true, false},
    };
    for (const Case& c : cases)
    {
        const Dadez::WindowMemory memory = Dadez::WindowMemory::parse(c.text, "window.json");
        EXPECT_EQ(memory.hasSize(), c.hasSize) << c.text;
        EXPECT_EQ(memory.fullscreen, c.fullscreen) << c.text;
    }
    std::filesystem::remove_all(folder);
}

TEST(WindowSize, TheOpeningSizeHonoursSizeThenMemoryAndFitsTheScreenWithItsShapeKept)
{
    struct Case
    {
        const char* what;
        int rememberedWidth, rememberedHeight;
        int askedWidth, askedHeight;
        int scale;
        int screenWidth, screenHeight;
        Dadez::WindowSize size;
    };
    const Case cases[] = {
        {"the view's size", 0, 0, 0, 0, 1, 1920, 1080, {320, 480}},
        {"the view's size at its scale", 0, 0, 0, 0, 2, 1920, 1080, {640, 960}},
        {"the remembered size", 900, 700, 0, 0, 1, 1920, 1080, {900, 700}},
        {"--size over the remembered one", 900, 700, 500, 600, 1, 1920, 1080, {500, 600}},
        {"too tall: 90 % of the screen, shape kept", 0, 0, 0, 0, 3, 1920, 1080, {648, 972}},
        {"a remembered size wider than the screen", 3000, 1000, 0, 0, 1, 1920, 1080, {1728, 576}},
        {"--size larger than the screen", 0, 0, 4000, 4000, 1, 1280, 800, {720, 720}},
        {"a small screen", 0, 0, 0, 0, 1, 400, 400, {240, 360}},
        {"no screen known: the size as wanted", 900, 700, 0, 0, 1, 0, 0, {900, 700}},
    };
    for (const Case& c : cases)
    {
        Dadez::WindowMemory memory;
        memory.width = c.rememberedWidth;
        memory.height = c.rememberedHeight;
        Dadez::HostOptions options;
        options.windowWidth = c.askedWidth;
        options.windowHeight = c.askedHeight;
        options.scale = c.scale;
        const Dadez::WindowSize size = Dadez::windowSizeFor(memory, options, c.screenWidth, c.screenHeight);
        EXPECT_EQ(size.width, c.size.width) << c.what;
        EXPECT_EQ(size.height, c.size.height) << c.what;
    }
}

// The host itself with a surface of another shape than its view (--window): the view is drawn in the
// middle at the largest size that fits, the bars beside it.
TEST(WindowView, TheHostDrawsTheViewInTheMiddleOfAWiderSurfaceWithBars)
{
    Dadez::HostOptions options;
    options.headless = true;
    options.frames = 2;
    options.viewWidth = 32;
    options.viewHeight = 48;
    options.windowWidth = 96;
    options.windowHeight = 48;
    Dadez::Host host(options);
    host.setCaptureLastFrame(true);
    Dadez::BlankApp app;
    ASSERT_EQ(host.run(app), 0);
    const Dadez::FrameImage& frame = host.lastFrame();
    ASSERT_EQ(frame.width(), 96);
    ASSERT_EQ(frame.height(), 48);
    EXPECT_EQ(frame.pixel(48, 24), Dadez::Host::kClearColour);
    EXPECT_EQ(frame.pixel(33, 2), Dadez::Host::kClearColour);
    EXPECT_EQ(frame.pixel(30, 24), Dadez::WindowView::kBarColour);
    EXPECT_EQ(frame.pixel(65, 24), Dadez::WindowView::kBarColour);
}

// A desktop window as the host's event loop meets it, without a display: it answers a fullscreen
// change as a window manager does, with a size event on SDL's queue (the screen's size, or back to
// the window's own), and the loop takes it on the next pump.
class ManagedWindow : public Dadez::DesktopWindow
{
public:
    ManagedWindow(int width, int height, int screenWidth, int screenHeight)
        : mWidth(width)
        , mHeight(height)
        , mScreenWidth(screenWidth)
        , mScreenHeight(screenHeight)
    {
    }

    void windowSize(int* width, int* height) const override
    {
        *width = mFullscreen ? mScreenWidth : mWidth;
        *height = mFullscreen ? mScreenHeight : mHeight;
    }
    int drawableWidth() const override { return mFullscreen ? mScreenWidth : mWidth; }
    int drawableHeight() const override { return mFullscreen ? mScreenHeight : mHeight; }
    bool isFullscreen() const override { return mFullscreen; }
    void setFullscreen(bool fullscreen) override
    {
        if (fullscreen == mFullscreen)
            return;
        mFullscreen = fullscreen;
        ++toggles;
        int width = 0;
        int height = 0;
        windowSize(&width, &height);
        SDL_Event sized = resized(width, height);
        SDL_PushEvent(&sized);
    }
    // The player drags the window's corner.
    void dragTo(int width, int height)
    {
        mWidth = width;
        mHeight = height;
        SDL_Event sized = resized(width, height);
        SDL_PushEvent(&sized);
    }

    int toggles = 0;

private:
    int mWidth, mHeight, mScreenWidth, mScreenHeight;
    bool mFullscreen = false;
};

// Puts key presses on SDL's queue, as the keyboard does.
void press(SDL_Keycode code, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event event = key(code, modifiers);
    SDL_PushEvent(&event);
}

TEST(WindowPump, F11AndAltEnterToggleFullscreenThroughTheEventLoopAndTheWindowIsRemembered)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ViewPainter app;
    Dadez::WindowView view(kViewWidth, kViewHeight);
    Dadez::TouchMapper touches;
    ManagedWindow window(480, 720, 1280, 800);
    Dadez::WindowPump pump(window, view, touches);
    pump.fitView();
    EXPECT_EQ(view.drawableWidth(), 480);

    struct Step
    {
        const char* name;
        SDL_Keycode code;
        Uint16 modifiers;
        bool fullscreen;
        int drawableWidth, drawableHeight;
    };
    const Step steps[] = {
        {"F11 enters fullscreen", SDLK_F11, KMOD_NONE, true, 1280, 800},
        {"F11 leaves it", SDLK_F11, KMOD_NONE, false, 480, 720},
        {"Alt+Enter enters it", SDLK_RETURN, KMOD_LALT, true, 1280, 800},
        {"Alt+keypad Enter leaves it", SDLK_KP_ENTER, KMOD_RALT, false, 480, 720},
        {"Enter alone is the dialogue's key", SDLK_RETURN, KMOD_NONE, false, 480, 720},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        press(step.code, step.modifiers);
        ASSERT_TRUE(pump.pump(app));
        EXPECT_EQ(window.isFullscreen(), step.fullscreen);
        // The window manager's size event arrives with the next frame's events.
        ASSERT_TRUE(pump.pump(app));
        EXPECT_EQ(view.drawableWidth(), step.drawableWidth);
        EXPECT_EQ(view.drawableHeight(), step.drawableHeight);
        const ViewRect fit = view.viewInDrawable();
        EXPECT_TRUE(fit.width == step.drawableWidth || fit.height == step.drawableHeight) << "the view fills the window";
    }
    EXPECT_EQ(window.toggles, 4);
    EXPECT_EQ(app.keys, (std::vector<Dadez::GameKey>{Dadez::GameKey::Confirm}));

    // The player makes the window larger, then goes fullscreen: the next run opens at the larger
    // window, in fullscreen.
    window.dragTo(600, 900);
    ASSERT_TRUE(pump.pump(app));
    EXPECT_EQ(view.drawableWidth(), 600);
    press(SDLK_F11);
    ASSERT_TRUE(pump.pump(app));
    ASSERT_TRUE(pump.pump(app));
    EXPECT_EQ(view.drawableWidth(), 1280);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dadez_window_pump_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(pump.memory().save(folder.string()));
    Dadez::WindowMemory remembered = Dadez::WindowMemory::load(folder.string());
    EXPECT_EQ(remembered.width, 600);
    EXPECT_EQ(remembered.height, 900);
    EXPECT_TRUE(remembered.fullscreen);

    // Out of fullscreen again, the window's own size and no fullscreen are remembered.
    press(SDLK_F11);
    ASSERT_TRUE(pump.pump(app));
    ASSERT_TRUE(pump.pump(app));
    ASSERT_TRUE(pump.memory().save(folder.string()));
    remembered = Dadez::WindowMemory::load(folder.string());
    EXPECT_EQ(remembered.width, 600);
    EXPECT_EQ(remembered.height, 900);
    EXPECT_FALSE(remembered.fullscreen);
    std::filesystem::remove_all(folder);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
