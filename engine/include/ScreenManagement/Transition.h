#pragma once
// A full-screen effect over a screen change: it covers the display, holds it covered while the screen
// manager swaps the screens underneath, and uncovers it again. update() returns the phase.

#include <string>

#include "Containers/PropertyList.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Orvel
{
class BitmapFont;

class Transition
{
public:
    // The phases that update() returns.
    enum Phase : unsigned int
    {
        PHASE_COVERING = 1,
        PHASE_COVERED = 2,
        PHASE_UNCOVERING = 3,
        PHASE_FINISHED = 4,
    };

    Transition();
    virtual ~Transition();

    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // Resets the kind's own state, stores the length and a pause of 0.
    virtual void setup(float length);
    // setup(length), then the common keys (pause, colour, text overlay).
    virtual void setup(float length, const PropertyList& properties);
    virtual unsigned int update(float dt);
    virtual void draw();

    // Queues the text overlay into the batch, if a font is set.
    void _drawFont();

    // Property keys.
    static const char* const tk_color;
    static const char* const tk_pauseLength;
    static const char* const tk_fontName;
    static const char* const tk_fontText;
    static const char* const tk_fontPos;
    static const char* const tk_fontScale;
    static const char* const tk_fontColor;
    static const char* const tk_fontJustification;
    static const char* const tk_blockDimensions;
    static const char* const tk_irisBladeCount;
    static const char* const tk_irisTextureName;
    static const char* const tk_irisMaxAngle;
    static const char* const tk_slideMaskTexture;
    static const char* const tk_slideMaskSize;
    static const char* const tk_slideDirection;
    static const char* const tk_wipeDirection;
    static const char* const tk_wipeDirectionIn;
    static const char* const tk_wipeDirectionOut;
    static const char* const tk_highestWidgetIndex;
    static const char* const tk_numScreensInStack;
    static const char* const tk_slideDirectionIn;
    static const char* const tk_slideDirectionOut;
    static const char* const tk_slideStagger;
    static const char* const tk_widgetSlideIn;
    static const char* const tk_widgetSlideOut;

    SpriteBatch mSpriteBatch;
    float mElapsed = 0.0f;
    float mLength = 0.0f;
    float mPauseLength = 0.0f;
    bool mReachedMiddle = false;
    Color mColor;
    bool mPlayIn = true;
    bool mPlayOut = true;
    Color mFontStartColor;
    Color mFontColor;
    BitmapFont* mFont = nullptr;
    std::string mFontText;
    Vector2 mFontPosition;
    float mFontScale = 1.0f;
    int mFontJustification = 0;
    Color mFontDrawColor;

protected:
    // The drawing shared by the covering kinds: optional alpha blending (one, one minus source alpha),
    // the batch opened in the optimal layered mode and the screen's orthographic projection.
    void _beginCommonDraw(bool setBlending);
    // The text overlay and the flush.
    void _endCommonDraw();
    // Moves a colour from `from` to `to` by f (clamped to 0..1), each channel clamped to 0..255.
    static Color _lerpColor(const Color& from, const Color& to, float f);
    // The middle rule: the first frame at or after the middle still returns 1, the next returns 2.
    // Returns the phase and sets `secondHalf` when 2 is returned.
    unsigned int _middle(bool& secondHalf);
};
} // namespace Orvel
