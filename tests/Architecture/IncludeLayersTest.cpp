// The folders of the code as layers: every `#include "..."` of the engine, the game and the desktop
// shell must point at the same layer or a lower one. The order below is the one drawn in
// docs/ARCHITECTURE.md; a new folder gets its place here and there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Lowest first. A file belongs to the layer of the longest folder that holds it.
const std::vector<std::string> kLayers = {
    "engine",
    "services",
    "src/Data",
    "src/Widgets",
    "src/Transitions",
    "src/Shows",
    "src/Grid",
    "src/Fluids",
    "src/Objects",
    "src/World",
    "src/Flow",
    "src/Hints",
    "src/Screens/Common",
    "src/Screens/Results",
    "src/Screens/Play",
    "src/Screens/Story",
    "src/Screens/Packs",
    "src/Screens/Menus",
    "src/Screens/FirstGeneration",
    "src/Screens/Editor",
    "src/Screens/Developer",
    "src/App",
    "platforms/linux",
};

// The folders an include is looked up in, in the compiler's order after the including file's own.
const std::vector<std::string> kIncludeRoots = {"src", "engine/include", "services/include", "services",
                                                "platforms/linux"};

const fs::path& sourceRoot()
{
    static const fs::path root = fs::weakly_canonical(fs::path(DADEZ_SOURCE_DIR));
    return root;
}

std::string relativeName(const fs::path& path)
{
    return fs::relative(path, sourceRoot()).generic_string();
}

// The index in kLayers of the layer holding a repository path, or nothing when none does.
std::optional<size_t> layerOf(const std::string& path)
{
    std::optional<size_t> best;
    size_t bestLength = 0;
    for (size_t i = 0; i < kLayers.size(); ++i)
    {
        const std::string& folder = kLayers[i];
        const bool inside = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                            && path[folder.size()] == '/';
        if (inside && folder.size() > bestLength)
        {
            best = i;
            bestLength = folder.size();
        }
    }
    return best;
}

// The file an include line names, as the compiler finds it; empty for a system or missing header.
std::string resolveInclude(const fs::path& includer, const std::string& name)
{
    const fs::path beside = includer.parent_path() / name;
    if (fs::is_regular_file(beside))
        return relativeName(fs::weakly_canonical(beside));
    for (const std::string& root : kIncludeRoots)
    {
        const fs::path candidate = sourceRoot() / root / name;
        if (fs::is_regular_file(candidate))
            return relativeName(fs::weakly_canonical(candidate));
    }
    return {};
}

std::vector<fs::path> codeFiles()
{
    std::vector<fs::path> files;
    for (const char* top : {"engine", "services", "src", "platforms/linux"})
    {
        const fs::path folder = sourceRoot() / top;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
        {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp" || extension == ".c"))
                files.push_back(entry.path());
        }
    }
    return files;
}

TEST(IncludeLayers, EveryCodeFileHasALayer)
{
    const std::vector<fs::path> files = codeFiles();
    ASSERT_GT(files.size(), 100u);
    for (const fs::path& file : files)
        EXPECT_TRUE(layerOf(relativeName(file)).has_value())
            << relativeName(file) << " is in no layer: give its folder a place in the layer list";
}

TEST(IncludeLayers, EveryIncludePointsToTheSameLayerOrALowerOne)
{
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    size_t checked = 0;
    for (const fs::path& file : codeFiles())
    {
        const std::string from = relativeName(file);
        const std::optional<size_t> fromLayer = layerOf(from);
        if (!fromLayer)
            continue;
        std::ifstream in(file);
        std::string line;
        int number = 0;
        while (std::getline(in, line))
        {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, includeLine))
                continue;
            const std::string to = resolveInclude(file, match[1].str());
            const std::optional<size_t> toLayer = to.empty() ? std::nullopt : layerOf(to);
            if (!toLayer)
                continue;
            ++checked;
            EXPECT_LE(*toLayer, *fromLayer) << from << ":" << number << " includes " << to << ", which is in "
                                            << kLayers[*toLayer] << ", above " << kLayers[*fromLayer];
        }
    }
    EXPECT_GT(checked, 1000u);
}

} // namespace
