#pragma once

// Records the sound requests of a world (one-shots and loop changes) for tests to read back.
#include <vector>

#include "World/World.h"

namespace TestSupport
{

struct WorldSoundLog
{
    std::vector<Dadez::WorldSoundRequest> requests;

    explicit WorldSoundLog(Dadez::World& world)
    {
        world.mSoundListener = [this](const Dadez::WorldSoundRequest& r) { requests.push_back(r); };
    }
    int count(int group, Dadez::WorldSoundRequest::Kind kind) const
    {
        int n = 0;
        for (const Dadez::WorldSoundRequest& r : requests)
            n += r.group == group && r.kind == kind ? 1 : 0;
        return n;
    }
};

} // namespace TestSupport
