/*
 * Turns a transition id into a new Transition by asking a list of factory callbacks in order until
 * one delivers. The list starts with transitionFromNameDefault, which knows the built-in kinds.
 * Callbacks take a void pointer, so id and result travel in a TransitionLoaderParameters record.
 */
#include "ScreenManagement/TransitionLoader.h"

#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Iris.h"
#include "ScreenManagement/Transition_Slide.h"
#include "ScreenManagement/Transition_Widget_Slide.h"
#include "ScreenManagement/Transition_Wipe.h"

namespace Orvel
{
std::vector<SharedPtr<Callback>> TransitionLoader::mTransitionFunctions{
    CreateCallbackPtr(&TransitionLoader::transitionFromNameDefault)};

Transition* TransitionLoader::createTransition(unsigned int id)
{
    for (SharedPtr<Callback>& factory : mTransitionFunctions)
    {
        // A fresh record for each factory keeps changes made by one from reaching the next.
        TransitionLoaderParameters parameters;
        parameters.transitionId = id;
        factory->invoke(&parameters);
        // The caller owns the result; ScreenManager deletes it in _deleteTransitions.
        if (parameters.transition != nullptr)
            return parameters.transition;
    }
    return nullptr;
}

void TransitionLoader::transitionFromNameDefault(void* parameters)
{
    auto* record = static_cast<TransitionLoaderParameters*>(parameters);
    // An unknown id leaves this null, which tells createTransition to try the next factory.
    record->transition = nullptr;
    switch (record->transitionId)
    {
    case TRANSITION_WIPE:
        record->transition = new Transition_Wipe();
        break;
    case TRANSITION_FADE:
        record->transition = new Transition_Fade();
        break;
    case TRANSITION_BLOCK:
        record->transition = new Transition_Block();
        break;
    case TRANSITION_SLIDE:
        record->transition = new Transition_Slide();
        break;
    case TRANSITION_IRIS:
        record->transition = new Transition_Iris();
        break;
    case TRANSITION_WIDGET_SLIDE:
        record->transition = new Transition_Widget_Slide();
        break;
    default:
        break;
    }
}
} // namespace Orvel
