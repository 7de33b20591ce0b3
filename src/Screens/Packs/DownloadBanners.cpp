/*
 * Drives two notification banners through a download, each as a small state machine in mSubState.
 * Platform messages and taps change the sub-state, update() runs the timed fades that belong to it
 * with mTimer, and sub-states without a case there wait for the next message. The banners are
 * reused, so goNotifyDownload() puts back what an earlier showing faded, hid or disabled, with the
 * text colours widgetsLoaded() took from the layout. Calls to goToNextState() and
 * Notification::update() hand over to the base class, which keeps its own state beside mSubState.
 */
#include "Screens/Packs/DownloadBanners.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/PackScreensSupport.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

namespace
{

constexpr double kBytesPerMegabyte = 1048576.0;

uint8_t cut(float value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

// Alpha is scaled along with the three colour channels, so white at 0.5 becomes 127 in all four
// and a factor of 0 gives a fully transparent black.
Orvel::Color scaledColour(const Orvel::Color& colour, float f)
{
    return Orvel::Color(cut(colour.r * f), cut(colour.g * f), cut(colour.b * f), cut(colour.a * f));
}

// The opposite direction of scaledColour: c is the share taken away, so 0 leaves the colour as it
// is and 1 brings it to zero. At 0.5 a channel of 255 loses 127 and ends at 128. There is no
// clamp, so c has to stay within 0 to 1; callers cap it with std::min.
Orvel::Color fadedOut(const Orvel::Color& colour, float c)
{
    auto channel = [c](uint8_t v) { return static_cast<uint8_t>(v - static_cast<int>(v * c)); };
    return Orvel::Color(channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a));
}

// Yields null both for an id with no widget and for a widget of another class, so callers test the
// pointer and a layout without that piece just skips the step.
template <class Kind>
Kind* in(Orvel::WidgetManager& widgets, int id)
{
    return dynamic_cast<Kind*>(widgets.getWidget(id));
}

void show(Orvel::WidgetManager& widgets, int id, bool visible)
{
    if (Orvel::Widget* widget = widgets.getWidget(id))
        widget->setVisible(visible);
}

// A push button takes the whole colour, while a progress bar takes only the alpha, turned into a 0
// to 1 opacity: an alpha of 127 gives about 0.5. That lets one call fade the bar and the button
// alike.
void setButtonColour(Orvel::WidgetManager& widgets, int id, const Orvel::Color& colour)
{
    if (auto* button = in<Orvel::Widget_PushButton>(widgets, id))
        button->mColor = colour;
    else if (auto* bar = in<Orvel::Widget_ProgressBar>(widgets, id))
        bar->mTransparency = colour.a / 255.0f;
}

// Sets the colour and opacity only; the label's words stay as they are.
void setLabelText(Orvel::WidgetManager& widgets, int id, const Orvel::Color& colour, float opacity)
{
    if (auto* label = in<Orvel::Widget_Label>(widgets, id))
    {
        label->mTextColor = colour;
        label->mTransparency = opacity;
    }
}

} // namespace

// ---- Content-pack banner ---------------------------------------------------------------------

IAPAssetsNotification::IAPAssetsNotification()
    : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

void IAPAssetsNotification::widgetsLoaded()
{
    if (auto* button = in<Orvel::Widget_PushButton>(mWidgets, 3))
        mButtonTextColour = button->mTextColor;
    if (auto* label = in<Orvel::Widget_Label>(mWidgets, 2))
        mLabelTextColour = label->mTextColor;
}

void IAPAssetsNotification::goNotifyDownload(const std::string& text, float hold, const std::string& downloadSize)
{
    show(mWidgets, 6, false);
    if (auto* button = in<Orvel::Widget_PushButton>(mWidgets, 3))
    {
        button->mColor = Orvel::Color::White;
        button->mTextColor = mButtonTextColour;
        button->setVisible(false);
    }
    if (auto* label = in<Orvel::Widget_Label>(mWidgets, 2))
    {
        label->mTextColor = mLabelTextColour;
        label->setVisible(false);
    }
    show(mWidgets, 9, true);
    setLabelText(mWidgets, 8, mLabelTextColour, 0.0f);
    show(mWidgets, 8, true);
    if (auto* bar = in<Orvel::Widget_ProgressBar>(mWidgets, 5))
    {
        bar->mTransparency = 0.0f;
        bar->setVisible(true);
        bar->updateValue(0.0f);
    }
    if (auto* cancel = in<Orvel::Widget_PushButton>(mWidgets, 7))
    {
        cancel->mColor = Orvel::Color(0, 0, 0, 0);
        cancel->setVisible(true);
        // A completed download in an earlier showing may have disabled this button, so it has to
        // be enabled again.
        cancel->setEnabled(true);
    }
    // Set before the request goes out, so a reply handled while it is being sent would not have
    // its sub-state overwritten here.
    mSubState = 1;
    sendPlatformMessage(MID_RequestDownloadPackContent);
    mTimer = 0.0f;
    Notification::goNotify(text, hold);
    // The size comes from the shell and the format from the text table: one float conversion only.
    if (auto* size = in<Orvel::Widget_Label>(mWidgets, 9))
        size->setText(PackScreens::formatFloat(Orvel::TextManager::getString("DOWNLOAD_DISCLAIMER_MB"),
                                               PackScreens::parseFloatText(downloadSize)));
}

int IAPAssetsNotification::update(float dt)
{
    switch (mSubState)
    {
    case 1:
    {
        // The banner's backdrop and label show at once; the bar and the cancel button fade in.
        for (const int id : {8, 2})
            setLabelText(mWidgets, id, Orvel::Color::White, 1.0f);
        show(mWidgets, 3, false);
        show(mWidgets, 2, false);
        show(mWidgets, 9, true);
        const float c = mTimer > 0.0f ? std::min(1.0f, 2.0f * mTimer) : 0.0f;
        setButtonColour(mWidgets, 5, scaledColour(Orvel::Color::White, c));
        setButtonColour(mWidgets, 7, scaledColour(Orvel::Color::White, c));
        // The test comes before the timer moves, so the full-strength colours are set once before
        // the sub-state changes. With a dt of 0.25 the updates see 0, 0.25 and 0.5, and the third
        // one moves on.
        if (mTimer >= 0.5f)
        {
            mSubState = 2;
            mTimer = 0.0f;
        }
        mTimer += dt;
        break;
    }
    // Passes straight on to sub-state 3, which has no case here: the fades rest until a message
    // changes the sub-state.
    case 2:
        mSubState = 3;
        mTimer = 0.0f;
        break;
    case 5:
    {
        // Runs from 1 to 0 in half a second and turns negative after that, to -0.2 at 0.6 s, hence
        // the std::max at each use.
        const float f = 1.0f - 2.0f * mTimer;
        setButtonColour(mWidgets, 5, scaledColour(Orvel::Color::White, std::max(f, 0.0f)));
        setButtonColour(mWidgets, 7, scaledColour(Orvel::Color::White, std::max(f, 0.0f)));
        for (const int id : {8, 2, 9})
            setLabelText(mWidgets, id, scaledColour(mLabelTextColour, std::max(f, 0.0f)), std::max(f, 0.0f));
        mTimer += dt;
        // A tenth of a second passes after the fade has reached zero before the banner goes.
        // Sub-state 6 has no case, so later updates do not send the ready message again.
        if (mTimer > 0.6f)
        {
            sendPlatformMessage(PackScreens::kNotifyPackContentReady);
            mSubState = 6;
            goToNextState();
        }
        break;
    }
    default:
        break;
    }
    return Notification::update(dt);
}

void IAPAssetsNotification::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    if (widgetId != 7)
        return;
    sendPlatformMessage(MID_RequestStopPackContentDownloads);
    goToNextState();
}

void IAPAssetsNotification::pushErrorDialogue()
{
    // With a dialogue already on top nothing is pushed, so repeated failures do not stack error
    // prompts.
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    if (top != nullptr && top->mScreenName == SCREEN_DIALOGUE)
        return;
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", 0);
    properties.setValueForKey("Header", Orvel::TextManager::getString("WHOOPS"));
    properties.setValueForKey("Body", Orvel::TextManager::getString("ERROR_OCCURED"));
    Orvel::ScreenManager::pushScreen(SCREEN_DIALOGUE, properties);
    Orvel::ScreenManager::commitScreenChanges();
}

bool IAPAssetsNotification::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyPackContentDownloadProgress:
    {
        // This is the finished share of the download, 1 meaning complete, unlike the other banner,
        // whose reports carry byte counts to be added up.
        const float p = PackScreens::floatOf(message, "downloadProgress");
        // The first full report swaps the bar and two labels for widget 6 and disables cancelling,
        // as there is nothing left to stop. Sub-state 4 also ends a fade-in that is still running,
        // and further full reports skip the swap while it lasts.
        if (p >= 1.0f && mSubState != 4)
        {
            if (auto* cancel = in<Orvel::Widget_PushButton>(mWidgets, 7))
                cancel->setEnabled(false);
            for (const int id : {2, 9, 5})
                show(mWidgets, id, false);
            show(mWidgets, 6, true);
            mSubState = 4;
        }
        if (auto* bar = in<Orvel::Widget_ProgressBar>(mWidgets, 5))
            bar->updateValue(p);
        return true;
    }
    case MID_NotifyPackContentInstalled:
        mSubState = 5;
        mTimer = 0.0f;
        beginLeaving();
        return false;
    case MID_NotifyPackContentDownloadFailed:
        goToNextState();
        pushErrorDialogue();
        return false;
    case MID_NotifyPackContentDownloadCancelled:
        goToNextState();
        return false;
    default:
        return false;
    }
}

// ---- Level-of-the-week banner ----------------------------------------------------------------

LOTWAssetsNotification::LOTWAssetsNotification()
    : Orvel::MessageReceiver(Orvel::kMessageCategoryGame)
{
}

// Both colours are needed again at each showing, as sub-state 1 fades the texts of the offer
// towards zero.
void LOTWAssetsNotification::widgetsLoaded()
{
    if (auto* button = in<Orvel::Widget_PushButton>(mWidgets, 3))
        mButtonTextColour = button->mTextColor;
    if (auto* label = in<Orvel::Widget_Label>(mWidgets, 2))
        mLabelTextColour = label->mTextColor;
}

void LOTWAssetsNotification::goNotifyDownload(const std::string& text, float hold, const std::string& downloadSize)
{
    const float megabytes = PackScreens::parseFloatText(downloadSize);
    // The size is megabytes written with six significant digits; the batch's bytes are taken as
    // that many megabytes rounded up, so the last report always completes the download.
    mReceivedBytes = 0;
    // A size of "1.5" gives 1572864 bytes. Zero or a negative size gives 0, which switches off the
    // completion test in messageRx().
    mExpectedBytes
        = megabytes > 0.0f ? static_cast<int64_t>(std::ceil(static_cast<double>(megabytes) * kBytesPerMegabyte)) : 0;
    mComplete = false;
    Notification::goNotify(text, hold);
    if (auto* download = in<Orvel::Widget_PushButton>(mWidgets, 3))
    {
        download->mColor = Orvel::Color::White;
        download->mTextColor = mButtonTextColour;
        download->setVisible(true);
    }
    if (auto* later = in<Orvel::Widget_PushButton>(mWidgets, 4))
    {
        later->mColor = Orvel::Color::White;
        later->setVisible(true);
        later->setEnabled(true);
    }
    if (auto* offer = in<Orvel::Widget_Label>(mWidgets, 2))
    {
        offer->mTextColor = mLabelTextColour;
        offer->setVisible(true);
        if (megabytes < 0.0f)
        {
            offer->setText(Orvel::TextManager::getString("LOTW_DOWNLOAD_REQUIRED"));
            ScreenSettings::wrapTextInLabel(offer, 1.0f);
        }
    }
    if (auto* size = in<Orvel::Widget_Label>(mWidgets, 9))
    {
        size->mTextColor = mLabelTextColour;
        size->setVisible(megabytes > 0.0f);
        // The size is rounded down, 12.7 becoming 12. The clamp comes first because converting a
        // float beyond the range of int is undefined in C++; a billion either way still fits.
        size->setText(PackScreens::formatInt(Orvel::TextManager::getString("LOTW_DOWNLOAD_SIZE"),
                                             static_cast<int>(std::floor(std::clamp(megabytes, -1.0e9f, 1.0e9f)))));
    }
    setLabelText(mWidgets, 8, mLabelTextColour, 1.0f);
    show(mWidgets, 8, true);
    if (auto* bar = in<Orvel::Widget_ProgressBar>(mWidgets, 5))
    {
        bar->mTransparency = 0.0f;
        bar->setVisible(false);
        bar->updateValue(0.0f);
    }
    if (auto* stop = in<Orvel::Widget_PushButton>(mWidgets, 7))
    {
        stop->mColor = Orvel::Color(0, 0, 0, 0);
        stop->setVisible(false);
        // Enabled again, since a completed download disables it; it stays hidden until sub-state 1
        // has run its half second.
        stop->setEnabled(true);
    }
    mSubState = 0;
    mTimer = 0.0f;
}

int LOTWAssetsNotification::update(float dt)
{
    switch (mSubState)
    {
    case 1:
    {
        const float c = std::min(1.0f, 2.0f * mTimer);
        for (const int id : {3, 4})
            if (auto* button = in<Orvel::Widget_PushButton>(mWidgets, id))
                button->mColor = fadedOut(Orvel::Color::White, c);
        if (auto* download = in<Orvel::Widget_PushButton>(mWidgets, 3))
            download->mTextColor = fadedOut(mButtonTextColour, c);
        for (const int id : {2, 9})
            if (auto* label = in<Orvel::Widget_Label>(mWidgets, id))
                label->mTextColor = fadedOut(mLabelTextColour, c);
        mTimer += dt;
        if (mTimer >= 0.5f)
        {
            mSubState = 2;
            mTimer = 0.0f;
            for (const int id : {3, 4, 9})
                show(mWidgets, id, false);
            // Colours are cleared before the widgets are shown, so that neither flashes at full
            // strength ahead of the fade-in in sub-state 2.
            setButtonColour(mWidgets, 5, Orvel::Color(0, 0, 0, 0));
            show(mWidgets, 5, true);
            setButtonColour(mWidgets, 7, Orvel::Color(0, 0, 0, 0));
            show(mWidgets, 7, true);
        }
        break;
    }
    case 2:
    {
        const float c = std::min(1.0f, 2.0f * mTimer);
        setButtonColour(mWidgets, 5, scaledColour(Orvel::Color::White, c));
        setButtonColour(mWidgets, 7, scaledColour(Orvel::Color::White, c));
        mTimer += dt;
        if (mTimer >= 0.5f)
        {
            // Sub-state 3 waits: progress reports move the bar, and an installed message after
            // completion leads to sub-state 4.
            mSubState = 3;
            mTimer = 0.0f;
        }
        break;
    }
    case 4:
    {
        const float f = std::max(0.0f, 1.0f - 2.0f * mTimer);
        setButtonColour(mWidgets, 5, scaledColour(Orvel::Color::White, f));
        setButtonColour(mWidgets, 7, scaledColour(Orvel::Color::White, f));
        for (const int id : {8, 2})
            setLabelText(mWidgets, id, scaledColour(mLabelTextColour, f), f);
        mTimer += dt;
        if (mTimer > 0.6f)
        {
            mSubState = 5;
            goToNextState();
        }
        break;
    }
    default:
        break;
    }
    return Notification::update(dt);
}

void LOTWAssetsNotification::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case 3:
        // The tap only sends the request. The offer stays as it is until the platform reports the
        // start, which is what sets sub-state 1.
        sendPlatformMessage(MID_RequestDownloadLevelOfTheWeek);
        return;
    case 7:
        sendPlatformMessage(MID_RequestStopLevelOfTheWeekDownloads);
        goToNextState();
        return;
    case 4:
        goToNextState();
        return;
    default:
        return;
    }
}

bool LOTWAssetsNotification::messageRx(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_NotifyLevelOfTheWeekDownloadStarted:
        mSubState = 1;
        return true;
    case MID_NotifyLevelOfTheWeekDownloadProgress:
    {
        // Each report counts the bytes since the one before, so they are summed, and negative
        // counts are ignored. With 1048576 expected, two reports of 524288 complete the download
        // on the second.
        mReceivedBytes += std::max<int64_t>(0, PackScreens::int64Of(message, "downloadProgress"));
        if (mExpectedBytes > 0 && mReceivedBytes >= mExpectedBytes && !mComplete)
        {
            mComplete = true;
            if (auto* stop = in<Orvel::Widget_PushButton>(mWidgets, 7))
                stop->setEnabled(false);
        }
        if (auto* bar = in<Orvel::Widget_ProgressBar>(mWidgets, 5))
            bar->updateValue(PackScreens::byteShare(mReceivedBytes, mExpectedBytes));
        return true;
    }
    case MID_NotifyNoContentDownload:
        goToNextState();
        return false;
    case MID_NotifyLevelOfTheWeekInstalled:
        // Only a completed download starts the closing fade; mComplete is cleared by the next
        // goNotifyDownload().
        if (mComplete)
        {
            mSubState = 4;
            mTimer = 0.0f;
            mState = STATE_LEAVING;
        }
        return false;
    case MID_NotifyLevelOfTheWeekDownloadFailed:
        goToNextState();
        return true;
    default:
        return false;
    }
}

void registerDownloadBanners(NotificationSingleton& service)
{
    auto lotw = std::make_unique<LOTWAssetsNotification>();
    lotw->buildUI(LOTWAssetsNotification::kLayoutPath);
    // The service takes a banner only under a name it does not hold yet; a refused one is freed here
    // (and stops hearing messages).
    if (service.addNotification("lotw_assets", lotw.get()))
        lotw.release();
    else
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_WARN,
                              "The level-of-the-week banner is already registered\n");
    // Registered independently of the first: a refusal of either banner does not stop the other.
    auto iap = std::make_unique<IAPAssetsNotification>();
    iap->buildUI(IAPAssetsNotification::kLayoutPath);
    if (service.addNotification("iap_assets", iap.get()))
        iap.release();
    else
        Orvel::Logger::printf(PackScreens::kLogTag, Orvel::Logger::LS_WARN,
                              "The content-pack banner is already registered\n");
}

} // namespace Dadez
