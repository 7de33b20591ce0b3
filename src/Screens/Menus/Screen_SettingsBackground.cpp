/*
 * Draws the settings backdrop and starts music if the hub music is silent; its widgets load
 * without a callback, as nothing is done to them afterwards.
 */
#include "Screens/Menus/Screen_SettingsBackground.h"

#include <GLES/gl.h>

#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"

namespace Dadez
{

Screen_SettingsBackground::Screen_SettingsBackground()
    : QelmScreen(SCREEN_SETTINGS_BACKGROUND)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_SettingsBackground::enter()
{
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    // Music already playing is left to run on, so arriving here does not restart it.
    if (!sound->isHubMusicPlaying())
        sound->playMusicFromGroup(0, false);
    Orvel::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr, Orvel::SharedPtr<Orvel::Callback>());
}

void Screen_SettingsBackground::update(float dt, bool)
{
    mWidgetMgr->update(dt);
}

void Screen_SettingsBackground::draw(int layer)
{
    if (layer == 0)
        return;
    applyScreenProjection();
    struct Pass
    {
        int firstLayer;
        int lastLayer;
        bool setBlend;
        GLenum source;
        GLenum destination;
    };
    // A lastLayer of -1 leaves the range open upwards. The middle pass gives source * below +
    // below * (1 - alpha): black at alpha 0.5 halves what lies below, black at alpha 0 leaves it
    // unchanged. The first pass does not use its factors.
    const Pass passes[] = {
        {0, 0, false, GL_ONE, GL_ONE},
        {1, 1, true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {2, -1, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Pass& pass : passes)
    {
        mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mWidgetMgr->drawLayerRange(mSpriteBatch, pass.firstLayer, pass.lastLayer);
        // Set before this pass's own flush, so the mode applies to these layers.
        if (pass.setBlend)
            Orvel::GraphicsGL::setAlphaBlending(true, pass.source, pass.destination);
        mSpriteBatch.flush();
    }
}

void Screen_SettingsBackground::backKeyPressed()
{
    // The page above handles the back key; the backdrop only marks that it is going.
    if (!mIsLeaving)
        mIsLeaving = true;
}

} // namespace Dadez
