// Cost of the file services on their hot paths: a content read through the variant search, opening an
// entry of a large archive by name, and running statements through the database layer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <minizip/zip.h>
#include <sqlite3.h>

#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "IO/ZipArchiveReader.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

namespace
{

std::string scratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dadez-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

struct QuietLogs
{
    QuietLogs() { Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL; }
    ~QuietLogs() { Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_VERBOSE; }
};

void deleteBuffer(void* parameters)
{
    delete[] static_cast<Orvel::ReadFileCallbackParameters*>(parameters)->buffer;
}

// A tablet asks for four names per handler; the file is found under its plain name in the second.
void BM_FileManagerVariantSearch(benchmark::State& state)
{
    QuietLogs quiet;
    const std::string root = scratchDirectory();
    {
        std::FILE* file = std::fopen((root + "/bg.png").c_str(), "wb");
        std::fputs("png", file);
        std::fclose(file);
    }
    Orvel::PlatformManager* platform = Orvel::PlatformManager::getInstancePtr();
    platform->mPlatformFlags = 4096 | 16384 | 1 | 64;
    Orvel::FileManager* manager = Orvel::FileManager::getInstancePtr();
    manager->updatePlatformTags();
    manager->mFileMapper.addFile(root + "/bg.png");
    manager->mDefaultHandler->addBasePath(root, 50);
    const auto callback = Orvel::CreateCallbackPtr(&deleteBuffer);
    for (auto _ : state)
        manager->readFile("/bg.png", callback);
    manager->mDefaultHandler->removeBasePath(root);
    platform->resetToDefaults();
    manager->updatePlatformTags();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FileManagerVariantSearch);

// Opening one entry by name among a thousand is a map lookup and one jump.
void BM_ZipOpenEntryByName(benchmark::State& state)
{
    QuietLogs quiet;
    const std::string root = scratchDirectory();
    const std::string archive = root + "/big.zip";
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < 1000; ++i)
    {
        const std::string name = "Textures/tile_" + std::to_string(i) + ".png";
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(zip, name.data(), static_cast<unsigned>(name.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    Orvel::ZipArchiveReader reader(archive);
    uint32_t size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.readFile("Textures/tile_777.png", size));
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ZipOpenEntryByName);

// One bound update of a player-database row.
void BM_DatabaseBoundUpdate(benchmark::State& state)
{
    QuietLogs quiet;
    const std::string root = scratchDirectory();
    const std::string path = root + "/bench.db";
    sqlite3* database = nullptr;
    sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(database, "CREATE TABLE T (Name TEXT, Value INTEGER); INSERT INTO T VALUES ('row', 0);", nullptr,
                 nullptr, nullptr);
    sqlite3_close(database);
    Orvel::DatabaseManager::openDatabase(path, 4321);
    Orvel::DatabaseManager::queryDatabase(4321, "PRAGMA synchronous = OFF");
    int value = 0;
    for (auto _ : state)
        Orvel::DatabaseManager::updateEntry(4321, "T", "Value = ?", "Name = ?", {Orvel::SQLValue(++value), "row"});
    Orvel::DatabaseManager::closeDatabase(4321);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_DatabaseBoundUpdate);

} // namespace
