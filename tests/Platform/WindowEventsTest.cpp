/*
 * Feeds hand-built SDL events to deliverWindowEvent and checks what reaches the app: touches as
 * fractions of the view, back key presses and wheel notches. The small builder functions fill in
 * an SDL_Event directly, so no window or event queue is involved. Each test passes its events
 * through one TouchMapper into one InputRecorder. The mapper carries pressed buttons, fingers and
 * the view size from one event to the next, so the order of the calls is part of what is tested.
 * The returned bool is checked too: it turns false when the program should end.
 */
#include "WindowEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using Dadez::TouchAction;
using Dadez::TouchEvent;

namespace
{

// Stands in for the game and keeps what it is told in arrival order, so that a test can compare
// whole sequences by index afterwards.
class InputRecorder : public Dadez::HostApp
{
public:
    void update(float) override { }
    void draw() override { }
    void touch(const TouchEvent& event) override { touches.push_back(event); }
    void backKey() override { ++backKeys; }
    void wheel(float notches) override { wheels.push_back(notches); }

    std::vector<TouchEvent> touches;
    std::vector<float> wheels;
    int backKeys = 0;
};

// x and y are window pixels, which the mapper divides by the view size. Passing SDL_TOUCH_MOUSEID
// as which marks an event that SDL synthesised from a finger.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    event.button.which = which;
    return event;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.which = which;
    return event;
}

// Unlike the mouse builders, x and y are already fractions from 0 to 1, as SDL reports fingers,
// and the test below expects them to arrive unchanged.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y)
{
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// A nonzero repeat marks the key-down events that a held key goes on producing.
SDL_Event key(SDL_Keycode sym, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.repeat = repeat;
    return event;
}

// data1 and data2 matter only for size events, where they are the new width and height.
SDL_Event window(Uint8 what, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

} // namespace

// With a 320 x 480 view, a press at (160, 120) becomes (160/320, 120/480) = (0.5, 0.25).
TEST(WindowEvents, MouseAndFingersBecomeTouchesInViewFractions)
{
    Dadez::TouchMapper mapper;
    mapper.setViewSize(320, 480);
    InputRecorder app;
    const SDL_Event events[] = {
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10), // not a touch button
        mouseMotion(5, 5),                                           // hovering
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 160, 120), // down
        mouseMotion(80, 480),                                        // moved
        mouseMotion(1, 1, SDL_TOUCH_MOUSEID),                        // made up from a finger
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 320, 0),     // up
        finger(SDL_FINGERDOWN, 4, 0.25f, 0.5f),                      // down
        finger(SDL_FINGERMOTION, 4, 0.3f, 0.6f),                     // moved
        finger(SDL_FINGERUP, 4, 0.35f, 0.65f),                       // up
    };
    // Events that yield no touch still return true, because the result is about carrying on, not
    // about whether the event was used.
    for (const SDL_Event& event : events)
        EXPECT_TRUE(Dadez::deliverWindowEvent(event, mapper, app));

    const struct
    {
        TouchAction action;
        std::int64_t id;
        float x, y;
    } expected[] = {
        {TouchAction::Down, Dadez::kTouchIdMouse, 0.5f, 0.25f},
        {TouchAction::Moved, Dadez::kTouchIdMouse, 0.25f, 1.0f},
        {TouchAction::Up, Dadez::kTouchIdMouse, 1.0f, 0.0f},
        {TouchAction::Down, 4, 0.25f, 0.5f},
        {TouchAction::Moved, 4, 0.3f, 0.6f},
        {TouchAction::Up, 4, 0.35f, 0.65f},
    };
    // Nine events give six touches: the middle button, the hover and the synthesised motion leave
    // nothing. ASSERT stops the test here on a mismatch, so the loop cannot index past the
    // recorded touches.
    ASSERT_EQ(app.touches.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(app.touches[i].action, expected[i].action);
        EXPECT_EQ(app.touches[i].id, expected[i].id);
        EXPECT_FLOAT_EQ(app.touches[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(app.touches[i].y, expected[i].y);
    }
}

TEST(WindowEvents, FocusLossLiftsTouchesAndResizeRescales)
{
    Dadez::TouchMapper mapper;
    mapper.setViewSize(100, 100);
    InputRecorder app;
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 50), mapper, app);
    Dadez::deliverWindowEvent(finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f), mapper, app);
    EXPECT_TRUE(Dadez::deliverWindowEvent(window(SDL_WINDOWEVENT_FOCUS_LOST), mapper, app));
    // Two presses plus one lift for each. The order of the two lifts is left open, as only their
    // action is checked.
    ASSERT_EQ(app.touches.size(), 4u);
    EXPECT_EQ(app.touches[2].action, TouchAction::Up);
    EXPECT_EQ(app.touches[3].action, TouchAction::Up);

    EXPECT_TRUE(Dadez::deliverWindowEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED, 200, 400), mapper, app));
    // At the new 200 x 400 size this is (50/200, 100/400) = (0.25, 0.25); the old 100 x 100 size
    // would give (0.5, 1.0).
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 100), mapper, app);
    ASSERT_EQ(app.touches.size(), 5u);
    EXPECT_FLOAT_EQ(app.touches[4].x, 0.25f);
    EXPECT_FLOAT_EQ(app.touches[4].y, 0.25f);
}

TEST(WindowEvents, EscapeIsTheBackKeyAndClosingQuits)
{
    // No view size is set, since none of these events has a position to convert.
    Dadez::TouchMapper mapper;
    InputRecorder app;
    EXPECT_TRUE(Dadez::deliverWindowEvent(key(SDLK_ESCAPE), mapper, app));
    EXPECT_TRUE(Dadez::deliverWindowEvent(key(SDLK_ESCAPE, 1), mapper, app)); // held key repeating
    EXPECT_TRUE(Dadez::deliverWindowEvent(key(SDLK_AC_BACK), mapper, app));
    EXPECT_TRUE(Dadez::deliverWindowEvent(key(SDLK_SPACE), mapper, app));
    // Escape and SDLK_AC_BACK count once each; the repeat and the space bar add nothing.
    EXPECT_EQ(app.backKeys, 2);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(Dadez::deliverWindowEvent(quit, mapper, app));
    EXPECT_FALSE(Dadez::deliverWindowEvent(window(SDL_WINDOWEVENT_CLOSE), mapper, app));
    // Other window events, such as a request to redraw, must not end the program.
    EXPECT_TRUE(Dadez::deliverWindowEvent(window(SDL_WINDOWEVENT_EXPOSED), mapper, app));
}

// The editor is used with a mouse alone: the right button (or Ctrl with the left) anchors a second
// finger where it was pressed, and the wheel zooms.
TEST(WindowEvents, RightButtonAnchorsASecondFingerAndTheWheelZooms)
{
    Dadez::TouchMapper mapper;
    mapper.setViewSize(100, 100);
    InputRecorder app;
    // Left held, then right: the second finger stays where the right button went down.
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 20), mapper, app);
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 40, 40), mapper, app);
    Dadez::deliverWindowEvent(mouseMotion(60, 40), mapper, app);
    // Released at (60, 40), yet the anchor's Up is expected at (0.4, 0.4), where it went down.
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 60, 40), mapper, app);
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 60, 40), mapper, app);
    // Right alone: the anchor, then the first finger at the first move away from it; both go up
    // with the right button.
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 50, 50), mapper, app);
    // Motion without a change of position must not put the first finger down, or both fingers
    // would start at the same point.
    Dadez::deliverWindowEvent(mouseMotion(50, 50), mapper, app);
    Dadez::deliverWindowEvent(mouseMotion(70, 50), mapper, app);
    Dadez::deliverWindowEvent(mouseMotion(70, 70), mapper, app);
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 70, 70), mapper, app);
    // Ctrl with the left is the same as the right.
    SDL_SetModState(KMOD_LCTRL);
    // SDL's button events carry no modifier field, so Ctrl is set through SDL's global keyboard
    // state.
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 90), mapper, app);
    // Ctrl is let go before the move, and the anchor is still expected to hold: the choice is made
    // at the press. Clearing it also keeps the global state from leaking into later tests.
    SDL_SetModState(KMOD_NONE);
    Dadez::deliverWindowEvent(mouseMotion(30, 90), mapper, app);
    Dadez::deliverWindowEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 90), mapper, app);

    const std::int64_t mouse = Dadez::kTouchIdMouse;
    const std::int64_t anchor = Dadez::kTouchIdMouseAnchor;
    const struct
    {
        TouchAction action;
        std::int64_t id;
        float x, y;
    } expected[] = {
        {TouchAction::Down, mouse, 0.2f, 0.2f},  {TouchAction::Down, anchor, 0.4f, 0.4f},
        {TouchAction::Moved, mouse, 0.6f, 0.4f}, {TouchAction::Up, anchor, 0.4f, 0.4f},
        {TouchAction::Up, mouse, 0.6f, 0.4f},    {TouchAction::Down, anchor, 0.5f, 0.5f},
        {TouchAction::Down, mouse, 0.7f, 0.5f},  {TouchAction::Moved, mouse, 0.7f, 0.7f},
        {TouchAction::Up, anchor, 0.5f, 0.5f},   {TouchAction::Up, mouse, 0.7f, 0.7f},
        {TouchAction::Down, anchor, 0.1f, 0.9f}, {TouchAction::Down, mouse, 0.3f, 0.9f},
        {TouchAction::Up, anchor, 0.1f, 0.9f},   {TouchAction::Up, mouse, 0.3f, 0.9f},
    };
    ASSERT_EQ(app.touches.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(app.touches[i].action, expected[i].action);
        EXPECT_EQ(app.touches[i].id, expected[i].id);
        EXPECT_FLOAT_EQ(app.touches[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(app.touches[i].y, expected[i].y);
    }

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    Dadez::deliverWindowEvent(wheel, mapper, app);
    // A flipped wheel reports the opposite sign, so -1 must arrive as +1.
    wheel.wheel.y = -1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Dadez::deliverWindowEvent(wheel, mapper, app);
    // A wheel event with no vertical movement must not reach the app, which leaves two recorded
    // notches from three events.
    wheel.wheel.y = 0;
    Dadez::deliverWindowEvent(wheel, mapper, app);
    ASSERT_EQ(app.wheels.size(), 2u);
    EXPECT_FLOAT_EQ(app.wheels[0], 2.0f);
    EXPECT_FLOAT_EQ(app.wheels[1], 1.0f);
}
