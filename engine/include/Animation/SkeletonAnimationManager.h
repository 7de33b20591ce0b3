#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "Animation/Animation.h"

namespace Orvel
{

class BasicBinaryReader;
class Skeleton;

// The animation manager of one skeleton: fills itself from animation XML (root "Animations") or a
// binary animation set (magic 0xC081DA11), whole or filtered to a set of animation names, and keeps
// the skeleton's sprites playing and pausing with the current animation.
class SkeletonAnimationManager : public AnimationManager
{
public:
    static const char* const ANIMATION_LIST_POINTER_KEY; // "anilist_pointer"
    static constexpr uint32_t BINARY_MAGIC = 0xC081DA11u;
    // The filter of a pending filtered binary load; empty means no filter.
    static std::set<std::string> tempAnimationsToLoad;

    explicit SkeletonAnimationManager(Skeleton* skeleton);

    void loadAnimationsFromXml(const std::string& path, int behaviour);
    void loadAnimationsFromXml(const std::string& path, int behaviour, const std::set<std::string>& names);
    void loadAnimationsFromBin(const std::string& path, int behaviour);
    void loadAnimationsFromBin(const std::string& path, int behaviour, const std::set<std::string>& names);

    // Loads a binary set from memory with the current tempAnimationsToLoad filter. A set that is not
    // valid to its last byte is rejected whole (logged) and adds nothing; returns whether it loaded.
    bool loadAnimationBinFromMemory(const uint8_t* data, uint64_t size);
    // Loads animation XML from memory, with or without a filter (null: none).
    void loadAnimationXmlFromMemory(const void* data, size_t size, const std::set<std::string>* filter);

    void playCurrentAnimation() override;
    void pauseCurrentAnimation() override;

    Skeleton* getSkeleton() const { return mSkeleton; }
    size_t getAnimationCount() const { return mAnimations.size(); }

    void _animationsHaveLoaded(void* parameters);
    void _animationBinHasLoaded(void* parameters);
    bool _loadV1AnimationBin(BasicBinaryReader& reader, const std::set<std::string>& names);
    void _handleLoadBehavior(int behaviour);

private:
    Skeleton* mSkeleton;
    // The filter of the XML load in progress; the read's property list carries its address as a
    // pointer property, which is honoured only when it names this very set.
    const std::set<std::string>* mPendingXmlFilter = nullptr;
};

} // namespace Orvel
