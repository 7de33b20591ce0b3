// The player's progress mirrored in the cloud records: the local player database becomes the game's
// cloud record texts, which are written to the cloud key-value file; records found there are merged
// back through the game's checked merge (it only ever adds progress). The player is asked once,
// over the main menu, whether to use cloud sync when records exist and the setting is off.
// Main thread only. Record texts are never logged, only their sizes.
#pragma once

#include <set>
#include <string>

#include "CloudKeyValueFile.h"

namespace Dadez
{

class CloudSync
{
public:
    static constexpr const char* kProbeKey = "testKey";
    static constexpr const char* kProbeValue = "testValue";
    static constexpr int kPromptDialogueType = 2;

    explicit CloudSync(std::string cloudFolder);

    bool isAvailable() const { return mStore.isAvailable(); }
    void setCloudFolder(const std::string& folder);

    // The loading screen's closing message: the game has loaded, the local records are read and the
    // cloud's fetched.
    void initCloudSync();
    // Writes the probe entry and starts noticing outside changes.
    void registerNotifications();
    void unregisterNotifications() { mObserving = false; }
    // Fetch, prompt or merge; a merge that brought something new writes the merged state back.
    void getRemotePlayerData();
    // Writes when the setting is on and the local side holds something the records lack.
    void updateLocalPlayerDataAndSendToCloud();
    void sendPlayerDataToCloud();
    // Empties the record maps and writes the empty records; the local database is untouched.
    void clearCloudData();
    // Once a frame: an outside change to the file, after the game has loaded, fetches again.
    void pollExternalChange();

    bool gameHasLoaded() const { return mGameHasLoaded; }
    CloudKeyValueFile& store() { return mStore; }

private:
    void _promptOverTheMainMenu();
    // `keepRefused`: records refused at the last fetch are not written.
    void _writeRecords(bool keepRefused);

    CloudKeyValueFile mStore;
    bool mGameHasLoaded = false;
    bool mObserving = false;
    // A write in progress: the merge it starts with may ask for one more, which must finish first
    // and must not start a third.
    int mWriteDepth = 0;
    bool mProbeWritten = false;
    // The player is to be asked about cloud sync once the main menu has settled.
    bool mPromptPending = false;
    // Store keys whose record the last fetch refused as garbled.
    std::set<std::string> mRefusedKeys;
};

} // namespace Dadez
