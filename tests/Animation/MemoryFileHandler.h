/*
 * Serves file reads out of a map held in memory and assembles binary test data byte by byte. The
 * handler adds itself to the FileManager when constructed and removes itself when destroyed, so
 * its files can be found only while the object lives. Text and byte vectors end up in the same
 * map, and a read hands a fresh copy of the stored bytes to the base class. The writer appends to
 * one growing vector, and its appending calls return the writer so that they can be chained.
 */
#pragma once

// A file handler serving files from memory, mounted ahead of every other handler for one test;
// it counts the reads it serves so tests can tell whether a file was read again.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "IO/FileHandler.h"
#include "IO/FileManager.h"

namespace TestSupport
{

class MemoryFileHandler : public Orvel::FileHandler
{
public:
    MemoryFileHandler() { Orvel::FileManager::getInstancePtr()->addFileHandler(-100, this); }
    ~MemoryFileHandler() override { Orvel::FileManager::getInstancePtr()->removeFileHandler(this); }

    void addFile(const std::string& path, const std::string& text)
    {
        mFiles[path] = std::vector<uint8_t>(text.begin(), text.end());
    }
    void addFile(const std::string& path, const std::vector<uint8_t>& bytes) { mFiles[path] = bytes; }
    int readsOf(const std::string& path) const
    {
        auto it = mReads.find(path);
        return it == mReads.end() ? 0 : it->second;
    }

    void fileExists(const std::string& name, const Orvel::SharedPtr<Orvel::Callback>& callback,
                    const Orvel::PropertyList* userData) override
    {
        _answerExists(name, mFiles.count(name) == 0 ? std::string() : name, callback, userData);
    }

    void readFile(const std::string& name, const Orvel::SharedPtr<Orvel::Callback>& callback,
                  const Orvel::PropertyList* userData) override
    {
        auto it = mFiles.find(name);
        if (it == mFiles.end())
        {
            // An unknown name is answered as well, with a null buffer, and is not counted.
            _answerRead(name, nullptr, 0, name, callback, userData);
            return;
        }
        ++mReads[name];
        // One byte more than the content, so an empty file still has a real buffer; a 3-byte file
        // allocates 4 and reports 3.
        auto* buffer = new unsigned char[it->second.size() + 1];
        // An empty vector's data() may be null, which memcpy must not be given.
        if (!it->second.empty())
            std::memcpy(buffer, it->second.data(), it->second.size());
        buffer[it->second.size()] = 0;
        _answerRead(name, buffer, static_cast<uint32_t>(it->second.size()), name, callback, userData);
    }

    const char* getName() const override { return "MEMORY"; }

private:
    std::map<std::string, std::vector<uint8_t>> mFiles;
    std::map<std::string, int> mReads;
};

// Little-endian bytes for building binary test files.
class ByteWriter
{
public:
    template <typename T>
    ByteWriter& put(T value)
    {
        // Takes the value's bytes as they lie in memory. Callers spell out T because it sets the
        // width: put<uint16_t>(1) adds two bytes.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        mBytes.insert(mBytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    // A counted name: byte count including the terminating zero, the text, the zero.
    ByteWriter& name(const std::string& text)
    {
        // "hip" gives a count of 4 and takes 8 bytes in all.
        put<uint32_t>(static_cast<uint32_t>(text.size() + 1));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        mBytes.push_back(0);
        return *this;
    }
    ByteWriter& bytes(const std::vector<uint8_t>& more)
    {
        mBytes.insert(mBytes.end(), more.begin(), more.end());
        return *this;
    }
    size_t size() const { return mBytes.size(); }
    std::vector<uint8_t>& data() { return mBytes; }
    // Overwrites bytes already written and never grows the vector, so offset + 4 must not exceed
    // size().
    void patch32(size_t offset, uint32_t value) { std::memcpy(&mBytes[offset], &value, 4); }

private:
    std::vector<uint8_t> mBytes;
};

} // namespace TestSupport
