// The level editor's toolbar commands: links, groups, ghosts, snapping, duplicates and tracks (the
// batches of new objects), removing, draw order, editing an object or its path, saving, reloading,
// a new random seed and the object palette.
#include "Screens/Editor/Screen_Editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Flow/ScreenTypes.h"
#include "Graphics/Textures/TextureManager.h"
#include "Objects/Door.h"
#include "Objects/Generator.h"
#include "Objects/InteractiveObject.h"
#include "Objects/Spout.h"
#include "Objects/Switch.h"
#include "Objects/WindGenerator.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Editor/EditorFiles.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_PushButton.h"
#include "World/LevelFile.h"
#include "World/World.h"
#include "World/WorldObject.h"

namespace Dadez
{

namespace
{

constexpr const char* kTag = "KQE";
constexpr float kPi = 3.14159265f;
// A copy lands this far from its source: an object at (10, 5) gets its duplicate at (14, 1), so
// the two do not lie exactly on top of each other.
const Orvel::Vector2 kPasteOffset(4.0f, -4.0f);

// The side of a spout link that holds the connection list. Objects that are not spouts, and null,
// give false because the dynamic_cast yields null.
bool isSourceSpout(const InteractiveObject* object)
{
    const auto* spout = dynamic_cast<const Spout*>(object);
    return spout != nullptr
        && (spout->getSpoutType() == Spout::ST_Drain || spout->getSpoutType() == Spout::ST_ConnectedDrain);
}

// Each spout type other than the two drain types counts as a target, so a spout is either source
// or target but never both. A newly added spout type becomes a target unless isSourceSpout is
// extended.
bool isTargetSpout(const InteractiveObject* object)
{
    const auto* spout = dynamic_cast<const Spout*>(object);
    return spout != nullptr && !isSourceSpout(object);
}

// Fans and vacuums share the class WindGenerator and differ only by isVacuum(), so a plain
// dynamic_cast cannot tell them apart. This and asFan split them; a given generator passes exactly
// one of the two.
WindGenerator* asVacuum(InteractiveObject* object)
{
    auto* wind = dynamic_cast<WindGenerator*>(object);
    return wind != nullptr && wind->isVacuum() ? wind : nullptr;
}

WindGenerator* asFan(InteractiveObject* object)
{
    auto* wind = dynamic_cast<WindGenerator*>(object);
    return wind != nullptr && !wind->isVacuum() ? wind : nullptr;
}

// Tells whether the link command has a meaning for these two objects. The answer is the same with
// the arguments swapped, which matters because the caller takes them from a map ordered by
// pointer. The pairs accepted here need a matching branch in _toggleLink, or the button would be
// enabled and do nothing.
bool linkablePair(InteractiveObject* a, InteractiveObject* b)
{
    auto either = [&](auto first, auto second) { return (first(a) && second(b)) || (first(b) && second(a)); };
    auto isSwitch = [](InteractiveObject* o) { return dynamic_cast<Switch*>(o) != nullptr; };
    auto isConverter = [](InteractiveObject* o) { return dynamic_cast<Generator*>(o) != nullptr; };
    auto isDoor = [](InteractiveObject* o) { return dynamic_cast<Door*>(o) != nullptr; };
    auto target = [](InteractiveObject* o) { return isTargetSpout(o); };
    auto source = [](InteractiveObject* o) { return isSourceSpout(o); };
    auto vacuum = [](InteractiveObject* o) { return asVacuum(o) != nullptr; };
    auto fan = [](InteractiveObject* o) { return asFan(o) != nullptr; };
    // The switch test asks for exactly one switch: switch and door pass, switch and switch fail.
    // The other partner of a switch may be of any kind.
    return either(target, source) || (isSwitch(a) != isSwitch(b)) || either(source, isConverter)
        || either(isDoor, isConverter) || either(vacuum, fan);
}

} // namespace

void Screen_Editor::handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget)
{
    switch (widgetId)
    {
    case W_Canvas:
        _handleCanvasEvent(dynamic_cast<Orvel::Widget_Canvas*>(widget), ret);
        break;
    case W_Back:
        backKeyPressed();
        break;
    case W_TestPlay:
        _testPlay();
        break;
    case W_NextPage:
        _pageButton(+1);
        break;
    case W_PreviousPage:
        _pageButton(-1);
        break;
    case W_AddObject:
        _openPalette();
        break;
    case W_Remove:
        _removeSelected();
        break;
    case W_BringToFront:
        _changeDrawOrder(true);
        break;
    case W_SendToBack:
        _changeDrawOrder(false);
        break;
    case W_Save:
        _save();
        break;
    case W_Reload:
        _reload();
        break;
    case W_Link:
        _toggleLink();
        break;
    case W_Duplicate:
        if (!mSelection.empty())
        {
            // _paste appends to the batch lists, so everything left from an earlier batch has to
            // go first. The four lists are read with one shared index and must stay equally long.
            mBatchMode = BM_Duplicate;
            mBatchPositions.clear();
            mBatchAngles.clear();
            mBatchFilenames.clear();
            mBatchSources.clear();
            mBatchIndex = -1;
            _paste();
        }
        break;
    case W_Snap:
        _toggleSnap();
        break;
    case W_Ghost:
        _toggleGhost();
        break;
    case W_Group:
        if (mSelection.size() >= 2)
            _toggleGroup();
        break;
    case W_SelectAll:
        _selectAll();
        break;
    case W_Track:
        // A track runs between two objects, so any other selection size is ignored. The selection
        // must still hold both ends when the first piece arrives, since _pressTrack reads them
        // from there.
        if (mSelection.size() == 2)
        {
            mBatchMode = BM_Track;
            mBatchPositions.clear();
            mBatchIndex = -1;
            // The piece kind follows the ends: one selected object whose filename contains
            // "smooth" is enough for a smooth track, and otherwise the locking piece is used. The
            // result is put into the definition path, for example
            // "/Dadez/Objects/path_smooth_mid.hs".
            mTrackType = "locking";
            for (const auto& entry : mSelection)
            {
                const ObjectData* record = recordOf(entry.first);
                if (record != nullptr && record->filename.find("smooth") != std::string::npos)
                    mTrackType = "smooth";
            }
            // Set before the request, because _continueBatch reads it when the object arrives: the
            // first piece is measured to plan the track, the later ones are only put in place.
            mTrackFirstPiece = true;
            addObject("/Dadez/Objects/path_" + mTrackType + "_mid.hs");
        }
        break;
    case W_EditObject:
        // With several objects selected, the one with the lowest address is edited, as the map is
        // ordered by pointer and not by the order of selecting.
        if (!mSelection.empty())
            _editObject(mSelection.begin()->first);
        break;
    case W_RandomSeed:
        _newRandomSeed();
        break;
    case W_VisualHints:
        _activateVisualHints(true, false);
        break;
    default:
        break;
    }
}

// ---- links ----------------------------------------------------------------------------------------

void Screen_Editor::_showHideLinkButton()
{
    bool linkable = false;
    if (mSelection.size() == 2)
    {
        auto first = mSelection.begin();
        auto second = std::next(first);
        linkable = linkablePair(first->first, second->first);
    }
    _enableWidget(W_Link, linkable);
}

// Gives each connection of the record the same chance, so that they add up to 1: four connections
// get 0.25 each, and after one is removed the other three get a third each. An empty list never
// reaches the division. Call it after each change to the list.
void Screen_Editor::_shareProbabilities(ObjectData& record)
{
    for (SpoutConnection& connection : record.spoutConnections)
        connection.probability = 1.0f / float(record.spoutConnections.size());
}

// Links the selected objects, or unlinks them if they are linked already. The links live in two
// places: spout targets and switch targets are kept by name in the editor records, while
// generator, door, fan and vacuum links are set directly on the live objects. The first loop sorts
// the selection into roles, and the branches after it act on the roles found.
void Screen_Editor::_toggleLink()
{
    Door* door = nullptr;
    Generator* converter = nullptr;
    Spout* source = nullptr;
    Switch* driver = nullptr;
    WindGenerator* vacuum = nullptr;
    WindGenerator* fan = nullptr;
    for (const auto& entry : mSelection)
    {
        InteractiveObject* object = entry.first;
        if (auto* d = dynamic_cast<Door*>(object))
            door = d;
        if (auto* g = dynamic_cast<Generator*>(object))
            converter = g;
        // The static_cast holds because isSourceSpout has already proved by dynamic_cast that the
        // object is a Spout.
        if (isSourceSpout(object))
            source = static_cast<Spout*>(object);
        if (auto* s = dynamic_cast<Switch*>(object))
            driver = s;
        if (WindGenerator* v = asVacuum(object))
            vacuum = v;
        if (WindGenerator* f = asFan(object))
            fan = f;
    }
    if (source != nullptr)
    {
        ObjectData* sourceRecord = _recordOf(source);
        for (const auto& entry : mSelection)
        {
            InteractiveObject* other = entry.first;
            if (other == source)
                continue;
            if (isTargetSpout(other) && sourceRecord != nullptr)
            {
                const std::string name = nameOf(other);
                auto& connections = sourceRecord->spoutConnections;
                auto found = std::find_if(connections.begin(), connections.end(),
                                          [&](const SpoutConnection& c) { return c.spoutName == name; });
                // A target already in the list is dropped, a new one is added. The 1.0 given here
                // does not last: the shares are worked out again right after, over the new length
                // of the list.
                if (found != connections.end())
                    connections.erase(found);
                else
                    connections.push_back({name, 1.0f});
                _shareProbabilities(*sourceRecord);
            }
            // With no generator selected, converter is null and no selected object equals it, so
            // this step is skipped.
            if (other == converter)
            {
                if (source->hasGenerator(converter))
                    source->removeGenerator(converter);
                else
                    source->addGenerator(converter, true);
            }
        }
    }
    // A switch takes precedence over the door and wind branches: switch and door is stored as a
    // name in the switch's record and never reaches the door code below.
    if (driver != nullptr)
    {
        ObjectData* switchRecord = _recordOf(driver);
        for (const auto& entry : mSelection)
        {
            if (entry.first == driver || switchRecord == nullptr)
                continue;
            const std::string name = nameOf(entry.first);
            // erase returns how many names it removed. Zero means the object was not connected
            // yet, so this press connects it; otherwise the erase was the whole job.
            if (switchRecord->connectedObjects.erase(name) == 0)
                switchRecord->connectedObjects.insert(name);
        }
    }
    else if (door != nullptr && converter != nullptr)
    {
        if (door->hasGenerator(converter))
            door->removeGenerator(converter);
        else
            door->addGenerator(converter);
    }
    else if (vacuum != nullptr && fan != nullptr)
    {
        vacuum->mConnectedFan = vacuum->mConnectedFan == nullptr ? fan : nullptr;
        fan->mConnectedVacuum = fan->mConnectedVacuum == nullptr ? vacuum : nullptr;
        // An unlinked pair keeps no link key from the level file, or saving would link it again.
        if (ObjectData* record = _recordOf(vacuum); record != nullptr && vacuum->mConnectedFan == nullptr)
            record->properties.removeValueForKey("ConnectedFan");
        if (ObjectData* record = _recordOf(fan); record != nullptr && fan->mConnectedVacuum == nullptr)
            record->properties.removeValueForKey("ConnectedVacuum");
    }
}

// ---- groups, ghosts, snapping ------------------------------------------------------------------------

void Screen_Editor::_toggleGroup()
{
    bool removed = false;
    for (size_t i = 0; i < mGroups.size();)
    {
        std::printf("checking group with [%d] objects\n", int(mGroups[i].size()));
        const bool whole = std::all_of(mGroups[i].begin(), mGroups[i].end(),
                                       [this](InteractiveObject* member) { return mSelection.count(member) != 0; });
        if (whole)
        {
            std::printf("removing group with [%d] objects\n", int(mGroups[i].size()));
            mGroups.erase(mGroups.begin() + std::ptrdiff_t(i));
            removed = true;
            i = 0;
            continue;
        }
        ++i;
    }
    if (removed)
        return;
    // Selected objects leave their former groups before the new one is made, which keeps each
    // object in at most one group.
    for (const auto& entry : mSelection)
    {
        for (std::set<InteractiveObject*>& group : mGroups)
            if (group.erase(entry.first) != 0)
                std::printf("removing object from group.\n");
    }
    std::set<InteractiveObject*> group;
    for (const auto& entry : mSelection)
        group.insert(entry.first);
    mGroups.push_back(group);
    std::printf("created new group with [%d] objects\n", int(group.size()));
}

// Works in two directions: with a selection, those objects are marked not visible and then
// deselected; with nothing selected, every record becomes visible again. There is no way here to
// bring back a single ghost.
void Screen_Editor::_toggleGhost()
{
    if (mSelection.empty())
    {
        for (ObjectData& record : mObjects)
            record.visible = true;
        return;
    }
    for (const auto& entry : mSelection)
        if (ObjectData* record = _recordOf(entry.first))
            record->visible = false;
    selectObject(nullptr, true);
}

// The flag changes even when the layout has no snap button; only the icon depends on the widget
// being there.
void Screen_Editor::_toggleSnap()
{
    mSnap = !mSnap;
    auto* button = dynamic_cast<Orvel::Widget_PushButton*>(mWidgetMgr->getWidget(W_Snap));
    if (button == nullptr)
        return;
    const char* path = mSnap ? "/Dadez/Textures/editor_snap_on.webp" : "/Dadez/Textures/editor_snap_off.webp";
    button->setTexture(Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                                       Orvel::PP_TRY_PLATFORM_VARIANTS, false));
    button->_applyTile();
}

// ---- batches: duplicates and tracks ------------------------------------------------------------------

void Screen_Editor::_paste()
{
    for (const auto& entry : mSelection)
    {
        InteractiveObject* object = entry.first;
        const ObjectData* record = recordOf(object);
        if (record == nullptr)
            continue;
        mBatchPositions.push_back(_positionOf(object) + kPasteOffset);
        mBatchAngles.push_back(object->getLocalAngleZ());
        mBatchFilenames.push_back(record->filename);
        mBatchSources.push_back(object);
    }
    selectObject(nullptr, true);
    mBatchLaunched = false;
    mBatchIndex = 0;
    // None of the selected objects had a record, so there is nothing to request, and the mode is
    // reset rather than left waiting for an arrival.
    if (mBatchFilenames.empty())
    {
        mBatchMode = BM_None;
        return;
    }
    addObject(mBatchFilenames.front());
}

// Takes a newly made object into the running batch. Duplicates are chained, each arrival asking
// for the next; for a track, the first arrival triggers the plan and _pressTrack requests the
// remaining pieces together. mBatchIndex tells which stored position belongs to the arriving
// object.
void Screen_Editor::_continueBatch(InteractiveObject* created)
{
    if (mBatchMode == BM_Duplicate)
    {
        if (mBatchIndex < 0 || size_t(mBatchIndex) >= mBatchPositions.size())
            return;
        const size_t index = size_t(mBatchIndex);
        selectObject(created, true);
        _placeObject(created, mBatchPositions[index]);
        _turnObject(created, mBatchAngles[index]);
        ObjectData* record = _recordOf(created);
        const ObjectData* source = recordOf(mBatchSources[index]);
        // The copy takes over the source's property list only; spout connections, switch targets
        // and path points are not assigned here. A source that was removed while the batch ran has
        // no record, and the copy then keeps its own properties.
        if (record != nullptr && source != nullptr)
            record->properties = source->properties;
        // The index moves on before the next request, because the arrival of that object looks up
        // its position, angle and source with it.
        mBatchIndex += 1;
        if (size_t(mBatchIndex) < mBatchFilenames.size())
            addObject(mBatchFilenames[size_t(mBatchIndex)]);
        else
            mBatchLaunched = true;
        return;
    }
    if (mBatchMode != BM_Track)
        return;
    if (mTrackFirstPiece)
    {
        mTrackFirstPiece = false;
        _pressTrack(_getObjectDataCopy(created));
        return;
    }
    if (mBatchIndex < 0 || size_t(mBatchIndex) >= mBatchPositions.size())
        return;
    selectObject(created, true);
    _placeObject(created, mBatchPositions[size_t(mBatchIndex)]);
    _turnObject(created, mTrackAngle);
    mBatchIndex += 1;
}

// Called in place of _continueBatch when a definition cannot be had. For duplicates the index
// still advances, so that the later copies keep their own positions and angles instead of sliding
// into the gap.
void Screen_Editor::_skipBatchEntry(const std::string& filename)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: batch goes on without %s\n", filename.c_str());
    if (mBatchMode == BM_Duplicate && mBatchIndex >= 0)
    {
        mBatchIndex += 1;
        if (size_t(mBatchIndex) < mBatchFilenames.size())
            addObject(mBatchFilenames[size_t(mBatchIndex)]);
        else
            mBatchLaunched = true;
        return;
    }
    // A track without its piece cannot be laid: the batch ends here.
    mTrackFirstPiece = false;
    mBatchLaunched = false;
    mBatchMode = BM_None;
    mBatchPositions.clear();
}

// Plans and lays the track once its first piece has arrived. The length of the piece decides how
// many are needed, both ends are turned to the track's angle, and the far end is moved to fit a
// whole number of pieces. The piece is passed as a copy, so its filename and object stay readable
// while the record list changes. mBatchPositions must be empty on entry, as the positions are
// appended.
void Screen_Editor::_pressTrack(ObjectData piece)
{
    if (mSelection.size() != 2 || piece.object == nullptr)
    {
        mBatchMode = BM_None;
        return;
    }
    InteractiveObject* first = mSelection.begin()->first;
    InteractiveObject* last = std::prev(mSelection.end())->first;
    // The selection is ordered by pointer, so the ends are sorted by x to make the result
    // independent of that order. The left one becomes the start.
    InteractiveObject* start = _positionOf(last).x < _positionOf(first).x ? last : first;
    InteractiveObject* end = start == first ? last : first;
    // Measured from end to start, but the sign cancels in the quotient: ends at (0, 0) and (4, 3)
    // give dx = -4, dy = -3 and an angle of atan(0.75), about 0.64 radians, pointing from start to
    // end.
    const float dx = _positionOf(start).x - _positionOf(end).x;
    const float dy = _positionOf(start).y - _positionOf(end).y;
    mTrackAngle = dx != 0.0f ? std::atan(dy / dx) : (dy >= 0.0f ? kPi / 2.0f : -kPi / 2.0f);
    // Neighbouring pieces overlap by 0.1 units, which is taken off the sprite's width here.
    const float length = piece.object->getSpriteWorldSizeAt(0).x - 0.1f;
    // Written as a negation so that a NaN width is caught as well as zero and negative ones; the
    // length is a divisor further down. The measured piece has no place in the level then and is
    // removed again.
    if (!(length > 0.0f))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "editor: track piece %s has no width; no track laid\n",
                              piece.filename.c_str());
        removeObject(piece.object);
        mBatchMode = BM_None;
        return;
    }
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Together with the correction below this rounds distance / length to the nearest whole
    // number, with a minimum of 1. A length of 2.0 and a distance of 10.4 give int(6.2) = 6; the
    // rest of 0.4 is under half a length, so 5 remain. A distance of 11.4 leaves a rest of 1.4 and
    // keeps 6.
    int count = int(distance / length + 1.0f);
    const float rest = distance - length * std::floor(distance / length);
    if (rest < length / 2.0f && count > 1)
        count -= 1;
    // A steep track falling to the right is laid from its lower end instead. From (0, 0) to (1,
    // -3) the angle is about -1.25; adding pi gives about 1.89, and with the ends swapped the
    // steps run from (1, -3) up towards (0, 0). Angle and swap belong together: one without the
    // other would lay the track away from its end.
    if (std::fabs(dy) > std::fabs(dx) && mTrackAngle < 0.0f)
    {
        mTrackAngle += kPi;
        std::swap(start, end);
    }
    _turnObject(start, mTrackAngle);
    _turnObject(end, mTrackAngle);
    mBatchLaunched = false;
    mBatchIndex = 0;
    const Orvel::Vector2 origin = _positionOf(start);
    const Orvel::Vector2 step(length * std::cos(mTrackAngle), length * std::sin(mTrackAngle));
    // Counting starts at 1 because the start object itself occupies the origin. Position k is
    // stored at index k - 1, and the last one is meant for the end object.
    for (int k = 1; k <= count; ++k)
        mBatchPositions.push_back(origin + step * float(k));
    // Changes the selection, so both ends had to be read from it before this point.
    selectObject(piece.object, true);
    _placeObject(piece.object, mBatchPositions[0]);
    _turnObject(piece.object, mTrackAngle);
    // Index 0 is taken by the measured piece. The next arrival in _continueBatch uses index 1, so
    // this must be set before any request goes out.
    mBatchIndex = 1;
    // Requests only the pieces still missing between the ends. With a count of 5, the first piece
    // has index 0, this loop asks for three more at indexes 1 to 3, and the end object takes index
    // 4.
    for (int k = 2; k < count && mBatchMode == BM_Track; ++k)
        addObject(piece.filename);
    if (count > 1)
        _placeObject(end, mBatchPositions[size_t(count - 1)]);
    mBatchLaunched = true;
}

// ---- removing, draw order ------------------------------------------------------------------------------

void Screen_Editor::_removeSelected()
{
    // The selection is copied first because removeObject erases from mSelection, which would break
    // a loop running over it.
    std::vector<InteractiveObject*> doomed;
    for (const auto& entry : mSelection)
        doomed.push_back(entry.first);
    mSelection.clear();
    for (InteractiveObject* object : doomed)
        removeObject(object);
    selectObject(nullptr, true);
    for (int id : {int(W_Remove), int(W_BringToFront), int(W_SendToBack), int(W_Ghost)})
        _enableWidget(id, false);
}

// Removes every link that leads to the object, both the names in other records and the pointers in
// live objects. It must run while the object and its record still exist, since the links by name
// are found through nameOf. The record list itself keeps its size, so iterators into it stay valid
// for removeObject.
void Screen_Editor::_unlinkEverywhere(InteractiveObject* object)
{
    const std::string name = nameOf(object);
    for (ObjectData& record : mObjects)
    {
        if (record.object == object)
            continue;
        auto& connections = record.spoutConnections;
        auto found = std::find_if(connections.begin(), connections.end(),
                                  [&](const SpoutConnection& c) { return c.spoutName == name; });
        if (found != connections.end())
        {
            connections.erase(found);
            _shareProbabilities(record);
        }
        record.connectedObjects.erase(name);
        // Links read from the level file can also sit in a record's properties as a partner's
        // name. Only keys that name this object are removed, so links to other partners stay.
        for (const char* key : {"ConnectedFan", "ConnectedVacuum"})
        {
            const Orvel::Property* partner = record.properties.getValueForKey(key);
            if (partner != nullptr && partner->asString() == name)
                record.properties.removeValueForKey(key);
        }
    }
    if (auto* converter = dynamic_cast<Generator*>(object))
    {
        // The loop runs over a copy, so it does not depend on what removeGenerator does to the
        // converter's own list.
        const std::vector<Door*> doors = converter->mDoors;
        for (Door* door : doors)
            door->removeGenerator(converter);
        converter->mDoors.clear();
        for (ObjectData& record : mObjects)
            if (auto* spout = dynamic_cast<Spout*>(record.object))
                while (spout->removeGenerator(converter))
                {
                }
    }
    // A door, a fan or a vacuum leaves no link behind that drawing or saving would follow.
    if (auto* door = dynamic_cast<Door*>(object))
        for (Generator* converter : door->getGenerators())
            door->removeGenerator(converter);
    if (auto* wind = dynamic_cast<WindGenerator*>(object))
    {
        // The partner's pointer is cleared only if it points back to this object; a partner that
        // is linked to another one keeps that link.
        if (wind->mConnectedFan != nullptr && wind->mConnectedFan->mConnectedVacuum == wind)
            wind->mConnectedFan->mConnectedVacuum = nullptr;
        if (wind->mConnectedVacuum != nullptr && wind->mConnectedVacuum->mConnectedFan == wind)
            wind->mConnectedVacuum->mConnectedFan = nullptr;
        wind->mConnectedFan = nullptr;
        wind->mConnectedVacuum = nullptr;
    }
    // Every other object forgets it too (switches, spouts' targets, the vacuums' attraction fields).
    for (ObjectData& record : mObjects)
        if (record.object != object)
            record.object->notifyObjectDestroyed(object);
    // The world can hold objects that have no editor record. The loop above did not reach them, so
    // they are told here; those with a record are left out to avoid telling them twice.
    for (const auto& holder : mWorld->mObjects)
        if (holder->mObject && !recordOf(holder->mObject.get()))
            holder->mObject->notifyObjectDestroyed(object);
}

// Takes an object out of the editor and the world and destroys it. The order matters: links go
// while the record still gives the name, then groups, selection and the world's lists drop their
// pointers, and the owning holder goes last. The pointer passed in is dangling afterwards. An
// object without a record is left alone.
void Screen_Editor::removeObject(InteractiveObject* object)
{
    const auto record = _recordIterator(object);
    if (record == mObjects.end())
        return;
    // Kept in a local because the record that stores it is erased before the holder is looked up
    // in the world.
    WorldObject* holder = record->holder;
    _unlinkEverywhere(object);
    for (auto group = mGroups.begin(); group != mGroups.end();)
    {
        group->erase(object);
        // A group that loses its last member is dropped. Erasing returns the next valid iterator,
        // so the loop advances only through this assignment.
        group = group->empty() ? mGroups.erase(group) : std::next(group);
    }
    mSelection.erase(object);
    // The entry is set to null rather than erased, so that the later entries of a running batch
    // still match their positions and angles by index.
    std::replace(mBatchSources.begin(), mBatchSources.end(), object, static_cast<InteractiveObject*>(nullptr));
    for (auto* list : {&mWorld->mSpouts, &mWorld->mSwitches, &mWorld->mPortals, &mWorld->mStarSeeds})
        list->erase(std::remove(list->begin(), list->end(), holder), list->end());
    mWorld->mWindObjects.erase(std::remove(mWorld->mWindObjects.begin(), mWorld->mWindObjects.end(), object),
                               mWorld->mWindObjects.end());
    // The iterator from the top of the method is still valid here, as nothing in between adds or
    // erases records.
    mObjects.erase(record);
    auto owned = std::find_if(mWorld->mObjects.begin(), mWorld->mObjects.end(),
                              [holder](const std::unique_ptr<WorldObject>& o) { return o.get() == holder; });
    if (owned != mWorld->mObjects.end())
    {
        // The others are told while the holder is still alive; the erase after the loop destroys
        // it.
        for (const auto& other : mWorld->mObjects)
            if (other.get() != holder)
                other->notifyObjectDestroyed(holder);
        mWorld->mObjects.erase(owned);
    }
}

// Moves the one selected object to the end of both lists, or to their beginning, leaving the order
// of the others unchanged. Editor records and world objects are moved together so that the two
// orders do not drift apart.
void Screen_Editor::_changeDrawOrder(bool toFront)
{
    if (mSelection.size() != 1)
        return;
    InteractiveObject* object = mSelection.begin()->first;
    auto record = _recordIterator(object);
    if (record == mObjects.end())
        return;
    // Copied before the erase, which invalidates the iterator. The holder is likewise moved out of
    // its slot before the slot is erased, so the object survives and pointers to it stay valid.
    ObjectData moved = *record;
    mObjects.erase(record);
    auto& list = mWorld->mObjects;
    auto owned = std::find_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<WorldObject>& o) { return o.get() == moved.holder; });
    std::unique_ptr<WorldObject> holder;
    if (owned != list.end())
    {
        holder = std::move(*owned);
        list.erase(owned);
    }
    if (toFront)
    {
        mObjects.push_back(moved);
        if (holder)
            list.push_back(std::move(holder));
    }
    else
    {
        mObjects.insert(mObjects.begin(), moved);
        if (holder)
            list.insert(list.begin(), std::move(holder));
    }
}

// ---- editing objects and paths --------------------------------------------------------------------------

void Screen_Editor::_editObject(InteractiveObject* object)
{
    const ObjectData* record = recordOf(object);
    if (record == nullptr)
        return;
    const bool pipe = object->getInteractiveType() == IT_Pipe;
    Orvel::PropertyList properties;
    if (!pipe && !record->pathEditorDefault && record->pathPoints.empty())
    {
        properties.setValueForKey("Object", record->filename);
        mHideWhenCovered = true;
    }
    else
    {
        mHideWhenCovered = false;
        properties.setValueForKey("ObjectName", nameOf(object));
        properties.setValueForKey("CamPos", mCameraPos);
        properties.setValueForKey("CamSize", mCameraSize);
        properties.setValueForKey("PathMode", 1);
        properties.setValueForKey("DrawObject", 0);
        if (_isCurvedPipe(object))
            properties.setValueForKey("PathIsCurve", 1);
        // Existing points are passed as PathPoint0, PathPoint1 and so on. Without any, a pipe
        // starts with two points 3 units apart, so a camera at (10, 5) gives (8.5, 5) and (11.5,
        // 5); other objects start with one point at the camera position.
        if (!record->pathPoints.empty())
        {
            for (size_t i = 0; i < record->pathPoints.size(); ++i)
                properties.setValueForKey("PathPoint" + std::to_string(i), record->pathPoints[i]);
        }
        else if (pipe)
        {
            properties.setValueForKey("PathPoint0", mCameraPos - Orvel::Vector2(1.5f, 0.0f));
            properties.setValueForKey("PathPoint1", mCameraPos + Orvel::Vector2(1.5f, 0.0f));
        }
        else
        {
            properties.setValueForKey("PathPoint0", mCameraPos);
        }
        if (pipe)
        {
            properties.setValueForKey("RecalculateCenter", 1);
        }
        else
        {
            properties.setValueForKey("DrawObjectGhostsAtPoints", 1);
            properties.setValueForKey("PositionOnlyPath", 1);
        }
    }
    _hideHints(true);
    Orvel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_EDITOR, properties);
    Orvel::ScreenManager::commitScreenChanges();
}

// ---- saving, reloading, the seed, the palette -----------------------------------------------------------

void Screen_Editor::_save()
{
    bool metafileWritten = false;
    saveLevel(savedLevelFilePath(), metafileWritten);
}

void Screen_Editor::_reload()
{
    Orvel::TextureManager::getManager()->clearTexture(mLevelPath);
    // Everything the new editor needs is copied into the properties before popAllScreens takes
    // this screen off the stack. Only the level path, the camera and the folder list are handed
    // over; records, selection and groups are not, so edits that were not saved do not carry
    // across.
    Orvel::PropertyList properties;
    properties.setValueForKey("Level", mLevelPath);
    properties.setValueForKey("CameraSize", mCameraSize);
    properties.setValueForKey("CameraPos", mCameraPos);
    for (size_t i = 0; i < mFolders.size(); ++i)
        properties.setValueForKey("Folder" + std::to_string(i), mFolders[i]);
    properties.setValueForKey("FolderSize", int(mFolders.size()));
    Orvel::ScreenManager::popAllScreens();
    Orvel::ScreenManager::pushScreen(SCREEN_EDITOR, properties);
    Orvel::ScreenManager::commitScreenChanges();
}

void Screen_Editor::_newRandomSeed()
{
    // The seed is the time in whole seconds, so two presses within the same second give the same
    // value. It goes into the level's properties and replaces the seed stored there.
    if (mWorld)
        mWorld->mLevelProperties.setValueForKey("RandomSeed", int(std::time(nullptr)));
}

void Screen_Editor::_openPalette()
{
    _hideHints(true);
    // Set again on each opening, because _editObject may have left it false after path editing.
    mHideWhenCovered = true;
    Orvel::ScreenManager::pushScreen(SCREEN_EDITOR_OBJECT_SELECT, Orvel::PropertyList());
    Orvel::ScreenManager::commitScreenChanges();
}

} // namespace Dadez
