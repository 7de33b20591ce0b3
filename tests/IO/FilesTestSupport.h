#pragma once

// Small helpers for the file, archive and database tests: a temporary directory that removes itself,
// file writing, zip archives built with minizip's writer, and scratch SQLite databases.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include "IO/DatabaseManager.h"

namespace FilesTest
{

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dadez-files-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        mPath = ::mkdtemp(buffer.data()) ? buffer.data() : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }

private:
    std::string mPath;
};

// While it lives, no file of this process may grow past `bytes`: a write past it fails part way
// (EFBIG), as on a full disk. SIGXFSZ is ignored meanwhile, so that the failure reaches the writer.
// Standard error captured by a test is a file too: capture nothing while a limit stands.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mKept);
        mKeptHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = mKept;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mKept);
        std::signal(SIGXFSZ, mKeptHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mKept{};
    void (*mKeptHandler)(int) = SIG_DFL;
};

inline void writeFile(const std::string& path, const std::string& contents)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    file << contents;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct ZipEntry
{
    std::string name;
    std::string data;
    bool deflate = true;
};

inline bool makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries)
    {
        zip_fileinfo info{};
        ok = ok
            && zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     entry.deflate ? Z_DEFLATED : 0, entry.deflate ? Z_BEST_COMPRESSION : 0, 0)
                == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Creates a database file holding the schema, for DatabaseManager::openDatabase (which never creates).
inline bool makeDatabase(const std::string& path, const std::string& schema)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        sqlite3_close(database);
        return false;
    }
    const bool ok = sqlite3_exec(database, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return ok;
}

// A database open under a key for the test's lifetime.
class ScratchDatabase
{
public:
    ScratchDatabase(int key, const std::string& schema)
        : mKey(key)
    {
        mOpen = makeDatabase(mDir / "test.db", schema) && Orvel::DatabaseManager::openDatabase(mDir / "test.db", key);
    }
    ~ScratchDatabase() { Orvel::DatabaseManager::closeDatabase(mKey); }

    bool isOpen() const { return mOpen; }
    int key() const { return mKey; }
    std::string path() const { return mDir / "test.db"; }
    const TempDir& dir() const { return mDir; }

private:
    TempDir mDir;
    int mKey;
    bool mOpen = false;
};

} // namespace FilesTest
