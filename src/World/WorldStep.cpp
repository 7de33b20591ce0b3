// The world's frame: the input half (touches, cutting, the objects' per-frame work), one fixed
// physics step (particles, terrain collision twice, objects, rules) and the tail (deferred
// deletions, terrain remeshing); dirt cutting along the finger; the rules' queries.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Objects/InteractiveObject.h"
#include "World/World.h"

namespace Dadez
{

void World::preUpdate(float dt)
{
    if (mLoadState != LS_Loaded)
        return;
    if (mFluidSimulation)
        mFluidSimulation->updatePerFrame(dt);
    if (mVisBlockDirty)
        std::fill(mVisBlockDirty->mData, mVisBlockDirty->mData + mVisBlockDirty->mCount, 0);
    _processTouchEvents();
    for (const auto& object : mObjects)
        object->preUpdate(dt);
}

void World::update(float step)
{
    if (mLoadState != LS_Loaded)
        return;
    mStepTime += step;
    mCloudTracker.reset();
    mFluidSimulation->update(step);
    mCloudTracker.update(step);
    _limitParticleMotion();
    for (int pass = 0; pass < 2; ++pass)
    {
        mFluidSimulation->applyParticleConstraints();
        _resolveParticleCollisions();
    }
    _resolveObjectCollisions();
    _updateObjects(step);
    _updateEffects(step);
    mSplashTimer += step;
    mGameState->update(step);
}

void World::postUpdate(float dt)
{
    mFailedObjects.clear();
    if (mLoadState != LS_Loaded)
        return;
    updateCloudGrid();
    _postUpdateEffects(dt);
    // Removing a particle drops it from the list through the solver's hook: take the list first.
    const std::vector<FluidParticle*> doomed = std::move(mDeleteList);
    mDeleteList.clear();
    for (FluidParticle* p : doomed)
        mFluidSimulation->removeParticle(*p);
    createPolygonsForGrid(mMaterialGrid.get());
}

void World::_resolveObjectCollisions()
{
    if (!mFluidSimulation || !mObjectFluids)
        return;
    std::vector<FluidParticle*> consumedParticles;
    for (const auto& record : mObjects)
    {
        InteractiveObject* object = record->mObject.get();
        if (object == nullptr || record->mDestroyed || !object->fluidsCollide() || object->getShapes().empty())
            continue;
        _forEachLiveParticle(
            [&](FluidParticle& p, int)
            {
                int shape = -1;
                if (p.mConsumed || !object->contains(p.mPos, shape))
                    return;
                mObjectFluids->setTouchingParticle(&p);
                ObjectParticle view = objectParticleOf(p);
                bool consumed = false;
                object->particleHasCollided(*mObjectFluids, view, shape, consumed);
                if (consumed && p.mAlive)
                {
                    p.mConsumed = true;
                    consumedParticles.push_back(&p);
                }
            });
    }
    mObjectFluids->setTouchingParticle(nullptr);
    for (FluidParticle* p : consumedParticles)
    {
        p->mConsumed = false;
        if (p->mAlive)
            mFluidSimulation->removeParticle(*p);
    }
}

void World::_updateObjects(float step)
{
    std::vector<WorldObject*> destroyed;
    for (const auto& object : mObjects)
    {
        const bool before = object->mDestroyed;
        object->update(step);
        ++object->mUpdateCount;
        if (object->mDestroyed && !before)
            destroyed.push_back(object.get());
    }
    for (auto it = destroyed.rbegin(); it != destroyed.rend(); ++it)
    {
        WorldObject* gone = *it;
        gone->detachFromParent();
        for (WorldObject* child : gone->mChildren)
            child->mParent = nullptr;
        gone->mChildren.clear();
        for (auto& [id, owner] : mTouchOwners)
        {
            if (owner == gone)
                owner = nullptr;
        }
        for (const auto& other : mObjects)
        {
            if (other.get() != gone)
                other->notifyObjectDestroyed(gone);
        }
        for (auto* list : {&mSpouts, &mSwitches, &mPortals, &mStarSeeds})
            list->erase(std::remove(list->begin(), list->end(), gone), list->end());
        mObjects.erase(std::remove_if(mObjects.begin(), mObjects.end(),
                                      [&](const std::unique_ptr<WorldObject>& o) { return o.get() == gone; }),
                       mObjects.end());
    }
}

void World::handleTouchDown(int touchId, const Orvel::Vector2& pos)
{
    if (mTouchesAllowed)
        mTouchEvents.push_back({0, touchId, pos, pos});
}

void World::handleTouchMoved(int touchId, const Orvel::Vector2& pos, const Orvel::Vector2& prevPos)
{
    if (mTouchesAllowed)
        mTouchEvents.push_back({1, touchId, pos, prevPos});
}

void World::handleTouchUp(int touchId, const Orvel::Vector2& pos)
{
    if (mTouchesAllowed)
        mTouchEvents.push_back({2, touchId, pos, pos});
}

void World::_processTouchEvents()
{
    for (const TouchEvent& event : mTouchEvents)
    {
        if (event.kind == 2)
        {
            if (mTouchOwners.erase(event.touchId) == 0)
                continue;
            if (mStrokeCut)
                ++mCutStrokeCount;
            mStrokeCut = false;
            if (mGameState)
                mGameState->_notifyTouch();
            continue;
        }
        if (event.kind == 1 && mTouchOwners.count(event.touchId) == 0)
            continue;
        mTouchOwners[event.touchId] = nullptr;
        const std::vector<int> cut
            = _clearMaterialInCapsule(mMaterialGrid.get(), event.previousPosition, event.position);
        if (!cut.empty())
        {
            mStrokeCut = true;
            mPlayerInteracted = true;
            mDirtDrawn = true;
        }
    }
    mTouchEvents.clear();
}

std::vector<int> World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& a,
                                                const Orvel::Vector2& b)
{
    const float radius = mIsBonusLevel ? WorldDefs::TOUCH_RADIUS_BONUS : WorldDefs::TOUCH_RADIUS;
    return _clearMaterialInCapsule(grid, a, b, radius, {WorldDefs::MT_Dirt}, false, true);
}

std::vector<int> World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& a,
                                                const Orvel::Vector2& b, float radius,
                                                const std::vector<int>& materials, bool unused, bool effects)
{
    (void)unused;
    std::vector<int> cleared;
    if (grid == nullptr || !mGrid)
        return cleared;
    const GridCell ca = mGrid->getCellForPos(a);
    const GridCell cb = mGrid->getCellForPos(b);
    const int k = int(std::ceil(radius / std::max(mGrid->mAbsCellWidth, mGrid->mAbsCellHeight)));
    const int c0 = std::max(0, std::min(ca.column, cb.column) - k);
    const int c1 = std::min(grid->mWidth - 1, std::max(ca.column, cb.column) + k);
    const int r0 = std::max(0, std::min(ca.row, cb.row) - k);
    const int r1 = std::min(grid->mHeight - 1, std::max(ca.row, cb.row) + k);
    const Orvel::Vector2 d = b - a;
    const float length = d.length();
    const Orvel::Vector2 u = length > 1e-8f ? d / length : d;
    const float r2 = radius * radius;
    bool cutAny = false;
    for (int column = c0; column <= c1; ++column)
    {
        for (int row = r0; row <= r1; ++row)
        {
            const GridCell cell(column, row);
            const Orvel::Vector2 centre = mGrid->getCellPos(cell);
            const float t = std::clamp(u.dot(centre - a), 0.0f, length);
            if (!((centre - (a + u * t)).lengthSquared() < r2))
                continue;
            const int material = grid->at(cell).material;
            if (std::find(materials.begin(), materials.end(), material) == materials.end())
                continue;
            if (std::find(cleared.begin(), cleared.end(), material) == cleared.end())
                cleared.push_back(material);
            _flagCellForRedraw(cell);
            if (material == WorldDefs::MT_Ice)
                mIceSparkleCells.erase(cell);
            if (material == WorldDefs::MT_Dirt)
                mDigParticleCells.erase(cell);
            _clearCell(grid, cell);
            cutAny = true;
        }
    }
    if (effects && cutAny)
        ++mCutEffects;
    return cleared;
}

bool World::hasSpoutFluidType(int fluid) const
{
    if (fluid >= 0 && fluid < WorldDefs::FT_Count && mInfiniteSpoutFluids[fluid])
        return true;
    for (const auto& object : mObjects)
    {
        if (object->mKind != OK_Spout || object->mMouthBlocked || object->mFluidQueue.empty())
            continue;
        if (object->mFluidQueue.front() == fluid)
            return true;
    }
    return false;
}

bool World::canProduce(int fluid) const
{
    if (fluid < 0 || fluid >= WorldDefs::FT_Count)
        return false;
    if (mTouchSpoutFluids[fluid] || hasSpoutFluidType(fluid))
        return true;
    if (fluid == WorldDefs::FT_AcidWater)
    {
        const bool water = liveParticleCount(WorldDefs::FT_Water) > 0 || liveParticleCount(WorldDefs::FT_CloudWater) > 0
            || mTouchSpoutFluids[WorldDefs::FT_Water];
        const bool toadstool
            = std::any_of(mObjects.begin(), mObjects.end(),
                          [](const std::unique_ptr<WorldObject>& o) { return o->mKind == OK_Toadstool; });
        if (water && toadstool)
            return true;
    }
    for (const auto& object : mObjects)
    {
        if (object->mKind == OK_Generator && !object->mFluidQueue.empty() && object->mFluidQueue.front() == fluid)
            return true;
    }
    return false;
}

bool World::bonusWon() const
{
    return false;
}

bool World::bonusFail() const
{
    return mAcidTouchedCloud;
}

int World::getBonusNumStarSuccesses(int seconds, int requirement)
{
    const float s = float(seconds);
    const float r = float(requirement);
    if (s <= r * WorldDefs::BONUS_3_STAR_MULTIPLIER)
        return 3;
    const float twoStarLimit = std::floor(r * WorldDefs::BONUS_2_STAR_MULTIPLIER);
    if (s > r && s <= twoStarLimit)
        return 2;
    if (s > twoStarLimit && s <= r * WorldDefs::BONUS_1_STAR_MULTIPLIER)
        return 1;
    return 0;
}

} // namespace Dadez
