// The comic strip: panel order and timing, cuts under transitions, taps, sounds and the shake.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ScreenManagement/ComicStrip.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"

using namespace Orvel;

namespace
{

// A strip that records the sound groups it plays instead of playing them.
class RecordingStrip : public ComicStrip
{
public:
    // Holds one entry per _playSound call, in call order, so comparing the whole vector checks
    // which sounds came, how many and in what order.
    std::vector<int> played;

protected:
    void _playSound(int group) override { played.push_back(group); }
};

// The expected positions and sizes below are worked out for a 320 x 480 screen. The screen size is
// a static shared with other tests, so it is saved before each test and put back afterwards.
class ComicStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(320, 480);
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSaved; }

    // Frames of 0.1 s until update reports the end; the number of frames, or -1 past the limit.
    static int framesUntilDone(ComicStrip& strip, int limit)
    {
        // Counts from 1, so the frame whose update returns true is included: an end on the very
        // first update gives 1.
        for (int frame = 1; frame <= limit; ++frame)
            if (strip.update(0.1f))
                return frame;
        return -1;
    }

    Vector2 mSaved;
};

PropertyList panel(std::initializer_list<std::pair<const char*, Property>> entries)
{
    PropertyList list;
    for (const auto& entry : entries)
        list.setValueForKey(entry.first, entry.second);
    return list;
}

} // namespace

TEST_F(ComicStripTest, SingleDefaultPanelShowsTheWholePictureAndEndsAfterItsMove)
{
    RecordingStrip strip;
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    // The first panel is centred at half the screen width. The next one lies a full width further
    // on, which is why a later test expects 160 + 320 = 480 for panel 1.
    EXPECT_EQ(strip.mPanelPositions[0], Vector2(160, 0));
    EXPECT_EQ(strip.mDurations[0], 5.0f);
    // The first tap starts the strip and puts panel 0 on show; until then update does nothing.
    ASSERT_TRUE(strip.handleTouch());
    EXPECT_EQ(strip.getCamera()->getPosition(), Vector2(160, 0));
    EXPECT_EQ(strip.getCamera()->getSize(), Vector2(320, 480));
    const int frames = framesUntilDone(strip, 100);
    // Five seconds at 0.1 s are 50 frames. The range leaves room for the rounding of summed floats
    // and for a frame at either end.
    EXPECT_GE(frames, 49);
    EXPECT_LE(frames, 52);
    EXPECT_TRUE(strip.update(0.1f)) << "stays done";
    EXPECT_FALSE(strip.handleTouch()) << "nothing left: the owner ends the scene";
}

TEST_F(ComicStripTest, PanelsPlayInOrderWithPausesAndEndFraming)
{
    RecordingStrip strip;
    strip.addPanel(
        SharedPtr<Texture>(),
        panel({{"Duration", 1.0f}, {"PrePause", 0.5f}, {"PostPause", 0.5f}, {"EndRect", Rect(0, 0, 100, 400)}}));
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", 1.0f}, {"StartRect", Rect(10, -20, 160, 240)}}));
    ASSERT_TRUE(strip.handleTouch());
    int frame = 0;
    // The frame limit turns a strip that never cuts into a failed check instead of an endless
    // loop.
    while (strip.getPanelOnShow() == 0 && frame < 100)
    {
        strip.update(0.1f);
        ++frame;
    }
    EXPECT_GE(frame, 20);
    EXPECT_LE(frame, 22) << "pre-pause, move and post-pause: two seconds";
    EXPECT_EQ(strip.getPanelOnShow(), 1);
    // A start rectangle is relative to its panel: x and y are added to the panel's position (480,
    // 0), while width and height become the camera size as they stand.
    EXPECT_EQ(strip.getCamera()->getPosition(), Vector2(480 + 10, -20)) << "jumped to the start framing";
    EXPECT_EQ(strip.getCamera()->getSize(), Vector2(160, 240));
    EXPECT_NE(framesUntilDone(strip, 30), -1);
    EXPECT_EQ(strip.getPanelOnShow(), 1);
}

TEST_F(ComicStripTest, EndRectangleZoomKeepsTheScreenAspect)
{
    RecordingStrip strip;
    // Only the width of the end rectangle decides the zoom. The screen is 320 x 480, so a width of
    // 100 gives a height of 100 * 480 / 320 = 150, and the 400 asked for is not used.
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", 1.0f}, {"EndRect", Rect(0, 0, 100, 400)}}));
    strip.handleTouch();
    ASSERT_NE(framesUntilDone(strip, 30), -1);
    EXPECT_NEAR(strip.getCamera()->getSize().x, 100.0f, 1e-3f);
    EXPECT_NEAR(strip.getCamera()->getSize().y, 150.0f, 1e-3f);
}

TEST_F(ComicStripTest, FadeCoversTheCutAndIsDeletedWhenDone)
{
    RecordingStrip strip;
    // The transition is set on the panel being left, not on the one that follows. The 60 frames
    // below make 6 s, enough for the 0.5 s move, the 1.5 s fade and the second panel's 3 s.
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", 0.5f}, {"Transition", 1}, {"TransitionLength", 1.5f}}));
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", 3.0f}}));
    strip.handleTouch();
    bool sawTransition = false;
    bool cutWhileCovered = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Read before the update so that the one frame in which the panel changes can be
        // recognised; the transition must still exist right after that same update.
        const int before = strip.getPanelOnShow();
        strip.update(0.1f);
        if (strip.getTransition())
            sawTransition = true;
        if (before == 0 && strip.getPanelOnShow() == 1)
        {
            cutWhileCovered = strip.getTransition() != nullptr;
            EXPECT_FALSE(strip.handleTouch()) << "taps are refused while a transition runs";
        }
    }
    EXPECT_TRUE(sawTransition);
    EXPECT_TRUE(cutWhileCovered);
    EXPECT_EQ(strip.getPanelOnShow(), 1);
    EXPECT_EQ(strip.getTransition(), nullptr) << "deleted when it ended";
}

TEST_F(ComicStripTest, TapsSkipAheadDirectlyOrThroughTheTransition)
{
    RecordingStrip strip;
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    // Transition 0 is a real transition, different from having no entry at all: leaving panel 0
    // cuts at once, while leaving this panel starts a transition and changes the panel only later.
    strip.addPanel(SharedPtr<Texture>(), panel({{"Transition", 0}}));
    strip.addPanel(SharedPtr<Texture>(), PropertyList());
    strip.handleTouch();
    strip.update(0.1f);
    EXPECT_TRUE(strip.handleTouch());
    EXPECT_EQ(strip.getPanelOnShow(), 1) << "direct cut at once";
    strip.update(0.1f);
    EXPECT_TRUE(strip.handleTouch());
    EXPECT_EQ(strip.getPanelOnShow(), 1) << "the transition covers the cut first";
    ASSERT_NE(strip.getTransition(), nullptr);
    for (int frame = 0; frame < 30 && strip.getPanelOnShow() == 1; ++frame)
        strip.update(0.1f);
    EXPECT_EQ(strip.getPanelOnShow(), 2);
}

TEST_F(ComicStripTest, SoundsPlayOnePerFrameFromTheFlatLists)
{
    RecordingStrip strip;
    // Both sounds fall due at the same moment, which forces the second to wait a frame. Steps of
    // 0.25 add up exactly in floating point, so the fourth update reaches 1.0 without rounding: 7
    // plays there and 9 on the fifth.
    strip.addPanel(SharedPtr<Texture>(),
                   panel({{"Duration", 3.0f},
                          {"SoundIndex0", 7},
                          {"SoundDelay0", 1.0f},
                          {"SoundIndex1", 9},
                          {"SoundDelay1", 1.0f}}));
    // Numbering must run without gaps from 0. Number 1 is absent here, so reading stops after
    // sound 3 and sound 4 never enters the list. The flat list is then 7, 9, 3, 5, and the third
    // panel starts at offset 2 + 1 = 3.
    strip.addPanel(SharedPtr<Texture>(),
                   panel({{"SoundIndex0", 3}, {"SoundDelay0", 0.0f}, {"SoundIndex2", 4}, {"SoundDelay2", 0.0f}}));
    strip.addPanel(SharedPtr<Texture>(), panel({{"SoundIndex0", 5}, {"SoundDelay0", 0.25f}}));
    EXPECT_EQ(strip.mSoundCounts, (std::vector<int>{2, 1, 1})) << "number 2 without number 1 is not read";
    strip.handleTouch();
    for (int frame = 0; frame < 3; ++frame)
        strip.update(0.25f);
    EXPECT_TRUE(strip.played.empty());
    strip.update(0.25f);
    EXPECT_EQ(strip.played, (std::vector<int>{7})) << "at one second";
    strip.update(0.25f);
    EXPECT_EQ(strip.played, (std::vector<int>{7, 9})) << "one sound per frame";
    // The second panel plays its sound on its first frame; the third plays the fourth sound.
    strip.handleTouch();
    strip.update(0.25f);
    strip.handleTouch();
    strip.update(0.25f);
    EXPECT_EQ(strip.played, (std::vector<int>{7, 9, 3, 5}));
}

TEST_F(ComicStripTest, ShakeIsHandledOnceAtItsMomentAndUnknownValuesAreCleared)
{
    RecordingStrip strip;
    strip.addPanel(SharedPtr<Texture>(), panel({{"CameraShake", 3}}));
    // The updates on this panel add up to 0.1, 0.2 and 0.35 s. The last step goes clearly past
    // 0.3, so the check doesn't hang on float rounding.
    strip.addPanel(SharedPtr<Texture>(), panel({{"CameraShake", 2}, {"CameraShakeDelay", 0.3f}}));
    strip.handleTouch();
    strip.update(0.1f);
    EXPECT_EQ(strip.mCameraShakes[0], 0) << "3 never shakes and is cleared all the same";
    strip.handleTouch();
    strip.update(0.1f);
    EXPECT_EQ(strip.mCameraShakes[1], 2) << "not yet its moment";
    strip.update(0.1f);
    strip.update(0.15f);
    EXPECT_EQ(strip.mCameraShakes[1], 0);
}

TEST_F(ComicStripTest, DegenerateFramingsAndTimesStayFinite)
{
    RecordingStrip strip;
    // Zero widths, heights and durations are possible divisors when an aspect or the progress of a
    // move is worked out; one NaN or infinity would then stay in the camera.
    strip.addPanel(SharedPtr<Texture>(),
                   panel({{"StartRect", Rect(0, 0, 0, 0)},
                          {"EndRect", Rect(0, 0, 0, 100)},
                          {"Duration", 0.0f},
                          {"Transition", 42}}));
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", 0.0f}}));
    EXPECT_FALSE(strip.update(0.1f)) << "before the first panel nothing happens";
    strip.handleTouch();
    for (int frame = 0; frame < 10; ++frame)
    {
        // Even frames advance by 0.1 s and odd ones by nothing, so a zero time step is tried as
        // well.
        strip.update(frame % 2 ? 0.0f : 0.1f);
        const Vector2 position = strip.getCamera()->getPosition();
        const Vector2 size = strip.getCamera()->getSize();
        ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(size.x)
                    && std::isfinite(size.y));
        ASSERT_GT(size.x, 0.0f);
    }
    EXPECT_EQ(strip.getPanelOnShow(), 1) << "an unknown transition id cuts directly";
}
