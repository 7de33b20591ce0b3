// Reads the input as a backend reply (an XML or a binary property list): its status, content and the
// standard reply fields, and the promoter's "response" record, as the response and the promoter read
// them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLABackendResponse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<Services::QLABackendConnection> connection
        = Services::QLABackendConnection::initWithURL("https://backend.invalid/", "key", "secret");
    const Services::PlistValue reply
        = Services::QLABackendResponse::parseReply(std::string(reinterpret_cast<const char*>(data), size));
    connection->_processStandardResponseFields(reply);
    if (const Services::PlistValue* status = reply.find("status"))
        if (const Services::PlistValue* code = status->find("code"))
            (void)Services::parameterText(*code);
    if (const Services::PlistValue* response = reply.find("response"))
        if (const Services::PlistValue* record = response->find("data"))
            if (const Services::PlistValue* content = record->find("content"))
                (void)Services::parameterText(*content);
    return 0;
}
