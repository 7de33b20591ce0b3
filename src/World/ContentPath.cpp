/*
 * Checks a path as plain text, without touching the file system, and logs each refusal together
 * with what named the path.
 */
#include "World/ContentPath.h"

#include "Utilities/Logger.h"

namespace Dadez::ContentPath
{

bool isInsideContentTree(const std::string& path)
{
    const std::string root = CONTENT_ROOT;
    // The root must match byte for byte and be followed by something, so "/Dadez/" alone is
    // refused.
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    for (char c : path)
    {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        // Only a whole component counts: "/Dadez/a..b" passes, "/Dadez/a/../b" does not.
        if (component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool acceptOrLog(const std::string& path, const char* namedBy)
{
    if (isInsideContentTree(path))
        return true;
    Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR,
                          "refused path \"%s\" named by %s: only paths inside the content tree (%s...) are read\n",
                          path.c_str(), namedBy, CONTENT_ROOT);
    return false;
}

} // namespace Dadez::ContentPath
