#pragma once
// Builds transitions by id through a list of factories; the default factory builds ids 0 to 5.

#include <vector>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class Transition;

class TransitionLoader
{
public:
    enum TransitionId : unsigned int
    {
        TRANSITION_WIPE = 0,
        TRANSITION_FADE = 1,
        TRANSITION_BLOCK = 2,
        TRANSITION_SLIDE = 3,
        TRANSITION_IRIS = 4,
        TRANSITION_WIDGET_SLIDE = 5,
    };

    struct TransitionLoaderParameters
    {
        unsigned int transitionId = 0;
        Transition* transition = nullptr;
    };

    // A new transition owned by the caller, or null when no factory builds the id.
    static Transition* createTransition(unsigned int id);
    // The default factory.
    static void transitionFromNameDefault(void* parameters);

    // The factories, asked in list order; the game appends its own.
    static std::vector<SharedPtr<Callback>> mTransitionFunctions;
};
} // namespace Orvel
