// Applying the level file: objects, regions and level-wide properties, the rules, object
// definitions as they load, and the parent links between objects.
#include <algorithm>
#include <cmath>
#include <set>

#include "Data/EnvironmentArt.h"
#include "Data/GameSettings.h"
#include "Graphics/Textures/TextureManager.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Portal.h"
#include "Objects/Spout.h"
#include "Objects/Switch.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Utilities/ManagerThread.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Turns parsed level records into live objects and applies regions, properties and goals.
// _applyLevelFile walks the elements in file order, and _buildObject creates each object and
// starts loading its definition. Every load reports to interactiveObjectLoaded, which shapes the
// terrain around the object or takes a failed one out of the level. mPendingLoads ties the two
// together: it goes up before each init and down in the callback. Links are only collected as
// names during building, and _linkObjects and _setupObjectParents resolve names once the objects
// exist.
const char* const kStar = "/Dadez/Objects/star.hs";
const char* const kSteamStar = "/Dadez/Objects/star_steam.hs";

std::string starDefinition(std::string path, bool steamStars, bool flippedStars)
{
    // Runs before the flip, so the two flags combine: with both set, star.hs becomes star_steam.hs
    // here and star.hs again below. Paths other than these two pass through unchanged.
    if (steamStars && path == kStar)
        path = kSteamStar;
    if (flippedStars)
    {
        // The else keeps the swap from undoing itself on a path that has just been changed.
        if (path == kStar)
            path = kSteamStar;
        else if (path == kSteamStar)
            path = kStar;
    }
    return path;
}

// The fluid words of a comma-separated property, as fluid numbers.
std::set<int> fluidsOf(const Orvel::PropertyList& properties, const char* key, int fallback)
{
    std::set<int> fluids;
    const Orvel::Property* value = properties.getValueForKey(key);
    // The fallback stands in only for a missing key; a property that is present replaces it rather
    // than adding to it.
    if (value == nullptr)
    {
        fluids.insert(fallback);
        return fluids;
    }
    for (const std::string& word : Orvel::StringHelper::split(value->asString(), ','))
    {
        fluids.insert(DadezConstants::stringToFluidType(word));
    }
    return fluids;
}

// The object registry's type name of a level file kind; null for the kinds it has no class for.
const char* typeNameOfKind(int kind)
{
    switch (kind)
    {
    case OK_Base:
        return "object";
    case OK_Collectible:
        return "collectible";
    case OK_Door:
        return "door";
    case OK_Generator:
        return "generator";
    case OK_Portal:
        return "portal";
    case OK_Spout:
        return "spout";
    case OK_Switch:
        return "switch";
    case OK_Pipe:
        return "pipe";
    case OK_Toadstool:
        return "toadstool";
    case OK_WindGenerator:
        return "windgenerator";
    case OK_WindDecayZone:
        return "winddecayzone";
    case OK_Star:
        return "star";
    case OK_Plant:
        return "plant";
    // With null, _buildObject leaves mObject empty, yet the record still loads its definition and
    // joins the level.
    default:
        return nullptr;
    }
}

} // namespace

// Creates one object, files it in the world's lists and starts its load. mObjects owns the result
// and the returned pointer is only borrowed. Null means that the level takes no collectibles, or
// that the definition failed before init returned.
WorldObject* World::_buildObject(const LevelObjectRecord& record, std::map<std::string, WorldObject*>& names)
{
    if (record.kind == OK_Collectible && mNoCollectibles)
        return nullptr;
    std::string definition = starDefinition(record.definitionPath, mSteamStars, mFlippedStars);
    if (record.kind == OK_Collectible)
    {
        // The collectible of the running promotion, if any: the path's stem gets the promotion suffix.
        definition = GameSettings::appendPromotion(Orvel::StringHelper::removeExtension(definition)) + ".hs";
    }
    // A record is placed either by image cell or by a free position; a cell is first converted to
    // a grid cell and then to that cell's world position.
    const Orvel::Vector2 position
        = record.atCell ? mGrid->getCellPos(gridCellOfImageCell(record.cell)) : record.position;
    const Orvel::Vector2 cellSize(mGrid->mAbsCellWidth, mGrid->mAbsCellHeight);
    auto owned = std::make_unique<WorldObject>(record.kind, position, record.angleRadians, cellSize);
    WorldObject* object = owned.get();
    object->mName = record.name;
    object->mWorld = this;
    if (const char* typeName = typeNameOfKind(record.kind))
    {
        object->mObject = createInteractiveObject(typeName, position, record.angleRadians, Orvel::Vector2(1.0f, 1.0f));
        if (object->mObject)
        {
            object->mObject->setWorld(mObjectWorld.get());
            mObjectWorld->connectObjectEvents(*object);
            _connectLivingObject(*object);
        }
    }
    // Links wait as names because their other end may stand later in the file. The number tells
    // _linkObjects which pair to expect: 0 is spout to spout, 1 spout to converter, 2 converter to
    // door, 3 switch to any interactive object.
    for (const LevelLink& link : record.spoutLinks)
        mPendingLinks.push_back({0, link});
    for (const LevelLink& link : record.generatorLinks)
        mPendingLinks.push_back({1, link});
    for (const LevelLink& link : record.doorLinks)
        mPendingLinks.push_back({2, link});
    for (const LevelLink& link : record.switchLinks)
        mPendingLinks.push_back({3, link});
    // A copy, because the fluids added below belong to this object and the record is read-only.
    Orvel::PropertyList properties = record.properties;
    if (record.kind == OK_Generator && !mAllowedFluids.empty())
    {
        // Joins the words with single spaces: "water" followed by "acid" gives "water acid". The
        // flag set afterwards changes how _linkObjects connects spouts to converters.
        std::string joined;
        for (const std::string& fluid : mAllowedFluids)
            joined += (joined.empty() ? "" : " ") + fluid;
        properties.setValueForKey("AllowedFluids", joined);
        mConvertersGotAllowedFluids = true;
    }
    object->mAcceptableFluids = fluidsOf(properties, "AcceptedFluids", WorldDefs::FT_Water);
    // A separate key from the plural one above: it names a single fluid, and without it
    // mAllowedFluid keeps its initial value.
    const Orvel::Property* allowed = properties.getValueForKey("AllowedFluid");
    if (allowed != nullptr)
        object->mAllowedFluid = DadezConstants::stringToFluidType(allowed->asString());
    // These lists hold borrowed pointers. The failure branch of interactiveObjectLoaded clears the
    // object from the same four lists, so a list added here must be added there too.
    switch (record.kind)
    {
    case OK_Spout:
        mSpouts.push_back(object);
        break;
    case OK_Star:
        mStarSeeds.push_back(object);
        break;
    case OK_Switch:
        mSwitches.push_back(object);
        break;
    case OK_Portal:
        mPortals.push_back(object);
        break;
    default:
        break;
    }
    // The count and the entry in mObjects must both come before init, because the callback can run
    // inside it: it lowers the count and looks the object up in mObjects.
    ++mPendingLoads;
    mObjects.push_back(std::move(owned));
    object->init(definition, properties, Orvel::CreateMemberCallbackPtr(this, &World::interactiveObjectLoaded));
    // A definition that failed to load has removed and deleted the object already.
    const bool kept = std::any_of(mObjects.begin(), mObjects.end(),
                                  [&](const std::unique_ptr<WorldObject>& o) { return o.get() == object; });
    // The search compares addresses only and covers the whole list, since a load that finished
    // inside init may have appended doors or a track behind this object.
    if (!kept)
        return nullptr;
    names[record.name] = object;
    return object;
}

void World::_applyLevelProperties(const Orvel::PropertyList& list)
{
    // Lists accumulate over the file: a key that comes again takes the later value.
    for (const auto& [key, value] : list)
        mLevelProperties.setValueForKey(key, value);
    if (const Orvel::Property* seed = list.getValueForKey("RandomSeed"))
        mRandomSeed = seed->asInt();
    // Only the value 1 marks a bonus level; any other value clears the mark, and a missing key
    // leaves it alone.
    if (const Orvel::Property* bonus = list.getValueForKey("BonusLevel"))
        mIsBonusLevel = bonus->asInt() == 1;
    // Unlike the seed and the bonus mark, this is reset by each list, so the last property list
    // applied decides it.
    mSpaceEnvironment = false;
    if (const Orvel::Property* environment = list.getValueForKey("EnvironmentType"))
    {
        mSpaceEnvironment = environment->asString() == "xl_space";
        _applyEnvironmentArt(environment->asString());
    }
}

void World::_applyEnvironmentArt(const std::string& word)
{
    // Only a world that draws with art (the play screen gave it its fill textures) takes the
    // environment's; a world without a picture requests no textures.
    if (mFillTextures.size() <= size_t(DadezConstants::ROCK_MATERIAL_TEXTURE_INDEX))
        return;
    const EnvironmentArt& art = environmentArtFor(word);
    auto texture = [](const char* name)
    {
        return Orvel::TextureManager::getManager()->getTexture(std::string("/Dadez/Textures/") + name,
                                                               Orvel::SharedPtr<Orvel::Callback>(),
                                                               Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    };
    mBackgroundTexture = texture(art.background);
    mBrightTexture = texture(kBrightBackground);
    // Only the rock slot is replaced; the other fill textures stay as they were given.
    mFillTextures[DadezConstants::ROCK_MATERIAL_TEXTURE_INDEX] = texture(art.stone);
    mRockOutlineTexture = texture(art.rockOutline);
    // Keeps the word of the art entry that was found, not the word that was passed in.
    mEnvironmentWord = art.word;
    GameSettings::currentLevelBackgroundTexture = mBackgroundTexture;
}

// Gives the live particles of one fluid inside each region their starting velocity. Where regions
// for the same fluid overlap, the later one wins, because each pass overwrites mOldPos.
void World::_applyRegions()
{
    // Cell positions are centres, so half a cell widens the box to the outer edges: with cells 2
    // wide, centres at x 10 and 14 give a box from 9 to 15. The top left corner supplies the
    // largest y.
    const float halfW = mGrid->mAbsCellWidth * 0.5f;
    const float halfH = mGrid->mAbsCellHeight * 0.5f;
    for (const RegionInfo& region : mRegions)
    {
        const Orvel::Vector2 tl = mGrid->getCellPos(gridCellOfImageCell(region.topLeft));
        const Orvel::Vector2 br = mGrid->getCellPos(gridCellOfImageCell(region.bottomRight));
        const Orvel::AABB box({tl.x - halfW, br.y - halfH}, {br.x + halfW, tl.y + halfH});
        const Orvel::Property* fluidWord = region.properties.getValueForKey("FluidType");
        const int fluid = DadezConstants::stringToFluidType(fluidWord ? fluidWord->asString() : "water");
        const Orvel::Property* velocity = region.properties.getValueForKey("InitialVelocity");
        // Without a velocity the region uses zero, which puts mOldPos on mPos and brings its
        // particles to rest.
        const Orvel::Vector2 v = velocity ? velocity->asVector2() : Orvel::Vector2();
        // Guards the lookup below: a word that gives a number outside the simulation's fluids
        // skips the region.
        if (fluid < 0 || fluid >= FluidSimulation::kFluidCount)
            continue;
        for (FluidParticle& p : mFluidSimulation->getParticlesForFluid(fluid).mParticles)
        {
            // Velocity is stored as the distance between the old and the current position, and
            // PhysicsUpdateRate serves as the length of a step. With a step of 0.02 and a velocity
            // of 50, a particle at 10 gets the old position 9.
            if (p.mAlive && box.contains(p.mPos))
                p.mOldPos = p.mPos - v * WorldDefs::PhysicsUpdateRate;
        }
    }
}

// Applies the whole file in one pass, then does the work that needs all its elements: the goal,
// the regions, the living objects and, last, the game state. An element's index counts within the
// array of its own kind.
void World::_applyLevelFile(const LevelFileContents& contents)
{
    std::map<std::string, WorldObject*> names;
    // Holds only the spouts built from this file that did not fail during init, in file order.
    std::vector<WorldObject*> fileSpouts;
    for (const LevelElement& element : contents.elements)
    {
        if (element.kind == LevelElement::LE_Object)
        {
            WorldObject* object = _buildObject(contents.objects[element.index], names);
            if (object != nullptr && object->mKind == OK_Spout)
                fileSpouts.push_back(object);
        }
        else if (element.kind == LevelElement::LE_Region)
        {
            const LevelRegionRecord& r = contents.regions[element.index];
            mRegions.push_back({r.topLeft, r.bottomRight, r.properties});
        }
        else
        {
            _applyLevelProperties(contents.propertyLists[element.index]);
        }
    }
    for (WorldObject* spout : fileSpouts)
    {
        const Orvel::Property* goal = spout->mProperties.getValueForKey("Goal");
        const Orvel::Property* preset = spout->mProperties.getValueForKey("GoalPreset");
        // The last spout with a nonzero Goal decides the preset; if it names none, the preset
        // becomes empty.
        if (goal != nullptr && goal->asInt() != 0)
            mGoalPreset = preset ? preset->asString() : std::string();
    }
    if (mEditorMode && !mPortals.empty() && !mIsBonusLevel)
        _purgeUnusedTextures();
    // Regions act on particles that are already in the simulation, so the fluids must have been
    // filled before this call.
    _applyRegions();
    _finishLivingObjects();
    // A level without portals always plays by the "Bonus" preset, whatever the spouts asked for.
    // An object that fails after this point is reported through objectDestroyed.
    mGameState->init(mPortals.empty() ? std::string("Bonus") : mGoalPreset, mPortals, mStarSeeds);
}

// Receives the end of every load started here, for level objects, portal doors and tracks alike. A
// result of 1 is success; anything else takes the object out of the level.
void World::interactiveObjectLoaded(void* data)
{
    const auto* loaded = static_cast<const ObjectLoadedData*>(data);
    WorldObject* object = loaded->object;
    Orvel::Logger::printf("KQV", Orvel::Logger::LS_DEBUG, "got object: %s\n", object->mDefinitionPath.c_str());
    if (loaded->result == 1)
    {
        const Orvel::Property* clear = object->mProperties.getValueForKey("ClearMaterialGrid");
        const std::string& definition = object->mDefinitionPath;
        // Both casts give null for another class and for a record without an interactive object,
        // so the tests below need no separate check.
        auto* spout = dynamic_cast<Spout*>(object->mObject.get());
        auto* flipSwitch = dynamic_cast<Switch*>(object->mObject.get());
        // The first matching branch wins. A star is therefore cut as a star even with
        // ClearMaterialGrid set, and a spout with a drain definition never reaches the fluid flags
        // of the last branch.
        if (object->mKind == OK_Star)
        {
            // Both ends of the capsule are the same point, which makes it a disc around the star;
            // only dirt is removed.
            _clearMaterialInCapsule(mMaterialGrid.get(), object->mPosition, object->mPosition,
                                    WorldDefs::STARSEED_CUT_RADIUS, {WorldDefs::MT_Dirt}, false, false);
        }
        else if (spout != nullptr
                 && (definition.find("basic_drain") != std::string::npos
                     || definition.find("broken_pipe.hs") != std::string::npos
                     || definition.find("broken_pipe_grizzet.hs") != std::string::npos))
        {
            // A drain opens the dirt in front of its mouth, unless its level asks otherwise.
            if (spout->mCutHole)
                _cutHoleInFrontOf(*spout, 2.0f, static_cast<float>(DadezConstants::DRAIN_CUT_RADIUS));
        }
        else if (object->mKind == OK_Switch && flipSwitch != nullptr && flipSwitch->mSwitchType == Switch::ST_Flip)
        {
            _cutHoleInFrontOf(*flipSwitch, 5.0f, static_cast<float>(DadezConstants::SWITCH_CUT_RADIUS));
        }
        else if (object->mKind != OK_Spout && object->mKind != OK_Switch && object->mKind != OK_WindGenerator
                 && clear != nullptr && clear->asBool())
        {
            // Overwriting is on, so cells under the object take the fill whatever material they
            // held.
            _fillMaterialGridUsingObjectShape(mMaterialGrid.get(), object, WorldDefs::MT_ObjectFill, true);
        }
        else if (object->mKind == OK_Portal)
        {
            _takePortalDoors(*object);
        }
        else if (object->mKind == OK_Spout)
        {
            const int touch = object->mTouchSpoutFluid;
            const int infinite = object->mInfiniteSpoutFluid;
            // An endless fluid counts only when the spout has no touch fluid, marked by -1: with
            // touch 2 and infinite 1, only the touch flag for 2 is set. The range tests protect
            // the array subscripts, and a blocked mouth sets neither flag.
            if (touch == -1 && infinite >= 0 && infinite < WorldDefs::FT_Count && !object->mMouthBlocked)
                mInfiniteSpoutFluids[infinite] = 1;
            if (touch >= 0 && touch < WorldDefs::FT_Count && !object->mMouthBlocked)
                mTouchSpoutFluids[touch] = 1;
        }
    }
    else
    {
        // The object is left out and the rest of the level loads (the definition loader has logged
        // the error naming the file).
        const std::string reason = "object \"" + object->mName + "\": definition \"" + object->mDefinitionPath
            + "\" missing or malformed";
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_WARN, "level %s: %s, left out of the level\n",
                              mImagePath.c_str(), reason.c_str());
        mSkippedObjects.push_back(reason);
        // The borrowed pointers go first, while the object is still alive, so that no list keeps
        // one to an object that has left the level.
        for (auto* list : {&mSpouts, &mSwitches, &mPortals, &mStarSeeds})
            list->erase(std::remove(list->begin(), list->end(), object), list->end());
        mGameState->objectDestroyed(object);
        const auto found = std::find_if(mObjects.begin(), mObjects.end(),
                                        [&](const std::unique_ptr<WorldObject>& o) { return o.get() == object; });
        if (found != mObjects.end())
        {
            // Ownership moves to mFailedObjects instead of ending here, because this callback may
            // have been called from the object's own init, which still has to return into a living
            // object.
            mFailedObjects.push_back(std::move(*found));
            mObjects.erase(found);
        }
    }
    // Lowered on success and failure alike, and only after a portal has started its doors: the
    // portal still counts as pending while they load, so their callbacks cannot bring the count to
    // zero early.
    --mPendingLoads;
    // Objects that run along a motor path get a track laid under them; a track takes that path.
    if (loaded->result == 1 && mObjectWorld)
    {
        mObjectWorld->followReferencePath(*object);
        if (std::unique_ptr<WorldObject> track = mObjectWorld->makeTrackFor(*object))
        {
            // Taken before the move, which leaves track empty. The object itself keeps its address
            // when mObjects grows, since the list holds owning pointers.
            WorldObject* laid = track.get();
            mObjects.push_back(std::move(track));
            ++mPendingLoads;
            laid->init(LevelObjectWorld::trackDefinition(*object), LevelObjectWorld::trackProperties(*object),
                       Orvel::CreateMemberCallbackPtr(this, &World::interactiveObjectLoaded));
        }
    }
    // Comes last, after a new track has raised the count again.
    _levelDoneLoadingCheck();
}

void World::_cutHoleInFrontOf(const InteractiveObject& object, float reach, float radius)
{
    // A disc `reach` scaled units along the object's up direction, where the player meets it.
    const Orvel::Vector2 position = object.getWorldPosition2D();
    // A quarter turn in radians turns the object's angle into its up direction: angle 0 gives the
    // direction (0, 1).
    const float angle = object.getWorldAngleZ() + 1.5707964f;
    const Orvel::Vector2 scale = object.getWorldScale2D();
    // The length of the whole scale vector, not one component: a scale of (1, 1) gives about 1.41,
    // so a reach of 2 puts the centre about 2.83 away. The radius is not scaled.
    const float length = std::sqrt(scale.x * scale.x + scale.y * scale.y);
    const Orvel::Vector2 centre = position + Orvel::Vector2(std::cos(angle), std::sin(angle)) * (reach * length);
    _clearMaterialInCapsule(mMaterialGrid.get(), centre, centre, radius, {WorldDefs::MT_Dirt}, false, false);
}

// Takes over the doors a portal has made and wraps each in a level record with a load of its own.
// The records share the portal's position and come back through interactiveObjectLoaded like other
// objects.
void World::_takePortalDoors(WorldObject& portalRecord)
{
    auto* portal = dynamic_cast<Portal*>(portalRecord.mObject.get());
    if (portal == nullptr)
        return;
    std::vector<std::unique_ptr<Door>> doors = portal->takeNewDoors();
    const Orvel::Vector2 cellSize(mGrid->mAbsCellWidth, mGrid->mAbsCellHeight);
    // Each door loads its definition (its shape and its sprite, so that it is drawn) and gets a
    // number no other door of the level has: converters link to doors by these names.
    const std::string definition = mGoalPreset == "Vexler" ? "/Dadez/Objects/door_vexler.hs" : "/Dadez/Objects/door.hs";
    // Counts down without letting the unsigned index pass zero. The names still follow the index:
    // with 2 doors numbered so far and 3 new ones, PORTAL_DOOR_4 is loaded first, then 3, then 2.
    for (size_t i = doors.size(); i-- > 0;)
    {
        auto record = std::make_unique<WorldObject>(OK_Door, portalRecord.mPosition, 0.0f, cellSize);
        record->mName = "PORTAL_DOOR_" + std::to_string(mPortalDoorCount + static_cast<int>(i));
        record->mWorld = this;
        // Must come before the move on the next line, which empties doors[i].
        doors[i]->setWorld(mObjectWorld.get());
        record->mObject = std::move(doors[i]);
        WorldObject* door = record.get();
        mObjects.push_back(std::move(record));
        ++mPendingLoads;
        door->init(definition, Orvel::PropertyList(),
                   Orvel::CreateMemberCallbackPtr(this, &World::interactiveObjectLoaded));
    }
    // Moving the doors out leaves empty pointers in the vector, so its size is still the number of
    // doors taken.
    mPortalDoorCount += static_cast<int>(doors.size());
}

void World::_purgeUnusedTextures()
{
    // The editor opens level after level: textures nothing holds any more are let go before the
    // next level's art comes, and memory warnings are then left alone while it edits. GL names are
    // deleted on the main thread only: a level loading elsewhere leaves the purge to its first frame.
    if (!Orvel::ManagerThread::isMainThread())
    {
        // Only leaves a note; nothing is released on this path.
        mTexturePurgePending = true;
        return;
    }
    mTexturePurgePending = false;
    Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
    // The purge is itself issued as a memory warning, so warnings are let through just for this
    // call.
    textures->ignoreMemoryWarning = false;
    textures->memoryWarning(true);
    textures->ignoreMemoryWarning = true;
}

WorldObject* World::_findObject(const std::string& name) const
{
    // Two objects of one name: links and parents resolve to the later one.
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
    {
        if ((*it)->mName == name)
            return it->get();
    }
    return nullptr;
}

// Resolves the collected names and connects each pair by its kind. An unknown name or an object of
// the wrong class leaves the pair unconnected and logged, and the remaining links go on.
void World::_linkObjects()
{
    for (const PendingLink& pending : mPendingLinks)
    {
        WorldObject* from = _findObject(pending.link.from);
        WorldObject* to = _findObject(pending.link.to);
        // A missing record and a record without an interactive object both end as null, which the
        // casts below pass on as null.
        InteractiveObject* a = from ? from->mObject.get() : nullptr;
        InteractiveObject* b = to ? to->mObject.get() : nullptr;
        bool linked = false;
        if (pending.kind == 0)
        {
            auto* spout = dynamic_cast<Spout*>(a);
            auto* target = dynamic_cast<Spout*>(b);
            if (spout && target)
                spout->addConnectedSpout(target, pending.link.probability);
            linked = spout && target;
        }
        else if (pending.kind == 1)
        {
            auto* spout = dynamic_cast<Spout*>(a);
            auto* converter = dynamic_cast<Generator*>(b);
            // Fluids the level allows were given to the converters themselves: the spout then
            // does not hand its own fluids on.
            if (spout && converter)
                spout->addGenerator(converter, !mConvertersGotAllowedFluids);
            linked = spout && converter;
        }
        else if (pending.kind == 3)
        {
            auto* driver = dynamic_cast<Switch*>(a);
            // The second end is not cast: a switch may drive an interactive object of any class.
            if (driver && b)
                driver->connectObject(b);
            linked = driver && b;
        }
        else
        {
            // Takes kind 2. The link runs from converter to door, but it is the door that records
            // the converter.
            auto* converter = dynamic_cast<Generator*>(a);
            auto* door = dynamic_cast<Door*>(b);
            if (converter && door)
                door->addGenerator(converter);
            linked = converter && door;
        }
        if (!linked)
        {
            Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR, "object link %s -> %s: no such pair of objects\n",
                                  pending.link.from.c_str(), pending.link.to.c_str());
        }
    }
    // Failed links are dropped as well, so they are not tried again, and a second call cannot
    // connect the same pair twice.
    mPendingLinks.clear();
}

void World::_setupObjectParents()
{
    for (const auto& child : mObjects)
    {
        const std::string parentName = child->getParentName();
        if (parentName.empty())
            continue;
        auto found = std::find_if(mObjects.begin(), mObjects.end(),
                                  [&](const std::unique_ptr<WorldObject>& o) { return o->mName == parentName; });
        // A parent name that matches no object leaves the child without a parent, with no message.
        if (found == mObjects.end())
            continue;
        WorldObject* parent = found->get();
        // A parent that is the object itself, or one of its own descendants, would make the scene
        // graph recurse for ever.
        bool cycle = false;
        // Walks up from the proposed parent. If A already hangs under B and B now names A, the
        // walk goes from A to B, meets the child and refuses. Refusing every cycle also keeps
        // these chains finite.
        for (WorldObject* up = parent; up != nullptr; up = up->mParent)
            cycle = cycle || up == child.get();
        if (cycle)
        {
            Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR,
                                  "object %s: parent \"%s\" would form a cycle; left without parent\n",
                                  child->mName.c_str(), parentName.c_str());
            continue;
        }
        // Two hierarchies are joined: the records always, the interactive objects only when both
        // sides have one.
        parent->attachChild(child.get());
        if (child->mObject && parent->mObject)
            child->mObject->attachToParentObject(parent->mObject.get());
    }
}

// Writes a material into the cells an object covers: its bounding box limits the search, and its
// own shape then decides cell by cell. Positions come from mGrid while materials go into the grid
// passed in, so both must share one cell layout.
void World::_fillMaterialGridUsingObjectShape(IndexGrid<MaterialInfo>* grid, WorldObject* object, uint8_t material,
                                              bool overwrite)
{
    const GridCell a = mGrid->getCellForPos(object->mBoundingBox.mMin);
    const GridCell b = mGrid->getCellForPos(object->mBoundingBox.mMax);
    // The box corners may convert to rows and columns in either order, so the smaller and larger
    // are picked here: corners in rows 8 and 12 visit 12 down to 8.
    for (int row = std::max(a.row, b.row); row >= std::min(a.row, b.row); --row)
    {
        for (int column = std::min(a.column, b.column); column <= std::max(a.column, b.column); ++column)
        {
            MaterialInfo& info = grid->at(column, row);
            if (info.material != WorldDefs::MT_Empty && !overwrite)
                continue;
            // Tests the cell's centre only: a cell that the shape merely clips at its edge keeps
            // its material.
            if (!object->contains(mGrid->getCellPos(GridCell(column, row))))
                continue;
            info.material = material;
            // The dots are kept by cell apart from the material, so they are removed here or they
            // would stay on a cell that now holds something else.
            mAlgaeDots.erase(GridCell(column, row));
            mCoalDots.erase(GridCell(column, row));
        }
    }
}

} // namespace Dadez
