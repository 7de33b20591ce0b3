// The machine's description: the device-name table, the memory figures of /proc, and the pictures
// folder the desktop names.
#include "DeviceHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "IO/FilesTestSupport.h"

using Dadez::DeviceHelpers;

TEST(DeviceHelpers, MachineNamesAndTheirDevices)
{
    // Names have to match exactly: "ipad2,1" differs from a table name in case alone and finds
    // nothing, and neither does an empty name.
    const struct
    {
        const char* machine;
        const char* device; // null: not in the table
    } cases[] = {
        {"iPhone1,1", "iPhone 1G"},  {"iPhone3,2", "iPhone 4G"},    {"iPod4,1", "iPod touch 4G"},
        {"iPad2,6", "iPad Mini 1G"}, {"iPad3,3", "iPad 3G"},        {"x86_64", "Simulator"},
        {"i386", "Simulator"},       {"iPhone9,1", nullptr},        {"aarch64", nullptr},
        {"", nullptr},               {"ipad2,1", nullptr},
    };
    for (const auto& c : cases)
    {
        const std::optional<std::string> device = DeviceHelpers::platformString(c.machine);
        if (c.device == nullptr)
            EXPECT_FALSE(device.has_value()) << c.machine;
        else
            EXPECT_EQ(device.value_or("(none)"), c.device) << c.machine;
    }
    // The real name depends on the machine running the test, so it is only required not to be
    // empty.
    EXPECT_FALSE(DeviceHelpers::platform().empty());
    EXPECT_FLOAT_EQ(DeviceHelpers::screenDimensionsInMMPortrait(true).width, 147.8f);
    EXPECT_FLOAT_EQ(DeviceHelpers::screenDimensionsInMMPortrait(false).height, 76.2f);
}

TEST(DeviceHelpers, MemoryFiguresFromProc)
{
    // The figure is taken from MemAvailable rather than the lines before it, and kB count as 1024
    // bytes: 2048 kB gives 2097152. A missing line or a value that is no number gives 0.
    EXPECT_EQ(DeviceHelpers::availableMemoryOfMeminfo("MemTotal:  16000 kB\nMemFree: 100 kB\nMemAvailable:    2048 kB\n"),
              2048u * 1024u);
    EXPECT_EQ(DeviceHelpers::availableMemoryOfMeminfo("MemTotal: 16000 kB\n"), 0u);
    EXPECT_EQ(DeviceHelpers::availableMemoryOfMeminfo("MemAvailable: lots\n"), 0u);
    // The second field is the resident size in pages, so 1200 pages of 4096 bytes make 4915200
    // bytes. Text without a second field gives 0.
    EXPECT_EQ(DeviceHelpers::residentBytesOfStatm("5000 1200 300 10 0 900 0\n", 4096), 1200u * 4096u);
    EXPECT_EQ(DeviceHelpers::residentBytesOfStatm("5000\n", 4096), 0u);
    EXPECT_EQ(DeviceHelpers::residentBytesOfStatm("", 4096), 0u);
    EXPECT_GT(DeviceHelpers::residentMemoryBytes(), 0u);
    EXPECT_GT(DeviceHelpers::freeMemoryBytes(), 0u);
}

TEST(DeviceHelpers, ThePicturesFolderIsTheOneTheDesktopNames)
{
    FilesTest::TempDir folder;
    const std::string bin = folder.path() + "/bin";
    std::filesystem::create_directories(bin);
    const std::string tool = bin + "/xdg-user-dir";
    const char* previousPath = std::getenv("PATH");
    const char* previousHome = std::getenv("HOME");
    // Copied before the setenv calls, which may invalidate the pointers getenv returned.
    const std::string savedPath = previousPath != nullptr ? previousPath : "";
    const std::string savedHome = previousHome != nullptr ? previousHome : "";
    ::setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("HOME", folder.path().c_str(), 1);

    std::ofstream(tool) << "#!/bin/sh\n[ \"$1\" = PICTURES ] && echo " << folder.path() << "/Bilder\n";
    // Without the execute permission the tool could not be started. The later rewrites truncate
    // this same file, which keeps its permissions.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    EXPECT_EQ(DeviceHelpers::picturesFolder(), folder.path() + "/Bilder");

    // A tool that fails, or answers no absolute folder, leaves the usual folder in the home.
    std::ofstream(tool, std::ios::trunc) << "#!/bin/sh\nexit 1\n";
    // HOME points at the temporary folder, so the fallback lands there. Neither Pictures nor
    // Bilder is created, so the answer cannot depend on the folder existing.
    EXPECT_EQ(DeviceHelpers::picturesFolder(), folder.path() + "/Pictures");
    std::ofstream(tool, std::ios::trunc) << "#!/bin/sh\necho relative\n";
    // This tool succeeds, so the answer is turned down for its text alone: it does not start with
    // a slash.
    EXPECT_EQ(DeviceHelpers::picturesFolder(), folder.path() + "/Pictures");

    ::setenv("PATH", savedPath.c_str(), 1);
    ::setenv("HOME", savedHome.c_str(), 1);
}
