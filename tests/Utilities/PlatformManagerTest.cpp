/*
 * Checks how a device description becomes filename tags: which tagged variants to look for and in
 * what order, how tags are stripped from and added to names, and which extensions are ignored. The
 * platform manager is a singleton with public fields, so the fixture restores its defaults before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "Utilities/PlatformManager.h"

using Orvel::PlatformManager;

namespace
{

class PlatformManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { mPlatform->resetToDefaults(); }
    void TearDown() override { mPlatform->resetToDefaults(); }

    // Sets the two members and rebuilds the flags from all four. The tag order follows the flags,
    // so they must be renewed after a change. The values use separate bits and can be joined with
    // OR: the defaults 2048, 8192, 1 and 64 give 10305.
    void describe(int textureSize, int deviceType)
    {
        mPlatform->mMaxTextureSize = textureSize;
        mPlatform->mDeviceType = deviceType;
        mPlatform->mPlatformFlags = textureSize | deviceType | mPlatform->mPerformanceLevel | mPlatform->mMemoryClass;
    }

    PlatformManager* mPlatform = PlatformManager::getInstancePtr();
};

TEST_F(PlatformManagerTest, DefaultsBeforeTheShellFillsTheDescription)
{
    EXPECT_EQ(mPlatform->mMaxTextureSize, 2048);
    EXPECT_EQ(mPlatform->mDeviceType, 8192);
    EXPECT_EQ(mPlatform->mPerformanceLevel, 1);
    EXPECT_EQ(mPlatform->mMemoryClass, 64);
    EXPECT_EQ(mPlatform->mPlatformFlags, 0);
    // Matches the longest tag, "-TabHD", with its six characters.
    EXPECT_EQ(mPlatform->mMaxTagLength, 6);
    EXPECT_EQ(mPlatform->mIgnoredExtensions, std::set<std::string>{".wav"});
    // The members already hold 2048 and phone, but the flags are 0: the plain name alone.
    EXPECT_EQ(mPlatform->getPrioritizedPlatformTags(), std::list<std::string>{""});
}

TEST_F(PlatformManagerTest, TagOrderFollowsTheFlags)
{
    struct Case
    {
        int textureSize;
        int deviceType;
        std::list<std::string> order;
    };
    // Runs from the most specific variant to the plain name, which closes each list as the
    // fallback. A 2048 tablet still tries "-HD", while a 2048 phone doesn't.
    const Case cases[] = {
        {4096, PlatformManager::DT_TABLET, {"-TabHD", "-Tab", "-HD", ""}},
        {2048, PlatformManager::DT_TABLET, {"-Tab", "-HD", ""}},
        {4096, PlatformManager::DT_PHONE, {"-HD", ""}},
        {2048, PlatformManager::DT_PHONE, {""}},
    };
    for (const Case& c : cases)
    {
        describe(c.textureSize, c.deviceType);
        EXPECT_EQ(mPlatform->getPrioritizedPlatformTags(), c.order) << c.textureSize << " " << c.deviceType;
    }
}

TEST_F(PlatformManagerTest, StripAndAppendTags)
{
    // What stands between the tag and the dot goes too, so "a-HDx.png" becomes "a.png". A name
    // without a dot is left alone even if it ends in a tag.
    const std::pair<std::string, std::string> strips[] = {
        {"/Dadez/Textures/menu-TabHD.png", "/Dadez/Textures/menu.png"},
        {"/Dadez/Textures/menu-HD.png", "/Dadez/Textures/menu.png"},
        {"/Dadez/Textures/menu-Tab.png", "/Dadez/Textures/menu.png"},
        {"/Dadez/Textures/a-HDx.png", "/Dadez/Textures/a.png"},
        {"a-HD.png", "a.png"},
        {"/Dadez/Textures/menu.png", "/Dadez/Textures/menu.png"},
        {"/Dadez/noextension-HD", "/Dadez/noextension-HD"},
        // A tag far before the "." is not a device tag.
        {"/Dadez/-HD/longfilename.png", "/Dadez/-HD/longfilename.png"},
    };
    for (const auto& [name, stripped] : strips)
        EXPECT_EQ(mPlatform->stripPlatformSpecificFilename(name), stripped) << name;

    // Tag numbers run from 0 for none over 1 for "-HD" and 2 for "-Tab" to 3 for "-TabHD". The tag
    // goes in front of the extension, or at the end if there is none.
    EXPECT_EQ(mPlatform->appendSpecificPlatformTagToFilename("/Dadez/x.png", 1), "/Dadez/x-HD.png");
    EXPECT_EQ(mPlatform->appendSpecificPlatformTagToFilename("/Dadez/x.png", 0), "/Dadez/x.png");
    EXPECT_EQ(mPlatform->appendSpecificPlatformTagToFilename("/Dadez/x.png", 3), "/Dadez/x-TabHD.png");
    EXPECT_EQ(mPlatform->appendSpecificPlatformTagToFilename("/Dadez/x", 2), "/Dadez/x-Tab");
}

TEST_F(PlatformManagerTest, OnlyLowerCaseWavIsIgnored)
{
    EXPECT_TRUE(mPlatform->extensionShouldBeIgnored("/Dadez/Audio/a.wav"));
    EXPECT_FALSE(mPlatform->extensionShouldBeIgnored("/Dadez/Audio/a.WAV"));
    EXPECT_FALSE(mPlatform->extensionShouldBeIgnored("/Dadez/Audio/a.ogg"));
    // The ignored entry is ".wav" with its dot, so a bare "wav" doesn't count as having that
    // extension.
    EXPECT_FALSE(mPlatform->extensionShouldBeIgnored("wav"));
}

} // namespace
