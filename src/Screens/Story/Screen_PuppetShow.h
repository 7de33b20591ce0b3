// Screen 532: plays one puppet show full screen, with an optional soundtrack from a sound group, an
// optional title that fades in and out, and a two-tap skip. When the show ends or is skipped it plays
// the level that follows a pack intro, or returns to the chapter select; the back key opens the level
// select. A show that cannot load (missing, malformed, incomplete, or still not loaded after
// kLoadTimeout seconds) ends the screen the same way, so the entry transition never waits for ever.
#pragma once

#include <string>

#include "Containers/SharedPtr.h"
#include "Screens/Common/QelmScreen.h"
#include "Shows/ParallaxPuppetShow.h"
#include "Utilities/SoundEffectInstance.h"

namespace Dadez
{

class Screen_PuppetShow : public QelmScreen
{
public:
    static constexpr const char* kLayoutPath = "/Dadez/Data/SN_PuppetShow.xml";
    static constexpr const char* kFirstShowPath = "/Dadez/PuppetShows/intro_01.ps";
    static constexpr float kSkipPromptTime = 2.0f;
    static constexpr float kDefaultTitleDuration = 3.0f;
    // Seconds of loading (real time, transition included) after which a show counts as failed.
    static constexpr float kLoadTimeout = 10.0f;

    Screen_PuppetShow();
    ~Screen_PuppetShow() override;

    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void backKeyPressed() override;
    void recreateGraphicsContext() override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;

    void _gotSoundtrack(void* parameters);
    void _fileExists(void* parameters);

    const ParallaxPuppetShow& getShow() const { return mShow; }
    float getSkipTimer() const { return mSkipTimer; }
    bool isFinished() const { return mFinished; }

private:
    void _buildUI();
    void _updateTitle();
    void _leave();
    void _giveUp(const char* reason);

    ParallaxPuppetShow mShow;
    std::string mShowPath;
    float mSkipTimer = -1.0f;
    bool mFinished = false;
    int mSoundtrackGroup = -1;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mSoundtrack;
    std::string mTitleText;
    float mTitleDuration = 0.0f;
    bool mAfterPackIntro = false;
    std::string mLevelAfterIntro;
    float mLoadingTime = 0.0f;
    bool mFileMissing = false;
};

} // namespace Dadez
