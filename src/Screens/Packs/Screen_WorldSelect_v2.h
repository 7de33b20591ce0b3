// The pack chooser (screen 541): every level pack of the player database as a title card on its
// own page of a horizontally scrolled strip, with its star counter and title bar. Cards grow near
// the middle of the screen and their counters slide away as they leave it; tapping the middle card
// opens the pack's level list over its playable background, tapping a neighbour scrolls to it, and
// the packs whose levels are downloadable content start that download first.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Camera.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_ScrollableCamera;
} // namespace Orvel

namespace Dadez
{

class Screen_WorldSelect_v2 : public QelmScreen, public Orvel::MessageReceiver
{
public:
    struct ButtonInfo
    {
        std::string packName;
        int storyline = 1000;
        int packIndex = -1;
        int contentGroupIndex = -1;
        int page = -1;
        int dropShadow = -1;
    };

    // Widget ids of the layout and the offsets of the ids made per pack (pack ID + offset).
    enum Widgets : int
    {
        W_Backdrop = 0,
        W_Back = 1,
        W_Collectibles = 2,
        W_Achievements = 3,
        W_OutsidePage0 = 4,
        W_OutsidePage1 = 5,
        W_ScrollCamera = 16,
        W_PlayTemplate = 17,
        W_Hidden = 101,
        W_FirstCloud = 501,
        W_LastCloud = 507,
        W_CounterTemplate = 601,
        W_CardTemplate = 701,
        W_ScaleReference = 751,
        W_ShadowTemplate = 901,
        W_TitleBarTemplate = 951,
        W_Developer = 99999,
        W_StaticGroup = 1901,
        kCounterOffset = 592,
        kCardOffset = 692,
        kShadowOffset = 892,
        kTitleBarOffset = 942,
        kPlayOffset = 992,
        kPageOffset = 1892,
    };

    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_WorldSelect_v2.xml";
    // Star-counter homes by pack ID, from ID 0 (the seed packs are numbered from 1) to ID 108.
    static constexpr int kFirstHomeId = 0;
    static constexpr int kHomeCount = 109;
    static const Orvel::Vector2 TITLECARD_PRESSED_OFFSET;
    static const Orvel::Vector2 STAR_COUNTER_SLIDE_AMOUNT;
    static const Orvel::Vector2 TITLE_BAR_UNLOCKED_OFFSET;

    Screen_WorldSelect_v2();
    ~Screen_WorldSelect_v2() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void touchDown(int fingerId, Orvel::Vector2 position) override;
    void touchMoved(int fingerId, Orvel::Vector2 position, Orvel::Vector2 previous) override;
    void touchUp(int fingerId, Orvel::Vector2 position) override;
    void backKeyPressed() override;
    void beingStacked() override { }
    void regainedTop() override { }
    void notifyTransitionPhaseChange(unsigned int) override { }
    void handleFocus(Orvel::Widget* widget, Orvel::FocusEvent event) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    void _finishedLoadingWidgets(void* result);

    // Read-back for the screens that follow and for tests.
    int currentPage() const { return mCurrentPage; }
    int pageCount() const { return static_cast<int>(mPageStorylines.size()); }
    bool widgetsLoaded() const { return mWidgetsLoaded; }
    const std::map<int, ButtonInfo>& cardInfos() const { return mCardInfos; }
    // The rest position of a pack's star counter; false for ids outside the table.
    bool starCounterHome(int packId, Orvel::Vector2& home) const;
    Orvel::Widget_ScrollableCamera* scrollCamera() const { return mScrollCamera; }
    Orvel::Camera* camera() const { return mCamera.get(); }
    bool awaitingConnection() const { return mAwaitingConnection; }

private:
    struct PackRow
    {
        int id = 0;
        int storyline = 0;
        std::string packName;
        std::string contentItem;
        std::string title;
        std::string subtitle;
        std::string mainTexture;
    };

    std::vector<PackRow> _readPacks() const;
    // The words on a pack's card: its title in the current language, else its subtitle.
    static std::string _cardTitleOf(const PackRow& row);
    int _packIndexOf(const PackRow& row) const;
    int _contentGroupIndexOf(const PackRow& row) const;
    bool _idsAreFree(int packId) const;
    void _buildCard(const PackRow& row, int page, float spacing, bool& displayFound);
    void _updateScrollScaleBounce();
    void _updateClouds(float dt);
    void _trackPages();
    void _initializeCloudSpeeds();
    void _playMusicForCurrentScreen();
    void _choosePack(int widgetId);
    void _goLevelSelect(const ButtonInfo& info);
    void _titlecardTouch(int cardId, float direction);
    void _sendNavigation(const std::string& button, const std::string& to);
    std::string _pageLocation() const;
    Orvel::Vector2 _toCameraWorld(const Orvel::Vector2& position, bool horizontalOnly) const;
    bool _cameraMovingByItself() const;

    Orvel::Widget_ScrollableCamera* mScrollCamera = nullptr;
    std::unique_ptr<Orvel::Camera> mCamera;
    int mCurrentPage = 0;
    int mSnappedPage = 0;
    int mReportedPage = -1;
    bool mAwaitingConnection = false;
    bool mContentCheckSent = false;
    bool mStopMusic = true;
    int mStorylineToDisplay = -1;
    std::string mPackToDisplay;
    int mTappedContentCard = -1;
    int mGoatCard = -1;
    bool mWidgetsLoaded = false;
    std::vector<float> mCloudSpeeds;
    std::map<int, ButtonInfo> mCardInfos;
    std::map<int, int> mPageStorylines;
    std::array<Orvel::Vector2, kHomeCount> mStarCounterHomes{};
    std::array<bool, kHomeCount> mHasStarCounterHome{};
};

} // namespace Dadez
