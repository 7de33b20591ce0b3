// Collision polygons of an object: local and world forms, bounds, containment, closest points,
// the default collision response of a fluid particle and the vacuum polygon.

#include <algorithm>
#include <cmath>

#include "Graphics/Sprites/Sprite.h"

#include "Objects/InteractiveObject.h"
#include "Objects/ObjectMath.h"
#include "Objects/ObjectTuning.h"

namespace Dadez
{

// The local and the world list are matched by index, so a polygon goes into both at once.
void InteractiveObject::addShape(const Polygon& polygon)
{
    mShapes.push_back(polygon);
    mGlobalShapes.push_back(polygon);
    // Forced: the new world polygon is a copy of the local one until it is transformed.
    _updateGlobalShape(true, false);
}

// Rebuilds the world list after the local polygons changed. The zero vertices merely give each
// polygon its size; the forced update fills them in.
void InteractiveObject::updateShapes()
{
    mGlobalShapes.clear();
    for (const Polygon& shape : mShapes)
        mGlobalShapes.emplace_back(shape.size(), Orvel::Vector2::Zero);
    _updateGlobalShape(true, false);
}

// Scales first, then turns, then moves, so scaling follows the object's own axes: (1,0) with scale
// (2,2), a quarter turn and position (5,5) ends at (5,7). The output must already have its size,
// as vertices beyond it are dropped.
void InteractiveObject::transformVertices(const Polygon& local, const Orvel::Vector2& position, float angle,
                                          const Orvel::Vector2& scale, Polygon& out)
{
    const size_t count = std::min(local.size(), out.size());
    for (size_t i = 0; i < count; ++i)
        out[i] = position + rotateVector(local[i] * scale, angle);
}

// Recomputes world polygons and bounds when the transform is stale or force is set, and records
// the transform used. With keepWorldVertices the present world vertices stay and just the bounds
// are gathered anew.
void InteractiveObject::_updateGlobalShape(bool force, bool keepWorldVertices)
{
    if (!force && !_transformIsStale())
        return;
    mBounds.clear();
    const Orvel::Vector2 position = getWorldPosition2D();
    const float angle = getWorldAngleZ();
    const Orvel::Vector2 scale = getWorldScale2D();
    mShapeTransformKnown = true;
    mShapePosition = position;
    mShapeAngle = angle;
    mShapeScale = scale;
    for (size_t i = 0; i < mShapes.size() && i < mGlobalShapes.size(); ++i)
    {
        if (!keepWorldVertices)
        {
            mGlobalShapes[i].resize(mShapes[i].size());
            transformVertices(mShapes[i], position, angle, scale, mGlobalShapes[i]);
        }
        for (const Orvel::Vector2& vertex : mGlobalShapes[i])
            mBounds.expandToInclude(vertex);
    }
    // Sprites determine the bounds only of an object without polygons.
    if (!mShapes.empty())
        return;
    for (const std::vector<SpriteInfo>* list : {&mBackgroundSprites, &mForegroundSprites})
    {
        for (const SpriteInfo& info : *list)
        {
            const Orvel::Vector2 centre = info.sprite->getWorldPosition2D();
            // Half the drawn size around the centre, without the sprite's turn: size 4 by 2 at
            // (10,10) with scale 1 spans (8,9) to (12,11).
            const Orvel::Vector2 half = info.sprite->getCurrentSize() * info.sprite->getWorldScale2D() * 0.5f;
            mBounds.expandToInclude(centre - half);
            mBounds.expandToInclude(centre + half);
        }
    }
}

// Where polygons overlap, the lowest index is reported; -1 goes with false.
bool InteractiveObject::contains(const Orvel::Vector2& point, int& shape) const
{
    for (size_t i = 0; i < mGlobalShapes.size(); ++i)
    {
        if (shapeContains(point, static_cast<int>(i)))
        {
            shape = static_cast<int>(i);
            return true;
        }
    }
    shape = -1;
    return false;
}

// Counts how often the outline winds around the point: +1 for an edge going up with p on its left,
// -1 for one going down with p on its right. For the square (0,0), (1,0), (1,1), (0,1) and p
// (0.5,0.5), only the right edge counts, giving 1. Either vertex order works, and so do concave
// outlines.
bool InteractiveObject::shapeContains(const Orvel::Vector2& p, int shape) const
{
    if (shape < 0 || static_cast<size_t>(shape) >= mGlobalShapes.size())
        return false;
    const Polygon& polygon = mGlobalShapes[static_cast<size_t>(shape)];
    if (polygon.empty())
        return false;
    int winding = 0;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Orvel::Vector2& a = polygon[i];
        const Orvel::Vector2& b = polygon[(i + 1) % polygon.size()];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // Including the lower end but not the upper one keeps a vertex at the height of p from
        // being counted twice.
        if (a.y <= p.y && p.y < b.y && cross > 0.0f)
            ++winding;
        else if (b.y <= p.y && p.y < a.y && cross < 0.0f)
            --winding;
    }
    return winding != 0;
}

// Between the ends the result is signed, positive on the left of the edge from a to b; beyond an
// end it is the plain distance to that corner. For a (0,0), b (10,0) and p (4,-3) the
// perpendicular is (0,1), the closest point (4,0) and the result -3.
float InteractiveObject::getClosestPointOnEdge(const Orvel::Vector2& p, const Polygon& polygon, size_t i,
                                               Orvel::Vector2& closest, Orvel::Vector2& perpendicular, float& t) const
{
    const Orvel::Vector2& a = polygon[i];
    const Orvel::Vector2& b = polygon[(i + 1) % polygon.size()];
    Orvel::Vector2 d = b - a;
    const float length = d.length();
    if (length > 1e-8f)
        d /= length;
    perpendicular = Orvel::Vector2(-d.y, d.x);
    const float s = (p - a).dot(d);
    if (s <= 0.0f)
    {
        closest = a;
        t = 0.0f;
        return (p - a).length();
    }
    if (s >= length)
    {
        closest = b;
        t = 1.0f;
        return (p - b).length();
    }
    closest = a + d * s;
    t = s / length;
    return (p - a).dot(perpendicular);
}

float InteractiveObject::getClosestPointOnShape(const Orvel::Vector2& p, int shape, Orvel::Vector2& closest,
                                                Orvel::Vector2& perpendicular) const
{
    closest = Orvel::Vector2::Zero;
    perpendicular = Orvel::Vector2::Zero;
    // Also the answer when nothing closer is found; the two output vectors are then zero.
    float best = 1000.0f;
    if (shape < 0 || static_cast<size_t>(shape) >= mGlobalShapes.size())
        return best;
    const Polygon& polygon = mGlobalShapes[static_cast<size_t>(shape)];
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        Orvel::Vector2 c, n;
        float t = 0.0f;
        const float distance = getClosestPointOnEdge(p, polygon, i, c, n, t);
        // Compares signed values, so a negative distance comes before a positive one.
        if (distance < best)
        {
            best = distance;
            closest = c;
            perpendicular = n;
        }
    }
    return best;
}

float InteractiveObject::getClosestPoint(const Orvel::Vector2& p, Orvel::Vector2& closest,
                                         Orvel::Vector2& perpendicular) const
{
    closest = Orvel::Vector2::Zero;
    perpendicular = Orvel::Vector2::Zero;
    float best = 1000.0f;
    for (size_t shape = 0; shape < mGlobalShapes.size(); ++shape)
    {
        Orvel::Vector2 c, n;
        const float distance = getClosestPointOnShape(p, static_cast<int>(shape), c, n);
        if (distance < best)
        {
            best = distance;
            closest = c;
            perpendicular = n;
        }
    }
    return best;
}

void InteractiveObject::particleHasCollided(ObjectFluids& /*fluids*/, ObjectParticle& particle, int shape,
                                            bool& consumed)
{
    // The particle survives the hit and is only moved.
    consumed = false;
    _handleCollision(particle, shape);
}

void InteractiveObject::_handleCollision(ObjectParticle& particle, int shape)
{
    if (!particle.position || !particle.previousPosition || shape < 0
        || static_cast<size_t>(shape) >= mGlobalShapes.size() || mGlobalShapes[static_cast<size_t>(shape)].empty())
        return;
    Orvel::Vector2 closest, normal;
    getClosestPointOnShape(*particle.position, shape, closest, normal);
    // A particle's velocity is the difference of its two positions, so it must be read before the
    // position is moved to the edge; changing previousPosition later sets the new velocity.
    const Orvel::Vector2 velocity = *particle.position - *particle.previousPosition;
    *particle.position = closest;
    // Negative means moving against the normal. With normal (0,1) and velocity (2,-4), across is
    // -4 and the bounced velocity (2,0.2). Otherwise previousPosition stays as it is.
    const float across = velocity.dot(normal);
    if (across >= 0.0f)
        return;
    // The tangential part stays; the part across the edge bounces back with 5 % of its speed.
    const Orvel::Vector2 bounced = velocity - normal * across - normal * (0.05f * across);
    *particle.previousPosition = closest - bounced;
}

void InteractiveObject::_buildVaccuum()
{
    // Builds the polygon once, and just for an object whose mVacuumShapeIndex is 999.
    if (mVacuumShapeIndex != 999 || mVacuumBuilt)
        return;
    const float base = mVacuumBaseAngle * ObjectTuning::kDegreesToRadians;
    const Orvel::Vector2 a = rotateVector(mVacuumCenterOffsetA, base);
    Orvel::Vector2 b = a;
    Polygon polygon{a};
    // Centres within 0.01 of each other count as one, and the outline then starts from a single
    // point.
    if ((mVacuumCenterOffsetB - mVacuumCenterOffsetA).length() > 0.01f)
    {
        b = rotateVector(mVacuumCenterOffsetB, base);
        polygon.push_back(b);
    }
    // The arc has n + 2 points, n at least 10 (20 points for the default -45..45 degrees).
    // The span is kept to five turns (and an unreadable one to none) so that the point count
    // stays a small number.
    float span = mVacuumMaxAngle - mVacuumMinAngle;
    // Written as a negation so that NaN, for which any comparison is false, also ends up as 0.
    if (!(span >= 0.0f))
        span = 0.0f;
    // One step for 5 degrees: a span of 90 gives 18, the cap of 1800 gives 360. The cap comes
    // before the conversion, as a float too large for an int has no defined result.
    int n = static_cast<int>(0.2f * std::min(span, 1800.0f));
    if (n < 11)
        n = 10;
    for (int i = 0; i <= n + 1; ++i)
    {
        const float u = static_cast<float>(i) / static_cast<float>(n + 1);
        // The outline runs from a to b, so the arc goes back from b's side at the maximum angle to
        // a's side at the minimum, which keeps the edges from crossing over.
        const Orvel::Vector2 centre = b + (a - b) * u;
        const float angle
            = base + (mVacuumMaxAngle + (mVacuumMinAngle - mVacuumMaxAngle) * u) * ObjectTuning::kDegreesToRadians;
        polygon.push_back(centre + Orvel::Vector2(std::cos(angle), std::sin(angle)) * mVacuumMaxD);
    }
    mShapes.push_back(polygon);
    mGlobalShapes.push_back(polygon);
    mVacuumBuilt = true;
    _updateGlobalShape(false, false);
    _updateGlobalShape(true, false);
}

} // namespace Dadez
