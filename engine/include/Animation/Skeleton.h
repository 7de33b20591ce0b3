/*
 * Holds a tree of named bones and the sprites hung on them as one drawable node, together with the
 * animation manager that moves them. A skeleton is built from XML, given either as a parsed
 * element or as a path, and the callback form hands the result over in SkeletonLoadedParameters.
 * Bones and sprites are filed by name in separate maps, bones as raw pointers and sprites as
 * shared ones. The embedded manager points back at its skeleton, which ties their lifetimes
 * together.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <libxml/tree.h>

#include "Animation/SkeletonAnimationManager.h"
#include "Containers/SharedPtr.h"
#include "Graphics/DrawableNode.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class Skeleton;
class SpriteBatch;
class SpriteInstance;

// One named joint of a skeleton (node id 2).
class Bone : public Node
{
public:
    explicit Bone(const std::string& name);
    ~Bone() override = default;

    void setSkeleton(Skeleton* skeleton) { mSkeleton = skeleton; }
    Skeleton* getSkeleton() const { return mSkeleton; }

private:
    // Borrowed: the defaulted destructor leaves the skeleton alone. It stays null until
    // setSkeleton is called, so test getSkeleton before using it on a bone made by hand.
    Skeleton* mSkeleton = nullptr;
};

// A drawable node (id 1) owning a tree of named bones, sprite instances hung on them and the
// animation manager that moves them; built from a skeleton file (root "Skeleton").
class Skeleton : public DrawableNode
{
public:
    static constexpr int32_t NODE_ID = 1;
    static constexpr int32_t BONE_NODE_ID = 2;

    // Handed to a loadSkeletonWithCallback completion; the receiver owns skel.
    struct SkeletonLoadedParameters
    {
        int32_t result = 0; // 1 the file was read, 3 not found
        // Null by default, and a result of 0 is neither of the listed codes, so check both before
        // use. A receiver that drops the pointer without deleting it leaks the skeleton.
        Skeleton* skel = nullptr;
    };

    Skeleton(const std::string& name, int32_t id);
    Skeleton(const std::string& name, const Vector2& position, float angle, const Vector2& scale);
    ~Skeleton() override;
    // A copied animation manager would still point at the source skeleton, and both objects would
    // hold the same raw bone pointers.
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    static Skeleton* createFromXmlNode(xmlNodePtr root);
    static void loadSkeletonWithCallback(const std::string& path, const SharedPtr<Callback>& completion,
                                         const Vector2& position, float angle, const Vector2& scale,
                                         const std::string& name);
    void loadFromXMLFile(const std::string& path);

    void addRootBone(Bone* bone);
    void addChildBone(Bone* parent, Bone* bone);
    SharedPtr<SpriteInstance> addSpriteAsChildToBone(Bone* bone, const std::string& name,
                                                     const std::string& relativePath, int localLayer);

    Bone* getBone(const std::string& name) const;
    SharedPtr<SpriteInstance> getSprite(const std::string& name) const;
    Node* getNode(const std::string& name) const;

    void update(float dt);
    void draw(SpriteBatch* batch) override;
    void setLayer(int layer) override;
    void setColor(const Color& color);
    void setScreenSpace(bool screenSpace);
    void playSpriteAnimations();
    void pauseSpriteAnimations();

    SkeletonAnimationManager& getAnimationManager() { return mAnimationManager; }
    const std::map<std::string, Bone*>& getBones() const { return mBones; }
    const std::map<std::string, SharedPtr<SpriteInstance>>& getSprites() const { return mSprites; }
    const Color& getColor() const { return mColor; }
    bool isScreenSpace() const { return mScreenSpace; }
    const std::string& getCurveCollection() const { return mCurveCollection; }
    const std::string& getSpriteCollection() const { return mSpriteCollection; }

    // Completions of pending loadSkeletonWithCallback requests by request key.
    static std::multimap<std::string, SharedPtr<Callback>> mCallbackMap;

    static void _skeletonHasLoaded(void* parameters);

private:
    void _buildSkeleton(xmlNodePtr root);
    static void _recursiveBuildSkeleton(xmlNodePtr element, Skeleton* skeleton, Bone* parent);
    static void _setNodeProperties(xmlNodePtr element, Node* node);
    void _loadAnimationSet(const std::string& path);
    bool _nameIsFree(const std::string& name) const;

    std::map<std::string, Bone*> mBones;
    std::map<std::string, SharedPtr<SpriteInstance>> mSprites;
    // Keyed by address without owning: an entry does not keep its sprite alive, so it must go when
    // the sprite goes, or a new sprite at the same address could inherit the old layer.
    std::map<SpriteInstance*, int> mLocalLayers;
    // Declared after the maps and therefore destroyed before them, so the map objects still exist
    // while the manager is torn down.
    SkeletonAnimationManager mAnimationManager;
    Color mColor = Color::White;
    std::string mCurveCollection;
    std::string mSpriteCollection;
    bool mScreenSpace = false;
};

} // namespace Orvel
