#pragma once

#include <cstdint>
#include <string>

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class PropertyList;

// A source of files for the file manager (a directory tree, a zip archive). A handler answers one
// name per call: on success it tells the manager (_readSuccess, or removing the pending existence
// check) and invokes the callback itself; on failure it reports _readFail / _existFail and the
// manager decides what is tried next.
class FileHandler
{
public:
    virtual ~FileHandler() = default;

    virtual void fileExists(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData)
        = 0;
    virtual void readFile(const std::string& name, const SharedPtr<Callback>& callback, const PropertyList* userData)
        = 0;
    virtual const char* getName() const = 0;

protected:
    // Answers a read: a null buffer reports _readFail to the manager; otherwise _readSuccess, then
    // the callback receives the buffer (and owns it), read from fullPath.
    void _answerRead(const std::string& name, unsigned char* buffer, uint32_t size, const std::string& fullPath,
                     const SharedPtr<Callback>& callback, const PropertyList* userData);
    // Answers an existence check: an empty fullPath reports _existFail to the manager; otherwise
    // the check is settled and the callback hears that the file exists at fullPath.
    void _answerExists(const std::string& name, const std::string& fullPath, const SharedPtr<Callback>& callback,
                       const PropertyList* userData);
};

} // namespace Orvel
