/*
 * Hands out actors by channel and id, creating one on the first request and returning the stored
 * one on later requests. The manager owns the actors it creates and deletes them on replacement,
 * on clearing a channel and in its destructor, so callers hold borrowed pointers that those steps
 * invalidate.
 */
#include "Animation/SkeletonActorManager.h"

#include "Animation/SkeletonActor.h"

namespace Orvel
{

SkeletonActorManager* SkeletonActorManager::getInstancePtr()
{
    static SkeletonActorManager instance;
    return &instance;
}

SkeletonActorManager::~SkeletonActorManager()
{
    for (auto& channel : mChannels)
        for (NamedSkeletonActor& named : channel.second)
            delete named.actor;
    mChannels.clear();
}

SkeletonActor* SkeletonActorManager::getSkeletonActorWithID(const std::string& channel, const std::string& id,
                                                            CreationCollisionBehavior collisionBehavior,
                                                            ChannelBehavior channelBehavior)
{
    auto found = mChannels.find(channel);
    if (found == mChannels.end())
    {
        SkeletonActor* actor = new SkeletonActor();
        mChannels[channel].push_back({id, actor});
        return actor;
    }
    std::vector<NamedSkeletonActor>& actors = found->second;
    for (NamedSkeletonActor& named : actors)
    {
        if (named.id != id)
            continue;
        // The new actor takes the same slot, so the id and its position stay, but pointers handed
        // out earlier for this id dangle.
        if (collisionBehavior == CCB_REPLACE)
        {
            delete named.actor;
            named.actor = new SkeletonActor();
        }
        return named.actor;
    }
    // Reached only when the id is absent, so asking for a stored id never clears its channel. With
    // a and b stored, asking for c leaves just c.
    if (channelBehavior == CB_CLEAR_CHANNEL)
    {
        for (NamedSkeletonActor& named : actors)
            delete named.actor;
        actors.clear();
    }
    SkeletonActor* actor = new SkeletonActor();
    actors.push_back({id, actor});
    return actor;
}

bool SkeletonActorManager::clearChannel(const std::string& channel)
{
    auto found = mChannels.find(channel);
    if (found == mChannels.end())
        return false;
    for (NamedSkeletonActor& named : found->second)
        delete named.actor;
    mChannels.erase(found);
    return true;
}

size_t SkeletonActorManager::getActorCount(const std::string& channel) const
{
    auto found = mChannels.find(channel);
    return found == mChannels.end() ? 0 : found->second.size();
}

} // namespace Orvel
