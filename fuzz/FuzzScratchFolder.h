// A scratch folder of this fuzz process for the readers that only work on files: in shared memory
// when the machine has it, so a run's writes and reads never wait for a disk.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

inline std::filesystem::path fuzzScratchFolder(const char* name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path memory = "/dev/shm";
    const fs::path base = fs::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0
                              ? memory
                              : fs::temp_directory_path();
    return base / (std::string(name) + "-" + std::to_string(getpid()));
}
