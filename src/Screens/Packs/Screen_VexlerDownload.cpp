/*
 * Plays a download prompt in and out through one transition record per widget, and turns platform
 * messages into its state. The layout callback fills the records, update advances their timers,
 * and closing or finishing rewinds them so the same movement runs outwards. A press on the
 * download button first asks for the connection; a positive answer marks the download as pressed
 * and requests the content check. From then on progress, failure and installation messages drive
 * the bar, the return to the button, or the move to the story screen. The pressed and closing
 * flags decide which of these messages still count.
 */
#include "Screens/Packs/Screen_VexlerDownload.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "Data/DadezConstants.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

using Orvel::Vector2;

namespace
{

using PackScreens::clamp01;
using PackScreens::kPi;

// Takes the truncated share f off every channel, alpha included, so the colour stays consistent
// with the premultiplied blending used in draw. With f 0 the colour is unchanged and with f 1 it
// is all zero; 255 at f 0.5 loses 127 and gives 128. f has to lie in 0 to 1, otherwise the cast to
// a byte wraps.
Orvel::Color faded(const Orvel::Color& c, float f)
{
    auto channel = [f](uint8_t v) { return static_cast<uint8_t>(v - static_cast<int>(std::trunc(v * f))); };
    return Orvel::Color(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

} // namespace

Screen_VexlerDownload::Screen_VexlerDownload()
    : QelmScreen(SCREEN_VEXLER_DOWNLOAD)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void Screen_VexlerDownload::enter()
{
    mEntered = true;
    Orvel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetMgr,
        Orvel::CreateMemberCallbackPtr(*this, &Screen_VexlerDownload::_finishedLoadingWidgets));
}

void Screen_VexlerDownload::_finishedLoadingWidgets(void* result)
{
    // On a failed load no transition records are made, so update has nothing to animate.
    if (result == nullptr || *static_cast<int32_t*>(result) != Orvel::WidgetHelper::LOAD_APPLIED)
    {
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_ERROR, "%s did not load\n", kLayoutPath);
        return;
    }
    const Orvel::Widget* logo = mWidgetMgr->getWidget(1);
    const std::string iso = Orvel::TextManager::getISOCodeForCurrentLanguage();
    // English keeps the texture named in the layout. For another language the file is only asked
    // for here, and the swap waits for _fileExistsCallback, so a language without its own logo
    // keeps the layout's one.
    if (logo != nullptr && logo->getTexture(0) && iso != Orvel::TextManager::getISOCodeForLanguage(Orvel::ENGLISH_NTSC))
    {
        const std::string name = logo->getTexture(0)->getFileName();
        const size_t dot = name.rfind('.');
        // The extension is copied from the layout's texture: code "fr" and a name ending in
        // ".webp" give "/Dadez/Textures/RVU_logo_fr.webp". A name without a dot adds nothing.
        const std::string path = "/Dadez/Textures/RVU_logo_" + iso + (dot != std::string::npos ? name.substr(dot) : "");
        Orvel::PropertyList data;
        data.setValueForKey("loc_texture", 1);
        Orvel::FileManager::getInstancePtr()->fileExists(
            path, Orvel::CreateMemberCallbackPtr(*this, &Screen_VexlerDownload::_fileExistsCallback), data);
    }
    if (auto* text = PackScreens::widgetAs<Orvel::Widget_Label>(mWidgetMgr, 2))
        ScreenSettings::wrapTextInLabel(text, 1.0f);
    _showDownloadWidgets(false);

    const Vector2 size = Orvel::ScreenCoord::sScreenSize;
    // The highest id is included, and gaps in the numbering come back as null and are skipped.
    for (int id = 0; id <= mWidgetMgr->getHighestWidgetId(); ++id)
    {
        Orvel::Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr)
            continue;
        TransitionInfo info;
        info.start = widget->getLocalPosition2D();
        // These three widgets fade where they stand, and 7 also grows; the others slide in from
        // outside the screen. The layout position is the resting place in both cases.
        if (id == 0 || id == 2 || id == 7)
        {
            info.types = id == 7 ? std::vector<TransitionType>{TT_COLOUR_FADE, TT_SCALE}
                                 : std::vector<TransitionType>{TT_COLOUR_FADE};
            // The layout's colours have to be kept now, because the fade overwrites them on the
            // widget from its first step.
            if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
            {
                if (label->getTexture(0))
                    info.colour1 = label->mBackgroundColor;
                if (!label->getText().empty())
                    info.colour2 = label->mTextColor;
            }
        }
        else
        {
            info.types = {TT_SLIDE};
            const Vector2 scale = widget->getWorldScale2D();
            const Vector2 base = widget->getBaseSize();
            const Vector2 p = info.start;
            // The side is chosen by where the widget rests. On a screen 640 wide, x below 288
            // leaves to the left and x above 352 to the right; in the band between, the nearer of
            // the two horizontal edges is used. The end lies one drawn size beyond the edge, so a
            // 100 wide widget on the left ends at x -100.
            if (p.x < 0.45f * size.x)
                info.end = Vector2(-base.x * scale.x, p.y);
            else if (p.x > 0.55f * size.x)
                info.end = Vector2(size.x + base.x * scale.x, p.y);
            else if (p.y < 0.5f * size.y)
                info.end = Vector2(p.x, -base.y * scale.y);
            else
                info.end = Vector2(p.x, size.y + base.y * scale.y);
        }
        // A fresh record has a full timer and intro set, so the next update starts the entrance by
        // itself.
        mWidgetTransitions[widget] = info;
    }
}

void Screen_VexlerDownload::_fileExistsCallback(void* result)
{
    const auto* check = static_cast<const Orvel::FileExistsCallbackParameters*>(result);
    // The "loc_texture" key put in by the request marks the answer as one about the logo; without
    // it, or without the file, the logo is left alone.
    if (check == nullptr || !check->exists || check->userData == nullptr
        || check->userData->getValueForKey("loc_texture") == nullptr)
        return;
    if (Orvel::Widget* logo = mWidgetMgr->getWidget(1))
        logo->setTexture(0, PackScreens::texture(check->path));
}

// Switches between two exclusive looks: bar 6, spinner 8 and widget 9 while downloading, the
// download button 4 otherwise.
void Screen_VexlerDownload::_showDownloadWidgets(bool downloading)
{
    for (const int id : {6, 9, 8})
        if (Orvel::Widget* widget = mWidgetMgr->getWidget(id))
            widget->setVisible(downloading);
    if (Orvel::Widget* download = mWidgetMgr->getWidget(4))
        download->setVisible(!downloading);
}

void Screen_VexlerDownload::update(float dt, bool isTop)
{
    // Under another screen, such as the network dialogue, the timers and the spinner stand still
    // and go on afterwards.
    if (!isTop)
        return;
    mWidgetMgr->update(dt);
    if (mDownloading)
        if (Orvel::Widget* spinner = mWidgetMgr->getWidget(8))
            spinner->applyAngleOffsetZ(kPi / 90.0f);
    for (auto& [widget, info] : mWidgetTransitions)
    {
        // The last step may take the timer below zero; the clamp then puts the widget exactly on
        // its final state, and later updates leave it alone.
        if (info.timer > 0.0f)
        {
            info.timer -= dt;
            const float x = clamp01(info.timer / info.duration);
            // q is the distance from the resting state: it runs from 1 to 0 on the way in and from
            // 0 to 1 on the way out, so the formulas below serve both directions.
            const float q = info.intro ? x : 1.0f - x;
            for (const TransitionType type : info.types)
            {
                // The cosine makes the widget slow down as it nears its place: at q 0.5 it is only
                // about 29% of the way out.
                if (type == TT_SLIDE)
                    widget->setLocalPosition2D(info.start
                                               + (info.end - info.start) * (1.0f - std::cos(q * kPi / 2.0f)));
                else if (type == TT_SCALE)
                {
                    // e follows q with soft ends, giving scale 0.5 at q 1, 0.75 at q 0.5 and full
                    // size at q 0.
                    const float e = (1.0f - std::cos(q * kPi)) / 2.0f;
                    widget->setLocalScale2D(Vector2(1.0f - 0.5f * e, 1.0f - 0.5f * e));
                }
                else
                {
                    const float f = clamp01(q);
                    if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widget))
                    {
                        button->mTextColor = faded(info.colour1, f);
                        button->mColor = faded(info.colour2, f);
                    }
                    else if (auto* label = dynamic_cast<Orvel::Widget_Label*>(widget))
                    {
                        // Computed from the stored colours rather than the widget's current ones,
                        // so the steps do not add up.
                        label->mTextColor = faded(info.colour2, f);
                        if (label->getTexture(0))
                            label->mBackgroundColor = faded(info.colour1, f);
                    }
                }
            }
        }
    }
}

void Screen_VexlerDownload::draw(int layer)
{
    if (layer == 0 || !mEntered)
        return;
    applyScreenProjection();
    Orvel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    // Two batches with a flush between them, so that widgets from layer 5 up are drawn over the
    // lower ones.
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, 4);
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 5, -1);
    mSpriteBatch.flush();
}

void Screen_VexlerDownload::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId == 5)
        _closeButtonPressed();
    else if (widgetId == 4)
        _checkNetworkConnection();
}

void Screen_VexlerDownload::_checkNetworkConnection()
{
    if (mClosing)
        return;
    // Set before the message goes out, so that an answer arriving during the send is already
    // accepted.
    mAwaitingConnection = true;
    sendPlatformMessage(MID_RequestConnectionStatus);
}

void Screen_VexlerDownload::_downloadButtonPressed()
{
    // Stays set until _downloadFailed clears it, so a second positive answer cannot request the
    // content again.
    if (mDownloadPressed)
        return;
    mDownloadPressed = true;
    _showDownloadWidgets(true);
    mDownloading = true;
    sendPlatformMessage(MID_RequestPackContentCheck);
}

void Screen_VexlerDownload::_restartAsOutro()
{
    for (auto& [widget, info] : mWidgetTransitions)
    {
        // A full timer with intro off means q starts at 0: the widgets leave from their resting
        // places, even if the entrance was still running.
        info.timer = info.duration;
        info.intro = false;
    }
}

void Screen_VexlerDownload::_closeButtonPressed()
{
    if (mClosing)
        return;
    // Set first, so repeated presses do nothing and progress, failure or installation messages
    // that still arrive are ignored.
    mClosing = true;
    sendPlatformMessage(MID_RequestStopPackContentDownloads);
    _restartAsOutro();
    Orvel::ScreenManager::popScreen(false);
    Orvel::PropertyList transition;
    transition.setValueForKey(Orvel::Transition::tk_pauseLength, DadezConstants::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
    Orvel::ScreenManager::commitScreenChanges(Orvel::TransitionLoader::TRANSITION_FADE,
                                              DadezConstants::DEFAULT_TRANSITION_FADE_LENGTH, transition);
}

void Screen_VexlerDownload::_downloadFailed()
{
    _showDownloadWidgets(false);
    if (auto* bar = PackScreens::widgetAs<Orvel::Widget_ProgressBar>(mWidgetMgr, 6))
        bar->updateValue(0.0f);
    mDownloading = false;
    // Clearing this lets the button start another attempt and makes late progress messages of the
    // failed one be ignored.
    mDownloadPressed = false;
}

void Screen_VexlerDownload::_finishedDownload()
{
    // Marks the screen as closing without _closeButtonPressed, so the back key can no longer pop a
    // second screen on top of this move.
    mClosing = true;
    _restartAsOutro();
    ScreenSettings::popToRevealScreen(SCREEN_GAME_STORY, Orvel::PropertyList());
    sendPlatformMessage(MID_NotifyChallengePackInstalled);
}

bool Screen_VexlerDownload::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyConnectionStatus:
        // Only the answer to this screen's own question: other screens ask too.
        if (!mAwaitingConnection)
            return false;
        mAwaitingConnection = false;
        // A message without the value counts as not connected and leads to the dialogue.
        if (PackScreens::intOf(message, "IsConnected", 0) == 1)
        {
            _downloadButtonPressed();
        }
        else
        {
            Orvel::PropertyList dialogue;
            dialogue.setValueForKey("DialogueType", 0);
            dialogue.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
            dialogue.setValueForKey("Body", Orvel::TextManager::getString("ERROR_NETWORK"));
            Orvel::ScreenManager::pushScreen(SCREEN_DIALOGUE, dialogue);
            Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
            Orvel::ScreenManager::commitScreenChanges();
        }
        return true;
    case MID_NotifyPackContentDownloadProgress:
        if (!mDownloadPressed || mClosing)
            return false;
        if (auto* bar = PackScreens::widgetAs<Orvel::Widget_ProgressBar>(mWidgetMgr, 6))
            bar->updateValue(PackScreens::floatOf(message, "downloadProgress"));
        return true;
    case MID_NotifyPackContentInstalled:
        // Returns false even when it acted on the message, unlike the progress and failure cases.
        if (mDownloadPressed && !mClosing)
            _finishedDownload();
        return false;
    case MID_NotifyPackContentDownloadFailed:
        if (!mDownloadPressed || mClosing)
            return false;
        _downloadFailed();
        return true;
    default:
        return false;
    }
}

} // namespace Dadez
