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
#include "FuzzOneFileHandler.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

namespace
{

const char* const kPath = "/fuzz/SN_Fuzz.xml";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL;
    static FuzzOneFileHandler* handler = []
    {
        auto* created = new FuzzOneFileHandler(kPath);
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
