// The level world's record of one level object: kind, name, definition path, property list,
// placement with a scene parent, a bounding box, the destroyed flag and the few states the rules
// read. It holds the interactive object of its kind (`mObject`, made by type name through the
// object registry), which loads its definition, steps, meets particles and is told of destroyed
// objects; the record mirrors the states the rules read after each step. A kind the registry does
// not know keeps only the record, whose `init` reads the definition file through the file manager.
// Either way `init` reports {result, object} to its callback once.
#pragma once

#include <memory>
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

class InteractiveObject;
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

    virtual void preUpdate(float dt);
    virtual void update(float step);
    virtual void notifyObjectDestroyed(WorldObject* object);
    // True when the point lies in the object's shapes (its bounding box without an object).
    virtual bool contains(const Orvel::Vector2& point) const;

    // Copies the states the rules read from the interactive object.
    void mirrorObjectState();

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

    // The interactive object of this kind, or null for a kind the registry does not know.
    std::unique_ptr<InteractiveObject> mObject;

protected:
    void _updateBoundingBox();

private:
    void _objectLoaded(void* data);
    void _readDefinitionOnly(const std::string& definitionPath);

    Orvel::SharedPtr<Orvel::Callback> mLoadedCallback;
};

} // namespace Dadez
