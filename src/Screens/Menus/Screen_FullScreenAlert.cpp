/*
 * Shows a text label and animates it from a countdown, mFadeTime, that runs once for opening and
 * once more for closing. Setup is a chain of callbacks: enter() asks for the easing curve, its
 * callback loads the layout, and the layout's callback finds the label and starts the countdown.
 * From then on update() turns the time left into colour, angle and scale, and pops the screen when
 * the closing countdown ends. loadPropertyList() has to come before the layout is ready, since the
 * text is put into the label there.
 */
#include "Screens/Menus/Screen_FullScreenAlert.h"

#include <algorithm>

#include "Animation/CurveManager.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

namespace
{

// k must stay within 0 to 1, or the product may not fit the byte; fractions are cut off, so 255 at
// 0.5 gives 127.
uint8_t times(uint8_t channel, float k)
{
    return static_cast<uint8_t>(static_cast<float>(channel) * k);
}

} // namespace

Screen_FullScreenAlert::Screen_FullScreenAlert()
    : QelmScreen(SCREEN_FULL_SCREEN_ALERT)
{
}

void Screen_FullScreenAlert::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* text = properties.getValueForKey("Text"))
        mText = text->asString();
}

void Screen_FullScreenAlert::enter()
{
    Orvel::CurveManager::getManager()->getCurve(
        mFadeCurve, kCurvePath, Orvel::CreateMemberCallbackPtr(*this, &Screen_FullScreenAlert::_curveLoadCallback));
}

void Screen_FullScreenAlert::_curveLoadCallback(void* path)
{
    const auto* loaded = static_cast<const Orvel::CurveLoadedParameters*>(path);
    // Results for another curve are ignored, and mBuilt keeps a repeated call from loading the
    // layout twice. A missing curve still builds the page, with _curve() falling back to a
    // straight line.
    if (loaded == nullptr || loaded->path != kCurvePath || mBuilt)
        return;
    if (loaded->curve)
        mFadeCurve = loaded->curve;
    mBuilt = true;
    _buildUI();
}

void Screen_FullScreenAlert::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_FullScreenAlert::_finishedLoadingWidgets));
}

void Screen_FullScreenAlert::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "The alert layout %s did not load\n",
                              kLayoutPath);
        return;
    }
    mTextLabel = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, W_Text);
    if (mTextLabel == nullptr)
        return;
    // The resting angle and colour are saved before update() starts overwriting them on the label.
    mBaseAngle = mTextLabel->getLocalAngleZ();
    mFadeTime = kFadeTime;
    mBaseTextColor = mTextLabel->mTextColor;
    if (!mText.empty())
    {
        mTextLabel->setText(mText);
        ScreenSettings::wrapTextInLabel(mTextLabel, 1.5f);
        mTextScale = mTextLabel->mTextScale;
    }
}

float Screen_FullScreenAlert::_curve(float position) const
{
    return mFadeCurve ? mFadeCurve->evaluate(position) : std::clamp(position, 0.0f, 1.0f);
}

void Screen_FullScreenAlert::backKeyPressed()
{
    // Without the guard a second press would restart the closing countdown.
    if (mCloseGuard)
        return;
    mCloseGuard = true;
    mClosing = true;
    mFadeTime = kFadeTime;
}

void Screen_FullScreenAlert::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == W_Close)
        backKeyPressed();
}

void Screen_FullScreenAlert::update(float dt, bool isTop)
{
    if (!isTop)
        return;
    mWidgetMgr->update(dt);
    if (mTextLabel == nullptr)
        return;
    if (mFadeTime > 0.0f)
    {
        mFadeTime -= dt;
        if (mFadeTime <= 0.0f)
        {
            mFadeTime = 0.0f;
            if (mClosing)
            {
                Orvel::ScreenManager::popScreen(false);
                Orvel::ScreenManager::commitScreenChanges();
            }
        }
    }
    if (mFadeTime < 0.0f)
        return;
    // p runs from 0 to 1 when opening and back when closing: with 0.125 left it is 0.75 on the way
    // in and 0.25 on the way out. After opening the time rests at 0, so p stays 1.
    const float p = mClosing ? 2.0f * mFadeTime : 2.0f * (kFadeTime - mFadeTime);
    const float v = _curve(p);
    Orvel::Color background(0, 0, 0, 0);
    float k = 0.0f;
    if (v > 0.0f)
    {
        // A curve value above 1 is held at 255, since the product would not fit the byte.
        const auto a = static_cast<uint8_t>(v >= 1.0f ? 255 : static_cast<int>(v * 255.0f));
        background = Orvel::Color(a, a, a, a);
        k = std::min(1.0f, v);
    }
    const Orvel::Color text(times(mBaseTextColor.r, k), times(mBaseTextColor.g, k), times(mBaseTextColor.b, k),
                            times(mBaseTextColor.a, k));
    for (int id = 0; id <= mWidgetMgr->getHighestWidgetId(); ++id)
        if (auto* label = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, id))
        {
            label->mBackgroundColor = background;
            label->mTextColor = text;
        }
    const float swing = mClosing ? -0.3f : 0.3f;
    // v = 0 gives the base angle minus 0.3 when opening and plus 0.3 when closing, while v = 1
    // gives the base angle in both, so the label leaves by turning on in the direction it came.
    mTextLabel->setLocalAngleZ((mBaseAngle - swing) + v * swing);
    // The curve is applied a second time for the size, which goes from half to full: c = 0.5 gives
    // three quarters.
    const float c = _curve(v);
    mTextLabel->mTextScale = mTextScale / 2.0f + c * (mTextScale - mTextScale / 2.0f);
    mTextLabel->_setTextTopLeft();
    mTextLabel->setLocalScale2D(Orvel::Vector2(0.5f + 0.5f * c, 0.5f + 0.5f * c));
}

} // namespace Dadez
