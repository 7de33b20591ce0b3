/*
 * Turns requests from screens, achievements, sounds and platform messages into state that one
 * update and one draw per frame play out over the current screen. notify fills mQueue; update
 * either steps the notice on show or starts the next one, and draw paints it, then the subtitle,
 * the voice-over bar and the busy indicator. mOnShow links these paths: while it is set, touches
 * go to that notice and new subtitles are refused. It is a plain pointer into mNotifications,
 * which owns the objects, so the two have to be cleared together. A notification must be
 * registered before a notice naming it is started, and installCallbacks hooks the per-frame calls
 * up.
 */
#include "Flow/NotificationSingleton.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/DatabaseManager.h"
#include "ScreenManagement/GameScreen.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/StringHelper.h"
#include "Text/TextManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

using Orvel::Logger;
using Orvel::ScreenCoord;
using Orvel::Vector2;

namespace
{

constexpr const char* kTag = "KQV";
// Caps the step of the voice-over counter, so that one stalled frame of several seconds cannot use
// up the whole time of the closing text.
constexpr float kLongestStep = 0.05f;
constexpr float kVoiceOverFinalTextTime = 1.0f;
constexpr int kSubtitleBackgroundAlpha = 191;

Orvel::SharedPtr<Orvel::Texture> texture(const std::string& path)
{
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PP_TRY_PLATFORM_VARIANTS, false);
}

// Raises or lowers a value toward its target by rate x dt; a fall to the target is immediate.
float approach(float value, float target, float rate, float dt)
{
    // A rise covers rate x dt and stops at the target: from 0 toward 6 at rate 4 with dt 0.05 the
    // value becomes 0.2.
    value += value < target ? rate * dt : -rate * dt;
    // The outer limit matters on a subtitle's last step, when the time left, and with it the
    // target, can be below zero.
    return std::max(0.0f, std::min(value, target));
}

// The subtitle alphas run past 1 (a value of 3 would give 765), and converting a float that does
// not fit a byte is undefined, so the clamp comes before the cast.
std::uint8_t alphaByte(float alpha)
{
    return static_cast<std::uint8_t>(std::clamp(alpha * 255.0f, 0.0f, 255.0f));
}

} // namespace

// The name must match a key exactly, including case. The table is built once, on the first call.
Orvel::Color NotificationSingleton::speakerColour(const std::string& speaker)
{
    static const std::map<std::string, Orvel::Color> colours = {
        {"Vexlerburg", Orvel::Color(116, 34, 179, 255)}, {"Major Halvard", Orvel::Color(6, 125, 84, 255)},
        {"Brenck", Orvel::Color(40, 98, 119, 255)},      {"Tobble", Orvel::Color(58, 93, 128, 255)},
        {"Odalise", Orvel::Color(131, 40, 85, 255)},
    };
    const auto found = colours.find(speaker);
    return found != colours.end() ? found->second : Orvel::Color::White;
}

// The instance is built on the first call, and its constructor lays the widgets out from
// ScreenCoord::sScreenSize, so the screen size must be set before anyone asks for it.
NotificationSingleton* NotificationSingleton::getInstancePtr()
{
    static NotificationSingleton instance;
    return &instance;
}

NotificationSingleton::NotificationSingleton()
    : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
    , mSubtitleWidgets(this, ScreenCoord::sScreenSize)
    , mVOWidgets(this, ScreenCoord::sScreenSize)
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    // Centred at 0.9 of the height and 0.2 high, the box covers the bottom fifth of the screen.
    // showSubtitle replaces this size and position with ones fitted to the text.
    mSubtitleLabel
        = new Orvel::Widget_Label(0, Vector2(0.5f * screen.x, 0.9f * screen.y), Vector2(screen.x, 0.2f * screen.y),
                                  Orvel::SharedPtr<Orvel::Texture>(), "TEST TEXT", "outlined", 0.05f,
                                  Orvel::Widget_Label::VA_CENTER, Orvel::Widget_Label::HA_CENTER);
    mSubtitleLabel->mBackgroundColor = Orvel::Color(0, 0, 0, kSubtitleBackgroundAlpha);
    mSubtitleLabel->setVisible(false);
    mSubtitleWidgets.addWidget(mSubtitleLabel, 0);

    mVOLabel = new Orvel::Widget_Label(0, Vector2(0.5f * screen.x, 0.9f * screen.y), Vector2(screen.x, 0.2f * screen.y),
                                       Orvel::SharedPtr<Orvel::Texture>(), "", "normal", 0.05f,
                                       Orvel::Widget_Label::VA_CENTER, Orvel::Widget_Label::HA_CENTER);
    mVOLabel->mTextColor = Orvel::Color::White;
    mVOLabel->setVisible(false);
    mVOWidgets.addWidget(mVOLabel, 0);
    mVOBar = new Orvel::Widget_ProgressBar(
        1, Vector2(0.5f * screen.x, 0.95f * screen.y), Vector2(0.3f * screen.x, 0.01f * screen.y),
        texture("/Dadez/Textures/vo_download_bar.webp"), texture("/Dadez/Textures/vo_download_bar_full.webp"), 0.0f,
        Orvel::Widget_ProgressBar::FM_CLAMP);
    mVOBar->updateValue(0.0f);
    mVOBar->setVisible(false);
    mVOWidgets.addWidget(mVOBar, 1);
}

// The widget managers destroy the labels and the bar; mSubtitleLabel, mVOLabel and mVOBar only
// point at them and must not be deleted separately.
NotificationSingleton::~NotificationSingleton()
{
    mSubtitleWidgets.clearAndDestroyAllWidgets();
    mVOWidgets.clearAndDestroyAllWidgets();
}

// The callbacks are bound to this object, so it must outlive their use. Each assignment replaces
// whatever callback was installed before.
void NotificationSingleton::installCallbacks()
{
    Orvel::ScreenManager::mPostUpdateCallback = Orvel::CreateMemberCallbackPtr(*this, &NotificationSingleton::update);
    Orvel::ScreenManager::mPostDrawCallback = Orvel::CreateMemberCallbackPtr(*this, &NotificationSingleton::draw);
    Orvel::ScreenManager::mTouchFirstResponderCallback
        = Orvel::CreateMemberCallbackPtr(*this, &NotificationSingleton::touchFirstResponder);
    Orvel::AchievementManager::getInstancePtr()->mNotificationCallback
        = Orvel::CreateMemberCallbackPtr(*this, &NotificationSingleton::notifyAchievement);
}

void NotificationSingleton::notify(const std::string& text, const std::string& name, float duration, int priority,
                                   Vector2 offset)
{
    // An equal priority does not pre-empt: a second achievement (0) waits behind the first, while
    // an achievement arriving over a download banner (1) sends the banner out. The new notice is
    // still only queued; it cannot start before the old one has finished leaving.
    if (priority < mOnShowPriority && mOnShow != nullptr && mOnShow->getState() != Notification::STATE_FINISHED)
        mOnShow->beginLeaving();
    // The offset changes here from a fraction of the screen to screen units: -0.05 on a screen 960
    // high is stored as -48.
    mQueue.push(NotificationData{text, duration, priority, name, offset * ScreenCoord::sScreenSize});
}

void NotificationSingleton::notifyAchievement(void* info)
{
    const auto* achievement = static_cast<const Orvel::AchievementNotifyParameters*>(info);
    // On the results portal the notice uses its own layout and needs no inset.
    if (achievement->context == SCREEN_RESULTS_PORTAL)
    {
        notify(achievement->text, "results", achievement->duration, 0, Vector2(0.0f, 0.0f));
        return;
    }
    // mInset holds the last height that MID_NotifyNotificationInset delivered. If the answer to
    // this request comes after the call returns, it counts from the next notice on.
    sendPlatformMessage(MID_RequestNotificationInset);
    // The inset is divided by the height because notify multiplies by it again: an inset of 50
    // ends up as an offset of -50. The fallback of 1 avoids dividing by zero before the screen has
    // a size.
    const float height = ScreenCoord::sScreenSize.y > 0.0f ? ScreenCoord::sScreenSize.y : 1.0f;
    notify(achievement->text, "standard", achievement->duration, 0,
           Vector2(0.0f, -static_cast<float>(mInset) / height));
}

bool NotificationSingleton::addNotification(const std::string& name, Notification* notification)
{
    // On false the caller still owns the notification and has to free it.
    if (notification == nullptr || mNotifications.count(name) != 0)
        return false;
    mNotifications[name].reset(notification);
    return true;
}

// Destroys the registered notifications, so it must not be called from inside one of their own
// methods, such as during the update of the notice on show. Queued notices go too, since the names
// they carry no longer lead anywhere.
void NotificationSingleton::clearNotifications()
{
    mNotifications.clear();
    // std::priority_queue has no clear, so an empty queue is assigned instead.
    mQueue = decltype(mQueue)();
    // Without this mOnShow would point at a destroyed notification, and the next update, draw or
    // touch would use it.
    _forgetNoticeOnShow();
}

void NotificationSingleton::_forgetNoticeOnShow()
{
    mOnShow = nullptr;
    mOnShowName.clear();
    // With nothing on show the priority is the large kNoPriority rather than 0; notify also tests
    // mOnShow, so this value alone triggers no pre-emption.
    mOnShowPriority = kNoPriority;
}

// The queue must not be empty; update checks that before calling.
void NotificationSingleton::_startNextNotice()
{
    // A copy, because top returns a reference into the queue and pop destroys that element.
    const NotificationData next = mQueue.top();
    mQueue.pop();
    const auto registered = mNotifications.find(next.name);
    // The notice has already been popped, so an unknown name costs one frame and cannot block
    // those behind it.
    if (registered == mNotifications.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "notice \"%s\" names no registered notification \"%s\"; dropped\n",
                       next.text.c_str(), next.name.c_str());
        return;
    }
    mOnShow = registered->second.get();
    mOnShowName = next.name;
    mOnShowPriority = next.priority;
    mOnShowOffset = next.offset;
    // Download banners take the size that is stored when they start, not when they were queued, so
    // a later message can still correct it. Their queued offset is not passed on.
    if (next.name == "lotw_assets")
        mOnShow->goNotifyDownload(next.text, next.duration, mLOTWDownloadSize);
    else if (next.name == "iap_assets")
        mOnShow->goNotifyDownload(next.text, next.duration, mIAPDownloadSize);
    else
        mOnShow->goNotify(next.text, next.duration, next.offset);
}

void NotificationSingleton::update(void* dtPointer)
{
    const float dt = *static_cast<const float*>(dtPointer);
    // Stepping and starting are alternatives: in the frame where a notice finishes nothing new
    // starts, and the next one begins with the following update. Its first step comes one update
    // after that.
    if (mOnShow != nullptr)
    {
        if (mOnShow->update(dt) == Notification::STATE_FINISHED)
            _forgetNoticeOnShow();
    }
    else if (!mQueue.empty())
        _startNextNotice();

    const float step = dt > 0.0f ? std::min(dt, kLongestStep) : 0.0f;
    mVOCounter += step;
    if (mVOShown)
    {
        mVOBar->updateValue(mVOProgress);
        mVOBar->setVisible(true);
        mVOLabel->setVisible(true);
    }
    else if (mVOCounter > kVoiceOverFinalTextTime)
    {
        mVOBar->setVisible(false);
        mVOLabel->setVisible(false);
    }

    // From here on the raw dt is used; the capped step serves the voice-over counter alone.
    _updateBusyIndicator(dt);
    VoiceController::getInstancePtr()->update(dt);
    _updateSubtitle(dt);
    mSubtitleWidgets.update(dt);
    mVOWidgets.update(dt);
}

void NotificationSingleton::_updateSubtitle(float dt)
{
    // The hold returns before any time is taken off, and mSubtitleHidden stays false, so draw goes
    // on showing the subtitle exactly as it was.
    if (mSubtitleHidden || mSubtitleTimeLeft <= 0.0f || mSubtitleHold)
        return;
    mSubtitleTimeLeft -= dt;
    // The target is deliberately allowed above 1, where alphaByte shows it as opaque. With 1.5 s
    // left it is 6; at 0.25 s it is 1, so the text visibly fades over the last quarter second. The
    // background gets 0.4 of it, which reaches 1 at 0.625 s, so the band starts to fade earlier
    // than the text.
    const float target = mSubtitleTimeLeft <= 2.0f ? mSubtitleTimeLeft * 4.0f : mSubtitleTimeLeft;
    mTextAlpha = approach(mTextAlpha, target, 4.0f, dt);
    mBackgroundAlpha = approach(mBackgroundAlpha, 0.4f * target, 1.6f, dt);
    Orvel::Color text = mSubtitleColour;
    text.a = alphaByte(mTextAlpha);
    mSubtitleLabel->mTextColor = text;
    mSubtitleLabel->mBackgroundColor = Orvel::Color(0, 0, 0, alphaByte(mBackgroundAlpha));
    if (mSubtitleTimeLeft <= 0.0f)
    {
        mSubtitleLabel->setVisible(false);
        mSubtitleHidden = true;
    }
}

void NotificationSingleton::draw(void*)
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped so that y runs downwards from the top-left corner, in the units
    // of sScreenSize.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The visible depth starts 0.1 in front of the eye, so geometry at z = 0 would be clipped;
    // this moves it just past the near plane.
    glTranslatef(0.0f, 0.0f, -0.11f);
    // This blend adds the source colour unscaled, as premultiplied alpha requires.
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Each group below has its own start and flush, which fixes the order on the screen: subtitles
    // cover the notice, the voice-over bar covers subtitles, and the busy indicator comes last.
    if (mOnShow != nullptr)
    {
        mBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mOnShow->draw(mBatch);
        mBatch.flush();
    }
    if (!mSubtitleHidden)
    {
        mBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mSubtitleWidgets.drawAll(mBatch);
        mBatch.flush();
    }
    // The label stays visible for a while after mVOShown is cleared, which keeps the closing text
    // on the screen until update hides it.
    if (mVOShown || mVOLabel->isVisible())
    {
        mBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
        mVOWidgets.drawAll(mBatch);
        mBatch.flush();
    }
    _drawBusyIndicator();
}

// Calling it again while the indicator is up restarts its lifetime and its turn, but leaves the
// slide where it is.
void NotificationSingleton::showBusyIndicator()
{
    mBusyShown = true;
    mBusyElapsed = 0.0f;
}

void NotificationSingleton::hideBusyIndicator()
{
    mBusyShown = false;
}

void NotificationSingleton::_updateBusyIndicator(float dt)
{
    if (mBusyShown)
    {
        // Time is counted only while the indicator is on, so it stops turning as it slides out.
        mBusyElapsed += std::max(dt, 0.0f);
        // A download that never reports its end does not leave the indicator up for good.
        if (mBusyElapsed > kBusyIndicatorLifetime)
            mBusyShown = false;
    }
    const float target = mBusyShown ? 1.0f : 0.0f;
    // The step is per frame and does not depend on dt: sliding in from 0 gives 0.2, 0.36, 0.488
    // and so on.
    mBusySlide += (target - mBusySlide) / 5.0f;
    // The steps alone only creep toward the target. Snapping, after about 31 frames for a full
    // slide, brings the value to exactly 0, which is what lets _drawBusyIndicator return early.
    if (std::abs(target - mBusySlide) < 0.001f)
        mBusySlide = target;
}

void NotificationSingleton::_drawBusyIndicator()
{
    if (mBusySlide <= 0.0f)
        return;
    const Orvel::SharedPtr<Orvel::Texture> busy = texture(mBusyTexturePath);
    if (!busy)
        return;
    const Vector2 screen = ScreenCoord::sScreenSize;
    // A tenth of the shorter screen side, but at least 32. On a 640 x 960 screen the side is 64
    // and the margin 32, which puts the centre in place at (576, 64).
    const float side = std::max(32.0f, 0.1f * std::min(screen.x, screen.y));
    const float margin = 0.5f * side;
    // In place its centre is a margin in from the top-right corner; out, it is beyond the right edge.
    const Vector2 inPlace(screen.x - margin - 0.5f * side, margin + 0.5f * side);
    // At slide 0 the centre is two sides further right: 576 + 128 = 704 in that example, so the
    // left edge at 672 is clear of the 640 wide screen.
    const Vector2 position(inPlace.x + (1.0f - mBusySlide) * 2.0f * side, inPlace.y);
    // The fraction of the current second gives one turn per second and keeps the angle below a
    // full circle however long the indicator runs.
    const float turns = mBusyElapsed - std::floor(mBusyElapsed);
    mBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mBatch.drawQuad(busy, position, turns * 2.0f * static_cast<float>(M_PI), Vector2(side, side), Orvel::Color::White);
    mBatch.flush();
}

void NotificationSingleton::touchFirstResponder(void* touchPointer)
{
    auto* touch = static_cast<Orvel::ScreenManager::TouchCallbackParameters*>(touchPointer);
    if (mOnShow == nullptr)
        return;
    switch (touch->kind)
    {
    case Orvel::ScreenManager::TK_DOWN:
        // A touch that lands outside the notice is left unconsumed for the screens below.
        if (mOnShow->widgets().getBoundingArea().contains(touch->position))
        {
            mOnShow->touchDown(touch->fingerId, touch->position);
            touch->consumed = true;
        }
        break;
    case Orvel::ScreenManager::TK_MOVED:
        // Moves and releases are passed on wherever they happen, so a drag that began on the
        // notice can end outside it. They are not marked consumed.
        mOnShow->touchMoved(touch->fingerId, touch->position, touch->previousPosition);
        break;
    case Orvel::ScreenManager::TK_UP:
        mOnShow->touchUp(touch->fingerId, touch->position);
        break;
    default:
        break;
    }
}

void NotificationSingleton::registerForSubtitles()
{
    Orvel::SoundManager::getInstancePtr()->mSubtitleCallback
        = Orvel::CreateMemberCallbackPtr(*this, &NotificationSingleton::subtitleCallback);
}

void NotificationSingleton::subtitleCallback(void* info)
{
    const auto* played = static_cast<const Orvel::SubtitlePlayedParameters*>(info);
    Logger::printf(kTag, Logger::LS_DEBUG, "SUBTITLE! Text[%s] Duration[%f]\n", played->mSubtitleKey.c_str(),
                   static_cast<double>(played->mDuration));
    const Orvel::TextManager::SubtitleInfo subtitle = Orvel::TextManager::getSubtitle(played->mSubtitleKey);
    mLastSubtitle = subtitle.text;
    // A line of 10 s gives 9.5 s of subtitle; one of 1 s gives 0.95, which showSubtitle raises to
    // its minimum of 1.5.
    showSubtitle(subtitle.text, kSubtitleDurationFactor * played->mDuration, speakerColour(subtitle.character));
}

void NotificationSingleton::showSubtitle(std::string text, float duration, const Orvel::Color& colour)
{
    // A subtitle refused here is dropped, not postponed. One already showing when a notice starts
    // keeps running.
    if (!GameSettings::subtitlesOn || mOnShow != nullptr)
        return;
    mSubtitleHidden = false;
    // The speaker's colour lightened: subtitles sit on a dark band, where the speakers' own deep
    // colours (dark blue, purple) did not read.
    const auto light = [](std::uint8_t channel)
    { return static_cast<int>(channel + (255 - channel) * 0.6f); };
    // For Vexlerburg (116, 34, 179) this gives (199, 166, 224); white stays white.
    mSubtitleColour = Orvel::Color(light(colour.r), light(colour.g), light(colour.b), colour.a);
    const Vector2 screen = ScreenCoord::sScreenSize;
    if (Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont("outlined"))
    {
        // The text scale is relative to a screen 320 wide: at 640 the unit is 2 and the scale 0.8,
        // so lines take up the same share of any width.
        const float unit = screen.x / 320.0f;
        const float scale = kSubtitleTextScale * unit;
        const std::string wrapped = font->wrapString(text, scale, 0.99f * screen.x);
        // Measured at scale 1 after wrapping, so it includes the added lines; the scale is applied
        // to it in labelHeight below.
        const float height = font->measureString(wrapped, 1.0f).y;
        mSubtitleWidgets.mAreaSize = screen;
        sendPlatformMessage(MID_RequestNotificationInset);
        const float labelHeight = scale * height + 20.0f;
        mSubtitleLabel->setBaseSize(Vector2(screen.x, labelHeight));
        // The position is the label's centre, so half its height comes off as well; its bottom
        // edge then sits mInset above the bottom of the screen, and longer text grows upwards.
        mSubtitleLabel->setLocalPosition2D(
            Vector2(0.5f * screen.x, screen.y - 0.5f * labelHeight - static_cast<float>(mInset)));
        mSubtitleLabel->reloadFont();
        mSubtitleLabel->setText(wrapped);
    }
    else
        Logger::printf(kTag, Logger::LS_ERROR, "subtitle shown without the font \"outlined\"\n");
    // The alphas are not reset, so a subtitle that replaces another one carries on at the opacity
    // already reached instead of fading in again.
    mSubtitleTimeLeft = std::max(kMinimumSubtitleTime, duration);
    mSubtitleTotalTime = mSubtitleTimeLeft;
    mSubtitleLabel->setVisible(true);
}

// Leaves a tenth of a second, so _updateSubtitle fades the text out quickly and then hides the
// label itself. Under a hold this takes effect once the hold ends.
void NotificationSingleton::hideSubtitle()
{
    mSubtitleTimeLeft = 0.1f;
}

std::string NotificationSingleton::_voiceOverDownloadText() const
{
    Orvel::PropertyList values;
    values.setValueForKey("s", Orvel::TextManager::getString("LANGUAGE_NAME"));
    return Orvel::StringHelper::formatString(Orvel::TextManager::getString("DOWNLOADING_VO"), values);
}

void NotificationSingleton::showVODownloadProgress()
{
    mVOShown = true;
    mVOCounter = 0.0f;
    mVOProgress = 0.0f;
    mVOLabel->setText(_voiceOverDownloadText());
    mVOLabel->setVisible(true);
    mVOBar->setVisible(true);
}

void NotificationSingleton::notifyVODownloadProgress(float fraction)
{
    // Only stored here; update hands it to the bar while mVOShown is set.
    mVOProgress = fraction;
    // Needs exactly 1: at 0.999 the downloading text stays. The bar also stays up until
    // notifyVODownloadSucceeded or notifyVODownloadFailed is called.
    if (fraction == 1.0f)
        mVOLabel->setText(Orvel::TextManager::getString("DOWNLOADING_SUCCEEDED"));
    adjustVONotificationTextSize();
}

void NotificationSingleton::notifyVODownloadSucceeded()
{
    mVOLabel->setText(Orvel::TextManager::getString("DOWNLOADING_SUCCEEDED"));
    // Restarting the counter and clearing mVOShown lets update keep the closing text for
    // kVoiceOverFinalTextTime, one second, before it hides label and bar.
    mVOCounter = 0.0f;
    mVOShown = false;
    adjustVONotificationTextSize();
}

void NotificationSingleton::notifyVODownloadFailed()
{
    mVOLabel->setText(Orvel::TextManager::getString("DOWNLOADING_FAILED"));
    mVOCounter = 0.0f;
    mVOShown = false;
    adjustVONotificationTextSize();
}

// Works on the text the label holds now, so callers set the text first. Languages not listed use a
// factor of 1.
void NotificationSingleton::adjustVONotificationTextSize()
{
    float factor = 1.0f;
    switch (Orvel::TextManager::mCurrentLanguage)
    {
    case Orvel::FRENCH_NTSC:
    case Orvel::ITALIAN:
    case Orvel::SPANISH_NTSC:
        factor = 1.7f;
        break;
    case Orvel::GERMAN:
    case Orvel::RUSSIAN:
    case Orvel::PORTUGUESE_BRAZILIAN:
        factor = 1.4f;
        break;
    case Orvel::JAPANESE:
    case Orvel::CHINESE_SIMPLIFIED:
    case Orvel::CHINESE_TRADITIONAL:
        factor = 0.85f;
        break;
    default:
        break;
    }
    ScreenSettings::wrapTextInLabel(mVOLabel, factor);
}

void NotificationSingleton::reloadFont()
{
    for (auto& [name, notification] : mNotifications)
    {
        (void)name;
        notification->reloadFonts();
    }
    mVOWidgets.reloadFonts();
    mSubtitleWidgets.reloadFonts();
}

void NotificationSingleton::reloadWidgets()
{
    // The subtitle label itself is not laid out again here; showSubtitle does that from the
    // current screen size for the next line.
    mSubtitleWidgets.mAreaSize = ScreenCoord::sScreenSize;
    for (auto& [name, notification] : mNotifications)
    {
        (void)name;
        notification->reloadWidgets();
    }
}

void NotificationSingleton::_resetCheckDate()
{
    using namespace DadezConstants;
    // The column is set to 0 in the row for this event name; the name is bound to the placeholder
    // rather than written into the condition.
    Orvel::DatabaseManager::updateEntry(PLAYER_DATABASE_KEY, PlayerDataTable,
                                        std::string(PlayerDataColumns[PD_EventValue]) + " = 0",
                                        std::string(PlayerDataColumns[PD_EventName]) + " = ?",
                                        Orvel::SQLValues{Orvel::SQLValue("DateOfNextDRAVCheck")});
}

bool NotificationSingleton::messageRx(const Orvel::Message& message)
{
    // Looked up by name, so the story screen counts even with another screen on top of it. While
    // it is there, no download banner is queued and the check date is reset instead.
    const bool playing = Orvel::ScreenManager::getScreenWithName(SCREEN_GAME_STORY) != nullptr;
    const auto flag = [&message](const char* key)
    {
        // A missing key reads as false here, and as an empty string in the text helper below.
        const Orvel::Property* value = message.getValueForKey(key);
        return value != nullptr && value->asInt() != 0;
    };
    const auto text = [&message](const char* key)
    {
        const Orvel::Property* value = message.getValueForKey(key);
        return value != nullptr ? value->asString() : std::string();
    };
    switch (message.getID())
    {
    case MID_NotifyContentAvailability:
        if (playing)
            _resetCheckDate();
        return true;
    case MID_NotifyLevelOfTheWeekAvailable:
        // Stored before notify, because _startNextNotice reads the size from this member when the
        // banner starts.
        mLOTWDownloadSize = text("downloadSize");
        if (playing)
            _resetCheckDate();
        else if (flag("isDownloadAvailable") && mOnShowName != "lotw_assets")
            notify(Orvel::TextManager::getString("LOTW_DOWNLOAD_NEW_LEVELS"), "lotw_assets", -1.0f, 1,
                   Vector2(0.0f, 0.0f));
        return true;
    case MID_NotifyNotificationInset:
        // A message without a height leaves the previous inset in force.
        if (const Orvel::Property* height = message.getValueForKey("height"))
            mInset = height->asInt();
        return false;
    case MID_NotifyPackContentAvailability:
    {
        mIAPDownloadSize = text("downloadSize");
        if (playing)
            _resetCheckDate();
        const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        // The processing screen is closed only when it is on top, and the change is committed at
        // once rather than left pending. This happens whether or not a download is available.
        if (top != nullptr && top->mScreenName == SCREEN_IAP_PROCESSING)
        {
            Orvel::ScreenManager::popScreen(false);
            Orvel::ScreenManager::commitScreenChanges();
        }
        if (flag("isDownloadAvailable") && !playing && mOnShowName != "iap_assets")
            notify(Orvel::TextManager::getString("DOWNLOADING"), "iap_assets", -1.0f, 1, Vector2(0.0f, 0.0f));
        return false;
    }
    case MID_NotifyVoiceOverDownloadText:
        mVOLabel->setText(_voiceOverDownloadText());
        return false;
    default:
        return false;
    }
}

} // namespace Dadez
