// The least of an interactive object that the level world drives while the object classes are
// built beside it: kind, name, definition path, property list, placement with a scene parent,
// a bounding box, the destroyed flag and the per-frame and per-step hooks. `init` reads the
// definition file through the file manager and reports {result, object} to its callback once.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Dadez
{

class World;
class WorldObject;

// Handed by address to the loaded callback of `WorldObject::init`.
struct ObjectLoadedData
{
    int result = 0; // 1 = the definition loaded
    WorldObject* object = nullptr;
};

class WorldObject
{
public:
    WorldObject(int kind, const Orvel::Vector2& position, float angleRadians, const Orvel::Vector2& cellSize);
    virtual ~WorldObject();

    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    // Reads the definition file; invokes `loaded` exactly once with {1, this} when it was read and
    // {0, this} otherwise (also for a path outside the content tree).
    virtual void init(const std::string& definitionPath, const Orvel::PropertyList& properties,
                      const Orvel::SharedPtr<Orvel::Callback>& loaded);

    virtual void preUpdate(float dt) { (void)dt; }
    virtual void update(float step) { (void)step; }
    virtual void notifyObjectDestroyed(WorldObject* object) { (void)object; }
    // True when the point lies in the object's shape (its bounding box here).
    virtual bool contains(const Orvel::Vector2& point) const { return mBoundingBox.contains(point); }

    // The parent named by the "Parent" property, empty when none.
    std::string getParentName() const;

    // Scene links: the child keeps its place in the world.
    void attachChild(WorldObject* child);
    void detachFromParent();

    int mKind;
    std::string mName;
    std::string mDefinitionPath;
    Orvel::PropertyList mProperties;
    World* mWorld = nullptr;
    Orvel::Vector2 mPosition;
    float mAngle;
    Orvel::Vector2 mScale{1.0f, 1.0f};
    Orvel::Vector2 mCellSize;
    Orvel::AABB mBoundingBox;
    WorldObject* mParent = nullptr;
    std::vector<WorldObject*> mChildren;
    bool mDestroyed = false;
    bool mLoaded = false;
    int mUpdateCount = 0;

    // What the world and the rules read of particular kinds: a portal's completion, accepted fluids
    // and overflow; a generator's state (1 broken) and its queue; a spout's queue, mouth and
    // touch and infinite fluids; a star's allowed fluid.
    bool mComplete = false;
    std::set<int> mAcceptableFluids;
    int mOverflow = 0;
    int mState = 0;
    std::vector<int> mFluidQueue;
    bool mMouthBlocked = false;
    int mTouchSpoutFluid = -1;
    int mInfiniteSpoutFluid = -1;
    int mAllowedFluid = 2;

protected:
    void _updateBoundingBox();
};

} // namespace Dadez
