/*
 * Checks bounding boxes, vectors, 3x3 matrices and a few geometry helpers with small inputs whose
 * results can be worked out by hand. Much of the weight is on degenerate input: a cleared box, a
 * NaN point, a vector too short to normalise, a singular matrix, a segment of zero length and a
 * spring whose ends nearly coincide. Each has a defined result that callers can go on using.
 * Rotated vectors are compared with a tolerance because float trigonometry does not hit 0 and 1
 * exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Math/MathTypes.h"

using namespace Orvel;

TEST(AABB, ValidityAndExpansion)
{
    AABB box(Vector2(0, 0), Vector2(1, 1));
    box.clear();
    EXPECT_FALSE(box.contains(Vector2(0, 0))); // a cleared box holds nothing, not even the origin
    // The first point after clear() becomes both corners; the old corners must not take part, or
    // the minimum would stay at the origin.
    box.expandToInclude(Vector2(3, 4));
    EXPECT_TRUE(box.isValid());
    EXPECT_EQ(box.mMin, Vector2(3, 4));
    EXPECT_EQ(box.mMax, Vector2(3, 4));
    EXPECT_TRUE(box.contains(Vector2(3, 4)));

    // A cleared box has its corners at the origin, so merging it stretches (3, 4)-(3, 4) to (0,
    // 0)-(3, 4), whose centre is (1.5, 2).
    AABB cleared;
    cleared.clear();
    box.expandToInclude(cleared); // the other box's flag is not consulted: the origin comes in
    EXPECT_EQ(box.mMin, Vector2(0, 0));
    EXPECT_EQ(box.getCenter(), Vector2(1.5f, 2));

    // A NaN coordinate must not turn an empty box into a valid one.
    AABB notANumber;
    notANumber.expandToInclude(Vector2(NAN, 1));
    EXPECT_FALSE(notANumber.isValid());

    // Boxes that share just an edge, here x = 1, count as intersecting; a gap of 0.01 is enough to
    // separate them.
    EXPECT_TRUE(AABB(Vector2(0, 0), Vector2(1, 1)).intersects(AABB(Vector2(1, 0), Vector2(2, 1))));
    EXPECT_FALSE(AABB(Vector2(0, 0), Vector2(1, 1)).intersects(AABB(Vector2(1.01f, 0), Vector2(2, 1))));
}

TEST(Vector, UnitLengthAndInterpolation)
{
    Vector2 v(3, 4);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    EXPECT_EQ(v, Vector2(0.6f, 0.8f));
    // Below some small length the vector is left as it is instead of being divided by almost
    // nothing, yet its true length is still returned.
    Vector2 tiny(1e-9f, 0);
    EXPECT_FLOAT_EQ(tiny.normalize(), 1e-9f);
    EXPECT_EQ(tiny, Vector2(1e-9f, 0));
    EXPECT_EQ(Vector2::lerp(Vector2(0, 10), Vector2(10, 20), 0.25f), Vector2(2.5f, 12.5f));
    EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
    EXPECT_FLOAT_EQ(distance(Vector2(1, 1), Vector2(4, 5)), 5.0f);
}

namespace
{

void expectNear(const Vector3& actual, const Vector3& expected, const char* label)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << label;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << label;
}

} // namespace

TEST(Matrix3, ProductsRotationsAndInverse)
{
    Matrix3 rotation;
    rotation.rotationZYX(Vector3(0, 0, static_cast<float>(M_PI / 2)));
    expectNear(rotation * Vector3(1, 0, 0), Vector3(0, 1, 0), "z quarter turn");

    // With the turns swapped, y would first go to -x under Z and then stay there under X, so this
    // result fixes the order.
    Matrix3 aboutX;
    aboutX.rotationZYX(Vector3(static_cast<float>(M_PI / 2), 0, static_cast<float>(M_PI / 2)));
    // X first, then Z: y goes to z, and z stays z under the Z turn.
    expectNear(aboutX * Vector3(0, 1, 0), Vector3(0, 0, 1), "x then z");

    // The y axis leans by 30 degrees to (sin 30, cos 30) = (0.5, 0.866), which still has length 1.
    Matrix3 skew;
    skew.skewGradient(static_cast<float>(M_PI / 6));
    expectNear(skew * Vector3(0, 1, 0), Vector3(0.5f, std::sqrt(3.0f) / 2, 0), "skew keeps unit length");

    Matrix3 scale;
    scale.scale(Vector3(2, 3, 4));
    // The right-hand factor acts first: (1, 1, 1) is scaled to (2, 3, 4) and then turned to (-3,
    // 2, 4). The uneven scale makes the other order differ, giving (-2, 3, 4).
    const Matrix3 combined = rotation * scale;
    expectNear(combined * Vector3(1, 1, 1), rotation * (scale * Vector3(1, 1, 1)), "(A B) v = A (B v)");

    // invert() works in place, so it is given a copy and the original stays available for the
    // product.
    Matrix3 inverse = combined;
    EXPECT_TRUE(inverse.invert());
    const Matrix3 product = inverse * combined;
    for (int k = 0; k < 3; ++k)
        expectNear(product.getColumn(k), Matrix3::Identity.getColumn(k), "inverse times matrix");
}

// A node scaled to 0 reaches invert() through content: the result must stay usable.
TEST(Matrix3, SingularInverseBecomesIdentity)
{
    // The determinant is 0 * 1 * 1 = 0, so no inverse exists.
    Matrix3 flat;
    flat.scale(Vector3(0, 1, 1));
    // Capturing has to start before invert() writes its warning, and it ends before the checks so
    // that their own failure output is not swallowed.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(flat.invert());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(flat, Matrix3::Identity);
    EXPECT_NE(log.find("[Orvel] WARN:Matrix3::invert"), std::string::npos) << log;
}

TEST(VectorTools, ClosestPointOnSegment)
{
    struct Case
    {
        const char* label;
        Vector2 start, end, point, expected;
        float position;
    } cases[] = {
        {"beyond the end", {0, 0}, {10, 0}, {15, 3}, {10, 0}, 1.0f},
        {"before the start", {0, 0}, {10, 0}, {-2, 3}, {0, 0}, 0.0f},
        {"inside", {0, 0}, {10, 0}, {4, 3}, {4, 0}, 0.4f},
        {"degenerate segment", {2, 2}, {2, 2}, {5, 5}, {2, 2}, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Starts outside 0..1, so a call that forgets to write the position is noticed.
        float position = -1;
        const Vector2 closest = VectorTools::closestPointOnLineSegment(c.start, c.end, c.point, position);
        EXPECT_EQ(closest, c.expected) << c.label;
        EXPECT_FLOAT_EQ(position, c.position) << c.label;
    }
}

TEST(VectorTools, SpringForce)
{
    // Stretched beyond rest length: pulls point 1 toward point 2.
    EXPECT_EQ(VectorTools::calculateSpringForce({4, 0}, {0, 0}, {0, 0}, {0, 0}, 2, 3, 0), Vector2(-6, 0));
    // Compressed and approaching: pushed away, and damping works against the closing speed.
    EXPECT_EQ(VectorTools::calculateSpringForce({1, 0}, {-1, 0}, {0, 0}, {0, 0}, 2, 3, 0.5f), Vector2(3.5f, 0));
    // The ends are too close together to give a direction, so the force is zero in spite of the
    // velocity and damping.
    EXPECT_EQ(VectorTools::calculateSpringForce({0, 0}, {5, 5}, {0.00001f, 0}, {0, 0}, 2, 3, 1), Vector2(0, 0));
}
