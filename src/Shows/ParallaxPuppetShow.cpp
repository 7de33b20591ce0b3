/*
 * Loads a puppet show from XML and plays it: sprites, skeletons and quads showing another camera's
 * view, drawn with parallax around the main camera. Loading is spread over calls: loadFromMemory
 * parses the first node under the root, and update parses one more per call until the document is
 * used up and _doneLoading can set the layers. Sections are read in file order and look up what
 * earlier ones made, so choreography needs its elements first. During play, update advances
 * mElapsed, fires the cues whose time has come, then moves animations, cameras and the transition.
 * draw changes element positions just for the length of each draw call.
 */
#include "Shows/ParallaxPuppetShow.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Animation/Animation.h"
#include "Animation/AnimationTrack.h"
#include "Animation/Curve.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonActor.h"
#include "Animation/SkeletonActorCueAnimationTrack.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "Graphics/Sprites/SpriteManager.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Shows/PuppetShowFile.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundEffectInstance.h"

namespace Dadez
{

namespace
{

const char* const kLogTag = "PuppetShow";
// Used both as the name of a camera that gives none and as the name of the animation that holds
// the camera curves.
const char* const kCameraAnimation = "CAMERA";
constexpr float kDegreesToRadians = 0.017453292f;
// Longer names are cut for the scene node alone; look-ups in mElements use the full name.
constexpr size_t kMaxNodeName = 47;
// The draw mask of skeleton characters: skeleton, attached props and particle emitters.
constexpr int kSkeletonDrawParts = 13;
// Side of the square render buffer that is used when the file gives no usable size.
constexpr float kDefaultRenderBufferSide = 512.0f;

using PuppetShowFile::floatAttribute;
using PuppetShowFile::pairAttribute;

std::string attribute(xmlNodePtr element, const char* name)
{
    return Orvel::XML::getAttribute(element, name);
}

// Any word other than "once" and "off", the empty one included, means that the sound plays.
Orvel::SkeletonActor::AnimationSoundState soundState(const std::string& word)
{
    if (PuppetShowFile::sameWord(word, "once"))
        return Orvel::SkeletonActor::ASST_RUNNING_ONLY;
    if (PuppetShowFile::sameWord(word, "off"))
        return Orvel::SkeletonActor::ASST_SILENT;
    return Orvel::SkeletonActor::ASST_PLAY;
}

// The draw layer of an element: its depth in hundredths plus its bias. A depth or bias read from a
// damaged file that would not fit a layer is held at the nearest layer that does.
int layerOfDepth(float depth, int bias)
{
    const float hundredths = depth * 100.0f;
    // Bounding comes before the cast, because converting a float that does not fit the integer
    // type is undefined. NaN and infinity become 0. A depth of 1.25 with bias 3 gives 125 + 3 =
    // 128.
    const float bounded = std::isfinite(hundredths) ? std::clamp(hundredths, -1.0e6f, 1.0e6f) : 0.0f;
    // The sum is made in 64 bits, so a bias near the limits of int cannot overflow before the
    // final clamp.
    const long long layer = static_cast<long long>(bounded) + bias;
    return static_cast<int>(
        std::clamp<long long>(layer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Cues of the exclusive kinds fire when old < time <= now.
template <class Cue, class Fire>
void fireBetween(const std::multimap<float, Cue>& cues, float old, float now, Fire fire)
{
    // Starting above old keeps a cue from firing twice: in a step from 0.9 to 1.0 a cue at 1.0
    // fires, and the next step begins after it. Cues with equal times fire in the order they were
    // added.
    for (auto it = cues.upper_bound(old); it != cues.end() && it->first <= now; ++it)
        fire(it->second);
}

} // namespace

ParallaxPuppetShow::SceneCamera::SceneCamera() = default;
ParallaxPuppetShow::SceneCamera::~SceneCamera() = default;
ParallaxPuppetShow::ShowElement::ShowElement() = default;
ParallaxPuppetShow::ShowElement::~ShowElement() = default;
// _readElement fills an element as a local and moves it into mElements. The sprite and the actor
// live on the heap and keep their addresses, so a node pointer taken before the move still holds.
ParallaxPuppetShow::ShowElement::ShowElement(ShowElement&&) noexcept = default;
ParallaxPuppetShow::ShowElement& ParallaxPuppetShow::ShowElement::operator=(ShowElement&&) noexcept = default;

ParallaxPuppetShow::ParallaxPuppetShow() = default;

ParallaxPuppetShow::~ParallaxPuppetShow()
{
    // A show destroyed part-way through loading still owns its document.
    _freeDocument();
    // Tracks of the elements' animations point at their nodes: the animations go first.
    for (auto& [name, element] : mElements)
        element.animations.reset();
}

void ParallaxPuppetShow::init(const std::string& path)
{
    Orvel::FileManager::getInstancePtr()->readFile(
        path, Orvel::CreateMemberCallbackPtr(*this, &ParallaxPuppetShow::_gotXmlFile), Orvel::PropertyList(),
        Orvel::PP_PLAIN_NAME_ONLY);
}

void ParallaxPuppetShow::_gotXmlFile(void* parameters)
{
    // The callback takes over the read buffer: both paths delete it and clear the pointer in the
    // parameters, so nobody else frees it again.
    auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(parameters);
    if (read->result != Orvel::ResultCode_Success || read->buffer == nullptr)
    {
        delete[] read->buffer;
        read->buffer = nullptr;
        _fail("the file " + read->path + " was not found");
        return;
    }
    loadFromMemory(read->buffer, read->length);
    delete[] read->buffer;
    read->buffer = nullptr;
}

void ParallaxPuppetShow::loadFromMemory(const void* data, size_t length)
{
    // An object loads one show in its lifetime. A second call is ignored while the first is being
    // parsed, after it has succeeded and after it has failed.
    if (mDocument != nullptr || mLoaded || mFailed)
        return;
    xmlNodePtr root = Orvel::XML::loadDocMemory(data, length, PuppetShowFile::kRootName, mDocument);
    if (root == nullptr)
    {
        _fail("not a puppet show");
        return;
    }
    // The whole tree is checked before any of it is read, so an incomplete file fails at once
    // instead of leaving a half-built show. The returned text doubles as the reason for the log.
    const std::string missing = PuppetShowFile::findMissingAttribute(root);
    if (!missing.empty())
    {
        _fail(missing);
        return;
    }
    // The one pending load stands for the document itself and is cleared when its last node has
    // been read.
    mPendingLoads = 1;
    mNextNode = root->children;
    _parseNextNodeFromXml();
}

void ParallaxPuppetShow::_fail(const std::string& reason)
{
    Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "Error loading the puppet show: %s\n", reason.c_str());
    _freeDocument();
    // From here on the show stays unloaded and loadFromMemory refuses new data. The owner learns
    // of it through hasFailed, since update goes on returning true.
    mFailed = true;
}

void ParallaxPuppetShow::_freeDocument()
{
    if (mDocument != nullptr)
        xmlFreeDoc(mDocument);
    // Both pointers are cleared together because mNextNode points into the freed tree. A null
    // document also tells update that there is nothing left to parse.
    mDocument = nullptr;
    mNextNode = nullptr;
}

void ParallaxPuppetShow::_parseNextNodeFromXml()
{
    if (mDocument == nullptr)
        return;
    // One node is handled per call. A node that matches no section name is passed over but still
    // uses up its call.
    if (xmlNodePtr node = mNextNode)
    {
        using Orvel::XML::isElement;
        if (isElement(node, "Scene"))
            _readScene(node);
        else if (isElement(node, "Elements"))
            Orvel::XML::forEachChildNamed(node, "Element", [this](xmlNodePtr element) { _readElement(element); });
        else if (isElement(node, "CameraMoves"))
            _readCameraMoves(node);
        else if (isElement(node, "Transitions"))
            _readTransitions(node);
        else if (isElement(node, "Choreography"))
            _readChoreography(node);
        else if (isElement(node, "AnimationCues") || isElement(node, "ColorCues") || isElement(node, "VisibilityCues"))
            _readCues(node);
        mNextNode = node->next;
    }
    // A show with no sections left (an empty root included) is complete.
    if (mNextNode == nullptr)
    {
        _freeDocument();
        if (mPendingLoads == 1)
        {
            // The count drops before _doneLoading is called, because that method may have to put
            // off its work; update calls it again while the count is 0.
            mPendingLoads = 0;
            _doneLoading();
        }
    }
}

// ---- Scene -------------------------------------------------------------------------------------

void ParallaxPuppetShow::_readScene(xmlNodePtr scene)
{
    // The children are handled in file order. CameraCurves and the main camera depend on this: the
    // camera has to be read before the curves that drive it.
    for (xmlNodePtr child = scene->children; child; child = child->next)
    {
        if (Orvel::XML::isElement(child, "Camera"))
            _readCamera(child);
        else if (Orvel::XML::isElement(child, "CameraCurves"))
            _readCameraCurves(child);
        else if (Orvel::XML::isElement(child, "RenderBuffer"))
            _readRenderBuffer(child);
        else if (Orvel::XML::isElement(child, "Duration"))
            mDuration = floatAttribute(child, "value", -1.0f);
    }
}

void ParallaxPuppetShow::_readCamera(xmlNodePtr element)
{
    const std::string name = Orvel::XML::hasAttribute(element, "name") ? attribute(element, "name") : kCameraAnimation;
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // The screen's own shape is the default aspect, with 1 for a screen without height, to avoid a
    // division by zero.
    const float aspect
        = PuppetShowFile::aspectAttribute(element, "aspect", screen.y > 0.0f ? screen.x / screen.y : 1.0f);
    // An explicit size wins over a height, and a height over a width; the missing side follows
    // from the aspect. Height 320 at aspect 1.5 gives 480 by 320. With none of the three the size
    // stays 0 by 0.
    Orvel::Vector2 size(0.0f, 0.0f);
    if (Orvel::XML::hasAttribute(element, "size"))
        size = pairAttribute(element, "size", size);
    else if (Orvel::XML::hasAttribute(element, "height"))
    {
        size.y = floatAttribute(element, "height", 0.0f);
        size.x = aspect * size.y;
    }
    else if (Orvel::XML::hasAttribute(element, "width"))
    {
        size.x = floatAttribute(element, "width", 0.0f);
        size.y = size.x / aspect;
    }
    // A repeated name replaces the earlier camera completely, its curves and controller state
    // included.
    mCameras.erase(name);
    SceneCamera& camera = mCameras[name];
    camera.camera = Orvel::Camera(pairAttribute(element, "pos", Orvel::Vector2(0.0f, 0.0f)), size);
    // The controller is given the address of the camera, so the entry is filled in place in the
    // map and must not be moved afterwards.
    camera.controller.initCamera(&camera.camera);
    // Starting from the real height gives the camera a sensible size until a height curve writes
    // to this field.
    camera.animatedHeight = size.y;
    // The presence of the attribute counts, whatever its value, and the last camera that has it
    // becomes the main one.
    if (Orvel::XML::hasAttribute(element, "isMainCamera"))
        mMainCameraName = name;
}

void ParallaxPuppetShow::_readCameraCurves(xmlNodePtr element)
{
    // The curves drive the main camera alone; if it has not been read yet, they are ignored.
    SceneCamera* camera = _findCamera(mMainCameraName);
    if (camera == nullptr)
        return;
    camera->animations = std::make_unique<Orvel::AnimationManager>();
    camera->animations->createAnimation(kCameraAnimation);
    // Each track writes straight into one of these fields, and _fireCues copies them into the
    // camera on each step. The camera entry must therefore outlive its animations.
    const std::pair<const char*, float*> tracks[]
        = {{"pos_x", &camera->animatedX}, {"pos_y", &camera->animatedY}, {"height", &camera->animatedHeight}};
    for (const auto& [key, target] : tracks)
    {
        auto* track = new Orvel::NumericAnimationTrack();
        track->mTarget = target;
        camera->animations->addNumericTrackToAnimation(kCameraAnimation, track);
        // The curve may arrive after this call returns, which is why _doneLoading looks at the
        // length of the animation before it lets the show begin.
        track->loadCurve(attribute(element, key));
    }
}

void ParallaxPuppetShow::_readRenderBuffer(xmlNodePtr element)
{
    const float aspect = PuppetShowFile::aspectAttribute(element, "aspect", 1.0f);
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const float scale = Orvel::PlatformManager::getInstancePtr()->mContentScale;
    float width = screen.x;
    float height = screen.y;
    if (Orvel::XML::hasAttribute(element, "sizeByScreenWidthPercent"))
    {
        // The value is a fraction, not a number out of 100. With 0.5, a screen 480 wide, a content
        // scale of 2 and aspect 1.5, the buffer is 480 by 320. The width attribute wins if both
        // are given.
        width = floatAttribute(element, "sizeByScreenWidthPercent", 1.0f) * screen.x * scale;
        height = width / aspect;
    }
    else if (Orvel::XML::hasAttribute(element, "sizeByScreenHeightPercent"))
    {
        height = floatAttribute(element, "sizeByScreenHeightPercent", 1.0f) * screen.y * scale;
        width = aspect * height;
    }
    mRenderBufferSize = PuppetShowFile::boundedRenderBufferSize(width, height);
    // Made on first use, in the drawing context.
    mRenderBuffer = Orvel::SharedPtr<Orvel::Texture>();
}

// ---- Elements ----------------------------------------------------------------------------------

void ParallaxPuppetShow::_readElement(xmlNodePtr element)
{
    const std::string name = attribute(element, "name");
    const std::string type = attribute(element, "type");
    ShowElement show;
    // An unknown or missing type is read as a sprite.
    show.type = PuppetShowFile::sameWord(type, "skeleton") ? ET_SKELETON
        : PuppetShowFile::sameWord(type, "camera_quad")    ? ET_CAMERA_QUAD
                                                           : ET_SPRITE;
    show.depth = floatAttribute(element, "depth", 0.0f);
    show.layerBias = Orvel::XML::intAttribute(element, "layer_bias");
    // Elements start visible unless the file says otherwise; a visibility cue can change this
    // later.
    show.visible = !Orvel::XML::hasAttribute(element, "visible") || Orvel::XML::parseBool(element, "visible");
    const Orvel::Vector2 position = pairAttribute(element, "pos", Orvel::Vector2(0.0f, 0.0f));
    const Orvel::Vector2 scale = pairAttribute(element, "scale", Orvel::Vector2(1.0f, 1.0f));
    switch (show.type)
    {
    case ET_SPRITE:
        _readSpriteElement(element, show, name);
        break;
    case ET_SKELETON:
        show.actor = std::make_unique<Orvel::SkeletonActor>();
        show.actor->loadSkeletonWithAnimationDescriptions(name, attribute(element, "skeletonFile"),
                                                          attribute(element, "animFile"));
        show.actor->init(position, attribute(element, "sceneName"), scale, false);
        // node points at the part of the element that is layered, moved and drawn. It owns
        // nothing: the actor, the sprite instance or the image sprite does. A camera quad has
        // none.
        show.node = show.actor->mSkeleton;
        break;
    case ET_CAMERA_QUAD:
        show.cameraName = attribute(element, "camera");
        // If the points cannot be read, the quad keeps the default points of the element.
        if (auto points = PuppetShowFile::quadPoints(attribute(element, "quadPoints")))
            show.quadPoints = *points;
        break;
    }
    mElements.emplace(name, std::move(show));
}

void ParallaxPuppetShow::_readSpriteElement(xmlNodePtr element, ShowElement& show, const std::string& name)
{
    const Orvel::Vector2 position = pairAttribute(element, "pos", Orvel::Vector2(0.0f, 0.0f));
    const Orvel::Vector2 scale = pairAttribute(element, "scale", Orvel::Vector2(1.0f, 1.0f));
    // The file gives degrees and the scene nodes take radians: 90 becomes about 1.5708.
    const float angle = floatAttribute(element, "angle", 0.0f) * kDegreesToRadians;
    const std::string nodeName = name.substr(0, kMaxNodeName);
    if (Orvel::XML::hasAttribute(element, "spriteFile"))
    {
        show.spriteInstance = Orvel::SpriteManager::getInstancePtr()->getSpriteInstance(
            attribute(element, "spriteFile"), Orvel::SharedPtr<Orvel::Callback>());
        // The element is still added to the show, but without a node, so layering, movement and
        // drawing pass it by.
        if (!show.spriteInstance)
            return;
        show.spriteInstance->setName(nodeName);
        show.spriteInstance->setLocalPosition2D(position);
        show.spriteInstance->setLocalAngleZ(angle);
        // The y scale is negated, which turns the sprite over vertically. A plain image gets the
        // same from its negative default height below.
        show.spriteInstance->setLocalScale2D(Orvel::Vector2(scale.x, -scale.y));
        show.node = show.spriteInstance.get();
    }
    else if (Orvel::XML::hasAttribute(element, "spriteImage"))
    {
        Orvel::SharedPtr<Orvel::Texture> texture = Orvel::TextureManager::getManager()->getTexture(
            attribute(element, "spriteImage"), Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS,
            false);
        // Without a size the image takes its texture's, so a texture of 256 by 128 gives (256,
        // -128). A size from the file is used as written, sign included.
        const Orvel::Vector2 size = pairAttribute(element, "size", Orvel::Vector2(texture->size_.x, -texture->size_.y));
        show.imageSprite = std::make_unique<Orvel::Sprite>(nodeName, texture, position, size, angle, "IDLE", 0);
        show.imageSprite->setLocalScale2D(scale);
        show.node = show.imageSprite.get();
    }
}

// ---- Timelines ---------------------------------------------------------------------------------

void ParallaxPuppetShow::_readCameraMoves(xmlNodePtr section)
{
    Orvel::XML::forEachChildNamed(section, "CameraMove",
                                  [this](xmlNodePtr cue)
                                  {
                                      // Missing end values fall back to the start values, so a cue
                                      // with just a start is a cut to a fixed view. A height of -1
                                      // means that _startCameraMove keeps the camera's present
                                      // size.
                                      CameraMove move;
                                      move.cameraName = attribute(cue, "cameraName");
                                      move.startPosition = pairAttribute(cue, "startPos", Orvel::Vector2());
                                      move.endPosition = pairAttribute(cue, "endPos", move.startPosition);
                                      move.startHeight = floatAttribute(cue, "startHeight", -1.0f);
                                      move.endHeight = floatAttribute(cue, "endHeight", move.startHeight);
                                      move.duration = floatAttribute(cue, "duration", 0.0f);
                                      mCameraMoves.emplace(floatAttribute(cue, "time", 0.0f), move);
                                  });
}

void ParallaxPuppetShow::_readTransitions(xmlNodePtr section)
{
    Orvel::XML::forEachChildNamed(section, "Transition",
                                  [this](xmlNodePtr cue)
                                  {
                                      // Only the description is stored here. The transition itself
                                      // is created when its cue fires.
                                      TransitionData data;
                                      data.type = PuppetShowFile::transitionType(attribute(cue, "type"));
                                      data.duration = floatAttribute(cue, "duration", 0.0f);
                                      Orvel::XML::parsePropertyList(cue, data.parameters);
                                      mTransitions.emplace(floatAttribute(cue, "time", 0.0f), std::move(data));
                                  });
}

void ParallaxPuppetShow::_readCues(xmlNodePtr section)
{
    // One reader serves the three cue sections. Whatever is neither an animation nor a colour
    // section is taken as visibility, so a new kind needs its own branch here as well as in the
    // caller.
    const bool animation = Orvel::XML::isElement(section, "AnimationCues");
    const bool color = Orvel::XML::isElement(section, "ColorCues");
    Orvel::XML::forEachChildNamed(
        section, "Cue",
        [&](xmlNodePtr cue)
        {
            const float time = floatAttribute(cue, "time", 0.0f);
            const std::string element = attribute(cue, "element");
            if (animation)
                mAnimationCues.emplace(time, AnimationCue{element, attribute(cue, "name")});
            else if (color)
                mColorCues.emplace(time, ColorCue{element, PuppetShowFile::colorValue(attribute(cue, "color"))});
            else
                mVisibilityCues.emplace(time, VisibilityCue{element, Orvel::XML::parseBool(cue, "visible")});
        });
}

void ParallaxPuppetShow::_readChoreography(xmlNodePtr section)
{
    Orvel::XML::forEachChildNamed(section, "ElementAnimation",
                                  [this](xmlNodePtr animation) { _readElementAnimation(animation); });
}

void ParallaxPuppetShow::_readElementAnimation(xmlNodePtr entry)
{
    // The element must already exist, so an Elements section has to come before the choreography
    // in the file; entries for unknown names are dropped.
    ShowElement* element = _findElement(attribute(entry, "element"));
    if (element == nullptr)
        return;
    const std::string name = attribute(entry, "name");
    // Elements that are never choreographed get no animation manager, and the later passes test
    // for that.
    if (!element->animations)
        element->animations = std::make_unique<Orvel::AnimationManager>();
    Orvel::Animation* animation = element->animations->createAnimation(name);
    if (animation == nullptr)
        return;

    // The tracks stay in unique pointers while events are gathered and are released to the
    // animation at the end. A sprite without a sequence file and a camera quad get neither track.
    std::unique_ptr<Orvel::SpriteAnimationTrack> spriteTrack;
    if (element->type == ET_SPRITE && element->spriteInstance)
        spriteTrack = std::make_unique<Orvel::SpriteAnimationTrack>(element->spriteInstance);
    std::unique_ptr<Orvel::SkeletonActorCueAnimationTrack> cueTrack;
    if (element->type == ET_SKELETON && element->actor)
        cueTrack = std::make_unique<Orvel::SkeletonActorCueAnimationTrack>(element->actor.get());
    // All Movement children of the entry add their keys to this one pair of curves, so an
    // animation has a single path made of several stretches.
    auto curveX = Orvel::SharedPtr<Orvel::Curve>(new Orvel::LinearCurve());
    auto curveY = Orvel::SharedPtr<Orvel::Curve>(new Orvel::LinearCurve());
    bool moved = false;

    for (xmlNodePtr child = entry->children; child; child = child->next)
    {
        const float time = floatAttribute(child, "time", 0.0f);
        if (Orvel::XML::isElement(child, "SpriteAnimation"))
        {
            // An event of the wrong kind is logged and left out, and the other events of the entry
            // still count.
            if (element->type != ET_SPRITE)
            {
                Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                                      "SpriteAnimation event added to an element that is not a sprite (%s)\n",
                                      attribute(entry, "element").c_str());
                continue;
            }
            // A sprite drawn from a plain image has no sequences to play.
            if (spriteTrack)
                spriteTrack->addSpriteAnimationEvent(time, attribute(child, "anim"),
                                                     Orvel::XML::parseBool(child, "loop"), 0.0f, false);
        }
        else if (Orvel::XML::isElement(child, "SkeletonAnimation"))
        {
            if (element->type != ET_SKELETON)
            {
                Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                                      "SkeletonAnimation event added to an element that is not a skeleton (%s)\n",
                                      attribute(entry, "element").c_str());
                continue;
            }
            if (!cueTrack)
                continue;
            // A pause needs nothing but its time, so the other attributes are not looked at.
            if (PuppetShowFile::sameWord(attribute(child, "type"), "pause"))
            {
                cueTrack->addAnimationPauseEvent(time);
                continue;
            }
            // The mode is held within 0 to 2 before it is cast to the enumeration: a 7 in the file
            // becomes 2.
            const int mode = std::clamp(Orvel::XML::intAttribute(child, "mode"), 0, 2);
            const int loops = Orvel::XML::hasAttribute(child, "loops") ? Orvel::XML::intAttribute(child, "loops") : -1;
            const bool immediatePause = Orvel::XML::parseBool(child, "immediatePause");
            // Cross-fading is on unless the file turns it off, so a missing attribute has to be
            // told apart from a false one.
            const bool crossFade
                = !Orvel::XML::hasAttribute(child, "crossFade") || Orvel::XML::parseBool(child, "crossFade");
            cueTrack->addAnimationEvent(time, attribute(child, "anim"), static_cast<Orvel::AnimationPlaybackMode>(mode),
                                        loops, immediatePause, crossFade, soundState(attribute(child, "soundState")),
                                        floatAttribute(child, "offset", 0.0f));
        }
        else if (Orvel::XML::isElement(child, "Movement"))
        {
            const Orvel::Vector2 from = pairAttribute(child, "startPos", Orvel::Vector2());
            const Orvel::Vector2 to = pairAttribute(child, "endPos", Orvel::Vector2());
            // Each movement adds two keys per axis. One at time 1 lasting 2 from x = 0 to x = 100
            // puts 0 at time 1 and 100 at time 3.
            const float end = time + floatAttribute(child, "duration", 0.0f);
            const int32_t linear = Orvel::CC_SMOOTH;
            curveX->addCurveKey(Orvel::CurveKey(time, from.x, 0.0f, 0.0f, linear));
            curveY->addCurveKey(Orvel::CurveKey(time, from.y, 0.0f, 0.0f, linear));
            curveX->addCurveKey(Orvel::CurveKey(end, to.x, 0.0f, 0.0f, linear));
            curveY->addCurveKey(Orvel::CurveKey(end, to.y, 0.0f, 0.0f, linear));
            moved = true;
        }
    }
    // Movement on an element without a node, such as a camera quad, has nothing to act on and is
    // dropped.
    if (moved && element->node != nullptr)
    {
        // Tangents depend on the neighbouring keys, so they are computed once all keys are in.
        curveX->computeTangents();
        curveY->computeTangents();
        auto* track = new Orvel::NodeAnimationTrack(element->node);
        track->setCurvePosition(curveX, curveY, Orvel::SharedPtr<Orvel::Curve>(new Orvel::LinearCurve(0.0f)));
        animation->addNodeTrack(track);
    }
    // release passes the track to the animation, which takes a raw pointer; the element keeps no
    // copy of it.
    if (spriteTrack)
        animation->addSpriteTrack(spriteTrack.release());
    if (cueTrack)
        animation->addSkeletonActorCueTrack(cueTrack.release());
}

// ---- Loading done, start -----------------------------------------------------------------------

void ParallaxPuppetShow::_doneLoading()
{
    if (mLoaded || mFailed)
        return;
    // update may call this method many times while the curves are on their way, so nothing above
    // this test may change the show.
    SceneCamera* main = _findCamera(mMainCameraName);
    if (main != nullptr && main->animations)
    {
        Orvel::Animation* camera = main->animations->getAnimation(kCameraAnimation);
        if (camera == nullptr || camera->getLength() <= 0.0f)
            return; // the camera curves have not arrived yet
    }
    float smallest = 1000.0f;
    for (const auto& [name, element] : mElements)
        smallest = std::min(smallest, element.depth);
    // Layers are shifted up by the whole part of the lowest negative depth. With a lowest depth of
    // -1.5 the offset is 1, so that element goes to layer -50 and one of depth 2 to layer 300,
    // before bias. element.depth itself is unchanged, because _draw needs it for the parallax.
    const float offset = smallest < 0.0f ? std::trunc(-smallest) : 0.0f;
    for (auto& [name, element] : mElements)
        if (element.node != nullptr)
            element.node->setLayer(layerOfDepth(element.depth + offset, element.layerBias));
    mLoaded = true;
    // start was called while the show was still loading, so playing begins now.
    if (mStartWhenLoaded)
    {
        mStartWhenLoaded = false;
        _beginPlaying();
    }
}

void ParallaxPuppetShow::start()
{
    if (!mLoaded)
    {
        mStartWhenLoaded = true;
        return;
    }
    _beginPlaying();
}

void ParallaxPuppetShow::_beginPlaying()
{
    mPlaying = true;
    // The clock, the camera curves and the soundtrack all start together here, so they share one
    // zero.
    mElapsed = 0.0f;
    if (SceneCamera* main = _findCamera(mMainCameraName); main != nullptr && main->animations)
        main->animations->playAnimation(kCameraAnimation, Orvel::APM_ONCE, 0);
    if (mSoundtrack)
        mSoundtrack->play(1.0f);
}

// Only the soundtrack is paused. mPlaying stays set, so the show still advances if update is
// called meanwhile.
void ParallaxPuppetShow::pause()
{
    if (mSoundtrack)
        mSoundtrack->pause();
}

void ParallaxPuppetShow::resume()
{
    if (mSoundtrack)
        mSoundtrack->resume();
}

// ---- Playback ----------------------------------------------------------------------------------

bool ParallaxPuppetShow::update(float dt)
{
    if (!mLoaded)
    {
        // Failure also returns true, because false means that a loaded show is not playing, which
        // the screen takes as its end.
        if (mFailed)
            return true;
        _parseNextNodeFromXml();
        // Parsing is over but the show is not loaded while camera curves are missing, so the last
        // stage is tried again on each call.
        if (mDocument == nullptr && mPendingLoads == 0)
            _doneLoading();
        return true;
    }
    if (!mPlaying)
        return false;
    const float old = mElapsed;
    mElapsed = old + dt;
    // Cues come before the scene, so an animation started by a cue already moves in the same step.
    _fireCues(old);
    _updateScene(dt, old);
    // A duration of 0 or less gives the show no end of its own. Otherwise this step still returns
    // true, and the next call returns false.
    if (mDuration > 0.0f && mElapsed > mDuration)
    {
        mPlaying = false;
        if (mSoundtrack)
            mSoundtrack->stop();
    }
    return true;
}

void ParallaxPuppetShow::_startCameraMove(const CameraMove& move)
{
    SceneCamera* camera = _findCamera(move.cameraName);
    if (camera == nullptr)
        return;
    // The size is taken before the controller is touched, so both ends of the move are worked out
    // from the view as it was when the cue fired.
    const Orvel::Vector2 view = camera->camera.getSize();
    const float aspect = view.y != 0.0f ? view.x / view.y : 1.0f;
    // A height of -1 keeps the present size; any other height keeps the present shape. From 480 by
    // 320, a height of 160 gives 240 by 160.
    auto sizeFor = [&](float height) { return height == -1.0f ? view : Orvel::Vector2(height * aspect, height); };
    // The camera jumps to the start view first, and the move to the end view is queued behind it.
    camera->controller.setMovement(move.startPosition, sizeFor(move.startHeight));
    camera->controller.queueMovement(move.endPosition, sizeFor(move.endHeight), move.duration, 0.0f, 0.0f, false);
}

void ParallaxPuppetShow::_fireCues(float old)
{
    const float now = mElapsed;
    fireBetween(mCameraMoves, old, now, [this](const CameraMove& move) { _startCameraMove(move); });
    // Camera curves.
    for (auto& [name, camera] : mCameras)
    {
        if (!camera.animations)
            continue;
        camera.animations->update(now - old);
        const Orvel::Vector2 view = camera.camera.getSize();
        // The curves give just a height, and the width follows from the present shape: 480 by 320
        // with a height of 200 becomes 300 by 200. A view without height counts as square.
        const float aspect = view.y != 0.0f ? view.x / view.y : 1.0f;
        camera.camera.setPosition(Orvel::Vector2(camera.animatedX, camera.animatedY));
        camera.camera.setSize(Orvel::Vector2(camera.animatedHeight * aspect, camera.animatedHeight));
    }
    fireBetween(mTransitions, old, now,
                [this](const TransitionData& data)
                {
                    // One transition exists at a time, so a new cue replaces one that is still
                    // running. The result is tested because the loader can return null.
                    mTransition.reset(Orvel::TransitionLoader::createTransition(data.type));
                    if (mTransition)
                        mTransition->setup(data.duration, data.parameters);
                });
    // Animation cues include their lower bound, so a cue at time 0 fires on the first step.
    for (auto it = mAnimationCues.lower_bound(old); it != mAnimationCues.end() && it->first <= now; ++it)
    {
        ShowElement* element = _findElement(it->second.element);
        // Cues that name an unknown element or an animation it does not have are skipped without a
        // message.
        if (element != nullptr && element->animations && element->animations->getAnimation(it->second.animation))
            element->animations->playAnimation(it->second.animation, Orvel::APM_ONCE, 0);
    }
    fireBetween(mColorCues, old, now,
                [this](const ColorCue& cue)
                {
                    ShowElement* element = _findElement(cue.element);
                    if (element == nullptr)
                        return;
                    // The colour goes to whichever part the element has. A camera quad has none of
                    // the three, so a colour cue leaves it as it is.
                    if (element->type == ET_SKELETON && element->actor && element->actor->mSkeleton)
                        element->actor->mSkeleton->setColor(cue.color);
                    else if (element->imageSprite)
                        element->imageSprite->setTint(cue.color);
                    else if (element->spriteInstance)
                        element->spriteInstance->setColor(cue.color);
                });
    fireBetween(mVisibilityCues, old, now,
                [this](const VisibilityCue& cue)
                {
                    // Hiding affects drawing alone. _updateScene goes on moving the element, so it
                    // reappears where its animation has got to by then.
                    if (ShowElement* element = _findElement(cue.element))
                        element->visible = cue.visible;
                });
}

void ParallaxPuppetShow::_updateScene(float dt, float)
{
    for (auto& [name, element] : mElements)
    {
        // The element's own animations run first, because their tracks start and pause actor and
        // sprite animations, and the updates below then act on that in the same step.
        if (element.animations)
            element.animations->update(dt);
        if (element.actor)
            element.actor->update(dt);
        else if (element.imageSprite)
            element.imageSprite->update(dt);
        else if (element.spriteInstance)
            element.spriteInstance->update(dt);
    }
    for (auto& [name, camera] : mCameras)
    {
        camera.controller.update(dt);
        camera.camera.update(dt);
    }
    // A finished transition is dropped at once, so _draw stops drawing it.
    if (mTransition && mTransition->update(dt) == Orvel::Transition::PHASE_FINISHED)
        mTransition.reset();
}

// ---- Look-ups ----------------------------------------------------------------------------------

ParallaxPuppetShow::ShowElement* ParallaxPuppetShow::_findElement(const std::string& name)
{
    // An unknown name gives null, and callers rely on that to ignore references the file does not
    // back up.
    const auto it = mElements.find(name);
    return it != mElements.end() ? &it->second : nullptr;
}

const ParallaxPuppetShow::ShowElement* ParallaxPuppetShow::getElement(const std::string& name) const
{
    const auto it = mElements.find(name);
    return it != mElements.end() ? &it->second : nullptr;
}

ParallaxPuppetShow::SceneCamera* ParallaxPuppetShow::_findCamera(const std::string& name)
{
    const auto it = mCameras.find(name);
    return it != mCameras.end() ? &it->second : nullptr;
}

const ParallaxPuppetShow::SceneCamera* ParallaxPuppetShow::getCamera(const std::string& name) const
{
    const auto it = mCameras.find(name);
    return it != mCameras.end() ? &it->second : nullptr;
}

// ---- Drawing -----------------------------------------------------------------------------------

void ParallaxPuppetShow::draw()
{
    if (!mLoaded)
        return;
    // Without a main camera nothing is drawn, although the show still runs.
    if (SceneCamera* main = _findCamera(mMainCameraName))
        _draw(*main, true);
}

void ParallaxPuppetShow::_draw(SceneCamera& sceneCamera, bool mainPass)
{
    const Orvel::Vector2 centre = sceneCamera.camera.getPosition();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_IMMEDIATE_LAYERED);
    Orvel::SpriteBatch::setCameraProjectionMatrix(centre, sceneCamera.camera.getSize());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    for (auto& [name, element] : mElements)
    {
        if (!element.visible)
            continue;
        if (element.type == ET_CAMERA_QUAD)
        {
            // Quads are drawn in the main pass alone. In a quad's own pass they would be drawn
            // again through their cameras, without end, and into the buffer being filled.
            if (mainPass)
                _drawVirtualCamera(element);
            continue;
        }
        if (element.node == nullptr)
            continue;
        if (element.actor)
        {
            const Orvel::Vector2 world = element.node->getWorldPosition2D();
            // The parallax moves an element away from the view centre in proportion to its depth.
            // At x = 100 with the centre at 60, depth 0.5 draws it at 120, depth 0 at 100 and
            // depth -0.5 at 80.
            element.actor->setPosition(world + (world - centre) * element.depth);
            element.actor->draw(&mSpriteBatch, kSkeletonDrawParts);
            // The true position is put back after each draw. Otherwise the shift would add up from
            // frame to frame and spoil the pass of a second camera.
            element.actor->setPosition(world);
            continue;
        }
        const Orvel::Vector2 local = element.node->getLocalPosition2D();
        // Other nodes are shifted by the same formula, but in local coordinates.
        element.node->setLocalPosition2D(local + (local - centre) * element.depth);
        element.node->draw(&mSpriteBatch);
        element.node->setLocalPosition2D(local);
    }
    // The elements have to reach the target before the transition is drawn over them.
    mSpriteBatch.flush();
    if (mTransition)
        mTransition->draw();
}

void ParallaxPuppetShow::_ensureRenderBuffer()
{
    if (mRenderBuffer)
        return;
    // A size below one pixel, as when the file has no RenderBuffer, falls back to the default
    // square.
    if (mRenderBufferSize.x < 1.0f || mRenderBufferSize.y < 1.0f)
        mRenderBufferSize = Orvel::Vector2(kDefaultRenderBufferSide, kDefaultRenderBufferSide);
    mRenderBuffer = Orvel::createRenderTexture2D(static_cast<uint32_t>(mRenderBufferSize.x),
                                                 static_cast<uint32_t>(mRenderBufferSize.y), Orvel::TIMC_R4G4B4A4);
}

void ParallaxPuppetShow::_drawVirtualCamera(const ShowElement& quad)
{
    SceneCamera* camera = _findCamera(quad.cameraName);
    SceneCamera* main = _findCamera(mMainCameraName);
    // A quad whose camera does not exist is left out, and the rest of the scene is still drawn.
    if (camera == nullptr || main == nullptr)
        return;
    // Sprites gathered so far must go out while the screen is still the target. All quads share
    // one buffer, so an earlier quad must also be drawn before its picture is overwritten.
    mSpriteBatch.flush();
    _ensureRenderBuffer();
    auto* buffer = dynamic_cast<Orvel::RenderTexture2D*>(mRenderBuffer.get());
    if (buffer == nullptr || buffer->width_ == 0 || buffer->height_ == 0)
        return;
    const Orvel::Vector2 view = camera->camera.getSize();
    const float aspect = view.y > 0.0f ? view.x / view.y : 1.0f;
    const float pixelsW = static_cast<float>(buffer->width_);
    const float pixelsH = static_cast<float>(buffer->height_);
    // The largest area with the camera's shape is fitted into the buffer. In 512 by 512, a view of
    // aspect 2 uses 512 by 256; for aspect 0.5 the height would be 1024, so the branch below gives
    // 256 by 512.
    float usedW = pixelsW;
    float usedH = pixelsW / aspect;
    if (pixelsW / aspect > pixelsH)
    {
        usedW = pixelsH * aspect;
        usedH = pixelsH;
    }
    buffer->bind();
    Orvel::GraphicsGL::setViewport(0, 0, static_cast<int>(usedW), static_cast<int>(usedH));
    // Clearing to zero alpha leaves the parts of the picture without elements transparent on the
    // quad.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // This nested pass uses the same sprite batch and sets its own projection and model matrix.
    // The main camera's projection, the matrix and the batch are therefore all set up again below
    // before drawing goes on.
    _draw(*camera, false);
    buffer->unbind();

    Orvel::SpriteBatch::setCameraProjectionMatrix(main->camera.getPosition(), main->camera.getSize());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_IMMEDIATE_LAYERED);
    // Only the used part of the buffer is mapped onto the quad. In the 512 by 256 case u is 1 and
    // v is 0.5; full coordinates would also show the unused half.
    const float u = usedW / pixelsW;
    const float v = usedH / pixelsH;
    // These coordinates pair up by index with the quad's points: the first two corners take the
    // row at v, the last two the row at 0.
    const Orvel::Vector2 uvs[4]
        = {Orvel::Vector2(0.0f, v), Orvel::Vector2(u, v), Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(u, 0.0f)};
    mSpriteBatch.drawVerts(0, mRenderBuffer, 4, false, quad.quadPoints.data(), uvs, nullptr);
}

void ParallaxPuppetShow::recreateGraphicsContext()
{
    // Textures do not survive the loss of their GL context. The old buffer is invalidated and its
    // handle dropped, and _ensureRenderBuffer makes a new one when a quad is next drawn.
    if (mRenderBuffer)
        mRenderBuffer->invalidate();
    if (mRenderBufferSize.x < 1.0f || mRenderBufferSize.y < 1.0f)
        mRenderBufferSize = Orvel::Vector2(kDefaultRenderBufferSide, kDefaultRenderBufferSide);
    mRenderBuffer = Orvel::SharedPtr<Orvel::Texture>();
}

} // namespace Dadez
