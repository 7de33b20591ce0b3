// The analytics collector of the tests: a loopback server that checks every request's signature with
// the configured secret (the analytics form on /analytics, the general form, which includes the method
// and the address, on every other path), checks the credentials header when one is configured, stores
// accepted events in SQLite (a request stored once however often it arrives: its signature is unique)
// and answers with a property list. It can be told to fail (500), stall (hold each answer until
// released, at most ten seconds) or drop connections half way through the answer.
//
// Its signature check is written here from the protocol's rules, apart from the client's code: it
// encodes with its own tables and signs with OpenSSL's HMAC directly.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <chrono>
#include <string>
#include <vector>

namespace TestServers
{
class Collector
{
public:
    enum class Mode
    {
        Accept,
        Fail,
        Stall,
        Drop,
    };

    struct Stored
    {
        std::string method;
        std::string sessionHash;
        std::string timestamp;
        std::string data;
        std::map<std::string, std::string> fields;
    };

    // authorization: the whole expected "Authorization" value, or empty to check none.
    Collector(std::string secret, std::string authorization, std::filesystem::path database);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    std::string baseURL() const;
    std::string analyticsURL() const { return baseURL() + "/analytics"; }
    std::string promoterURL() const { return baseURL() + "/ads/get"; }
    std::string tokenURL() const { return baseURL() + "/misc/notifications/save_notification"; }

    void setMode(Mode mode);
    // Lets every stalled answer go.
    void release();
    // The reply to the promoter path (a property-list document).
    void setPromoterReply(std::string plist);
    // Serves bytes at a path (sponsor images).
    void serve(const std::string& path, std::string bytes);

    // Read from the SQLite database.
    std::vector<Stored> stored() const;
    int storedCount() const;
    int requests() const;
    int rejected() const;
    // Requests whose signature was already stored.
    int repeats() const;
    std::vector<std::string> rejections() const;
    // Waits until no connection to the collector is open (an answer it is yet to give to a client
    // that may be gone), at most `bound`; false when one is still open then. A test that kills a
    // client calls it before changing the mode, so that a request the client sent before it died is
    // answered in the mode it was sent in.
    bool waitUntilNoConnectionIsOpen(std::chrono::steady_clock::duration bound) const;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

// Encoders and signature written from the protocol's rules, for the collector and for the tests' tables.
namespace Protocol
{
std::string encodeURL(const std::string& text);
std::string encodeParameter(const std::string& text);
std::string pairs(const std::map<std::string, std::string>& fields);
std::string analyticsSignature(const std::string& secret, const std::map<std::string, std::string>& fields);
std::string generalSignature(const std::string& secret, const std::string& method, const std::string& url,
                             const std::map<std::string, std::string>& fields);
std::string okReply();
} // namespace Protocol
} // namespace TestServers
