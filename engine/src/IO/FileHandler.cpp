/*
 * Turns the outcome of a handler's lookup into the answer its caller gets: failures go to the file
 * manager along with the callback, while successes are reported to the manager and then delivered
 * through the callback directly.
 */
#include "IO/FileHandler.h"

#include "IO/FileManager.h"

namespace Orvel
{

// The buffer alone decides success, so an empty file needs a non-null buffer with size 0.
void FileHandler::_answerRead(const std::string& name, unsigned char* buffer, uint32_t size,
                              const std::string& fullPath, const SharedPtr<Callback>& callback,
                              const PropertyList* userData)
{
    FileManager* manager = FileManager::getInstancePtr();
    if (!buffer)
    {
        manager->_readFail(name, this, callback, userData);
        return;
    }
    manager->_readSuccess(name, this);
    ReadFileCallbackParameters parameters;
    parameters.result = ResultCode_Success;
    parameters.path = name;
    parameters.buffer = buffer;
    parameters.length = size;
    parameters.fullPath = fullPath;
    parameters.handlerName = getName();
    parameters.userData = userData;
    // The parameters live on this stack frame, so a callback must copy what it wants to keep.
    callback->invoke(&parameters);
}

void FileHandler::_answerExists(const std::string& name, const std::string& fullPath,
                                const SharedPtr<Callback>& callback, const PropertyList* userData)
{
    FileManager* manager = FileManager::getInstancePtr();
    // An empty path stands for not found.
    if (fullPath.empty())
    {
        manager->_existFail(name, this, callback, userData);
        return;
    }
    manager->_existSuccess(name);
    FileExistsCallbackParameters parameters;
    parameters.path = name;
    parameters.exists = true;
    parameters.fullPath = fullPath;
    parameters.handlerName = getName();
    parameters.userData = userData;
    callback->invoke(&parameters);
}

} // namespace Orvel
