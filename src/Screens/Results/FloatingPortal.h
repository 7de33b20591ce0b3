// The circular window over the level during play, and the carrier of the level's results afterwards.
// Through it the player sees the portal scene that the results screen renders into a texture; around
// it the water meter fills with every accepted drop. When the level ends it plays a payoff (success
// or one of two failures); on success it grows into the full-screen results; when the next level or
// a replay starts it plays an intro and flies back over the new level's goal.
//
// Every move is a set of tweens whose targets and durations come from the pack's portal scene
// settings, run on the results screen's action timeline (tracks 1 and 2); the portal owns no
// timeline of its own.
#pragma once

#include <string>

#include "Math/Vector2.h"
#include "Screens/Results/WaterMeter.h"

namespace Orvel
{
class ActionConcurrent;
class ActionSequence;
class SpriteBatch;
} // namespace Orvel

namespace Dadez
{

class Screen_ResultsPortal;

class FloatingPortal
{
public:
    enum GameEndState
    {
        GES_SUCCESS = 0,
        GES_NO_LIQUID = 1,
        GES_WRONG_LIQUID = 2,
    };

    // The results screen may be null (a portal on its own draws and fills its meter, and moves
    // only through setPortalToWorld).
    explicit FloatingPortal(Screen_ResultsPortal* resultsScreen);
    FloatingPortal(const FloatingPortal&) = delete;
    FloatingPortal& operator=(const FloatingPortal&) = delete;

    void update(float dt);
    void draw(Orvel::SpriteBatch& batch);

    float getScale() const { return mScale; }
    // The disc centre in screen pixels, as of the last draw.
    Orvel::Vector2 getPosition() const { return mCentreInPixels; }
    float getAnimationScale() const { return mAnimationScale; }
    float getPayoffScale() const;

    void setPortalScreenPositions(const Orvel::Vector2& world, float worldScale, const Orvel::Vector2& payoff);
    void setPortalToWorld(bool force);
    void addFluidToMeter(bool good) { mWaterMeter.addDrop(good); }
    void gameEnded(GameEndState state) { transitionPortalToPayoff(state); }
    void resetWaterMeter() { mWaterMeter.reset(); }

    void transitionPortalToPayoff(GameEndState state);
    void transitionPortalToWorld();
    void transitionPortalToFullscreen();
    void transitionPortalToIntro(void* properties);
    void LOTWTransitionToResults(void* unused);
    void _onSendScoreSnapshotToResultsScreen(void* unused);

    // p with each coordinate m taken to margin when m <= margin, else to min(m, 1 - margin).
    static Orvel::Vector2 screenClampWorldPosition(Orvel::Vector2 p, float margin);

    // Read by tests and by the play screen.
    bool isPlacementPending() const { return mPlacementPending; }
    // True while the portal floats over the level in play: the results screen then shows nothing
    // of its own on screen, only the scene inside the disc.
    bool isOverWorld() const { return mOverWorld; }
    void setPlacementPending(bool pending) { mPlacementPending = pending; }
    // True when the disc covers the whole screen and shows the scene at its own size and place, so
    // what is drawn on the screen over it lines up with the scene in the disc. While the disc grows
    // (or shrinks) this is false.
    bool coversScreenAtSceneSize() const;
    Orvel::Vector2 getScreenFraction() const { return mPosition; }
    float getTextureScale() const { return mTextureScale; }
    Orvel::Vector2 getTextureOffset() const { return mTextureOffset; }
    WaterMeter& getWaterMeter() { return mWaterMeter; }
    // The disc's texture window: its centre and its radii in texture coordinates.
    void textureWindow(Orvel::Vector2& centre, Orvel::Vector2& halfExtent) const;

private:
    std::string _pack() const;
    std::string _animation(const std::string& id) const;
    float _time(const std::string& transition, const std::string& entry) const;
    float _scaleEntry(const std::string& transition, const std::string& entry) const;
    Orvel::Vector2 _positionEntry(const std::string& transition, const std::string& entry) const;
    Orvel::Vector2 _widgetTarget(const std::string& transition) const;
    void _addSceneMove(Orvel::ActionConcurrent& group, const std::string& transition);
    void _addAnimationScaleTween(Orvel::ActionConcurrent& group, const std::string& transition);
    void _addDelay(int track, float seconds);
    void _addStep(Orvel::ActionSequence& sequence, void (Screen_ResultsPortal::*step)(void*));

    bool mPlacementPending = true;

    bool mOverWorld = false;
    float mScale = 0.0f;
    float mTextureScale = 1.0f;
    Orvel::Vector2 mTextureOffset;
    Orvel::Vector2 mWorldPosition{0.5f, 0.5f};
    float mWorldScale = 1.0f;
    float mAnimationScale = 1.0f;
    Orvel::Vector2 mCentreInPixels;
    Orvel::Vector2 mPosition{-10.0f, 0.0f};
    Orvel::Vector2 mPayoffPosition{0.5f, 0.5f};
    WaterMeter mWaterMeter;
    Screen_ResultsPortal* mResultsScreen;
};

} // namespace Dadez
