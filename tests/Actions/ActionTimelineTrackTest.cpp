// Emptying one track of a timeline leaves the others running.
#include <gtest/gtest.h>

#include "ActionTimeline.h"
#include "BasicActions.h"

namespace
{

TEST(ActionTimelineTrack, ClearingOneTrackKeepsTheOthers)
{
    Orvel::ActionTimeline timeline;
    for (int i = 0; i < 3; ++i)
        timeline.addTrack();
    float kept = 0.0f, dropped = 0.0f;
    timeline.addActionToTrack(0, new Orvel::Action_FloatLerpTo(&kept, 1.0f, 0.5f));
    timeline.addActionToTrack(2, new Orvel::Action_FloatLerpTo(&dropped, 1.0f, 0.5f));
    timeline.execute(0.1f);
    timeline.clearTrack(2);
    timeline.clearTrack(7);  // no such track: nothing happens
    timeline.clearTrack(-1); // likewise
    const float droppedAtClear = dropped;
    for (int i = 0; i < 10; ++i)
        timeline.execute(0.1f);
    EXPECT_FLOAT_EQ(kept, 1.0f);
    EXPECT_FLOAT_EQ(dropped, droppedAtClear);
    EXPECT_EQ(timeline.getActionUnitsForTrack(2), 0);
}

} // namespace
