// Screen 543: a hand-over screen. It shows a still layout for three counted frames and, when asked
// with "UnloadCharacters" = 1, releases the game's sounds and its main texture atlases in the third
// and tells the platform (message 1121), so that other content can take over the device's memory.
// The sounds are stopped and released before the sound system is torn down. Afterwards the back key
// or a tap leaves for the main menu, with the sound system made again.
#pragma once

#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Dadez
{

class Screen_GameTransition : public QelmScreen, public Orvel::MessageReceiver
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_GameTransition.xml";
    // The frame, counted from 0, in which the release happens; later frames draw nothing.
    static constexpr int kReleaseFrame = 2;

    Screen_GameTransition();
    ~Screen_GameTransition() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override { }
    void regainedTop() override { }
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void touchDown(int fingerId, Orvel::Vector2 position) override;
    void handleEvent(int, const Orvel::Widget::WidgetActionRet&, Orvel::Widget*) override { }
    bool messageRx(const Orvel::Message&) override { return false; }

    bool isUnloading() const { return mUnloading; }
    int getFrameCount() const { return mFrameCount; }
    bool hasReleased() const { return mReleased; }
    bool hasLeft() const { return mLeft; }

    static const char* const kReleasedAtlases[3];

private:
    void _releaseResources();
    void _leave();

    bool mUnloading = false;
    int mFrameCount = 0;
    bool mUnloadCharacters = false;
    bool mReleased = false;
    bool mLeft = false;
};

} // namespace Dadez
