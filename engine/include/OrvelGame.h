#pragma once
// The abstract root of every game built on the engine, and the screen-loading thread.
//
// One instance lives for the whole run. It is the first receiver on the message bus (mask 63), hands
// the engine's achievement message to the platform, and runs the detached loading thread on which a
// screen that loads asynchronously is built while the main thread keeps only the loading overlay.

#include <atomic>
#include <functional>
#include <cstdint>
#include <string>

#include "Containers/PropertyList.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class GameScreen;

class OrvelGame : public MessageReceiver
{
public:
    // Parameters of the one loading thread; only one thread runs at a time.
    struct LoadingThreadParameters
    {
        OrvelGame* game = nullptr;
        GameScreen* screen = nullptr;
        PropertyList properties;
    };

    OrvelGame();
    ~OrvelGame() override;

    bool messageRx(const Message& message) override;

    virtual void initialize() = 0;
    virtual void update(float dt) = 0;
    virtual void draw() = 0;
    virtual void onRelaunch() = 0;
    virtual void onActivated() = 0;

    // Runs on the loading thread: make the loading context current, load and enter the screen
    // (loadScreenOnThisThread does both), release the context.
    virtual void loadingThreadFunction(GameScreen* screen, PropertyList& properties) = 0;
    virtual void launchLoadingThreadForGameScreen(GameScreen* screen, PropertyList& properties);
    virtual void killLoadingScreenThread();

    virtual void sendAnalyticsEvent(const char* eventName, PropertyList parameters) = 0;
    virtual void launchReferralStore() = 0;
    virtual void authenticatePlayerWithPlatform() = 0;
    virtual void showPlatformAchievementsView() = 0;
    virtual void sendAchievementToServer(const PropertyList& properties) = 0;

    // Brings the player database one step towards the seed's version (OrvelGameDatabase.cpp).
    virtual void updateDatabase(int databaseKey);
    virtual int getDatabaseVersion(int databaseKey, const std::string& path) const = 0;
    virtual void onDatabaseUpdatingComplete() = 0;
    virtual void revertDatabaseVersion(int databaseKey, int version) = 0;

    virtual void showAds(int screenId) = 0;
    virtual void hideAds(int screenId) = 0;
    virtual void hideAds() = 0;
    virtual std::uint32_t getFreeMemory() = 0;
    virtual std::uint32_t getMemoryUsedByGame() = 0;
    virtual std::uint32_t getFPS() = 0;
    virtual void cloudSync() = 0;
    virtual void openURL(const std::string& url, bool outside) = 0;
    // Makes the loading graphics context current on the calling thread; nothing in the base.
    virtual void _applyThreadGLContext();

    // The thread's start routine; `parameters` is the LoadingThreadParameters record.
    static void* LoadingScreenThreadEntryFunc(void* parameters);

    // Loads the screen's parameters and enters it on the calling thread (the loading thread's work
    // between making its context current and releasing it).
    static void loadScreenOnThisThread(GameScreen* screen, const PropertyList& properties);

    // Called by the shell once at the start of every frame. True while the loading thread runs (the
    // shell then updates and draws only the loading overlay). On the first frame after a load has
    // ended it hands the managers back to the main thread and asks the screen manager to lower the
    // loading overlay.
    static bool serviceLoadingThread();

    // True while the loading thread runs, or has ended but has not been handed back yet
    // (serviceLoadingThread). The screen manager applies no queued operation meanwhile.
    static bool isLoadingThreadBusy();

    const std::string& getDatabaseName() const { return mDatabaseName; }
    void setDatabaseName(const std::string& name) { mDatabaseName = name; }

    // ---- Player database versioning (defined in OrvelGameDatabase.cpp) ------------------------
    // The player's copy of the database lives in the user directory; the seed copy, with its
    // numbered update scripts, in the bundle (a folder or a zip archive). Each update step runs one
    // script; an unreadable or unopenable player copy is kept as a dated backup beside itself before
    // the seed replaces it.

    // Stores the folders and derives the two database paths; the database name must be set first.
    void setDatabasePaths(const std::string& userDirectory, const std::string& bundleRoot,
                          const std::string& databaseSubDirectory, const std::string& userContentBase);
    // The SQL script taking the database from `version` to `version` + 1.
    std::string getUpdateScriptFilename(int version) const;
    // The description of the downloaded content belonging to the same step.
    std::string getDravUpdateScriptFilename(int version) const;

    // Opens the player database under the key (closing what was open there) in write-ahead-log
    // mode, after restoring any table or column of the seed it lacks; 1 on success, else 0. A player
    // database newer than the seed is refused and left untouched (0, logged).
    int openUserDatabase(int databaseKey);
    // True when the player's database holds a version above the seed's (a newer game wrote it).
    bool isUserDatabaseNewerThanSeed(int databaseKey);
    // What the player should be told once about the player database (a damaged one recovered),
    // emptied by the call; empty when there is nothing to tell.
    std::string takeDatabaseNotice();  // in the current language when the text table has it
    // Seed version minus player version; 1 when there is no player database yet (nothing is opened)
    // or either cannot be read; negative when the player's copy is newer than the seed.
    int getNumberOfDatabaseUpdateSteps(int databaseKey);
    // Copies the seed out of the bundle (its zip entry, or the file); true when the copy is complete.
    bool copyDatabaseFromBundle(const std::string& fromPath, const std::string& toPath);
    // Deletes the player database on request (the settings' reset), copies the seed and opens it.
    int resetUserDatabase(int databaseKey);

    const std::string& getUserDirectory() const { return mUserDirectory; }
    const std::string& getUserDatabasePath() const { return mUserDatabasePath; }
    const std::string& getBundleRoot() const { return mBundleRoot; }
    const std::string& getBundleDatabaseDirectory() const { return mBundleDatabaseDirectory; }
    const std::string& getBundleDatabasePath() const { return mBundleDatabasePath; }
    const std::string& getUserContentBase() const { return mUserContentBase; }
    // ---- end of player database versioning ---------------------------------------------------

    // True from the launch of a loading thread until its work is done. Written by the main thread
    // before the launch and by the loading thread as its last action (release), read every frame by
    // the main thread (acquire), so everything the load built is visible once it reads false.
    static std::atomic<bool> mLoadingThreadIsRunning;
    // Termination request: cleared at each launch, set by killLoadingScreenThread. A running load
    // always runs to its end; nothing polls it.
    static std::atomic<bool> mLoadingThreadShouldTerminate;

protected:
    std::string mDatabaseName;
    std::string mUserDirectory;
    std::string mUserDatabasePath;
    std::string mBundleRoot;
    std::string mBundleDatabaseDirectory;
    std::string mBundleDatabasePath;
    std::string mUserContentBase;
    // What the player is told once after a damaged database was set aside: a text id of the text
    // table and the path of the kept file.
    struct DatabaseNotice
    {
        std::string textId;
        std::string keptAt;
    };
    static constexpr const char* kDatabaseRecoveredText = "DATABASE_RECOVERED";
    static constexpr const char* kDatabaseRestartedText = "DATABASE_RESTARTED";
    static std::string databaseNoticeText(const DatabaseNotice& notice);
    DatabaseNotice mDatabaseNotice;

private:
    // Set by the loading thread when it finishes; served by serviceLoadingThread on the main thread.
    static std::atomic<bool> mLoadingThreadHandBackPending;

    // Player database versioning helpers (OrvelGameDatabase.cpp).
    int _readSeedDatabaseVersion(int databaseKey);
    void _runUpdateStep(int databaseKey, int userVersion, int seedVersion);
    bool _replaceUserDatabaseWithSeed(int databaseKey);
    // A damaged player database: what still reads of it goes into a fresh copy of the seed, the
    // damaged file is kept as a dated backup, and the copy takes its place.
    bool _recoverUserDatabase(int databaseKey, const std::string& damage);
    // Runs the action on a plain file of the seed (extracted from a zipped bundle for the call).
    bool _withSeedFile(const std::function<void(const std::string&)>& action);
    // A copied seed that does not read as a database is removed; false then (logged).
    bool _checkCopiedSeed(int databaseKey, const std::string& path);
    std::string _keepUserDatabaseAsBackup();
    std::string _bundleArchiveEntryName(const std::string& path) const;
};
} // namespace Orvel
