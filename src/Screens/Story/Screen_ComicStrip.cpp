/*
 * Sets up eight panels for the engine's strip and passes it time, touches and draw calls. The
 * constructor fills the strip, so it is complete before enter loads the widgets. The end can be
 * reported from two sides, by the strip's update returning true and by its handleTouch returning
 * false, and both go through _endStrip, which acts once.
 */
#include "Screens/Story/Screen_ComicStrip.h"

#include <GLES/gl.h>

#include <string>

#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Rect.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ComicStrip.h"
#include "ScreenManagement/ScreenManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_FingerCatcher.h"

namespace Dadez
{

namespace
{
constexpr int kFingerCatcher = 0;
constexpr int kRestart = 1;

Orvel::SharedPtr<Orvel::Texture> panelTexture(int index)
{
    return Orvel::TextureManager::getManager()->getTexture("/Dadez/Textures/Cutscene-" + std::to_string(index) + ".png",
                                                           Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

struct Panel
{
    int texture;
    Orvel::PropertyList properties;
};
} // namespace

Screen_ComicStrip::Screen_ComicStrip()
    : QelmScreen(SCREEN_COMIC_STRIP)
    , mStrip(std::make_unique<Orvel::ComicStrip>())
{
    _addPanels();
    // One touch is sent before the player can make any; it has to follow _addPanels, so the strip
    // already holds its panels.
    mStrip->handleTouch();
}

// Defined here because the header only forward-declares ComicStrip, and unique_ptr needs the
// complete type to delete it.
Screen_ComicStrip::~Screen_ComicStrip() = default;

void Screen_ComicStrip::_addPanels()
{
    const float W = Orvel::ScreenCoord::sScreenSize.x;
    const float H = Orvel::ScreenCoord::sScreenSize.y;
    auto rect = [](float x, float y, float w, float h) { return Orvel::Rect(x, y, w, h); };
    // The first number picks the Cutscene image. The last three panels reuse image 5 with
    // different rectangles, so eight panels need six images.
    Panel panels[kPanelCount] = {{0, {}}, {1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {5, {}}, {5, {}}};

    Orvel::PropertyList& first = panels[0].properties;
    first.setValueForKey("Size", Orvel::Vector2(W, 2.0f * H));
    // The rectangle travels one full screen height: with H = 800 its y goes from 400 to -400,
    // which suits a picture two screens tall.
    first.setValueForKey("StartRect", rect(0.0f, 0.5f * H, W, H));
    first.setValueForKey("EndRect", rect(0.0f, -0.5f * H, W, H));
    first.setValueForKey("PrePause", 4.0f);
    first.setValueForKey("Duration", 5.0f);
    first.setValueForKey("PostPause", 3.0f);
    first.setValueForKey("Transition", 1);
    first.setValueForKey("TransitionLength", 1.5f);

    Orvel::PropertyList& second = panels[1].properties;
    second.setValueForKey("StartRect", rect(0.0f, 0.1f * H, 0.7f * W, 0.7f * H));
    second.setValueForKey("EndRect", rect(0.0f, 0.0f, W, H));
    second.setValueForKey("Duration", 4.0f);
    second.setValueForKey("PostPause", 2.0f);
    second.setValueForKey("Transition", 0);
    second.setValueForKey("TransitionLength", 0.5f);

    panels[2].properties.setValueForKey("Duration", 3.0f);
    panels[3].properties.setValueForKey("Duration", 2.0f);

    Orvel::PropertyList& fifth = panels[4].properties;
    fifth.setValueForKey("Duration", 3.0f);
    fifth.setValueForKey("Transition", 1);
    fifth.setValueForKey("TransitionLength", 1.5f);
    fifth.setValueForKey("CameraShake", 2);
    fifth.setValueForKey("CameraShakeDelay", 0.0f);

    panels[5].properties.setValueForKey("Duration", 2.0f);
    // Equal start and end rectangles keep the view still on one detail of the picture.
    panels[5].properties.setValueForKey("StartRect", rect(-0.3f * W, -0.1f * H, 0.3f * W, 0.3f * H));
    panels[5].properties.setValueForKey("EndRect", rect(-0.3f * W, -0.1f * H, 0.3f * W, 0.3f * H));
    panels[6].properties.setValueForKey("Duration", 2.0f);
    panels[6].properties.setValueForKey("StartRect", rect(-0.2f * W, 0.3f * H, 0.3f * W, 0.3f * H));
    panels[6].properties.setValueForKey("EndRect", rect(-0.2f * W, 0.3f * H, 0.3f * W, 0.3f * H));
    panels[7].properties.setValueForKey("Duration", 4.0f);
    panels[7].properties.setValueForKey("StartRect", rect(0.0f, 0.0f, 0.9f * W, 0.9f * H));

    for (const Panel& panel : panels)
        mStrip->addPanel(panelTexture(panel.texture), panel.properties);
}

void Screen_ComicStrip::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr, Orvel::SharedPtr<Orvel::Callback>());
}

void Screen_ComicStrip::update(float dt, bool)
{
    mWidgetMgr->update(dt);
    if (mStrip->update(dt))
        _endStrip();
}

void Screen_ComicStrip::_endStrip()
{
    // The strip may go on reporting its end in later frames, and a touch can report it too; the
    // flag keeps the level select from being requested twice.
    if (mEnded)
        return;
    mEnded = true;
    ScreenSettings::goLevelSelect(Orvel::PropertyList());
}

void Screen_ComicStrip::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    if (widgetId == kFingerCatcher)
    {
        auto* catcher = dynamic_cast<Orvel::Widget_FingerCatcher*>(widget);
        if (catcher == nullptr || ret.valInt1 < 1)
            return;
        // framesHeld is 0 for a finger that has just landed, so a finger kept down advances the
        // strip once. Two fingers landing in the same event count as two touches.
        for (const auto& [fingerId, held] : catcher->mFingers)
            if (held.framesHeld == 0 && !mStrip->handleTouch())
                _endStrip();
        return;
    }
    if (widgetId == kRestart)
        ScreenSettings::refreshStack(Orvel::PropertyList(), 0, true);
}

void Screen_ComicStrip::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_ComicStrip::draw(int layer)
{
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (layer == 0)
    {
        mStrip->draw(mSpriteBatch);
        // Clears whatever the strip's drawing left in the modelview matrix, before the flush below
        // and before later layers draw.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    else
    {
        applyScreenProjection();
        mWidgetMgr->drawAll(mSpriteBatch);
    }
    mSpriteBatch.flush();
}

} // namespace Dadez
