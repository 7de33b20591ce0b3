// The base of every game screen: the engine screen joined with the widget-event interface, with the
// screen's own widget manager (sized to the screen when built) and sprite batch. Touches go to the
// widget manager, every finger is dropped when another screen is pushed over this one, and push
// buttons click (sound groups 140 on press, 141 on release). Entering, leaving, updating and drawing
// are each screen's own.
#pragma once

#include "Widgets/Widget.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/GameScreen.h"

namespace Dadez
{

class QelmScreen : public Orvel::GameScreen, public Orvel::WidgetManagerEventHandler
{
public:
    static constexpr unsigned int kButtonPressSoundGroup = 140;
    static constexpr unsigned int kButtonReleaseSoundGroup = 141;

    explicit QelmScreen(unsigned int screenId);
    ~QelmScreen() override;

    void beingStacked() override;
    void touchDown(int fingerId, Orvel::Vector2 position) override;
    void touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous) override;
    void touchUp(int fingerId, Orvel::Vector2 position) override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;

protected:
    // Nothing on layer 0; on every other layer all widgets in one layered batch over the screen's
    // orthographic projection (y down).
    void drawWidgetsStandard(int layer);
    // The screen in points (y down, depth 0.1 to 1.0), identity model-view moved back 0.11, alpha
    // blending: what widgets are drawn in.
    static void applyScreenProjection();

    Orvel::SpriteBatch mSpriteBatch;
};

} // namespace Dadez
