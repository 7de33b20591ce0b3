// The level list (screen 524), pushed by the sandbox play screen over the pack's playable
// background: up to twenty level buttons from the pack's LevelInfo rows, each unlocked level with
// its number and a tile for its stars, locked levels in a locked look, time-locked gift levels under
// an animated calendar that opens on the visit their date has come, and an icon for a found
// collectible. A held press names the level in a tooltip; a tap starts it. The list does not
// consume input, so touches its widgets leave reach the background level.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class ParticleSet;
class Sprite;
class Texture;
class Widget_PushButton;
} // namespace Orvel

namespace Dadez
{

class Widget_ToolTip;

class Screen_LevelSelect_Sandbox : public QelmScreen, public Orvel::MessageReceiver
{
public:
    struct ButtonInfo
    {
        std::string filename;
        bool unlocked = false;
    };

    enum Widgets : int
    {
        W_StarCounter = 100,
        W_LongTitle = 110,
        W_ShortTitle = 111,
        W_Back = 200,
        W_ShareSocial = 210,
        W_Tweet = 211,
        W_Restart = 230,
        W_FirstLevel = 300,
        W_LastLevel = 319,
        W_CollectibleIcons = 390,
        W_CollectibleLabelTemplate = 499,
        W_CollectibleLabels = 500,
        W_EvenTiles = 600,
        W_OddTiles = 605,
        W_LockedTile = 610,
        W_ToolTip = 611,
    };

    static constexpr const char* kDefaultLayout = "/Dadez/Data/SN_LevelSelect_Sandbox.xml";
    static constexpr int kLevelButtons = 20;
    static const std::vector<std::string> mCalendarLevelIconTextures;
    static const std::vector<std::string> mCalendarLevelIconSprites;

    Screen_LevelSelect_Sandbox();
    ~Screen_LevelSelect_Sandbox() override;

    // The look templates of a layout: unlocked tiles of even and of odd rows by stars (0-3, then
    // the perfect look at +4 when the list has one), the locked tile, and the tooltip's widget id.
    struct Looks
    {
        int evenTiles;
        int oddTiles;
        int lockedTile;
        int toolTip;
        bool perfectLook;
    };
    static constexpr Looks kSandboxLooks{W_EvenTiles, W_OddTiles, W_LockedTile, W_ToolTip, true};

    // What tells the older level select (its own screen id, layout column and default layout, the
    // location it reports, its look templates) from this list; both share everything else.
    struct Variant
    {
        unsigned int screenId;
        const char* layoutColumn;
        const char* defaultLayout;
        const char* location;
        bool consumesInput;
        // The older list: a tap starts the level as it stands (no intro, no forced unlock), and a
        // tap on a locked level jiggles its button, or the calendar of a waiting gift.
        bool firstGeneration;
        Looks looks;
    };

    void enter() override;
    void exit() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList&) override { }
    void backKeyPressed() override;
    bool consumesInput() override { return mVariant.consumesInput; }
    void notifyTransitionPhaseChange(unsigned int phase) override;
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    bool messageRx(const Orvel::Message& message) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _finishedLoadingWidgets(void* result);
    void _spriteAnimationEventCallback(void* parameters);
    void _showToolTip(void*);
    void _hideToolTip(void*);

    // Read-back for tests.
    const std::map<int, ButtonInfo>& buttonInfo() const { return mButtonInfo; }
    const std::string& layoutPath() const { return mLayoutPath; }
    const std::string& chosenLevel() const { return mChosenLevel; }
    size_t waitingGiftCount() const { return mGiftSprites.size(); }
    size_t openingGiftCount() const { return mOpeningSprites.size(); }
    // Seconds of jiggle left on a level button or on the calendar over a waiting gift.
    float buttonJiggleLeft(int widgetId) const;
    float giftJiggleLeft(int widgetId) const;
    // Live particles of the gift bursts (the older list only).
    int liveParticles() const;
    const Orvel::ParticleSet* particles() const { return mParticles.get(); }
    Orvel::Sprite* giftSprite(int widgetId) const;
    Orvel::Sprite* openingSprite(size_t k) const { return k < mOpeningSprites.size() ? mOpeningSprites[k].get() : nullptr; }
    int toolTipCount() const { return mToolTipCount; }
    Widget_ToolTip* toolTip() const { return mToolTip; }

protected:
    explicit Screen_LevelSelect_Sandbox(const Variant& variant);

    // An "open" animation that never reports its stop (a looping one) is taken as stopped after this
    // many seconds, so the gifts after it still open.
    static constexpr float kOpeningLimit = 3.0f;

private:
    struct LevelRow
    {
        std::string name;
        std::string filename;
        int stars = 0;
        bool unlocked = false;
        std::string collectible;
        int type = 0;
        int64_t startDate = 0;
        int64_t endDate = 0;
        bool isBonus = false;
        int bestScore = 0;
    };
    enum class Look
    {
        Unlocked,
        Locked,
        Hidden,
    };

    std::string _context() const;
    void _unlockFirstLevel();
    void _buildUI();
    void _loadLevelList();
    std::vector<LevelRow> _readLevels() const;
    void _dressButton(int index, const LevelRow& row);
    void _unlockedLook(Orvel::Widget_PushButton* button, int index, const LevelRow& row, bool opening);
    void _lockedLook(Orvel::Widget_PushButton* button);
    void _hiddenLook(Orvel::Widget_PushButton* button);
    void _collectibleLabel(int index, const std::string& collectible);
    Orvel::Sprite* _makeCalendar(Orvel::Widget_PushButton* button, int index);
    void _fitCalendar(Orvel::Sprite* sprite, const Orvel::Widget_PushButton* button) const;
    // Shows the opening date of a gift level; false when the level is not a gift.
    bool _giftNotice(int index);
    void _jiggleLocked(int index, Orvel::Widget* button);
    void _updateJiggles(float dt);
    // The older list's burst of gift particles around an opening gift's button.
    void _burstParticles(const Orvel::Widget* button);
    // Plays the opening animation of the opening gift at this index; its stop starts the next gift.
    void _playOpening(int index);
    // The opening gift in play reported its stop (or overran): it fades and the next one opens.
    void _openingStopped();
    void _startLevel(const ButtonInfo& info);
    void _networkDialogue();
    std::string _shareText(bool tweet) const;
    void _updateShareButtons();
    void _updateGifts(float dt);
    void _updateOpening(float dt);
    void _updateShare(float dt);
    void _clearToolTip(float delay);
    void _levelButtonsAcceptSliding(bool accept);

    std::string mLayoutPath;
    std::map<int, ButtonInfo> mButtonInfo;
    std::string mChosenLevel;
    std::vector<std::string> mLevelNames;
    std::vector<std::unique_ptr<Orvel::Sprite>> mGiftSprites;
    std::map<Orvel::Sprite*, float> mGiftIdleDelay;
    std::map<Orvel::Sprite*, Orvel::Widget*> mGiftButtons;
    std::vector<std::unique_ptr<Orvel::Sprite>> mOpeningSprites;
    std::vector<float> mOpeningProgress;
    std::vector<bool> mOpeningStarted;
    std::map<Orvel::Sprite*, Orvel::Widget*> mOpeningButtons;
    std::map<Orvel::Widget*, Orvel::Sprite*> mButtonSprites;
    float mOpeningDelay = 0.0f;
    bool mOpeningArmed = false;
    int mNextOpening = -1;
    Orvel::Vector2 mOpeningFromScale{1.0f, 1.0f};
    Orvel::Vector2 mOpeningToScale{1.0f, 1.0f};
    Orvel::SharedPtr<Orvel::Curve> mGrowCurve;
    Orvel::Vector2 mButtonSize{0.0f, 0.0f};
    float mButtonTextScale = 1.0f;
    bool mSocialSharePending = false;
    bool mTweetPending = false;
    bool mShareBusy = false;
    int mShareState = 0;
    float mShareTimer = 0.0f;
    Orvel::Color mShareFadeColor{0, 0, 0, 255};
    float mGiftTick = 0.6f;
    float mOpeningElapsed = 0.0f;
    Orvel::SharedPtr<Orvel::Curve> mJiggleCurve;
    std::map<Orvel::Widget*, float> mButtonJiggle;
    std::map<Orvel::Sprite*, float> mGiftJiggle;
    std::map<Orvel::Sprite*, Orvel::Vector2> mGiftRestScale;
    std::unique_ptr<Orvel::ParticleSet> mParticles;
    int mParticleLayer = 1; // sprite layer of the burst particles
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mParticleTextures;
    Variant mVariant;
    Widget_ToolTip* mToolTip = nullptr;
    int mToolTipCount = 0;
    bool mSandboxEventSent = false;
};

} // namespace Dadez
