// The cache of the social network's albums (level packs) and photos (levels) with their like counts:
// two SQLite tables in one file of the user's data folder, "LevelPackage" (packageId, packageName)
// and "Level" (levelId, levelName, packageId, numberOfLikes, userLikes), every column text. Look-ups
// match "contains", without regard to letter case, sorted by id, and take the first match. Every
// value reaches SQL as a bound parameter. A store file that cannot be opened is logged and replaced
// by an empty store in memory for the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Dadez
{

class LikedLevelsStore
{
public:
    static constexpr const char* kFileName = "liked_levels.sqlite";

    struct Album
    {
        std::string id;
        std::string name;
    };
    struct Photo
    {
        std::string id;
        std::string caption;
        std::string albumId;
        std::string likeCount;
        std::string userLikes;
    };
    struct CachedLevel
    {
        std::string levelId;
        std::string numberOfLikes;
        std::string userLikes;
    };

    // `path` empty: a store in memory.
    explicit LikedLevelsStore(const std::string& path);
    ~LikedLevelsStore();
    LikedLevelsStore(const LikedLevelsStore&) = delete;
    LikedLevelsStore& operator=(const LikedLevelsStore&) = delete;

    // An empty list leaves the cached albums in place; otherwise the albums are replaced.
    void saveLevelPackages(const std::vector<Album>& albums);
    // A known photo has its like figures refreshed; a new one is inserted.
    void saveLevel(const Photo& photo);
    void updateLevelInfo(const std::string& likeCount, const std::string& userLikes, const std::string& levelId);
    void resetUserLikes();

    std::optional<std::string> getLevelPackageIDWithIdOrName(const std::string& text) const;
    bool existLevelsWithLevelPackageId(const std::string& packageId) const;
    bool existLevelIDWithLevelId(const std::string& levelId) const;
    std::optional<CachedLevel> getLevelObjectWithLevelName(const std::string& name, const std::string& packageId) const;

    // The caption text a level number is found by: " %02d ".
    static std::string levelKey(int levelNumber);

private:
    bool _run(const std::string& sql, const std::vector<std::string>& values) const;
    std::optional<std::vector<std::string>> _firstRow(const std::string& sql, const std::vector<std::string>& values,
                                                      int columns) const;

    sqlite3* mDatabase = nullptr;
};

} // namespace Dadez
