// The level editor: construction, opening a level (the four load stages), the records kept per
// object, and new objects from definition files.
#include "Screens/Editor/Screen_Editor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Textures/TextureManager.h"
#include "Hints/VisualHint.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Math/ScreenCoord.h"
#include "Objects/InteractiveObject.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Pipe.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Editor/EditorFiles.h"
#include "Screens/Editor/Screen_EditorObjectEditor.h"
#include "Screens/Editor/Screen_EditorObjectSelect.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetHelper.h"
#include "Widgets/WidgetManager.h"
#include "World/LevelFile.h"
#include "World/World.h"
#include "World/WorldObject.h"

namespace Dadez
{

namespace
{

constexpr const char* kTag = "KQE";
constexpr float kEditorCellSize = 0.8f;
constexpr int kMinimumGridWidth = 90;

struct KindRow
{
    const char* type;
    int kind;
    const char* nameBase;
};

// "Type" words of definition files, the kind each makes and the base of its new objects' names.
constexpr KindRow kKinds[] = {
    {"collectible", OK_Collectible, "Collectible"},
    {"door", OK_Door, "Door"},
    {"generator", OK_Generator, "Generator"},
    {"portal", OK_Portal, "Portal"},
    {"spout", OK_Spout, "Spout"},
    {"star", OK_Star, "Seedling"},
    {"switch", OK_Switch, "Switch"},
    {"pipe", OK_Pipe, "Pipe"},
    {"windgenerator", OK_WindGenerator, "WindGenerator"},
    {"winddecayzone", OK_WindDecayZone, "WindDecayZone"},
    {"toadstool", OK_Toadstool, "Toadstool"},
    {"plant", OK_Plant, "Plant"},
};

// Lowercases the definition's "Type" and looks it up in kKinds, so "Door" and "door" give the same
// row. A missing or unlisted word falls back to the plain "object" row, so callers get a usable
// row in either case. The lambda takes unsigned char because tolower is undefined for negative
// values.
KindRow kindRowOf(const Orvel::PropertyList& defaults)
{
    std::string type;
    if (const Orvel::Property* word = defaults.getValueForKey("Type"))
        type = word->asString();
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const KindRow& row : kKinds)
        if (type == row.type)
            return row;
    return {"object", OK_Base, "Object"};
}

std::string numbered(const std::string& prefix, size_t index)
{
    return prefix + std::to_string(index);
}

} // namespace

Screen_Editor::Screen_Editor()
    : QelmScreen(SCREEN_EDITOR)
    , Orvel::MessageReceiver(Orvel::kMessageCategoryAll)
    , mGroupColors{Orvel::Color::Cyan, Orvel::Color::Magenta, Orvel::Color(188, 69, 238, 255),
                   Orvel::Color(225, 155, 64, 255)}
    , mVisualHint(std::make_unique<VisualHint>())
{
    mWidgetMgr->mMultiTouch = true;
}

Screen_Editor::~Screen_Editor()
{
    // The records hold raw pointers to holders and objects that the world owns, so they are
    // dropped before the world is destroyed.
    mSelection.clear();
    mObjects.clear();
    mWorld.reset();
    // This list is global and loadPropertyList appends to it, so it is emptied here; otherwise the
    // next editor would add its folders behind these.
    GameSettings::currentDropboxFolder.clear();
}

// ---- opening a level -------------------------------------------------------------------------------

void Screen_Editor::loadPropertyList(const Orvel::PropertyList& properties)
{
    // "FolderSize" gives the count and "Folder0", "Folder1" and so on the entries: a size of 2
    // reads "Folder0" and "Folder1". Without the size no folder is read.
    const int folders = properties.keyExists("FolderSize") ? properties["FolderSize"].asInt() : 0;
    for (int i = 0; i < folders; ++i)
    {
        const Orvel::Property* folder = properties.getValueForKey(numbered("Folder", size_t(i)));
        if (folder == nullptr)
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: folder %d of %d missing; folders end there\n",
                                  i, folders);
            // The folders read before the gap stay in both lists.
            break;
        }
        mFolders.push_back(folder->asString());
        GameSettings::currentDropboxFolder.push_back(folder->asString());
    }
    mCameraSize = properties.keyExists("CameraSize") ? properties["CameraSize"].asVector2() : Orvel::Vector2(64, 96);
    // A second copy of the opening size is kept because mCameraSize changes later, for one in
    // enter; loadLevel hands both to the hints.
    mInitialCameraSize = mCameraSize;
    mCameraPos = properties.keyExists("CameraPos") ? properties["CameraPos"].asVector2() : Orvel::Vector2(0, 0);
    mMetaFile = properties.keyExists("MetaFile") ? properties["MetaFile"].asString() : std::string();
    // The level is read through the file manager, which holds the content folder as a base path:
    // the default names the level inside the content tree.
    mLevelPath = properties.keyExists("Level") ? properties["Level"].asString() : std::string("/Dadez/Levels/test.png");
    // This comes last because loadLevel passes the camera members on to the hints, so they must
    // already hold this level's values.
    loadLevel(mLevelPath, mMetaFile);
}

void Screen_Editor::loadLevel(const std::string& levelPath, const std::string& metaFilePath)
{
    // These flags go down before anything else because the hint stage below calls
    // _tryFinalLoadStep; with mLevelLoaded still true from an earlier level, it could declare the
    // editor ready before the new world is filled.
    mLevelLoaded = false;
    mReady = false;
    // The selection, the records and the groups all refer to objects of the old world, which is
    // destroyed when mWorld is assigned below, so they are emptied first.
    mSelection.clear();
    mObjects.clear();
    mGroups.clear();
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // One cell is taken as 1/120 of the screen height, and the width is the number of such cells
    // across, rounded. A 1024 x 768 screen gives cells of 6.4 and a width of 160; 640 x 960 gives
    // 80, which is raised to the minimum of 90.
    const int width = std::max(kMinimumGridWidth, int(screen.x / (screen.y / 120.0f) + 0.5f));
    mWorld = std::make_unique<World>(kEditorCellSize, width);
    mWorld->mEditorMode = true;
    _giveWorldItsTextures();

    // The flag is lowered before the check so that the test after it can tell whether the callback
    // has run.
    mHintsLoaded = false;
    mVisualHint->reset();
    mVisualHint->setEditMode(true);
    mVisualHint->initHints(&mCameraPos, &mCameraSize, &mInitialCameraSize, levelPath, false);
    mVisualHint->checkHintFileExists(false, Orvel::CreateMemberCallbackPtr(*this, &Screen_Editor::_onHintsLoaded));
    // The file system answers before the check returns; a level with a hint file gets no call
    // when only its existence is asked, so the stage completes here either way.
    if (!mHintsLoaded)
        _onHintsLoaded(nullptr);

    const auto done = Orvel::CreateMemberCallbackPtr(*this, &Screen_Editor::_loadLevelPart2);
    // A path of one character or none counts as having no metafile. Both overloads report to
    // _loadLevelPart2, so the rest of the loading is the same either way.
    if (metaFilePath.size() > 1)
        mWorld->loadLevel(levelPath, metaFilePath, done);
    else
        mWorld->loadLevel(levelPath, done);
}

void Screen_Editor::_giveWorldItsTextures()
{
    auto texture = [](const char* name)
    {
        return Orvel::TextureManager::getManager()->getTexture(std::string("/Dadez/Textures/") + name,
                                                               Orvel::SharedPtr<Orvel::Callback>(),
                                                               Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    };
    // Dirt, rock and ice; ice comes as WebP on this machine, as in play.
    mWorld->mFillTextures
        = {texture("materials_dirt.webp"), texture("materials_stone_beach.webp"), texture("materials_ice.webp")};
    mWorld->mBackgroundTexture = texture("materials_bg_beach_dadez.webp");
    mWorld->mBrightTexture = texture("materials_bg_BRIGHT.webp");
    mWorld->mDirtOutlineTexture = texture("material_outline_dirt.webp");
    mWorld->mRockOutlineTexture = texture("material_outline_rock_beach.webp");
    mWorld->mIceOutlineTexture = texture("material_outline_ice.webp");
    GameSettings::currentLevelBackgroundTexture = mWorld->mBackgroundTexture;
}

// Makes the editor's record for one loaded object. The relations and paths, spread over numbered
// keys in the file, move into fields of the record and their keys are removed, so what stays in
// record.properties is the plain settings. The holder must have an object, since it is
// dereferenced here, and it must outlive the record, which keeps raw pointers to both.
Screen_Editor::ObjectData Screen_Editor::_recordFromLoadedObject(WorldObject& holder)
{
    ObjectData record;
    record.filename = holder.mDefinitionPath;
    record.properties = holder.mProperties;
    record.object = holder.mObject.get();
    record.holder = &holder;
    // Moving and turning in the editor must not be pulled back by a pin or a path motor.
    record.object->mConstraintType = 0;
    if (holder.mName.find("_cloudAttractionField") != std::string::npos)
        record.visible = false;
    Orvel::PropertyList& properties = record.properties;
    // Numbering starts at 0 and the loop ends at the first missing index: with 0, 1 and 3 present,
    // the first two are taken and "ConnectedSpout3" stays a plain property.
    for (size_t i = 0; properties.keyExists(numbered("ConnectedSpout", i)); ++i)
    {
        const std::string key = numbered("ConnectedSpout", i);
        const std::string probabilityKey = numbered("ConnectedSpoutProbability", i);
        const Orvel::Property* probability = properties.getValueForKey(probabilityKey);
        // Without a probability key the connection gets 1. Both values are read before the keys
        // are removed, because probability must not be used once its entry is gone.
        record.spoutConnections.push_back({properties[key].asString(), probability ? probability->asFloat() : 1.0f});
        std::printf("got connection property (%s)\n", key.c_str());
        properties.removeValueForKey(key);
        properties.removeValueForKey(probabilityKey);
    }
    for (size_t i = 0; properties.keyExists(numbered("ConnectedObject", i)); ++i)
    {
        const std::string key = numbered("ConnectedObject", i);
        record.connectedObjects.insert(properties[key].asString());
        std::printf("got switch connetion (%s)\n", key.c_str());
        properties.removeValueForKey(key);
    }
    // The unnumbered spout key and the numbered generator and door keys are dropped without being
    // copied into the record.
    properties.removeValueForKey("ConnectedSpout");
    for (size_t i = 0; properties.keyExists(numbered("ConnectedGenerator", i)); ++i)
        properties.removeValueForKey(numbered("ConnectedGenerator", i));
    for (size_t i = 0; properties.keyExists(numbered("ConnectedDoor", i)); ++i)
        properties.removeValueForKey(numbered("ConnectedDoor", i));
    if (const Orvel::Property* path = properties.getValueForKey("PathPoints"))
    {
        // Paths come in two forms: one "PathPoints" text, or a "PathPos" key per point.
        // usePathPoints remembers which one was found.
        record.pathPoints = EditorFiles::readPathPoints(path->asString());
        record.usePathPoints = true;
        std::printf("got path (%s)\n", "PathPoints");
        properties.removeValueForKey("PathPoints");
    }
    // These points are appended. An object with both forms gets the "PathPoints" ones first, then
    // these, and ends with usePathPoints false.
    for (size_t i = 0; properties.keyExists(numbered("PathPos", i)); ++i)
    {
        const std::string key = numbered("PathPos", i);
        record.pathPoints.push_back(properties[key].asVector2());
        properties.removeValueForKey(key);
        record.usePathPoints = false;
    }
    if (const Orvel::Property* pathDefault = properties.getValueForKey("PathEditorDefault"))
    {
        // Just the value 1 turns the flag on; without the key the record keeps its initial value.
        record.pathEditorDefault = pathDefault->asInt() == 1;
        properties.removeValueForKey("PathEditorDefault");
    }
    return record;
}

// Second stage, called when the world has finished loading or failed to. It makes the records,
// asks for the defaults of their definitions and reads the groups, in that order, because both
// later steps look things up in mObjects. After a failure it goes on with whatever objects the
// world holds, so the stage still completes.
void Screen_Editor::_loadLevelPart2(void* failure)
{
    if (failure != nullptr)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: level %s cannot be opened: %s\n",
                              mLevelPath.c_str(), static_cast<WorldLoadFailure*>(failure)->reason.c_str());
    }
    std::vector<std::string> definitions;
    for (const auto& holder : mWorld->mObjects)
    {
        // A holder without an object gets no record, as _recordFromLoadedObject would dereference
        // the null pointer.
        if (!holder->mObject)
            continue;
        mObjects.push_back(_recordFromLoadedObject(*holder));
        definitions.push_back(holder->mDefinitionPath);
        // Objects are edited unparented: each keeps its place, angle and size on screen.
        if (holder->mObject->getParentObject() != nullptr)
            holder->mObject->detachFromParentObject();
        if (holder->mParent != nullptr)
            holder->detachFromParent();
    }
    // Duplicates are removed so that a definition is requested once however many objects use it:
    // five doors from one file cause one request, and _gotDefaultProperties hands the answer to
    // all five records.
    std::sort(definitions.begin(), definitions.end());
    definitions.erase(std::unique(definitions.begin(), definitions.end()), definitions.end());
    for (const std::string& definition : definitions)
    {
        InteractiveObject::getDefaultProperties(definition,
                                                Orvel::CreateMemberCallbackPtr(*this, &Screen_Editor::_gotDefaultProperties));
    }
    // With 12 records, numbering starts at 13. A loaded object may already use that number in its
    // name, which _getOpenObjectName checks for.
    mNextObjectNumber = int(mObjects.size()) + 1;
    mLevelLoaded = true;
    mEditorDataLoaded = false;
    bool answered = false;
    // Wraps the callback to note whether readFile has called it. The reader lives on the stack, so
    // the answer has to come before readFile returns; with no answer by then, the stage is
    // completed below with null, as for a level without groups.
    struct Reader
    {
        Screen_Editor* editor;
        bool* answered;
        void onRead(void* data)
        {
            *answered = true;
            editor->_loadedEditorData(data);
        }
    } reader{this, &answered};
    // For "/Dadez/Levels/test.png" this is "/Dadez/Levels/test.editordata". It is a different file
    // from mMetaFile, which is handed to the world when the level loads.
    const std::string metafile = Orvel::StringHelper::changeExtension(mLevelPath, ".editordata");
    Orvel::FileManager::getInstancePtr()->readFile(metafile, Orvel::CreateMemberCallbackPtr(reader, &Reader::onRead),
                                                   Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
    if (!answered)
        _loadedEditorData(nullptr);
    _tryFinalLoadStep();
}

void Screen_Editor::_gotDefaultProperties(void* data)
{
    const auto* answer = static_cast<const DefaultPropertiesParameters*>(data);
    std::printf(" got default props for %s\n", answer->fileName.c_str());
    for (ObjectData& record : mObjects)
    {
        // Records are matched by the exact text of the definition path, so record.filename has to
        // stay in the form in which it was requested.
        if (record.filename == answer->fileName)
            record.defaultProperties = answer->properties;
    }
}

// Third stage: turns the metafile's names into groups of object pointers. Null data, a failed read
// or an unusable document leaves mGroups empty but still marks the stage as done, so a level
// without groups can open. The records must exist by now, because _getObject searches them.
void Screen_Editor::_loadedEditorData(void* data)
{
    mEditorDataLoaded = true;
    auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(data);
    if (read != nullptr && read->result == Orvel::ResultCode_Success && read->buffer != nullptr)
    {
        const std::optional<EditorFiles::Groups> groups = EditorFiles::readMetafile(read->buffer, read->length);
        if (groups)
        {
            for (const std::vector<std::string>& names : *groups)
            {
                std::set<InteractiveObject*> group;
                // A name without a matching record is passed over. The group is added even if it
                // ends up empty, so the later groups keep their positions.
                for (const std::string& name : names)
                    if (InteractiveObject* member = _getObject(name))
                        group.insert(member);
                mGroups.push_back(group);
            }
        }
        else
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                                  "editor: metafile of %s is not a \"LevelData\" document; no groups read\n",
                                  mLevelPath.c_str());
        }
    }
    if (read != nullptr)
    {
        // The buffer is released here whatever the result of the read was, and the pointer is
        // nulled so that the sender's struct does not keep a dangling one.
        delete[] read->buffer;
        read->buffer = nullptr;
    }
    if (mLevelLoaded)
        _tryFinalLoadStep();
}

void Screen_Editor::_onHintsLoaded(void*)
{
    // The argument is ignored because loadLevel passes null when it calls this itself; finishing
    // the stage is all that matters here.
    mHintsLoaded = true;
    _tryFinalLoadStep();
}

void Screen_Editor::enter()
{
    // The camera goes back to the origin, so a "CameraPos" set by loadPropertyList before this
    // call does not last.
    mCameraPos = Orvel::Vector2(0.0f, 0.0f);
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    // The height is kept and the width follows the screen's shape: on a 1024 x 768 screen a height
    // of 96 gives a width of 128.
    mCameraSize.x = screen.x / screen.y * mCameraSize.y;
    auto* textures = Orvel::TextureManager::getManager();
    mBackgroundTexture = textures->getTexture("/Dadez/Textures/bg.png", Orvel::SharedPtr<Orvel::Callback>(),
                                              Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    mLineTexture = textures->getTexture("/Dadez/Textures/editor_line.webp", Orvel::SharedPtr<Orvel::Callback>(),
                                        Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    _buildUI();
}

void Screen_Editor::exit() { }

void Screen_Editor::_buildUI()
{
    Orvel::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                        Orvel::CreateMemberCallbackPtr(*this, &Screen_Editor::_finishedLoadingWidgets));
}

void Screen_Editor::_finishedLoadingWidgets(void* data)
{
    // Null data counts as 0, and just a result of 1 lets the widgets be set up. mWidgetsLoaded is
    // raised below in either case, so a layout that fails does not hold up the loading.
    const int result = data != nullptr ? *static_cast<int32_t*>(data) : 0;
    if (result == 1)
    {
        Orvel::Widget* first = mWidgetMgr->getWidget(W_AddObject);
        Orvel::Widget* second = mWidgetMgr->getWidget(W_Link);
        if (first != nullptr && second != nullptr)
        {
            // The slide distance is the height between a button of one toolbar row and one of
            // another, so it follows the layout file. With W_AddObject at y 50 and W_Link at y 20,
            // a page slides by 30 and the band lies at 50.
            mPageSlideDistance = first->getWorldPosition2D().y - second->getWorldPosition2D().y;
            mToolbarBandY = first->getWorldPosition2D().y;
        }
        _showToolbarRowsInBand();
        for (int id : {int(W_Remove), int(W_BringToFront), int(W_SendToBack), int(W_Ghost)})
            _enableWidget(id, false);
        for (int id : {int(W_Link), int(W_Duplicate), int(W_Group), int(W_Track), int(W_EditObject)})
            _enableWidget(id, false);
        if (Orvel::Widget* previous = mWidgetMgr->getWidget(W_PreviousPage))
            previous->setVisible(mPage > 0);
        // The button stays hidden until _tryFinalLoadStep can ask whether the level has a hint
        // file.
        if (Orvel::Widget* hints = mWidgetMgr->getWidget(W_VisualHints))
            hints->setVisible(false);
    }
    mWidgetsLoaded = true;
    _tryFinalLoadStep();
}

// Widgets, level, hints and editor data may finish in varying order, so each stage raises its flag
// and calls this, and the last one gets past the test. It can get past more than once, because
// _loadedEditorData and _loadLevelPart2 both call it, so what follows must bear repeating.
void Screen_Editor::_tryFinalLoadStep()
{
    if (!(mWidgetsLoaded && mLevelLoaded && mHintsLoaded && mEditorDataLoaded))
        return;
    mReady = true;
    if (Orvel::Widget* hints = mWidgetMgr->getWidget(W_VisualHints))
        hints->setVisible(mVisualHint->hintFileExists());
    _updateObjectLabel();
}

// ---- records --------------------------------------------------------------------------------------

InteractiveObject* Screen_Editor::_getObject(const std::string& name) const
{
    // Searches the records in order and returns the first match, so a second object with the same
    // name cannot be reached by name. The name lives in the holder, which is why records without
    // one are skipped.
    for (const ObjectData& record : mObjects)
        if (record.holder != nullptr && record.holder->mName == name)
            return record.object;
    return nullptr;
}

InteractiveObject* Screen_Editor::getObjectByName(const std::string& name) const
{
    return _getObject(name);
}

// The iterator points into the vector mObjects, so adding or removing a record can invalidate it.
// The pointer that _recordOf returns has the same limit: look it up again after such a change.
std::vector<Screen_Editor::ObjectData>::iterator Screen_Editor::_recordIterator(const InteractiveObject* object)
{
    return std::find_if(mObjects.begin(), mObjects.end(),
                        [object](const ObjectData& record) { return record.object == object; });
}

Screen_Editor::ObjectData* Screen_Editor::_recordOf(const InteractiveObject* object)
{
    auto found = _recordIterator(object);
    return found == mObjects.end() ? nullptr : &*found;
}

const Screen_Editor::ObjectData* Screen_Editor::recordOf(const InteractiveObject* object) const
{
    auto found = std::find_if(mObjects.begin(), mObjects.end(),
                              [object](const ObjectData& record) { return record.object == object; });
    return found == mObjects.end() ? nullptr : &*found;
}

// Changes to the returned copy do not reach mObjects. An object without a record gives a default
// record, so the caller has to check its pointers before using them.
Screen_Editor::ObjectData Screen_Editor::_getObjectDataCopy(InteractiveObject* object) const
{
    const ObjectData* record = recordOf(object);
    return record != nullptr ? *record : ObjectData();
}

std::string Screen_Editor::nameOf(const InteractiveObject* object) const
{
    const ObjectData* record = recordOf(object);
    return record != nullptr && record->holder != nullptr ? record->holder->mName : std::string();
}

WorldObject* Screen_Editor::_holderOf(const InteractiveObject* object) const
{
    const ObjectData* record = recordOf(object);
    return record != nullptr ? record->holder : nullptr;
}

Orvel::Vector2 Screen_Editor::_positionOf(const InteractiveObject* object)
{
    return object->getWorldPosition2D();
}

float Screen_Editor::_angleOf(const InteractiveObject* object)
{
    return object->getWorldAngleZ();
}

void Screen_Editor::_placeObject(InteractiveObject* object, const Orvel::Vector2& position)
{
    // A local position is set although _positionOf reads the world position. The two agree because
    // _loadLevelPart2 detaches objects from their parents; with a parent the object would land
    // elsewhere.
    object->setLocalPosition2D(position);
    object->updateShapes();
    // The holder keeps its own copy of the place, which has to follow the object or the two would
    // disagree.
    if (WorldObject* holder = _holderOf(object))
        holder->mPosition = position;
}

void Screen_Editor::_turnObject(InteractiveObject* object, float angle)
{
    // As in _placeObject, the local angle stands for the world angle because the object has no
    // parent, and the holder's copy is kept equal.
    object->setLocalAngleZ(angle);
    object->updateShapes();
    if (WorldObject* holder = _holderOf(object))
        holder->mAngle = angle;
}

// ---- new objects ----------------------------------------------------------------------------------

void Screen_Editor::addObject(std::string filename)
{
    // The grid is required as well as the world, since _makeNewObject reads the cell size from it
    // without checking.
    if (!mWorld || !mWorld->getGrid())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: no level to add %s to\n", filename.c_str());
        return;
    }
    // The flag is lowered before the request and raised by _gotDefaultPropertiesNewObject. If it
    // is still down when getDefaultProperties returns, the definition is taken as unreadable, so
    // this relies on the answer arriving within the call.
    mNewObjectAnswered = false;
    InteractiveObject::getDefaultProperties(
        filename, Orvel::CreateMemberCallbackPtr(*this, &Screen_Editor::_gotDefaultPropertiesNewObject));
    if (!mNewObjectAnswered)
    {
        // The definition cannot be read or is not an object definition: nothing is made, and a
        // running batch goes on without it rather than holding the level's gestures for ever.
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "editor: object definition %s cannot be read; no object made\n", filename.c_str());
        if (mBatchMode != BM_None)
            _skipBatchEntry(filename);
    }
}

void Screen_Editor::_gotDefaultPropertiesNewObject(void* data)
{
    // Raised before the object is made, so that a failure inside _makeNewObject is not reported
    // and skipped a second time by addObject.
    mNewObjectAnswered = true;
    const auto* answer = static_cast<const DefaultPropertiesParameters*>(data);
    std::printf(" got default props for NEW OBJECT %s\n", answer->fileName.c_str());
    _makeNewObject(answer->fileName, answer->properties);
}

// Tries the running number until a name is free. With the counter at 13 and "Door13" taken, it
// returns "Door14" and leaves the counter at 15. The counter is shared by all name bases and does
// not go back, so a pipe made next becomes "Pipe15" if that is free.
std::string Screen_Editor::_getOpenObjectName(const std::string& base)
{
    for (;;)
    {
        const std::string name = base + std::to_string(mNextObjectNumber);
        mNextObjectNumber += 1;
        if (_getObject(name) == nullptr)
            return name;
    }
}

// Builds the holder and its object at the camera position, then hands the holder to the world and
// a record to mObjects. Nothing is registered until the definition has loaded, so a failure leaves
// no trace but a used-up number. The steps after that concern selection, defaults, a running batch
// and, for pipes, the move to the path editor.
void Screen_Editor::_makeNewObject(const std::string& filename, const Orvel::PropertyList& defaults)
{
    const KindRow row = kindRowOf(defaults);
    const Grid* grid = mWorld->getGrid();
    const Orvel::Vector2 cellSize(grid->mAbsCellWidth, grid->mAbsCellHeight);
    auto holder = std::make_unique<WorldObject>(row.kind, mCameraPos, 0.0f, cellSize);
    holder->mName = _getOpenObjectName(row.nameBase).substr(0, LevelObjectRecord::MAX_NAME_LENGTH);
    holder->mWorld = mWorld.get();
    // The factory may return null for a listed type; the plain "object" is then tried, while the
    // holder keeps row.kind and the name base.
    holder->mObject = createInteractiveObject(row.type, mCameraPos, 0.0f, Orvel::Vector2(1.0f, 1.0f));
    if (!holder->mObject)
        holder->mObject = createInteractiveObject("object", mCameraPos, 0.0f, Orvel::Vector2(1.0f, 1.0f));
    holder->mObject->setWorld(mWorld->mObjectWorld.get());
    holder->init(filename, Orvel::PropertyList(), Orvel::SharedPtr<Orvel::Callback>());
    // mLoaded is read straight after init, which got no callback, so the load has to be finished
    // by then. On return the holder is still owned here and is destroyed along with its object.
    if (!holder->mLoaded)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: object definition %s does not load; no object made\n",
                              filename.c_str());
        if (mBatchMode != BM_None)
            _skipBatchEntry(filename);
        return;
    }
    ObjectData record;
    // The property names the file under the objects folder, whatever path it came from:
    // "/a/b/door.hs" becomes "/Dadez/Objects/door.hs". record.filename keeps the full path, as
    // defaults are matched on it.
    record.properties.setValueForKey("Filename", "/Dadez/Objects/" + Orvel::StringHelper::removePath(filename));
    record.filename = filename;
    record.object = holder->mObject.get();
    record.holder = holder.get();
    record.object->mConstraintType = 0;
    InteractiveObject* created = record.object;
    // Moving the unique_ptr does not move the holder itself, so record.holder, record.object and
    // created stay valid. The local holder is null from here on and must not be used.
    mWorld->mObjects.push_back(std::move(holder));
    mObjects.push_back(record);
    // Outside a batch the new object is selected at once; during one, the selection is left alone
    // here.
    if (mBatchMode == BM_None)
    {
        selectObject(nullptr, true);
        selectObject(created, true);
    }
    // The fresh defaults go to all records of this definition, not just the new one. Keys a record
    // already has keep their value, so edits survive; the new record has just "Filename" and
    // therefore receives every other key.
    for (ObjectData& existing : mObjects)
    {
        if (existing.filename != filename)
            continue;
        existing.defaultProperties = defaults;
        for (const auto& entry : defaults)
            if (!existing.properties.keyExists(entry.first))
                existing.properties.setValueForKey(entry.first, entry.second);
    }
    // Called once the record has its defaults, so that the batch goes on with a complete object.
    _continueBatch(created);
    mHideWhenCovered = true;

    auto* palette
        = dynamic_cast<Screen_EditorObjectSelect*>(Orvel::ScreenManager::getScreenWithName(SCREEN_EDITOR_OBJECT_SELECT));
    // The cast gives null when there is no palette screen, and a new pipe then ends here like any
    // other object.
    if (row.kind != OK_Pipe || palette == nullptr)
        return;
    // A new pipe goes straight on to laying its path.
    palette->setCloseAfterChoice(false);
    // Takes back the value set just above, because the object editor is about to cover this screen
    // while the path is laid.
    mHideWhenCovered = false;
    const Orvel::Vector2 p = _positionOf(created);
    Orvel::PropertyList properties;
    properties.setValueForKey("ObjectName", nameOf(created));
    properties.setValueForKey("CamPos", mCameraPos);
    properties.setValueForKey("CamSize", mCameraSize);
    properties.setValueForKey("PathMode", 1);
    properties.setValueForKey("DrawObject", 0);
    if (_isCurvedPipe(created))
    {
        properties.setValueForKey("PathIsCurve", 1);
        // These four points make a bend that leaves to the right and ends upward in y. For a pipe
        // at (10, 20) they are (10, 20), (13, 20), (15, 23) and (15, 25).
        properties.setValueForKey("PathPoint0", p);
        properties.setValueForKey("PathPoint1", p + Orvel::Vector2(3.0f, 0.0f));
        properties.setValueForKey("PathPoint2", p + Orvel::Vector2(5.0f, 3.0f));
        properties.setValueForKey("PathPoint3", p + Orvel::Vector2(5.0f, 5.0f));
    }
    else
    {
        // A straight pipe starts 3 units long and centred on the object: at (10, 20) it runs from
        // (8.5, 20) to (11.5, 20).
        properties.setValueForKey("PathPoint0", p - Orvel::Vector2(1.5f, 0.0f));
        properties.setValueForKey("PathPoint1", p + Orvel::Vector2(1.5f, 0.0f));
    }
    // The pop comes before the push, so that the object editor replaces the top screen instead of
    // being the one removed.
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_EDITOR, properties);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_Editor::overridePointListForObject(InteractiveObject* object, const std::vector<Orvel::Vector2>& points)
{
    // The record is looked up first, so an object the editor does not hold is turned away before
    // it is dereferenced below.
    ObjectData* record = _recordOf(object);
    if (record == nullptr)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: a path ended for an object the editor does not hold\n");
        return;
    }
    record->pathPoints = points;
    // Pipes keep their path in the "PathPoints" form and other objects in the "PathPos" form, the
    // same distinction that _recordFromLoadedObject makes when reading.
    record->usePathPoints = false;
    if (object->getInteractiveType() == IT_Pipe)
    {
        record->usePathPoints = true;
        if (auto* pipe = dynamic_cast<Pipe*>(object))
        {
            // Storing the points does not change the pipe, so its collision shape and its visuals
            // are both updated from the same list.
            pipe->updateCollisionByPath(points);
            pipe->updateVisualsByPath(points);
        }
    }
}

bool Screen_Editor::_isCurvedPipe(const InteractiveObject* object)
{
    // A null object or one that is not a pipe gives a null cast and so false, which means callers
    // need not check the type first.
    const auto* pipe = dynamic_cast<const Pipe*>(object);
    return pipe != nullptr && pipe->mPipeType == Pipe::PT_Smooth;
}

} // namespace Dadez
