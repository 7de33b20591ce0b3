// A file handler that serves one in-memory file under one path and finds nothing else, so a fuzz
// target can hand its input to a loader that reads through the file manager.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "IO/FileHandler.h"
#include "IO/FileManager.h"

class FuzzOneFileHandler : public Orvel::FileHandler
{
public:
    explicit FuzzOneFileHandler(const char* path)
        : mPath(path)
    {
    }

    void fileExists(const std::string& name, const Orvel::SharedPtr<Orvel::Callback>& callback,
                    const Orvel::PropertyList* userData) override
    {
        Orvel::FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }
    void readFile(const std::string& name, const Orvel::SharedPtr<Orvel::Callback>& callback,
                  const Orvel::PropertyList* userData) override
    {
        Orvel::FileManager* manager = Orvel::FileManager::getInstancePtr();
        if (name != mPath)
        {
            manager->_readFail(name, this, callback, userData);
            return;
        }
        manager->_readSuccess(name, this);
        Orvel::ReadFileCallbackParameters parameters;
        parameters.result = Orvel::ResultCode_Success;
        parameters.path = name;
        parameters.length = static_cast<uint32_t>(mContent.size());
        parameters.buffer = new unsigned char[mContent.size() + 1];
        std::memcpy(parameters.buffer, mContent.data(), mContent.size());
        parameters.fullPath = name;
        parameters.handlerName = getName();
        parameters.userData = userData;
        callback->invoke(&parameters);
    }
    const char* getName() const override { return "FUZZ"; }

    std::string mContent;

private:
    std::string mPath;
};
