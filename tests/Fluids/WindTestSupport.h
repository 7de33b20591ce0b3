// A stand-in for the level a wind simulation blows through: a set of solid cells by position
// rounded to whole units, a list of objects, and a bonus flag; the terrain test does nothing.
#pragma once

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Fluids/WindSimulation.h"
#include "Fluids/WindWorld.h"

namespace WindTest
{

class StubWindWorld : public Dadez::WindWorld
{
public:
    int windMaterialAt(const Orvel::Vector2& p) const override
    {
        return solid.count({int(std::floor(p.x)), int(std::floor(p.y))}) ? 2 : 0;
    }
    void resolveWindParticleVsGrid(Dadez::WindParticle&, bool, bool) override { ++terrainTests; }
    const std::vector<Dadez::InteractiveObject*>& windObjects() override { return objects; }
    bool isBonusLevel() const override { return bonus; }

    std::set<std::pair<int, int>> solid;
    std::vector<Dadez::InteractiveObject*> objects;
    bool bonus = false;
    int terrainTests = 0;
};

// A simulation over (0, 0)..(100, 60): 40 x 24 cells of 2.5 units.
inline std::unique_ptr<Dadez::WindSimulation> makeWind(StubWindWorld& world)
{
    return std::make_unique<Dadez::WindSimulation>(Orvel::AABB({0.0f, 0.0f}, {100.0f, 60.0f}), &world);
}

} // namespace WindTest
