#include "Screens/Menus/Screen_LoadingOverlay.h"

#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Play/Screen_Game.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Animation.h"

namespace Dadez
{

namespace
{
constexpr int kAnimationTouchPriority = 2;
constexpr const char* kSkeletonPath = "/Dadez/Skeletons/TQVHome00_mm_model00.skeleton";
constexpr const char* kAnimationListPath = "/Dadez/Animations/TQVHome00_TQVHome00.xml";
constexpr const char* kActorName = "Loading";
constexpr const char* kIdleGroup = "Group_Loading";
} // namespace

Screen_LoadingOverlay::Screen_LoadingOverlay()
    : QelmScreen(SCREEN_LOADING_OVERLAY)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_LoadingOverlay::enter()
{
    _buildUI();
}

void Screen_LoadingOverlay::exit()
{
    // The level under the overlay has its music again (only when music is on).
    if (auto* play = dynamic_cast<Screen_Game*>(Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY)))
        play->ensureMusicIsPlaying(false);
}

void Screen_LoadingOverlay::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_LoadingOverlay::draw(int layer)
{
    drawWidgetsStandard(layer);
}

void Screen_LoadingOverlay::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_LoadingOverlay::_finishedLoadingWidgets));
}

void Screen_LoadingOverlay::_finishedLoadingWidgets(void*)
{
    Orvel::Widget* placeholder = mWidgetMgr->getWidget(kPlaceholderWidgetId);
    if (placeholder == nullptr)
        return;
    auto* animation = new Orvel::Widget_Animation(kAnimationWidgetId, placeholder->getLocalPosition2D(),
                                                  Orvel::Vector2(1.0f, 1.0f));
    animation->setIdleAnimationOrGroup(kIdleGroup);
    animation->setTappedAnimationOrGroup("");
    // The actor's name is its scene: the list is filtered to that scene (which registers it and loads only its
    // animations) and every group stays, so the idle group is known.
    animation->loadSkeletonActor(kSkeletonPath, kAnimationListPath, kActorName, kActorName, "");
    animation->setSkeletonScale(Orvel::Vector2(0.5f, -0.5f));
    animation->setLayer(placeholder->getLayer());
    mWidgetMgr->addWidget(animation, kAnimationTouchPriority);
}

} // namespace Dadez
