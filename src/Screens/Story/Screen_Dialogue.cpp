/*
 * Shows a dialogue whose texts, picture, buttons and layout come from a property list, and sends
 * the answer as a platform message once it has closed. Loading is a chain: loadPropertyList stores
 * the request, enter asks for the ease curve, the curve's callback loads the layout, and the
 * layout's callback fills the widgets and records their resting places. From then on update runs
 * one timer for both directions, opening and closing, and _animate poses the widgets from it. A
 * button press stores a message id and starts the closing run; the message leaves after the pop.
 */
#include "Screens/Story/Screen_Dialogue.h"

#include <GLES/gl.h>

#include <algorithm>

#include "Animation/Curve.h"
#include "Animation/CurveManager.h"
#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

namespace Dadez
{

namespace
{

constexpr int kPanel = 20;
constexpr int kHeader = 100;
constexpr int kBody = 110;
constexpr int kPicture = 120;
constexpr int kPictureFrame = 121;
constexpr int kLeftButton = 300;
constexpr int kRightButton = 310;
constexpr int kBottomButton = 320;
constexpr int kTweetLabel = 400;
constexpr int kTweetButton = 410;
constexpr int kHiddenLevelButtonA = 998;
constexpr int kHiddenLevelButtonB = 999;
const Orvel::Color kDarkTint(0.1f, 0.1f, 0.1f, 1.0f);

Orvel::Vector2 worldSizeOf(const Orvel::Widget& widget)
{
    const Orvel::Vector2 scale = widget.getWorldScale2D();
    return Orvel::Vector2(widget.getBaseSize().x * scale.x, widget.getBaseSize().y * scale.y);
}

Orvel::Color scaled(const Orvel::Color& colour, float k)
{
    return Orvel::Color(
        static_cast<int>(static_cast<float>(colour.r) * k), static_cast<int>(static_cast<float>(colour.g) * k),
        static_cast<int>(static_cast<float>(colour.b) * k), static_cast<int>(static_cast<float>(colour.a) * k));
}

} // namespace

Screen_Dialogue::Screen_Dialogue()
    : QelmScreen(SCREEN_DIALOGUE)
{
}

Screen_Dialogue::~Screen_Dialogue() = default;

Orvel::Widget* Screen_Dialogue::_widget(int id) const
{
    return mWidgetMgr->getWidget(id);
}

void Screen_Dialogue::loadPropertyList(const Orvel::PropertyList& properties)
{
    if (const Orvel::Property* type = properties.getValueForKey("DialogueType"))
        mDialogueType = type->asInt();
    const bool hasHeader = properties.keyExists("Header");
    const bool hasBody = properties.keyExists("Body");
    if (hasHeader || hasBody)
    {
        // A body without a header still takes slot 1 and leaves slot 0 empty, because the slots
        // are read by position; a header alone gives one slot, and the body label's text is then
        // left untouched.
        mTexts.assign(hasBody ? 2 : 1, std::string());
        if (hasHeader)
            mTexts[0] = properties["Header"].asString();
        if (hasBody)
            mTexts[1] = properties["Body"].asString();
    }
    if (const Orvel::Property* image = properties.getValueForKey("Image"))
    {
        mImageTexture = Orvel::TextureManager::getManager()->getTexture(
            image->asString(), Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false);
        mHasImage = true;
    }
    if (const Orvel::Property* frame = properties.getValueForKey("ImageFrame"))
        mImageFrame = frame->asInt() != 0;
    if (const Orvel::Property* id = properties.getValueForKey("ID"))
        mID = id->asInt();
    // This flag, like VexlerUI and LockedImage, goes by the key's presence: a value of 0 counts
    // the same as 1.
    mAllowTweet = !properties.keyExists("NoTwitter");
    if (const Orvel::Property* yes = properties.getValueForKey("YesText"))
        mYesText = yes->asString();
    if (const Orvel::Property* no = properties.getValueForKey("NoText"))
        mNoText = no->asString();
    mVillainLook = properties.keyExists("VexlerUI");
    if (const Orvel::Property* layout = properties.getValueForKey("Layout"))
        mLayoutPath = layout->asString();
    mLockedImage = properties.keyExists("LockedImage");
    if (const Orvel::Property* hidden = properties.getValueForKey("HasHiddenLevel"))
        mHiddenLevelPath = hidden->asString();
}

void Screen_Dialogue::enter()
{
    Orvel::CurveManager::getManager()->getCurve(
        mEaseCurve, kEaseCurvePath, Orvel::CreateMemberCallbackPtr(*this, &Screen_Dialogue::_curveLoadCallback));
}

void Screen_Dialogue::_curveLoadCallback(void* parameters)
{
    const auto* loaded = static_cast<const Orvel::CurveLoadedParameters*>(parameters);
    // A notice for another path or without a curve is ignored, and mBuilt stops a repeated one
    // from loading the layout a second time.
    if (loaded == nullptr || loaded->path != kEaseCurvePath || !loaded->curve || mBuilt)
        return;
    mEaseCurve = loaded->curve;
    _buildUI();
}

void Screen_Dialogue::_buildUI()
{
    mBuilt = true;
    if (mLayoutPath.empty())
        mLayoutPath = kLayoutPath;
    // The villain look wins over a Layout given in the properties; whether there is a picture
    // picks between its two layouts.
    if (mVillainLook)
        mLayoutPath = mHasImage ? kVillainImageLayoutPath : kVillainLayoutPath;
    Orvel::WidgetHelper::loadWidgetsXML(
        mLayoutPath, mWidgetMgr, Orvel::CreateMemberCallbackPtr(*this, &Screen_Dialogue::_finishedLoadingWidgets));
}

void Screen_Dialogue::_setButtonText(int id, const std::string& text)
{
    auto* button = dynamic_cast<Orvel::Widget_PushButton*>(_widget(id));
    if (button == nullptr)
        return;
    // An empty text still makes the button visible, as happens for type 1. The font is resized
    // last, when the new text is in place.
    button->setVisible(true);
    button->setText(text);
    button->_resizeFont();
}

void Screen_Dialogue::_showPicture(bool darkTint)
{
    auto* picture = dynamic_cast<Orvel::Widget_Label*>(_widget(kPicture));
    if (picture == nullptr || !mHasImage)
        return;
    picture->setTexture(0, mImageTexture);
    // On an unlocked picture the tint is short-lived: _animate overwrites the background of a
    // textured label with its fade colour. With LockedImage set, _animate skips the picture while
    // opening, so the tint stays.
    picture->mBackgroundColor = darkTint ? kDarkTint : Orvel::Color::White;
    picture->setVisible(true);
}

void Screen_Dialogue::_finishedLoadingWidgets(void* result)
{
    if (result == nullptr || *static_cast<int32_t*>(result) != 1)
    {
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_ERROR, "The dialogue layout %s did not load\n",
                              mLayoutPath.c_str());
        return;
    }
    // Comes before the resting positions are recorded below and before the body is wrapped, since
    // types 3 and 4 move the buttons and can resize the body.
    _applyType();
    if (!mTexts.empty())
        if (auto* header = dynamic_cast<Orvel::Widget_Label*>(_widget(kHeader)))
            header->setText(mTexts[0]);
    if (mTexts.size() > 1)
        if (auto* body = dynamic_cast<Orvel::Widget_Label*>(_widget(kBody)))
        {
            body->setText(mTexts[1]);
            ScreenSettings::wrapTextInLabel(body, 1.0f);
        }
    if (mImageFrame)
        if (Orvel::Widget* frame = _widget(kPictureFrame))
            frame->setVisible(true);
    if (mLockedImage)
        if (auto* picture = dynamic_cast<Orvel::Widget_Label*>(_widget(kPicture)))
            picture->mTextColor = kDarkTint;

    // In type 4 the tweet button and its label take over the left and right slots, so they slide
    // in where other types move the two answer buttons.
    const bool tweetType = mDialogueType == 4;
    if (const Orvel::Widget* bottom = _widget(kBottomButton))
        mBottomButtonPosition = bottom->getLocalPosition2D();
    if (const Orvel::Widget* left = _widget(tweetType ? kTweetButton : kLeftButton))
        mLeftButtonPosition = left->getLocalPosition2D();
    if (const Orvel::Widget* right = _widget(tweetType ? kTweetLabel : kRightButton))
        mRightButtonPosition = right->getLocalPosition2D();
    for (int id : {kPanel, 10, 11})
        if (Orvel::Widget* widget = _widget(id))
            widget->setVisible(true);
    if (const Orvel::Widget* panel = _widget(kPanel))
        mPanelFullSize = worldSizeOf(*panel);
    mAnimationTimer = kAnimationTime;
    // Read before the first _animate, which scales the label's own colour down to nothing; taken
    // afterwards, the original colour would be lost.
    if (const auto* header = dynamic_cast<const Orvel::Widget_Label*>(_widget(kHeader)))
        mHeaderTextColor = header->mTextColor;
    if (mHiddenLevelPath == "/Dadez/Levels/croissant")
        if (Orvel::Widget* button = _widget(kHiddenLevelButtonA))
            button->setVisible(true);
    if (mHiddenLevelPath == "/Dadez/Levels/tolvos_shorts")
        if (Orvel::Widget* button = _widget(kHiddenLevelButtonB))
            button->setVisible(true);
    // Puts the widgets in their starting pose at once, so that they are not drawn at rest before
    // the first animated update.
    _animate(0.0f);
}

void Screen_Dialogue::_applyType()
{
    using Orvel::TextManager;
    switch (mDialogueType)
    {
    case 0:
    case 1:
        _setButtonText(kBottomButton, mDialogueType == 0 ? TextManager::getString("OK") : std::string());
        _showPicture(true);
        break;
    case 2:
        _setButtonText(kLeftButton, mYesText.empty() ? TextManager::getString("YES") : mYesText);
        _setButtonText(kRightButton, mNoText.empty() ? TextManager::getString("NO") : mNoText);
        break;
    case 3:
        _setButtonText(kLeftButton, TextManager::getString("YES"));
        _setButtonText(kRightButton, TextManager::getString("NO"));
        _setButtonText(kBottomButton, TextManager::getString("RATE_LATER"));
        _layOutTypeThree();
        break;
    case 4:
        _setButtonText(kBottomButton, TextManager::getString("OK"));
        if (Orvel::Widget* label = _widget(kTweetLabel))
            label->setVisible(true);
        if (mAllowTweet)
            if (Orvel::Widget* tweet = _widget(kTweetButton))
                tweet->setVisible(true);
        _layOutTypeFour();
        break;
    case 5:
        _setButtonText(kLeftButton, TextManager::getString("OK"));
        _setButtonText(kRightButton, TextManager::getString("SETTINGS"));
        break;
    default:
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN, "Unknown dialogue type %d\n", mDialogueType);
        break;
    }
}

void Screen_Dialogue::_layOutTypeThree()
{
    Orvel::Widget* left = _widget(kLeftButton);
    if (left == nullptr)
        return;
    const float b = worldSizeOf(*left).y;
    // Lifts the two answer buttons by 1.05 of their height to make room for the third one: y = 600
    // with b = 80 becomes 516.
    const float y = left->getLocalPosition2D().y - 1.05f * b;
    for (int id : {kLeftButton, kRightButton})
        if (Orvel::Widget* button = _widget(id))
            button->setLocalPosition2D(Orvel::Vector2(button->getLocalPosition2D().x, y));
    // The walk covers every id from 300 to 410, so the bottom button and the tweet widgets move
    // down too, not just the raised pair.
    const float drop = 0.015f * Orvel::ScreenCoord::sScreenSize.y;
    for (int id = 300; id <= 410; ++id)
        if (Orvel::Widget* widget = _widget(id))
            widget->applyPositionOffset2D(Orvel::Vector2(0.0f, drop));
    if (Orvel::Widget* body = _widget(kBody))
    {
        // For a body at scale 1 and b = 80, it rises by 21 and loses 84 in height. Measured about
        // its centre, the lower edge comes up by 21 + 42 = 63, making way for the raised buttons,
        // while the upper edge drops by 21.
        body->applyPositionOffset2D(Orvel::Vector2(0.0f, -0.2625f * b));
        const Orvel::Vector2 size = worldSizeOf(*body);
        body->setBaseSize(Orvel::Vector2(size.x, size.y - 1.05f * b));
    }
}

void Screen_Dialogue::_layOutTypeFour()
{
    Orvel::Widget* bottom = _widget(kBottomButton);
    Orvel::Widget* label = _widget(kTweetLabel);
    Orvel::Widget* tweet = _widget(kTweetButton);
    if (bottom == nullptr || label == nullptr)
        return;
    if (!mAllowTweet && tweet != nullptr)
        label->setLocalPosition2D(tweet->getWorldPosition2D());
    const float width = worldSizeOf(*bottom).x;
    const float leftEdge = bottom->getWorldPosition2D().x - width * 0.5f;
    const float rightEdge = label->getWorldPosition2D().x + worldSizeOf(*label).x * 0.5f;
    // width + leftEdge is the bottom button's right edge, so dx is half the distance from the
    // label's right edge to it. With a button 200 wide at x = 300 and a label ending at 340, dx =
    // (200 + 200 - 340) / 2 = 30.
    const float dx = (width + leftEdge - rightEdge) * 0.5f;
    for (Orvel::Widget* widget : {bottom, tweet, label})
        if (widget != nullptr)
            widget->applyPositionOffset2D(Orvel::Vector2(dx, 0.0f));
    if (mHasImage)
    {
        _showPicture(false);
        if (Orvel::Widget* body = _widget(kBody))
        {
            body->applyPositionOffset2D(Orvel::Vector2(0.1f * Orvel::ScreenCoord::sScreenSize.x, 0.0f));
            const Orvel::Vector2 size = worldSizeOf(*body);
            body->setBaseSize(Orvel::Vector2(0.725f * size.x, size.y));
        }
    }
}

void Screen_Dialogue::update(float dt, bool isTop)
{
    mWidgetMgr->update(dt);
    // The animation stands still while another screen is on top, or once its timer has run out;
    // the widgets update regardless.
    if (!isTop || mAnimationTimer <= 0.0f)
        return;
    mAnimationTimer -= dt;
    if (mAnimationTimer <= 0.0f)
    {
        mAnimationTimer = 0.0f;
        if (mClosing)
        {
            // The dialogue is popped before its result goes out, so a receiver that opens a screen
            // does not have that one popped instead.
            Orvel::ScreenManager::popScreen(false);
            Orvel::ScreenManager::commitScreenChanges();
            _broadcastResult();
        }
    }
    // Closing replays the opening backwards: progress climbs to kAnimationTime while opening and
    // falls back to 0 while closing. It is doubled for the curve, so 0.25 seconds in gives 0.5.
    const float progress = mClosing ? mAnimationTimer : kAnimationTime - mAnimationTimer;
    _animate(mEaseCurve ? mEaseCurve->evaluate(2.0f * progress) : 2.0f * progress);
}

void Screen_Dialogue::_animate(float c)
{
    // Colours are clamped, but the positions further down use c as it is, so a curve that rises
    // above 1 carries the buttons past their resting places.
    const int a = c >= 1.0f ? 255 : c <= 0.0f ? 0 : static_cast<int>(255.0f * c);
    const float k = c <= 0.0f ? 0.0f : std::min(1.0f, c);
    const Orvel::Color grey(a, a, a, a);
    const Orvel::Color header = scaled(mHeaderTextColor, k);
    for (int id = 10; id <= 121; ++id)
    {
        Orvel::Widget* widget = _widget(id);
        if (widget == nullptr || widget->getWidgetType() != Orvel::WT_LABEL)
            continue;
        auto* label = static_cast<Orvel::Widget_Label*>(widget);
        // A locked picture keeps its dark tint while the dialogue opens. While closing it turns
        // black and loses alpha with k.
        if (id == kPicture && mLockedImage)
        {
            if (mClosing)
            {
                const Orvel::Color dark(0, 0, 0, static_cast<int>(255.0f * k));
                label->mBackgroundColor = dark;
                label->mTextColor = dark;
            }
            continue;
        }
        if (label->_hasTexture(0))
            label->mBackgroundColor = grey;
        label->mTextColor = (id == kHeader || id == kBody) ? header : grey;
    }
    for (int id : {kHiddenLevelButtonA, kHiddenLevelButtonB})
        if (auto* button = dynamic_cast<Orvel::Widget_PushButton*>(_widget(id)))
            if (button->isVisible())
                button->mColor = grey;

    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    const bool tweetType = mDialogueType == 4;
    if (Orvel::Widget* bottom = _widget(kBottomButton))
    {
        // Starts half a screen below the lower edge. For a height of 1000 and a resting y of 900,
        // c = 0.5 gives 1500 - 600 * 0.5 = 1200.
        const float start = 1.5f * screen.y;
        bottom->setLocalPosition2D(
            Orvel::Vector2(mBottomButtonPosition.x, start + (mBottomButtonPosition.y - start) * c));
    }
    if (Orvel::Widget* left = _widget(tweetType ? kTweetButton : kLeftButton))
    {
        const float start = -0.5f * screen.x;
        left->setLocalPosition2D(Orvel::Vector2(start + (mLeftButtonPosition.x - start) * c, mLeftButtonPosition.y));
    }
    if (Orvel::Widget* right = _widget(tweetType ? kTweetLabel : kRightButton))
    {
        const float start = 1.5f * screen.x;
        right->setLocalPosition2D(Orvel::Vector2(start + (mRightButtonPosition.x - start) * c, mRightButtonPosition.y));
    }
    if (Orvel::Widget* panel = _widget(kPanel))
    {
        // c has already been through the curve in update; the panel applies it once more while
        // growing from half size to full.
        const float e = mEaseCurve ? mEaseCurve->evaluate(c) : c;
        const Orvel::Vector2 half = mPanelFullSize * 0.5f;
        panel->setBaseSize(half + (mPanelFullSize - half) * e);
    }
}

void Screen_Dialogue::_startClosing(int resultMessageId)
{
    // The id is just stored here; update sends it when the timer reaches 0. A full timer makes the
    // closing run begin at the open pose.
    mResultMessageId = resultMessageId;
    mClosing = true;
    mAnimationTimer = kAnimationTime;
}

void Screen_Dialogue::_broadcastResult()
{
    if (mResultMessageId == kNoResult)
        return;
    Orvel::PropertyList properties;
    properties.setValueForKey("ID", mID);
    if (mResultMessageId == MID_RequestTweet)
    {
        // Missing texts become empty strings. Header "Won" and body "5 stars" give "Won-5 stars
        // #KQJ".
        const std::string header = mTexts.empty() ? std::string() : mTexts[0];
        const std::string body = mTexts.size() > 1 ? mTexts[1] : std::string();
        properties.setValueForKey("message", header + "-" + body + " #KQJ");
    }
    sendPlatformMessage(mResultMessageId, properties);
}

void Screen_Dialogue::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*)
{
    switch (widgetId)
    {
    case kLeftButton:
        _startClosing(MID_NotifyDialogueAccepted);
        break;
    case kRightButton:
        _startClosing(MID_NotifyDialogueDeclined);
        break;
    case kBottomButton:
        _startClosing(MID_NotifyDialogueAlternative);
        break;
    case kTweetButton:
        _startClosing(MID_RequestTweet);
        break;
    case kTweetLabel:
        _startClosing(kNoResult);
        break;
    case kHiddenLevelButtonA:
    case kHiddenLevelButtonB:
        // Starts the level directly: no closing run begins and no result is sent.
        if (!mHiddenLevelPath.empty())
            GameSettings::goPlayLevel(mHiddenLevelPath, false, -1, false, false);
        break;
    default:
        break;
    }
}

void Screen_Dialogue::backKeyPressed()
{
    if (mIsLeaving)
        return;
    mIsLeaving = true;
    // Back counts as a refusal in the yes/no dialogue and as the bottom button in types 0, 1 and
    // 3.
    if (mDialogueType == 2)
        _startClosing(MID_NotifyDialogueDeclined);
    else if (mDialogueType >= 0 && mDialogueType <= 3)
        _startClosing(MID_NotifyDialogueAlternative);
}

void Screen_Dialogue::draw(int layer)
{
    drawWidgetsStandard(layer);
}

} // namespace Dadez
