/*
 * Loads animation curves into one cache, either singly from XML files or many at once from a
 * binary collection, and tells the waiting callers when they arrive. A request is filed as pending
 * under its path before the read starts, and later requests for that path join it; the read
 * callback parses the data, frees the buffer and answers everyone waiting. Collection data is
 * parsed completely into a temporary list and enters the cache only if the whole file was valid.
 * Each cached curve carries the ID of its collection, by which unloading finds it again. The name
 * filter is static state that must be set while a collection is being parsed.
 */
#include "Animation/CurveManager.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <map>

#include "CurveBinary.h"
#include "CurveLog.h"
#include "IO/BasicBinaryReader.h"
#include "IO/FileManager.h"

namespace Orvel
{

namespace
{

constexpr uint32_t kMagicVersion1 = 0xC081EC54u;
// Two layouts share this magic, so a version number follows it; the version 1 magic is followed
// directly by the curve count.
constexpr uint32_t kMagicVersion2And3 = 0xC081EC55u;
// Entries choose their value record with 1 to 3, which map to IDs 0 to 2; ID 3 is therefore kept
// for positions.
constexpr uint8_t kPositionRecordID = 3;

// The folder name of a stored curve name: the last folder of its directory part; a name
// without "/" is its own folder name.
std::string folderNameOf(const std::string& name)
{
    // "hero/run/arm" has the directory "hero/run" and so the folder "run"; "run/arm" gives "run",
    // and plain "arm" gives "arm".
    const size_t lastSlash = name.rfind('/');
    if (lastSlash == std::string::npos)
        return name;
    const std::string directory = name.substr(0, lastSlash);
    const size_t folderStart = directory.rfind('/');
    return folderStart == std::string::npos ? directory : directory.substr(folderStart + 1);
}

// An empty filter lets every folder through, so "load nothing" can't be expressed with an empty
// set.
bool passesFilter(const std::string& folder)
{
    return CurveManager::tempAnimationsToLoad.empty() || CurveManager::tempAnimationsToLoad.count(folder) != 0;
}

void logCollectionError(const char* what)
{
    Logger::printf(CurveLog::kTag, Logger::LS_ERROR, "ERROR: curve collection rejected: %s\n", what);
}

// The compression header of versions 2 and 3: either numbered records or one value and one
// position record for every curve.
struct CompressionHeader
{
    // Must be filled in before read() is called, because it decides which records the header
    // contains.
    uint32_t flags = 0;
    std::map<uint8_t, CompressionRecord> records;
    CompressionRecord valueRecord;
    CompressionRecord positionRecord;

    bool read(BasicBinaryReader& reader)
    {
        if (flags & CCF_Skeletal_Animation_Collection)
        {
            uint32_t count = 0;
            // A record takes 9 bytes: one for the ID and four each for min and max. The product is
            // formed in 64 bits because a count of 477218589 would wrap to 5 in 32 bits and pass
            // the check.
            if (!CurveBinary::read(reader, count) || static_cast<uint64_t>(count) * 9 > CurveBinary::remaining(reader))
            {
                logCollectionError("compression records run past the end");
                return false;
            }
            for (uint32_t i = 0; i < count; ++i)
            {
                uint8_t id = 0;
                CompressionRecord record;
                if (!CurveBinary::read(reader, id) || !CurveBinary::read(reader, record.min)
                    || !CurveBinary::read(reader, record.max))
                    return false;
                // A repeated ID makes the whole header invalid instead of letting the later record
                // silently replace the earlier one.
                if (records.count(id) != 0)
                {
                    Logger::printf(CurveLog::kTag, Logger::LS_ERROR,
                                   "ERROR: Two compression records have the same id: [%d]\n", static_cast<int>(id));
                    return false;
                }
                records[id] = record;
            }
            return true;
        }
        // Without numbered records, a compressed file has exactly two ranges, values first and
        // positions second. With neither compression flag nothing is stored here, and both records
        // keep their defaults.
        if (flags & (CCF_1_Byte_Compression | CCF_2_Byte_Compression))
        {
            return CurveBinary::read(reader, valueRecord.min) && CurveBinary::read(reader, valueRecord.max)
                && CurveBinary::read(reader, positionRecord.min) && CurveBinary::read(reader, positionRecord.max);
        }
        return true;
    }

    // An ID that the file didn't define yields a default record, not an error.
    CompressionRecord recordWithID(uint8_t id) const
    {
        auto it = records.find(id);
        return it == records.end() ? CompressionRecord{} : it->second;
    }
};

// One curve entry of versions 2 and 3: name, kind, record choice, record.
bool readVersion2Entry(BasicBinaryReader& reader, const CompressionHeader& header, std::string& name,
                       SharedPtr<Curve>& curve)
{
    // Kind and record choice are single bytes here, whereas version 1 stores the kind in 32 bits.
    // The choice byte is present, and must be consumed, even when the file has no numbered
    // records.
    uint8_t type = 0;
    uint8_t choice = 0;
    if (!CurveBinary::readName(reader, name) || !CurveBinary::read(reader, type) || !CurveBinary::read(reader, choice))
    {
        logCollectionError("curve entry runs past the end");
        return false;
    }
    CompressionRecord valueRecord = header.valueRecord;
    CompressionRecord positionRecord = header.positionRecord;
    if (header.flags & CCF_Skeletal_Animation_Collection)
    {
        // Checked before the subtraction below: a choice of 0 would otherwise become ID 255.
        // Choice 1 selects record 0 and choice 3 selects record 2.
        if (choice < 1 || choice > 3)
        {
            logCollectionError("record choice out of range");
            return false;
        }
        valueRecord = header.recordWithID(static_cast<uint8_t>(choice - 1));
        positionRecord = header.recordWithID(kPositionRecordID);
    }
    // Reads the curve's own data from the reader, so on success the reader stands at the next
    // entry. The raw pointer is owned here until the SharedPtr below takes it.
    Curve* parsed = createCurveForTypeFromBuffer(type, header.flags, reader, positionRecord, valueRecord, 0.0f);
    if (!parsed)
    {
        logCollectionError("unknown curve kind or malformed curve record");
        return false;
    }
    curve = SharedPtr<Curve>(parsed);
    return true;
}

} // namespace

// Shared placeholder that getCurve hands out while a file is still being read, so the caller has a
// usable curve in the meantime.
SharedPtr<Curve> CurveManager::EmptyCurve(new LinearCurve());
SharedPtr<Curve> CurveManager::OneCurve(new LinearCurve(1.0f));
std::set<std::string> CurveManager::tempAnimationsToLoad;
uint32_t CurveManager::nextCollectionID = 0;

CurveManager* CurveManager::getManager()
{
    // Created on the first call and never deleted here, so the member callbacks given to the file
    // manager keep a valid target.
    static CurveManager* instance = new CurveManager();
    return instance;
}

CurveManager::CurveManager()
    : mFileManager(FileManager::getInstancePtr())
{
}

// A cached curve is delivered at once, with the callback run before this returns. Otherwise the
// address of curveOut is stored and written when the read finishes, so the caller's pointer must
// stay alive and in place until then.
void CurveManager::getCurve(SharedPtr<Curve>& curveOut, const std::string& path, const SharedPtr<Callback>& callback)
{
    auto cached = mCurves.find(path);
    if (cached != mCurves.end())
    {
        curveOut = cached->second.curve;
        if (callback)
        {
            CurveLoadedParameters parameters{path, cached->second.curve, 1};
            callback->invoke(&parameters);
        }
        return;
    }
    // Must be tested before the insertion below, which would make every path look pending. Only
    // the first request starts a read; the others wait for the same one.
    const bool alreadyPending = mPendingCurves.count(path) != 0;
    // The request is filed and the placeholder set before the read starts, so a read that
    // completed immediately would still find the request and its result wouldn't be overwritten.
    mPendingCurves.insert({path, PtrCurvePtrCallback{&curveOut, callback}});
    curveOut = EmptyCurve;
    if (!alreadyPending)
        mFileManager->readFile(path, CreateMemberCallbackPtr(*this, &CurveManager::_curveFileRead), PropertyList(),
                               PP_PLAIN_NAME_ONLY);
}

void CurveManager::_curveFileRead(void* data)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(data);
    // The requested path: pending requests are filed under it.
    std::string path = read->path;
    SharedPtr<Curve> curve;
    if (read->result == ResultCode_Success)
    {
        // The path may have entered the cache while the file was being read, for example from a
        // collection; that curve is then used and the XML isn't parsed.
        auto cached = mCurves.find(path);
        if (cached != mCurves.end())
            curve = cached->second.curve;
        else if (read->buffer && read->length > 0)
        {
            // The parser may not use the network, and its own messages are silenced; a document
            // without a root is reported below instead.
            xmlDocPtr doc
                = xmlReadMemory(reinterpret_cast<const char*>(read->buffer), static_cast<int>(read->length),
                                path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
            xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
            if (root)
            {
                // With a threshold of 0 the linear readers hold back no key, since no difference
                // is smaller than 0.
                if (Curve* parsed = Curve::loadFromXml(root, 0.0f))
                    curve = SharedPtr<Curve>(parsed);
            }
            else
                Logger::printf(CurveLog::kTag, Logger::LS_ERROR, "ERROR! no root element in XML\n");
            if (doc)
                xmlFreeDoc(doc);
        }
    }
    // The callback owns the buffer and frees it on success and failure alike. Clearing the field
    // keeps the file manager from seeing a dangling pointer.
    delete[] read->buffer;
    read->buffer = nullptr;

    // The requests are copied and removed from the map before any callback runs. A callback may
    // call getCurve again, which changes the map and must not find this finished read still
    // pending.
    auto range = mPendingCurves.equal_range(path);
    std::vector<PtrCurvePtrCallback> requests;
    for (auto it = range.first; it != range.second; ++it)
        requests.push_back(it->second);
    mPendingCurves.erase(path);
    bool first = true;
    // Every waiting request gets the same curve. If nothing could be loaded, that is a null
    // pointer, which replaces the placeholder.
    for (const PtrCurvePtrCallback& request : requests)
    {
        *request.curveOut = curve;
        // Only a curve that loaded is kept: a file missing now (content not yet mounted or
        // downloaded) is read again by the next request instead of staying empty for good.
        if (first && curve)
            mCurves[path] = CurveMapEntry{curve, 0};
        first = false;
        if (request.callback)
        {
            CurveLoadedParameters parameters{path, curve, read->result};
            request.callback->invoke(&parameters);
        }
    }
}

// Files the callback and starts a read unless one for this path is already under way, in which
// case the callback just waits for that read. Unlike getCurve, it doesn't look for an earlier
// finished load, so a later call reads the file again.
void CurveManager::loadCurveCollection(const std::string& path, const SharedPtr<Callback>& callback,
                                       const std::set<std::string>& names)
{
    const bool alreadyPending = mPendingCollections.count(path) != 0;
    mPendingCollections.insert({path, callback});
    if (alreadyPending)
        return;
    // Set before the read starts, because the read callback takes its filter from here.
    tempAnimationsToLoad = names;
    mFileManager->readFile(path, CreateMemberCallbackPtr(*this, &CurveManager::_collectionFileRead), PropertyList(),
                           PP_PLAIN_NAME_ONLY);
}

void CurveManager::loadCurveCollection(const std::string& path, const SharedPtr<Callback>& callback)
{
    // An empty set means no filter, so the entire collection is loaded.
    loadCurveCollection(path, callback, std::set<std::string>());
}

// Parses the finished read, then resets the filter and frees the buffer before anyone is told.
// Callbacks also run after a failure, with loaded set to false.
void CurveManager::_collectionFileRead(void* data)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(data);
    const std::string path = read->path;
    bool loaded = false;
    if (read->result == ResultCode_Success && read->buffer)
        loaded = loadCurveCollectionFromMemory(path, read->buffer, read->length, tempAnimationsToLoad);
    else
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR, "ERROR: curve collection [%s] not found\n", path.c_str());
    tempAnimationsToLoad.clear();
    delete[] read->buffer;
    read->buffer = nullptr;

    // Copied and erased first, as for single curves, so a callback can request the same collection
    // again and start a new read.
    auto range = mPendingCollections.equal_range(path);
    std::vector<SharedPtr<Callback>> callbacks;
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second);
    mPendingCollections.erase(path);
    for (const SharedPtr<Callback>& callback : callbacks)
    {
        if (callback)
        {
            CollectionLoadedParameters parameters{path, loaded};
            callback->invoke(&parameters);
        }
    }
}

// Skips 0 when the counter wraps, because 0 marks curves loaded on their own. Unloading a
// collection can therefore never match those.
uint32_t CurveManager::_nextID()
{
    ++nextCollectionID;
    if (nextCollectionID == 0)
        nextCollectionID = 1;
    return nextCollectionID;
}

bool CurveManager::loadCurveCollectionFromMemory(const std::string& path, const uint8_t* data, uint64_t size,
                                                 const std::set<std::string>& names)
{
    // The helpers read the filter from the static set, so it is swapped in for the parse and
    // restored on success and failure. When names refers to that very set, as in a call from the
    // read callback, the assignment changes nothing.
    const std::set<std::string> previousFilter = tempAnimationsToLoad;
    tempAnimationsToLoad = names;
    BasicBinaryReader reader(data, size);
    std::vector<ParsedCurve> parsed;
    const bool ok = _readCollection(reader, parsed);
    tempAnimationsToLoad = previousFilter;
    if (!ok)
    {
        Logger::printf(CurveLog::kTag, Logger::LS_ERROR,
                       "ERROR: [%s] is not a valid curve collection; nothing of it is loaded\n", path.c_str());
        return false;
    }
    // The whole file was valid: only now do its curves enter the cache.
    const uint32_t id = _nextID();
    // A key already in the cache is replaced and now belongs to this collection, so unloading the
    // earlier one leaves it alone. If a name occurs twice in the file, the last entry wins.
    for (ParsedCurve& entry : parsed)
        mCurves[entry.key] = CurveMapEntry{entry.curve, id};
    mCollections.push_back(CurveCollection{path, id, true});
    return true;
}

// Picks the layout by magic and version. It adds to parsed even when it later fails, so the list
// may be used only if this returns true.
bool CurveManager::_readCollection(BasicBinaryReader& reader, std::vector<ParsedCurve>& parsed)
{
    uint32_t magic = 0;
    if (!CurveBinary::read(reader, magic))
    {
        logCollectionError("file too short");
        return false;
    }
    bool ok = false;
    if (magic == kMagicVersion1)
        ok = _readVersion1(reader, parsed);
    else if (magic == kMagicVersion2And3)
    {
        uint32_t version = 0;
        if (!CurveBinary::read(reader, version) || (version != 2 && version != 3))
        {
            logCollectionError("unknown version");
            return false;
        }
        ok = _readVersion2Or3(reader, version, parsed);
    }
    else
    {
        logCollectionError("wrong magic");
        return false;
    }
    // The last record must end exactly at the end of the buffer; left-over bytes mean that the
    // counts and the data disagree.
    if (ok && !reader.eob())
    {
        logCollectionError("bytes after the last record");
        return false;
    }
    return ok;
}

bool CurveManager::_readVersion1(BasicBinaryReader& reader, std::vector<ParsedCurve>& parsed)
{
    uint32_t count = 0;
    if (!CurveBinary::read(reader, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        uint32_t type = 0;
        if (!CurveBinary::readName(reader, name) || !CurveBinary::read(reader, type))
        {
            logCollectionError("curve entry runs past the end");
            return false;
        }
        // Entries have no stored size, so even a curve that the filter rejects has to be parsed to
        // reach the next one.
        Curve* curve = createCurveForTypeFromBuffer(type, reader);
        if (!curve)
        {
            logCollectionError("unknown curve kind or malformed curve record");
            return false;
        }
        // Takes ownership before the filter is applied, so a rejected curve is released at the end
        // of the iteration.
        SharedPtr<Curve> shared(curve);
        if (passesFilter(folderNameOf(name)))
            parsed.push_back(ParsedCurve{name, shared});
    }
    return true;
}

bool CurveManager::_readVersion2Or3(BasicBinaryReader& reader, uint32_t version, std::vector<ParsedCurve>& parsed)
{
    CompressionHeader header;
    uint32_t count = 0;
    uint32_t unused = 0;
    // Version 2 stores the curve count and then the flags. Version 3 stores three numbers with the
    // flags in the middle; the outer two are read only to move past them, since its counts are in
    // the folders.
    if (version == 2)
    {
        if (!CurveBinary::read(reader, count) || !CurveBinary::read(reader, header.flags))
            return false;
    }
    else if (!CurveBinary::read(reader, unused) || !CurveBinary::read(reader, header.flags)
             || !CurveBinary::read(reader, unused))
        return false;
    if (!header.read(reader))
        return false;

    // Version 2 is a flat list whose entries carry their full names, so the filter looks at the
    // folder part of each name.
    if (version == 2)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string name;
            SharedPtr<Curve> curve;
            if (!readVersion2Entry(reader, header, name, curve))
                return false;
            if (passesFilter(folderNameOf(name)))
                parsed.push_back(ParsedCurve{name, curve});
        }
        return true;
    }

    // Version 3: a pre-order folder tree; the stack holds (name, subfolders not yet read).
    std::vector<std::pair<std::string, uint32_t>> stack;
    // Starts at 1 for the root and grows by the subfolder count of each folder entered. Every pass
    // consumes a folder header, so an excessive count ends in a failed read, not in an endless
    // loop.
    uint64_t foldersToRead = 1;
    while (foldersToRead > 0)
    {
        --foldersToRead;
        // Taken before the name is read because the subtree size counts from the start of the
        // folder's header.
        const uint64_t folderStart = reader.getCurrentOffset();
        std::string name;
        uint32_t subtreeSize = 0;
        uint32_t curveCount = 0;
        uint32_t folderCount = 0;
        if (!CurveBinary::readName(reader, name) || !CurveBinary::read(reader, subtreeSize)
            || !CurveBinary::read(reader, curveCount) || !CurveBinary::read(reader, folderCount))
        {
            logCollectionError("folder runs past the end");
            return false;
        }
        // Drops finished folders so that the top of the stack is the parent of the folder just
        // read. With root holding A and B: A leaves root with 1 to go and is pushed with 0; on
        // reading B, A is popped, root falls to 0, and the path becomes "root/B/".
        while (!stack.empty() && stack.back().second == 0)
            stack.pop_back();
        if (!stack.empty())
            --stack.back().second;

        // Only a folder with curves of its own is tested; one without them is entered so that its
        // subfolders can be tested. A rejected folder is skipped together with everything below
        // it.
        if (curveCount > 0 && !passesFilter(name))
        {
            const uint64_t folderEnd = folderStart + subtreeSize;
            // The end must lie at or after the current position, or the seek would go backwards
            // and read data twice, and it must lie within the buffer. A folder starting at 100
            // with size 60 ends at 160; with its header ending at 130, the seek is 30 bytes.
            if (folderEnd < reader.getCurrentOffset() || folderEnd > reader.getBufferSize())
            {
                logCollectionError("folder size out of range");
                return false;
            }
            reader.seek(static_cast<int64_t>(folderEnd - reader.getCurrentOffset()),
                        BasicBinaryReader::SEEK_ORIGIN_CURRENT);
            // The subfolders were passed over by the seek, so they are neither pushed nor added to
            // foldersToRead. The parent's count was already lowered above.
            continue;
        }
        stack.push_back({name, folderCount});
        foldersToRead += folderCount;
        std::string prefix;
        for (const auto& level : stack)
            prefix += level.first + "/";
        for (uint32_t i = 0; i < curveCount; ++i)
        {
            std::string curveName;
            SharedPtr<Curve> curve;
            if (!readVersion2Entry(reader, header, curveName, curve))
                return false;
            parsed.push_back(ParsedCurve{prefix + curveName, curve});
        }
    }
    return true;
}

// Removes the first loaded record with this path and the cached curves that carry its ID. An
// unknown path changes nothing.
void CurveManager::unloadCurveCollection(const std::string& path)
{
    for (auto it = mCollections.begin(); it != mCollections.end(); ++it)
    {
        if (it->name != path || !it->loaded)
            continue;
        const uint32_t id = it->collectionID;
        for (auto curve = mCurves.begin(); curve != mCurves.end();)
        {
            if (curve->second.collectionID == id)
                curve = mCurves.erase(curve);
            else
                ++curve;
        }
        // Erasing invalidates the loop's iterator, so the function must return right after it.
        mCollections.erase(it);
        return;
    }
}

} // namespace Orvel
