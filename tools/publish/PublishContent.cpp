// Publishes downloadable content as static files that any web server serves:
//
//   dadez_publish --site SITE --app APP --asset NAME --version V (--folder DIR | --file FILE)
//
// A folder (a pack's content: images, levels, hints, texts, an update script for the player database)
// is packed into a zip archive whose entries are the folder's relative paths; a single file is
// published as it is. The file goes to SITE/drav/api/downloadasset/APP/NAME and its entry (size,
// SHA-256, version, archive flag) into the catalogue SITE/drav/api/listassets/APP, replacing an older
// entry of the same name. Point the game's "contentServer" setting at BASE/drav/api/.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace fs = std::filesystem;

namespace
{
// Binary mode keeps the bytes exact, which the size and the hash in the catalogue depend on.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes to a neighbouring temporary file and renames it over the target, so that a server reading
// at the same time finds either the old file or the new one, not a half-written one. The inner
// block closes the stream, which flushes it, before the rename.
bool writeAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

// SHA-256 gives 32 bytes and so 64 lower-case digits, high half first: the byte 0xA7 becomes "a7".
std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i)
    {
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0xF]);
    }
    return text;
}

// Entries in name order, so the same folder gives the same archive.
bool zipFolder(const fs::path& folder, const fs::path& archive)
{
    // The paths are collected before packing because a directory iterator gives them in no
    // particular order.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        // Must come before the regular-file test, which follows links and would accept a link to a
        // file. One link refuses the whole folder.
        if (entry.is_symlink())
        {
            std::cerr << "dadez_publish: links are not published: " << entry.path() << "\n";
            return false;
        }
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (const fs::path& file : files)
    {
        // Entry names use forward slashes and leave out the folder itself: DIR/levels/a.txt is
        // stored as levels/a.txt.
        const std::string name = fs::relative(file, folder).generic_string();
        const std::string bytes = readAll(file);
        // The zeroed info carries no file time, so touching a file without changing it does not
        // alter the archive.
        zip_fileinfo info{};
        // The upper 16 bits hold the Unix mode, a regular file with rw-r--r--. Readers take it as
        // such because the version argument below names Unix as the host system in its high byte.
        info.external_fa = static_cast<uLong>(0100644) << 16;
        ok = ok && zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                           nullptr, 0, (3 << 8) | 20, 0, 1) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that it also runs after a failed entry and releases the handle; the
    // result still needs both to be good.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Exit code 2 stands for wrong arguments, 1 for work that failed.
int usage()
{
    std::cerr << "usage: dadez_publish --site SITE --app APP --asset NAME --version V (--folder DIR | --file FILE)\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    // Reads option and value in pairs. A repeated option keeps its last value, and a last word
    // without a partner is not stored.
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    for (const char* required : {"--site", "--app", "--asset", "--version"})
        if (options.count(required) == 0)
            return usage();
    // The counts are 0 or 1, so equal counts mean that both sources were given or neither was.
    if (options.count("--folder") == options.count("--file"))
        return usage();
    const fs::path site = options["--site"];
    const std::string app = options["--app"];
    const std::string asset = options["--asset"];
    // Both names become single path components below, where a slash or a dot name would lead to
    // another folder.
    for (const std::string& name : {app, asset})
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        {
            std::cerr << "dadez_publish: \"" << name << "\" is not a plain name\n";
            return 2;
        }

    const bool archive = options.count("--folder") != 0;
    const fs::path published = site / "drav/api/downloadasset" / app / asset;
    fs::create_directories(published.parent_path());
    if (archive)
    {
        // The archive is built beside its target, so the rename stays within one folder and
        // replaces the published file in one step.
        const fs::path temporary = published.string() + ".zip.tmp";
        fs::remove(temporary);
        if (!zipFolder(options["--folder"], temporary))
        {
            std::cerr << "dadez_publish: cannot pack " << options["--folder"] << "\n";
            return 1;
        }
        fs::rename(temporary, published);
    }
    else if (!writeAll(published, readAll(options["--file"])))
    {
        std::cerr << "dadez_publish: cannot write " << published << "\n";
        return 1;
    }
    // Reading the published file back gives size and hash from the bytes that are served, for
    // archives and single files alike.
    const std::string bytes = readAll(published);

    const fs::path catalogPath = site / "drav/api/listassets" / app;
    // With exceptions switched off, text that is not JSON gives a discarded value. Such a
    // catalogue, like a missing one, starts again as an empty object.
    nlohmann::json catalog = nlohmann::json::parse(fs::exists(catalogPath) ? readAll(catalogPath) : "{}", nullptr, false);
    if (catalog.is_discarded() || !catalog.is_object())
        catalog = nlohmann::json::object();
    // Indexing creates the missing levels, so a new catalogue gets its structure here.
    nlohmann::json& data = catalog["result"]["data"];
    if (!data.is_array())
        data = nlohmann::json::array();
    data.erase(std::remove_if(data.begin(), data.end(),
                              [&](const nlohmann::json& entry) { return entry.value("asset", "") == asset; }),
               data.end());
    const std::string fileName = archive ? asset + ".zip" : fs::path(options["--file"]).filename().string();
    data.push_back({{"asset", asset},
                    {"assetVersion", options["--version"]},
                    {"assetQuality", "HQ"},
                    {"assetType", "content"},
                    {"archive", archive},
                    {"extractToSubdirectory", false},
                    {"fileName", fileName},
                    {"fileSize", bytes.size()},
                    {"fileSizeUncompressed", bytes.size()},
                    {"language", "ge"},
                    {"sha256", sha256Hex(bytes)}});
    // The catalogue is written last: by the time it lists a version, that version's file is in
    // place.
    if (!writeAll(catalogPath, catalog.dump(2) + "\n"))
    {
        std::cerr << "dadez_publish: cannot write " << catalogPath << "\n";
        return 1;
    }
    std::printf("published %s %s (%zu bytes) for %s\n", asset.c_str(), options["--version"].c_str(), bytes.size(),
                app.c_str());
    return 0;
}
