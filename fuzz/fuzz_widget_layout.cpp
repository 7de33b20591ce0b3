// Feeds arbitrary bytes to the widget-layout loader as a layout file that names itself as its own
// base, and updates the widgets it builds. Texture attributes are renamed first: loading textures
// needs a graphics context, which this program does not have.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "IO/FileHandler.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

namespace
{

const char* const kPath = "/fuzz/SN_Fuzz.xml";

class OneFileHandler : public Orvel::FileHandler
{
public:
    void fileExists(const std::string& name, const Orvel::SharedPtr<Orvel::Callback>& callback,
                    const Orvel::PropertyList* userData) override
    {
        Orvel::FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }
    void readFile(const std::string& name, const Orvel::SharedPtr<Orvel::Callback>& callback,
                  const Orvel::PropertyList* userData) override
    {
        Orvel::FileManager* manager = Orvel::FileManager::getInstancePtr();
        if (name != kPath)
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
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    static OneFileHandler* handler = []
    {
        auto* created = new OneFileHandler();
        Orvel::FileManager::getInstancePtr()->addFileHandler(-1000, created);
        return created;
    }();
    std::string content(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i + 3 < content.size(); ++i)
    {
        if (content.compare(i, 3, "tex") == 0 && std::isupper(static_cast<unsigned char>(content[i + 3])))
            content[i] = 'T';
    }
    handler->mContent = content;
    Orvel::WidgetManager manager(nullptr, Orvel::Vector2(320, 480));
    Orvel::WidgetHelper::loadWidgetsXML(kPath, &manager, Orvel::SharedPtr<Orvel::Callback>());
    manager.touchDown(0, Orvel::Vector2(160, 240));
    manager.update(0.016f);
    manager.touchMoved(0, Orvel::Vector2(100, 100), Orvel::Vector2(160, 240));
    manager.update(0.016f);
    manager.touchUp(0, Orvel::Vector2(100, 100));
    manager.update(0.016f);
    manager.clearAndDestroyAllWidgets();
    return 0;
}
