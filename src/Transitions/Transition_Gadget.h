// The game's own screen transition (id 6): a frame of orb-shaped gadget pieces (an orb in two halves,
// its arms and long arm plates) laid over the screen while the screen manager swaps the screens at
// half time. With "Open" = 1 the two rows start together in the middle and move apart with the
// reference point during the first half; otherwise they stand at 5 % and 95 % of the screen height.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "ScreenManagement/Transition.h"

namespace Orvel
{
class Texture;
} // namespace Orvel

namespace Dadez
{

class Transition_Gadget : public Orvel::Transition
{
public:
    static const char* const tk_open;
    static constexpr unsigned int kTransitionId = 6;

    struct TransitionTexture
    {
        Orvel::Vector2 centre;
        Orvel::Vector2 size; // a negative width draws the texture mirrored
        bool isUpper = true;
        Orvel::SharedPtr<Orvel::Texture> texture;
    };
    enum DrawLayer
    {
        DL_PLATES = 0,
        DL_ARMS = 1,
        DL_ORB_BOTTOM = 2,
        DL_ORB_TOP = 3,
        DL_ICON = 4,
        DL_COUNT = 5,
    };

    Transition_Gadget();
    ~Transition_Gadget() override;

    void setup(float length) override;
    void setup(float length, const Orvel::PropertyList& properties) override;
    unsigned int update(float dt) override;
    void draw() override;

    bool isOpen() const { return mOpen; }
    bool isCovered() const { return mCovered; }
    const Orvel::Vector2& getCurrent() const { return mCurrent; }
    // The pieces in drawing order (layer 0 first).
    std::vector<const TransitionTexture*> getPieces() const;

private:
    void _setupTextures();
    void _addPiece(const char* file, const Orvel::Vector2& centre, const Orvel::Vector2& size, bool upper,
                   DrawLayer layer);
    void _moveTo(const Orvel::Vector2& reference);

    bool mCovered = false;
    Orvel::Vector2 mStart;
    Orvel::Vector2 mEnd;
    Orvel::Vector2 mCurrent;
    bool mOpen = false;
    std::vector<std::pair<std::unique_ptr<TransitionTexture>, DrawLayer>> mPieces;
};

// Makes transition id 6 known to the engine: init() appends a factory to the engine's list of
// transition factories once; the factory builds a Transition_Gadget for id 6 and nothing for others.
class CustomTransitionLoader
{
public:
    static void init();
    void transitionFromName(void* parameters);
};

} // namespace Dadez
