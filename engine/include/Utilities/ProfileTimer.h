#pragma once

namespace Orvel
{

// Placeholder for frame profiling; the shell reserves its slots at start-up.
class ProfileTimer
{
public:
    static void reserve(int count) { (void)count; }
};

} // namespace Orvel
