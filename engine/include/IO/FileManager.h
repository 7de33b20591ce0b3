#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileHandler.h"
#include "IO/FileMapper.h"
#include "Utilities/Callback.h"

namespace Orvel
{

// How a request treats device-variant names.
enum PlatformPolicy : int32_t
{
    PP_TRY_PLATFORM_VARIANTS = 0, // the device's tagged names first, then the plain name
    PP_PLAIN_NAME_ONLY = 1
};

enum FileResultCode : int32_t
{
    ResultCode_Success = 1,
    ResultCode_ErrorFileNotFound = 3
};

// Handed by address to a read's callback; lives only for the call. `buffer` (allocated with new[])
// passes to the receiver, which frees it with delete[] or keeps it.
struct ReadFileCallbackParameters
{
    int32_t result = ResultCode_ErrorFileNotFound;
    std::string path; // the name found (device tag included), or the requested path
    unsigned char* buffer = nullptr;
    uint32_t length = 0;
    std::string fullPath;                   // file-system path or archive entry the bytes came from
    std::string handlerName;                // "FILE_SYSTEM", "ZIP" or "NOT_FOUND"
    const PropertyList* userData = nullptr; // the caller's list, never null
};

// Handed by address to an existence check's callback; lives only for the call.
struct FileExistsCallbackParameters
{
    std::string path;
    bool exists = false;
    std::string fullPath;
    std::string handlerName;
    const PropertyList* userData = nullptr;
};

// One request in flight, stored under the name being tried.
struct FileRecord
{
    std::string path;     // as the caller requested it
    int32_t tagIndex = 0; // the tag tried last
    PlatformPolicy policy = PP_TRY_PLATFORM_VARIANTS;
    size_t handlerIndex = 0; // position of the handler being asked in the handler table
};

// The one way engine and game read content. A caller names a file by its content path
// ("/Dadez/Data/SN_Game.xml"); each handler in priority order (lower first, equal in registration
// order) is asked for every device-variant name and then the plain name, and the callback gets the
// bytes before readFile returns, on the calling thread.
//
// A path with a ".." component is refused (not found, logged) before any handler sees it; absolute
// paths are read only inside a mounted root (see FH_StandardFileSystem).
class FileManager
{
public:
    static constexpr int32_t DEFAULT_HANDLER_PRIORITY = 50;

    using ReadFileCallbackParameters = Orvel::ReadFileCallbackParameters;
    using FileExistsCallbackParameters = Orvel::FileExistsCallbackParameters;
    using PlatformPolicy = Orvel::PlatformPolicy;
    static constexpr FileResultCode ResultCode_Success = Orvel::ResultCode_Success;
    static constexpr FileResultCode ResultCode_ErrorFileNotFound = Orvel::ResultCode_ErrorFileNotFound;

    static FileManager* getInstancePtr();

    // The callback receives a ReadFileCallbackParameters* before this returns (unless no handler is
    // registered at all). userData rides along unchanged.
    void readFile(const std::string& path, const SharedPtr<Callback>& callback,
                  const PropertyList& userData = PropertyList(), PlatformPolicy policy = PP_TRY_PLATFORM_VARIANTS);
    // The same search without reading; the callback receives a FileExistsCallbackParameters*.
    void fileExists(const std::string& path, const SharedPtr<Callback>& callback,
                    const PropertyList& userData = PropertyList(), PlatformPolicy policy = PP_TRY_PLATFORM_VARIANTS);

    // The caller keeps ownership of the handler.
    void addFileHandler(int32_t priority, FileHandler* handler);
    // Removes the handler's first registration; does not delete it.
    void removeFileHandler(FileHandler* handler);

    // Copies the device's tag order (call after filling the PlatformManager).
    void updatePlatformTags();
    // Scans every base path of the standard handler again and adds what it finds to the file map.
    void updateFileMapper();
    bool fileExistsInFileMappedCache(const std::string& path) const { return mFileMapper.contains(path); }

    // The whole regular file at the path in a new array, or null; size gets its length.
    static unsigned char* openReadFile(const std::string& path, uint32_t& size);

    // True when a content path names a ".." component (never served).
    static bool pathEscapesRoot(const std::string& path);

    // The content path whose read is being answered on this thread (the innermost, when a callback
    // reads another file); empty outside a read. Parsers name the file of a failure with it.
    static const std::string& fileBeingRead();

    // Reports of the handlers.
    void _existFail(const std::string& name, FileHandler* handler, const SharedPtr<Callback>& callback,
                    const PropertyList* userData);
    void _readFail(const std::string& name, FileHandler* handler, const SharedPtr<Callback>& callback,
                   const PropertyList* userData);
    void _readSuccess(const std::string& name, FileHandler* handler);
    void _existSuccess(const std::string& name);

    const std::vector<std::string>& getPlatformTags() const { return mPlatformTags; }

    FH_StandardFileSystem* mDefaultHandler = nullptr;
    FileMapper mFileMapper;

private:
    FileManager();

    std::string _nameForTag(const std::string& path, size_t tagIndex) const;
    FileHandler* _handlerAt(size_t index) const;
    // The first name and tag index of a request in its first (or a further) handler.
    void _firstNameOf(FileRecord& record, bool firstHandler, std::string& name) const;
    // Moves a failed request on to its next platform variant, else to the next handler (logging
    // nextHandlerLog); names the file to ask for. Null when every place has been tried.
    FileHandler* _nextPlaceFor(FileRecord& record, const char* nextHandlerLog, std::string& next) const;
    static void _notFound(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData);
    static void _doesNotExist(const std::string& name, const SharedPtr<Callback>& callback,
                              const PropertyList* userData);

    std::multimap<int32_t, FileHandler*> mHandlers;
    std::map<std::string, FileRecord> mPendingExists;
    std::map<std::string, FileRecord> mPendingReads;
    std::vector<std::string> mPlatformTags;
};

} // namespace Orvel
