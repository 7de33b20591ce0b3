/*
 * Runs a download prompt whose widgets slide, fade or grow into place, then requests one named
 * asset and shows its progress with a bar and a spinner. A press on the download button first
 * broadcasts a connection query; the answer arrives in messageRx, which either starts the download
 * or opens an error dialogue. Later progress messages drive the bar, and a value of 1 replaces the
 * screens with the game transition. The layout callback fills mTransitions, which update() plays
 * towards the rest pose for the intro and away from it after a close, so nothing animates until
 * the layout has loaded.
 */
#include "Screens/Packs/Screen_ZuzozEver.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Data/GameSettings.h"
#include "Data/PlayFlow.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Text/TextManager.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

// Set when the download is requested and cleared by the failure message; update() turns the
// spinner only while it is true. It lives at namespace scope, so its value does not belong to one
// screen object.
bool downloading = false;

namespace
{
constexpr int kLabel = 2;
constexpr int kDownloadButton = 4;
constexpr int kCloseButton = 5;
constexpr int kProgressBar = 6;
constexpr int kGrowing = 7;
constexpr int kSpinner = 8;
// Last widget id the layout callback looks up; a widget numbered above it would get no transition.
constexpr int kHighestId = 64;
constexpr float kPi = 3.14159265f;
// The spinner turns 2 degrees a frame.
constexpr float kSpinnerStep = kPi / 90.0f;
constexpr unsigned kErrorSoundGroup = 11;

// Scales alpha together with red, green and blue because draw() blends with GL_ONE, which adds the
// source colour without multiplying it by alpha. f is the share taken away: 0 keeps the colour, 1
// gives all zeros, and 0.5 turns 255 into 127 because the cast truncates.
Orvel::Color faded(const Orvel::Color& colour, float f)
{
    const float k = 1.0f - f;
    return Orvel::Color(static_cast<int>(colour.r * k), static_cast<int>(colour.g * k), static_cast<int>(colour.b * k),
                        static_cast<int>(colour.a * k));
}

void send(int id)
{
    Orvel::Message message(Orvel::kMessageCategoryGame, id);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(message);
}
} // namespace

Screen_ZuzozEver::Screen_ZuzozEver()
    : QelmScreen(SCREEN_ZUZOZ_EVER)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

Screen_ZuzozEver::~Screen_ZuzozEver() = default;

Orvel::Widget* Screen_ZuzozEver::_widget(int id) const
{
    return mWidgetMgr->getWidget(id);
}

void Screen_ZuzozEver::enter()
{
    mEntered = true;
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_ZuzozEver::_finishedLoadingWidgets));
}

// Picks the nearest edge to slide in from, and moves only one axis. On a 1000 by 600 screen, x =
// 300 is below 450 and starts at -size.x, x = 700 is above 550 and starts at 1000 + size.x, and x
// = 500 falls in the middle band, where y decides between bottom and top. The offset is a whole
// widget size, so the widget starts fully outside.
Orvel::Vector2 Screen_ZuzozEver::slideStart(const Orvel::Vector2& position, const Orvel::Vector2& size,
                                            const Orvel::Vector2& screen)
{
    Orvel::Vector2 start = position;
    if (position.x < 0.45f * screen.x)
        start.x = -size.x;
    else if (position.x > 0.55f * screen.x)
        start.x = screen.x + size.x;
    else if (position.y >= 0.5f * screen.y)
        start.y = screen.y + size.y;
    else
        start.y = -size.y;
    return start;
}

void Screen_ZuzozEver::_finishedLoadingWidgets(void* result)
{
    // Any result but 1 leaves mTransitions empty, so update() has nothing to animate.
    if (result == nullptr || *static_cast<int32_t*>(result) != 1)
        return;
    if (auto* label = dynamic_cast<Orvel::Widget_Label*>(_widget(kLabel)))
        ScreenSettings::wrapTextInLabel(label, 1.0f);
    // Both stay hidden until _downloadButtonPressed shows them.
    for (int id : {kProgressBar, kSpinner})
        if (Orvel::Widget* widget = _widget(id))
            widget->setVisible(false);
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // Ids may have gaps, so each one is looked up and missing widgets are skipped.
    for (int id = 0; id <= kHighestId; ++id)
    {
        Orvel::Widget* widget = _widget(id);
        if (widget == nullptr)
            continue;
        TransitionInfo info;
        info.target = widget->getLocalPosition2D();
        if (id == 0 || id == kLabel || id == kGrowing)
        {
            info.kinds.push_back(TT_FADE);
            if (const auto* label = dynamic_cast<const Orvel::Widget_Label*>(widget))
            {
                // The background colour is recorded only for a textured label, matching the test
                // in _animate, which leaves an untextured label's background alone.
                if (label->getTexture(0))
                    info.colorA = label->mBackgroundColor;
                if (!label->getText().empty())
                    info.colorB = label->mTextColor;
            }
            if (id == kGrowing)
                info.kinds.push_back(TT_GROW);
        }
        else
        {
            info.kinds.push_back(TT_SLIDE);
            const Orvel::Vector2 scale = widget->getWorldScale2D();
            const Orvel::Vector2 size(widget->getBaseSize().x * scale.x, widget->getBaseSize().y * scale.y);
            info.start = slideStart(info.target, size, screen);
        }
        // A full timer with intro set makes update() begin at the hidden end and finish at the
        // rest pose.
        info.timeLeft = info.duration;
        info.intro = true;
        mTransitions[widget] = info;
    }
}

void Screen_ZuzozEver::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == kDownloadButton)
        _checkNetworkConnection();
    else if (widgetId == kCloseButton)
        _closeButtonPressed();
}

void Screen_ZuzozEver::_checkNetworkConnection()
{
    send(MID_RequestConnectionStatus);
}

void Screen_ZuzozEver::_downloadButtonPressed()
{
    // Ignores further connection replies once a download is under way; the failure message clears
    // the flag so that a new press can retry.
    if (mDownloadStarted)
        return;
    mDownloadStarted = true;
    if (GameSettings::playFlow != nullptr)
    {
        Orvel::PropertyList event;
        event.setValueForKey("context", "water_demo");
        event.setValueForKey("action", "download_assets");
        GameSettings::playFlow->sendAnalyticsEvent("game_action", event);
    }
    if (Orvel::Widget* button = _widget(kDownloadButton))
        button->setVisible(false);
    for (int id : {kProgressBar, kSpinner})
        if (Orvel::Widget* widget = _widget(id))
            widget->setVisible(true);
    downloading = true;
    Orvel::Message request(Orvel::kMessageCategoryGame, MID_RequestDownloadZuzozEver);
    request.mProperties.setValueForKey("AssetName", kAssetName);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(request);
}

void Screen_ZuzozEver::_closeButtonPressed()
{
    if (mClosing)
        return;
    mClosing = true;
    send(MID_RequestStopZuzozEverDownload);
    // Rewinds every timer and flips the direction, so the widgets leave along the path they came
    // in by.
    for (auto& [widget, info] : mTransitions)
    {
        info.timeLeft = info.duration;
        info.intro = false;
    }
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::pushScreen(SCREEN_MENU_BACKGROUND);
    Orvel::ScreenManager::pushScreen(SCREEN_HUB);
    Orvel::PropertyList fade;
    fade.setValueForKey(Orvel::Transition::tk_pauseLength, 0.1f);
    Orvel::ScreenManager::commitScreenChanges(1, 0.5f, fade);
}

bool Screen_ZuzozEver::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyConnectionStatus:
        // A missing property counts as offline, just like any value other than 1.
        if (message.mProperties.getValueForKey("IsConnected") != nullptr
            && message.mProperties["IsConnected"].asInt() == 1)
            _downloadButtonPressed();
        else
        {
            Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kErrorSoundGroup, 1.0f, 1.0f);
            Orvel::PropertyList dialogue;
            dialogue.setValueForKey("DialogueType", 0);
            dialogue.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
            dialogue.setValueForKey("Body", Orvel::TextManager::getString("ERROR_NETWORK"));
            ScreenSettings::goDialogue(dialogue);
        }
        return false;
    case MID_NotifyZuzozEverDownloadProgress:
    {
        const Orvel::Property* progress = message.mProperties.getValueForKey("downloadProgress");
        const float value = progress != nullptr ? progress->asFloat() : 0.0f;
        if (auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(_widget(kProgressBar)))
            bar->updateValue(value);
        // Completion is exactly 1, and a missing value was read as 0 above. mClosing keeps a
        // repeated final message, or one arriving after the close button, from changing screens
        // again.
        if (value == 1.0f && !mClosing)
        {
            mClosing = true;
            Orvel::ScreenManager::popAllScreens();
            Orvel::PropertyList next;
            next.setValueForKey("UnloadCharacters", 1);
            Orvel::ScreenManager::pushScreen(SCREEN_GAME_TRANSITION, next);
            Orvel::ScreenManager::commitScreenChanges();
        }
        return false;
    }
    // Puts the prompt back as it was before the press, with the bar emptied for the next attempt.
    case MID_NotifyZuzozEverDownloadFailed:
        if (Orvel::Widget* button = _widget(kDownloadButton))
            button->setVisible(true);
        if (auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(_widget(kProgressBar)))
        {
            bar->setVisible(false);
            bar->updateValue(0.0f);
        }
        if (Orvel::Widget* spinner = _widget(kSpinner))
            spinner->setVisible(false);
        downloading = false;
        mDownloadStarted = false;
        return false;
    default:
        return false;
    }
}

// p is the distance from the rest pose: 0 is fully shown and in place, 1 is fully gone. A widget
// may have several kinds at once, as the growing one does, since each kind changes different
// properties.
void Screen_ZuzozEver::_animate(Orvel::Widget* widget, const TransitionInfo& info, float p)
{
    for (TransitionType kind : info.kinds)
    {
        switch (kind)
        {
        case TT_FADE:
        {
            const float f = p > 0.0f ? std::min(1.0f, p) : 0.0f;
            if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
            {
                button->mColor = faded(info.colorA, f);
                button->mHilightColor = faded(info.colorB, f);
            }
            else if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
            {
                label->mTextColor = faded(info.colorB, f);
                if (label->getTexture(0))
                    label->mBackgroundColor = faded(info.colorA, f);
            }
            break;
        }
        case TT_SLIDE:
            // The cosine eases the motion near the target: at p = 0.25 the widget is only about 8%
            // of the way out, and at p = 1 it is exactly at start.
            widget->setLocalPosition2D(info.target + (info.start - info.target) * (1.0f - std::cos(p * 0.5f * kPi)));
            break;
        case TT_GROW:
        {
            // Runs from full size at p = 0 through 0.75 at p = 0.5 to half size at p = 1.
            const float scale = 0.75f + 0.25f * std::cos(p * kPi);
            widget->setLocalScale2D(Orvel::Vector2(scale, scale));
            break;
        }
        }
    }
}

void Screen_ZuzozEver::update(float dt, bool isTop)
{
    // Timers, widgets and spinner all stand still while another screen is on top.
    if (!isTop)
        return;
    mWidgetMgr->update(dt);
    if (downloading)
        if (Orvel::Widget* spinner = _widget(kSpinner))
            spinner->setLocalAngleZ(spinner->getLocalAngleZ() + kSpinnerStep);
    for (auto& [widget, info] : mTransitions)
    {
        if (info.timeLeft <= 0.0f)
        {
            if (mClosing)
            {
                // Clearing the map invalidates the loop's iterator and references, so the function
                // must return without touching them again.
                mTransitions.clear();
                Orvel::ScreenManager::popScreen(false);
                Orvel::ScreenManager::commitScreenChanges();
                return;
            }
            continue;
        }
        info.timeLeft -= dt;
        // Clamping makes the last step land exactly on 0 even when dt overshoots, so an intro ends
        // precisely at the target. With a quarter of the time left, q is 0.25: an intro passes
        // 0.25, a close 0.75.
        const float q = info.timeLeft > 0.0f ? std::min(1.0f, info.timeLeft / info.duration) : 0.0f;
        _animate(widget, info, info.intro ? q : 1.0f - q);
    }
}

void Screen_ZuzozEver::draw(int layer)
{
    if (layer == 0 || !mEntered)
        return;
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y growing downwards, which is why slideStart treats
    // large y as the bottom. The shift to -0.11 below places the sprites just beyond the near
    // plane at 0.1.
    glOrthof(0.0f, Orvel::ScreenCoord::sScreenSize.x, Orvel::ScreenCoord::sScreenSize.y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -0.11f);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 3);
    // Flushing here sends layers 0 to 3 to GL before the second batch starts, so layers from 4 up
    // are drawn over them.
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 4, 1000);
    mSpriteBatch.flush();
}

} // namespace Dadez
