// The sponsor image store against a real loopback server: a record with a new id downloads the image
// into the caches folder, the next store finds it, the same id changes nothing, and an image that is
// not one (an error page, garbage, a cut-off file, an oversized body) never replaces the file on disk;
// every refused image is logged once with its address and the reason.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "ServicesTestSupport.h"
#include "TestServers.h"
#include "promoter/QLASponsor.h"

using namespace Services;
using namespace TestServers;

namespace
{
// The picture is one flat grey, with red, green and blue all set to shade. PNG keeps those values
// exactly, so a test may compare a decoded byte with shade; JPEG is lossy, so its tests go by size
// or by the file's own bytes.
std::string encodedImage(bool png, int width, int height, unsigned char shade)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, shade);
    std::string out;
    // stb may hand the file over in several pieces, so each call appends. The lambda captures
    // nothing because stb takes a plain function pointer; the string travels through context
    // instead.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The last argument differs by format: PNG wants the bytes per row, width * 3 for packed RGB,
    // while JPEG wants a quality, here 90.
    if (png)
        stbi_write_png_to_func(append, &out, width, height, 3, rgb.data(), width * 3);
    else
        stbi_write_jpg_to_func(append, &out, width, height, 3, rgb.data(), 90);
    return out;
}

class SponsorStoreTest : public ::testing::Test
{
protected:
    // A subfolder that the fixture does not create, so a test can check that making a store
    // creates it.
    std::filesystem::path caches() const { return mFolder.path() / "caches"; }
    std::filesystem::path defaults() const { return mFolder.path() / "data"; }

    // A store looks at the caches folder when it is made, so calling this again stands for the
    // next launch. The callback writes to the fixture's two flags, which hold one result at a
    // time; run downloads one after another.
    std::unique_ptr<QLASponsor> makeStore()
    {
        auto store = std::make_unique<QLASponsor>(caches(), defaults(), loopbackSettings());
        store->setDownloadFinished([this](bool written) {
            mFinished = true;
            mWritten = written;
        });
        return store;
    }

    // Hands the record over and waits for its download to end; whether a file was written.
    bool downloadRecord(QLASponsor& store, const std::string& url, uint64_t id)
    {
        // Cleared before the record is handed over, otherwise the result of an earlier download
        // would end the wait at once.
        mFinished = false;
        mWritten = false;
        store.setSponsor(SponsorRecord{url, id});
        // A refused or unchanged record starts no download and so no finish callback is awaited;
        // waiting here would use up all of the pump's rounds.
        if (!store.downloading())
            return false;
        // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and cannot
        // stand in a function that returns bool.
        EXPECT_TRUE(pumpUntil([this] { return mFinished; }));
        return mWritten;
    }

    // Lists every entry, not just images, so an exact comparison also catches a leftover partial
    // file. The folder must exist already, or the iterator throws.
    std::vector<std::string> imageFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(caches()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting makes the comparisons repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder mFolder;
    FaultServer mServer;
    bool mFinished = false;
    bool mWritten = false;
};
} // namespace

TEST_F(SponsorStoreTest, ANewSponsorIsDownloadedAndShownFromTheNextStoreOn)
{
    const std::string png = encodedImage(true, 24, 12, 200);
    // The address ends in capital .PNG while the file is expected as qlasponsorimg.png: the
    // extension is matched without regard to case and stored in lower case.
    mServer.serve("/ads/sponsor.PNG", png);
    auto store = makeStore();
    EXPECT_FALSE(store->sponsorImageExists());
    EXPECT_TRUE(std::filesystem::is_directory(caches()));

    ASSERT_TRUE(downloadRecord(*store, mServer.baseURL() + "/ads/sponsor.PNG", 7));
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"qlasponsorimg.png"});
    EXPECT_EQ(readFile(caches() / "qlasponsorimg.png"), png);
    // This store keeps what it found when it was made.
    EXPECT_FALSE(store->sponsorImageExists());
    EXPECT_FALSE(store->image().has_value());
    EXPECT_EQ(store->imageUUID(), 7u);

    // The next launch finds the image and the record of where it came from.
    auto next = makeStore();
    ASSERT_TRUE(next->sponsorImageExists());
    EXPECT_EQ(next->imagePath(), caches() / "qlasponsorimg.png");
    EXPECT_EQ(next->imageUUID(), 7u);
    EXPECT_EQ(next->sourceImageURL(), mServer.baseURL() + "/ads/sponsor.PNG");
    const std::optional<SponsorImage> image = next->image();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 24u);
    EXPECT_EQ(image->height, 12u);
    // Four bytes a pixel, 24 * 12 * 4 = 1152, although the PNG was written with three channels:
    // decoding adds alpha.
    EXPECT_EQ(image->rgba.size(), 24u * 12u * 4u);
    EXPECT_EQ(image->rgba[0], 200);

    // The same id changes nothing, whatever the address: no request is made.
    const size_t requests = mServer.requestHeaders().size();
    next->setSponsor(SponsorRecord{mServer.baseURL() + "/ads/other.jpg", 7});
    EXPECT_FALSE(next->downloading());
    EXPECT_EQ(mServer.requestHeaders().size(), requests);
    EXPECT_EQ(next->sourceImageURL(), mServer.baseURL() + "/ads/sponsor.PNG");
}

TEST_F(SponsorStoreTest, ANewIdReplacesTheImageAndACapitalJpegExtensionBecomesJpg)
{
    // The sizes 16 and 8 differ so that the decoded width alone tells which of the two images a
    // store holds.
    const std::string first = encodedImage(false, 16, 16, 40);
    const std::string second = encodedImage(false, 8, 8, 90);
    mServer.serve("/a/first.JPEG", first);
    mServer.serve("/a/second.jpg", second);
    auto store = makeStore();
    ASSERT_TRUE(downloadRecord(*store, mServer.baseURL() + "/a/first.JPEG", 1));
    // Turning .JPEG into .jpg gives both downloads the same file name, so the second overwrites
    // the first instead of lying beside it.
    EXPECT_EQ(imageFiles(), std::vector<std::string>{"qlasponsorimg.jpg"});

    auto next = makeStore();
    ASSERT_TRUE(downloadRecord(*next, mServer.baseURL() + "/a/second.jpg", 2));
    EXPECT_EQ(readFile(caches() / "qlasponsorimg.jpg"), second);
    // The store made before the replacement still shows the first image.
    ASSERT_TRUE(next->image().has_value());
    EXPECT_EQ(next->image()->width, 16u);
    EXPECT_EQ(makeStore()->image()->width, 8u);
}

TEST_F(SponsorStoreTest, AnUnknownExtensionIsTakenOverButNothingIsDownloaded)
{
    auto store = makeStore();
    testing::internal::CaptureStderr();
    store->setSponsor(SponsorRecord{mServer.baseURL() + "/a/anim.gif", 5});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logLinesWithAll(log, {mServer.baseURL() + "/a/anim.gif", "not downloaded", ".png"}), 1)
        << "the refused image is logged once with its address and why:\n"
        << log;
    EXPECT_FALSE(store->downloading());
    EXPECT_EQ(store->imageUUID(), 5u);
    EXPECT_EQ(store->sourceImageURL(), mServer.baseURL() + "/a/anim.gif");
    // An address the server does not know would still be recorded by its catch-all handler, so an
    // empty list shows that no request arrived.
    EXPECT_TRUE(mServer.requestHeaders().empty());
    EXPECT_TRUE(imageFiles().empty());
}

TEST_F(SponsorStoreTest, AnAddressThatIsNoUrlClearsAStoreThatHeldAnImage)
{
    mServer.serve("/a/one.png", encodedImage(true, 4, 4, 10));
    auto empty = makeStore();
    // Nothing held: nothing to clear, nothing kept; the record's address is logged as refused.
    testing::internal::CaptureStderr();
    empty->setSponsor(SponsorRecord{"not an address", 3});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logLinesWithAll(log, {"not an address", "refused", "no web address"}), 1) << log;
    EXPECT_EQ(empty->imageUUID(), 0u);
    EXPECT_FALSE(empty->sponsorImageExists());

    // The store that refused the bad address is used again, which shows that a refusal does not
    // block a later good record.
    ASSERT_TRUE(downloadRecord(*empty, mServer.baseURL() + "/a/one.png", 4));
    auto holding = makeStore();
    ASSERT_TRUE(holding->sponsorImageExists());
    // Unlike the empty store above, this one found a file when it was made, so the same bad
    // address now clears its path, its id and the file on disk.
    holding->setSponsor(SponsorRecord{"not an address", 9});
    EXPECT_FALSE(holding->sponsorImageExists());
    EXPECT_TRUE(holding->imagePath().empty());
    EXPECT_EQ(holding->imageUUID(), 0u);
    EXPECT_TRUE(imageFiles().empty());
    EXPECT_FALSE(holding->sponsorInfo().has_value());
    // No record at all: nothing happens.
    holding->setSponsor(std::nullopt);
    EXPECT_FALSE(holding->downloading());
}

TEST_F(SponsorStoreTest, WithBothExtensionsOnDiskTheFirstListedIsUsedAndOnlyItIsRemoved)
{
    // The folder and both files must be there before the store is made, because that is when it
    // looks for them.
    std::filesystem::create_directories(caches());
    writeFile(caches() / "qlasponsorimg.png", encodedImage(true, 2, 2, 1));
    writeFile(caches() / "qlasponsorimg.jpg", encodedImage(false, 2, 2, 1));
    auto store = makeStore();
    // The test asks the store which extension comes first rather than fixing it, so reordering the
    // list would not break this.
    const std::filesystem::path first = store->existingSponsorImagePath();
    EXPECT_EQ(store->imagePath(), first);
    store->removeSponsor();
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(imageFiles().size(), 1u);
}

TEST_F(SponsorStoreTest, BytesThatAreNoWholeImageNeverReplaceTheFileOnDisk)
{
    const std::string good = encodedImage(true, 10, 10, 77);
    const std::string png = encodedImage(true, 32, 32, 5);
    mServer.serve("/bad/garbage.png", std::string(4000, 'g'));
    // The first half still starts with a valid PNG signature, so looking at the leading bytes
    // alone would not be enough to refuse it.
    mServer.serve("/bad/cut.png", png.substr(0, png.size() / 2));
    // The body is a whole, valid image; only the 404 status gives a reason to refuse it.
    mServer.serve("/bad/errorpage.png", png, 404);
    mServer.serve("/bad/empty.png", "");
    // Longer than the limit by exactly the size of the valid PNG at its front.
    mServer.serve("/bad/huge.png", png + std::string(QLAFileDownload::kMaxImageBytes, 'x'));
    // Each refusal is logged once, naming the address, the file it was not kept as, and why.
    struct Case
    {
        std::string url;
        uint64_t id;
        const char* why;
    };
    const std::string base = mServer.baseURL();
    // Every id is new, since a repeated one would count as unchanged and start no download. Every
    // address ends in .png, so each case aims at the file already on disk.
    const std::vector<Case> cases = {
        {base + "/bad/garbage.png", 11, "not a whole image: not a PNG or JPEG file"},
        {base + "/bad/cut.png", 12, "not a whole image"},
        {base + "/bad/errorpage.png", 13, "server answered status 404"},
        {base + "/bad/empty.png", 14, "no bytes arrived"},
        {base + "/bad/huge.png", 15, "transfer failed"},
        {mServer.resetBaseURL() + "/reset.png", 16, "transfer failed"},
    };
    std::filesystem::create_directories(caches());
    writeFile(caches() / "qlasponsorimg.png", good);
    auto store = makeStore();
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.url);
        // Captured anew for each case, so the count of one covers this refusal alone.
        testing::internal::CaptureStderr();
        const bool written = downloadRecord(*store, one.url, one.id);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(written);
        EXPECT_EQ(logLinesWithAll(log, {one.url, "not kept", "qlasponsorimg.png", one.why}), 1)
            << "the refused image is logged once:\n"
            << log;
        // Shows that the download ran to its end and was then refused, rather than the record
        // being turned away beforehand.
        EXPECT_TRUE(mFinished);
        EXPECT_EQ(readFile(caches() / "qlasponsorimg.png"), good);
        EXPECT_EQ(imageFiles(), std::vector<std::string>{"qlasponsorimg.png"});
    }
    // A file damaged on disk is skipped when read.
    writeFile(caches() / "qlasponsorimg.png", good.substr(0, good.size() - 8));
    // A PNG closes with a 12-byte IEND chunk, so dropping 8 bytes leaves all pixel data in place
    // and damages only the end; that is enough for no image to be returned.
    EXPECT_FALSE(makeStore()->image().has_value());
}

TEST_F(SponsorStoreTest, PlainHttpAwayFromTheLoopbackHostIsRefused)
{
    // Default settings instead of loopbackSettings(), the one difference from makeStore() that
    // matters here.
    auto store = std::make_unique<QLASponsor>(caches(), defaults(), HttpSettings{});
    store->setSponsor(SponsorRecord{mServer.baseURL() + "/a/one.png", 21});
    EXPECT_FALSE(store->downloading());
    EXPECT_TRUE(mServer.requestHeaders().empty());
}
