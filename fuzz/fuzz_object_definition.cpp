// Feeds arbitrary bytes to the object-definition loader as a ".hs" file: the first byte picks the
// object kind built from the rest with a few level properties; the object is stepped once, asked
// its shapes and touched, and the file's default properties are read alone. Sprite files named inside are not found, as in a broken content tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzOneFileHandler.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

#include "FuzzQuiet.h"

#include "Objects/InteractiveObject.h"
#include "Objects/ObjectRegistry.h"

namespace
{

const char* const kPath = "/fuzz/object.hs";

// A world with no terrain and no fluids.
class EmptyWorld : public Dadez::ObjectWorld
{
public:
    Dadez::ObjectFluids* getObjectFluids() override { return nullptr; }
    int getMaterialForPosition(const Orvel::Vector2&) const override { return 0; }
    Orvel::Vector2 getCellSize() const override { return Orvel::Vector2(1, 1); }
    void playSound(int) override { }
};

void ignoreDefaults(void*)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzOneFileHandler* handler = []
    {
        fuzzQuiet();
        auto* created = new FuzzOneFileHandler(kPath);
        Orvel::FileManager::getInstancePtr()->addFileHandler(-1000, created);
        return created;
    }();
    if (size == 0)
        return 0;
    // The first byte picks the object kind that reads the rest as its definition.
    static const std::vector<std::string> types = Dadez::interactiveObjectTypeNames();
    const std::string& type = types[data[0] % types.size()];
    handler->mContent.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    EmptyWorld world;
    Orvel::PropertyList level;
    level.setValueForKey("MotorOn", 1);
    level.setValueForKey("Draggable", 1);
    auto object = Dadez::createInteractiveObject(type, Orvel::Vector2(5, 5), 0.3f, Orvel::Vector2(1, 2));
    object->setWorld(&world);
    object->init(kPath, level, Orvel::SharedPtr<Orvel::Callback>());
    object->update(1.0f / 60.0f);
    int shape = -1;
    object->contains(Orvel::Vector2(5, 5), shape);
    Orvel::Vector2 closest, perpendicular;
    object->getClosestPoint(Orvel::Vector2(4, 6), closest, perpendicular);
    object->handleTouchDown(Orvel::Vector2(5, 5));
    object->handleTouchMoved(Orvel::Vector2(6, 5), Orvel::Vector2(5, 5));
    object->handleTouchUp(Orvel::Vector2(6, 5));
    Dadez::InteractiveObject::getDefaultProperties(kPath, Orvel::CreateCallbackPtr(&ignoreDefaults));
    return 0;
}
