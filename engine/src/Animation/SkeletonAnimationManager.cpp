/*
 * Loads sets of animations for one skeleton from XML or binary data, and starts or pauses the
 * skeleton's sprite animations together with the current animation. A path load first applies the
 * replace or add behaviour, then reads the file, whose callback passes the bytes to the matching
 * from-memory method and frees them. XML elements are turned into animations one after another,
 * while a binary set is parsed into records in full before anything is built. An optional set of
 * names limits both the animations and the curves requested from CurveManager.
 */
#include "Animation/SkeletonAnimationManager.h"

#include <cstring>
#include <vector>

#include "Animation/CurveManager.h"
#include "Animation/Skeleton.h"
#include "Graphics/Sprites/SpriteCore.h"
#include "Animation/SkeletonAnimationReader.h"
#include "Containers/PropertyList.h"
#include "IO/BasicBinaryReader.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

const char* const kTag = "OrvelAnimation";

// Sibling lists in a parsed XML tree also hold text nodes, such as the whitespace between tags, so
// the node type is tested before the name. A null node gives false.
bool isElement(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

} // namespace

const char* const SkeletonAnimationManager::ANIMATION_LIST_POINTER_KEY = "anilist_pointer";
// Name filter for binary loads, shared by all instances. It is filled before the read, used by
// loadAnimationBinFromMemory and emptied in _animationBinHasLoaded; an empty set means that every
// record is wanted.
std::set<std::string> SkeletonAnimationManager::tempAnimationsToLoad;

SkeletonAnimationManager::SkeletonAnimationManager(Skeleton* skeleton)
    : mSkeleton(skeleton)
{
}

void SkeletonAnimationManager::_handleLoadBehavior(int behaviour)
{
    // An unknown value is logged and then acts like ALB_ADD. This runs before the file is read, so
    // ALB_REPLACE has already cleared the old animations when a read fails.
    if (behaviour == ALB_REPLACE)
        clear();
    else if (behaviour != ALB_ADD)
        Logger::printf(kTag, Logger::LS_ERROR, "Unknown animation load behaviour %d; animations kept\n", behaviour);
}

void SkeletonAnimationManager::loadAnimationsFromXml(const std::string& path, int behaviour)
{
    _handleLoadBehavior(behaviour);
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(this, &SkeletonAnimationManager::_animationsHaveLoaded), PropertyList(),
        PP_PLAIN_NAME_ONLY);
}

void SkeletonAnimationManager::loadAnimationsFromXml(const std::string& path, int behaviour,
                                                     const std::set<std::string>& names)
{
    _handleLoadBehavior(behaviour);
    // The read completes inside readFile, so the filter can live on this stack frame. It travels as a
    // typed pointer property and is honoured only when it is the very set this call made.
    const std::set<std::string> filter(names);
    PropertyList request;
    request.setValueForKey(ANIMATION_LIST_POINTER_KEY, Property(static_cast<const void*>(&filter)));
    // The former pointer is put back after the read, so a filtered load started while another is
    // in progress leaves the outer one its own filter.
    const std::set<std::string>* previous = mPendingXmlFilter;
    mPendingXmlFilter = &filter;
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(this, &SkeletonAnimationManager::_animationsHaveLoaded), request,
        PP_PLAIN_NAME_ONLY);
    mPendingXmlFilter = previous;
}

void SkeletonAnimationManager::_animationsHaveLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    const std::set<std::string>* filter = nullptr;
    if (const Property* pointer = read->userData ? read->userData->getValueForKey(ANIMATION_LIST_POINTER_KEY) : nullptr)
    {
        // The pointer from the property is only compared, never dereferenced; the filter used is
        // the typed member. On a mismatch the load goes on unfiltered.
        if (pointer->getType() == Property::PT_POINTER && mPendingXmlFilter
            && pointer->asPointer() == static_cast<const void*>(mPendingXmlFilter))
            filter = mPendingXmlFilter;
        else
            Logger::printf(kTag, Logger::LS_ERROR, "Animation filter of [%s] is not this load's; ignored\n",
                           read->path.c_str());
    }
    if (read->result != ResultCode_Success || !read->buffer)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Animation file [%s] not found\n", read->path.c_str());
        return;
    }
    loadAnimationXmlFromMemory(read->buffer, read->length, filter);
    // The callback owns the buffer once the read has succeeded. Nulling the field keeps a freed
    // pointer out of the shared parameters.
    delete[] read->buffer;
    read->buffer = nullptr;
}

void SkeletonAnimationManager::loadAnimationXmlFromMemory(const void* data, size_t size,
                                                          const std::set<std::string>* filter)
{
    XMLDocument document(data, size, "Animations");
    if (!document.isValid())
        return;
    const xmlNodePtr root = document.getRoot();
    if (XML::hasAttribute(root, "curveCollection"))
    {
        mCurveCollectionName = XML::getAttribute(root, "curveCollection");
        if (filter)
            CurveManager::getManager()->loadCurveCollection(mCurveCollectionName, SharedPtr<Callback>(), *filter);
        else
            CurveManager::getManager()->loadCurveCollection(mCurveCollectionName, SharedPtr<Callback>());
    }
    for (xmlNodePtr element = root->children; element; element = element->next)
    {
        if (!isElement(element, "Animation"))
            continue;
        // A null filter admits every animation, but an empty set admits none, unlike the binary
        // loader, where an empty set admits all.
        if (filter && filter->count(XML::getAttribute(element, "name")) == 0)
            continue;
        addAnimation(SkeletonAnimationReader::createAnimationFromXmlNode(element, mSkeleton, this));
    }
}

void SkeletonAnimationManager::loadAnimationsFromBin(const std::string& path, int behaviour)
{
    _handleLoadBehavior(behaviour);
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(this, &SkeletonAnimationManager::_animationBinHasLoaded), PropertyList(),
        PP_TRY_PLATFORM_VARIANTS);
}

void SkeletonAnimationManager::loadAnimationsFromBin(const std::string& path, int behaviour,
                                                     const std::set<std::string>& names)
{
    _handleLoadBehavior(behaviour);
    tempAnimationsToLoad = names;
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(this, &SkeletonAnimationManager::_animationBinHasLoaded), PropertyList(),
        PP_PLAIN_NAME_ONLY);
}

void SkeletonAnimationManager::_animationBinHasLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    if (read->result == ResultCode_Success && read->buffer)
    {
        if (!loadAnimationBinFromMemory(read->buffer, read->length))
            Logger::printf(kTag, Logger::LS_ERROR, "Animation set [%s] rejected\n", read->path.c_str());
    }
    else
        Logger::printf(kTag, Logger::LS_ERROR, "Animation set [%s] not found\n", read->path.c_str());
    tempAnimationsToLoad.clear();
    delete[] read->buffer;
    read->buffer = nullptr;
}

bool SkeletonAnimationManager::loadAnimationBinFromMemory(const uint8_t* data, uint64_t size)
{
    BasicBinaryReader reader(data, size);
    const uint32_t magic = reader.readUInt32();
    const uint16_t version = reader.readUInt16();
    if (reader.failed() || magic != BINARY_MAGIC)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Animation set: bad magic or short header\n");
        return false;
    }
    if (version != 1)
        return true; // other versions are not ours to read: nothing loads, silently
    // A fresh reader starts at byte 0 again, because _loadV1AnimationBin steps over the magic and
    // version itself.
    BasicBinaryReader whole(data, size);
    return _loadV1AnimationBin(whole, tempAnimationsToLoad);
}

bool SkeletonAnimationManager::_loadV1AnimationBin(BasicBinaryReader& reader, const std::set<std::string>& names)
{
    using Record = SkeletonAnimationReader::AnimationRecord;
    // Skips the magic, the version and a further 16-bit field, 8 bytes in all, to reach the record
    // count.
    reader.readUInt32();
    reader.readUInt16();
    reader.readUInt16();
    const uint32_t count = reader.readUInt32();
    std::string curveCollection;
    reader.read(curveCollection);
    if (reader.failed())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Animation set: header runs past the end\n");
        return false;
    }

    // The whole set is checked before anything is created, so a damaged file adds nothing.
    std::vector<Record> records;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The record size counts from the first byte of the name, so it covers the name and the
        // size field as well. A record at offset 100 with size 60 ends at 160; if name and size
        // took 14 bytes, the reader stands at 114 and skipping the record moves it 46 bytes on.
        const uint64_t start = reader.getCurrentOffset();
        Record record;
        reader.read(record.name);
        const uint32_t recordSize = reader.readUInt32();
        const uint64_t end = start + recordSize;
        // A size too small to cover what was just read fails the second test, and one that reaches
        // past the buffer fails the third.
        if (reader.failed() || end < reader.getCurrentOffset() || end > reader.getBufferSize())
        {
            Logger::printf(kTag, Logger::LS_ERROR, "Animation set: record %u does not fit the file\n", i);
            return false;
        }
        if (!names.empty() && names.count(record.name) == 0)
        {
            reader.seek(static_cast<int64_t>(end - reader.getCurrentOffset()), BasicBinaryReader::SEEK_ORIGIN_CURRENT);
            continue;
        }
        // The body must end exactly at the stated size; a shorter or longer one rejects the whole
        // set.
        if (!SkeletonAnimationReader::readRecordBody(reader, record) || reader.getCurrentOffset() != end)
        {
            Logger::printf(kTag, Logger::LS_ERROR, "Animation set: record %u [%s] does not match its size\n", i,
                           record.name.c_str());
            return false;
        }
        records.push_back(std::move(record));
    }
    if (!reader.eob())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Animation set: %llu bytes after the last record\n",
                       static_cast<unsigned long long>(reader.getBytesLeft()));
        return false;
    }

    if (!curveCollection.empty())
    {
        mCurveCollectionName = curveCollection;
        if (!names.empty())
            CurveManager::getManager()->loadCurveCollection(curveCollection, SharedPtr<Callback>(), names);
        else
            CurveManager::getManager()->loadCurveCollection(curveCollection, SharedPtr<Callback>());
    }
    for (const Record& record : records)
    {
        // A null result means a bone or sprite was not found. That animation is left out, and the
        // set still counts as loaded.
        if (Animation* animation = SkeletonAnimationReader::buildAnimation(record, mSkeleton, this))
            addAnimation(animation);
    }
    return true;
}

// Starts the base class playback first, then the sprites; without a skeleton just the first part
// runs.
void SkeletonAnimationManager::playCurrentAnimation()
{
    AnimationManager::playCurrentAnimation();
    if (mSkeleton)
        mSkeleton->playSpriteAnimations();
}

void SkeletonAnimationManager::pauseCurrentAnimation()
{
    AnimationManager::pauseCurrentAnimation();
    if (mSkeleton)
        mSkeleton->pauseSpriteAnimations();
}

} // namespace Orvel
