#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace Orvel
{

// Writes a file piece by piece (a download, a long export) so that the file's name never shows a
// part: the bytes go to a working file beside it ("<path>.part"), and `commit` flushes that to the
// disk and renames it over the path (then flushes the folder). `abandon`, or the destructor of a
// writer never committed, removes the working file and leaves whatever was at the path untouched.
// The streaming form of `FileHelper::writeFileAtomically`; one writer is used by one thread.
class AtomicFileWriter
{
public:
    static constexpr const char* kWorkingSuffix = ".part";

    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates (or empties) the working file; `bufferBytes` sizes the write buffer (0: the default).
    bool open(std::string* error = nullptr, std::size_t bufferBytes = 0);
    bool isOpen() const { return mFile != nullptr; }
    // Appends the bytes; false once any write has failed (then `commit` fails too).
    bool write(const void* data, std::size_t size);
    // Flushes, syncs and renames the working file over the path. False (the working file removed,
    // the path untouched) when a write failed or any step does; `error` then says which.
    bool commit(std::string* error = nullptr);
    // Closes and removes the working file; the path is left as it was.
    void abandon();

    const std::string& path() const { return mPath; }
    std::string workingPath() const { return mPath + kWorkingSuffix; }

private:
    std::string mPath;
    std::FILE* mFile = nullptr;
    bool mFailed = false;
};

} // namespace Orvel
