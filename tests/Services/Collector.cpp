/*
 * A loopback HTTP server for tests that checks the signature of each posted form, stores accepted
 * ones in SQLite and answers with a property list, or stalls, fails or breaks off when told to. A
 * POST goes through handle, which applies the mode, recomputes the signature with the Protocol
 * functions, stores the fields and replies; a GET returns bytes given through serve. Server
 * threads and the test thread share Impl, whose mutex covers the mode, files, counters and
 * database. Stalled requests go on when release is called, when the collector is destroyed or
 * after 10 seconds.
 */
#include "Services/Collector.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlite3.h>
#include <unistd.h>

namespace TestServers
{
namespace Protocol
{
namespace
{
// Works byte by byte: letters, digits and the kept characters pass, the rest become "%" and two
// upper-case hex digits. A space gives %20, and the two UTF-8 bytes of "é" give %C3%A9.
std::string escapeExcept(const std::string& text, const std::string& kept)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c != 0 && kept.find(static_cast<char>(c)) != std::string::npos))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string base64(const unsigned char* bytes, size_t length)
{
    // Four characters for every started group of 3 bytes, plus one for the terminating NUL that
    // EVP_EncodeBlock writes: 20 bytes need 4 * 7 + 1 = 29, and the resize then leaves 28.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(length));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::string sign(const std::string& secret, const std::string& base)
{
    // The key is the secret followed by "&". The 20-byte SHA-1 digest becomes 28 base64 characters
    // ending in "=", which is escaped to %3D, so the result matches only a signature escaped the
    // same way.
    const std::string key = secret + "&";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(base.data()),
         base.size(), digest, &length);
    return encodeParameter(base64(digest, length));
}
} // namespace

std::string encodeURL(const std::string& text)
{
    // "&", "=", "/" and "%" are not kept, so text already escaped by pairs is escaped again here:
    // %2B turns into %252B.
    return escapeExcept(text, "-_.!~*'();@$,");
}

std::string encodeParameter(const std::string& text)
{
    return escapeExcept(text, "-_.~");
}

// The map gives the fields in key order, which the signer has to follow too. Keys go in as they
// are; values turn spaces into "+" before escaping, so b = "x y" and a = "1" give a=1&b=x%2By.
std::string pairs(const std::map<std::string, std::string>& fields)
{
    std::string joined;
    for (const auto& [key, value] : fields)
    {
        if (key == "api_sig")
            continue;
        std::string text = value;
        for (char& c : text)
            if (c == ' ')
                c = '+';
        joined += (joined.empty() ? "" : "&") + key + "=" + encodeParameter(text);
    }
    return joined;
}

std::string analyticsSignature(const std::string& secret, const std::map<std::string, std::string>& fields)
{
    return sign(secret, encodeURL(pairs(fields)));
}

std::string generalSignature(const std::string& secret, const std::string& method, const std::string& url,
                             const std::map<std::string, std::string>& fields)
{
    return sign(secret, method + "&" + encodeURL(url) + "&" + encodeURL(pairs(fields)));
}

std::string okReply()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>status</key><dict>"
           "<key>code</key><integer>1</integer><key>reason</key><string>OK</string></dict></dict></plist>\n";
}
} // namespace Protocol

// The secret, authorization and port are set before the server thread starts and stay unchanged,
// so they are read without the lock; the mode, counters, files and database are used under the
// mutex once the server runs.
struct Collector::Impl
{
    std::string secret;
    std::string authorization;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    sqlite3* db = nullptr;
    mutable std::mutex mutex;
    std::condition_variable released;
    Mode mode = Mode::Accept;
    // A counter rather than a flag: a stalled request remembers the value it saw and goes on once
    // it differs, even if the mode has been set to Stall again meanwhile.
    uint64_t releaseGeneration = 0;
    std::string promoterReply = Protocol::okReply();
    std::map<std::string, std::string> files;
    int requests = 0;
    int rejected = 0;
    int repeats = 0;
    std::vector<std::string> rejections;
    std::atomic<bool> stopping{false};

    void handle(const httplib::Request& request, httplib::Response& response);
    bool store(const std::map<std::string, std::string>& fields);
};

// Returns true for a new row and false when the signature is already there: the UNIQUE column
// makes INSERT OR IGNORE skip the row, which leaves sqlite3_changes at 0.
bool Collector::Impl::store(const std::map<std::string, std::string>& fields)
{
    auto field = [&fields](const char* key) {
        const auto found = fields.find(key);
        return found != fields.end() ? found->second : std::string();
    };
    std::string all;
    for (const auto& [key, value] : fields)
        all += key + "=" + value + "\n";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO events (signature, method, session_hash, timestamp, data, fields) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &statement, nullptr);
    const std::string values[] = {field("api_sig"), field("method"), field("session_hash"),
                                  field("timestamp"), field("data"), all};
    for (int i = 0; i < 6; ++i)
        sqlite3_bind_text(statement, i + 1, values[i].c_str(), static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return sqlite3_changes(db) > 0;
}

void Collector::Impl::handle(const httplib::Request& request, httplib::Response& response)
{
    std::unique_lock<std::mutex> lock(mutex);
    ++requests;
    if (mode == Mode::Stall)
    {
        const uint64_t generation = releaseGeneration;
        // The wait gives up the lock, so other requests and the test's calls get through. After a
        // release the mode is Accept; after 10 s it may still be Stall, which no later branch
        // singles out, so the request is then handled normally.
        released.wait_for(lock, std::chrono::seconds(10),
                          [this, generation] { return stopping.load() || releaseGeneration != generation; });
    }
    if (mode == Mode::Fail)
    {
        response.status = 500;
        response.set_content("collector told to fail", "text/plain");
        return;
    }
    std::map<std::string, std::string> fields;
    for (const auto& [name, part] : request.files)
        fields[name] = part.content;
    std::string reason;
    const auto sig = fields.find("api_sig");
    if (sig == fields.end())
        reason = "no signature";
    else if (request.path == "/analytics")
    {
        if (sig->second != Protocol::analyticsSignature(secret, fields))
            reason = "analytics signature does not match";
        else if (!authorization.empty() && request.get_header_value("Authorization") != authorization)
            reason = "credentials do not match";
    }
    else if (sig->second
             != Protocol::generalSignature(secret, "POST", "http://127.0.0.1:" + std::to_string(port) + request.path,
                                           fields))
        reason = "signature does not match";
    if (!reason.empty())
    {
        ++rejected;
        rejections.push_back(request.path + ": " + reason);
        response.status = 403;
        response.set_content("<plist version=\"1.0\"><dict><key>status</key><dict><key>code</key><integer>2"
                             "</integer><key>reason</key><string>"
                                 + reason + "</string></dict></dict></plist>",
                             "application/xml");
        return;
    }
    // A resent form is only counted; it gets the same reply as a new one, so the sender can treat
    // it as delivered.
    if (!store(fields))
        ++repeats;
    const std::string body = request.path == "/ads/get" ? promoterReply : Protocol::okReply();
    if (mode == Mode::Drop)
    {
        // The form is already stored when the reply breaks off. For a 200-byte body the header
        // promises 1200 bytes, the first call writes 100, and the next call, at offset 100,
        // returns false, which ends the transfer. The body is captured by value because this runs
        // after handle has returned.
        response.set_content_provider(body.size() + 1000, "application/xml",
                                      [body](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              return false;
                                          sink.write(body.data(), body.size() / 2);
                                          return true;
                                      });
        return;
    }
    response.set_content(body, "application/xml");
}

Collector::Collector(std::string secret, std::string authorization, std::filesystem::path database)
    : mImpl(std::make_unique<Impl>())
{
    Impl& impl = *mImpl;
    impl.secret = std::move(secret);
    impl.authorization = std::move(authorization);
    sqlite3_open(database.c_str(), &impl.db);
    sqlite3_exec(impl.db,
                 "CREATE TABLE IF NOT EXISTS events (signature TEXT UNIQUE, method TEXT, session_hash TEXT, "
                 "timestamp TEXT, data TEXT, fields TEXT)",
                 nullptr, nullptr, nullptr);
    impl.server.Post(R"(/.*)", [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.handle(request, response);
    });
    impl.server.Get(R"(/.*)", [&impl](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(impl.mutex);
        const auto found = impl.files.find(request.path);
        if (found == impl.files.end())
            response.status = 404;
        else
            response.set_content(found->second, "application/octet-stream");
    });
    // Binding before the thread starts makes the port known by the time the constructor returns;
    // the system picks a free one.
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    for (int attempt = 0; attempt < 500 && !impl.server.is_running(); ++attempt)
        usleep(2000);
}

Collector::~Collector()
{
    {
        std::lock_guard<std::mutex> lock(mImpl->mutex);
        // Set under the lock so that a handler just about to wait cannot miss the notification.
        // Stalled handlers have to finish before the join, and the database is closed only after
        // it because they still use it.
        mImpl->stopping = true;
    }
    mImpl->released.notify_all();
    mImpl->server.stop();
    mImpl->thread.join();
    sqlite3_close(mImpl->db);
}

std::string Collector::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(mImpl->port);
}

void Collector::setMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->mode = mode;
}

void Collector::release()
{
    {
        std::lock_guard<std::mutex> lock(mImpl->mutex);
        // The generation and the mode change under one lock, so a freed request finds Accept when
        // it reads the mode.
        ++mImpl->releaseGeneration;
        mImpl->mode = Mode::Accept;
    }
    mImpl->released.notify_all();
}

void Collector::setPromoterReply(std::string plist)
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->promoterReply = std::move(plist);
}

void Collector::serve(const std::string& path, std::string bytes)
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->files[path] = std::move(bytes);
}

std::vector<Collector::Stored> Collector::stored() const
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    std::vector<Stored> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(mImpl->db, "SELECT method, session_hash, timestamp, data, fields FROM events ORDER BY rowid",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
        auto text = [statement](int column) {
            const unsigned char* value = sqlite3_column_text(statement, column);
            return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        Stored row{text(0), text(1), text(2), text(3), {}};
        const std::string all = text(4);
        size_t start = 0;
        while (start < all.size())
        {
            const size_t end = all.find('\n', start);
            const std::string line = all.substr(start, end - start);
            // Splits at the first "=", so a value may hold more of them: "data=a=b" gives the key
            // data and the value a=b.
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                row.fields[line.substr(0, equals)] = line.substr(equals + 1);
            start = end == std::string::npos ? all.size() : end + 1;
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

int Collector::storedCount() const
{
    return static_cast<int>(stored().size());
}

namespace
{
// Open TCP connections on a local loopback port, as the kernel lists them: established ones and
// ones whose peer closed but this side has not yet (a request still to read or answer).
int openConnectionsOnPort(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    int open = 0;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state))
            continue;
        const size_t colon = local.find(':');
        if (colon == std::string::npos)
            continue;
        const int localPort = static_cast<int>(std::strtol(local.c_str() + colon + 1, nullptr, 16));
        // 01: established, 08: close wait.
        if (localPort == port && (state == "01" || state == "08"))
            ++open;
    }
    return open;
}
} // namespace

// The connections are counted at least once, so a bound of zero still gives true when none is
// open.
bool Collector::waitUntilNoConnectionIsOpen(std::chrono::steady_clock::duration bound) const
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (openConnectionsOnPort(mImpl->port) > 0)
    {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int Collector::requests() const
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->requests;
}

int Collector::rejected() const
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->rejected;
}

int Collector::repeats() const
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->repeats;
}

std::vector<std::string> Collector::rejections() const
{
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->rejections;
}
} // namespace TestServers
