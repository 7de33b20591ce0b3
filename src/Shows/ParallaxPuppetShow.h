// A puppet show: a short scripted story scene of flat sprites and skeleton characters at different
// depths, filmed by named cameras whose moves and zooms follow a timeline, with parallax between the
// depth layers, timed animation, colour and visibility cues, screen transitions inside the scene, an
// optional soundtrack and camera quads that show a second camera's view on a flat quad.
//
// init(path) reads the file (root "PuppetShow", see docs/cutscenes.md); the scene is then built one
// top-level section per update, and plays on its own clock once loaded and started. A file that is
// missing, malformed or lacks a required attribute is refused as a whole: hasFailed() turns true and
// the owner ends its screen.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include <libxml/tree.h>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Camera.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/SoundEffectInstance.h"

namespace Orvel
{
class AnimationManager;
class DrawableNode;
class RenderTexture2D;
class SkeletonActor;
class Sprite;
class SpriteInstance;
class Texture;
class Transition;
} // namespace Orvel

namespace Dadez
{

class ParallaxPuppetShow
{
public:
    enum ElementType
    {
        ET_SPRITE = 0,
        ET_SKELETON = 1,
        ET_CAMERA_QUAD = 2,
    };

    struct SceneCamera
    {
        SceneCamera();
        ~SceneCamera();
        SceneCamera(const SceneCamera&) = delete;
        SceneCamera& operator=(const SceneCamera&) = delete;

        Orvel::Camera camera;
        Orvel::CameraController controller;
        std::unique_ptr<Orvel::AnimationManager> animations;
        // Written by the "CAMERA" animation's curve tracks.
        float animatedX = 0.0f;
        float animatedY = 0.0f;
        float animatedHeight = 0.0f;
    };

    struct ShowElement
    {
        ShowElement();
        ~ShowElement();
        ShowElement(ShowElement&&) noexcept;
        ShowElement& operator=(ShowElement&&) noexcept;

        Orvel::DrawableNode* node = nullptr;
        std::unique_ptr<Orvel::AnimationManager> animations;
        ElementType type = ET_SPRITE;
        float depth = 0.0f;
        int layerBias = 0;
        std::string cameraName;
        std::array<Orvel::Vector2, 4> quadPoints{};
        std::unique_ptr<Orvel::SkeletonActor> actor;
        std::unique_ptr<Orvel::Sprite> imageSprite;
        Orvel::SharedPtr<Orvel::SpriteInstance> spriteInstance;
        bool visible = true;
    };

    struct CameraMove
    {
        std::string cameraName;
        Orvel::Vector2 startPosition;
        Orvel::Vector2 endPosition;
        float startHeight = -1.0f;
        float endHeight = -1.0f;
        float duration = 0.0f;
    };
    struct TransitionData
    {
        unsigned int type = 1;
        float duration = 0.0f;
        Orvel::PropertyList parameters;
    };
    struct AnimationCue
    {
        std::string element;
        std::string animation;
    };
    struct ColorCue
    {
        std::string element;
        Orvel::Color color;
    };
    struct VisibilityCue
    {
        std::string element;
        bool visible = true;
    };

    ParallaxPuppetShow();
    ~ParallaxPuppetShow();
    ParallaxPuppetShow(const ParallaxPuppetShow&) = delete;
    ParallaxPuppetShow& operator=(const ParallaxPuppetShow&) = delete;

    void init(const std::string& path);
    // Reads a show already in memory (what the file read delivers).
    void loadFromMemory(const void* data, size_t length);
    void start();
    // While loading: one loading step, true. Loaded: false once the show is over or not playing.
    bool update(float dt);
    void draw();
    void pause();
    void resume();
    void recreateGraphicsContext();

    void setSoundtrack(const Orvel::SharedPtr<Orvel::SoundEffectInstance>& soundtrack) { mSoundtrack = soundtrack; }

    bool isLoaded() const { return mLoaded; }
    bool hasFailed() const { return mFailed; }
    bool isPlaying() const { return mPlaying; }
    float getElapsed() const { return mElapsed; }
    float getDuration() const { return mDuration; }
    const std::string& getMainCameraName() const { return mMainCameraName; }
    const SceneCamera* getCamera(const std::string& name) const;
    // The first element read with that name, or null.
    const ShowElement* getElement(const std::string& name) const;
    // The render buffer's pixel size asked for by the file (0 0 without one).
    const Orvel::Vector2& getRenderBufferSize() const { return mRenderBufferSize; }
    size_t getAnimationCueCount() const { return mAnimationCues.size(); }

private:
    void _gotXmlFile(void* parameters);
    void _parseNextNodeFromXml();
    void _doneLoading();
    void _fail(const std::string& reason);
    void _freeDocument();
    void _beginPlaying();

    void _readScene(xmlNodePtr scene);
    void _readCamera(xmlNodePtr element);
    void _readCameraCurves(xmlNodePtr element);
    void _readRenderBuffer(xmlNodePtr element);
    void _readElement(xmlNodePtr element);
    void _readSpriteElement(xmlNodePtr element, ShowElement& show, const std::string& name);
    void _readCameraMoves(xmlNodePtr section);
    void _readTransitions(xmlNodePtr section);
    void _readChoreography(xmlNodePtr section);
    void _readElementAnimation(xmlNodePtr animation);
    void _readCues(xmlNodePtr section);

    void _startCameraMove(const CameraMove& move);
    void _fireCues(float old);
    void _updateScene(float dt, float old);
    ShowElement* _findElement(const std::string& name);
    SceneCamera* _findCamera(const std::string& name);
    void _draw(SceneCamera& camera, bool mainPass);
    void _drawVirtualCamera(const ShowElement& quad);
    void _ensureRenderBuffer();

    bool mLoaded = false;
    bool mFailed = false;
    bool mStartWhenLoaded = false;
    float mElapsed = 0.0f;
    bool mPlaying = false;
    std::map<std::string, SceneCamera> mCameras;
    std::string mMainCameraName;
    Orvel::SpriteBatch mSpriteBatch;
    std::multimap<std::string, ShowElement> mElements;
    std::multimap<float, CameraMove> mCameraMoves;
    std::multimap<float, TransitionData> mTransitions;
    std::multimap<float, AnimationCue> mAnimationCues;
    std::multimap<float, ColorCue> mColorCues;
    std::multimap<float, VisibilityCue> mVisibilityCues;
    std::unique_ptr<Orvel::Transition> mTransition;
    float mDuration = -1.0f;
    xmlDocPtr mDocument = nullptr;
    xmlNodePtr mNextNode = nullptr;
    int mPendingLoads = 0;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mSoundtrack;
    Orvel::SharedPtr<Orvel::Texture> mRenderBuffer;
    Orvel::Vector2 mRenderBufferSize;
};

} // namespace Dadez
