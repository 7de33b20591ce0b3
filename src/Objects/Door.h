#pragma once

// One door of a goal portal: converters linked to it deliver the particles they accept; the door
// shows one drop in the results meter per particle and is full when one link delivered its share.

#include <set>
#include <vector>

#include "Objects/InteractiveObject.h"

namespace Dadez
{

class Generator;

class Door : public InteractiveObject
{
public:
    struct InputData
    {
        Generator* generator = nullptr;
        int delivered = 0;
        int needed = 0;
        float timer = 0.0f;
    };

    Door(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    void addGenerator(Generator* generator);
    bool removeGenerator(Generator* generator);
    bool hasGenerator(Generator* generator) const;
    std::vector<Generator*> getGenerators() const;
    // The fluids the linked converters accept.
    std::set<int> getAcceptableFluids() const;
    // Particles delivered beyond the needed counts.
    int getOverflow() const;
    bool isFull() const { return mOn; }

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void notifyObjectDestroyed(InteractiveObject* other) override;

    std::vector<InputData> mInputs;
    int mMeterCount = 0;
    bool mGameEndSent = false;
    int mDoorFrameIndex = -1;
};

} // namespace Dadez
