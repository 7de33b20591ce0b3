// The older pack chooser (screen 540): the level packs of the current storyline as tiles on a paged
// row, each with its picture, frame, title and subtitle, or a locked cover with the pack's locked
// text and the stars still needed. Packs whose star requirement is now met are unlocked when the
// screen is built, the row scrolls to the furthest of them and their covers fade away. An unlocked
// tile opens the pack's level list; a locked one only jiggles.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_ScrollableSet;
} // namespace Orvel

namespace Dadez
{

class Screen_WorldSelect : public QelmScreen, public Orvel::MessageReceiver
{
public:
    struct ButtonInfo
    {
        std::string packName;
        int position = -1;
        bool unlocked = true;
        int starsRequired = 0;
        bool isLevelPack = true;
    };

    static const Orvel::Vector2 LOCKED_TILE_SPEED;
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_WorldSelect.xml";
    static constexpr const char* kVexlerLayoutPath = "/Dadez/Data/SN_WorldSelect_Vexler.xml";

    Screen_WorldSelect();
    ~Screen_WorldSelect() override;

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _nextScreen();

    // Read-back for tests.
    const std::map<int, ButtonInfo>& buttonInfo() const { return mButtonInfo; }
    const std::vector<std::pair<int, int>>& packsToUnlock() const { return mPacksToUnlock; }
    bool inputLocked() const { return mInputLocked; }
    Orvel::Widget_ScrollableSet* scrollableSet() const { return mScrollableSet; }
    // The body of the last locked-pack dialogue.
    const std::string& lockedBody() const { return mLockedBody; }
    float jiggleLeft(int widgetId) const;

private:
    struct PackRow
    {
        int id = 0;
        std::string packName;
        bool unlocked = false;
        int starsRequired = 0;
        std::string title, subtitle, lockedText, mainTexture, frameTexture, lockedTexture;
        bool isLevelPack = true;
        bool simulateUnlock = false;
    };

    void _readUnlockList(const std::string& text, bool byWidgetId);
    std::vector<PackRow> _readPacks() const;
    void _buildTile(const PackRow& row, int position, bool locked, bool unlockingNow, int stars, float& titleScale,
                    float& subtitleScale);
    void _startScrollAndUnlock(int lastPlayed);
    void _updateUnlock(float dt);
    void _updateJiggles(float dt);
    void _press(int widgetId, Orvel::Widget* widget);
    static int _packIdOfWidget(int widgetId);
    void _jiggleTile(int p);

    std::map<int, ButtonInfo> mButtonInfo;
    std::vector<std::pair<int, int>> mPacksToUnlock;
    float mUnlockDelay = 0.0f;
    float mUnlockFadeTime = 0.0f;
    int mDollyToPackIndex = -1;
    std::map<std::pair<Orvel::Widget*, int>, float> mButtonJiggle;
    std::vector<Orvel::Widget*> mSpinningWidgets;
    bool mInputLocked = false;
    bool mGoChallenges = false;
    Orvel::SharedPtr<Orvel::Curve> mJiggleCurve;
    Orvel::Widget_ScrollableSet* mScrollableSet = nullptr;
    std::string mLockedBody;
};

} // namespace Dadez
