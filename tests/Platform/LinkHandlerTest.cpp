// Links into the game as outside input: what a link may ask for, the picture download it may start
// (https only, pictures only, saved under the game's own name), and links that wait for the game to
// load. Also the running copy's socket taking a second copy's link.
#include "LinkHandler.h"
#include "SingleInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "IO/FilesTestSupport.h"

using Dadez::LinkHandler;
using Dadez::SingleInstance;

// The parsing helpers are static and are checked without a handler; only the last lines build one
// to see open() refuse a link.
TEST(LinkHandler, WhatALinkMayAskFor)
{
    const struct
    {
        const char* link;
        // The result expected from split(). When it is false the two fields below are not
        // compared, so their empty strings are only fillers.
        bool taken;
        const char* command;
        const char* query;
    } cases[] = {
        {"dadez://saveimage?img=https://pics.test/a.png", true, "saveimage", "img=https://pics.test/a.png"},
        {"dadez://episodeselect?LP_LEMONS", true, "episodeselect", "LP_LEMONS"},
        {"dadez://episodeselect/?LP_LEMONS", true, "episodeselect", "LP_LEMONS"},
        {"dadez://referralstore", true, "referralstore", ""},
        {"https://pics.test/a.png", false, "", ""},
        {"dadez:/saveimage", false, "", ""},
        {"dadez://saveimage?img=https://pics.test/\n", false, "", ""},
    };
    for (const auto& c : cases)
    {
        // Both strings are new for each case, so text left by an earlier link cannot make a later
        // comparison pass.
        std::string command;
        std::string query;
        EXPECT_EQ(LinkHandler::split(c.link, command, query), c.taken) << c.link;
        if (c.taken)
        {
            EXPECT_EQ(command, c.command) << c.link;
            EXPECT_EQ(query, c.query) << c.link;
        }
    }
    std::string command;
    std::string query;
    // The scheme adds 8 characters to kMaxLinkLength letters, so this link is 8 over the limit and
    // well formed otherwise: only its length can refuse it.
    EXPECT_FALSE(LinkHandler::split("dadez://" + std::string(LinkHandler::kMaxLinkLength, 'a'), command, query));

    // The picture's address: after the first "=", when it stands before the last two characters.
    EXPECT_EQ(LinkHandler::imageAddressOfQuery("img=https://p.test/a"), "https://p.test/a");
    EXPECT_EQ(LinkHandler::imageAddressOfQuery("img="), "");
    // In "img=a" the last two characters are "=a", so the "=" is not before them and the result is
    // empty. In "img=ab" they are "ab", the "=" stands just before them and "ab" comes back.
    EXPECT_EQ(LinkHandler::imageAddressOfQuery("img=a"), "");
    EXPECT_EQ(LinkHandler::imageAddressOfQuery("img=ab"), "ab");

    // No "=" gives the same empty answer as a value that is too short, so a caller cannot tell the
    // two apart.
    EXPECT_EQ(LinkHandler::imageAddressOfQuery("noequals"), "");

    for (const char* pack : {"LP_LEMONS", "LP_LOTW", "pack7"})
        EXPECT_TRUE(LinkHandler::isPackId(pack)) << pack;
    // Apart from the empty id, each of these holds a character that the ids above do without: a
    // space, a dot and slash, a quote, or a percent sign.
    for (const char* pack : {"", "LP TUTORIAL", "../LP", "LP';--", "LP%20X"})
        EXPECT_FALSE(LinkHandler::isPackId(pack)) << pack;
    // The letter itself is allowed, as in "pack7", so the refusal can only come from the length of
    // 65.
    EXPECT_FALSE(LinkHandler::isPackId(std::string(65, 'a')));

    LinkHandler handler;
    // The game counts as loaded first, so open() judges these links at once and does not hold them
    // back.
    handler.gameLoaded();
    for (const char* refused : {"dadez://shell?rm", "dadez://unknown", "file:///etc/passwd"})
        EXPECT_FALSE(handler.open(refused)) << refused;
}

TEST(LinkHandler, APictureLinkSavesOnlyAPictureFetchedOverHttps)
{
    FilesTest::TempDir pictures;
    LinkHandler handler;
    // These two strings are destroyed before the handler, yet the fetcher uses them from the
    // download's thread. Every batch of open() calls below is therefore followed by
    // finishDownloads(), which leaves no fetch running when the test ends or when it changes the
    // body.
    std::vector<std::string> fetched;
    std::string body;
    // The fetch always succeeds with whatever body holds at the time, so whether a file is saved
    // depends on the bytes and the address, not on the network.
    handler.mFetcher = [&fetched, &body](const std::string& address, std::string& bytes, const std::atomic<bool>&) {
        fetched.push_back(address);
        bytes = body;
        return true;
    };
    handler.mPicturesFolder = [&pictures] { return pictures.path() + "/Pictures"; };
    handler.gameLoaded();

    auto saved = [&pictures] {
        std::vector<std::string> names;
        // With an error code the iterator does not throw when the folder does not exist; the loop
        // is skipped and the list is empty.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(pictures.path() + "/Pictures", error))
            names.push_back(entry.path().filename().string());
        return names;
    };

    // A plain int is enough, because the callback runs inside pollSavedPictures() on this thread
    // and not on the download's.
    int alerts = 0;
    handler.mOnPictureSaved = [&alerts] { ++alerts; };
    // Only the 8 signature bytes are those of a PNG. The text after them is no image data, so a
    // picture is recognised by how it starts.
    body = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";
    // The "/../../" in the address must not lead the file out of the folder or into its name.
    EXPECT_TRUE(handler.open("dadez://saveimage?img=https://pics.test/../../a.png"));
    handler.finishDownloads();
    // This has to be an ASSERT, since saved()[0] is read below and would be out of range on an
    // empty list.
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(alerts, 0) << "the alert is shown on the main thread's next poll";
    EXPECT_EQ(handler.pollSavedPictures(), 1);
    EXPECT_EQ(alerts, 1) << "the picture-saved alert, once";
    EXPECT_EQ(handler.pollSavedPictures(), 0);
    // rfind() with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(saved()[0].rfind("Dadez ", 0), 0u) << saved()[0]; // the game's own name, not the link's
    EXPECT_EQ(std::filesystem::path(saved()[0]).extension(), ".png");

    // Not a picture: nothing saved.
    body = "<html>not a picture</html>";
    // The address ends in ".png" but the body is HTML, so the ending alone does not get a file
    // saved. The count stays at 1, the picture from before.
    handler.open("dadez://saveimage?img=https://pics.test/b.png");
    handler.finishDownloads();
    EXPECT_EQ(saved().size(), 1u);
    EXPECT_EQ(handler.pollSavedPictures(), 0) << "no alert for a picture not saved";
    EXPECT_EQ(alerts, 1);

    // Addresses that are not https never reach the network; an empty one neither.
    fetched.clear();
    // The last address does start with https and is turned away for the space in it.
    for (const char* link : {"dadez://saveimage?img=http://pics.test/a.png", "dadez://saveimage?img=file:///etc/passwd",
                             "dadez://saveimage?img=ftp://pics.test/a", "dadez://saveimage?img=",
                             "dadez://saveimage?img=https://a b"})
        handler.open(link);
    // Waiting first makes the empty list mean that no fetch was started, not that one had yet to
    // run.
    handler.finishDownloads();
    EXPECT_TRUE(fetched.empty());
    EXPECT_EQ(LinkHandler::pictureKind(std::string("\xff\xd8\xff\xe0", 4)), "jpg");
}

TEST(LinkHandler, LinksWaitUntilTheGameHasLoaded)
{
    LinkHandler handler;
    std::atomic<int> fetches{0};
    handler.mFetcher = [&fetches](const std::string&, std::string&, const std::atomic<bool>&) {
        ++fetches;
        // A failed fetch leaves nothing to save, so the folder named below need not exist.
        return false;
    };
    handler.mPicturesFolder = [] { return std::string("/nonexistent"); };
    // True means that the link was accepted, even though its download has not begun.
    EXPECT_TRUE(handler.open("dadez://saveimage?img=https://pics.test/a.png"));
    // If the link had started a download, this would have let it finish, so the count of 0 shows
    // that it was held back.
    handler.finishDownloads();
    EXPECT_EQ(fetches.load(), 0);
    // This call releases the waiting link, without a second open().
    handler.gameLoaded();
    handler.finishDownloads();
    EXPECT_EQ(fetches.load(), 1);
}

TEST(SingleInstance, ASecondCopyHandsItsLinkToTheRunningOne)
{
    // The socket lies in the test's own folder, so a game running on the same machine is not
    // involved.
    FilesTest::TempDir runtime;
    const std::string path = runtime.path() + "/" + SingleInstance::kSocketName;
    SingleInstance running(path);
    // False tells the caller to run as the game, true that another copy has been told and this one
    // should end.
    EXPECT_FALSE(running.handOverOrListen("")); // nobody listened yet: this copy runs
    ASSERT_TRUE(running.isListening());
    EXPECT_TRUE(running.takeLinks().empty());

    {
        // The second copy is gone before the link is read, so the link must outlive its sender.
        // Its end must also leave the socket in place, since the third copy connects to it.
        SingleInstance second(path);
        EXPECT_TRUE(second.handOverOrListen("dadez://episodeselect?LP_LEMONS"));
        EXPECT_FALSE(second.isListening());
    }
    SingleInstance third(path);
    EXPECT_TRUE(third.handOverOrListen("")); // a plain second start also ends, so data is never shared
    // The third copy's empty link adds no entry, and taking the links empties the list.
    EXPECT_EQ(running.takeLinks(), (std::vector<std::string>{"dadez://episodeselect?LP_LEMONS"}));
    EXPECT_TRUE(running.takeLinks().empty());

    // Without a runtime folder every copy runs alone.
    SingleInstance alone("");
    // False without listening: this copy keeps its link and runs, but later copies cannot reach
    // it.
    EXPECT_FALSE(alone.handOverOrListen("dadez://referralstore"));
    EXPECT_FALSE(alone.isListening());
}

TEST(SingleInstance, ASocketLeftByAnEndedCopyIsTakenOver)
{
    FilesTest::TempDir runtime;
    const std::string path = runtime.path() + "/" + SingleInstance::kSocketName;
    // A plain file stands in for the dead socket. Nothing answers a connect to it, and bind()
    // fails on a path that exists, so it has to be removed before the copy can listen.
    FilesTest::writeFile(path, "stale");
    SingleInstance copy(path);
    EXPECT_FALSE(copy.handOverOrListen("dadez://referralstore"));
    EXPECT_TRUE(copy.isListening());
    // The mask keeps the read, write and execute bits of other users, none of which may be set.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
}

TEST(SingleInstance, ACopyThatSendsItsLinkSlowlyNeverHoldsUpTheRunningOne)
{
    FilesTest::TempDir runtime;
    const std::string path = runtime.path() + "/" + SingleInstance::kSocketName;
    SingleInstance running(path);
    ASSERT_FALSE(running.handOverOrListen(""));

    // A process of the same user that sends half a line and keeps its connection open.
    const int slow = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy is cut to the size of sun_path; a longer path would make the connect below fail.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    ASSERT_EQ(::connect(slow, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(slow, "dadez://episode", 15, MSG_NOSIGNAL), 15);
    EXPECT_TRUE(running.takeLinks().empty()) << "half a line is kept, not waited for";

    // Another copy's whole link arrives meanwhile; the slow one's rest arrives later.
    SingleInstance second(path);
    EXPECT_TRUE(second.handOverOrListen("dadez://referralstore"));
    // The unfinished text belongs to its own connection and is not mixed into this link.
    EXPECT_EQ(running.takeLinks(), (std::vector<std::string>{"dadez://referralstore"}));
    ASSERT_EQ(::send(slow, "select?LP_LEMONS\n", 17, MSG_NOSIGNAL), 17);
    EXPECT_EQ(running.takeLinks(), (std::vector<std::string>{"dadez://episodeselect?LP_LEMONS"}));
    ::close(slow);
}

TEST(LinkHandler, QuittingCancelsAPictureDownload)
{
    // Both flags live outside the inner block because the fetcher still writes to them while the
    // handler is being destroyed.
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    {
        LinkHandler handler;
        handler.mFetcher = [&](const std::string&, std::string&, const std::atomic<bool>& cancelled) {
            started = true;
            // A server that never ends its answer: the fetch ends only when cancelled.
            while (!cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawCancel = true;
            return false;
        };
        handler.mPicturesFolder = [] { return std::string("/nonexistent"); };
        handler.gameLoaded();
        EXPECT_TRUE(handler.open("dadez://saveimage?img=https://pics.test/never.png"));
        // Without this wait the handler could go before the fetch began, and sawCancel would stay
        // false.
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sawCancel) << "quitting told the download to stop and waited for it";
}
