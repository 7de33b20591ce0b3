// Small value types of the level world shared by the loader, the terrain passes and the tests: the
// per-cell terrain record, its collision states and edge bits, and the material and fluid numbers
// the level image codes.
#pragma once

#include <cstdint>

#include "Math/Vector2.h"

namespace Dadez
{

namespace WorldDefs
{

// Materials of the terrain, as the level image's palette indices 0 to 6 code them.
enum Material : uint8_t
{
    MT_Empty = 0,
    MT_Dirt = 1,
    MT_Rock = 2,
    MT_Ice = 3,
    MT_Algae = 4,
    MT_Coal = 5,
    MT_ObjectFill = 6,
};

// The five fluids; palette indices 7 to 11 spawn them.
enum Fluid : int32_t
{
    FT_None = -1,
    FT_Steam = 0,
    FT_CloudWater = 1,
    FT_Water = 2,
    FT_AcidWater = 3,
    FT_Cloud = 4,
    FT_Count = 5,
};

constexpr float PhysicsUpdateRate = 1.0f / 60.0f;
constexpr int GAME_BOUNDS_ADDED_CELLS = 56;
constexpr int VIS_BLOCK_SHIFT_SIZE = 5;
constexpr int VIS_BLOCK_SIZE = 1 << VIS_BLOCK_SHIFT_SIZE;
constexpr int NUM_PARTICLES = 400;
constexpr float PARTICLE_COLLISION_RADIUS = 0.1f;
constexpr float TOUCH_RADIUS = 3.0f;
constexpr float TOUCH_RADIUS_BONUS = 5.0f;
constexpr float STARSEED_CUT_RADIUS = 4.0f;
constexpr float DRAIN_CUT_RADIUS = 4.0f;
constexpr float SWITCH_CUT_RADIUS = 3.0f;
constexpr int GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS = 2;
constexpr float BONUS_3_STAR_MULTIPLIER = 1.0f;
constexpr float BONUS_2_STAR_MULTIPLIER = 1.5f;
constexpr float BONUS_1_STAR_MULTIPLIER = 2.0f;

// Particle mass by fluid (steam is light).
inline float particleMass(int fluid) { return fluid == FT_Steam ? 0.25f : 1.0f; }

// Fluid word of level files and requirement strings; FT_None for an unknown word.
int fluidFromWord(const char* word);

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
