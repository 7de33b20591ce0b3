// Plays a row of pictures as a cut-scene. Each picture is a panel: the camera rests on a start
// framing, pans and zooms to an end framing and rests there; then the strip cuts to the next panel,
// directly or under a screen transition that covers the cut. Panels can play sounds at given moments
// and shake the camera once; a tap skips ahead.
//
// Use: construct, addPanel for each panel in order, handleTouch once to start the first panel, then
// each frame update(dt) and draw(batch), and handleTouch for each new finger down. The owner ends the
// cut-scene when update returns true or a tap's handleTouch returns false.
#pragma once

#include <memory>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Camera.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

namespace Orvel
{

class SpriteBatch;
class Transition;

class ComicStrip
{
public:
    ComicStrip();
    virtual ~ComicStrip();
    ComicStrip(const ComicStrip&) = delete;
    ComicStrip& operator=(const ComicStrip&) = delete;

    // Appends a panel; absent keys take their defaults (see the key list in the implementation).
    void addPanel(SharedPtr<Texture> texture, PropertyList properties);
    // Starts the next panel; false, with nothing changed, when every panel has been started.
    bool advancePanel();
    // True once every panel has been started and the camera has come to rest on the last one.
    bool update(float dt);
    // The caller has started the batch in layered mode and flushes it afterwards.
    void draw(SpriteBatch& batch);
    // A tap: false while a transition runs, or when the camera rests and no panel is left.
    bool handleTouch();

    Camera* getCamera() const { return mCamera.get(); }
    CameraController* getCameraController() const { return mCameraController.get(); }
    Transition* getTransition() const { return mTransition; }
    // The panel on show, -1 before the first.
    int getPanelOnShow() const { return mCurrentPanel - 1; }

    int mCurrentPanel = 0;
    int mPanelCount = 0;
    float mPanelTime = 0.0f;
    std::vector<Vector2> mPanelPositions;
    std::vector<Vector2> mPanelSizes;
    std::vector<SharedPtr<Texture>> mPanelTextures;
    std::vector<int> mSoundIndices;
    std::vector<float> mSoundDelays;
    std::vector<int> mSoundCounts;
    int mSoundsPlayed = 0;
    int mSoundBase = 0;
    std::vector<Rect> mStartRects;
    std::vector<Rect> mEndRects;
    std::vector<float> mPrePauses;
    std::vector<float> mDurations;
    std::vector<float> mPostPauses;
    std::vector<int> mTransitionIds;
    std::vector<float> mTransitionLengths;
    std::vector<int> mCameraShakes;
    std::vector<float> mCameraShakeDelays;

protected:
    // Plays one panel sound; the sound manager's group player by default.
    virtual void _playSound(int group);

private:
    void _startTransition(int panel);
    void _playDueSound(int panel);
    void _handleShake(int panel);

    std::unique_ptr<Camera> mCamera;
    std::unique_ptr<CameraController> mCameraController;
    Transition* mTransition = nullptr;
};

} // namespace Orvel
