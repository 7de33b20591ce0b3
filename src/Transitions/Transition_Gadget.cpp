/*
 * Lays an upper and a lower row of textured pieces over the screen and tells from the elapsed time
 * which phase the transition is in. The setup with properties resets the clock, reads the options
 * and builds the pieces for the current screen size; update then advances the clock and may move
 * the rows, and draw paints the pieces layer by layer. The rows move by the change in mCurrent, so
 * that point and the pieces have to be reset together. The loader at the end registers a factory
 * with the engine.
 */
#include "Transitions/Transition_Gadget.h"

#include <GLES/gl.h>

#include <cmath>
#include <string>

#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/TransitionLoader.h"

namespace Dadez
{

const char* const Transition_Gadget::tk_open = "Open";

namespace
{
const char* const kTextureFolder = "/Dadez/Textures/";
// Rows without "Open", as fractions of the screen height.
constexpr float kUpperRow = 0.05f;
constexpr float kLowerRow = 0.95f;
} // namespace

Transition_Gadget::Transition_Gadget() = default;
Transition_Gadget::~Transition_Gadget() = default;

// Resets the clock and the reference path only. mOpen and the pieces stay as they were; the
// overload with properties sets those.
void Transition_Gadget::setup(float length)
{
    Orvel::Transition::setup(length);
    const Orvel::Vector2 screen = Orvel::ScreenCoord::sScreenSize;
    mCovered = false;
    mLength = length;
    mPauseLength = 0.0f;
    mElapsed = 0.0f;
    // The path runs from 1.5 to -1.5 screen heights, three heights in all. An opening row starts
    // at half height, so its centre reaches the screen edge after a sixth of the first half.
    mStart = Orvel::Vector2(0.5f * screen.x, 1.5f * screen.y);
    mEnd = Orvel::Vector2(0.5f * screen.x, -1.5f * screen.y);
    mCurrent = mStart;
}

void Transition_Gadget::setup(float length, const Orvel::PropertyList& properties)
{
    // Has to come first: it sets mPauseLength to zero and would wipe out the value read next.
    setup(length);
    if (const Orvel::Property* pause = properties.getValueForKey(tk_pauseLength))
        mPauseLength = pause->asFloat();
    const Orvel::Property* open = properties.getValueForKey(tk_open);
    // Needed before _setupTextures, which picks the row heights by it. A missing property or a
    // value other than 1 means standing rows.
    mOpen = open != nullptr && open->asInt() == 1;
    _setupTextures();
}

void Transition_Gadget::_addPiece(const char* file, const Orvel::Vector2& centre, const Orvel::Vector2& size,
                                  bool upper, DrawLayer layer)
{
    // Each piece has its own allocation, so its address holds while mPieces grows; getPieces hands
    // out such addresses.
    auto piece = std::make_unique<TransitionTexture>();
    piece->centre = centre;
    piece->size = size;
    piece->isUpper = upper;
    piece->texture = Orvel::TextureManager::getManager()->getTexture(std::string(kTextureFolder) + file,
                                                                     Orvel::SharedPtr<Orvel::Callback>(),
                                                                     Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    mPieces.emplace_back(std::move(piece), layer);
}

void Transition_Gadget::_setupTextures()
{
    // Without this a second setup would add a second set of pieces. Pointers obtained earlier from
    // getPieces end here.
    mPieces.clear();
    const float W = Orvel::ScreenCoord::sScreenSize.x;
    const float H = Orvel::ScreenCoord::sScreenSize.y;
    const float yU = mOpen ? 0.5f * H : kUpperRow * H;
    const float yL = mOpen ? 0.5f * H : kLowerRow * H;
    // Heights are derived from the width, not from H, so the pieces keep their proportions on
    // every screen shape. At W = 1000 an arm is 195 by 41.25 and a plate 300 by 41.25.
    const Orvel::Vector2 arm(0.195f * W, 0.195f * W * 0.21153846f);
    const Orvel::Vector2 plate(0.3f * W, 0.3f * W * 0.1375f);
    _addPiece("ui_orb_icon_secret.png", {0.5f * W, yU}, {0.05f * W, 0.05f * W * 1.1904762f}, true, DL_ICON);
    _addPiece("ui_orb_top.png", {0.5f * W, yU}, {0.14f * W, 0.14f * W}, true, DL_ORB_TOP);
    _addPiece("ui_orb_bottom.png", {0.5f * W, yL}, {0.14f * W, 0.14f * W}, false, DL_ORB_BOTTOM);
    _addPiece("ui_orb_arm.png", {0.35f * W, yU}, arm, true, DL_ARMS);
    _addPiece("ui_orb_arm.png", {0.65f * W, yU}, arm, true, DL_ARMS);
    _addPiece("ui_orb_arm.png", {0.35f * W, yL}, arm, false, DL_ARMS);
    _addPiece("ui_orb_arm.png", {0.65f * W, yL}, arm, false, DL_ARMS);
    _addPiece("ui_orb_arm_top_2_left.png", {0.15f * W, yU}, plate, true, DL_PLATES);
    _addPiece("ui_orb_arm_bottom_2_left.png", {0.15f * W, yL}, plate, false, DL_PLATES);
    // The right-hand plates reuse the left textures, mirrored by the negative width.
    _addPiece("ui_orb_arm_top_2_left.png", {0.85f * W, yU}, {-plate.x, plate.y}, true, DL_PLATES);
    _addPiece("ui_orb_arm_bottom_2_left.png", {0.85f * W, yL}, {-plate.x, plate.y}, false, DL_PLATES);
}

// The rows follow the reference point's motion of each step: the upper row with factor +1 and the
// lower with -1. The reference point runs upwards, so an opening frame parts from the middle, the
// upper row leaving by the top and the lower by the bottom.
void Transition_Gadget::_moveTo(const Orvel::Vector2& reference)
{
    // Only the difference is applied, so each row keeps its own starting height. If the reference
    // goes from 1152 to 922, the step is -230: an upper piece at 384 moves to 154, a lower one to
    // 614.
    const Orvel::Vector2 step = reference - mCurrent;
    for (auto& [piece, layer] : mPieces)
        piece->centre.y += piece->isUpper ? step.y : -step.y;
    mCurrent = reference;
}

unsigned int Transition_Gadget::update(float dt)
{
    mElapsed += dt;
    const float half = 0.5f * mLength;
    // The pause lengthens only the part after half time. With length 1 and pause 0.5, covering
    // lasts until 0.5 and uncovering until 1.5.
    if (mElapsed < half)
    {
        if (mOpen)
        {
            float t = half > 0.0f ? mElapsed / half : 1.0f;
            // Keeps the reference between mStart and mEnd even if a negative dt takes the clock
            // below zero.
            t = t > 0.0f ? std::fmin(t, 1.0f) : 0.0f;
            _moveTo(mStart + (mEnd - mStart) * t);
        }
        return PHASE_COVERING;
    }
    // Reported in exactly one update per setup, however large the step. With length 1 and a dt of
    // 2, the first call returns PHASE_COVERED and only the next PHASE_FINISHED, so the moment for
    // the swap is not skipped.
    if (!mCovered)
    {
        mCovered = true;
        return PHASE_COVERED;
    }
    if (mElapsed < mLength + mPauseLength)
        return PHASE_UNCOVERING;
    // Assigned directly, not through _moveTo, so the pieces stay where they are.
    mCurrent = mEnd;
    return PHASE_FINISHED;
}

// One pass per layer keeps pieces of the same layer in the order they were added. The pointers are
// not owned by the caller and hold until the pieces are rebuilt or the transition is destroyed.
std::vector<const Transition_Gadget::TransitionTexture*> Transition_Gadget::getPieces() const
{
    std::vector<const TransitionTexture*> ordered;
    for (int layer = 0; layer < DL_COUNT; ++layer)
        for (const auto& [piece, pieceLayer] : mPieces)
            if (pieceLayer == layer)
                ordered.push_back(piece.get());
    return ordered;
}

void Transition_Gadget::draw()
{
    const float W = std::trunc(Orvel::ScreenCoord::sScreenSize.x);
    const float H = std::trunc(Orvel::ScreenCoord::sScreenSize.y);
    mSpriteBatch.start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is H and top is 0, so y grows downwards as in the piece positions.
    glOrthof(0.0f, W, H, 0.0f, 0.1f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With near at 0.1, geometry at z = 0 would be clipped; the shift puts it just behind the near
    // plane.
    glTranslatef(0.0f, 0.0f, -0.11f);
    for (const TransitionTexture* piece : getPieces())
        mSpriteBatch.drawQuad(piece->texture, piece->centre, 0.0f, piece->size, Orvel::Color::White);
    mSpriteBatch.flush();
}

void CustomTransitionLoader::init()
{
    // Static because the registered callback is used after init has returned. The flag keeps a
    // second call from appending the factory again.
    static CustomTransitionLoader loader;
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Orvel::TransitionLoader::mTransitionFunctions.push_back(
        Orvel::CreateMemberCallbackPtr(loader, &CustomTransitionLoader::transitionFromName));
}

void CustomTransitionLoader::transitionFromName(void* parameters)
{
    auto* record = static_cast<Orvel::TransitionLoader::TransitionLoaderParameters*>(parameters);
    // The cast checks nothing, so `parameters` must point to this record type. Nothing here keeps
    // the new object; it passes to whoever reads the record.
    record->transition = nullptr;
    if (record->transitionId == Transition_Gadget::kTransitionId)
        record->transition = new Transition_Gadget();
}

} // namespace Dadez
