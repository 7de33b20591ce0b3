// Transition set-up from arbitrary property lists and frame times: no crash, no undefined behaviour.
// Input: one byte picks the kind ("w" the widget slide, else by the byte modulo 4: wipe, fade, block, iris), then
// "key=value" lines; the bytes after an empty line are the frame times, one per byte, in 1/64 s (the high bit makes
// them negative).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Containers/PropertyList.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Iris.h"
#include "ScreenManagement/Transition_Widget_Slide.h"
#include "ScreenManagement/Transition_Wipe.h"
#include "Utilities/Logger.h"

namespace
{

std::unique_ptr<Orvel::Transition> makeKind(std::uint8_t pick)
{
    if (pick == 'w')
        return std::make_unique<Orvel::Transition_Widget_Slide>();
    switch (pick % 4)
    {
    case 0:
        return std::make_unique<Orvel::Transition_Wipe>();
    case 1:
        return std::make_unique<Orvel::Transition_Fade>();
    case 2:
        return std::make_unique<Orvel::Transition_Block>();
    default:
        return std::make_unique<Orvel::Transition_Iris>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    Orvel::Logger::mMinimalSeverityToLog = Orvel::Logger::LS_FATAL + 1;
    Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    std::unique_ptr<Orvel::Transition> transition = makeKind(data[0]);

    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t timesAt = text.find("\n\n");
    const std::string lines = text.substr(0, timesAt);
    Orvel::PropertyList properties;
    std::size_t start = 0;
    while (start < lines.size())
    {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        const std::string line = lines.substr(start, end - start);
        const std::size_t equals = line.find('=');
        // Texture names would load files; the font name is only looked up.
        if (equals != std::string::npos && line.compare(0, equals, Orvel::Transition::tk_irisTextureName) != 0)
            properties.setValueForKey(line.substr(0, equals), Orvel::Property(line.substr(equals + 1)));
        start = end + 1;
    }

    transition->setup(1.0f, properties);
    if (timesAt != std::string::npos)
    {
        for (std::size_t i = timesAt + 2; i < text.size() && i < timesAt + 200; ++i)
        {
            const auto byte = static_cast<std::uint8_t>(text[i]);
            const float dt = static_cast<float>(byte & 0x7f) / 64.0f * ((byte & 0x80) ? -1.0f : 1.0f);
            if (transition->update(dt) == Orvel::Transition::PHASE_FINISHED)
                break;
        }
    }
    return 0;
}
