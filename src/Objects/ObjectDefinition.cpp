// Loading an object from its definition file (".hs", root "InteractiveObject") and the base
// object's property keys.

#include <cmath>
#include <cstdio>
#include <map>

#include "Graphics/Sprites/Sprite.h"
#include "Data/DadezConstants.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

#include "Objects/InteractiveObject.h"
#include "Objects/ObjectTuning.h"

namespace Dadez
{

namespace
{

// Turns an XML definition into a ready object in asynchronous steps, and applies property lists to
// it at any time. init requests the file, _initFileLoaded checks it whole and then reads shapes,
// sprites and default properties, and each sprite reports back through _spriteLoaded. mLoadCounter
// joins these callbacks: whichever one brings it to zero runs _finishLoading, which reports the
// result. Defaults and the caller's overrides both pass through setProperties, where the order of
// the steps decides which key wins. getDefaultProperties is a separate path that reads only the
// defaults, without building an object.
const char* const kRootName = "InteractiveObject";
const char* const kLogTag = "OBJECTS";

// Holds one callback per file path, so a later request for the same path replaces the earlier
// entry. The function-local static is constructed on first use, which avoids depending on
// initialisation order between source files.
std::map<std::string, Orvel::SharedPtr<Orvel::Callback>>& propertiesCallbacks()
{
    static std::map<std::string, Orvel::SharedPtr<Orvel::Callback>> callbacks;
    return callbacks;
}

// The type test skips the text nodes that libxml2 creates for whitespace between elements. The
// name comparison is case sensitive.
bool isElement(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Leaves out untouched on failure. Numbers must be separated by whitespace: "3 4" is read, "3,4"
// stops after one value and fails. The isfinite tests are needed because sscanf accepts "nan" and
// "inf".
bool readTwoFloats(xmlNodePtr element, const char* attribute, Orvel::Vector2& out)
{
    const std::string text = Orvel::XML::getAttribute(element, attribute);
    float x = 0.0f, y = 0.0f;
    if (std::sscanf(text.c_str(), "%f %f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y))
        return false;
    out = Orvel::Vector2(x, y);
    return true;
}

// Unlike readTwoFloats, this writes into out before the finite test, so out may have changed even
// when the result is false.
bool readOneFloat(xmlNodePtr element, const char* attribute, float& out)
{
    const std::string text = Orvel::XML::getAttribute(element, attribute);
    return std::sscanf(text.c_str(), "%f", &out) == 1 && std::isfinite(out);
}

// Checks that every shape has readable points and every sprite its four required attributes, so
// that a bad file is refused before the object is changed. Logs the first fault.
bool definitionIsComplete(xmlNodePtr root, const std::string& file)
{
    for (xmlNodePtr group = root->children; group; group = group->next)
    {
        if (isElement(group, "Shapes"))
        {
            for (xmlNodePtr shape = group->children; shape; shape = shape->next)
            {
                if (!isElement(shape, "Shape"))
                    continue;
                // A shape without points is kept as an empty polygon: it takes a shape index and
                // contains nothing.
                for (xmlNodePtr point = shape->children; point; point = point->next)
                {
                    if (!isElement(point, "Point"))
                        continue;
                    Orvel::Vector2 position;
                    if (!readTwoFloats(point, "pos", position))
                    {
                        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                                              "%s: a shape point has no readable \"pos\"\n", file.c_str());
                        return false;
                    }
                }
            }
        }
        else if (isElement(group, "Sprites"))
        {
            for (xmlNodePtr sprite = group->children; sprite; sprite = sprite->next)
            {
                if (!isElement(sprite, "Sprite"))
                    continue;
                Orvel::Vector2 vector;
                float angle = 0.0f;
                // The chain below stops at the first attribute that fails, so the log names just
                // that one. vector and angle are scratch values here; _readSprites reads them
                // again.
                const char* missing = nullptr;
                if (Orvel::XML::getAttribute(sprite, "filename").empty())
                    missing = "filename";
                else if (!readTwoFloats(sprite, "pos", vector))
                    missing = "pos";
                else if (!readOneFloat(sprite, "angle", angle))
                    missing = "angle";
                else if (!readTwoFloats(sprite, "gridSize", vector))
                    missing = "gridSize";
                if (missing)
                {
                    Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                                          "%s: a sprite lacks a readable \"%s\" attribute\n", file.c_str(), missing);
                    return false;
                }
            }
        }
    }
    return true;
}

// Letter case is ignored, and other text, including the empty string of an absent attribute,
// selects the default layer.
InteractiveObject::DrawLayer layerFromText(const std::string& text)
{
    const std::string lower = Orvel::StringHelper::toLower(text);
    if (lower == "mid")
        return InteractiveObject::DL_Mid;
    if (lower == "front")
        return InteractiveObject::DL_Front;
    return InteractiveObject::DL_Default;
}

// A missing property counts as false and any non-zero integer as true, so 2 is true here but false
// in exactlyOne.
bool flagOf(const Orvel::Property* property)
{
    return property && property->asInt() != 0;
}
bool exactlyOne(const Orvel::Property* property)
{
    return property && property->asInt() == 1;
}

} // namespace

std::set<int> InteractiveObject::readFluidTypes(const std::string& text)
{
    // Repeated spaces yield empty words, which are dropped, and types named twice collapse in the
    // set.
    std::set<int> types;
    for (const std::string& word : Orvel::StringHelper::split(text, ' '))
    {
        if (!word.empty())
            types.insert(DadezConstants::stringToFluidType(word));
    }
    return types;
}

// ---- loading ----

void InteractiveObject::init(const std::string& file, const Orvel::PropertyList& overrides,
                             const Orvel::SharedPtr<Orvel::Callback>& loaded)
{
    // The loading state is set before readFile, so it is already valid if the callback comes
    // straight away. The counter starts at 1 for the definition file itself, which keeps the
    // sprites from finishing the load while that file is still being processed.
    mLoadedCallback = loaded;
    mLoadCounter = 1;
    mLoadFailed = false;
    mFileName = file;
    Orvel::FileManager::getInstancePtr()->readFile(
        file, Orvel::CreateMemberCallbackPtr(*this, &InteractiveObject::_initFileLoaded), overrides,
        Orvel::PP_PLAIN_NAME_ONLY);
}

void InteractiveObject::_initFileLoaded(void* data)
{
    auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(data);
    int result = read->result;
    if (result == Orvel::ResultCode_Success)
    {
        xmlDocPtr document = nullptr;
        xmlNodePtr root = Orvel::XML::loadDocMemory(read->buffer, read->length, kRootName, document);
        // This handler owns the buffer and frees it on both branches. The pointer is cleared
        // because the parameter struct outlives this step.
        delete[] read->buffer;
        read->buffer = nullptr;
        if (!root || !definitionIsComplete(root, mFileName))
        {
            Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "object definition %s could not be loaded\n",
                                  mFileName.c_str());
            result = OLR_BadFile;
        }
        else
        {
            // Children are handled in document order, and setProperties works on what has been
            // read so far. Pump properties, for instance, look up sprites by index, so the Sprites
            // element has to come before a DefaultProperties element that uses them.
            for (xmlNodePtr child = root->children; child; child = child->next)
            {
                if (isElement(child, "Shapes"))
                    _readShapes(child);
                else if (isElement(child, "Sprites"))
                    _readSprites(child);
                else if (isElement(child, "DefaultProperties"))
                {
                    Orvel::PropertyList defaults;
                    Orvel::XML::parsePropertyList(child, defaults);
                    setProperties(defaults);
                }
            }
            // Runs while the document is still alive, and before the caller's overrides, so that
            // the overrides have the last word over the defaults.
            _initFromXML(document, root);
            if (read->userData)
                setProperties(*read->userData);
        }
        // document may still be null after a failed parse; xmlFreeDoc accepts that.
        xmlFreeDoc(document);
    }
    else
    {
        delete[] read->buffer;
        read->buffer = nullptr;
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "object definition %s was not found\n",
                              mFileName.c_str());
    }
    // Gives back the file's own count. With three sprites the counter goes from 1 to 4 in
    // _readSprites, and then this step and the three sprite callbacks bring it to 0 in whatever
    // order they come.
    --mLoadCounter;
    if (result != Orvel::ResultCode_Success)
    {
        // _spriteLoaded tests this flag too, so a failed load cannot go on to _finishLoading.
        mLoadFailed = true;
        _reportLoaded(result);
        return;
    }
    // True here when there are no sprites or when all of them have already reported; otherwise the
    // last _spriteLoaded finishes the load.
    if (mLoadCounter == 0)
        _finishLoading();
}

void InteractiveObject::_readShapes(xmlNodePtr element)
{
    for (xmlNodePtr shape = element->children; shape; shape = shape->next)
    {
        if (!isElement(shape, "Shape"))
            continue;
        Polygon polygon;
        for (xmlNodePtr point = shape->children; point; point = point->next)
        {
            Orvel::Vector2 position;
            if (isElement(point, "Point") && readTwoFloats(point, "pos", position))
                polygon.push_back(position);
        }
        // Every Shape element adds one entry, even without points, so shape indices follow the
        // order in the file. mShapes and mGlobalShapes must grow and shrink together, since the
        // same index is meant for both.
        mShapes.push_back(polygon);
        mGlobalShapes.push_back(polygon);
        _updateGlobalShape(false, false);
    }
}

bool InteractiveObject::_readSprites(xmlNodePtr element)
{
    std::vector<xmlNodePtr> sprites;
    for (xmlNodePtr sprite = element->children; sprite; sprite = sprite->next)
    {
        if (isElement(sprite, "Sprite"))
            sprites.push_back(sprite);
    }
    // All sprites are counted before the first one starts to load, so the counter covers the whole
    // group whenever the callbacks arrive.
    mLoadCounter += static_cast<int>(sprites.size());
    for (xmlNodePtr element2 : sprites)
    {
        Orvel::Vector2 position, gridSize;
        float angle = 0.0f;
        // The results can be ignored because definitionIsComplete has already accepted these
        // attributes.
        readTwoFloats(element2, "pos", position);
        readOneFloat(element2, "angle", angle);
        readTwoFloats(element2, "gridSize", gridSize);
        const bool background = Orvel::XML::parseBool(element2, "isBackground");
        auto* sprite = new Orvel::Sprite("IO_Sprite", Orvel::Vector2::Zero, 0.0f, Orvel::Vector2::One, -1);
        // The sprite has to be registered before loadFromXML, because _spriteLoaded finds it by
        // pointer in the two sprite lists and needs the entry to scale it. The file gives the
        // angle in degrees: 90 becomes about 1.571 radians. The flag passed on is the opposite of
        // isBackground.
        addSprite(sprite, position, angle * ObjectTuning::kDegreesToRadians, gridSize, !background,
                  layerFromText(Orvel::XML::getAttribute(element2, "drawLayer")));
        // Without the attribute the sprite keeps the visibility it already has.
        if (Orvel::XML::hasAttribute(element2, "visible"))
            sprite->setVisible(Orvel::XML::parseBool(element2, "visible"));
        sprite->loadFromXML(Orvel::XML::getAttribute(element2, "filename"),
                            Orvel::CreateMemberCallbackPtr(*this, &InteractiveObject::_spriteLoaded));
    }
    return true;
}

void InteractiveObject::_spriteLoaded(void* data)
{
    auto* loaded = static_cast<Orvel::SpriteLoadedCallbackParameters*>(data);
    for (std::vector<SpriteInfo>* list : {&mForegroundSprites, &mBackgroundSprites})
    {
        for (SpriteInfo& info : *list)
        {
            // Skipping entries already marked as loaded keeps a repeated callback from dividing
            // the scale a second time.
            if (info.sprite.get() != loaded->sprite || info.loaded)
                continue;
            info.loaded = true;
            // The sprite spans its grid size in world units; a sprite without a frame size (its
            // file did not load) keeps the grid size as its scale.
            const Orvel::Vector2 size = info.sprite->getCurrentSize();
            Orvel::Vector2 scale = info.sprite->getLocalScale2D();
            // Until now the local scale holds the grid size. A grid width of 3 and a frame width
            // of 150 give a scale of 0.02, and 150 times 0.02 is 3 again. Each axis is tested on
            // its own to avoid dividing by zero.
            if (size.x > 1e-6f)
                scale.x /= size.x;
            if (size.y > 1e-6f)
                scale.y /= size.y;
            info.sprite->setLocalScale2D(scale);
            _spriteHasLoaded(info.sprite.get());
            // Signals the outer loop to stop, since break leaves only the inner one. list is a
            // copy of the pointer, so the member lists are not affected.
            list = nullptr;
            break;
        }
        if (!list)
            break;
    }
    // Counts down even if no entry matched or the sprite's file failed, because the request is
    // over either way; otherwise the object would wait forever.
    --mLoadCounter;
    if (mLoadCounter == 0 && !mLoadFailed)
        _finishLoading();
}

// Reached only when the counter is zero, so all shapes and sprites have been handled. A refusal
// from _canFinishSetUp is reported as OLR_BadFile and skips _initFinished; on success the listener
// is called last, when setup is complete.
void InteractiveObject::_finishLoading()
{
    _updateGlobalShape(true, false);
    _buildVaccuum();
    if (!_canFinishSetUp())
    {
        mLoadFailed = true;
        _reportLoaded(OLR_BadFile);
        return;
    }
    _initFinished();
    _reportLoaded(OLR_Loaded);
}

void InteractiveObject::_reportLoaded(int result)
{
    if (!mLoadedCallback)
        return;
    // The local copy keeps the callback alive while it runs, even if the listener calls init again
    // and replaces mLoadedCallback. The parameters live on the stack, so the listener must not
    // keep their address.
    Orvel::SharedPtr<Orvel::Callback> callback = mLoadedCallback;
    ObjectLoadedParameters parameters{result, this};
    callback->invoke(&parameters);
}

void InteractiveObject::getDefaultProperties(const std::string& file, const Orvel::SharedPtr<Orvel::Callback>& callback)
{
    // Stored before the read starts, because _gotDefaultProperties finds the callback by path when
    // the file arrives.
    propertiesCallbacks()[file] = callback;
    Orvel::FileManager::getInstancePtr()->readFile(file,
                                                   Orvel::CreateCallbackPtr(&InteractiveObject::_gotDefaultProperties),
                                                   Orvel::PropertyList(), Orvel::PP_PLAIN_NAME_ONLY);
}

void InteractiveObject::_gotDefaultProperties(void* data)
{
    auto* read = static_cast<Orvel::ReadFileCallbackParameters*>(data);
    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    if (read->result == Orvel::ResultCode_Success)
        root = Orvel::XML::loadDocMemory(read->buffer, read->length, kRootName, document);
    delete[] read->buffer;
    read->buffer = nullptr;
    // After a failed read or a wrong root element the callback is not invoked, so a caller must
    // not count on an answer.
    if (!root)
    {
        xmlFreeDoc(document);
        return;
    }
    DefaultPropertiesParameters parameters;
    parameters.fileName = read->path;
    for (xmlNodePtr child = root->children; child; child = child->next)
    {
        // Several DefaultProperties elements add to the same list.
        if (isElement(child, "DefaultProperties"))
            Orvel::XML::parsePropertyList(child, parameters.properties);
    }
    xmlFreeDoc(document);
    auto& callbacks = propertiesCallbacks();
    auto it = callbacks.find(read->path);
    if (it != callbacks.end() && it->second)
    {
        // A copy is invoked because the callback may request the same file again, which overwrites
        // the map entry.
        Orvel::SharedPtr<Orvel::Callback> callback = it->second;
        callback->invoke(&parameters);
    }
}

// ---- properties ----

void InteractiveObject::setProperties(const Orvel::PropertyList& properties)
{
    // Merges the new values into the stored list. The code below looks at the passed list only, so
    // most fields keep their value when their key is absent and property lists can be layered.
    for (const auto& [key, value] : properties)
        mProperties.setValueForKey(key, value);

    if (const Orvel::Property* p = properties.getValueForKey("Parent"))
        mParentName = p->asString();
    if (const Orvel::Property* p = properties.getValueForKey("Interactive"))
        mInteractive = flagOf(p);
    if (const Orvel::Property* p = properties.getValueForKey("VelDamping"))
        mVelDamping = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("OmegaDamping"))
        mOmegaDamping = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("MaxDragVelocity"))
        mMaxDragVelocity = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("Draggable"))
        mDraggable = flagOf(p);
    if (const Orvel::Property* p = properties.getValueForKey("Mute"))
        mMute = flagOf(p);
    if (const Orvel::Property* p = properties.getValueForKey("NoPulse"))
        mPulse = !flagOf(p);
    // Pin comes before path because both set mConstraintType: a list with PinOffset and PathPos0
    // ends up with the path's value, 1.
    _applyPinProperties(properties);
    _applyPathProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("PathIsClosed"))
        mPathIsClosed = flagOf(p);
    if (const Orvel::Property* p = properties.getValueForKey("GravityScale"))
        mGravityScale = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("FluidsCollide"))
        mFluidsCollide = flagOf(p);
    // Must follow _applyPathProperties, since the lists are sized from mPath.
    _resetMotorLists(properties);
    // Ping-pong and breakable exclude each other. Switching one on clears the other, while
    // switching one off leaves the other alone. If a list turns on both, breakable wins because it
    // is handled second.
    if (const Orvel::Property* p = properties.getValueForKey("MotorPingPong"))
    {
        mMotorPingPong = flagOf(p);
        if (mMotorPingPong)
            mMotorBreakable = false;
    }
    if (const Orvel::Property* p = properties.getValueForKey("MotorBreakable"))
    {
        mMotorBreakable = flagOf(p);
        if (mMotorBreakable)
            mMotorPingPong = false;
    }
    if (const Orvel::Property* p = properties.getValueForKey("GearIndex"))
        mGearIndex = p->asInt();
    // The field holds radians per second in spite of its name. It is set before SwitchBehavior,
    // which uses its sign.
    if (const Orvel::Property* p = properties.getValueForKey("DegreesPerSecond"))
        mDegreesPerSecond = p->asFloat() * ObjectTuning::kDegreesToRadians;
    if (const Orvel::Property* p = properties.getValueForKey("SwitchBehavior"))
    {
        const std::string behaviour = p->asString();
        if (behaviour == "ReverseDirection")
            mSwitchBehavior = 3;
        else if (behaviour == "Pause")
            mSwitchBehavior = 2;
        else if (behaviour == "Gravity")
        {
            mSwitchBehavior = 4;
            mRotationDirection = -1.0f;
            if (const Orvel::Property* angle = properties.getValueForKey("MaxRelativeAngle"))
            {
                // The limit takes the sign of the turning speed: with -30 degrees per second, a
                // MaxRelativeAngle of 45 is stored as about -0.785 radians. The key is read only
                // together with the Gravity behaviour.
                const float sign = mDegreesPerSecond < 0.0f ? -1.0f : 1.0f;
                mMaxRelativeAngle = angle->asFloat() * ObjectTuning::kDegreesToRadians * sign;
            }
        }
        // Unknown text changes neither the behaviour nor the motor. A MotorOn key in the same list
        // is applied further down and can still switch the motor off.
        if (behaviour == "ReverseDirection" || behaviour == "Pause" || behaviour == "Gravity")
            mMotorOn = true;
    }
    if (const Orvel::Property* p = properties.getValueForKey("ClearMaterialGrid"))
        mClearMaterialGrid = flagOf(p);
    // mMotorOn is tested as it stands before this list's own MotorOn key is applied.
    if (!properties.keyExists("DegreesPerSecond") && !properties.keyExists("SwitchBehavior") && mMotorOn)
        _inferMotorPosition();
    _applyVacuumProperties(properties);
    if (properties.keyExists("Timer0"))
    {
        // Timers are numbered without gaps: with Timer0, Timer1 and Timer3, the last is not read.
        for (int i = 0;; ++i)
        {
            const Orvel::Property* timer = properties.getValueForKey("Timer" + std::to_string(i));
            if (!timer)
                break;
            const Orvel::Vector2 value = timer->asVector2();
            addTimeQueueEntry(value.x > 0.5f, value.y);
        }
    }
    // Goes through setMotorOn rather than the field, after the path, motor lists, switch behaviour
    // and timers of this list are in place.
    if (const Orvel::Property* p = properties.getValueForKey("MotorOn"))
        setMotorOn(flagOf(p));
    if (const Orvel::Property* p = properties.getValueForKey("IgnoreInEditorObjectSelect"))
        mIgnoreInEditorObjectSelect = exactlyOne(p);
    _applyPumpProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("TouchSprites"))
    {
        for (const std::string& word : Orvel::StringHelper::split(p->asString(), ' '))
        {
            if (word.empty())
                continue;
            int index = 0;
            // The %i format also takes hexadecimal and octal, so "0x10" is 16 and "010" is 8. An
            // unreadable word counts as index 0. Indices add to those from earlier calls.
            if (std::sscanf(word.c_str(), "%i", &index) != 1)
                index = 0;
            mTouchSprites.insert(index);
        }
    }
    if (const Orvel::Property* p = properties.getValueForKey("WindCollision"))
        mWindCollision = exactlyOne(p);
}

void InteractiveObject::_applyPinProperties(const Orvel::PropertyList& properties)
{
    // Without PinOffset nothing here changes, so the angle limits take effect only in a list that
    // also has the offset.
    const Orvel::Property* offset = properties.getValueForKey("PinOffset");
    if (!offset)
        return;
    const Orvel::Vector2 o = offset->asVector2();
    const Orvel::Vector2 scale = getLocalScale2D();
    mConstraintType = 2;
    // The offset is scaled but not rotated. An object at (10, 5) with scale (2, 2) and offset (1,
    // 0) gets its pin at (12, 5), and mPinOffset, which runs from pin to object, becomes (-2, 0).
    mPinPosition = getWorldPosition2D() + Orvel::Vector2(o.x * scale.x, o.y * scale.y);
    mPinOffset = getWorldPosition2D() - mPinPosition;
    mPinStartAngle = getLocalAngleZ();
    mPinAngle = 0.0f;
    const Orvel::Property* minimum = properties.getValueForKey("PinMinAngle");
    const Orvel::Property* maximum = properties.getValueForKey("PinMaxAngle");
    // Missing limits default to a quarter turn to either side.
    mPinMinAngle = minimum ? minimum->asFloat() * ObjectTuning::kDegreesToRadians : -ObjectTuning::kPi * 0.5f;
    mPinMaxAngle = maximum ? maximum->asFloat() * ObjectTuning::kDegreesToRadians : ObjectTuning::kPi * 0.5f;
}

void InteractiveObject::_applyPathProperties(const Orvel::PropertyList& properties)
{
    if (!properties.keyExists("PathPos0"))
        return;
    // Points are relative to the object's position at the time of this call, unless PathIsGlobal
    // is set; the scale applies in both cases. At (10, 5) with scale (2, 2), the point (3, 0)
    // becomes (16, 5), or (6, 0) when global.
    const Orvel::Vector2 base
        = flagOf(properties.getValueForKey("PathIsGlobal")) ? Orvel::Vector2::Zero : getWorldPosition2D();
    const Orvel::Vector2 scale = getWorldScale2D();
    std::vector<Orvel::Vector2> path;
    for (int i = 0;; ++i)
    {
        const Orvel::Property* point = properties.getValueForKey("PathPos" + std::to_string(i));
        if (!point)
            break;
        const Orvel::Vector2 p = point->asVector2();
        path.push_back(base + Orvel::Vector2(p.x * scale.x, p.y * scale.y));
    }
    // Replaces the whole earlier path. Numbering ends at the first missing PathPos key.
    mPath = path;
    mConstraintType = 1;
}

void InteractiveObject::_resetMotorLists(const Orvel::PropertyList& properties)
{
    // One entry more than the path has points, so even an object without a path has one. The lists
    // restart from defaults on each setProperties call, and the motor values come from that call's
    // list alone.
    const size_t entries = mPath.size() + 1;
    mMotorMoveSpeeds.assign(entries, 1.0f);
    mMotorWaitTimes.assign(entries, 0.0f);
    mMotorTurnSpeeds.assign(entries, 0.0f);
    mMotorWaitTurns.assign(entries, 0.0f);
    mBrokenSpeedMultiplier = DadezConstants::BROKEN_SWITCH_SPEED_MULTIPLIER;
    // Compares only the first two points; equal x counts as going right.
    mPathGoesRight = mPath.size() >= 2 && mPath[0].x <= mPath[1].x;

    // The bare key fills the whole list, then numbered keys replace single entries up to the first
    // gap. With three path points, MotorMoveSpeed 2 and MotorMoveSpeed0 5 give 5, 2, 2, 2.
    auto readList = [&properties, this](const std::string& key, std::vector<float>& list, float factor)
    {
        if (const Orvel::Property* all = properties.getValueForKey(key))
            std::fill(list.begin(), list.end(), all->asFloat() * factor);
        for (size_t i = 0; i <= mPath.size() && i < list.size(); ++i)
        {
            const Orvel::Property* one = properties.getValueForKey(key + std::to_string(i));
            if (!one)
                break;
            list[i] = one->asFloat() * factor;
        }
    };
    readList("MotorMoveSpeed", mMotorMoveSpeeds, 1.0f);
    if (const Orvel::Property* p = properties.getValueForKey("BrokenMotorSpeedMultiplier"))
        mBrokenSpeedMultiplier = p->asFloat();
    readList("MotorWaitTime", mMotorWaitTimes, 1.0f);
    readList("MotorTurnSpeed", mMotorTurnSpeeds, ObjectTuning::kDegreesToRadians);
    readList("MotorWaitTurn", mMotorWaitTurns, ObjectTuning::kDegreesToRadians);
}

void InteractiveObject::_applyVacuumProperties(const Orvel::PropertyList& properties)
{
    if (exactlyOne(properties.getValueForKey("IgnoreVacuum")))
    {
        // Only a polygon that was built is removed: before the load completes the index only
        // asks for one.
        if (mVacuumShapeIndex >= 0 && mVacuumBuilt && !mShapes.empty())
        {
            // pop_back relies on the built polygon being the last entry in both shape lists.
            mShapes.pop_back();
            mGlobalShapes.pop_back();
        }
        mVacuumShapeIndex = -1;
        mVacuumBuilt = false;
        return;
    }
    static const char* const kOpeningKeys[]
        = {"VacuumMaxD",     "VacuumForce",    "VacuumMaxForce", "VacuumOn",
           "VacuumFriction", "VacuumMinAngle", "VacuumMaxAngle", "VacuumRaycastOffset"};
    // At least one of these keys is needed to go on. A list with only VacuumBlows, VacuumBaseAngle
    // or a centre offset changes nothing here.
    bool open = false;
    for (const char* key : kOpeningKeys)
        open = open || properties.keyExists(key);
    if (!open)
        return;
    auto readFloat = [&properties](const char* key, float& out)
    {
        if (const Orvel::Property* p = properties.getValueForKey(key))
            out = p->asFloat();
    };
    readFloat("VacuumMaxD", mVacuumMaxD);
    // Vacuum angles are stored as written, without the conversion to radians that the pin angles
    // get.
    readFloat("VacuumMinAngle", mVacuumMinAngle);
    readFloat("VacuumMaxAngle", mVacuumMaxAngle);
    readFloat("VacuumForce", mVacuumForce);
    readFloat("VacuumMaxForce", mVacuumMaxForce);
    readFloat("VacuumBaseAngle", mVacuumBaseAngle);
    if (const Orvel::Property* p = properties.getValueForKey("VacuumOn"))
        mVacuumOn = exactlyOne(p);
    if (const Orvel::Property* p = properties.getValueForKey("VacuumBlows"))
        mVacuumBlows = exactlyOne(p);
    if (const Orvel::Property* p = properties.getValueForKey("VacuumCenterOffsetA"))
    {
        mVacuumCenterOffsetA = p->asVector2();
        // Offset A also sets B, so one key is enough for a single centre. A separate B is read
        // afterwards and wins.
        mVacuumCenterOffsetB = mVacuumCenterOffsetA;
    }
    if (const Orvel::Property* p = properties.getValueForKey("VacuumCenterOffsetB"))
        mVacuumCenterOffsetB = p->asVector2();
    readFloat("VacuumFriction", mVacuumFriction);
    readFloat("VacuumRaycastOffset", mVacuumRaycastOffset);
    // Only -1 is replaced, so an index already set survives later property lists.
    if (mVacuumShapeIndex == -1)
        mVacuumShapeIndex = 999;
}

void InteractiveObject::_applyPumpProperties(const Orvel::PropertyList& properties)
{
    const Orvel::Property* indices = properties.getValueForKey("PumpIndices");
    if (!indices)
        return;
    // Empty words are removed before numbering, so extra spaces do not shift the suffixes. The
    // suffix is the position in the list, not the sprite index: with "2 0", PumpOffset0 belongs to
    // sprite 2 and PumpOffset1 to sprite 0.
    std::vector<std::string> words;
    for (const std::string& word : Orvel::StringHelper::split(indices->asString(), ' '))
    {
        if (!word.empty())
            words.push_back(word);
    }
    for (size_t k = 0; k < words.size(); ++k)
    {
        const std::string suffix = std::to_string(k);
        const Orvel::Property* offsetProperty = properties.getValueForKey("PumpOffset" + suffix);
        const Orvel::Vector2 offset = offsetProperty ? offsetProperty->asVector2() : Orvel::Vector2::Zero;
        int index = 0;
        if (std::sscanf(words[k].c_str(), "%i", &index) != 1)
            index = 0;
        // Negative indices and those past the end of the chosen list are skipped, while an
        // unreadable word has become sprite 0.
        if (index < 0)
            continue;
        const bool background = exactlyOne(properties.getValueForKey("PumpIsBG" + suffix));
        std::vector<SpriteInfo>& list = background ? mBackgroundSprites : mForegroundSprites;
        if (static_cast<size_t>(index) >= list.size())
            continue;
        Orvel::Sprite* sprite = list[static_cast<size_t>(index)].sprite.get();
        // Taken before the sprite is detached, since its new parent changes what its local
        // position means.
        const Orvel::Vector2 worldPosition = sprite->getWorldPosition2D();
        auto* node = new Orvel::Node("PumpOffsetNode", -1);
        node->setLocalPosition2D(offset);
        node->setLocalAngleZ(0.0f);
        node->setLocalScale2D(Orvel::Vector2::One);
        if (sprite->getParent())
            sprite->getParent()->removeChild(sprite);
        addChild(node);
        node->addChild(sprite);
        // Puts the sprite back at its old world position under the new node, which must already be
        // attached for its transform to count. With the node at (4, 1), unrotated and at unit
        // scale, a sprite at (5, 3) gets the local position (1, 2).
        sprite->setLocalPosition2D(node->inverseTransformPoint(worldPosition));
        PumpInfo pump;
        pump.node.reset(node);
        (background ? mBackgroundPumps : mPumps).push_back(std::move(pump));
    }
}

} // namespace Dadez
