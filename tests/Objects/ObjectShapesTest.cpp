// Shapes and fluid contact, and the base object's own motion: gravity, dragging and the time queue.

#include <gtest/gtest.h>

#include "ObjectTestWorld.h"
#include "Objects/InteractiveObject.h"

using Dadez::InteractiveObject;
using Orvel::Vector2;

namespace
{

// A counter-clockwise square of half-size 1 around the object's origin: its edge perpendiculars
// point inward.
const InteractiveObject::Polygon kSquare = {Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)};

// No world, shapes or properties are set, so each test adds just what it examines, and the motions
// tested here have to work without a world.
std::unique_ptr<InteractiveObject> plainObject(const Vector2& position = Vector2::Zero)
{
    return std::make_unique<InteractiveObject>(position, 0.0f, Vector2::One, true, false);
}

} // namespace

// Shapes are given relative to the object. At x = 10 the square covers 9 to 11 and the second
// shape 10 to 13, so 10.5 lies in both and 12.5 only in the second.
TEST(ObjectShapes, ContainmentFollowsTheWindingRule)
{
    auto object = plainObject(Vector2(10, 0));
    object->addShape(kSquare);
    object->addShape({Vector2(0, -1), Vector2(3, -1), Vector2(3, 1), Vector2(0, 1)});
    // A hit reports 0 or 1 here and a miss -1, so starting at -2 proves that contains() wrote the
    // index.
    int shape = -2;
    EXPECT_TRUE(object->contains(Vector2(10, -1), shape)) << "a point on the lower edge is inside";
    EXPECT_EQ(shape, 0);
    // Counting the lower edge as inside and the upper as outside gives a point on the line between
    // two stacked boxes to one of them only.
    EXPECT_FALSE(object->shapeContains(Vector2(10, 1), 0)) << "a point on the upper edge is outside";
    EXPECT_TRUE(object->contains(Vector2(10.5f, 0), shape));
    EXPECT_EQ(shape, 0) << "overlapping shapes report the lower index";
    EXPECT_TRUE(object->contains(Vector2(12.5f, 0), shape));
    EXPECT_EQ(shape, 1);
    EXPECT_FALSE(object->contains(Vector2(20, 0), shape));
    EXPECT_EQ(shape, -1);
    // The point lies inside the square, so false here comes from the index being out of range:
    // there are two shapes, 0 and 1.
    EXPECT_FALSE(object->shapeContains(Vector2(10, 0), -1));
    EXPECT_FALSE(object->shapeContains(Vector2(10, 0), 2));
    // Moving the object moves its world shapes at the next step.
    object->setLocalPosition2D(Vector2(0, 0));
    object->update(1.0f / 60.0f);
    EXPECT_TRUE(object->shapeContains(Vector2(0, 0), 0));
    // The bounds enclose both shapes: x from -1 (the square) to 3 (the second shape), y from -1 to
    // 1.
    EXPECT_EQ(object->getBounds().mMin, Vector2(-1, -1));
    EXPECT_EQ(object->getBounds().mMax, Vector2(3, 1));
}

// In the first row the lower edge is nearest, with perpendicular (0, 1). The speed across it is
// -0.2, of which 5 % returns as +0.01, so the motion (0.3, -0.2) becomes (0.3, 0.01). The position
// moves onto the edge, and the previous position is set back from it by that new motion.
TEST(ObjectShapes, ParticleResponseAgainstAnEdge)
{
    auto object = plainObject();
    object->addShape(kSquare);
    ObjectTest::TestFluids fluids;
    struct Case
    {
        const char* name;
        Vector2 position;
        Vector2 velocity;
        Vector2 expectedPosition;
        Vector2 expectedPrevious;
    };
    const Case cases[] = {
        // Against the perpendicular: the tangential part stays, 5 % of the speed across bounces back.
        {"against the edge", Vector2(0, -0.9f), Vector2(0.3f, -0.2f), Vector2(0, -1),
         Vector2(0, -1) - Vector2(0.3f, 0.01f)},
        // Along the edge: placed on it, its previous position untouched.
        {"along the edge", Vector2(0, -0.9f), Vector2(0.3f, 0), Vector2(0, -1), Vector2(-0.3f, -0.9f)},
    };
    for (const Case& c : cases)
    {
        ObjectTest::TestParticle record{c.position, c.position - c.velocity};
        // The view points into the record, so what the object writes to the particle can be read
        // from the record afterwards.
        Dadez::ObjectParticle particle = ObjectTest::TestFluids::view(record);
        bool consumed = true;
        object->particleHasCollided(fluids, particle, 0, consumed);
        EXPECT_FALSE(consumed) << c.name;
        EXPECT_NEAR(record.position.x, c.expectedPosition.x, 1e-5f) << c.name;
        EXPECT_NEAR(record.position.y, c.expectedPosition.y, 1e-5f) << c.name;
        EXPECT_NEAR(record.previous.x, c.expectedPrevious.x, 1e-5f) << c.name;
        EXPECT_NEAR(record.previous.y, c.expectedPrevious.y, 1e-5f) << c.name;
    }
}

TEST(ObjectShapes, ClosestPointOfEveryShape)
{
    auto object = plainObject();
    object->addShape(kSquare);
    Vector2 closest, perpendicular;
    // Distances across an edge are signed: negative on the side away from its perpendicular.
    EXPECT_NEAR(object->getClosestPoint(Vector2(0, -3), closest, perpendicular), -2.0f, 1e-5f);
    EXPECT_EQ(closest, Vector2(0, -1));
    EXPECT_EQ(perpendicular, Vector2(0, 1));
    // The nearest edge is now the upper one, whose perpendicular points down, so a point inside
    // the square gets a positive distance.
    EXPECT_NEAR(object->getClosestPoint(Vector2(0, 0.5f), closest, perpendicular), 0.5f, 1e-5f);
    EXPECT_EQ(closest, Vector2(0, 1));
    // The point is about 7070 units away. Beyond 1000 the search reports 1000 with a zero closest
    // point, so a caller must not take that point as a real contact.
    EXPECT_NEAR(object->getClosestPoint(Vector2(5000, 5000), closest, perpendicular), 1000.0f, 1e-3f);
    EXPECT_EQ(closest, Vector2::Zero);
}

TEST(ObjectMotion, GravityDragAndTimeQueue)
{
    auto falling = plainObject();
    falling->mGravityScale = 1.0f;
    falling->update(1.0f / 60.0f);
    // One step of gravity gives -10/60 = -0.1667, and the default damping of 0.99 then makes it
    // -0.165.
    EXPECT_NEAR(falling->mVelocity.y, -10.0f / 60.0f * 0.99f, 1e-5f);
    EXPECT_LT(falling->getWorldPosition2D().y, 0.0f);

    auto still = plainObject();
    ObjectTest::step(*still, 60);
    EXPECT_EQ(still->getWorldPosition2D(), Vector2::Zero);

    // A drag toward a target 10 units away moves at 0.9 x the 80 units/s limit.
    auto dragged = plainObject();
    dragged->mDraggable = true;
    // A damping of 1 leaves the velocity unscaled, so the drag speed can be compared with 72
    // directly.
    dragged->mVelDamping = 1.0f;
    dragged->handleTouchDown(Vector2::Zero);
    dragged->handleTouchMoved(Vector2::Zero, Vector2::Zero);
    dragged->handleTouchMoved(Vector2(10, 0), Vector2::Zero);
    dragged->update(1.0f / 60.0f);
    EXPECT_NEAR(dragged->mVelocity.x, 72.0f, 1e-3f);
    dragged->handleTouchUp(Vector2(10, 0));
    EXPECT_EQ(dragged->mVelocity, Vector2::Zero);

    auto timed = plainObject();
    timed->addTimeQueueEntry(true, 2.0f);
    timed->addTimeQueueEntry(false, 1.0f);
    // The entries last 2 s and 1 s, so changes are due at steps 120 and 180. Checking after 119,
    // 122 and 182 steps keeps clear of rounding in the summed time, and the last check shows the
    // queue wrapping to its first entry.
    ObjectTest::step(*timed, 119);
    EXPECT_EQ(timed->mTimeQueueIndex, 0);
    ObjectTest::step(*timed, 3);
    EXPECT_EQ(timed->mTimeQueueIndex, 1);
    ObjectTest::step(*timed, 60);
    EXPECT_EQ(timed->mTimeQueueIndex, 0);
}
