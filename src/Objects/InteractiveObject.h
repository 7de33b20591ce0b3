#pragma once

// The base of every object a level places besides terrain and fluid: a scene node with a kind,
// collision polygons, sprites on three draw layers, properties from its definition file and the
// level, a light rigid-body state, dragging, a time queue of on/off periods, pumps, motor loop
// sounds, and the motors, paths and pins that switches drive.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "SceneGraph/Node.h"
#include "Utilities/Callback.h"

#include "Objects/ObjectWorld.h"

struct _xmlDoc;
struct _xmlNode;

namespace Orvel
{
class Sprite;
class SpriteBatch;
class SoundEffectInstance;
} // namespace Orvel

namespace Dadez
{

class Switch;

// Object kinds.
enum InteractiveType : int
{
    IT_Base = 0,
    IT_Collectible = 1,
    IT_Door = 2,
    IT_Generator = 3,
    IT_Portal = 4,
    IT_Spout = 5,
    IT_Star = 6,
    IT_Switch = 7,
    IT_Pipe = 8,
    IT_WindGenerator = 9,
    IT_WindDecayZone = 10,
    IT_Toadstool = 11,
    IT_Plant = 12,
    IT_Count = 13
};

// Result codes of an object's load.
enum ObjectLoadResult : int
{
    OLR_Loaded = 1,
    OLR_NotFound = 3,
    OLR_BadFile = 4
};

// Handed to the loaded callback of `init`; lives only for the call.
struct ObjectLoadedParameters
{
    int result = OLR_Loaded;
    class InteractiveObject* object = nullptr;
};

// Handed to the callback of `getDefaultProperties`; lives only for the call.
struct DefaultPropertiesParameters
{
    std::string fileName;
    Orvel::PropertyList properties;
};

class InteractiveObject : public Orvel::Node
{
public:
    enum DrawLayer : int
    {
        DL_Default = 0,
        DL_Mid = 1,
        DL_Front = 2
    };

    struct SpriteInfo
    {
        std::unique_ptr<Orvel::Sprite> sprite;
        bool loaded = false;
        DrawLayer layer = DL_Default;
    };

    // A node put between the object and one of its sprites, scaled to make the sprite pulse.
    struct PumpInfo
    {
        std::unique_ptr<Orvel::Node> node;
    };

    struct TimerSetting
    {
        bool on = false;
        float duration = 0.0f;
    };

    typedef std::vector<Orvel::Vector2> Polygon;

    // The angle is in radians.
    InteractiveObject(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale, bool on,
                      bool interactive);
    ~InteractiveObject() override;

    InteractiveObject(const InteractiveObject&) = delete;
    InteractiveObject& operator=(const InteractiveObject&) = delete;

    // "IT_Base" .. "IT_Plant"; "IT_unknown" for any other value.
    static const char* getInteractiveTypeName(int type);

    // ---- set-up (definition file and properties) ----
    // Reads the definition file; the level's properties are applied over its defaults. `loaded`
    // receives an ObjectLoadedParameters (1 loaded, 3 not found, 4 bad file) once loading ends.
    void init(const std::string& file, const Orvel::PropertyList& overrides,
              const Orvel::SharedPtr<Orvel::Callback>& loaded);
    // Reads only the "DefaultProperties" of a definition file; the callback receives a
    // DefaultPropertiesParameters.
    static void getDefaultProperties(const std::string& file, const Orvel::SharedPtr<Orvel::Callback>& callback);

    // The fluid types of a text of blank-separated fluid names (DadezConstants::stringToFluidType).
    static std::set<int> readFluidTypes(const std::string& text);

    // ---- virtual operations ----
    virtual void setProperties(const Orvel::PropertyList& properties);
    virtual void preUpdate(float dt);
    virtual void update(float dt);
    virtual void drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth);
    virtual void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth);
    virtual void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed);
    virtual void objectHasCollided(int shape, InteractiveObject* other);
    virtual bool handleTouchDown(const Orvel::Vector2& worldPoint);
    virtual void handleTouchMoved(const Orvel::Vector2& worldPoint, const Orvel::Vector2& previous);
    virtual bool handleTouchUp(const Orvel::Vector2& worldPoint);
    virtual bool handleLostTouch();
    virtual float getTouchRadiusSlop() const;
    virtual void stopSounds();
    virtual bool shouldOccludeVacuums() const;
    virtual void notifyObjectDestroyed(InteractiveObject* other);

    // ---- sprites ----
    void addSprite(Orvel::Sprite* sprite, const Orvel::Vector2& offset, float angle, const Orvel::Vector2& scale,
                   bool foreground, DrawLayer layer);
    void removeAllSprites();
    Orvel::Vector2 getSpriteWorldSizeAt(int index) const;
    bool getGearPosition(Orvel::Vector2& out) const;
    // The foreground or background sprite at an index, or null.
    Orvel::Sprite* getForegroundSprite(int index) const;
    Orvel::Sprite* getBackgroundSprite(int index) const;
    size_t getForegroundSpriteCount() const { return mForegroundSprites.size(); }
    size_t getBackgroundSpriteCount() const { return mBackgroundSprites.size(); }
    const std::vector<SpriteInfo>& getForegroundSprites() const { return mForegroundSprites; }
    const std::vector<SpriteInfo>& getBackgroundSprites() const { return mBackgroundSprites; }

    // ---- time queue ----
    void addTimeQueueEntry(bool on, float duration);

    // ---- shapes and fluid contact ----
    void addShape(const Polygon& polygon);
    void updateShapes();
    bool contains(const Orvel::Vector2& point, int& shape) const;
    bool shapeContains(const Orvel::Vector2& point, int shape) const;
    float getClosestPointOnEdge(const Orvel::Vector2& point, const Polygon& polygon, size_t index,
                                Orvel::Vector2& closest, Orvel::Vector2& perpendicular, float& t) const;
    float getClosestPointOnShape(const Orvel::Vector2& point, int shape, Orvel::Vector2& closest,
                                 Orvel::Vector2& perpendicular) const;
    float getClosestPoint(const Orvel::Vector2& point, Orvel::Vector2& closest, Orvel::Vector2& perpendicular) const;
    static void transformVertices(const Polygon& local, const Orvel::Vector2& position, float angle,
                                  const Orvel::Vector2& scale, Polygon& out);
    const std::vector<Polygon>& getShapes() const { return mShapes; }
    const std::vector<Polygon>& getGlobalShapes() const { return mGlobalShapes; }
    const Orvel::AABB& getBounds() const { return mBounds; }

    // ---- motors, paths and pins ----
    void setMotorOn(bool on);
    void breakGateSprites();
    static int strToMoveEase(const std::string& text);
    bool getMotorPath(std::vector<Orvel::Vector2>& out, bool& closed) const;

    // ---- debug drawing ----
    void debugDrawShapes(Orvel::SpriteBatch* batch, const Orvel::Color& colour, float lineWidth) const;
    void debugDrawShape(int index, Orvel::SpriteBatch* batch, const Orvel::Color& colour, float lineWidth,
                        const Orvel::Vector2& offset) const;
    void debugDrawConstraints(Orvel::SpriteBatch* batch, float lineWidth) const;
    void debugDrawAABB(Orvel::SpriteBatch* batch, const Orvel::Color& colour, float lineWidth) const;

    // ---- accessors ----
    int getInteractiveType() const { return mInteractiveType; }
    bool isOn() const { return mOn; }
    void setOn(bool on) { mOn = on; }
    bool isInteractive() const { return mInteractive; }
    bool shouldDestroy() const { return mShouldDestroy; }
    bool fluidsCollide() const { return mFluidsCollide; }
    bool isLoading() const { return mLoadCounter > 0; }
    const std::string& getFileName() const { return mFileName; }
    const std::string& getParentName() const { return mParentName; }
    const Orvel::PropertyList& getProperties() const { return mProperties; }
    void setWorld(ObjectWorld* world) { mWorld = world; }
    ObjectWorld* getWorld() const { return mWorld; }
    bool isMotorOn() const { return mMotorOn; }
    bool clearsMaterialGrid() const { return mClearMaterialGrid; }

    // ---- parent objects (ObjectParenting.cpp) ----
    // Attaches this object under another so that it follows it, keeping its place, angle and size
    // on screen; false (and nothing changes) when the parent is null, this object, or attached
    // under this object somewhere below.
    bool attachToParentObject(InteractiveObject* parent);
    // Makes this object a top-level object again, keeping its place, angle and size on screen.
    void detachFromParentObject();
    // The object this one is attached under, or null.
    InteractiveObject* getParentObject() const;
    // Every object attached directly under this one becomes a top-level object, keeping its place.
    void detachChildObjects();

    // ---- fields (read and written by the level world, the editor and the object kinds) ----
    std::string mFileName;
    std::string mParentName;
    ObjectWorld* mWorld = nullptr;
    Orvel::PropertyList mProperties;
    int mInteractiveType = IT_Base;
    bool mShouldDestroy = false;
    std::vector<Polygon> mShapes;
    std::vector<Polygon> mGlobalShapes;
    bool mInteractive = false;
    bool mOn = true;
    bool mDraggable = false;
    Orvel::Vector2 mDragOffset;
    Orvel::Vector2 mDragTarget;
    bool mDragging = false;
    bool mDragMoved = false;
    bool mSwitchBroken = false;
    bool mBrokenRun = false;
    bool mBrokenTurnAdjusted = false;
    bool mActivatedBySwitch = false;
    Orvel::Vector2 mVelocity;
    float mAngularVelocity = 0.0f;
    Orvel::Vector2 mLastPosition;
    float mLastAngle = 0.0f;
    Orvel::Vector2 mImpactPosition;
    float mGravityScale = 0.0f;
    Orvel::Vector2 mGravityDirection{0.0f, -1.0f};
    Orvel::AABB mBounds;
    float mVelDamping = 0.99f;
    float mOmegaDamping = 0.99f;
    std::vector<SpriteInfo> mBackgroundSprites;
    std::vector<SpriteInfo> mForegroundSprites;
    bool mIgnoreInEditorObjectSelect = false;
    int mConstraintType = 0;
    int mMotorOnCount = 0;
    bool mMotorOn = false;
    bool mMotorPingPong = false;
    bool mMotorBreakable = true;
    int mMotorIndex = -1;
    std::vector<float> mMotorMoveSpeeds;
    std::vector<float> mMotorWaitTimes;
    std::vector<float> mMotorTurnSpeeds;
    std::vector<float> mMotorWaitTurns;
    bool mMotorWaiting = false;
    bool mMotorStartWaitDone = false;
    float mMotorLastEndAngle = 0.0f;
    float mMotorProgress = 0.0f;
    float mMotorRate = 1.0f;
    float mBrokenSpeedMultiplier;
    Orvel::Vector2 mSegmentStart;
    Orvel::Vector2 mSegmentEnd;
    float mSegmentStartAngle = 0.0f;
    float mSegmentEndAngle = 0.0f;
    int mMotorDirection = 1;
    int mGearIndex = -1;
    std::vector<Orvel::Vector2> mPath;
    bool mPathIsClosed = false;
    bool mPulse = true;
    Orvel::Vector2 mPinPosition;
    Orvel::Vector2 mPinOffset;
    float mPinStartAngle = 0.0f;
    float mPinAngle = 0.0f;
    float mPinMinAngle;
    float mPinMaxAngle;
    float mMaxDragVelocity;
    int mVacuumShapeIndex = -1;
    float mVacuumMinAngle = -45.0f;
    float mVacuumMaxAngle = 45.0f;
    float mVacuumMaxD = 8.0f;
    float mVacuumForce = 20.0f;
    float mVacuumMaxForce = 50.0f;
    float mVacuumBaseAngle = 0.0f;
    bool mVacuumOn = false;
    bool mVacuumBlows = false;
    Orvel::Vector2 mVacuumCenterOffsetA;
    Orvel::Vector2 mVacuumCenterOffsetB;
    float mVacuumFriction = 0.005f;
    float mVacuumRaycastOffset = 0.0f;
    std::vector<PumpInfo> mPumps;
    std::vector<PumpInfo> mBackgroundPumps;
    float mPumpTime = 0.0f;
    std::vector<TimerSetting> mTimeQueue;
    int mTimeQueueIndex = 0;
    float mTimeQueueTime = 0.0f;
    int mLoadCounter = 0;
    Orvel::SharedPtr<Orvel::Callback> mLoadedCallback;
    float mDegreesPerSecond = 0.0f;
    float mRotationDirection = 1.0f;
    float mStartAngle = 0.0f;
    float mMaxRelativeAngle = 0.0f;
    bool mPathGoesRight = false;
    int mSwitchBehavior = 0;
    bool mClearMaterialGrid = false;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mMotorSound;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mBrokenMotorSound;
    bool mMute = false;
    bool mFluidsCollide = true;
    bool mWindCollision = false;
    std::set<int> mTouchSprites;
    Switch* mSwitch = nullptr;

protected:
    // Called with the parsed definition file before the level's properties are applied.
    virtual void _initFromXML(_xmlDoc* document, _xmlNode* root);
    // Called once when the file and all sprites have loaded.
    virtual void _initFinished();
    // Called for each sprite after it loaded and was sized.
    virtual void _spriteHasLoaded(Orvel::Sprite* sprite);
    // Asked once every sprite has loaded, before the set-up: false refuses the definition (the load
    // then reports a bad file). Kinds that read particular sprites or properties check them here.
    virtual bool _canFinishSetUp() const { return true; }
    // Recomputes the world shapes and bounds when the transform is stale or `force` is set.
    virtual void _updateGlobalShape(bool force, bool keepWorldVertices);

    // The default collision response: onto the shape's edge, velocity reflected and damped.
    void _handleCollision(ObjectParticle& particle, int shape);
    void _buildVaccuum();

    // Motors, paths and pins.
    void _updateMotor(float dt);
    void _applyConstraints();
    void _inferMotorPosition();
    void _goNextMotorCommand();
    void _applyCommand(int index, bool wait);

    // The sprite at an index of the foreground list plays an animation unless it already plays it.
    void _playForegroundAnimationIfNew(int index, const std::string& name);
    void _playSound(int group) const;
    // The world transform changed since the world shapes were last computed.
    bool _transformIsStale() const;

private:
    void _initFileLoaded(void* parameters);
    void _spriteLoaded(void* parameters);
    void _finishLoading();
    void _reportLoaded(int result);
    static void _gotDefaultProperties(void* parameters);
    void _gotSE(void* parameters);

    void _readShapes(_xmlNode* element);
    bool _readSprites(_xmlNode* element);
    void _applyPinProperties(const Orvel::PropertyList& properties);
    void _applyPathProperties(const Orvel::PropertyList& properties);
    void _resetMotorLists(const Orvel::PropertyList& properties);
    void _applyVacuumProperties(const Orvel::PropertyList& properties);
    void _applyPumpProperties(const Orvel::PropertyList& properties);
    void _updateLoopSounds();
    void _updateDrag(float dt);
    void _advanceTimeQueue(float dt);
    void _drawSpriteList(std::vector<SpriteInfo>& list, Orvel::SpriteBatch* batch, DrawLayer layer);
    void _drawDebug(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth);
    int _lastSegmentIndex() const;
    // Reverses the path motor at the broken speed: moves and turns faster, waits shorter.
    void _turnAround();

    bool mLoadFailed = false;
    bool mVacuumBuilt = false;
    // The world transform the world shapes were last computed with.
    bool mShapeTransformKnown = false;
    Orvel::Vector2 mShapePosition;
    float mShapeAngle = 0.0f;
    Orvel::Vector2 mShapeScale;
};

} // namespace Dadez
