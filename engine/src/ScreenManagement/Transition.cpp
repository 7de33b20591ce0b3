/*
 * Holds what the transitions share: reading their properties, an optional line of text, a common
 * start and end for drawing, colour blending and the step through the midpoint. setup() runs first
 * and stores colour, pause length and text settings in members. Drawing is then bracketed by
 * _beginCommonDraw() and _endCommonDraw(), the latter adding the text. Used as it stands, the base
 * class draws nothing and reports its end at the first update.
 */
#include "ScreenManagement/Transition.h"

#include <algorithm>
#include <cctype>

#include <GLES/gl.h>

#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Math/ScreenCoord.h"
#include "ScreenUnits.h"
#include "Utilities/Logger.h"

namespace Orvel
{
// Keys for looking up values in the PropertyList. The base setup() reads pauseLength, color and
// the font keys; the rest are not used by it.
const char* const Transition::tk_color = "color";
const char* const Transition::tk_pauseLength = "pauseLength";
const char* const Transition::tk_fontName = "fontName";
const char* const Transition::tk_fontText = "fontText";
const char* const Transition::tk_fontPos = "fontPosition";
const char* const Transition::tk_fontScale = "fontScale";
const char* const Transition::tk_fontColor = "fontColor";
const char* const Transition::tk_fontJustification = "fontJustification";
const char* const Transition::tk_blockDimensions = "blockDimensions";
const char* const Transition::tk_irisBladeCount = "irisBladeCount";
const char* const Transition::tk_irisTextureName = "irisTextureName";
const char* const Transition::tk_irisMaxAngle = "irisMaxAngle";
const char* const Transition::tk_slideMaskTexture = "slideMaskTexture";
const char* const Transition::tk_slideMaskSize = "slideMaskSize";
const char* const Transition::tk_slideDirection = "slideDirection";
const char* const Transition::tk_wipeDirection = "wipeDirection";
const char* const Transition::tk_wipeDirectionIn = "wipeDirectionIn";
const char* const Transition::tk_wipeDirectionOut = "wipeDirectionOut";
const char* const Transition::tk_highestWidgetIndex = "highestWidgetIndex";
const char* const Transition::tk_numScreensInStack = "numScreensInStack";
const char* const Transition::tk_slideDirectionIn = "startPos";
const char* const Transition::tk_slideDirectionOut = "startPos";
const char* const Transition::tk_slideStagger = "slideStagger";
const char* const Transition::tk_widgetSlideIn = "widgetSlideIn";
const char* const Transition::tk_widgetSlideOut = "widgetSlideOut";

namespace
{
const Color kOpaqueBlack(0, 0, 0, 255);
// All channels are zero, not just alpha. The blend in _beginCommonDraw adds the source colour at
// full strength, so white with alpha 0 would still brighten the picture.
const Color kClear(0, 0, 0, 0);
const Color kWhite(255, 255, 255, 255);

// The results are cast to SpriteBatch::Justification in _drawFont and must match its values. Case
// is ignored, so "Left" gives 2; unknown text gives 0.
int justificationFromText(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text == "left")
        return 2;
    if (text == "right")
        return 1;
    return 0;
}
} // namespace

Transition::Transition()
    : mColor(kOpaqueBlack)
    , mFontStartColor(kOpaqueBlack)
    , mFontColor(kOpaqueBlack)
    , mFontDrawColor(kOpaqueBlack)
{
}

Transition::~Transition() = default;

void Transition::setup(float)
{
}

void Transition::setup(float length, const PropertyList& properties)
{
    // Runs first so that a pause length or colour given in the properties replaces whatever this
    // call sets.
    setup(length);
    if (const Property* pause = properties.getValueForKey(tk_pauseLength))
        mPauseLength = pause->asFloat();
    if (const Property* color = properties.getValueForKey(tk_color))
        mColor = color->asColor();

    const Property* fontName = properties.getValueForKey(tk_fontName);
    // Without a font name the text members keep their former values.
    if (fontName == nullptr)
        return;
    const Property* fontText = properties.getValueForKey(tk_fontText);
    if (fontText == nullptr)
    {
        // A text overlay needs both keys; without the text there is nothing to draw.
        Logger::printf("Orvel", Logger::LS_ERROR, "Transition: \"%s\" given without \"%s\", no text is drawn.\n",
                       tk_fontName, tk_fontText);
        mFont = nullptr;
        return;
    }
    mFont = FontManager::getInstancePtr()->getFont(fontName->asString());
    mFontText = fontText->asString();

    // The position is given as a fraction of the screen; by default the text sits at the centre,
    // (160, 240) on a 320 by 480 screen.
    mFontPosition = screenUnitsOf(0.5f, 0.5f);
    if (const Property* position = properties.getValueForKey(tk_fontPos))
        mFontPosition = screenUnitsOf(position->asVector2());
    mFontScale = 1.0f;
    if (const Property* scale = properties.getValueForKey(tk_fontScale))
        mFontScale = scale->asFloat();
    mFontJustification = 0;
    if (const Property* justification = properties.getValueForKey(tk_fontJustification))
        mFontJustification = justificationFromText(justification->asString());

    mFontStartColor = kClear;
    mFontColor = kWhite;
    if (const Property* color = properties.getValueForKey(tk_fontColor))
        mFontColor = color->asColor();
    // The text starts out invisible, and shows only once mFontDrawColor is moved away from clear.
    mFontDrawColor = kClear;
}

unsigned int Transition::update(float)
{
    return PHASE_FINISHED;
}

void Transition::draw()
{
}

void Transition::_drawFont()
{
    if (mFont == nullptr)
        return;
    mSpriteBatch.drawString(mFont, mFontText, mFontPosition, 0.0f, mFontScale, mFontDrawColor,
                            static_cast<SpriteBatch::Justification>(mFontJustification));
}

void Transition::_beginCommonDraw(bool setBlending)
{
    // Here the result is source + destination * (1 - source alpha), which expects colours already
    // multiplied by their alpha. With setBlending false the current blend state is kept.
    if (setBlending)
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mSpriteBatch.setDefaultProjectionMatrix();
}

void Transition::_endCommonDraw()
{
    // The text has to join the batch before the flush, and after whatever was added since
    // _beginCommonDraw.
    _drawFont();
    mSpriteBatch.flush();
}

Color Transition::_lerpColor(const Color& from, const Color& to, float f)
{
    f = std::clamp(f, 0.0f, 1.0f);
    // The cast cuts towards zero, so a halfway value leans to the start colour: at f = 0.5, 0 to
    // 255 gives 127, while 255 to 0 gives 128.
    auto channel
        = [f](int a, int b) { return std::clamp(static_cast<int>(f * static_cast<float>(b - a)) + a, 0, 255); };
    return Color(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

// Spreads the midpoint over two calls: the first returns PHASE_COVERING and leaves secondHalf
// alone, the second sets it and returns PHASE_COVERED. A frame can thus be drawn between the two.
unsigned int Transition::_middle(bool& secondHalf)
{
    if (!mReachedMiddle)
    {
        mReachedMiddle = true;
        return PHASE_COVERING;
    }
    secondHalf = true;
    return PHASE_COVERED;
}
} // namespace Orvel
