// Reads the input as the asset service's catalogue reply and merges it into a manager's catalogues,
// building the local catalogue, then saves and restores that catalogue (in a scratch folder in
// shared memory when there is some).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzQuiet.h"
#include "FuzzScratchFolder.h"
#include "assets/QLAAssetManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path home = fuzzScratchFolder("dadez-fuzz-catalog");
    std::filesystem::create_directories(home);
    Services::QLAAssetManager manager(home, "fuzz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    Services::QLAAssetManagerDelegateProtocol listener;
    manager.downloadAssetCatalogFromServerBuildAssetCatalog(true, &listener);
    const std::string body(reinterpret_cast<const char*>(data), size);
    manager.processServerAssetList(body);
    manager.processServerAssetList(body);
    manager.appendNewServerAssetsToLocalAssetCatalog();
    for (const Services::QLAAsset& asset : manager.serverAssetCatalog())
        (void)manager.serverHasNewerVersionForAssetNamed(asset.assetName);
    if (manager.saveLocalAssetCatalogStateToFileAtPath(home / "catalog.plist"))
    {
        Services::QLAAssetManager restored(home, "fuzz", "ge", "HQ", "1.0", "iphone", "0640x0960");
        restored.restoreLocalAssetCatalogStateFromFileAtPath(home / "catalog.plist");
    }
    return 0;
}
