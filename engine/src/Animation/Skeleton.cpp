/*
 * Builds a tree of bones and sprites from XML, keeps its nodes findable by name, and passes frame,
 * layer, colour and screen-space changes on to the sprites. Both file loaders end in
 * _buildSkeleton, which loads the named collections, then the node tree, then the animation set,
 * so that later steps find what they refer to. One loader fills an existing skeleton; the other
 * parks a completion in a static map, builds a new skeleton when the read reports back and hands
 * it over. Bones are raw pointers that the skeleton deletes, while sprites are held through shared
 * pointers and linked to bones by raw pointer.
 */
#include "Animation/Skeleton.h"

#include <cstdio>
#include <cstring>

#include "Animation/CurveManager.h"
#include "Containers/PropertyList.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "Graphics/Sprites/SpriteManager.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

const char* const kTag = "Orvel";
// Pi / 180, so an angle of 90 degrees becomes about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

// A libxml2 child list also holds text nodes, such as the whitespace between tags, so the node
// type is tested before the name. The comparison is case-sensitive, and a null node gives false.
bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Null and nodes without a parent are left alone, so the destructor can call this for bones whose
// link is already gone.
void detachFromParent(PCSNode* node)
{
    if (node && node->getParent())
        node->getParent()->removeChild(node);
}

} // namespace

// Completions waiting for a skeleton file, shared by all skeletons. loadSkeletonWithCallback adds
// an entry and _skeletonHasLoaded rebuilds the same key from the request to take it out again.
std::multimap<std::string, SharedPtr<Callback>> Skeleton::mCallbackMap;

Bone::Bone(const std::string& name)
    : Node(name, Skeleton::BONE_NODE_ID)
{
}

// The manager receives this pointer while the skeleton is still under construction, so its
// constructor must not rely on members that are set up later.
Skeleton::Skeleton(const std::string& name, int32_t id)
    : DrawableNode(name, id)
    , mAnimationManager(this)
{
}

Skeleton::Skeleton(const std::string& name, const Vector2& position, float angle, const Vector2& scale)
    : DrawableNode(name, NODE_ID)
    , mAnimationManager(this)
{
    setLocalPosition2D(position);
    setLocalAngleZ(angle);
    setLocalScale2D(scale);
}

Skeleton::~Skeleton()
{
    // Animations hold tracks pointing at bones and sprites: drop them first.
    mAnimationManager.clear();
    // Unlink everything hung on the bones (sprites, and props or emitters an owner attached) so no
    // node keeps a parent that is about to go, then delete the bones one by one.
    for (auto& entry : mBones)
    {
        Bone* bone = entry.second;
        // Taking the first child until none is left avoids walking a list that removeChild
        // changes. Child bones are unlinked here as well.
        while (bone->getFirstChild())
            bone->removeChild(bone->getFirstChild());
    }
    // Root bones hang from the skeleton and not from another bone, so the loop above has not
    // unlinked them.
    for (auto& entry : mBones)
        detachFromParent(entry.second);
    for (auto& entry : mBones)
        delete entry.second;
    mBones.clear();
    // These are nodes attached straight to the skeleton. They are unlinked but not deleted, so
    // whoever attached them must free them.
    while (getFirstChild())
        removeChild(getFirstChild());
    detachFromParent(this);
    // The name is set just when _buildSkeleton asked for a collection, so each load is paired with
    // one unload here.
    if (!mCurveCollection.empty())
        CurveManager::getManager()->unloadCurveCollection(mCurveCollection);
    if (!mSpriteCollection.empty())
        SpriteManager::getInstancePtr()->unloadSpriteCollection(mSpriteCollection);
    mLocalLayers.clear();
    mSprites.clear();
}

// Returns null for a null root. Otherwise the caller owns the new skeleton and must delete it.
Skeleton* Skeleton::createFromXmlNode(xmlNodePtr root)
{
    if (!root)
        return nullptr;
    Skeleton* skeleton = new Skeleton(XML::getAttribute(root, "name"), NODE_ID);
    skeleton->_buildSkeleton(root);
    return skeleton;
}

// The order matters: sprites are fetched from the sprite manager while the tree is built, and
// animation tracks point at bones and sprites, so the tree must exist before the animation set is
// read.
void Skeleton::_buildSkeleton(xmlNodePtr root)
{
    if (XML::hasAttribute(root, "curveCollection"))
    {
        mCurveCollection = XML::getAttribute(root, "curveCollection");
        CurveManager::getManager()->loadCurveCollection(mCurveCollection, SharedPtr<Callback>());
    }
    if (XML::hasAttribute(root, "spriteCollection"))
    {
        mSpriteCollection = XML::getAttribute(root, "spriteCollection");
        SpriteManager::getInstancePtr()->loadSpriteCollection(mSpriteCollection, SharedPtr<Callback>());
    }
    _recursiveBuildSkeleton(root, this, nullptr);
    if (XML::hasAttribute(root, "animations"))
        _loadAnimationSet(XML::getAttribute(root, "animations"));
}

// Chooses the parser by the text after the last dot: "walk.ani" is read as XML, while "walk.bin"
// or a path without a dot is read as binary. The test is case-sensitive, so "walk.ANI" also counts
// as binary.
void Skeleton::_loadAnimationSet(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const bool isXml = dot != std::string::npos && path.compare(dot, std::string::npos, ".ani") == 0;
    if (isXml)
        mAnimationManager.loadAnimationsFromXml(path, AnimationManager::ALB_REPLACE);
    else
        mAnimationManager.loadAnimationsFromBin(path, AnimationManager::ALB_REPLACE);
}

bool Skeleton::_nameIsFree(const std::string& name) const
{
    return mBones.count(name) == 0 && mSprites.count(name) == 0;
}

// Walks the direct children of one element and calls itself for nested bones. A null parent means
// the top level, where bones become root bones and sprites are refused. Elements with other names
// are passed over along with whatever they contain.
void Skeleton::_recursiveBuildSkeleton(xmlNodePtr element, Skeleton* skeleton, Bone* parent)
{
    for (xmlNodePtr child = element->children; child; child = child->next)
    {
        if (isElement(child, "Bone"))
        {
            const std::string name = XML::getAttribute(child, "name");
            if (name.empty() || skeleton->mBones.count(name))
            {
                Logger::printf(kTag, Logger::LS_ERROR, "Skeleton [%s]: bone [%s] %s; skipped with its children\n",
                               skeleton->getName(), name.c_str(), name.empty() ? "has no name" : "named twice");
                continue;
            }
            // The bone is registered before its children are visited, so a nested bone that
            // repeats its name is caught by the duplicate check.
            Bone* bone = new Bone(name);
            if (parent)
                skeleton->addChildBone(parent, bone);
            else
                skeleton->addRootBone(bone);
            _recursiveBuildSkeleton(child, skeleton, bone);
            _setNodeProperties(child, bone);
        }
        else if (isElement(child, "Sprite"))
        {
            const std::string name = XML::getAttribute(child, "name");
            if (!parent || name.empty() || skeleton->mSprites.count(name))
            {
                Logger::printf(kTag, Logger::LS_ERROR, "Skeleton [%s]: sprite [%s] %s; skipped\n", skeleton->getName(),
                               name.c_str(),
                               !parent ? "lies outside a bone" : (name.empty() ? "has no name" : "named twice"));
                continue;
            }
            // Stays 0 when the attribute is absent or does not start with a number.
            int localLayer = 0;
            if (XML::hasAttribute(child, "localLayer"))
                std::sscanf(XML::getAttribute(child, "localLayer").c_str(), "%d", &localLayer);
            SharedPtr<SpriteInstance> sprite
                = skeleton->addSpriteAsChildToBone(parent, name, XML::getAttribute(child, "relativePath"), localLayer);
            // No instance means nothing was added to the skeleton, so there is no node to set up.
            if (sprite)
                _setNodeProperties(child, sprite.get());
        }
    }
}

// Applies the transform attributes that are present and parse in full. "10 20" sets a position of
// (10, 20), while "10" yields one number instead of two and leaves the node's position as it was.
void Skeleton::_setNodeProperties(xmlNodePtr element, Node* node)
{
    float a = 0.0f, b = 0.0f;
    if (XML::hasAttribute(element, "localPos")
        && std::sscanf(XML::getAttribute(element, "localPos").c_str(), "%f %f", &a, &b) == 2)
        node->setLocalPosition2D(Vector2(a, b));
    if (XML::hasAttribute(element, "localScale")
        && std::sscanf(XML::getAttribute(element, "localScale").c_str(), "%f %f", &a, &b) == 2)
        node->setLocalScale2D(Vector2(a, b));
    // Degrees take precedence over radians. If localAngleDeg is present but unreadable,
    // localAngleRad is not tried and the angle stays unchanged.
    if (XML::hasAttribute(element, "localAngleDeg"))
    {
        if (std::sscanf(XML::getAttribute(element, "localAngleDeg").c_str(), "%f", &a) == 1)
            node->setLocalAngleZ(a * kDegreesToRadians);
    }
    else if (XML::hasAttribute(element, "localAngleRad")
             && std::sscanf(XML::getAttribute(element, "localAngleRad").c_str(), "%f", &a) == 1)
        node->setLocalAngleZ(a);
    if (XML::hasAttribute(element, "localPivot")
        && std::sscanf(XML::getAttribute(element, "localPivot").c_str(), "%f %f", &a, &b) == 2)
        node->setLocalPivot(Vector3(a, b, 0.0f));
}

// From here the skeleton owns the bone. The name must not be in use: the map entry would be
// overwritten, and the destructor, which works from mBones, would no longer delete the earlier
// bone.
void Skeleton::addRootBone(Bone* bone)
{
    addChild(bone);
    bone->setSkeleton(this);
    mBones[bone->getName()] = bone;
}

// The same ownership and unique-name rule as for root bones applies; the parent should already
// belong to this skeleton.
void Skeleton::addChildBone(Bone* parent, Bone* bone)
{
    parent->addChild(bone);
    bone->setSkeleton(this);
    mBones[bone->getName()] = bone;
}

// Returns an empty pointer, with nothing registered, when the manager has no instance for the
// path. On success mSprites holds a shared reference, which the bone's raw child link relies on to
// stay valid.
SharedPtr<SpriteInstance> Skeleton::addSpriteAsChildToBone(Bone* bone, const std::string& name,
                                                           const std::string& relativePath, int localLayer)
{
    SharedPtr<SpriteInstance> sprite
        = SpriteManager::getInstancePtr()->getSpriteInstance(relativePath, SharedPtr<Callback>());
    if (!sprite)
        return sprite;
    mSprites[name] = sprite;
    sprite->setName(name);
    // The offset is kept apart from the final layer so that setLayer can work it out again later.
    // With a skeleton layer of 10 and an offset of 2 the sprite lands on layer 12.
    mLocalLayers[sprite.get()] = localLayer;
    sprite->setLayer(mLayer + localLayer);
    bone->addChild(sprite.get());
    return sprite;
}

Bone* Skeleton::getBone(const std::string& name) const
{
    auto it = mBones.find(name);
    return it == mBones.end() ? nullptr : it->second;
}

SharedPtr<SpriteInstance> Skeleton::getSprite(const std::string& name) const
{
    auto it = mSprites.find(name);
    return it == mSprites.end() ? SharedPtr<SpriteInstance>() : it->second;
}

// Bones are searched first, so when a bone and a sprite share a name the bone is returned. An
// unknown name gives null.
Node* Skeleton::getNode(const std::string& name) const
{
    if (Bone* bone = getBone(name))
        return bone;
    auto it = mSprites.find(name);
    return it == mSprites.end() ? nullptr : it->second.get();
}

void Skeleton::update(float dt)
{
    for (auto& entry : mSprites)
        entry.second->update(dt);
    mAnimationManager.update(dt);
}

// Hiding the skeleton skips the drawing of its sprites, but update does not look at mVisible, so
// animations keep running.
void Skeleton::draw(SpriteBatch* batch)
{
    if (!mVisible)
        return;
    for (auto& entry : mSprites)
        entry.second->draw(batch);
}

// Adds each sprite's stored offset to the new base, which keeps their relative order. Moving the
// skeleton to layer 50 puts a sprite with offset 2 on layer 52.
void Skeleton::setLayer(int layer)
{
    mLayer = layer;
    for (auto& entry : mSprites)
        entry.second->setLayer(layer + mLocalLayers[entry.second.get()]);
}

void Skeleton::setColor(const Color& color)
{
    mColor = color;
    for (auto& entry : mSprites)
        entry.second->setColor(color);
}

void Skeleton::setScreenSpace(bool screenSpace)
{
    // Turns the y scale negative, so (1, 1) becomes (1, -1). The test for a positive y keeps a
    // second call from flipping it back.
    if (screenSpace && mLocalScale.y > 0.0f)
        setLocalScale2D(Vector2(mLocalScale.x, -mLocalScale.y));
    mScreenSpace = screenSpace;
    mAnimationManager.mScreenSpace = screenSpace;
    for (auto& entry : mSprites)
        entry.second->mScreenSpace = screenSpace;
}

void Skeleton::playSpriteAnimations()
{
    for (auto& entry : mSprites)
        entry.second->playCurrentAnimation();
}

void Skeleton::pauseSpriteAnimations()
{
    for (auto& entry : mSprites)
        entry.second->pauseCurrentAnimation();
}

// Builds into this skeleton instead of creating a new one, so nodes are added to whatever it
// already holds.
void Skeleton::loadFromXMLFile(const std::string& path)
{
    struct Reader
    {
        Skeleton* skeleton;
        void read(void* parameters)
        {
            auto* result = static_cast<ReadFileCallbackParameters*>(parameters);
            if (result->result == ResultCode_Success && result->buffer)
            {
                XMLDocument document(result->buffer, result->length, "Skeleton");
                if (document.isValid())
                    skeleton->_buildSkeleton(document.getRoot());
            }
            else
                Logger::printf(kTag, Logger::LS_ERROR, "Skeleton file [%s] not found\n", result->path.c_str());
            // The callback has to free the buffer, after the document that was parsed from it is
            // gone. Deleting null is harmless when the read failed.
            delete[] result->buffer;
            result->buffer = nullptr;
        }
    } reader{this};
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(reader, &Reader::read), PropertyList(),
                                            PP_PLAIN_NAME_ONLY);
}

// The placement values travel with the read request and come back in _skeletonHasLoaded, which
// applies them to the finished skeleton.
void Skeleton::loadSkeletonWithCallback(const std::string& path, const SharedPtr<Callback>& completion,
                                        const Vector2& position, float angle, const Vector2& scale,
                                        const std::string& name)
{
    // The first request for "a.xml" is stored under "a.xml". A second one made while that is still
    // waiting gets "a.xml1", and file_num carries the 1 so the key can be rebuilt.
    const size_t pending = mCallbackMap.count(path);
    std::string key = path;
    PropertyList request;
    if (pending != 0)
    {
        key = path + std::to_string(pending);
        request.setValueForKey("file_num", Property(static_cast<int>(pending)));
    }
    request.setValueForKey("pos", Property(position));
    request.setValueForKey("angle", Property(angle));
    request.setValueForKey("name", Property(name));
    request.setValueForKey("scale", Property(scale));
    request.setValueForKey("request_path", Property(path));
    // Stored before the read starts, so the completion can be found even if the read reports back
    // at once.
    mCallbackMap.insert({key, completion});
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(&Skeleton::_skeletonHasLoaded), request,
                                            PP_PLAIN_NAME_ONLY);
}

void Skeleton::_skeletonHasLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    const PropertyList& request = *read->userData;
    const Property* requestPath = request.getValueForKey("request_path");
    // The path as requested is preferred, since that is what the map key was made from.
    std::string key = requestPath ? requestPath->asString() : read->path;
    if (const Property* number = request.getValueForKey("file_num"))
        key += std::to_string(number->asInt());
    auto entry = mCallbackMap.find(key);
    // Nobody is waiting for this result, so the buffer is freed and no skeleton is built.
    if (entry == mCallbackMap.end())
    {
        delete[] read->buffer;
        read->buffer = nullptr;
        return;
    }
    SkeletonLoadedParameters loaded;
    if (read->result == ResultCode_Success && read->buffer)
    {
        loaded.result = ResultCode_Success;
        XMLDocument document(read->buffer, read->length, "Skeleton");
        if (document.isValid())
        {
            loaded.skel = createFromXmlNode(document.getRoot());
            // The request's name replaces the one from the XML. These four keys are read without a
            // null check, so a request must carry them, as loadSkeletonWithCallback makes sure.
            loaded.skel->setName(request.getValueForKey("name")->asString());
            loaded.skel->setLocalPosition2D(request.getValueForKey("pos")->asVector2());
            loaded.skel->setLocalAngleZ(request.getValueForKey("angle")->asFloat());
            loaded.skel->setLocalScale2D(request.getValueForKey("scale")->asVector2());
        }
    }
    else
    {
        loaded.result = ResultCode_ErrorFileNotFound;
        Logger::printf(kTag, Logger::LS_ERROR, "Skeleton file [%s] not found\n", key.c_str());
    }
    delete[] read->buffer;
    read->buffer = nullptr;
    // The completion is copied and its entry erased before the call, so it can request another
    // skeleton without meeting its own finished entry.
    SharedPtr<Callback> completion = entry->second;
    mCallbackMap.erase(entry);
    // The completion takes over the skeleton, which is null if none was built. Without a
    // completion it has no owner and is deleted.
    if (completion)
        completion->invoke(&loaded);
    else
        delete loaded.skel;
}

} // namespace Orvel
