#pragma once

// Small fixture levels for world tests: a map and the objects on it, built through the harness.
#include <string>
#include <vector>

#include "World/WorldHarness.h"

namespace TestSupport
{

struct FixtureLevel
{
    const char* name;
    std::vector<std::string> rows;
    void (*addObjects)(WorldHarness&);
};

// Every fixture level, for tests that run them all.
const std::vector<FixtureLevel>& fixtureLevels();

} // namespace TestSupport
