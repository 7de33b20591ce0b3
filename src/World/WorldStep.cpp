// The world's frame: the input half (touches, cutting, the objects' per-frame work), one fixed
// physics step (particles, terrain collision twice, objects, rules) and the tail (deferred
// deletions, terrain remeshing); dirt cutting along the finger; the rules' queries.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Objects/InteractiveObject.h"
#include "Objects/Switch.h"
#include "Objects/WindGenerator.h"
#include "World/World.h"

namespace Dadez
{

// The frame calls this once, then update() for its fixed steps, then postUpdate() once. All three
// do nothing to the level until it is fully loaded.
void World::preUpdate(float dt)
{
    if (mLoadState != LS_Loaded)
        return;
    if (mTexturePurgePending)
        _purgeUnusedTextures();
    mDigLoop.update(dt);
    mRainLoop.update(dt);
    // Emptied before the touches are handled, which fill it anew. Otherwise a finger already
    // lifted would go on pulling cloud water.
    mCloudWaterMagnets.clear();
    if (mFluidSimulation)
        mFluidSimulation->updatePerFrame(dt);
    // Wiped before the touch handling, so that marks made later in the frame are kept.
    if (mVisBlockDirty)
        std::fill(mVisBlockDirty->mData, mVisBlockDirty->mData + mVisBlockDirty->mCount, 0);
    _advanceRainTimers(dt);
    _processTouchEvents(dt);
    for (const auto& object : mObjects)
        object->preUpdate(dt);
}

void World::update(float step)
{
    if (mLoadState != LS_Loaded)
        return;
    mStepTime += step;
    if (mBreezeCooldown > 0.0f)
        mBreezeCooldown -= step;
    _rearmToadstool(step);
    _updateAmbientEmitters(step);
    // Runs before the solver, so a cloud doomed by this step's contacts starts to lose particles
    // in the next step.
    _advanceReactionTimers(step);
    // These three calls belong together in this order: the tracker is cleared, the solver's
    // contacts feed it through the cloud callbacks, and its update then works on the result.
    mCloudTracker.reset();
    mFluidSimulation->update(step);
    mCloudTracker.update(step);
    _stepWind(step);
    _limitParticleMotion();
    // Pushing particles out of terrain can upset the constraints, and the constraints can push
    // particles back in, so the pair is run twice to settle both.
    for (int pass = 0; pass < 2; ++pass)
    {
        mFluidSimulation->applyParticleConstraints();
        _resolveParticleCollisions();
    }
    _resolveObjectCollisions();
    // Needs the clouds as the tracker left them in this step, so it must stay after
    // mCloudTracker.update().
    _removeAcidMarkedCloudParticles();
    _applyWindAfterObjectCollisions();
    _updateObjects(step);
    _updateFanLoops();
    _updateCloudsAndDrops(step);
    _updateEffects(step);
    mSplashTimer += step;
    // Last, so the rules judge the step's final state, after objects have been destroyed and acid
    // has done its work.
    mGameState->update(step);
}

void World::postUpdate(float dt)
{
    // Done before the load check, so the list is emptied even while a level is loading.
    mFailedObjects.clear();
    if (mLoadState != LS_Loaded)
        return;
    updateCloudGrid();
    // Comes before the puff sizes are dealt, so particles about to go do not count toward a
    // cloud's shares.
    deleteAllParticlesInDeleteList();
    // While a fan blows clouds out of its mouth their puffs keep the sizes they came with.
    if (!_anyFanSpawningClouds())
        redistributeCloudPoolSizes(false);
    _windFrameTail(dt);
    _postUpdateEffects(dt);
    // Once per frame and after all steps, so terrain cut several times in a frame is remeshed
    // once.
    createPolygonsForGrid(mMaterialGrid.get());
}

void World::_updateObjects(float step)
{
    // Collected first and erased afterwards, because erasing from mObjects inside the loop would
    // break the iteration.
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
        // Children outlive the parent, so their back pointers must be cleared before it is freed.
        for (WorldObject* child : gone->mChildren)
            child->mParent = nullptr;
        gone->mChildren.clear();
        for (auto& [id, owner] : mTouchOwners)
        {
            if (owner.object == gone)
                owner = TouchOwner();
        }
        if (mObjectWorld && gone->mObject)
            mObjectWorld->objectDestroyed(gone->mObject.get());
        // For an object that is not a switch the cast gives null, which matches no real switch.
        mSwitchAnims.erase(dynamic_cast<Switch*>(gone->mObject.get()));
        mGameState->objectDestroyed(gone);
        for (const auto& other : mObjects)
        {
            if (other.get() != gone)
                other->notifyObjectDestroyed(gone);
        }
        for (auto* list : {&mSpouts, &mSwitches, &mPortals, &mStarSeeds})
            list->erase(std::remove(list->begin(), list->end(), gone), list->end());
        // Frees the object, since mObjects owns it. Everything above that uses the pointer or
        // drops references to it has to come first.
        mObjects.erase(std::remove_if(mObjects.begin(), mObjects.end(),
                                      [&](const std::unique_ptr<WorldObject>& o) { return o.get() == gone; }),
                       mObjects.end());
    }
}

bool World::_anyFanSpawningClouds() const
{
    for (const auto& object : mObjects)
    {
        const auto* fan = dynamic_cast<const WindGenerator*>(object->mObject.get());
        if (fan != nullptr && fan->getIsSpawningCloudsAtFan())
            return true;
    }
    return false;
}

void World::_updateFanLoops()
{
    // The fan and vacuum loops follow the fastest audible fan and vacuum of the level.
    float loudestFan = -1.0f;
    float loudestVacuum = -1.0f;
    for (const auto& object : mObjects)
    {
        const auto* fan = dynamic_cast<const WindGenerator*>(object->mObject.get());
        if (fan == nullptr)
            continue;
        // One finished breeze goes per step; the fans after it are not heard this step.
        if (_removeOneFinishedBreeze(object.get()))
            break;
        if (fan->isBreeze() || object->mDestroyed || !fan->shouldCreateNoise())
            continue;
        // A vacuum is heard whether legacy or not; among the other fans, legacy ones are left out.
        if (fan->isVacuum())
            loudestVacuum = std::max(loudestVacuum, fan->getWindSpeed());
        else if (!fan->isLegacy())
            loudestFan = std::max(loudestFan, fan->getWindSpeed());
    }
    _updateFanAndVacuumLoopSound(loudestFan, loudestVacuum);
}

// The finger's cut: dirt only, with crumbs and digging sound, and a touch radius of its own on
// bonus levels.
std::vector<int> World::_clearMaterialInCapsule(IndexGrid<MaterialInfo>* grid, const Orvel::Vector2& a,
                                                const Orvel::Vector2& b)
{
    const float radius = mIsBonusLevel ? WorldDefs::TOUCH_RADIUS_BONUS : WorldDefs::TOUCH_RADIUS;
    return _clearMaterialInCapsule(grid, a, b, radius, {WorldDefs::MT_Dirt}, false, true);
}

// Clears the cells of the given materials whose centres lie closer than radius to the segment from
// a to b. The result names each cleared material once, in the order met, and is empty when nothing
// was cut.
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
    // The radius in whole cells, rounded up: a radius of 5 on square cells of 2 units gives 3. The
    // box around both ends grows by this much and is then clamped to the grid, so the loops stay
    // in range.
    const int k = int(std::ceil(radius / std::max(mGrid->mAbsCellWidth, mGrid->mAbsCellHeight)));
    const int c0 = std::max(0, std::min(ca.column, cb.column) - k);
    const int c1 = std::min(grid->mWidth - 1, std::max(ca.column, cb.column) + k);
    const int r0 = std::max(0, std::min(ca.row, cb.row) - k);
    const int r1 = std::min(grid->mHeight - 1, std::max(ca.row, cb.row) + k);
    const Orvel::Vector2 d = b - a;
    const float length = d.length();
    // A tap has a and b together, and dividing by that length would fail. t then stays at about 0
    // and the capsule becomes a circle around a.
    const Orvel::Vector2 u = length > 1e-8f ? d / length : d;
    const float r2 = radius * radius;
    // Fast strokes throw more crumbs: one cell in 10 at most 10 units a step, up to one in 5.
    const float lengthSquared = length * length;
    // The chance is one in this number, so a smaller number means more crumbs. A squared length of
    // 200 gives 10 - 5 * 0.5 = 7.5, cut to 7; from 300 on it stays at 5.
    const int crumbChance
        = lengthSquared <= 100.0f ? 10 : int(10.0f - 5.0f * std::min(1.0f, (lengthSquared - 100.0f) * 0.005f));
    bool cutAny = false;
    for (int column = c0; column <= c1; ++column)
    {
        for (int row = r0; row <= r1; ++row)
        {
            const GridCell cell(column, row);
            const Orvel::Vector2 centre = mGrid->getCellPos(cell);
            // Finds the nearest point of the segment by projecting the centre onto it and clamping
            // to its ends. For a = (0, 0), b = (10, 0) and a centre at (12, 1), t is cut from 12
            // to 10 and the squared distance is 5.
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
            if (material == WorldDefs::MT_Rock && effects && std::rand() % 14 == 0)
                _throwRockChip(centre, a);
            if (material == WorldDefs::MT_Dirt)
            {
                if (effects && std::rand() % crumbChance == 0)
                    _throwDirtCrumb(centre);
                mDigParticleCells.erase(cell);
            }
            // The material was read beforehand, since the effects and the return value still need
            // it after the cell is emptied.
            _clearCell(grid, cell);
            cutAny = true;
        }
    }
    if (effects && cutAny)
    {
        ++mCutEffects;
        // A tap plays one short sound, while a stroke starts or resumes the digging loop and lets
        // it run from call to call.
        if (a == b)
            _playSound(0);
        else if (mDigLoop.isStopped())
            mDigLoop.play(1.0f);
        else if (mDigLoop.isPaused())
            mDigLoop.resume();
    }
    else if (effects && mDigLoop.isPlaying())
    {
        mDigLoop.pause();
    }
    // Covers the whole searched box, not just the cells cut, and is checked even if nothing was
    // cut. It only narrows down the collectibles; the check itself decides.
    const Orvel::AABB cutBox(mGrid->getCellPos(GridCell(c0, r1)), mGrid->getCellPos(GridCell(c1, r0)));
    for (const auto& object : mObjects)
    {
        if (object->mObject && object->mObject->getInteractiveType() == IT_Collectible
            && object->mObject->getBounds().intersects(cutBox))
            _collectibleIsRevealedCheck(object.get());
    }
    return cleared;
}

bool World::hasSpoutFluidType(int fluid) const
{
    // The range test guards the array index. A fluid marked here counts without any spout being
    // looked at.
    if (fluid >= 0 && fluid < WorldDefs::FT_Count && mInfiniteSpoutFluids[fluid])
        return true;
    for (const auto& object : mObjects)
    {
        if (object->mKind != OK_Spout || object->mMouthBlocked || object->mFluidQueue.empty())
            continue;
        // Only the front of the queue counts; a fluid waiting further back is not reported until
        // it gets there.
        if (object->mFluidQueue.front() == fluid)
            return true;
    }
    return false;
}

// Answers whether the level can still yield a fluid, trying in turn touch spouts, other spouts,
// rain, water turned to acid, and generators.
bool World::canProduce(int fluid) const
{
    if (fluid < 0 || fluid >= WorldDefs::FT_Count)
        return false;
    if (mTouchSpoutFluids[fluid] || hasSpoutFluidType(fluid))
        return true;
    // Rain: a cloud that holds water can still give it.
    bool cloudWater = false;
    for (int slot = 0; slot <= mCloudTracker.mLastCloudIndex && slot < mCloudTracker.slotCount(); ++slot)
    {
        const Cloud& cloud = mCloudTracker.mClouds[size_t(slot)];
        cloudWater = cloudWater || (cloud.mActive && cloud.hasWater());
    }
    if (fluid == WorldDefs::FT_Water && cloudWater)
        return true;
    if (fluid == WorldDefs::FT_AcidWater)
    {
        // Acid can also come from water meeting a toadstool, so both are needed: water in any
        // form, already present or still to come from a touch spout, and at least one toadstool.
        const bool water = cloudWater || liveParticleCount(WorldDefs::FT_Water) > 0
            || liveParticleCount(WorldDefs::FT_CloudWater) > 0 || mTouchSpoutFluids[WorldDefs::FT_Water];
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
    // A bonus level is won when the player has gathered every cloud into one.
    return mCloudTracker.mCloudCount == 1;
}

bool World::bonusFail() const
{
    if (mAcidTouchedCloud)
        return true;
    for (int slot = 0; slot <= mCloudTracker.mLastCloudIndex && slot < mCloudTracker.slotCount(); ++slot)
    {
        // One active cloud outside the level bounds is enough to fail, even if others are still in
        // view.
        if (mCloudTracker.mClouds[size_t(slot)].mActive && !mCloudTracker.cloudOnScreen(slot, mLevelBounds))
            return true;
    }
    return false;
}

Orvel::Vector2 World::getCloudPos() const
{
    // A last index below zero means there are no clouds, and the zero vector stands in for a
    // position. Otherwise the cloud in slot 0 is the one reported.
    return mCloudTracker.mLastCloudIndex < 0 ? Orvel::Vector2::Zero : mCloudTracker.getCloudPos(0);
}

int World::getBonusNumStarSuccesses(int seconds, int requirement)
{
    const float s = float(seconds);
    const float r = float(requirement);
    if (s <= r * WorldDefs::BONUS_3_STAR_MULTIPLIER)
        return 3;
    // Rounded down to whole seconds: a limit of 37.5 becomes 37, so 37 seconds still earns two
    // stars and 38 goes on to the one-star test.
    const float twoStarLimit = std::floor(r * WorldDefs::BONUS_2_STAR_MULTIPLIER);
    if (s > r && s <= twoStarLimit)
        return 2;
    if (s > twoStarLimit && s <= r * WorldDefs::BONUS_1_STAR_MULTIPLIER)
        return 1;
    return 0;
}

} // namespace Dadez
