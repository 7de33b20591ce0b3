/*
 * Handles a failed layout load in two stages. The hook that install sets only queues the failure,
 * under the mutex, since loads can run on another thread. serviceOnMainThread later finds the
 * failed screen by its widget manager and removes it from the stack, or puts the failure back to
 * wait for a later frame. The install call must be repeated after a reset of the screen manager,
 * which forgets the loader for the error screen.
 */
#include "Screens/Common/LayoutFailureGuard.h"

#include "Flow/NotificationSingleton.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/Screen_LayoutError.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"

namespace Dadez
{

namespace
{
constexpr const char* kTag = "KQV";
constexpr float kNoticeSeconds = 5.0f;

int screenCount()
{
    // The size is made signed because _fallBack counts down and must be able to reach -1 when the
    // bottom screen goes.
    return static_cast<int>(Orvel::ScreenManager::mScreenStack.size());
}

// Any status other than LOAD_NOT_FOUND is reported as damage.
std::string reasonOf(int32_t status)
{
    return status == Orvel::WidgetHelper::LOAD_NOT_FOUND ? "cannot be read" : "is damaged (not a layout)";
}
} // namespace

LayoutFailureGuard& LayoutFailureGuard::instance()
{
    static LayoutFailureGuard guard;
    return guard;
}

void LayoutFailureGuard::install()
{
    Orvel::WidgetHelper::layoutFailed = [this](const std::string& path, Orvel::WidgetManager* manager, int32_t status)
    { layoutFailed(path, manager, status); };
    // Registered each time: the screen manager's reset forgets its loaders.
    Orvel::ScreenManager::addScreenLoader(
        Orvel::CreateMemberCallbackPtr(*this, &LayoutFailureGuard::_buildErrorScreen), kLoaderKey);
    mInstalled = true;
}

void LayoutFailureGuard::uninstall()
{
    Orvel::WidgetHelper::layoutFailed = nullptr;
    mInstalled = false;
    std::lock_guard lock(mMutex);
    mPending.clear();
    // The loader goes with the screen manager's next reset; it builds nothing but the error screen.
}

void LayoutFailureGuard::layoutFailed(const std::string& path, Orvel::WidgetManager* manager, int32_t status)
{
    // The manager is the only link from a failure to its screen, so without one there is nothing
    // to look for.
    if (manager == nullptr)
        return;
    std::lock_guard lock(mMutex);
    mPending.push_back({path, manager, status, 0});
}

void LayoutFailureGuard::serviceOnMainThread()
{
    std::vector<Failure> failures;
    {
        std::lock_guard lock(mMutex);
        // The queue is emptied by a swap so that the mutex is free during the fallbacks: a layout
        // that fails while screens change calls layoutFailed, which takes the same mutex.
        failures.swap(mPending);
    }
    std::vector<Failure> waiting;
    for (Failure& failure : failures)
    {
        int index = -1;
        // Searched anew for each failure, as an earlier fallback may have shortened the stack. The
        // manager pointer is only compared, not dereferenced. The loop runs to the end, so the
        // highest match counts.
        for (int i = 0; i < screenCount(); ++i)
            if (Orvel::ScreenManager::mScreenStack[static_cast<size_t>(i)]->mWidgetMgr == failure.manager)
                index = i;
        if (index >= 0)
            _fallBack(failure, index);
        else if (++failure.framesWaited < kFramesToFindTheScreen)
            waiting.push_back(failure);
    }
    std::lock_guard lock(mMutex);
    // Waiting failures go in front of those queued meanwhile, which keeps them in order of
    // arrival.
    mPending.insert(mPending.begin(), waiting.begin(), waiting.end());
}

void LayoutFailureGuard::_fallBack(const Failure& failure, int stackIndex)
{
    // The screen goes wherever it stands, with the screens pushed above it meanwhile (a play
    // screen's results overlay belongs to the play, and means nothing without it).
    const bool onlyScreen = stackIndex == 0;
    const std::string message = "This screen cannot be shown: its layout " + failure.path + " "
        + reasonOf(failure.status) + (onlyScreen ? "." : ". Back to the previous screen.");
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "%s\n", message.c_str());
    // Pops from the top down to and including the failed screen: with four screens and index 2,
    // screens 3 and 2 go and 0 and 1 stay.
    for (int above = screenCount() - 1; above >= stackIndex; --above)
        Orvel::ScreenManager::popScreen(true);
    if (onlyScreen)
    {
        Orvel::PropertyList parameters;
        parameters.setValueForKey(Screen_LayoutError::kMessageProperty, Orvel::Property(message));
        Orvel::ScreenManager::pushScreen(Screen_LayoutError::kScreenId, parameters);
    }
    // Committed before the notice is raised. The error screen carries the message itself, so it
    // gets no notice.
    Orvel::ScreenManager::commitScreenChanges();
    if (!onlyScreen)
        NotificationSingleton::getInstancePtr()->notify(message, "standard", kNoticeSeconds, 0,
                                                        Orvel::Vector2(0.0f, 0.0f));
}

void LayoutFailureGuard::_buildErrorScreen(void* parameters)
{
    auto* record = static_cast<Orvel::ScreenManager::ScreenLoaderParameters*>(parameters);
    // The loader sees requests for other screens too, and must leave alone a screen that is
    // already built.
    if (record->screenId == Screen_LayoutError::kScreenId && record->screen == nullptr)
        record->screen = new Screen_LayoutError();
}

} // namespace Dadez
