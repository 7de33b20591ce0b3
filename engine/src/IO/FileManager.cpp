/*
 * Resolves a requested path to a stored file by offering handlers one candidate name at a time.
 * readFile and fileExists choose the first name, store a FileRecord under it in mPendingReads or
 * mPendingExists, and call the first handler. On failure, _readFail or _existFail finds the record
 * by the name that failed, and _nextPlaceFor moves it to the next platform tag or, once the tags
 * are used up, to the next handler. A lookup ends when a success erases its record, or when no
 * handler is left and a not-found answer goes to the callback.
 */
#include "IO/FileManager.h"

#include <cassert>
#include <cstdio>
#include <iterator>
#include <list>
#include <sys/stat.h>

#include "Utilities/Logger.h"
#include "Utilities/ManagerThread.h"
#include "Utilities/PlatformManager.h"

namespace Orvel
{

namespace
{
constexpr const char* kTag = "Orvel";
constexpr const char* kIOTag = "Orvel IO";
} // namespace

FileManager* FileManager::getInstancePtr()
{
    ManagerThread::checkLoadingManager("FileManager");
    static FileManager* instance = new FileManager();
    return instance;
}

FileManager::FileManager()
{
    mDefaultHandler = new FH_StandardFileSystem(mFileMapper);
    addFileHandler(DEFAULT_HANDLER_PRIORITY, mDefaultHandler);
    updatePlatformTags();
}

void FileManager::updatePlatformTags()
{
    const std::list<std::string> tags = PlatformManager::getInstancePtr()->getPrioritizedPlatformTags();
    mPlatformTags.assign(tags.begin(), tags.end());
    // The list must end with an empty tag and so is never empty: {"a", "b"} becomes {"a", "b",
    // ""}. _firstNameOf relies on this when it uses index 0 or the last index.
    if (mPlatformTags.empty() || !mPlatformTags.back().empty())
        mPlatformTags.push_back(std::string());
}

void FileManager::addFileHandler(int32_t priority, FileHandler* handler)
{
    if (handler)
        mHandlers.insert({priority, handler});
}

void FileManager::removeFileHandler(FileHandler* handler)
{
    // Only the first matching entry goes, and the handler itself is not deleted. Returning at once
    // avoids stepping an erased iterator.
    for (auto it = mHandlers.begin(); it != mHandlers.end(); ++it)
    {
        if (it->second == handler)
        {
            mHandlers.erase(it);
            return;
        }
    }
}

void FileManager::updateFileMapper()
{
    for (const auto& basePath : mDefaultHandler->getBasePaths())
        mFileMapper.discoverFilesOnDisk(basePath.second);
}

// Compares whole components between slashes, so "a/../b" gives true although it stays inside,
// while "a..b/c" gives false.
bool FileManager::pathEscapesRoot(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        // The last component has no slash after it; start then becomes size + 1 and ends the loop.
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Null means failure and leaves size at 0. An empty file gives a non-null buffer with size 0. The
// caller must release the buffer with delete[].
unsigned char* FileManager::openReadFile(const std::string& path, uint32_t& size)
{
    size = 0;
    struct stat status
    {
    };
    // The upper bound keeps the cast to uint32_t below from cutting off the length.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > 0xFFFFFFFFll)
        return nullptr;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    const auto length = static_cast<uint32_t>(status.st_size);
    auto* buffer = new unsigned char[length > 0 ? length : 1];
    const size_t got = length > 0 ? std::fread(buffer, 1, length, file) : 0;
    std::fclose(file);
    // The file may have shrunk since stat, so a partial buffer is dropped rather than returned.
    if (got != length)
    {
        Logger::printf(kIOTag, Logger::LS_ERROR, "FileManager: short read of '%s' (%u of %u bytes)\n", path.c_str(),
                       static_cast<unsigned>(got), length);
        delete[] buffer;
        return nullptr;
    }
    size = length;
    return buffer;
}

std::string FileManager::_nameForTag(const std::string& path, size_t tagIndex) const
{
    return PlatformManager::tagFilename(path, mPlatformTags[tagIndex]);
}

FileHandler* FileManager::_handlerAt(size_t index) const
{
    // Null past the last handler is how _nextPlaceFor learns that the search is over.
    if (index >= mHandlers.size())
        return nullptr;
    auto it = mHandlers.begin();
    std::advance(it, static_cast<long>(index));
    return it->second;
}

void FileManager::_firstNameOf(FileRecord& record, bool firstHandler, std::string& name) const
{
    // An ignored extension skips the tagged names for the first handler only; later handlers start
    // again at tag 0 unless the policy is PP_PLAIN_NAME_ONLY.
    const bool plainOnly = record.policy == PP_PLAIN_NAME_ONLY
        || (firstHandler && PlatformManager::getInstancePtr()->extensionShouldBeIgnored(record.path));
    if (plainOnly)
    {
        // The last index leaves _nextPlaceFor no further tag, so a miss goes straight to the next
        // handler.
        record.tagIndex = static_cast<int32_t>(mPlatformTags.size()) - 1;
        name = record.path;
    }
    else
    {
        record.tagIndex = 0;
        name = _nameForTag(record.path, 0);
    }
}

FileHandler* FileManager::_nextPlaceFor(FileRecord& record, const char* nextHandlerLog, std::string& next) const
{
    // With three tags the index runs 0, 1, 2 on the same handler; at 2 the test 2 + 1 < 3 fails
    // and the next handler starts over.
    if (record.policy == PP_TRY_PLATFORM_VARIANTS && static_cast<size_t>(record.tagIndex) + 1 < mPlatformTags.size())
    {
        ++record.tagIndex;
        next = _nameForTag(record.path, static_cast<size_t>(record.tagIndex));
        return _handlerAt(record.handlerIndex);
    }
    FileHandler* nextHandler = _handlerAt(record.handlerIndex + 1);
    if (!nextHandler)
        return nullptr;
    Logger::printf(kTag, Logger::LS_DEBUG, "%s", nextHandlerLog);
    ++record.handlerIndex;
    _firstNameOf(record, false, next);
    return nextHandler;
}

void FileManager::_notFound(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData)
{
    if (!callback)
        return;
    // Lives on this stack frame, so a callback must copy what it wants to keep after invoke
    // returns.
    ReadFileCallbackParameters parameters;
    parameters.result = ResultCode_ErrorFileNotFound;
    parameters.path = name;
    parameters.fullPath = name;
    parameters.handlerName = "NOT_FOUND";
    parameters.userData = userData;
    callback->invoke(&parameters);
}

void FileManager::_doesNotExist(const std::string& name, const SharedPtr<Callback>& callback,
                                const PropertyList* userData)
{
    if (!callback)
        return;
    FileExistsCallbackParameters parameters;
    parameters.path = name;
    parameters.exists = false;
    parameters.fullPath = name;
    parameters.handlerName = "NOT_FOUND";
    parameters.userData = userData;
    callback->invoke(&parameters);
}

namespace
{

// True, with one warning, when a '..' component of the path leaves the content tree.
bool refusedForLeavingRoot(const std::string& path)
{
    if (!FileManager::pathEscapesRoot(path))
        return false;
    Logger::printf(kIOTag, Logger::LS_WARN, "FileManager: refusing '%s': a '..' component leaves the content tree\n",
                   path.c_str());
    return true;
}

// A lookup of a path that starts at the first handler.
FileRecord recordAtFirstHandler(const std::string& path, PlatformPolicy policy)
{
    FileRecord record;
    record.path = path;
    record.policy = policy;
    record.handlerIndex = 0;
    return record;
}

} // namespace

void FileManager::readFile(const std::string& path, const SharedPtr<Callback>& callback, const PropertyList& userData,
                           PlatformPolicy policy)
{
    // _handlerAt(0) is used below without a null check, so an empty list has to stop here; the
    // callback is not invoked.
    if (mHandlers.empty())
        return;
    if (refusedForLeavingRoot(path))
    {
        _notFound(path, callback, &userData);
        return;
    }
    FileRecord record = recordAtFirstHandler(path, policy);
    std::string name;
    _firstNameOf(record, true, name);
    // Stored before the call, so a handler that reports failure before returning still finds its
    // record.
    mPendingReads[name] = record;
    _handlerAt(0)->readFile(name, callback, &userData);
}

void FileManager::fileExists(const std::string& path, const SharedPtr<Callback>& callback, const PropertyList& userData,
                             PlatformPolicy policy)
{
    if (mHandlers.empty())
        return;
    if (refusedForLeavingRoot(path))
    {
        _doesNotExist(path, callback, &userData);
        return;
    }
    // The same steps as readFile, but with a separate table, so a read and an existence check of
    // one name can be pending together.
    FileRecord record = recordAtFirstHandler(path, policy);
    std::string name;
    _firstNameOf(record, true, name);
    mPendingExists[name] = record;
    _handlerAt(0)->fileExists(name, callback, &userData);
}

void FileManager::_readFail(const std::string& name, FileHandler* /*handler*/, const SharedPtr<Callback>& callback,
                            const PropertyList* userData)
{
    const auto found = mPendingReads.find(name);
    if (found == mPendingReads.end())
    {
        _notFound(name, callback, userData);
        return;
    }
    // Copied because the erase below destroys the stored record, which must move to a new key.
    FileRecord record = found->second;
    mPendingReads.erase(found);

    std::string next;
    if (FileHandler* handler = _nextPlaceFor(record, "FileManager::_readFail - trying next handler\n", next))
    {
        mPendingReads[next] = record;
        handler->readFile(next, callback, userData);
        return;
    }
    Logger::printf(kTag, Logger::LS_DEBUG, "FileManager::_readFail - complete fail [%s]\n", name.c_str());
    _notFound(name, callback, userData);
}

void FileManager::_readSuccess(const std::string& name, FileHandler* /*handler*/)
{
    mPendingReads.erase(name);
    Logger::printf(kTag, Logger::LS_DEBUG, "_readSuccess('%s')\n", name.c_str());
}

void FileManager::_existSuccess(const std::string& name)
{
    mPendingExists.erase(name);
}

void FileManager::_existFail(const std::string& name, FileHandler* /*handler*/, const SharedPtr<Callback>& callback,
                             const PropertyList* userData)
{
    const auto found = mPendingExists.find(name);
    // Unlike in _readFail, an unknown name is a programming error here; builds with asserts
    // disabled still answer that the file does not exist.
    assert(found != mPendingExists.end() && "r_it != mPendingExists.end()");
    if (found == mPendingExists.end())
    {
        _doesNotExist(name, callback, userData);
        return;
    }
    FileRecord record = found->second;
    mPendingExists.erase(found);

    std::string next;
    if (FileHandler* handler = _nextPlaceFor(record, "FileManager::_existFail - trying next handler...\n", next))
    {
        mPendingExists[next] = record;
        handler->fileExists(next, callback, userData);
        return;
    }
    Logger::printf(kTag, Logger::LS_DEBUG, "FileManager::_existFail - total failure...\n");
    _doesNotExist(name, callback, userData);
}

} // namespace Orvel
