#include "IO/FileHelper.h"

#include <cstdio>
#include <sys/stat.h>

namespace Orvel
{

bool FileHelper::fileExists(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0;
}

bool FileHelper::deleteFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool FileHelper::copyFile(const std::string& source, const std::string& destination)
{
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        return false;
    FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    bool complete = true;
    char block[1024];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), in)) > 0)
    {
        if (std::fwrite(block, 1, got, out) != got)
        {
            complete = false;
            break;
        }
    }
    complete = complete && !std::ferror(in);
    std::fclose(in);
    return std::fclose(out) == 0 && complete;
}

} // namespace Orvel
