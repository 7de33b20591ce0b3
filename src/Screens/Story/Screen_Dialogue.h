// Screen 509, the game's generic modal dialogue: a header, a body text, an optional picture and one
// to three buttons over whatever screen is below. It opens with a half-second eased animation and,
// when a button is pressed, plays it backwards, removes itself and broadcasts the chosen result as a
// category-16 message carrying the dialogue's "ID", so whichever part of the game opened it can react.
#pragma once

#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"

namespace Orvel
{
class Curve;
class Texture;
} // namespace Orvel

namespace Dadez
{

class Screen_Dialogue : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_Dialogue.xml";
    static constexpr const char* kVillainLayoutPath = "/Dadez/Data/SN_Dialogue_Vexler.xml";
    static constexpr const char* kVillainImageLayoutPath = "/Dadez/Data/SN_Dialogue_Image_vexler.xml";
    static constexpr const char* kEaseCurvePath = "/Dadez/Curves/ease_in_out.xml";
    static constexpr float kAnimationTime = 0.5f;
    // The result of a close that chose nothing (widget 400): no message is sent.
    static constexpr int kNoResult = -1;

    Screen_Dialogue();
    ~Screen_Dialogue() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _curveLoadCallback(void* parameters);
    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    int getDialogueType() const { return mDialogueType; }
    int getResultMessageId() const { return mResultMessageId; }
    bool isClosing() const { return mClosing; }
    float getAnimationTimer() const { return mAnimationTimer; }
    const std::string& getLayoutPath() const { return mLayoutPath; }

private:
    void _applyType();
    void _layOutTypeThree();
    void _layOutTypeFour();
    void _showPicture(bool darkTint);
    void _startClosing(int resultMessageId);
    void _animate(float c);
    void _broadcastResult();
    Orvel::Widget* _widget(int id) const;
    void _setButtonText(int id, const std::string& text);

    int mDialogueType = 0;
    std::vector<std::string> mTexts;
    Orvel::SharedPtr<Orvel::Texture> mImageTexture;
    bool mHasImage = false;
    bool mImageFrame = false;
    int mID = -1;
    bool mAllowTweet = true;
    std::string mYesText;
    std::string mNoText;
    bool mVillainLook = false;
    std::string mLayoutPath;
    bool mLockedImage = false;
    std::string mHiddenLevelPath;
    int mResultMessageId = kNoResult;
    bool mClosing = false;
    float mAnimationTimer = -1.0f;
    Orvel::SharedPtr<Orvel::Curve> mEaseCurve;
    Orvel::Color mHeaderTextColor = Orvel::Color::White;
    Orvel::Vector2 mPanelFullSize;
    Orvel::Vector2 mLeftButtonPosition;
    Orvel::Vector2 mRightButtonPosition;
    Orvel::Vector2 mBottomButtonPosition;
    bool mBuilt = false;
};

} // namespace Dadez
