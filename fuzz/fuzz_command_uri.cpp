// Parses the input as a command URI and as a parameter text, and dispatches it to a handler.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "Utilities/PushCommand.h"

namespace
{
// Stands in for a real command handler. The cast is unchecked, so dispatch must pass a
// CommandData; storing the summed sizes in a volatile keeps the three string reads from being
// optimised away.
void handler(void* data)
{
    auto* command = static_cast<Orvel::CommandData*>(data);
    volatile size_t total = command->command.size() + command->id.size() + command->fragment.size();
    (void)total;
}
} // namespace

// libFuzzer calls this once before the first input, so both registrations are already on the
// dispatcher for each later Parse and are not repeated per input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    Orvel::PushCommand* dispatcher = Orvel::PushCommand::Get();
    dispatcher->Register(Orvel::CreateCallbackPtr(&handler), "TimedPromotion");
    dispatcher->Register(Orvel::CreateCallbackPtr(&handler), "open", "1", "x");
    dispatcher->OnGameLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Orvel::CommandData parsed;
    Orvel::PushCommand::ParseURI(text, parsed);
    std::map<std::string, std::string> parameters;
    Orvel::PushCommand::ParseKVpair(text, parameters);
    Orvel::PushCommand::Get()->Parse(text);
    return 0;
}
