#pragma once

#include <map>
#include <string>
#include <vector>

namespace Orvel
{

class SkeletonActor;

// Keeps skeleton actors alive across screens, filed by channel and, within a channel, by id. The
// manager owns every actor it files; screens and widgets only borrow them.
class SkeletonActorManager
{
public:
    enum CreationCollisionBehavior
    {
        CCB_REUSE = 0,
        CCB_REPLACE = 1
    };
    enum ChannelBehavior
    {
        CB_CLEAR_CHANNEL = 0,
        CB_ADD = 1
    };

    struct NamedSkeletonActor
    {
        std::string id;
        SkeletonActor* actor = nullptr;
    };

    static SkeletonActorManager* getInstancePtr();

    SkeletonActor* getSkeletonActorWithID(const std::string& channel, const std::string& id,
                                          CreationCollisionBehavior collisionBehavior, ChannelBehavior channelBehavior);
    bool clearChannel(const std::string& channel);
    size_t getActorCount(const std::string& channel) const;

    SkeletonActorManager() = default;
    ~SkeletonActorManager();
    SkeletonActorManager(const SkeletonActorManager&) = delete;
    SkeletonActorManager& operator=(const SkeletonActorManager&) = delete;

private:
    std::map<std::string, std::vector<NamedSkeletonActor>> mChannels;
};

} // namespace Orvel
