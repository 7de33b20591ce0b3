/*
 * Lets the user pick a colour from a grid of swatches built from hue, saturation and brightness.
 * The Dimensions property builds the grid, a finger is mapped back to a cell, and update reports
 * the cell's index together with whether the choice has fired. Drawing and touch share the same
 * layout of padding and cell size. The selection is kept as a column and row, with -1 for none.
 */
#include "Widgets/Widget_ColorPicker.h"

#include <cmath>
#include <cstdio>

#include "Containers/PropertyList.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Text/StringHelper.h"
#include "WidgetFrameMath.h"

namespace Orvel
{

using namespace WidgetFrame;

namespace
{

int readInteger(const std::string& text)
{
    int value = 0;
    // The %i format also reads prefixed numbers, so "0x10" is 16 and "010" is 8. Text without a
    // number gives 0, which leads to an empty grid.
    if (std::sscanf(text.c_str(), "%i", &value) != 1)
        return 0;
    return value;
}

// The grid index (column or row) of a coordinate measured from the grid's first corner, or -1 when
// it lies outside 0 .. count - 1 (including every case of a cell without size).
int cellIndex(float coordinate, float cellSize, int count)
{
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(cellSize > 0.0f))
        return -1;
    const int index = truncOr(coordinate / cellSize, -1);
    return index >= 0 && index < count ? index : -1;
}

} // namespace

Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_COLOR_PICKER, pos, size, WO_PORTRAIT_UP, 1)
{
}

Widget_ColorPicker::~Widget_ColorPicker() = default;

void Widget_ColorPicker::_setupColorSwatches()
{
    // With no grid, the zero cell size makes cellIndex refuse each touch.
    if (mRows < 1 || mColumns < 1)
    {
        mCellSize = Vector2(0.0f, 0.0f);
        mSwatches.clear();
        return;
    }
    const float padding = 2.0f * static_cast<float>(mEdgePadding);
    // Padding is taken off both sides before dividing: a size of 104 by 54 with padding 2, 10
    // columns and 5 rows gives cells of 10 by 10.
    mCellSize
        = (getSize() - Vector2(padding, padding)) / Vector2(static_cast<float>(mColumns), static_cast<float>(mRows));
    mSwatches.assign(static_cast<size_t>(mRows) * static_cast<size_t>(mColumns), Color());
    for (int c = 0; c < mColumns; ++c)
    {
        for (int r = 0; r < mRows; ++r)
        {
            // A single row holds the pure hues; a single column is the grey column.
            const float b = mRows > 1 ? static_cast<float>(r) / static_cast<float>(mRows - 1) * 2.0f - 1.0f : 0.0f;
            // b runs from -1 in the first row to 1 in the last. With 5 rows and mEdgeAmount 0.8,
            // the first row has saturation 0.2, the middle one is the pure hue and the last has
            // value 0.2.
            const float k = mEdgeAmount * b;
            const float hue = mColumns > 1 ? static_cast<float>(c) / static_cast<float>(mColumns - 1) * 360.0f : 0.0f;
            float saturation = 1.0f;
            float value = 1.0f;
            // The last column would repeat the first one's hue, 360 being the same as 0, so it
            // holds greys instead, from white in the first row to black in the last.
            if (c == mColumns - 1)
            {
                saturation = 0.0f;
                value = -0.5f * b + 0.5f;
            }
            else if (b > 0.0f)
                value = 1.0f - k;
            else
                saturation = 1.0f + k;
            mSwatches[static_cast<size_t>(c + mColumns * r)] = Color::fromHSV(hue, saturation, value);
        }
    }
}

const Color& Widget_ColorPicker::getSwatch(int column, int row) const
{
    // Unchecked: callers must first make sure that the cell is in range and that mSwatches matches
    // the grid.
    return mSwatches[static_cast<size_t>(column + mColumns * row)];
}

bool Widget_ColorPicker::hasSelectedSwatch() const
{
    return mSelectedColumn >= 0 && mSelectedColumn < mColumns && mSelectedRow >= 0 && mSelectedRow < mRows
        && mSwatches.size() == static_cast<size_t>(mRows) * static_cast<size_t>(mColumns);
}

void Widget_ColorPicker::setSelection(const Color& colour, bool fire)
{
    // Also the limit for a match, as a squared distance: being off by 10 in each channel gives 300
    // and matches, by 20 gives 1200 and does not. If no swatch is near enough, the selection
    // becomes -1, -1. On a tie the first one found stays.
    int best = 1000;
    int bestColumn = -1;
    int bestRow = -1;
    if (mSwatches.size() == static_cast<size_t>(mRows) * static_cast<size_t>(mColumns))
    {
        for (int c = 0; c < mColumns; ++c)
        {
            for (int r = 0; r < mRows; ++r)
            {
                const Color& swatch = getSwatch(c, r);
                const int dr = static_cast<int>(swatch.r) - colour.r;
                const int dg = static_cast<int>(swatch.g) - colour.g;
                const int db = static_cast<int>(swatch.b) - colour.b;
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < best)
                {
                    best = distance;
                    bestColumn = c;
                    bestRow = r;
                }
            }
        }
    }
    mSelectedColumn = bestColumn;
    mSelectedRow = bestRow;
    // Marks only a change, so update reports it with valBool false unless a fire is pending too.
    if (fire)
        mSelectionChanged = true;
}

void Widget_ColorPicker::setProperties(const PropertyList& properties)
{
    Widget::setProperties(properties);
    if (const Property* value = properties.getValueForKey("Dimensions"))
    {
        const std::string text = value->asString();
        const size_t colon = text.find(':');
        // Needs exactly one colon, rows first: "5:10" means 5 rows of 10 columns. Other forms
        // leave the grid as it was.
        if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos)
        {
            mRows = readInteger(text.substr(0, colon));
            mColumns = readInteger(text.substr(colon + 1));
            _setupColorSwatches();
        }
    }
    if (const Property* value = properties.getValueForKey("EdgeAmount"))
        mEdgeAmount = value->asFloat();
    if (const Property* value = properties.getValueForKey("EdgePadding"))
        mEdgePadding = truncOr(value->asFloat(), 0);
    if (const Property* value = properties.getValueForKey("IconDrawSize"))
        mIconDrawSize = value->asVector2();
    // Read after Dimensions, because the nearest colour is searched for in the swatches built
    // there.
    if (const Property* value = properties.getValueForKey("Selection"))
        setSelection(value->asColor(), true);
    if (const Property* value = properties.getValueForKey("FireOnUp"))
        mFireOnUp = value->asBool();
}

bool Widget_ColorPicker::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    if (!mSelectionChanged && !mFirePending)
        return false;
    ret.valBool = mFirePending;
    // Cells are numbered row by row: column 3 of row 2 in a grid of 10 columns is 23.
    ret.valInt1 = mSelectedColumn + mColumns * mSelectedRow;
    mSelectionChanged = false;
    mFirePending = false;
    return true;
}

void Widget_ColorPicker::_updateFinger(FingerInfo* info)
{
    // Turns the finger's offset from the centre back into the upright widget, then measures it
    // from the grid's first corner. With size 104 by 54, padding 2 and cells of 10, an offset of
    // (30, 10) becomes (80, 35), which is column 8, row 3.
    const Vector2 v = rotated(info->curPos - getWorldPosition2D(), -baseAngle(mOrientation));
    const float padding = static_cast<float>(mEdgePadding);
    const Vector2 q = v - (getSize() * -0.5f + Vector2(padding, padding));
    const int column = cellIndex(q.x, mCellSize.x, mColumns);
    const int row = cellIndex(q.y, mCellSize.y, mRows);
    // Off the grid, the last selection stays.
    if (column < 0 || row < 0)
        return;
    mSelectedColumn = column;
    mSelectedRow = row;
    mSelectionChanged = true;
    if (!mFireOnUp)
        mFirePending = true;
}

bool Widget_ColorPicker::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    // The finger is kept even if it lands on the padding, so it can still slide onto a swatch.
    _updateFinger(info);
    return true;
}

bool Widget_ColorPicker::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget_ColorPicker::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    _updateFinger(info);
    return false;
}

bool Widget_ColorPicker::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    return false;
}

void Widget_ColorPicker::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // Fires with the last cell chosen, wherever the finger is lifted.
    if (mFireOnUp)
        mFirePending = true;
}

bool Widget_ColorPicker::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // Leaving lets the finger go without firing, and acceptNewFingerEntered refuses it if it
    // slides back.
    return true;
}

void Widget_ColorPicker::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
}

Vector2 Widget_ColorPicker::_swatchCentre(int column, int row) const
{
    // The reverse of the mapping in _updateFinger: in the example there, column 8 is centred at
    // -52 + 2 + 10 * 8.5 = 35.
    const Vector2 size = getSize();
    const float padding = static_cast<float>(mEdgePadding);
    return Vector2(-size.x * 0.5f + padding + mCellSize.x * (static_cast<float>(column) + 0.5f),
                   -size.y * 0.5f + padding + mCellSize.y * (static_cast<float>(row) + 0.5f));
}

void Widget_ColorPicker::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 origin = getWorldPosition2D() + mDrawOffset;
    const Vector2 size = getSize();
    if (const SharedPtr<Texture> background = _getTexture(0))
        batch->drawQuad(mLayer, background, origin, angle, size, usedTextureRect(*background), Color::White);
    else
        batch->drawQuadColored(mLayer, origin, angle, size, Color(0.0f, 0.0f, 0.0f, 0.6f));

    // The texture is tinted with each swatch's colour; without one, plain quads are drawn.
    const SharedPtr<Texture> swatchTexture = _getTexture(1);
    if (mSwatches.size() == static_cast<size_t>(mRows) * static_cast<size_t>(mColumns))
    {
        for (int r = 0; r < mRows; ++r)
        {
            for (int c = 0; c < mColumns; ++c)
            {
                const Vector2 at = origin + rotated(_swatchCentre(c, r), angle);
                const Color& colour = getSwatch(c, r);
                if (swatchTexture)
                    batch->drawQuad(mLayer, swatchTexture, at, angle, mCellSize, usedTextureRect(*swatchTexture),
                                    colour);
                else
                    batch->drawQuadColored(mLayer, at, angle, mCellSize, colour);
            }
        }
    }

    // A selection outside the grid has no swatch colour: no marker is drawn for it.
    if (hasSelectedSwatch())
    {
        const Vector2 at = origin + rotated(_swatchCentre(mSelectedColumn, mSelectedRow), angle);
        const Color& selected = getSwatch(mSelectedColumn, mSelectedRow);
        if (const SharedPtr<Texture> marker = _getTexture(2))
            batch->drawQuad(mLayer, marker, at, angle, mCellSize, usedTextureRect(*marker), selected);
        else
        {
            // The white quad is 4 larger than the cell, so it shows as a border 2 wide once the
            // swatch colour is drawn over it.
            batch->drawQuadColored(mLayer, at, angle, mCellSize + Vector2(4.0f, 4.0f), Color::White);
            batch->drawQuadColored(mLayer, at, angle, mCellSize, selected);
        }
    }

    if (const SharedPtr<Texture> icon = _getTexture(3))
    {
        // Puts the icon outside the widget, its left edge touching the right edge of the widget
        // before rotation.
        const Vector2 local(size.x * 0.5f + mIconDrawSize.x * 0.5f,
                            size.y * 0.5f - mIconDrawSize.y * 0.5f + static_cast<float>(mEdgePadding) * 0.5f);
        batch->drawQuad(mLayer, icon, origin + rotated(local, angle), angle, mIconDrawSize, usedTextureRect(*icon),
                        Color::White);
    }
}

} // namespace Orvel
