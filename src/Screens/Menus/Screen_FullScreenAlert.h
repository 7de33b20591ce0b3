// The full-screen alert (screen 517): one text over the screen below that swings, grows and fades
// in over half a second, stays until the close button or the back key, then swings, shrinks and
// fades out and pops itself. The level list shows a gift level's opening date with it.
#pragma once

#include <string>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Screens/Common/QelmScreen.h"

namespace Orvel
{
class Widget_Label;
} // namespace Orvel

namespace Dadez
{

class Screen_FullScreenAlert : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_FullScreenAlert.xml";
    static constexpr const char* kCurvePath = "/Dadez/Curves/ease_in_out.xml";
    static constexpr int W_Text = 100;
    static constexpr int W_Close = 200;
    static constexpr float kFadeTime = 0.5f;

    Screen_FullScreenAlert();

    void enter() override;
    void exit() override { }
    void regainedTop() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override { drawWidgetsStandard(layer); }
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _curveLoadCallback(void* path);
    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    float fadeTime() const { return mFadeTime; }
    bool closing() const { return mClosing; }
    Orvel::Widget_Label* textLabel() const { return mTextLabel; }
    const std::string& text() const { return mText; }

private:
    float _curve(float position) const;

    Orvel::Widget_Label* mTextLabel = nullptr;
    std::string mText;
    float mFadeTime = -1.0f;
    bool mClosing = false;
    Orvel::Color mBaseTextColor = Orvel::Color::White;
    float mBaseAngle = 0.0f;
    Orvel::SharedPtr<Orvel::Curve> mFadeCurve;
    float mTextScale = 1.0f;
    bool mCloseGuard = false;
    bool mBuilt = false;
};

} // namespace Dadez
