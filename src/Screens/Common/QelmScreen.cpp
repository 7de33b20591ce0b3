/*
 * Forwards a screen's touches to its widget manager, plays the click of push buttons and sets up
 * the OpenGL ES 1 state that widgets are drawn in. The manager is created in the constructor and
 * destroyed with the screen, so the handlers use it without a null check. Drawing runs through one
 * sprite batch, started before the projection is set and flushed after all widgets are in it.
 */
#include "Screens/Common/QelmScreen.h"

#include <GLES/gl.h>

#include "Widgets/WidgetManager.h"
#include "Graphics/GraphicsGL.h"
#include "Widgets/Widget_PushButton.h"
#include "Math/ScreenCoord.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

QelmScreen::QelmScreen(unsigned int screenId)
    : Orvel::GameScreen(screenId)
{
    mWidgetMgr = new Orvel::WidgetManager(this, Orvel::ScreenCoord::sScreenSize);
}

QelmScreen::~QelmScreen()
{
    // The widgets go first, because clearing them needs the manager that is deleted next.
    mWidgetMgr->clearAndDestroyAllWidgets();
    delete mWidgetMgr;
    mWidgetMgr = nullptr;
}

void QelmScreen::beingStacked()
{
    mWidgetMgr->_clearFingers();
}

void QelmScreen::touchDown(int fingerId, Orvel::Vector2 position)
{
    mWidgetMgr->touchDown(fingerId, position);
}

void QelmScreen::touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous)
{
    mWidgetMgr->touchMoved(fingerId, position, previous);
}

void QelmScreen::touchUp(int fingerId, Orvel::Vector2 position)
{
    mWidgetMgr->touchUp(fingerId, position);
}

void QelmScreen::handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event)
{
    // The type test must come before the cast below, which is unchecked. Disabled buttons stay
    // silent.
    if (widget == nullptr || widget->getWidgetType() != Orvel::WT_PUSH_BUTTON || !widget->isEnabled())
        return;
    const auto* button = static_cast<const Orvel::Widget_PushButton*>(widget);
    // Buttons that react on the press itself get neither of the two clicks here.
    if (button->mReactOnDown)
        return;
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    if (event == Orvel::FE_ACCEPT_DOWN)
        sounds->playSoundFromGroup(kButtonPressSoundGroup, 1.0f, 1.0f);
    else if (event == Orvel::FE_RELEASE_LEFT || event == Orvel::FE_RELEASE_UP)
        sounds->playSoundFromGroup(kButtonReleaseSoundGroup, 1.0f, 1.0f);
}

void QelmScreen::applyScreenProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is given as the screen height and top as 0, which makes y grow downwards.
    glOrthof(0.0f, Orvel::ScreenCoord::sScreenSize.x, Orvel::ScreenCoord::sScreenSize.y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Puts geometry at z 0 at depth 0.11, just beyond the near plane at 0.1; without the shift it
    // would be clipped.
    glTranslatef(0.0f, 0.0f, -0.11f);
    Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void QelmScreen::drawWidgetsStandard(int layer)
{
    if (layer == 0)
        return;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    applyScreenProjection();
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

} // namespace Dadez
