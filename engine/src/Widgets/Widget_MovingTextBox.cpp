/*
 * Scrolls a queue of text lines through a padded window, one line at a time, and reports taps.
 * addString measures and queues a line; update shifts mTextOffset until the current line has
 * wholly left the clip rectangle, then moves to the next one, wrapping round after the last. The
 * offset is relative to the widget's world position, with y growing downwards, while mClipRect is
 * in world coordinates and is rebuilt by the setters for position, size and padding. Lifting the
 * finger that holds the box sets mTapped, which the following update turns into a single action.
 */
#include "Widgets/Widget_MovingTextBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Graphics/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

std::string lowerCased(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Splits at every single blank, keeping empty pieces between neighbouring blanks.
std::vector<std::string> splitAtBlanks(const std::string& text)
{
    // With two blanks between them, a and b give three pieces, the middle one empty. An empty text
    // gives one empty piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t blank = text.find(' ', start);
        pieces.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return pieces;
        start = blank + 1;
    }
}

float readFloat(const std::string& text)
{
    float value = 0.0f;
    // A leading number is enough, so "12px" gives 12; text that does not start with one gives 0.
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

const Color kPressedTint(128, 128, 128, 255);
const Color kDisabledText(0, 0, 0, 96);

} // namespace

int Widget_MovingTextBox::stringToMovementDirection(const std::string& text)
{
    const std::string lower = lowerCased(text);
    if (lower == "right")
        return MD_RIGHT;
    if (lower == "up")
        return MD_UP;
    if (lower == "down")
        return MD_DOWN;
    return MD_LEFT;
}

Widget_MovingTextBox::Widget_MovingTextBox(int id, const Vector2& pos, const Vector2& size)
    : Widget(id, WT_MOVING_TEXT_BOX, pos, size, WO_PORTRAIT_UP, 1)
{
    _updateBorders();
}

// The extent is measured once, with the font and mTextScale in force at this call, and later
// serves both the start position and the exit test.
void Widget_MovingTextBox::addString(const std::string& text)
{
    TextLineInfo line;
    line.text = text;
    if (mFont)
    {
        const Vector2 measured = mFont->measureString(text, mTextScale);
        line.width = measured.x;
        line.height = measured.y;
    }
    else
    {
        // Without a font the line has no extent; it still takes its turn in the ticker.
        Logger::printf("Orvel", Logger::LS_WARN, "Moving text box %d has no font to measure \"%s\"\n",
                       getWidgetNameAsInt(), text.c_str());
    }
    // Taken before the push, since only the first line of an empty queue may set the start
    // position; a later one must not disturb the line already on its way.
    const bool wasEmpty = mLines.empty();
    mLines.push_back(line);
    if (wasEmpty)
    {
        mCurrentLine = 0;
        _setTextStartingPos();
    }
}

void Widget_MovingTextBox::clearStrings()
{
    mLines.clear();
    mCurrentLine = 0;
}

void Widget_MovingTextBox::setPadding(float left, float right, float top, float bottom)
{
    mPaddingLeft = left;
    mPaddingRight = right;
    mPaddingTop = top;
    mPaddingBottom = bottom;
    _updateBorders();
}

void Widget_MovingTextBox::advanceToNextString()
{
    if (mLines.empty())
        return;
    // The modulo wraps the index, so a single line comes round again from its starting edge.
    mCurrentLine = (mCurrentLine + 1) % mLines.size();
    _setTextStartingPos();
}

const Widget_MovingTextBox::TextLineInfo* Widget_MovingTextBox::getCurrentLine() const
{
    return mLines.empty() ? nullptr : &mLines[mCurrentLine];
}

void Widget_MovingTextBox::_updateBorders()
{
    const Vector2 size = getSize();
    const Vector2 world = getWorldPosition2D();
    // Paddings wider than the box leave an empty clip rectangle rather than one of negative size.
    const float width = std::max(0.0f, size.x - (mPaddingLeft + mPaddingRight));
    const float height = std::max(0.0f, size.y - (mPaddingTop + mPaddingBottom));
    // The world position is the centre of the box, hence the half sizes. A 200 by 40 box at (100,
    // 50) with paddings 10, 20, 5 and 5 gets its corner at (10, 35) and an extent of 170 by 30.
    mClipRect = Rect(world.x - size.x * 0.5f + mPaddingLeft, world.y - size.y * 0.5f + mPaddingTop, width, height);
}

void Widget_MovingTextBox::_setTextStartingPos()
{
    const TextLineInfo* line = getCurrentLine();
    if (!line)
        return;
    const Vector2 size = getSize();
    const float w = line->width;
    const float h = line->height;
    switch (mMovementDirection)
    {
    // The text is drawn centred on the offset's x, so this puts its left edge on the right edge of
    // the box: box width 200 and text width 100 give 150, and 150 - 50 = 100.
    case MD_LEFT:
        mTextOffset = Vector2((size.x + w) * 0.5f, -h * 0.5f);
        break;
    case MD_RIGHT:
        mTextOffset = Vector2(-(size.x + w) * 0.5f, -h * 0.5f);
        break;
    case MD_UP:
        mTextOffset = Vector2(-w * 0.5f, (size.y + h) * 0.5f);
        break;
    case MD_DOWN:
        mTextOffset = Vector2(-w * 0.5f, -(size.y + h) * 0.5f);
        break;
    default:
        break;
    }
}

void Widget_MovingTextBox::setLocalPosition2D(const Vector2& position)
{
    // The base class moves first, because _updateBorders reads the resulting world position.
    Widget::setLocalPosition2D(position);
    _updateBorders();
}

void Widget_MovingTextBox::setBaseSize(Vector2 size)
{
    Widget::setBaseSize(size);
    _updateBorders();
}

void Widget_MovingTextBox::reset()
{
    mFingerId = -1;
}

bool Widget_MovingTextBox::update(float dt, WidgetActionRet& ret)
{
    const TextLineInfo* line = getCurrentLine();
    // A non-finite step or speed would carry the offset away for good; such a pass moves nothing.
    const float step = dt * mSpeed;
    if (line && std::isfinite(step))
    {
        const Vector2 world = getWorldPosition2D();
        const float w = line->width;
        const float h = line->height;
        bool passed = false;
        switch (mMovementDirection)
        {
        case MD_LEFT:
            mTextOffset.x -= step;
            // The right edge of the text has to clear the left clip edge. With a box of 200, text
            // of 100 and no padding, the offset runs from 150 to below -150.
            passed = world.x + mTextOffset.x + w * 0.5f < mClipRect.position.x;
            break;
        case MD_RIGHT:
            mTextOffset.x += step;
            passed = world.x + mTextOffset.x - w * 0.5f > mClipRect.position.x + mClipRect.size.x;
            break;
        case MD_UP:
            mTextOffset.y -= step;
            passed = world.y + mTextOffset.y + h * 0.5f < mClipRect.position.y;
            break;
        case MD_DOWN:
            mTextOffset.y += step;
            passed = world.y + mTextOffset.y - h * 0.5f > mClipRect.position.y + mClipRect.size.y;
            break;
        default:
            break;
        }
        if (passed)
            advanceToNextString();
    }
    if (!mTapped)
        return false;
    // Cleared as it is reported, so one tap yields one true return.
    mTapped = false;
    ret.valBool = true;
    return true;
}

void Widget_MovingTextBox::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    if (const Property* value = properties.getValueForKey("TextDisplayColor"))
        mTextColor = value->asColor();
    if (const Property* value = properties.getValueForKey("BGColorBlend"))
        mBGColorBlend = value->asColor();
    // Read before Text, because addString measures with mTextScale.
    if (const Property* value = properties.getValueForKey("TextScale"))
        mTextScale = value->asFloat();
    if (const Property* value = properties.getValueForKey("Text"))
    {
        clearStrings();
        addString(value->asString());
    }
    if (const Property* value = properties.getValueForKey("MovementDirection"))
        mMovementDirection = stringToMovementDirection(value->asString());
    if (const Property* value = properties.getValueForKey("Speed"))
        mSpeed = value->asFloat();
    if (const Property* value = properties.getValueForKey("Padding"))
    {
        const std::vector<std::string> pieces = splitAtBlanks(value->asString());
        // The order is left, right, top, bottom. A doubled blank makes a fifth, empty piece, and
        // the paddings then stay as they were.
        if (pieces.size() == 4)
            setPadding(readFloat(pieces[0]), readFloat(pieces[1]), readFloat(pieces[2]), readFloat(pieces[3]));
    }
}

bool Widget_MovingTextBox::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)info;
    // One finger at a time holds the box; -1 means none, and a second is refused until the first
    // goes.
    if (mFingerId != -1)
        return false;
    mFingerId = fingerId;
    return true;
}

bool Widget_MovingTextBox::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)info;
    return fingerId != mFingerId;
}

bool Widget_MovingTextBox::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)info;
    return fingerId != mFingerId;
}

void Widget_MovingTextBox::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)info;
    if (fingerId != mFingerId)
        return;
    mTapped = true;
    mFingerId = -1;
}

// A finger that slides off gives up its hold without setting mTapped, so no tap is reported.
bool Widget_MovingTextBox::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)info;
    if (fingerId != mFingerId)
        return false;
    mFingerId = -1;
    return true;
}

void Widget_MovingTextBox::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)info;
    if (fingerId == mFingerId)
        mFingerId = -1;
}

void Widget_MovingTextBox::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 world = getWorldPosition2D();
    // The text goes one layer above the background, or takes the widget's own layer when there is
    // no background texture.
    int textLayer = mLayer;
    if (SharedPtr<Texture> background = _getTexture(0))
    {
        const Rect uv(background->minUV_, background->maxUV_ - background->minUV_);
        const Color tint = mFingerId != -1 ? kPressedTint : mBGColorBlend;
        batch->drawQuad(mLayer, background, world + mDrawOffset, angle, getSize(), uv, tint);
        textLayer = mLayer + 1;
    }
    const TextLineInfo* line = getCurrentLine();
    if (mFont && line)
        batch->drawStringClipped(textLayer, mFont, line->text, world + mTextOffset, mClipRect, angle, mTextScale,
                                 mEnabled ? mTextColor : kDisabledText, SpriteBatch::JUSTIFICATION_CENTER);
}

} // namespace Orvel
