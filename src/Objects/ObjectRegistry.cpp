/*
 * Maps type names to the functions that create level objects, through one constant table. A
 * requested name is lowercased and searched row by row; the row found supplies the factory, and no
 * row means a null result rather than an error. Creation, the existence check and the name list
 * all read the same table, so a new row reaches all three.
 */
#include "Objects/ObjectRegistry.h"

#include "Text/StringHelper.h"

#include "Objects/Collectible.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/Pipe.h"
#include "Objects/Plant.h"
#include "Objects/Portal.h"
#include "Objects/Spout.h"
#include "Objects/Star.h"
#include "Objects/Switch.h"
#include "Objects/Toadstool.h"
#include "Objects/WindDecayZone.h"
#include "Objects/WindGenerator.h"

namespace Dadez
{

namespace
{

// Plain function pointers let the table hold makers of different classes behind one signature.
typedef std::unique_ptr<InteractiveObject> (*ObjectFactory)(const Orvel::Vector2&, float, const Orvel::Vector2&);

// Kind must derive from InteractiveObject and have a constructor taking position, angle and scale.
template <class Kind>
std::unique_ptr<InteractiveObject> make(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
{
    return std::make_unique<Kind>(position, angle, scale);
}

// A plain object: on, not interactive.
std::unique_ptr<InteractiveObject> makePlain(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
{
    return std::make_unique<InteractiveObject>(position, angle, scale, true, false);
}

struct ObjectKind
{
    // Has to be written in lower case, because findKind lowercases just the name it is asked for.
    const char* typeName;
    ObjectFactory create;
};

// One row per object kind.
const ObjectKind kObjectKinds[] = {
    {"object", &makePlain},
    {"collectible", &make<Collectible>},
    {"door", &make<Door>},
    {"generator", &make<Generator>},
    {"portal", &make<Portal>},
    {"spout", &make<Spout>},
    {"switch", &make<Switch>},
    {"pipe", &make<Pipe>},
    {"toadstool", &make<Toadstool>},
    {"windgenerator", &make<WindGenerator>},
    {"winddecayzone", &make<WindDecayZone>},
    {"star", &make<StarSeed>},
    {"plant", &make<Plant>},
};

// The pointer refers to the constant table, so it stays valid and the caller must not free it.
const ObjectKind* findKind(const std::string& typeName)
{
    const std::string lower = Orvel::StringHelper::toLower(typeName);
    for (const ObjectKind& kind : kObjectKinds)
    {
        if (lower == kind.typeName)
            return &kind;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<InteractiveObject> createInteractiveObject(const std::string& typeName, const Orvel::Vector2& position,
                                                           float angle, const Orvel::Vector2& scale)
{
    const ObjectKind* kind = findKind(typeName);
    return kind ? kind->create(position, angle, scale) : nullptr;
}

bool isInteractiveObjectType(const std::string& typeName)
{
    return findKind(typeName) != nullptr;
}

std::vector<std::string> interactiveObjectTypeNames()
{
    std::vector<std::string> names;
    for (const ObjectKind& kind : kObjectKinds)
        names.push_back(kind.typeName);
    return names;
}

} // namespace Dadez
