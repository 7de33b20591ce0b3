#pragma once
// Fills the screen with a grid of blocks that appear, and then disappear, in random order.

#include <vector>

#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Transition_Block : public Transition
{
public:
    void setup(float length) override;
    void setup(float length, const PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    bool mSecondHalf = false;
    float mBlockAngle = 0.0f;
    Vector2 mBlockSize;
    std::vector<bool> mBlocks;
    int mBlockCount = 0;
    int mBlocksChanged = 0;
    int mColumns = 10;
    int mRows = 15;

private:
    void _setGrid(int columns, int rows);
    // Sets (or clears) `count` more blocks, each drawn at random among those not yet changed.
    void _changeRandomBlocks(int count, bool set);
};
} // namespace Orvel
