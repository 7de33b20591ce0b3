// What this build says about itself: the version, the build number and date (from the source
// revision, so the same sources give the same answers), and a line of build information.
#pragma once

#include <string>

namespace Dadez
{

struct BuildInfo
{
    std::string version;     // "1.0.0"
    std::string buildNumber; // the source revision, or "unknown"
    std::string buildDate;   // the revision's date "yyyy-mm-dd", or "unknown"
    std::string buildInfo;   // compiler and build type
};

const BuildInfo& buildInfo();

} // namespace Dadez
