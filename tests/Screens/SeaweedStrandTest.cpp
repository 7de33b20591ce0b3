// The seaweed strand on small cases: the anchor, one constraint pass, coinciding nodes, the finger's
// reach and weight, the sway at rest, and a strand that hangs and settles under its force.
#include <gtest/gtest.h>

#include <cmath>

#include "Screens/Menus/MainMenu/SeaweedStrand.h"

using Dadez::SeaweedStrand;
using Orvel::Vector2;

// Node 0 gets every influence at once: a force with a slope, sway, a finger stroke beside it and a
// direct displacement to (0, 0). Both of its positions must still read (50, 100). The previous one
// matters as much, since a gap between the two would act as motion in the next step.
TEST(SeaweedStrand, TheAnchorHoldsWhateverTheForcesAndTheFinger)
{
    SeaweedStrand strand(Vector2(50, 100), 4, 10.0f, 1.0f, Vector2(0, -1));
    strand.mForce = -300.0f;
    strand.mForceSlope = 0.5f;
    strand.mSwayStrength = 40.0f;
    strand.mSubsteps = 3;
    strand.mConstraintPasses = 2;
    strand.setNodePosition(0, Vector2(0, 0), Vector2(-5, -5));
    strand.handleTouchMoved(Vector2(50, 95), Vector2(40, 95));
    strand.update(0.03f);
    EXPECT_EQ(strand.nodePosition(0), Vector2(50, 100));
    EXPECT_EQ(strand.nodePreviousPosition(0), Vector2(50, 100));
}

TEST(SeaweedStrand, OnePassBringsAStretchedFirstLinkBackToItsLength)
{
    SeaweedStrand strand(Vector2(0, 0), 2, 10.0f, 1.0f, Vector2(1, 0));
    strand.mStiffness = 1.0f;
    // Position and previous position are equal, so the node carries no motion. Link 1 is 12 long
    // instead of 10. Once node 1 is back at 10, link 2 spans 10 to 20 and needs no correction,
    // which leaves exactly 10 to expect.
    strand.setNodePosition(1, Vector2(12, 0), Vector2(12, 0));
    strand.setNodePosition(2, Vector2(20, 0), Vector2(20, 0));
    strand._applyPositionConstraints();
    EXPECT_NEAR(strand.nodePosition(1).x, 10.0f, 1e-5);
    EXPECT_EQ(strand.nodePosition(0), Vector2(0, 0)) << "the anchor is not moved by the constraints";
}

TEST(SeaweedStrand, CoincidingNodesAreCorrectedAlongTheirRawDifference)
{
    // Node 1 lies on the anchor, so link 1 has no direction. The correction has to scale the raw
    // difference, which is zero here; dividing by the zero length would give NaN and fail the
    // comparison. Node 2 is a full link away and pulls on nothing.
    SeaweedStrand strand(Vector2(0, 0), 2, 10.0f, 1.0f, Vector2(1, 0));
    strand.setNodePosition(1, Vector2(0, 0), Vector2(0, 0));
    strand.setNodePosition(2, Vector2(10, 0), Vector2(10, 0));
    strand._applyPositionConstraints();
    EXPECT_EQ(strand.nodePosition(1), Vector2(0, 0)) << "a zero difference moves nothing apart";
}

TEST(SeaweedStrand, AFingerPushesNearNodesWithWeightFromOneToThreeTenths)
{
    SeaweedStrand strand(Vector2(0, 0), 3, 10.0f, 1.0f, Vector2(1, 0));
    // Nodes at x 10, 20, 30; the finger ends on node 1 and moved 100 to the right.
    strand.handleTouchMoved(Vector2(10, 0), Vector2(-90, 0));
    // The push goes into the previous position, against the finger's movement, so the next step
    // carries the node along with the finger. Here the full push is 6, giving 10 - 6 = 4, then 20
    // - 3 = 17 and 30 - 1.8 = 28.2.
    EXPECT_NEAR(strand.nodePreviousPosition(1).x, 10.0f - 6.0f, 1e-4) << "weight 1 on the node";
    EXPECT_NEAR(strand.nodePreviousPosition(2).x, 20.0f - 6.0f * 0.5f, 1e-4) << "half the reach away";
    EXPECT_NEAR(strand.nodePreviousPosition(3).x, 30.0f - 6.0f * 0.3f, 1e-4) << "at the reach: weight 0.3";
    EXPECT_EQ(strand.nodePreviousPosition(0), Vector2(0, 0)) << "never the anchor";

    // A fresh strand is needed because the stroke above has already shifted the previous positions
    // of the first one.
    SeaweedStrand still(Vector2(0, 0), 3, 10.0f, 1.0f, Vector2(1, 0));
    still.handleTouchMoved(Vector2(10, 0), Vector2(10, 0));
    EXPECT_EQ(still.nodePreviousPosition(1), Vector2(10, 0)) << "a finger that did not move pushes nothing";
}

TEST(SeaweedStrand, WithoutLinksNeitherConstraintsNorFingerDoAnything)
{
    // With no links the anchor is the only node, so both calls must cope with having no node 1,
    // even for a finger right on the anchor.
    SeaweedStrand strand(Vector2(5, 5), 0, 10.0f, 1.0f, Vector2(1, 0));
    strand._applyPositionConstraints();
    strand.handleTouchMoved(Vector2(5, 5), Vector2(0, 0));
    EXPECT_EQ(strand.nodePreviousPosition(0), Vector2(5, 5));
}

TEST(SeaweedStrand, TheSwayIsZeroAtTimeZeroAndTheStrandSettlesUnderItsForce)
{
    SeaweedStrand strand(Vector2(0, 0), 4, 10.0f, 1.0f, Vector2(1, 0));
    strand.mSwayStrength = 1000.0f;
    // A step of zero length keeps the strand's time at 0, where even a strength of 1000 must give
    // no sway.
    strand.update(0.0f);
    EXPECT_EQ(strand.nodePosition(1), Vector2(10, 0)) << "no sway and no force at t = 0";

    // Hanging sideways under a downward force (y up here), damped: the free end ends below the
    // anchor, about the strand's length away.
    strand.mSwayStrength = 0.0f;
    strand.mForce = -200.0f;
    strand.mDamping = 0.9f;
    strand.mConstraintPasses = 4;
    // This runs 600 steps of 0.03, 18 seconds in all, so the damping can take the swing out. Four
    // links of 10 make 40, hence an end expected between -35 and -42, with room for slightly
    // stretched links.
    for (int i = 0; i < 600; ++i)
        strand.update(0.03f);
    const Vector2 end = strand.nodePosition(4);
    EXPECT_NEAR(end.x, 0.0f, 2.0f);
    EXPECT_LT(end.y, -35.0f);
    EXPECT_GT(end.y, -42.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Orvel::distance(strand.nodePosition(i), strand.nodePosition(i + 1)), 10.0f, 1.0f) << i;
}
