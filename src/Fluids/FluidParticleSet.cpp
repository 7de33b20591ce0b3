/*
 * Keeps one fluid's particles in a fixed array of slots and turns them into triangle-strip
 * vertices. Taking a slot pops a free list and removing a particle pushes its slot back, while a
 * highest-used index bounds the loops that integrate and draw. The pool must be filled once before
 * particles can be added, since an empty free list refuses them. Slots inside the bound may be
 * dead, so each pass tests the alive flag itself. Both drawing passes emit ten vertices per
 * particle, one as a teardrop stretched along its trail, the other as a round shape with blended
 * colours.
 */
#include "Fluids/FluidParticleSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Data/DadezConstants.h"
#include "Fluids/Cloud.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{

// The square root of one half: the x and y of a unit vector at 45 degrees.
constexpr float kDiagonal = 0.70710677f;
constexpr float kHalfPi = 1.5707964f;

// The difference is taken as int, so it may be negative, and the weighted step is truncated toward
// zero: 200 to 100 at weight 0.25 steps by -25 and gives 175. The weight must lie in 0 to 1, or
// the result could leave the range of a byte; callers pass it through clampUnit.
uint8_t blendChannel(uint8_t from, uint8_t to, float weight)
{
    return static_cast<uint8_t>(from + static_cast<int>(weight * static_cast<float>(to - from)));
}

Orvel::Color blendColor(const Orvel::Color& from, const Orvel::Color& to, float weight)
{
    Orvel::Color out;
    out.r = blendChannel(from.r, to.r, weight);
    out.g = blendChannel(from.g, to.g, weight);
    out.b = blendChannel(from.b, to.b, weight);
    out.a = blendChannel(from.a, to.a, weight);
    return out;
}

float clampUnit(float value)
{
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

void writeVertex(PositionTextureColorVert2D& vertex, const Orvel::Vector2& position, const Orvel::Vector2& uv,
                 const Orvel::Color& color)
{
    vertex.x = position.x;
    vertex.y = position.y;
    vertex.u = uv.x;
    vertex.v = uv.y;
    vertex.r = color.r;
    vertex.g = color.g;
    vertex.b = color.b;
    vertex.a = color.a;
}

// Writes the eight shape vertices with the first and the last repeated, so that the particles of
// a fluid join into one strip through degenerate triangles.
void writeShape(PositionTextureColorVert2D* out, const Orvel::Vector2 (&positions)[8], const Orvel::Color& color)
{
    // With the doubled ends, one shape's last vertex and the next one's first form only zero-area
    // triangles between them. Ten is even, so every shape starts at the same winding parity in the
    // strip.
    writeVertex(out[0], positions[0], FluidParticleSet::mTeardropUVs[0], color);
    for (int k = 0; k < 8; ++k)
        writeVertex(out[k + 1], positions[k], FluidParticleSet::mTeardropUVs[k], color);
    writeVertex(out[9], positions[7], FluidParticleSet::mTeardropUVs[7], color);
}

} // namespace

// A unit octagon in strip order: the top point, then left and right pairs going down, then the
// bottom point. The teardrop pass relies on this order, taking entry 0 as the tip and entries 1
// and 2 as the middle.
const Orvel::Vector2 FluidParticleSet::mTeardropOffsets[8] = {
    {0.0f, 1.0f}, {-kDiagonal, kDiagonal},  {kDiagonal, kDiagonal},  {-1.0f, 0.0f},
    {1.0f, 0.0f}, {-kDiagonal, -kDiagonal}, {kDiagonal, -kDiagonal}, {0.0f, -1.0f},
};

// Each entry is the matching offset times 0.5 plus 0.5, so the octagon's corners lie on the circle
// inscribed in the texture. The two tables must keep the same order.
const Orvel::Vector2 FluidParticleSet::mTeardropUVs[8] = {
    {0.5f, 1.0f}, {0.14644662f, 0.85355335f}, {0.85355335f, 0.85355335f}, {0.0f, 0.5f},
    {1.0f, 0.5f}, {0.14644662f, 0.14644662f}, {0.85355335f, 0.14644662f}, {0.5f, 0.0f},
};

// Discards every particle and rebuilds the pool with n slots. Assigning the array invalidates
// pointers to earlier records, so holders must drop them first.
void FluidParticleSet::initParticles(unsigned int n)
{
    mParticles.assign(n, FluidParticle());
    mFreeSlots.clear();
    mFreeSlots.reserve(n);
    // Pushed from the highest down, because slots are taken from the back: a fresh pool hands out
    // 0, 1, 2 and so on. The reserve above covers the most slots that can ever be free.
    for (unsigned int i = n; i > 0; --i)
        mFreeSlots.push_back(static_cast<int>(i - 1));
    mCapacity = static_cast<int>(n);
    mHighestIndex = 0;
    mLiveCount = 0;
}

FluidParticle* FluidParticleSet::addParticle(int type, float mass, const Orvel::Vector2& pos,
                                             const Orvel::Vector2& size)
{
    return _takeSlot(type, mass, pos, pos, size, Orvel::Vector2::Zero, Orvel::Vector2::Zero);
}

FluidParticle* FluidParticleSet::addParticle(int type, float mass, const Orvel::Vector2& pos,
                                             const Orvel::Vector2& oldPos, const Orvel::Vector2& size,
                                             const Orvel::Vector2& velocity, const Orvel::Vector2& force)
{
    return _takeSlot(type, mass, pos, oldPos, size, velocity, force);
}

// Both addParticle overloads end here. Returns null when no slot is free, and the pool does not
// grow. The mass must not be zero, as its inverse is stored.
FluidParticle* FluidParticleSet::_takeSlot(int type, float mass, const Orvel::Vector2& pos,
                                           const Orvel::Vector2& oldPos, const Orvel::Vector2& size,
                                           const Orvel::Vector2& velocity, const Orvel::Vector2& force)
{
    if (mFreeSlots.empty())
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidParticleSet::addParticle() - pool of fluid %d is full (%d slots)\n", type,
                              mCapacity);
        return nullptr;
    }
    const int index = mFreeSlots.back();
    mFreeSlots.pop_back();
    ++mSlotsTaken;
    FluidParticle& p = mParticles[static_cast<size_t>(index)];
    p.mSlotIndex = index;
    p.mFluidType = type;
    p.mMass = mass;
    p.mInvMass = 1.0f / mass;
    p.mPos = pos;
    p.mOldPos = oldPos;
    p.mVelocity = velocity;
    p.mForce = force;
    p.mSize = size;
    p.mOrphanTimer = -1.0f;
    p.mDensity = 0.0f;
    p.mNearDensity = 0.0f;
    p.mTemperature = 0.0f;
    p.mCellIndex = 0;
    p.mConsumed = false;
    p.mPool = nullptr;
    p.mLastStepPool = nullptr;
    // A reused slot still holds its former particle's trail; filling it with the start position
    // makes the new one begin without a stretched tail.
    for (Orvel::Vector2& point : p.mTrail)
        point = pos;
    p.mAlive = true;
    p.mSlotFlagA = true;
    p.mSlotFlagB = true;
    ++mLiveCount;
    if (static_cast<unsigned int>(index) > mHighestIndex)
        mHighestIndex = static_cast<unsigned int>(index);
    return &p;
}

// Returns -1 for a record outside this pool's array or above the highest used index. A dead slot
// below that index still gets its number, so callers must test mAlive themselves.
int FluidParticleSet::slotOf(const FluidParticle& particle) const
{
    if (mParticles.empty())
        return -1;
    // Slots are one array, so the record's address gives its index directly; the address is
    // checked against the array before the index is trusted.
    const auto first = reinterpret_cast<std::uintptr_t>(mParticles.data());
    const auto address = reinterpret_cast<std::uintptr_t>(&particle);
    if (address < first || address >= first + mParticles.size() * sizeof(FluidParticle))
        return -1;
    const auto index = static_cast<int>((address - first) / sizeof(FluidParticle));
    return static_cast<unsigned int>(index) <= mHighestIndex ? index : -1;
}

// Rejecting a particle that is already dead keeps its slot from entering the free list twice,
// which would later give two particles the same record. The freed slot goes to the back of the
// list and is the next one taken.
bool FluidParticleSet::removeParticle(FluidParticle& particle)
{
    const int n = slotOf(particle);
    if (n < 0 || !mParticles[static_cast<size_t>(n)].mAlive)
    {
        Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                              "FluidParticleSet::removeParticle() - particle is not a live particle of this "
                              "pool (slot %d); nothing removed\n",
                              n);
        return false;
    }
    particle.mAlive = false;
    --mLiveCount;
    mFreeSlots.push_back(n);
    // Only removing the top slot can lower the bound. With slots 0, 2 and 5 alive, removing 5
    // walks down past 4 and 3 and stops at 2. The walk ends at 0 even if that slot is dead, so a
    // bound of 0 does not tell an empty pool from one using slot 0.
    if (n != 0 && static_cast<unsigned int>(n) == mHighestIndex)
    {
        unsigned int below = static_cast<unsigned int>(n) - 1;
        while (below > 0 && !mParticles[below].mAlive)
            --below;
        mHighestIndex = below;
    }
    return true;
}

// Reversed, so the first element is the slot the next added particle will take.
std::vector<int> FluidParticleSet::freeSlotsInOrder() const
{
    return std::vector<int>(mFreeSlots.rbegin(), mFreeSlots.rend());
}

void FluidParticleSet::updateParticles(float dt)
{
    const float keep = 1.0f - mIntegrator.mDamping;
    const float dtSquared = dt * dt;
    const float invDt = 1.0f / dt;
    // The bound is inclusive, so the loop always visits slot 0 and needs an array that has one.
    if (!mParticles.empty())
    {
        for (unsigned int i = 0; i <= mHighestIndex; ++i)
        {
            FluidParticle& p = mParticles[i];
            if (!p.mAlive || p.mFrozen)
                continue;
            integrateParticle(p, dt, keep, dtSquared, invDt);
        }
    }
    // Runs after every particle has moved, and also when the pool has no slots.
    if (mUpdateCallback)
    {
        FluidParticleSetUpdateParameters parameters{this};
        mUpdateCallback->invoke(&parameters);
    }
}

bool FluidParticleSet::isDrawable(const FluidParticle& particle, int drawGroup) const
{
    return particle.mAlive && !particle.mFrozen && !particle.mBurning && particle.mDrawGroup == drawGroup;
}

// Writes from vertex `first` on and returns the number of vertices written, always a multiple of
// ten. It stops at the first drawable particle whose ten vertices no longer fit in `capacity`.
int FluidParticleSet::drawIntoVertBuffer(PositionTextureColorVert2D* vertices, int capacity, int first,
                                         const FluidVertexFill& fill) const
{
    int written = 0;
    if (mParticles.empty())
        return 0;
    const int step = std::max(1, fill.step);
    const int tipIndex = std::clamp(fill.trailIndex, 0, FluidParticle::kTrailLength - 1);
    const int middleIndex = tipIndex / 2;
    for (unsigned int i = 0; i <= mHighestIndex; i += static_cast<unsigned int>(step))
    {
        const FluidParticle& p = mParticles[i];
        if (!isDrawable(p, fill.drawGroup))
            continue;
        if (first + written + 10 > capacity)
            break;
        const int type = std::clamp(p.mFluidType, 0, DadezConstants::NUM_FLUID_TYPES - 1);
        const DadezConstants::FluidDescription& description = DadezConstants::FluidDescriptions[type];
        const Orvel::Color color = fill.outline > 0.0f ? description.particleColor2 : description.particleColor;
        const float r = p.mSize.x * 0.5f;
        const Orvel::Vector2 head = p.mPos;
        const Orvel::Vector2 middle = p.mTrail[middleIndex];
        const Orvel::Vector2 tip = p.mTrail[tipIndex];
        const Orvel::Vector2 d = tip - head;
        // Stretch reaches 1 when the tip is three radii from the head. For a size of 8 the radius
        // is 4, so a tip 6 units away gives 0.5, and without outline a tip radius of 2.6 and a
        // middle radius of 3.
        float stretch = std::sqrt(d.lengthSquared()) / (3.0f * r);
        // Also turns the NaN of a zero-sized particle resting on its trail point into 0.
        if (!(stretch > 0.0f))
            stretch = 0.0f;
        stretch = std::min(stretch, 1.0f);
        const float tipRadius = r * (1.0f - 0.7f * stretch) + fill.outline;
        const float middleRadius = r * (1.0f - 0.5f * stretch) + fill.outline;
        const float headRadius = r + fill.outline;
        // The tip offset points along +y, a quarter turn from the x axis, so subtracting that turn
        // makes it point from the head toward the trail.
        const float angle = std::atan2(d.y, d.x) - kHalfPi;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        Orvel::Vector2 positions[8];
        for (int k = 0; k < 8; ++k)
        {
            const Orvel::Vector2& o = mTeardropOffsets[k];
            const Orvel::Vector2 rotated(o.x * c - o.y * s, o.x * s + o.y * c);
            if (k == 0)
                positions[k] = tip + rotated * tipRadius;
            else if (k <= 2)
                positions[k] = middle + rotated * middleRadius;
            else
                positions[k] = head + rotated * headRadius;
        }
        writeShape(vertices + first + written, positions, color);
        written += 10;
    }
    return written;
}

int FluidParticleSet::drawIntoVertBufferNoTearDrop(PositionTextureColorVert2D* vertices, int capacity, int first,
                                                   const FluidVertexFill& fill) const
{
    int written = 0;
    if (mParticles.empty())
        return 0;
    const int step = std::max(1, fill.step);
    // A nearly full cloud darkens toward its fluid's third colour.
    const Orvel::Color& fullTint = DadezConstants::FluidDescriptions[DadezConstants::FT_Cloud].particleColor3;
    // If both factors are equal the division below yields infinity or NaN, which clampUnit turns
    // into 1 or 0.
    const float densitySpan = fill.drawFactorB - fill.drawFactorA;
    for (unsigned int i = 0; i <= mHighestIndex; i += static_cast<unsigned int>(step))
    {
        const FluidParticle& p = mParticles[i];
        if (!isDrawable(p, fill.drawGroup))
            continue;
        if (first + written + 10 > capacity)
            break;
        const float densityWeight = clampUnit((p.mDensity - fill.drawFactorA) / densitySpan);
        Orvel::Color color = blendColor(fill.firstColor, fill.secondColor, densityWeight);
        color = blendColor(color, fill.thirdColor, clampUnit(p.mTint));
        float radius = 0.0f;
        if (fill.outline > 0.0f)
        {
            // Only the outline follows the bounce scale; the fill below keeps the plain size.
            radius = p.mBounceScale * p.mSize.x * 0.5f + fill.outline;
        }
        else
        {
            // The cast gives null both for a particle without a pool and for a pool that is not a
            // cloud, so neither is darkened.
            if (const auto* cloud = dynamic_cast<const Cloud*>(p.mPool))
            {
                const float fullness = cloud->percentageFull();
                // The last fifth of the fullness maps to a weight of 0 to 1: a cloud 0.9 full is
                // blended halfway.
                if (fullness >= 0.8f)
                    color = blendColor(color, fullTint, clampUnit((fullness - 0.8f) * 5.0f));
            }
            radius = p.mSize.x * 0.5f;
        }
        Orvel::Vector2 positions[8];
        for (int k = 0; k < 8; ++k)
            positions[k] = p.mPos + mTeardropOffsets[k] * radius;
        writeShape(vertices + first + written, positions, color);
        written += 10;
    }
    return written;
}

} // namespace Dadez
