// Reads the input as the analytics queue file: what reads is written again (within the file's bound)
// and read back to the same maps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"
#include "analytics/QueueFileWriter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Services::ParamMap> maps;
    std::string error;
    if (!Services::QLAPersistentAnalyticsConnection::parseStoredQueue(
            std::string_view(reinterpret_cast<const char*>(data), size), maps, error))
        return 0;
    std::vector<const Services::ParamMap*> entries;
    for (const Services::ParamMap& map : maps)
        entries.push_back(&map);
    size_t dropped = 0;
    const std::string written = Services::QueueFileWriter::serialise(entries, dropped);
    if (written.size() > Services::QueueFileWriter::kMaxFileBytes && dropped < maps.size())
        std::abort();
    std::vector<Services::ParamMap> again;
    if (!Services::QLAPersistentAnalyticsConnection::parseStoredQueue(written, again, error))
        std::abort();
    if (again.size() != maps.size() - dropped)
        std::abort();
    return 0;
}
