// Small value types of the level world shared by the loader, the terrain passes and the tests: the
// per-cell terrain record, its collision states and edge bits.
#pragma once

#include <cstdint>

#include "Data/DadezConstants.h"
#include "Math/Vector2.h"

namespace Dadez
{

// The game constants the world uses, with the few values only the world needs.
namespace WorldDefs
{

using namespace DadezConstants;

enum : int32_t
{
    FT_None = -1,
    FT_Count = 5,
};

constexpr int VIS_BLOCK_SIZE = 1 << VIS_BLOCK_SHIFT_SIZE;

// Particle mass by fluid, from the fluid tuning records (steam is light).
inline float particleMass(int fluid)
{
    return FluidDescriptions[fluid].particleMass;
}

} // namespace WorldDefs

// One cell of the material grid (and of the cloud grid).
struct MaterialInfo
{
    Orvel::Vector2 pointA;   // start of the cell's collision segment (cell centre at load)
    Orvel::Vector2 pointB;   // end of the collision segment
    uint8_t recheck = 0;     // the cell takes part in the next cell pass
    int32_t nearestEdge = 0; // index of a neighbouring edge cell, or -1
    uint8_t edgeMaterial = 0;
    uint8_t material = 0;
    uint8_t collisionStatus = 0;
    uint8_t fillEdges = 0;
    uint8_t outlineEdges = 0;
    uint8_t collisionEdges = 0;
};

enum CollisionStatus : uint8_t
{
    CS_Empty = 1,
    CS_Edge = 2,
    CS_Solid = 3,
};

// Edge-mask bits: the neighbour on that side is open. Rows grow downwards, so "up" is row - 1.
enum Direction : int32_t
{
    DIR_Up = 1,
    DIR_Right = 2,
    DIR_Down = 4,
    DIR_Left = 8,
};

enum EdgeTypeFlag : int32_t
{
    ET_Fill = 0,
    ET_Outline = 1,
    ET_Collision = 2,
};

} // namespace Dadez
