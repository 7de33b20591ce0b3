// The binning grid's cell lists in one array: every list must stay exactly the list that removing
// (keeping the order) and appending particle by particle gives, whatever the mix of removals,
// appends, retypes and re-binning moves; the packed lists must lie in the layout's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Fluids/FluidCellLists.h"
#include "Fluids/FluidParticle.h"

namespace
{

using Dadez::FluidCellLists;
using Dadez::FluidParticle;

// The lists as one vector per cell, changed one particle at a time.
struct ModelLists
{
    // Indexed by column + row * columns, the same cell number the real lists take.
    std::vector<std::vector<FluidParticle*>> lists;

    // Closes the gap without reordering the rest, the rule the real lists must match. A particle
    // that is not in the cell changes nothing.
    void erase(int cell, FluidParticle* particle)
    {
        auto& list = lists[static_cast<size_t>(cell)];
        const auto at = std::find(list.begin(), list.end(), particle);
        if (at != list.end())
            list.erase(at);
    }
    void append(int cell, FluidParticle* particle) { lists[static_cast<size_t>(cell)].push_back(particle); }
};

// The fixed seed gives each grid its own repeatable series of changes.
struct CellListsCase
{
    const char* name;
    int columns;
    int rows;
    int particles;
    unsigned int seed;
};

class FluidCellListsMatch : public ::testing::TestWithParam<CellListsCase>
{
protected:
    // The records get their full size here and must not be resized later, since both sets of lists
    // hold pointers to them and keyOf relies on their addresses.
    void SetUp() override
    {
        const CellListsCase& c = GetParam();
        records.resize(static_cast<size_t>(c.particles));
        cellOf.assign(records.size(), -1);
        lists.reset(c.columns, c.rows, c.particles);
        model.lists.assign(static_cast<size_t>(c.columns * c.rows), {});
    }

    // The key is the particle's index in records, the same number that is passed to noteMove and
    // append.
    int keyOf(const FluidParticle* particle) const { return static_cast<int>(particle - records.data()); }

    // Reads every cell both by its number and by its column and row, so a mix-up between the two
    // lookups shows even when the contents are right.
    void expectSame(const char* when) const
    {
        const CellListsCase& c = GetParam();
        for (int row = 0; row < c.rows; ++row)
        {
            for (int column = 0; column < c.columns; ++column)
            {
                const int cell = column + row * c.columns;
                const FluidCellLists::List byIndex = lists.list(cell);
                const FluidCellLists::List byPlace = lists.list(column, row);
                const std::vector<FluidParticle*> got(byIndex.begin(), byIndex.end());
                ASSERT_EQ(got, model.lists[static_cast<size_t>(cell)]) << when << ", cell " << cell;
                ASSERT_EQ(std::vector<FluidParticle*>(byPlace.begin(), byPlace.end()), got) << when;
            }
        }
    }

    // After settle(): every key in the layout's order (column by column, each column top to
    // bottom, each list in its order), each list starting where the one before it ends.
    void expectPacked() const
    {
        const CellListsCase& c = GetParam();
        std::vector<int> expected;
        for (int column = 0; column < c.columns; ++column)
        {
            for (int row = 0; row < c.rows; ++row)
            {
                // Packed positions count down the columns, while cell numbers count along the
                // rows. In the 7 by 2 grid, column 3 of row 1 is cell 3 + 1 * 7 = 10 but packed
                // position 1 + 3 * 2 = 7. The keys gathered so far tell where its list must start,
                // and an empty cell starts where the next one does.
                ASSERT_EQ(lists.firstAt(row + column * c.rows), static_cast<int>(expected.size()));
                for (const FluidParticle* particle : model.lists[static_cast<size_t>(column + row * c.columns)])
                    expected.push_back(keyOf(particle));
            }
        }
        ASSERT_EQ(lists.size(), static_cast<int>(expected.size()));
        // Compares the whole key array at once, so a gap or a key out of place anywhere in it
        // fails.
        ASSERT_EQ(std::vector<int>(lists.keys(), lists.keys() + lists.size()), expected);
    }

    std::vector<FluidParticle> records;
    std::vector<int> cellOf; // -1: in no list
    FluidCellLists lists;
    ModelLists model;
};

// Runs the same random changes on the real lists and on the simple model and compares them after
// each one. cellOf records where each particle is, so that only legal changes are asked for.
TEST_P(FluidCellListsMatch, EveryMixOfChangesGivesTheListsOfOneChangeAtATime)
{
    const CellListsCase& c = GetParam();
    std::mt19937 random(c.seed);
    const int cells = c.columns * c.rows;
    // Gives 0 to count - 1; count must be above 0, as it is the divisor.
    auto any = [&](int count) { return static_cast<int>(random() % static_cast<unsigned int>(count)); };
    for (int round = 0; round < 200; ++round)
    {
        // The re-binning: each particle at most once, some joining a list for the first time.
        std::vector<int> order(records.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        // Taking the first entries of a shuffled order moves each particle at most once per round,
        // which drawing indices at random would not ensure.
        std::shuffle(order.begin(), order.end(), random);
        // The + 1 lets a round move every particle, and a draw of 0 leaves a settle with nothing
        // to do.
        const int moves = any(static_cast<int>(records.size()) + 1);
        for (int m = 0; m < moves; ++m)
        {
            const auto index = static_cast<size_t>(order[static_cast<size_t>(m)]);
            FluidParticle* particle = &records[index];
            const int to = any(cells);
            // A move to the particle's own cell is not noted. In the one-cell grid this means only
            // particles outside the list ever move.
            if (to == cellOf[index])
                continue;
            // Must come before cellOf is updated, since it needs the old cell, or -1 for a
            // particle in no list. The model changes at once while the real lists wait for settle,
            // so they are not compared inside this loop.
            lists.noteMove(cellOf[index], to, particle, static_cast<int>(index));
            if (cellOf[index] >= 0)
                model.erase(cellOf[index], particle);
            model.append(to, particle);
            cellOf[index] = to;
        }
        lists.settle();
        expectSame("after the moves");
        // Checked only here, straight after settle; the single changes below are held to the
        // contents of the lists, not to the packing.
        expectPacked();
        // Between steps: removals, retypes (a removal and an append to the same list) and
        // appends to a full list.
        for (int change = any(6); change > 0; --change)
        {
            const auto index = static_cast<size_t>(any(static_cast<int>(records.size())));
            FluidParticle* particle = &records[index];
            // A kind that does not fit the particle's state changes nothing, and the lists are
            // simply compared again.
            const int kind = any(3);
            if (kind == 0 && cellOf[index] >= 0)
            {
                lists.erase(cellOf[index], particle);
                model.erase(cellOf[index], particle);
                cellOf[index] = -1;
            }
            else if (kind == 1 && cellOf[index] >= 0)
            {
                const auto other = static_cast<size_t>(any(static_cast<int>(records.size())));
                // The replacement must be in no list yet. This also rules out a particle replacing
                // itself, as that one is in a cell.
                if (cellOf[other] >= 0)
                    continue;
                const int cell = cellOf[index];
                lists.erase(cell, particle);
                // The newcomer goes to the end of the list, not into the place the erased particle
                // left.
                lists.append(cell, &records[other], static_cast<int>(other));
                model.erase(cell, particle);
                model.append(cell, &records[other]);
                cellOf[index] = -1;
                cellOf[other] = cell;
            }
            else if (kind == 2 && cellOf[index] < 0)
            {
                const int cell = any(cells);
                lists.append(cell, particle, static_cast<int>(index));
                model.append(cell, particle);
                cellOf[index] = cell;
            }
            expectSame("after a change between steps");
        }
    }
}

// The two oblong grids would expose swapped rows and columns, which a square one can hide. The
// crowded grid averages almost 19 particles a cell if all are placed. The names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Grids, FluidCellListsMatch,
                         ::testing::Values(CellListsCase{"one_cell", 1, 1, 12, 1u},
                                           CellListsCase{"wide", 7, 2, 40, 2u},
                                           CellListsCase{"tall", 3, 9, 60, 3u},
                                           CellListsCase{"crowded", 4, 4, 300, 4u}),
                         [](const ::testing::TestParamInfo<CellListsCase>& info)
                         { return std::string(info.param.name); });

TEST(FluidCellLists, MovesTakeEffectAtSettleInTheOrderNoted)
{
    std::vector<FluidParticle> records(4);
    FluidCellLists lists;
    // Two columns and one row: cells 0 and 1, with four particles.
    lists.reset(2, 1, 4);
    for (int i = 0; i < 4; ++i)
        lists.noteMove(-1, 0, &records[static_cast<size_t>(i)], i);
    // Noted moves stay invisible until settle, even for particles that join a list for the first
    // time.
    EXPECT_TRUE(lists.list(0).empty());
    lists.settle();
    // Particle 2 is noted before particle 0 on purpose. Cell 1 must end as 2, 0, the order of
    // noting and not of index, while cell 0 keeps 1, 3 in their old order.
    lists.noteMove(0, 1, &records[2], 2);
    lists.noteMove(0, 1, &records[0], 0);
    // Both leavers are still listed in cell 0, because the removal also waits for settle.
    EXPECT_EQ(lists.list(0).size(), 4u);
    lists.settle();
    EXPECT_EQ(std::vector<FluidParticle*>(lists.list(0).begin(), lists.list(0).end()),
              (std::vector<FluidParticle*>{&records[1], &records[3]}));
    EXPECT_EQ(std::vector<FluidParticle*>(lists.list(1).begin(), lists.list(1).end()),
              (std::vector<FluidParticle*>{&records[2], &records[0]}));
}

} // namespace
