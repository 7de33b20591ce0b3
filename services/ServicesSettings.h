#pragma once
// The settings of the service clients (analytics, promoter, sponsor images, referral store), from one
// small JSON file in the user's configuration folder ("services.json", beside the desktop's own
// "settings.json"): a flat object of texts and truth values. Endpoints, keys, user ids and passwords
// live here and nowhere in the code; a client whose endpoint is not set sends nothing and fails
// nothing. Values are never logged: a malformed file or key is named in the log, its value is not.

#include <map>
#include <string>

namespace Services
{
class ServicesSettings
{
public:
    static constexpr const char* kFileName = "services.json";
    // Plain http to the loopback host (the test servers); https is always allowed.
    static constexpr const char* kAllowLoopbackHttp = "allowLoopbackHttp";

    // The settings of `folder`/services.json; empty (every client off) when the file is missing,
    // a logged error and empty when it is not a JSON object.
    static ServicesSettings load(const std::string& folder);
    // The part of load after reading; `nameForLog` names the source in the log.
    static ServicesSettings parse(const std::string& text, const std::string& nameForLog);

    // The text under `key`; empty when absent (a value of another kind is logged and dropped).
    std::string text(const std::string& key) const;
    bool has(const std::string& key) const { return mTexts.count(key) != 0; }
    // False when the file was there but was not a JSON object (or was too large to read).
    bool readable() const { return mReadable; }
    // The truth value under `key`; `fallback` when absent.
    bool flag(const std::string& key, bool fallback = false) const;

    void setText(const std::string& key, std::string value) { mTexts[key] = std::move(value); }
    void setFlag(const std::string& key, bool value) { mFlags[key] = value; }

private:
    std::map<std::string, std::string> mTexts;
    std::map<std::string, bool> mFlags;
    bool mReadable = true;
};
} // namespace Services
