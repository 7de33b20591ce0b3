// Terrain meshing: per drawing block and per visible material (dirt, rock, ice) one fill mesh of
// greedy rectangles plus fillet triangles, and one outline ribbon along the material's edge. The
// meshes are kept per block; their GL buffers are made on the drawing thread the first time the
// world draws (or after a context rebuild) and refilled there from the blocks that were remeshed.
#include <algorithm>
#include <cmath>

#include <GLES/gl.h>

#include "Graphics/GLExtensions.h"
#include "Graphics/GraphicsGL.h"
#include "World/World.h"

namespace Dadez
{

// Indexed by material number, as is the table of offsets below, so a meshed material must have a
// number below 4. The colour goes into the vertices unchanged.
const Orvel::Color World::mMaterialColor[4] = {Orvel::Color(255, 255, 255, 255), Orvel::Color(140, 140, 140, 255),
                                               Orvel::Color(200, 200, 200, 255), Orvel::Color(255, 255, 255, 255)};
// Measured in texels of the rock mask: _terrainVertex divides by the mask's width and height, so
// 12 on a mask 1024 wide shifts the coordinate by about 0.012.
const Orvel::Vector2 World::mMaterialTextureOffset[4] = {Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(-7.2f, 6.0f),
                                                         Orvel::Vector2(12.0f, -8.0f), Orvel::Vector2(0.0f, 0.0f)};

namespace
{

using namespace WorldDefs;

constexpr int kBlock = VIS_BLOCK_SIZE;
constexpr int kMeshedMaterials[3] = {MT_Dirt, MT_Rock, MT_Ice};
// Strips that start this many cells past a block's right and bottom edges still belong to it.
constexpr int kStripReach = 5;

// Callers use this before indexing a table by material; anything else is either skipped or treated
// as dirt.
bool isMeshed(int material)
{
    return material == MT_Dirt || material == MT_Rock || material == MT_Ice;
}

Orvel::Vector2 normalisedOrSame(const Orvel::Vector2& v)
{
    const float length = v.length();
    // Two equal neighbouring points give a zero vector. Returning it unchanged avoids a division
    // by zero, and the callers then work with a zero direction instead of NaN.
    return length > 1e-8f ? v / length : v;
}

} // namespace

// Smallest power of two that gives at least four texels per cell, held between 2 and 1024. For 100
// cells the loop passes 256 and stops at 512, since 400 are needed; for 300 cells it stops at 1024
// although 1200 would be needed.
int World::rockMaskSide(int cells)
{
    int side = 2;
    while (side < 4 * cells && side < 1024)
        side *= 2;
    return side;
}

// Both coordinate pairs are computed from the position alone, so two pieces that meet at a point
// get the same texture there, whichever block they belong to. A material that is not meshed is
// handled as dirt, which keeps the table lookups in range.
World::TerrainVert World::_terrainVertex(int material, const Orvel::Vector2& p) const
{
    const int m = isMeshed(material) ? material : MT_Dirt;
    const Orvel::Vector2 origin = mGrid->mOrigin;
    // Material coordinates: the fill texture repeats over the level at the world's UV scale.
    Orvel::Vector2 minUV(0.0f, 0.0f), maxUV(1.0f, 1.0f);
    // Fill textures are stored from index 0 while the materials in use start at 1, hence m - 1. A
    // missing texture leaves the range at 0 to 1.
    if (size_t(m - 1) < mFillTextures.size() && mFillTextures[size_t(m - 1)])
    {
        minUV = mFillTextures[size_t(m - 1)]->minUV_;
        maxUV = mFillTextures[size_t(m - 1)]->maxUV_;
    }
    // The range of the fill texture scales the repeat: if it spans 0 to 0.5, one repeat advances
    // the coordinate by 0.5 rather than 1.
    const float mu = minUV.x + (maxUV.x - minUV.x) * (p.x - origin.x) * mMaterialUVScale.x;
    const float mv = minUV.y + (maxUV.y - minUV.y) * (p.y - origin.y) * mMaterialUVScale.y;
    // Rock-mask coordinates: the mask covers the level rectangle, turned and shifted per material.
    const float angle = mMaterialTextureAngle[m];
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The turn is about the world's zero point, not the grid's origin, so a change of angle also
    // moves the mask across the level. With angle 0, q equals p.
    const Orvel::Vector2 q(p.x * c - p.y * s, p.x * s + p.y * c);
    Orvel::Vector2 maskMin(0.0f, 0.0f), maskMax(1.0f, 1.0f);
    // Without a mask the sides come from rockMaskSide, so that the texel offsets can still be
    // turned into coordinates.
    float maskWidth = float(rockMaskSide(mGrid->mColumns));
    float maskHeight = float(rockMaskSide(mGrid->mRows));
    if (mRockMask)
    {
        maskMin = mRockMask->minUV_;
        maskMax = mRockMask->maxUV_;
        // A side of zero would make the offset division below fail, so one texel is the least.
        maskWidth = float(std::max(1u, mRockMask->width_));
        maskHeight = float(std::max(1u, mRockMask->height_));
    }
    const Orvel::Vector2& offset = mMaterialTextureOffset[m];
    const float ru = (q.x - origin.x) / mGrid->mWidth * (maskMax.x - maskMin.x) + offset.x / maskWidth;
    // For a mask range of 0 to 1 and no offset, this is 1 at the origin's height and 0 one grid
    // height above it.
    const float rv = ((origin.y - q.y) / mGrid->mHeight + 1.0f) * (maskMax.y - maskMin.y) + offset.y / maskHeight;
    TerrainVert v;
    v.x = p.x;
    v.y = p.y;
    // Dirt and rock carry the mask in the first pair and the fill in the second; ice has them the
    // other way round. _appendOutlineRibbon depends on this order when it picks out the mask
    // coordinates.
    if (m == MT_Dirt || m == MT_Rock)
    {
        v.u0 = ru;
        v.v0 = rv;
        v.u1 = mu;
        v.v1 = mv;
    }
    else
    {
        v.u0 = mu;
        v.v0 = mv;
        v.u1 = ru;
        v.v1 = rv;
    }
    const Orvel::Color& colour = mMaterialColor[m];
    v.r = colour.r;
    v.g = colour.g;
    v.b = colour.b;
    v.a = colour.a;
    return v;
}

// Appends one rectangle covering the cells from topLeft to bottomRight inclusive. Cell positions
// are centres, so half a cell is added on each side; the height is taken as an absolute value so
// that its sign does not matter.
void World::_createPolyWithGridCells(int material, std::vector<TerrainVert>& verts, const GridCell& topLeft,
                                     const GridCell& bottomRight)
{
    const Orvel::Vector2 a = mGrid->getCellPos(topLeft);
    const Orvel::Vector2 b = mGrid->getCellPos(bottomRight);
    const float left = a.x - mGrid->mHalfCellWidth;
    const float top = a.y + std::fabs(mGrid->mHalfCellHeight);
    const float right = b.x + mGrid->mHalfCellWidth;
    const float bottom = b.y - std::fabs(mGrid->mHalfCellHeight);
    const TerrainVert tl = _terrainVertex(material, {left, top});
    const TerrainVert tr = _terrainVertex(material, {right, top});
    const TerrainVert bl = _terrainVertex(material, {left, bottom});
    const TerrainVert br = _terrainVertex(material, {right, bottom});
    // Repeated first and last vertices join consecutive pieces with degenerate triangles.
    verts.push_back(tl);
    // With both ends repeated a rectangle takes six vertices, an even number, so it does not
    // change the winding of what follows it in the strip.
    verts.push_back(tl);
    verts.push_back(bl);
    verts.push_back(tr);
    verts.push_back(br);
    verts.push_back(br);
}

// Appends one fillet as five vertices: a, a, b, c, c. The odd count turns round the winding of the
// pieces that follow it in the strip, so the facing of triangles in a fill mesh is not uniform.
void World::_addSmoothingTriangle(std::vector<TerrainVert>& verts, const Orvel::Vector2& a, const Orvel::Vector2& b,
                                  const Orvel::Vector2& c, int material)
{
    const TerrainVert va = _terrainVertex(material, a);
    const TerrainVert vc = _terrainVertex(material, c);
    verts.push_back(va);
    verts.push_back(va);
    verts.push_back(_terrainVertex(material, b));
    verts.push_back(vc);
    verts.push_back(vc);
}

// Turns a line of n points into a band of 2n + 2 vertices: a pair per point plus a repeated first
// and last vertex, which let several ribbons share one strip. Two points give 6 vertices, three
// give 8. Fewer than two points have no direction and add nothing.
void World::_appendOutlineRibbon(const EdgeStrips& strips, int material, std::vector<TerrainVert>& verts)
{
    const int n = strips.mPointCount;
    if (n < 2)
        return;
    // The table holds the full width; half of it goes to either side of the line.
    const float w = mOutlineWidth[isMeshed(material) ? material : MT_Dirt] * 0.5f;
    auto vertexAt = [&](const Orvel::Vector2& p)
    {
        TerrainVert v = _terrainVertex(material, p);
        // The ribbon samples its outline texture at the centre; the mask coordinates come first.
        v.u0 = material == MT_Ice ? v.u1 : v.u0;
        v.v0 = material == MT_Ice ? v.v1 : v.v0;
        v.u1 = 0.5f;
        v.v1 = 0.5f;
        return v;
    };
    const Orvel::Vector2* points = strips.mPoints;
    for (int i = 0; i + 1 < n; ++i)
    {
        const Orvel::Vector2 p = points[i];
        const Orvel::Vector2 q = points[i + 1];
        const Orvel::Vector2 d1 = normalisedOrSame(q - p);
        // The first point has no segment before it, so its own segment stands in and the start is
        // cut off square.
        const Orvel::Vector2 d0 = i == 0 ? d1 : normalisedOrSame(p - points[i - 1]);
        // Joints are mitred: b points halfway between the two directions, and the pair of vertices
        // lies across it.
        const Orvel::Vector2 b = normalisedOrSame(d0 + d1);
        const Orvel::Vector2 o(-b.y, b.x);
        const float c = d1.dot(b);
        // Dividing by the cosine of half the turn keeps the band's width constant through the
        // joint: a right-angle turn gives c of about 0.707 and a length of about 1.41 w. The upper
        // limit of 1 stops rounding from making the band thinner than w.
        const float length = c > 0.0f ? w / std::min(1.0f, c) : w;
        const TerrainVert outer = vertexAt(p + o * length);
        verts.push_back(outer);
        if (i == 0)
            verts.push_back(outer);
        verts.push_back(vertexAt(p - o * length));
        // Other segments leave their far end to the next one, which adds that point's pair as its
        // start. The last has no successor, so it closes the band here, square to its own
        // direction.
        if (i + 2 == n)
        {
            const Orvel::Vector2 e(-d1.y, d1.x);
            verts.push_back(vertexAt(q + e * w));
            const TerrainVert inner = vertexAt(q - e * w);
            verts.push_back(inner);
            verts.push_back(inner);
        }
    }
}

// Tries to widen the rectangle by one column, at its current height. The whole column is tested
// before a cell is marked, so a failed try leaves the used grid and the width as they were.
bool World::_searchRightWithHeight(IndexGrid<MaterialInfo>* grid, IndexGrid<int>& used, const GridCell& start,
                                   int material, int height, int& width, int endColumn)
{
    const int column = start.column + width;
    if (column >= endColumn)
        return false;
    for (int row = start.row; row < start.row + height; ++row)
    {
        if (grid->at(column, row).material != material || used.at(column, row) != 0)
            return false;
    }
    for (int row = start.row; row < start.row + height; ++row)
        used.at(column, row) = 1;
    ++width;
    return true;
}

// The counterpart for one more row at the current width, with the same rule: test the whole row
// first, then mark it.
bool World::_searchDownWithWidth(IndexGrid<MaterialInfo>* grid, IndexGrid<int>& used, const GridCell& start,
                                 int material, int width, int& height, int endRow)
{
    const int row = start.row + height;
    if (row >= endRow)
        return false;
    for (int column = start.column; column < start.column + width; ++column)
    {
        if (grid->at(column, row).material != material || used.at(column, row) != 0)
            return false;
    }
    for (int column = start.column; column < start.column + width; ++column)
        used.at(column, row) = 1;
    ++height;
    return true;
}

// Grows a rectangle from one cell, in turn a column to the right and a row down. In a free area 3
// wide and 2 high the size goes 1x1, 2x1, 2x2, 3x2 and then both directions fail. The result is
// greedy, not necessarily the largest possible rectangle.
void World::_findLargestQuadFromStartingGridCell(IndexGrid<MaterialInfo>* grid, IndexGrid<int>& used,
                                                 const GridCell& start, int material, int& width, int& height,
                                                 int endColumn, int endRow)
{
    // The start cell is not marked as used. The scan in createPolygonsForGrid does not return to
    // it, and later rectangles start after it in scan order and grow right and down, so they
    // cannot cover it.
    width = 1;
    height = 1;
    bool right = true;
    bool down = true;
    // A direction that has failed is not tried again: growth the other way only adds cells to its
    // test, and the cell that stopped it stays in the way.
    while (right || down)
    {
        if (right)
            right = _searchRightWithHeight(grid, used, start, material, height, width, endColumn);
        if (down)
            down = _searchDownWithWidth(grid, used, start, material, width, height, endRow);
    }
}

// Null when the buffers do not exist yet, the block is outside the grid or the material has no
// entry. The pointer is good until _ensureTerrainBuffers replaces the grids.
World::VBOData* World::_blockBuffer(bool fill, const GridCell& block, int material)
{
    IndexGrid<BlockBuffers>* buffers = fill ? mFillVBOs.get() : mOutlineVBOs.get();
    if (buffers == nullptr || !buffers->contains(block.column, block.row))
        return nullptr;
    BlockBuffers& map = buffers->at(block);
    auto found = map.find(material);
    return found == map.end() ? nullptr : &found->second;
}

// Makes no GL calls, so it can run away from the drawing thread: it sets up the entries and leaves
// the GL names to _initializeMaterialVBOs.
void World::_ensureTerrainBuffers()
{
    if (!mVisBlockDirty)
        return;
    const int columns = mVisBlockDirty->mWidth;
    const int rows = mVisBlockDirty->mHeight;
    // Checking the fill grid is enough, because both grids are created together with the same
    // size. With unchanged block counts the existing meshes and GL names stay in use.
    if (mFillVBOs && mFillVBOs->mWidth == columns && mFillVBOs->mHeight == rows)
        return;
    // A new level: the previous one's GL names are released by the next draw, on the drawing
    // thread (a level may load on the loading thread, whose context does not own the arrays).
    _retireTerrainNames();
    mFillVBOs = std::make_unique<IndexGrid<BlockBuffers>>(columns, rows);
    mOutlineVBOs = std::make_unique<IndexGrid<BlockBuffers>>(columns, rows);
    for (int i = 0; i < columns * rows; ++i)
    {
        for (int material : kMeshedMaterials)
        {
            // Indexing the map creates the entry that _blockBuffer later looks up; without it the
            // material would have no place to keep its mesh.
            mFillVBOs->mData[i][material].vertices.reserve(size_t(MATERIAL_FILL_MAX_VERTS));
            mOutlineVBOs->mData[i][material].vertices.reserve(size_t(MATERIAL_EDGE_MAX_VERTS));
        }
    }
    mFillVerts.reserve(size_t(MATERIAL_FILL_MAX_VERTS));
    mOutlineVerts.reserve(size_t(MATERIAL_EDGE_MAX_VERTS));
    // The fill repeats three times over mMaxGridWidth + 1 cells: with cells of 0.25 and a maximum
    // of 127, s is 3 / 32, so 32 units across span 3 repeats. The negative y makes v grow
    // downwards.
    const float s = 3.0f / (mCellSize * float(mMaxGridWidth + 1));
    mMaterialUVScale = Orvel::Vector2(s, -s);
    // The new entries have no GL names, so the flag stays down until _initializeMaterialVBOs has
    // run.
    mTerrainGraphicsReady = false;
    mRockMaskDirty = true;
}

// Appends to both vertex lists, so the caller must clear them first. Rectangles come before the
// strip walks because both work in mVisited and their marks must not mix.
void World::createPolygonsForGrid(IndexGrid<MaterialInfo>* grid, std::vector<TerrainVert>& fillVerts,
                                  std::vector<TerrainVert>& outlineVerts, GridCell block, int material)
{
    const int columns = grid->mWidth;
    const int rows = grid->mHeight;
    const int x0 = kBlock * block.column;
    const int y0 = kBlock * block.row;
    // The ends are exclusive and clipped to the grid: with 16-cell blocks on a grid 40 wide, the
    // third block covers columns 32 to 39.
    const int x1 = std::min(columns, x0 + kBlock);
    const int y1 = std::min(rows, y0 + kBlock);
    // Rectangles, the used cells marked in the visited grid.
    IndexGrid<int>& used = *mVisited;
    // Clearing just this block is enough for the rectangles, since their growth is stopped at x1
    // and y1 and they read no marks beyond.
    EdgeStrips::clearRegion(used, GridCell(x0, y0), GridCell(x1 - 1, y1 - 1));
    for (int row = y0; row < y1; ++row)
    {
        for (int column = x0; column < x1; ++column)
        {
            if (grid->at(column, row).material != material || used.at(column, row) != 0)
                continue;
            int width = 1;
            int height = 1;
            const GridCell start(column, row);
            _findLargestQuadFromStartingGridCell(grid, used, start, material, width, height, x1, y1);
            _createPolyWithGridCells(material, fillVerts, start, GridCell(column + width - 1, row + height - 1));
            // Skips the cells just covered; the loop's own step adds the last one.
            column += width - 1;
        }
    }
    VBOData* outline = _blockBuffer(false, block, material);
    VBOData* fill = _blockBuffer(true, block, material);
    // Strips that start in the block or just past its right and bottom edges.
    const GridCell first(x0, y0);
    const GridCell last(std::min(columns, x1 + kStripReach), std::min(rows, y1 + kStripReach));
    EdgeStrips::WalkOptions options;
    options.material = uint8_t(material);
    options.smoothingTable = mSmoothingLength;
    options.fillets = [&](const Orvel::Vector2& a, const Orvel::Vector2& b, const Orvel::Vector2& c)
    { _addSmoothingTriangle(fillVerts, a, b, c, material); };
    options.strips = [&](const EdgeStrips& strips) { _appendOutlineRibbon(strips, material, outlineVerts); };
    // Rock's fillets and outline follow different rules and edge types, so they need two walks.
    // Dirt and ice use the same settings for both and get them from one.
    if (material == MT_Rock)
    {
        options.rule = EdgeStrips::SR_Default;
        options.edgeType = ET_Fill;
        options.modes = EdgeStrips::OM_Fillets;
        mStrips.walkStrips(*grid, *mGrid, *mVisited, first, last, options);
        if (outline != nullptr)
        {
            options.rule = EdgeStrips::SR_RockOutline;
            options.edgeType = ET_Outline;
            options.modes = EdgeStrips::OM_Outline;
            mStrips.walkStrips(*grid, *mGrid, *mVisited, first, last, options);
        }
    }
    else if (outline != nullptr)
    {
        options.rule = EdgeStrips::SR_Default;
        options.edgeType = ET_Fill;
        options.modes = EdgeStrips::OM_Fillets | EdgeStrips::OM_Outline;
        mStrips.walkStrips(*grid, *mGrid, *mVisited, first, last, options);
    }
    // Kept for upload: at most the buffer's capacity; the full count is remembered. A change of
    // the rock's meshes marks the rock mask for redrawing.
    auto keep = [&](VBOData* data, const std::vector<TerrainVert>& verts, int capacity)
    {
        if (data == nullptr)
            return;
        const auto end = verts.begin() + std::min<ptrdiff_t>(ptrdiff_t(verts.size()), capacity);
        // Must compare with the old vertices before they are replaced below. Rock that comes out
        // identical leaves the mask alone.
        if (material == MT_Rock && !std::equal(verts.begin(), end, data->vertices.begin(), data->vertices.end()))
            mRockMaskDirty = true;
        // May be larger than the number of stored vertices: 700 made against a capacity of 600
        // gives a count of 700 and 600 kept. Zero tells _meshBlocks that the mesh is empty.
        data->count = int(verts.size());
        data->vertices.assign(verts.begin(), end);
        data->uploadPending = true;
    };
    keep(outline, outlineVerts, MATERIAL_EDGE_MAX_VERTS);
    keep(fill, fillVerts, MATERIAL_FILL_MAX_VERTS);
}

// Remeshes the listed blocks in memory and marks them for upload; sending them to GL is left to
// _uploadPendingBlocks.
void World::_meshBlocks(const std::vector<GridCell>& blocks)
{
    if (!mMaterialGrid)
        return;
    _ensureTerrainBuffers();
    const IndexGrid<MaterialInfo>& grid = *mMaterialGrid;
    for (const GridCell& block : blocks)
    {
        // Materials found in the block or within the strips' reach past it; a material found
        // nowhere there whose meshes are already empty has nothing to remesh.
        bool present[4] = {};
        const int x0 = kBlock * block.column;
        const int y0 = kBlock * block.row;
        // The extra 1 makes the reach inclusive, matching the last cell that createPolygonsForGrid
        // hands to the strip walk.
        for (int row = y0; row < std::min(grid.mHeight, y0 + kBlock + kStripReach + 1); ++row)
            for (int column = x0; column < std::min(grid.mWidth, x0 + kBlock + kStripReach + 1); ++column)
                if (isMeshed(grid.at(column, row).material))
                    present[grid.at(column, row).material] = true;
        for (int material : kMeshedMaterials)
        {
            const VBOData* fill = _blockBuffer(true, block, material);
            const VBOData* outline = _blockBuffer(false, block, material);
            // A material that has just vanished still has a count above zero, so it is meshed once
            // more and its old mesh is replaced by an empty one.
            if (!present[material] && (fill == nullptr || fill->count == 0)
                && (outline == nullptr || outline->count == 0))
                continue;
            // createPolygonsForGrid appends, so leftovers from the previous material would end up
            // in this mesh. Clearing keeps the reserved memory.
            mFillVerts.clear();
            mOutlineVerts.clear();
            createPolygonsForGrid(mMaterialGrid.get(), mFillVerts, mOutlineVerts, block, material);
        }
    }
}

// Needs a current GL context, and entries whose names are zero: it overwrites them without
// deleting, so existing names must have been retired, cleaned up or lost with their context.
void World::_initializeMaterialVBOs()
{
    if (!mFillVBOs)
        return;
    Orvel::GraphicsGL::setActiveTexture(0);
    const bool vertexArrays = Orvel::glExt().hasVertexArrays();
    constexpr GLsizei stride = sizeof(TerrainVert);
    for (int i = 0; i < mFillVBOs->mCount; ++i)
    {
        for (int material : kMeshedMaterials)
        {
            for (bool fill : {true, false})
            {
                VBOData& data = (fill ? mFillVBOs : mOutlineVBOs)->mData[i][material];
                const int capacity = fill ? MATERIAL_FILL_MAX_VERTS : MATERIAL_EDGE_MAX_VERTS;
                GLuint buffer = 0;
                glGenBuffers(1, &buffer);
                glBindBuffer(GL_ARRAY_BUFFER, buffer);
                // Reserves the full capacity without data. Later uploads only refill this space,
                // which is why createPolygonsForGrid cuts the kept vertices to the same limits.
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(capacity) * sizeof(TerrainVert)), nullptr,
                             material == MT_Rock ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
                data.buffer = buffer;
                data.vertexArray = 0;
                if (vertexArrays)
                {
                    GLuint array = 0;
                    Orvel::glExt().genVertexArrays(1, &array);
                    Orvel::glExt().bindVertexArray(array);
                    glEnableClientState(GL_VERTEX_ARRAY);
                    glEnableClientState(GL_COLOR_ARRAY);
                    // The pointer calls record the buffer bound at this moment, so the buffer
                    // above must still be bound; the last argument is then an offset into it, not
                    // an address.
                    glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(TerrainVert, x)));
                    glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                                   reinterpret_cast<const void*>(offsetof(TerrainVert, r)));
                    glClientActiveTexture(GL_TEXTURE0);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(TerrainVert, u0)));
                    glClientActiveTexture(GL_TEXTURE1);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(TerrainVert, u1)));
                    glClientActiveTexture(GL_TEXTURE0);
                    Orvel::glExt().bindVertexArray(0);
                    data.vertexArray = array;
                }
                // A new buffer has undefined contents, so the kept vertices must be sent even if
                // the block was not remeshed.
                data.uploadPending = true;
            }
        }
    }
    // With a buffer still bound, later pointer calls elsewhere would take memory addresses for
    // buffer offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mTerrainGraphicsReady = true;
}

void World::_uploadPendingBlocks()
{
    if (!mFillVBOs)
        return;
    for (IndexGrid<BlockBuffers>* buffers : {mFillVBOs.get(), mOutlineVBOs.get()})
    {
        for (int i = 0; i < buffers->mCount; ++i)
        {
            for (auto& [material, data] : buffers->mData[i])
            {
                // An entry without a buffer keeps its mark, so its mesh goes up once the buffer
                // has been made.
                if (!data.uploadPending || data.buffer == 0)
                    continue;
                data.uploadPending = false;
                // An empty mesh sends nothing. The old vertices stay in the buffer, but the
                // entry's count is already zero.
                if (data.vertices.empty())
                    continue;
                glBindBuffer(GL_ARRAY_BUFFER, data.buffer);
                glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(data.vertices.size() * sizeof(TerrainVert)),
                                data.vertices.data());
            }
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Must run before the grids are replaced, since their entries hold the names. It just notes them
// down; zeros may be among them and are skipped on release.
void World::_retireTerrainNames()
{
    for (IndexGrid<BlockBuffers>* buffers : {mFillVBOs.get(), mOutlineVBOs.get()})
    {
        for (int i = 0; buffers != nullptr && i < buffers->mCount; ++i)
        {
            for (auto& [material, data] : buffers->mData[i])
                mStaleTerrainNames.push_back({data.vertexArray, data.buffer});
        }
    }
}

// Deletes the noted names, so it has to run with the context that owns them.
void World::_releaseStaleTerrainNames()
{
    for (const auto& [vertexArray, buffer] : mStaleTerrainNames)
    {
        if (vertexArray != 0 && Orvel::glExt().hasVertexArrays())
        {
            GLuint array = vertexArray;
            Orvel::glExt().deleteVertexArrays(1, &array);
        }
        if (buffer != 0)
        {
            GLuint name = buffer;
            glDeleteBuffers(1, &name);
        }
    }
    mStaleTerrainNames.clear();
}

// Deletes the GL names but keeps the vertices, so that _initializeMaterialVBOs can later make new
// buffers and have them refilled without remeshing.
void World::_cleanupVboVao()
{
    _releaseStaleTerrainNames();
    for (IndexGrid<BlockBuffers>* buffers : {mFillVBOs.get(), mOutlineVBOs.get()})
    {
        if (buffers == nullptr)
            continue;
        for (int i = 0; i < buffers->mCount; ++i)
        {
            for (auto& [material, data] : buffers->mData[i])
            {
                if (data.vertexArray != 0 && Orvel::glExt().hasVertexArrays())
                {
                    GLuint array = data.vertexArray;
                    Orvel::glExt().deleteVertexArrays(1, &array);
                }
                data.vertexArray = 0;
                if (data.buffer != 0)
                {
                    GLuint buffer = data.buffer;
                    glDeleteBuffers(1, &buffer);
                }
                data.buffer = 0;
            }
        }
    }
    mTerrainGraphicsReady = false;
}

bool World::recreateGraphicsContext()
{
    // Dropped without deleting: in the new context the same numbers may already belong to other
    // objects.
    mStaleTerrainNames.clear();
    // The lost context's names went with it: forget them; the next draw makes and fills new ones.
    if (mRockMask)
        mRockMask->invalidate();
    mRockMask = Orvel::SharedPtr<Orvel::Texture>();
    for (IndexGrid<BlockBuffers>* buffers : {mFillVBOs.get(), mOutlineVBOs.get()})
    {
        if (buffers == nullptr)
            continue;
        for (int i = 0; i < buffers->mCount; ++i)
        {
            for (auto& [material, data] : buffers->mData[i])
            {
                // A zero name keeps _cleanupVboVao from deleting it and makes _uploadPendingBlocks
                // wait for a new buffer.
                data.vertexArray = 0;
                data.buffer = 0;
            }
        }
    }
    mTerrainGraphicsReady = false;
    rebuildPolygonsForGrid();
    if (mFluidSimulation)
        mFluidSimulation->recreateGraphicsContext();
    if (mWindSimulation)
        mWindSimulation->recreateGraphicsContext();
    // Set outright because the mask texture itself is gone, while remeshing raises this flag just
    // when rock vertices differ.
    mRockMaskDirty = true;
    return true;
}

} // namespace Dadez
