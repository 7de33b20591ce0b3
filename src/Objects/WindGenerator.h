#pragma once

// A fan: blows wind particles into the level's wind simulation from points along its generator
// line. As a vacuum it pulls wind towards itself instead (a path-finding particle flies out and
// writes inward wind along its way; the paths are drawn as four scrolling bands), bakes its cloud
// attraction field into the wind grid, swallows cloud and cloud water and hands them to its
// connected fan, which blows them out again. Acid breaks a fan and its partner. Short-lived
// breezes are fans too.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Fluids/WindParticle.h"
#include "Objects/InteractiveObject.h"
#include "Grid/Grid.h"

namespace Orvel
{
class Texture;
}

namespace Dadez
{

class FluidParticle;
class RibbonSprite;
class WindSimulation;

// Path-finding iterations a vacuum may run per update (20 on slow devices).
inline int MAX_FRAMES_TO_SIMULATE_PER_FRAME = 100;

// Handed to a generator's state-change callback; lives only for the call.
struct WindGeneratorStateChangeParameters
{
    class WindGenerator* generator = nullptr;
    int state = 0; // WindGenerator::State: 3 once acid has broken it
};

class WindGenerator : public InteractiveObject
{
public:
    static constexpr const char* VACUUM_BAND_SPRITE_FILE = "/Dadez/Sprites/vacuum_band.sprite";
    static constexpr const char* BAND_TEXTURE = "/Dadez/Textures/pattern_reverse_wind_zone.webp";
    static constexpr int NUM_VACUUM_PATHS = 4;
    static constexpr float PATH_STEP = 1.0f / 30.0f;
    // Captured particles wait here, out of play.
    static constexpr float PARKING_SPOT = 1000.0f;
    // Sound groups: a fan and a vacuum broken by acid.
    static constexpr int SOUND_FAN_BROKEN = 251;
    static constexpr int SOUND_VACUUM_BROKEN = 261;

    enum State : int
    {
        WS_Running = 1,
        WS_Broken = 3,
    };
    enum BreezeState : int
    {
        BS_Alive = 1,
        BS_Expired = 2,
    };

    WindGenerator(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);
    ~WindGenerator() override;

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    // Once per frame from the world; nothing to do.
    void postUpdate(float dt);
    void drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;
    void notifyObjectDestroyed(InteractiveObject* other) override;

    // Breaks the fan and its partner.
    void destroy();
    bool shouldCreateNoise() const;
    bool getIsSpawningCloudsAtFan() const { return mSpawningCloudsAtFan; }
    bool isVacuum() const { return mIsVacuum; }
    bool isBroken() const { return mState == WS_Broken; }
    bool isBreeze() const { return mBreezeOn; }
    bool isLegacy() const { return mLegacy; }
    float getWindSpeed() const { return mWindSpeed; }
    // Links a vacuum to the fan that blows out its catch.
    static void connect(WindGenerator& vacuum, WindGenerator& fan);
    // The vacuum's attraction-field object (owned by the world).
    void setAttractionFieldObject(InteractiveObject* field);
    // The finished path of a band (world points), as the band draws it.
    const std::vector<Orvel::Vector2>& getBandPoints(int index) const { return mBandPoints[size_t(index)]; }

    int mState = WS_Running;
    Orvel::Vector2 mGenLineStart;
    Orvel::Vector2 mGenLineEnd;
    float mGenLineLength = 7.0f;
    int mNumStepsOnGenLine = 4;
    float mGenLineSpacing = 7.0f / 3.0f;
    int mGenLineStep = 0;
    float mEmissionRate = 6.0f;
    float mEmissionTimer = 0.0f;
    float mWindSpeed = 0.2f;
    float mVacuumFactor = 5.0f;
    float mWindDistance = 80.0f;
    float mBreezeTimer = 0.0f;
    int mBreezeState = BS_Alive;
    bool mBreezeOn = false;
    bool mIsVacuum = false;
    WindGenerator* mConnectedVacuum = nullptr;
    WindGenerator* mConnectedFan = nullptr;
    int mVacuumPathIndex = 0;
    std::array<std::vector<Orvel::Vector2>, NUM_VACUUM_PATHS> mVacuumPaths;
    std::array<std::vector<Orvel::Vector2>, NUM_VACUUM_PATHS> mBandPoints;
    std::vector<std::unique_ptr<RibbonSprite>> mVacuumBands;
    std::vector<FluidParticle*> mCapturedClouds;
    std::vector<FluidParticle*> mRecentCaptures;
    std::vector<FluidParticle*> mCapturedCloudWater;
    int mMouthIndex = 0;
    float mReleaseTimer = 0.0f;
    float mHoldTimer = 0.0f;
    bool mReleasing = false;
    bool mSpawningCloudsAtFan = false;
    Orvel::SharedPtr<Orvel::Texture> mBandTexture;
    Orvel::Vector2 mFieldPosition;
    float mFieldAngle = 0.0f;
    bool mFieldBuilt = false;
    InteractiveObject* mAttractionFieldObject = nullptr;
    // Told when the generator breaks (WindGeneratorStateChangeParameters).
    Orvel::SharedPtr<Orvel::Callback> mStateChangeCallback;
    std::map<GridCell, Orvel::Vector2> mAttractionField;
    bool mLegacy = false;
    bool mJustBroken = false;
    // Time left before the particles caught recently leave vacuum transit (negative: none pending).
    float mCaptureDelay = -1.0f;
    bool mSimulating = false;
    float mPathPointTimer = 0.0f;
    WindParticle mPathParticle;
    int mPathStepsTotal = 0;
    int mPathSteps = 0;
    Orvel::VerletIntegrator mPathIntegrator;

private:
    WindSimulation* _wind() const;
    // The emission point k of the generator line (its middle when the line has no steps).
    Orvel::Vector2 _emissionPoint(int k) const;
    int _pickLineStep(int k) const;
    void _keepAttractionField(WindSimulation& wind);
    void _updateCaptures(float dt);
    void _releaseCaptures();
    void _emit(WindSimulation& wind, const Orvel::Vector2& d, float dt);
    void _simulateWindEndPosition(WindSimulation& wind, const Orvel::Vector2& d);
    void _finishPath();
    void _spawnCloudParticleFromFan(float dt, const Orvel::Vector2& d);
    void _capture(FluidParticle& particle, bool cloud);
    void _makeBands();
    void _drawBands(Orvel::SpriteBatch* batch);
};

} // namespace Dadez
