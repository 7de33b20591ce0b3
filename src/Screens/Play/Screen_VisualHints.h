// Screen 551: shows a level's visual hint over the paused level. Previous and next step through
// the hint; done makes the screen passive (the game resumes, the hint stays drawn, dimmed, by the
// play screen) and it stays stacked until the play screen re-enters it. In the level editor the same
// screen edits the hint: a canvas selects, drags, pans and pinch-zooms, and the editor buttons add,
// remove and thin out touches and save the file.
#pragma once

#include <memory>

#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class WidgetManager;
class Widget_Canvas;
} // namespace Orvel

namespace Dadez
{

class VisualHint;

extern const Orvel::Color kBackgroundColor;

class Screen_VisualHints : public QelmScreen, public Orvel::MessageReceiver
{
public:
    enum WidgetIds
    {
        W_Canvas = 0,
        W_Dim = 10,
        W_Previous = 502,
        W_Next = 503,
        W_Done = 511,
        W_NumberTemplate = 600,
        W_StopAdding = 700,
        W_AddTouches = 701,
        W_RemoveTouch = 702,
        W_HalveStroke = 703,
        W_Save = 704,
    };
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_VisualHints.xml";
    static constexpr int kFirstLabelId = 1000;

    Screen_VisualHints();
    ~Screen_VisualHints() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    bool consumesInput() override { return mActive; }
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void reEnter();
    void removeScreen();
    void showHints(bool show) { mShowing = show; }
    void resetHints() { }
    bool showingHints() const;
    void drawHints(int layer);

    bool isActive() const { return mActive; }
    bool isShowing() const { return mShowing; }
    bool addPointMode() const { return mAddPointMode; }
    VisualHint* getHint() const { return mHint; }
    Orvel::WidgetManager* getLabelManager() const { return mLabelManager.get(); }

private:
    void _finishedLoadingWidgets(void* result);
    void _onHintsLoaded(void* unused);
    void _onLeaveVisualHintsActive();
    void _showPlayButtons(bool show);
    void _show(int id, bool visible) const;
    void _handleCanvas(const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget);
    void _pinch(Orvel::Widget_Canvas& canvas);
    void _drawWidgets(Orvel::WidgetManager& manager, int layer, float z, float nearPlane, float farPlane);
    void _drawLayerWidgets();

    bool mActive = true;
    bool mShowing = true;
    VisualHint* mHint = nullptr;
    std::unique_ptr<Orvel::WidgetManager> mLabelManager;
    Orvel::Vector2 mDragAnchor{0.0f, 0.0f};
    Orvel::Vector2 mDragOffset{0.0f, 0.0f};
    bool mAddPointMode = false;
    bool mWidgetsLoaded = false;
};

} // namespace Dadez
