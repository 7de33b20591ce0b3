// The Linux stand-in for the platform layer of the game root: the platform services of
// Orvel::OrvelGame answered on this machine, and the loading thread run on the host's second context.
#pragma once

#include "OrvelGame.h"

namespace Dadez {

class GLContext;

class LinuxGame : public Orvel::OrvelGame
{
public:
    // The context the loading thread makes current: a second context of the main context's share
    // group, not current anywhere else. Without one, screens load with no context current.
    void setLoadingContext(GLContext* context) { mLoadingContext = context; }
    GLContext* loadingContext() const { return mLoadingContext; }

    void loadingThreadFunction(Orvel::GameScreen* screen, Orvel::PropertyList& properties) override;
    void _applyThreadGLContext() override;

    void sendAnalyticsEvent(const char* eventName, Orvel::PropertyList parameters) override;
    void launchReferralStore() override {}
    void authenticatePlayerWithPlatform() override {}
    void showPlatformAchievementsView() override {}
    void sendAchievementToServer(const Orvel::PropertyList& properties) override;
    int getDatabaseVersion(int databaseKey, const std::string& path) const override;
    void onDatabaseUpdatingComplete() override {}
    void revertDatabaseVersion(int, int) override {}
    void showAds(int) override {}
    void hideAds(int) override {}
    void hideAds() override {}
    std::uint32_t getFreeMemory() override;
    std::uint32_t getMemoryUsedByGame() override;
    std::uint32_t getFPS() override;
    void cloudSync() override {}
    void openURL(const std::string& url, bool outside) override;

    // The host's smoothed frame time in seconds, for getFPS.
    void setSmoothedFrameTime(double seconds) { mSmoothedFrameTime = seconds; }

private:
    GLContext* mLoadingContext = nullptr;
    double mSmoothedFrameTime = 1.0 / 60.0;
};

} // namespace Dadez
