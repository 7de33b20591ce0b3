#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Animation/Curve.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class FileManager;
class BasicBinaryReader;

// Handed to getCurve callbacks; lives only for the call.
struct CurveLoadedParameters
{
    std::string path;
    SharedPtr<Curve> curve;
    int32_t result = 0; // 1 found (or cached), 3 not found
};

// Handed to loadCurveCollection callbacks; lives only for the call.
struct CollectionLoadedParameters
{
    std::string path;
    bool loaded = false;
};

// The process-wide cache of curves by content path, filled from curve files and from binary
// curve collections.
class CurveManager
{
public:
    struct CurveMapEntry
    {
        SharedPtr<Curve> curve;
        uint32_t collectionID = 0;
    };

    struct CurveCollection
    {
        std::string name;
        uint32_t collectionID = 0;
        bool loaded = false;
    };

    struct PtrCurvePtrCallback
    {
        SharedPtr<Curve>* curveOut = nullptr;
        SharedPtr<Callback> callback;
    };

    static CurveManager* getManager();

    // Fills curveOut and calls callback (may be empty) with a CurveLoadedParameters.
    void getCurve(SharedPtr<Curve>& curveOut, const std::string& path, const SharedPtr<Callback>& callback);
    // Reads a collection, keeping only curves whose folder name is in names (empty keeps all).
    void loadCurveCollection(const std::string& path, const SharedPtr<Callback>& callback,
                             const std::set<std::string>& names);
    void loadCurveCollection(const std::string& path, const SharedPtr<Callback>& callback);
    void unloadCurveCollection(const std::string& path);

    // Parses a collection's bytes as if they had been read from path; false (nothing entered,
    // an error logged) for a file that is not a valid collection.
    bool loadCurveCollectionFromMemory(const std::string& path, const uint8_t* data, uint64_t size,
                                       const std::set<std::string>& names);

    bool hasCurve(const std::string& key) const { return mCurves.count(key) != 0; }
    // The cached curve of a key, or an empty pointer; never reads a file.
    SharedPtr<Curve> findCachedCurve(const std::string& key) const
    {
        auto it = mCurves.find(key);
        return it == mCurves.end() ? SharedPtr<Curve>() : it->second.curve;
    }
    size_t getCachedCurveCount() const { return mCurves.size(); }
    const std::list<CurveCollection>& getCollections() const { return mCollections; }

    static SharedPtr<Curve> EmptyCurve;
    static SharedPtr<Curve> OneCurve;
    static std::set<std::string> tempAnimationsToLoad;
    static uint32_t nextCollectionID;

private:
    CurveManager();

    void _curveFileRead(void* parameters);
    void _collectionFileRead(void* parameters);

    struct ParsedCurve
    {
        std::string key;
        SharedPtr<Curve> curve;
    };
    bool _readCollection(BasicBinaryReader& reader, std::vector<ParsedCurve>& parsed);
    bool _readVersion1(BasicBinaryReader& reader, std::vector<ParsedCurve>& parsed);
    bool _readVersion2Or3(BasicBinaryReader& reader, uint32_t version, std::vector<ParsedCurve>& parsed);
    uint32_t _nextID();

    std::map<std::string, CurveMapEntry> mCurves;
    std::list<CurveCollection> mCollections;
    FileManager* mFileManager;
    std::multimap<std::string, PtrCurvePtrCallback> mPendingCurves;
    std::multimap<std::string, SharedPtr<Callback>> mPendingCollections;
};

} // namespace Orvel
