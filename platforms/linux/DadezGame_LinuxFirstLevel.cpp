#include "ContentMount.h"
#include "DadezGame_Linux.h"

namespace Dadez
{

std::string DadezGame_Linux::sContentFolder = contentFolderBesideExecutable();

void DadezGame_Linux::_setUpPlayerDatabasePaths()
{
    // The start-up loading screen copies the seed on the first run, brings an older copy up to the
    // seed's version one script a frame, and opens it.
    setDatabasePaths(mUserDataFolder + "/", sContentFolder, "/Dadez/Data/", mUserDataFolder);
}

} // namespace Dadez
