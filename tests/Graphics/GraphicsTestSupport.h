// Shared set-up of the graphics tests: a fresh headless GL context with the state cache and the
// texture manager reset for it, and a content folder on disk mounted in the file manager.
#pragma once

#include "support/DefaultDevice.h"
#include "support/FrameCapture.h"
#include "support/GLTestContext.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/ScreenCoord.h"
#include "Utilities/PlatformManager.h"

#include "FrameImage.h"

#include <gtest/gtest.h>
#include <GLES/gl.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace GraphicsTest
{

inline std::string contentRootPath()
{
    return (std::filesystem::temp_directory_path() / ("dadez_graphics_" + std::to_string(::getpid()))).string();
}

// A folder of content files for this test process, mounted at a low priority number and removed
// when the process ends.
inline const std::string& contentRoot()
{
    static const std::string root = []
    {
        const std::string dir = contentRootPath();
        std::filesystem::create_directories(dir);
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->addBasePath(dir, 5);
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(contentRootPath(), ignored);
            });
        return dir;
    }();
    return root;
}

// Writes bytes under a content path (such as "/GfxTest/a.png") and registers it in the file map.
inline void writeContentFile(const std::string& contentPath, const std::vector<unsigned char>& bytes)
{
    const std::string full = contentRoot() + contentPath;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    Orvel::FileManager::getInstancePtr()->mFileMapper.addFile(full);
}

inline void writeContentText(const std::string& contentPath, const std::string& text)
{
    writeContentFile(contentPath, std::vector<unsigned char>(text.begin(), text.end()));
}

// Writes a PNG of the given pixels (rows top-down) under a content path.
inline void writeContentPng(const std::string& contentPath, int width, int height,
                            const std::vector<Dadez::Rgba8>& pixels)
{
    Dadez::FrameImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels[size_t(y * width + x)]);
    const std::string full = contentRoot() + contentPath;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    ASSERT_TRUE(image.writePng(full));
    Orvel::FileManager::getInstancePtr()->mFileMapper.addFile(full);
}

inline void writeSolidPng(const std::string& contentPath, int width, int height, Dadez::Rgba8 colour)
{
    writeContentPng(contentPath, width, height, std::vector<Dadez::Rgba8>(size_t(width * height), colour));
}

// Device description of a tablet with 4096 textures, so that a missing file is not retried at "-HD".
inline void useTablet()
{
    auto* platform = Orvel::PlatformManager::getInstancePtr();
    platform->mMaxTextureSize = Orvel::PlatformManager::TS_4096;
    platform->mDeviceType = Orvel::PlatformManager::DT_TABLET;
}

inline void usePhone2048()
{
    auto* platform = Orvel::PlatformManager::getInstancePtr();
    platform->mMaxTextureSize = Orvel::PlatformManager::TS_2048;
    platform->mDeviceType = Orvel::PlatformManager::DT_PHONE;
}

// The content tree the build made, mounted once in the file manager; false when it was not built.
inline bool mountBuiltContent()
{
    static const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    if (!std::filesystem::exists(content + "/Dadez/Fonts/LeftHook.fnt"))
        return false;
    static const bool mounted = []
    {
        Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
        files->mDefaultHandler->addBasePath(content, 60);
        files->mFileMapper.discoverFilesOnDisk(content);
        return true;
    }();
    return mounted;
}

// Fixture with a current GL context of the given size, a screen-space projection and a black frame.
class GLFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        mContext = std::make_unique<TestSupport::GLTestContext>(kWidth, kHeight);
        ASSERT_TRUE(mContext->isValid()) << mContext->error();
        Orvel::GraphicsGL::resetState();
        Orvel::TextureManager::getManager()->resetForNewContext();
        useTablet();
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(float(kWidth), float(kHeight));
        Orvel::GraphicsGL::setViewport(0, 0, kWidth, kHeight);
        Orvel::SpriteBatch::setDefaultProjectionMatrix();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Orvel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    void TearDown() override
    {
        Orvel::TextureManager::getManager()->resetForNewContext();
        TestSupport::restoreDefaultDevice();
        mContext.reset();
    }

    static TestSupport::FrameCapture frame() { return TestSupport::FrameCapture::read(); }

    std::unique_ptr<TestSupport::GLTestContext> mContext;
};

} // namespace GraphicsTest
