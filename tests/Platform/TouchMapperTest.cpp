/*
 * Checks how mouse and finger input turns into touch events, which carry an action, an id and a
 * place as fractions of the view from 0 to 1. Mouse positions arrive in window pixels and are
 * divided by the size given to setViewSize; fingers arrive as fractions already. The mapper
 * remembers which touches are down, so a move or release without a press, or a second press of the
 * same touch, yields no event. cancelAll clears that memory and returns an up for what was held,
 * so a release that comes later is dropped.
 */
#include "TouchMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Dadez::kTouchIdMouse;
using Dadez::TouchAction;
using Dadez::TouchEvent;
using Dadez::TouchMapper;
using Dadez::TouchPhase;

TEST(TouchMapper, PhasesBecomeActions)
{
    // Ended and Cancelled both become Up: the receiver cannot tell a touch the system took away
    // from one the player lifted.
    const struct
    {
        TouchPhase phase;
        TouchAction action;
    } cases[] = {
        {TouchPhase::Began, TouchAction::Down},
        {TouchPhase::Moved, TouchAction::Moved},
        {TouchPhase::Ended, TouchAction::Up},
        {TouchPhase::Cancelled, TouchAction::Up},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dadez::touchActionForPhase(c.phase), c.action) << static_cast<int>(c.phase);
}

TEST(TouchMapper, WindowPixelsBecomeViewFractions)
{
    const struct
    {
        int viewWidth, viewHeight;
        float px, py;
        float x, y;
    } cases[] = {
        {320, 480, 0, 0, 0.0f, 0.0f},
        {320, 480, 160, 240, 0.5f, 0.5f},
        {320, 480, 320, 480, 1.0f, 1.0f},
        {320, 480, 80, 360, 0.25f, 0.75f},
        {640, 960, 160, 240, 0.25f, 0.25f},
        // A drag that leaves the window stays on the view's edge.
        {320, 480, -10, 500, 0.0f, 1.0f},
        {320, 480, 1000, -1, 1.0f, 0.0f},
        // A view of no size (minimised) does not divide by zero.
        {0, 0, 5, 5, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // A new mapper for this case, because the button stays down after mouseDown and a second
        // press would return nothing.
        TouchMapper mapper;
        mapper.setViewSize(c.viewWidth, c.viewHeight);
        const auto down = mapper.mouseDown(c.px, c.py);
        ASSERT_TRUE(down.has_value());
        EXPECT_EQ(down->action, TouchAction::Down);
        EXPECT_EQ(down->id, kTouchIdMouse);
        EXPECT_FLOAT_EQ(down->x, c.x) << c.px << "," << c.py << " in " << c.viewWidth << "x" << c.viewHeight;
        EXPECT_FLOAT_EQ(down->y, c.y) << c.px << "," << c.py << " in " << c.viewWidth << "x" << c.viewHeight;
    }
}

TEST(TouchMapper, MouseIsOneFingerWhileTheButtonIsHeld)
{
    TouchMapper mapper;
    mapper.setViewSize(100, 200);
    EXPECT_FALSE(mapper.mouseMoved(10, 10)) << "hovering is not touching";
    // A release without a press gives no event, so a receiver does not see an up without its down.
    EXPECT_FALSE(mapper.mouseUp(10, 10));
    ASSERT_TRUE(mapper.mouseDown(50, 100));
    EXPECT_FALSE(mapper.mouseDown(60, 100)) << "a second press of the held button";
    // 25 of 100 pixels across and 50 of 200 down are both a quarter of the view.
    const auto moved = mapper.mouseMoved(25, 50);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->action, TouchAction::Moved);
    EXPECT_FLOAT_EQ(moved->x, 0.25f);
    EXPECT_FLOAT_EQ(moved->y, 0.25f);
    const auto up = mapper.mouseUp(100, 200);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->action, TouchAction::Up);
    EXPECT_FLOAT_EQ(up->x, 1.0f);
    // The release has cleared the button, so moving is hovering again.
    EXPECT_FALSE(mapper.mouseMoved(30, 30));
}

TEST(TouchMapper, FingersEndedOrCancelledGoUp)
{
    TouchMapper mapper;
    const struct
    {
        TouchPhase phase;
        std::int64_t id;
        float x, y;
        bool delivered;
        // Not looked at for steps that deliver nothing, since the loop moves on before comparing
        // it.
        TouchAction action;
    } steps[] = {
        {TouchPhase::Moved, 7, 0.1f, 0.1f, false, TouchAction::Moved}, // never went down here
        {TouchPhase::Began, 7, 0.2f, 0.3f, true, TouchAction::Down},
        {TouchPhase::Began, 8, 0.9f, 0.9f, true, TouchAction::Down},
        {TouchPhase::Began, 7, 0.2f, 0.3f, false, TouchAction::Down},  // already down
        {TouchPhase::Moved, 7, 1.5f, -0.5f, true, TouchAction::Moved}, // clamped
        {TouchPhase::Ended, 7, 0.4f, 0.4f, true, TouchAction::Up},
        {TouchPhase::Cancelled, 8, 0.8f, 0.8f, true, TouchAction::Up},
        {TouchPhase::Ended, 8, 0.8f, 0.8f, false, TouchAction::Up}, // already up
    };
    // One mapper serves the whole table, so the order of the steps matters: finger 8 can be
    // cancelled because an earlier step put it down, and its later end is dropped because the
    // cancel lifted it.
    for (const auto& s : steps)
    {
        const auto event = mapper.finger(s.phase, s.id, s.x, s.y);
        ASSERT_EQ(event.has_value(), s.delivered) << "finger " << s.id << " phase " << static_cast<int>(s.phase);
        if (!event)
            continue;
        EXPECT_EQ(event->action, s.action);
        EXPECT_EQ(event->id, s.id);
        // The step that moves to 1.5 and -0.5 is the one these bounds are for: it must come out
        // within the view.
        EXPECT_GE(event->x, 0.0f);
        EXPECT_LE(event->x, 1.0f);
        EXPECT_GE(event->y, 0.0f);
        EXPECT_LE(event->y, 1.0f);
    }
}

TEST(TouchMapper, LosingFocusLiftsEveryTouchWhereItWas)
{
    TouchMapper mapper;
    mapper.setViewSize(200, 100);
    mapper.mouseDown(50, 50);
    mapper.finger(TouchPhase::Began, 3, 0.1f, 0.2f);
    // Moves the finger from where it went down, so the check below can tell its last place from
    // its first.
    mapper.finger(TouchPhase::Moved, 3, 0.6f, 0.7f);

    const std::vector<TouchEvent> lifted = mapper.cancelAll();
    ASSERT_EQ(lifted.size(), 2u);
    // Matched by id, so the order in which the touches are lifted is left open.
    for (const TouchEvent& e : lifted)
    {
        EXPECT_EQ(e.action, TouchAction::Up);
        if (e.id == kTouchIdMouse)
        {
            // 50 of 200 pixels across is 0.25 and 50 of 100 down is 0.5.
            EXPECT_FLOAT_EQ(e.x, 0.25f);
            EXPECT_FLOAT_EQ(e.y, 0.5f);
        }
        else
        {
            EXPECT_EQ(e.id, 3);
            EXPECT_FLOAT_EQ(e.x, 0.6f);
            EXPECT_FLOAT_EQ(e.y, 0.7f);
        }
    }
    EXPECT_FALSE(mapper.mouseIsDown());
    EXPECT_FALSE(mapper.mouseUp(1, 1)) << "the release after focus comes back is not a second up";
    EXPECT_FALSE(mapper.finger(TouchPhase::Ended, 3, 0.5f, 0.5f));
    // The first call forgot the touches it lifted, so a second has none to report.
    EXPECT_TRUE(mapper.cancelAll().empty());
}
