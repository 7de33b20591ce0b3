/*
 * Shows a hint step by step over the paused game and, in edit mode, turns canvas gestures into
 * changes to that hint. The hint arrives as a pointer in the property list, and its labels are
 * created once its file has been checked. mActive decides whether the screen takes input and draws
 * itself; leaving clears it and resumes the game, and reEnter() sets it again. Drawing goes back
 * to front: hint and widgets first, then the number labels, which are sorted by depth.
 */
#include "Screens/Play/Screen_VisualHints.h"

#include <GLES/gl.h>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Play/HintPause.h"
#include "Hints/VisualHint.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_Label.h"

namespace Dadez
{

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const Orvel::Color kBackgroundColor(35, 22, 79, 255);

namespace
{
constexpr float kDimOpacity = 0.5f;
constexpr float kEditorButtonScale = 0.8f;
// W_Save is left out because its visibility depends on edit mode, not on the touch selection or
// the add mode.
constexpr int kEditorButtons[] = {Screen_VisualHints::W_StopAdding, Screen_VisualHints::W_AddTouches,
                                  Screen_VisualHints::W_RemoveTouch, Screen_VisualHints::W_HalveStroke};
} // namespace

Screen_VisualHints::Screen_VisualHints()
    : QelmScreen(SCREEN_VISUAL_HINTS)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    , mLabelManager(std::make_unique<Orvel::WidgetManager>(this, Orvel::ScreenCoord::sScreenSize))
{
    // Pinching reads two fingers from the canvas, so the widget manager must track more than one
    // touch.
    mWidgetMgr->mMultiTouch = true;
}

Screen_VisualHints::~Screen_VisualHints()
{
    // The labels were created in mLabelManager, so they are removed before it is reset. The hint
    // itself is not deleted here: it belongs to someone else and must still be alive at this
    // point.
    if (mHint != nullptr)
        mHint->destroyHintLabels();
    mLabelManager.reset();
}

void Screen_VisualHints::loadPropertyList(const Orvel::PropertyList& properties)
{
    // Cleared first so that a list without "Hints" does not leave the pointer of an earlier one in
    // place. The stored pointer is cast without a check and has to be a VisualHint.
    mHint = nullptr;
    if (const Orvel::Property* hint = properties.getValueForKey("Hints"))
        mHint = static_cast<VisualHint*>(hint->asPointer());
}

void Screen_VisualHints::enter()
{
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_VisualHints::_finishedLoadingWidgets));
    pauseGameUnderHints(true, false);
    // The labels are not made here but in _onHintsLoaded, which runs when the file check reports
    // back.
    if (mHint != nullptr)
        mHint->checkHintFileExists(true, Orvel::CreateMemberCallbackPtr(*this, &Screen_VisualHints::_onHintsLoaded));
}

void Screen_VisualHints::_onHintsLoaded(void*)
{
    if (mHint == nullptr)
        return;
    // The labels are built from the number template and must exist before the first step is
    // selected.
    mHint->createHintLabels(mLabelManager.get(), mWidgetMgr, W_NumberTemplate, kFirstLabelId);
    mHint->setNextStep(false);
}

void Screen_VisualHints::_show(int id, bool visible) const
{
    if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
        widget->setVisible(visible);
}

void Screen_VisualHints::_showPlayButtons(bool show)
{
    for (int id : {W_Previous, W_Next, W_Done})
        _show(id, show);
    // The editor buttons are hidden whichever way show is set; they come back through a selection
    // or a change of add mode.
    for (int id : kEditorButtons)
        _show(id, false);
    _show(W_Save, show && mHint != nullptr && mHint->isEditMode());
}

void Screen_VisualHints::_finishedLoadingWidgets(void* result)
{
    // A missing result counts as status 0 and so as a failure, which leaves mWidgetsLoaded false
    // and the widgets unconfigured.
    const int status = result ? *static_cast<int*>(result) : 0;
    if (status != 1)
    {
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "visual hints layout not loaded (%d)\n", status);
        return;
    }
    mWidgetsLoaded = true;
    _showPlayButtons(true);
    if (auto* dim = dynamic_cast<Orvel::Widget_Label*>(mWidgetMgr->getWidget(W_Dim)))
    {
        dim->mBackgroundColor = kBackgroundColor;
        dim->mTransparency = kDimOpacity;
    }
    // The scale is applied to the current base size, so this must run once per loaded layout: a
    // width of 100 becomes 80, and a second run would make it 64.
    if (mHint != nullptr && mHint->isEditMode())
        for (int id : {W_Previous, W_Next, W_Done, W_StopAdding, W_AddTouches, W_RemoveTouch, W_HalveStroke, W_Save})
            if (Orvel::Widget* button = mWidgetMgr->getWidget(id))
                button->setBaseSize(button->getBaseSize() * kEditorButtonScale);
}

void Screen_VisualHints::regainedTop()
{
    // A passive screen must not pause again, since the game is meant to run beneath it.
    if (mActive)
        pauseGameUnderHints(true, false);
}

// Undoes _onLeaveVisualHintsActive: the game is paused, the labels are made anew, buttons and
// dimming return, and the gameplay fade that was enabled on leaving is switched off.
void Screen_VisualHints::reEnter()
{
    pauseGameUnderHints(true, false);
    mShowing = true;
    if (mHint != nullptr)
    {
        mHint->createHintLabels(mLabelManager.get(), mWidgetMgr, W_NumberTemplate, kFirstLabelId);
        mHint->setNextStep(false);
    }
    _showPlayButtons(true);
    _show(W_Dim, true);
    mActive = true;
    if (mHint != nullptr)
        mHint->enableGameplayFade(false);
}

void Screen_VisualHints::_onLeaveVisualHintsActive()
{
    // Clearing the flag first stops draw(), handleEvent() and consumesInput() from treating the
    // screen as active during the steps that follow.
    mActive = false;
    if (mHint != nullptr)
    {
        mHint->enableGameplayFade(true);
        mHint->editorDeselectAll();
    }
    pauseGameUnderHints(false, false);
    _showPlayButtons(false);
    _show(W_Dim, false);
    _show(W_Save, false);
    mAddPointMode = false;
    Orvel::PropertyList closed;
    // Receivers tell the two ways of closing apart by this value: 1 here, where the screen stays
    // stacked, and 0 in removeScreen(), where it is popped.
    closed.setValueForKey("persist", Orvel::Property(1));
    sendPlatformMessage(MID_NotifyVisualHintsClosed, closed);
}

void Screen_VisualHints::removeScreen()
{
    mShowing = false;
    if (mHint != nullptr)
        mHint->destroyHintLabels();
    pauseGameUnderHints(false, false);
    Orvel::PropertyList closed;
    closed.setValueForKey("persist", Orvel::Property(0));
    sendPlatformMessage(MID_NotifyVisualHintsClosed, closed);
    // The pop and its commit stay last, after the message is sent, so no member is used once the
    // screen has been taken off the stack.
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
}

bool Screen_VisualHints::showingHints() const
{
    // A negative current step means that no step is being shown.
    return mHint != nullptr && mHint->getCurrentStep() >= 0;
}

void Screen_VisualHints::update(float dt, bool)
{
    // Not tied to mActive, so the hint keeps advancing while the screen is passive.
    if (mHint != nullptr)
        mHint->update();
    mWidgetMgr->update(dt);
    mLabelManager->update(dt);
}

void Screen_VisualHints::draw(int layer)
{
    // drawHints() does not repeat this test, so a caller can still draw the hint through it while
    // the screen is passive.
    if (mShowing && mActive)
        drawHints(layer);
}

// ---- Drawing ----------------------------------------------------------------------------------

void Screen_VisualHints::_drawWidgets(Orvel::WidgetManager& manager, int layer, float z, float nearPlane,
                                      float farPlane)
{
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection puts y downwards in pixels. A depth z is visible between -nearPlane and
    // -farPlane: with planes 0.1 and 1.0, z = -0.11 lies just behind the near plane, at a depth of
    // about 0.01. With -5 and 5, z = 0 lands at 0.5 and larger z is nearer.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, z);
    manager.drawLayerRange(mSpriteBatch, layer, layer);
    mSpriteBatch.flush();
}

void Screen_VisualHints::_drawLayerWidgets()
{
    if (mHint == nullptr)
        return;
    // The depth and alpha test switches, the depth function and the depth mask are remembered here
    // and put back at the end, as other drawing shares this GL state.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
    GLint depthFunc = GL_LESS;
    GLboolean depthMask = GL_TRUE;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_ALPHA_TEST);
    // Nearly transparent pixels are dropped, so the empty border of a sprite writes no depth and
    // cannot hide what is drawn after it.
    glAlphaFunc(GL_GREATER, 0.1f);
    const std::vector<int> order = mHint->getRenderOrder();
    // Numbers are drawn before shadows. With GL_LESS a later pixel wins only if it is strictly
    // nearer, so a shadow that lies deeper fills just the pixels the numbers left free.
    for (bool shadow : {false, true})
    {
        if (shadow)
            mHint->setShadowHints(true);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            _drawWidgets(*mLabelManager, *it, mHint->getHintZDepth(*it, shadow), -5.0f, 5.0f);
    }
    mHint->setShadowHints(false);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
    if (!alphaTest)
        glDisable(GL_ALPHA_TEST);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glDepthMask(depthMask);
}

void Screen_VisualHints::drawHints(int layer)
{
    if (layer == 0)
    {
        glClearDepthf(1.0f);
        if (mHint != nullptr)
            mHint->render(0, mSpriteBatch);
        // The depth buffer is emptied after the hint's first layer, so whatever depth that layer
        // wrote cannot hide the widgets and labels that follow.
        glClear(GL_DEPTH_BUFFER_BIT);
        _drawWidgets(*mWidgetMgr, 0, -0.11f, 0.1f, 1.0f);
        return;
    }
    if (layer != 1)
        return;
    // Order matters here: widgets, then the hint's second layer, then the labels on top.
    _drawWidgets(*mWidgetMgr, 1, -0.11f, 0.1f, 1.0f);
    if (mHint != nullptr)
        mHint->render(1, mSpriteBatch);
    _drawLayerWidgets();
}

// ---- Events -----------------------------------------------------------------------------------

void Screen_VisualHints::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    // The cases below use mHint without testing it and rely on this check.
    if (!mActive || mHint == nullptr)
        return;
    switch (widgetId)
    {
    case W_Previous:
        mHint->setPrevStep(true);
        break;
    case W_Next:
        mHint->setNextStep(true);
        break;
    case W_Done:
        _onLeaveVisualHintsActive();
        break;
    case W_StopAdding:
        mAddPointMode = false;
        for (int id : {W_AddTouches, W_RemoveTouch, W_HalveStroke})
            _show(id, true);
        break;
    case W_AddTouches:
        mAddPointMode = true;
        // Leaves just the stop button visible among the four while touches are being added.
        for (int id : kEditorButtons)
            _show(id, id == W_StopAdding);
        break;
    case W_RemoveTouch:
        mHint->editorRemoveCurSelectedPoint();
        for (int id : {W_AddTouches, W_RemoveTouch, W_HalveStroke})
            _show(id, true);
        break;
    case W_HalveStroke:
        mHint->editorReduceCurve();
        break;
    case W_Save:
        mHint->saveEditorData();
        break;
    case W_Canvas:
        if (mHint->isEditMode())
            _handleCanvas(ret, widget);
        break;
    default:
        break;
    }
}

void Screen_VisualHints::_handleCanvas(const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    // Null when the widget is not a canvas. Dragging and pinching need its fingers and test for
    // that; pressing and tapping use the point in ret.
    auto* canvas = dynamic_cast<Orvel::Widget_Canvas*>(widget);
    const Orvel::Vector2 at(ret.valFloat1, ret.valFloat2);
    switch (ret.valInt1)
    {
    case Orvel::Widget_Canvas::CE_DOWN:
        if (Orvel::Vector2* selected = mHint->editorGetSelectedObjectPos())
        {
            mDragAnchor = *selected;
            // Keeps the distance between the object and the finger so that it does not jump on the
            // first drag. With the object at x = 10 and the finger at 12 the offset is -2, and
            // moving the finger to 15 puts the object at 13.
            mDragOffset = *selected - mHint->screenToWorld(at);
        }
        break;
    case Orvel::Widget_Canvas::CE_DRAG:
        if (canvas == nullptr || canvas->mFinger1 == nullptr)
            break;
        // With no stroke selected the drag pans. The camera moves against the finger, so a finger
        // going from world x 4 to 6 shifts the camera by -2 and the scene appears to follow.
        if (mHint->selectedStroke() < 0)
            mHint->setCameraPosition(mHint->cameraPosition() + mHint->screenToWorld(canvas->mFinger1->lastPos)
                                     - mHint->screenToWorld(canvas->mFinger1->curPos));
        else
            mHint->editorSetSelectedPos(mHint->screenToWorld(canvas->mFinger1->curPos) + mDragOffset);
        break;
    case Orvel::Widget_Canvas::CE_TAP:
        if (mAddPointMode)
            mHint->editorAddPoint(mHint->screenToWorld(at));
        else
        {
            mHint->editorSelectObject(mHint->screenToWorld(at));
            // The touch buttons need both a stroke and a point in it; a tap that selects neither
            // hides them.
            const bool touchSelected = mHint->selectedStroke() >= 0 && mHint->selectedPoint() >= 0;
            for (int id : {W_AddTouches, W_RemoveTouch, W_HalveStroke})
                _show(id, touchSelected);
            if (!touchSelected)
                _show(W_StopAdding, false);
        }
        break;
    case Orvel::Widget_Canvas::CE_PINCH:
        if (canvas != nullptr)
            _pinch(*canvas);
        break;
    default:
        break;
    }
}

void Screen_VisualHints::_pinch(Orvel::Widget_Canvas& canvas)
{
    if (canvas.mFinger1 == nullptr || canvas.mFinger2 == nullptr)
        return;
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // Written as a negated comparison so that a NaN is refused as well as zero, before the
    // divisions by the width.
    if (!(screen.x > 0.0f))
        return;
    const Orvel::FingerInfo& a = *canvas.mFinger1;
    const Orvel::FingerInfo& b = *canvas.mFinger2;
    const float before = (a.lastPos - b.lastPos).length();
    const float after = (a.curPos - b.curPos).length();
    // Both middles are converted before the camera changes, so they are measured in the same view
    // and their difference can be used as the pan.
    const Orvel::Vector2 previousMid = mHint->screenToWorld((a.lastPos + b.lastPos) * 0.5f);
    const Orvel::Vector2 currentMid = mHint->screenToWorld((a.curPos + b.curPos) * 0.5f);
    const Orvel::Vector2 size = mHint->cameraSize();
    // The change in finger distance is taken as a share of the screen width. With a camera width
    // of 50 on a 1000 pixel screen, fingers spreading from 200 to 300 pixels give 50 + 50 * (-100)
    // / 1000 = 45, which zooms in. Spreading by a whole screen width or more in one event would
    // give zero or less and is ignored below.
    const float width = size.x + size.x * (before - after) / screen.x;
    if (!(width > 0.0f))
        return;
    // The height is derived from the new width and the screen's proportions, so zooming does not
    // distort the view.
    mHint->setCameraSize(Orvel::Vector2(width, width * screen.y / screen.x));
    mHint->setCameraPosition(mHint->cameraPosition() + previousMid - currentMid);
}

} // namespace Dadez
