/*
 * Decides whether a path may be used or removed below a given root folder. The central check
 * compares normalised paths as text and then looks on disk for links among the folders in between.
 * Building a path from a file name adds a name check before it and a link check on the last part
 * after it; removal runs it first and touches nothing when it refuses.
 */
#include "assets/DownloadFolder.h"

#include <iterator>
#include <system_error>

#include "Utilities/Logger.h"
#include "assets/QLAAsset.h"

namespace Services
{
namespace fs = std::filesystem;

namespace
{
fs::path withoutTrailingSeparator(fs::path path)
{
    path = path.lexically_normal();
    // "/a/b/" ends in an empty file name, so its parent "/a/b" is taken; the root path stays as it
    // is.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

bool isLink(const fs::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, not its target. A path that does not exist counts
    // as no link, so names of new files pass.
    return fs::is_symlink(fs::symlink_status(path, error));
}

void setWhy(std::string* why, std::string text)
{
    if (why != nullptr)
        *why = std::move(text);
}
} // namespace

bool liesStrictlyInside(const fs::path& root, const fs::path& path, std::string* why)
{
    if (root.empty())
    {
        setWhy(why, "no download folder is given");
        return false;
    }
    // Checked before normalising, which would turn "a/../b" into "b" and hide the "..".
    for (const fs::path& part : path)
        if (part == "..")
        {
            setWhy(why, "\"" + path.string() + "\" holds \"..\"");
            return false;
        }
    std::error_code error;
    const fs::path folder = withoutTrailingSeparator(fs::absolute(root, error));
    const fs::path normal = withoutTrailingSeparator(path.is_absolute() ? path : folder / path);
    // With the folder /d, "/d/a/b" gives "a/b", "/d" gives "." and "/dx/a" gives "../dx/a", so
    // merely starting with the same letters is not enough.
    const fs::path relative = normal.lexically_relative(folder);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
    {
        setWhy(why, "\"" + path.string() + "\" is " +
                        (relative == "." ? "the download folder itself" : "outside the download folder"));
        return false;
    }
    fs::path walked = folder;
    for (auto part = relative.begin(); part != relative.end(); ++part)
    {
        if (std::next(part) == relative.end())
            break;
        walked /= *part;
        if (isLink(walked))
        {
            setWhy(why, "\"" + path.string() + "\" passes through the link " + walked.string());
            return false;
        }
    }
    return true;
}

std::optional<fs::path> pathInsideFolder(const fs::path& root, const std::string& name, std::string* why)
{
    if (!isSafeRelativeFileName(name))
    {
        setWhy(why, "the file name \"" + name.substr(0, 80) + (name.size() > 80 ? "..." : "") +
                        "\" is empty, absolute, too long or holds \".\", \"..\" or an empty part");
        return std::nullopt;
    }
    std::error_code error;
    const fs::path path = withoutTrailingSeparator(fs::absolute(root, error)) / name;
    if (!liesStrictlyInside(root, path, why))
        return std::nullopt;
    if (isLink(path))
    {
        setWhy(why, "the file name \"" + name + "\" names a link");
        return std::nullopt;
    }
    return path;
}

bool removeInsideFolder(const fs::path& root, const fs::path& path, const char* who)
{
    std::string why;
    if (!liesStrictlyInside(root, path, &why))
    {
        Orvel::Logger::printf(who, Orvel::Logger::LS_ERROR, "refused to remove %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::error_code error;
    // A path that does not exist is no error for remove_all, so removing it again still returns
    // true.
    fs::remove_all(path, error);
    if (error)
    {
        Orvel::Logger::printf(who, Orvel::Logger::LS_WARN, "cannot remove %s: %s\n", path.c_str(),
                              error.message().c_str());
        return false;
    }
    return true;
}
} // namespace Services
