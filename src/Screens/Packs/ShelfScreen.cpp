/*
 * Plays the jiggle of tapped buttons and draws the widgets for the shelf screens. The curve
 * arrives through a callback, _startJiggle sets a button's remaining time, and update turns that
 * time into a scale before the widget manager advances. Until the curve has arrived the timers
 * still run down, but the buttons keep their normal size.
 */
#include "Screens/Packs/ShelfScreen.h"

#include <algorithm>

#include "Animation/CurveManager.h"
#include "Data/DadezConstants.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

const Orvel::Color ShelfScreen::kSilhouette(0.1f, 0.1f, 0.1f, 1.0f);

ShelfScreen::ShelfScreen(unsigned int screenId)
    : QelmScreen(screenId)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
    mWidgetMgr->mMultiTouch = true;
}

void ShelfScreen::_requestJiggleCurve()
{
    Orvel::CurveManager::getManager()->getCurve(
        mJiggleCurve, kJiggleCurvePath, Orvel::CreateMemberCallbackPtr(*this, &ShelfScreen::_curveLoadCallback));
}

void ShelfScreen::_curveLoadCallback(void* parameters)
{
    const auto* loaded = static_cast<const Orvel::CurveLoadedParameters*>(parameters);
    if (loaded != nullptr && loaded->path == kJiggleCurvePath && loaded->curve)
        mCurveLoaded = true;
}

// Starting again during a jiggle puts the same entry back to the full duration.
void ShelfScreen::_startJiggle(int widgetId)
{
    mJiggles[widgetId] = DadezConstants::JIGGLE_DURATION;
}

void ShelfScreen::update(float dt, bool)
{
    for (auto& [id, time] : mJiggles)
    {
        // Finished entries stay in the map at zero and are skipped from then on.
        if (time <= 0.0f)
            continue;
        time = std::max(time - dt, 0.0f);
        // The curve is read at the elapsed fraction: with a quarter of the time left it is
        // evaluated at 0.75.
        const float p = time > 0.0f ? std::min(1.0f, time / DadezConstants::JIGGLE_DURATION) : 0.0f;
        const float curve = mCurveLoaded && mJiggleCurve ? mJiggleCurve->evaluate(1.0f - p) : 1.0f;
        // A curve value of 1 is the rest size. Width and height change by opposite amounts, so f =
        // 0.1 gives 1.1 by 0.9.
        const float f = DadezConstants::JIGGLE_CURVE_FACTOR * (curve - 1.0f);
        if (Orvel::Widget* button = mWidgetMgr->getWidget(id))
            button->setLocalScale2D(Orvel::Vector2(1.0f + f, 1.0f - f));
    }
    mWidgetMgr->update(dt);
}

void ShelfScreen::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    if (!PackScreens::playBackButtonSound(widget, event, 0))
        QelmScreen::handleFocus(widget, event);
}

void ShelfScreen::_drawShelf(int layer)
{
    if (layer == 0)
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    applyScreenProjection();
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 1);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 2, 2);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 3, 100);
    mSpriteBatch.flush();
}

} // namespace Dadez
