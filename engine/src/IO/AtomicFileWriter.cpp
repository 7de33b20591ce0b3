/*
 * Replaces a file in one step: the bytes go to a working file, which commit() flushes, syncs,
 * closes and then renames over the target. Until that rename the target keeps its old content, and
 * a failed commit, abandon() or the destructor removes the working file.
 */
#include "IO/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "IO/FileHelper.h"

namespace Orvel
{

namespace
{
bool fail(std::string* error, const std::string& step)
{
    if (error != nullptr)
        *error = step + ": " + std::strerror(errno);
    return false;
}
} // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : mPath(std::move(path)) { }

AtomicFileWriter::~AtomicFileWriter()
{
    abandon();
}

bool AtomicFileWriter::open(std::string* error, std::size_t bufferBytes)
{
    abandon();
    mFailed = false;
    mFile = std::fopen(workingPath().c_str(), "wbe");
    if (mFile == nullptr)
        return fail(error, "cannot open " + workingPath() + " for writing");
    if (bufferBytes > 0)
        std::setvbuf(mFile, nullptr, _IOFBF, bufferBytes);
    return true;
}

bool AtomicFileWriter::write(const void* data, std::size_t size)
{
    // A failed write is remembered, so later writes are refused and commit() cannot publish a file
    // with a gap.
    if (mFile == nullptr || mFailed)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, mFile) != size)
        mFailed = true;
    return !mFailed;
}

bool AtomicFileWriter::commit(std::string* error)
{
    if (mFile == nullptr)
    {
        // No system call has failed here, so errno is set by hand for fail() to turn into text.
        errno = EBADF;
        return fail(error, "nothing open to write " + mPath);
    }
    bool written = !mFailed;
    if (!written)
        fail(error, "cannot write " + workingPath());
    else if (std::fflush(mFile) != 0 || ::fsync(::fileno(mFile)) != 0)
        written = fail(error, "cannot flush " + workingPath() + " to the disk");
    const int closed = std::fclose(mFile);
    mFile = nullptr;
    if (written && closed != 0)
        written = fail(error, "cannot close " + workingPath());
    if (written && std::rename(workingPath().c_str(), mPath.c_str()) != 0)
        written = fail(error, "cannot rename " + workingPath() + " over it");
    if (!written)
    {
        ::unlink(workingPath().c_str());
        return false;
    }
    // The rename changes the folder entry, so the folder sync has to follow it.
    FileHelper::syncParentFolder(mPath);
    return true;
}

void AtomicFileWriter::abandon()
{
    if (mFile == nullptr)
        return;
    std::fclose(mFile);
    mFile = nullptr;
    ::unlink(workingPath().c_str());
}

} // namespace Orvel
